#include "HandOff.h"

namespace
{
constexpr int pollsPerSecond = 60;
}

HandOff::HandOff (std::function<void()> w) : work (std::move (w))
{
    startTimerHz (pollsPerSecond);
}

// The base classes stop the timer and cancel a posted run.
HandOff::~HandOff() = default;

void HandOff::request()
{
    pending = true;

    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void HandOff::setPolling (bool shouldPoll)
{
    if (! shouldPoll)
    {
        stopTimer();
        return;
    }

    if (! isTimerRunning())
        startTimerHz (pollsPerSecond);

    if (pending)
        triggerAsyncUpdate();
}

void HandOff::handleAsyncUpdate()
{
    runIfPending();
}

void HandOff::timerCallback()
{
    runIfPending();
}

// The flag is cleared before the work runs, so a request the work itself makes is served too.
void HandOff::runIfPending()
{
    if (pending.exchange (false))
        work();
}

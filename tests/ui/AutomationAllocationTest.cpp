#include "AllocationCounter.h"
#include "EditorProbe.h"

#include <iterator>
#include <thread>

namespace
{
// Every parameter a window component or the window itself listens to.
const char* const listenedIds[] = { ParamId::mix,     ParamId::rate,    ParamId::threshold, ParamId::sense,
                                    ParamId::lowcut,  ParamId::highcut, ParamId::offset,    ParamId::grid,
                                    ParamId::seqstep, ParamId::sync,    ParamId::trigger };

// A thread standing in for the host's audio thread: each round sets every
// listened parameter to one end of its range, as automation would, and
// counts the allocations it makes while doing so. The message thread runs
// between the rounds, so what the listeners hand over arrives.
struct AutomationThread
{
    explicit AutomationThread (KOLVEXAudioProcessor& p) : processor (p) {}

    ~AutomationThread()
    {
        stopping = true;
        go.signal();
        thread.join();
    }

    std::size_t round (float normalised)
    {
        value = normalised;
        go.signal();
        done.wait();
        return allocations;
    }

    void run()
    {
        for (;;)
        {
            go.wait();
            if (stopping)
                return;

            AllocationCounter counter;
            for (auto* id : listenedIds)
                processor.params.getParameter (id)->setValueNotifyingHost (value);

            allocations = counter.count();
            done.signal();
        }
    }

    KOLVEXAudioProcessor& processor;
    juce::WaitableEvent go, done;
    float value = 0.0f;
    std::size_t allocations = 0;
    bool stopping = false;
    std::thread thread { [this] { run(); } };
};

// Runs the message loop until `arrived` holds, for two seconds at most.
template <typename Condition>
void pumpUntil (Condition arrived)
{
    for (int i = 0; i < 200 && ! arrived(); ++i)
        pumpMessages (10);
}
}

// Host automation calls the listeners on the audio thread. What they hand to
// the message thread allocates nothing there after a first round, and still
// reaches the window on the screen: the re-layout for "sync" and "trigger" and
// the link copy from "grid" to "seqstep".
TEST (AutomationAllocation, ListenersAllocateNothingOnTheAutomationThread)
{
    OpenEditor w;
    ASSERT_TRUE (w.putOnScreen());
    auto probe = w.probe();
    ASSERT_NE (w.processor.options.linkSeqToGrid.load(), 0);
    AutomationThread automation (w.processor);

    auto& rateDial = probe["rateDial"];
    auto& audioKnobsButton = probe["audioKnobsButton"];
    auto& seqStep = *w.processor.params.getParameter (ParamId::seqstep);

    const float values[] = { 1.0f, 0.0f, 1.0f, 0.0f };

    for (size_t round = 0; round < std::size (values); ++round)
    {
        const float value = values[round];
        const auto allocations = automation.round (value);

        if (round > 0) // the first round warms up
        {
            EXPECT_EQ (allocations, 0u) << "allocations setting every parameter to " << value;
        }

        pumpUntil (
            [&]
            {
                return rateDial.isVisible() == (value == 0.0f) && audioKnobsButton.isVisible() == (value == 1.0f)
                       && seqStep.getValue() == value;
            });
        EXPECT_EQ (rateDial.isVisible(), value == 0.0f) << "the free-running rate shows without sync";
        EXPECT_EQ (audioKnobsButton.isVisible(), value == 1.0f) << "the audio trigger's controls";
        EXPECT_EQ (seqStep.getValue(), value) << "the step follows the grid";
    }
}

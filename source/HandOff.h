#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Work that any thread, the audio thread during host automation among them, asks
// the message thread to do. From another thread a request only sets a flag,
// which a timer on the message thread picks up within a screen frame: posting a
// message from there would allocate (JUCE's message queue on Linux regrows its
// storage whenever it has emptied). On the message thread a request posts the
// run at once. Requests made before the work runs are served by one run, and no
// run happens once this object is gone. Whoever requests must stop doing so
// (remove its listeners) before this object is destroyed.
class HandOff : private juce::AsyncUpdater, private juce::Timer
{
public:
    explicit HandOff (std::function<void()> work);
    ~HandOff() override;

    void request();

    // The timer runs from construction. Stopped (by a window that cannot be
    // seen), requests from other threads wait; started again, it serves them at
    // once. Requests on the message thread are served either way. Message thread.
    void setPolling (bool shouldPoll);

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void runIfPending();

    std::function<void()> work;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE (HandOff)
};

#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Work that any thread, the audio thread during host automation among them, asks
// the message thread to do. A request sets a flag and wakes the message thread
// through a message made once, at construction, so it allocates nothing.
// Requests made before the work runs are served by one run, and no run happens
// once this object is gone. Whoever requests must stop doing so (remove its
// listeners) before this object is destroyed.
class HandOff : private juce::AsyncUpdater
{
public:
    explicit HandOff (std::function<void()> work);
    ~HandOff() override;

    void request();

private:
    void handleAsyncUpdate() override;

    std::function<void()> work;

    JUCE_DECLARE_NON_COPYABLE (HandOff)
};

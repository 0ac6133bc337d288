#include "AllocationCounter.h"
#include "EditorProbe.h"

#include <thread>

namespace
{
    // Every parameter a window component or the window itself listens to.
    const char* const listenedIds[] = { "mix", "rate", "threshold", "sense", "lowcut", "highcut",
                                        "offset", "grid", "seqstep", "sync", "trigger" };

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
}

// Host automation calls the listeners on the audio thread. What they hand to
// the message thread allocates nothing there after a first round, and still
// reaches the window: the re-layout for "sync" and "trigger" and the link copy
// from "grid" to "seqstep".
TEST (AutomationAllocation, ListenersAllocateNothingOnTheAutomationThread)
{
    OpenEditor w;
    auto probe = w.probe();
    ASSERT_NE (w.processor.linkSeqToGrid.load(), 0);
    AutomationThread automation (w.processor);

    automation.round (1.0f);
    pumpMessages (50);

    for (float value : { 0.0f, 1.0f, 0.0f })
    {
        EXPECT_EQ (automation.round (value), 0u) << "allocations setting every parameter to " << value;
        pumpMessages (50);

        EXPECT_EQ (probe["rateDial"].isVisible(), value == 0.0f) << "the free-running rate shows without sync";
        EXPECT_EQ (probe["audioKnobsButton"].isVisible(), value == 1.0f) << "the audio trigger's controls";
        EXPECT_EQ (w.processor.params.getParameter ("seqstep")->getValue(), value) << "the step follows the grid";
    }
}

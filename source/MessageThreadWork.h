#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "HandOff.h"

// What the processor hands to the message thread. The audio thread asks for its
// jobs by setting flags, without allocating or locking, and one run there serves
// every job asked for meanwhile, in the order of Jobs. Functions posted from
// other places run there later, and only while the processor lives. Nothing
// runs once end() has been called.
class MessageThreadWork
{
public:
    // The jobs, in the order one run serves them.
    struct Jobs
    {
        virtual void reclaimReplaced() = 0; // first in every run: what the audio thread replaced
        virtual void tellHostLatency (int samples) = 0;
        virtual void growDelays() = 0;
        virtual void enterNormalMode() = 0;
        virtual void sendChange() = 0; // last: the window re-reads what the others changed

    protected:
        ~Jobs() = default;
    };

    explicit MessageThreadWork (Jobs& jobs);
    ~MessageThreadWork();

    // From any thread, without allocating
    void changeMessage()
    {
        changePending = true;
        wake.request();
    }
    void latency (int samples)
    {
        latencyPending = samples;
        wake.request();
    }
    void dropLatency() { latencyPending = -1; }
    void growDelays()
    {
        growPending = true;
        wake.request();
    }
    void normalMode()
    {
        normalModePending = true;
        wake.request();
    }

    // Posts fn to the message thread; it runs only until end(). It allocates:
    // the audio thread asks for its jobs instead.
    void post (std::function<void()> fn);

    // From here on no posted function runs; one running meanwhile finishes first.
    void end();

private:
    void run();

    // Shared with every posted function; end() marks it dead under its lock, so a
    // posted function either runs completely before the end or not at all.
    struct Lifetime
    {
        std::mutex mutex;
        bool alive = true;
    };

    Jobs& jobs;
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();
    std::atomic<bool> changePending { false };
    std::atomic<bool> normalModePending { false };
    std::atomic<int> latencyPending { -1 }; // -1: none
    std::atomic<bool> growPending { false };
    HandOff wake { [this] { run(); } };
};

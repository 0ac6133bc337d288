/*
 * Serves on the message thread the jobs whose flags are set, each flag taken and cleared
 * atomically before its job runs. A posted function is skipped once end has cleared the shared
 * lifetime, and its lock makes end wait for one already running.
 */
#include "MessageThreadWork.h"

#include <utility>

MessageThreadWork::MessageThreadWork (Jobs& j) : jobs (j) {}

MessageThreadWork::~MessageThreadWork()
{
    end();
}

void MessageThreadWork::post (std::function<void()> fn)
{
    juce::MessageManager::callAsync (
        [life = lifetime, fn = std::move (fn)]
        {
            std::lock_guard lock (life->mutex);

            if (life->alive)
                fn();
        });
}

void MessageThreadWork::end()
{
    std::lock_guard lock (lifetime->mutex);
    lifetime->alive = false;
}

void MessageThreadWork::run()
{
    jobs.reclaimReplaced();

    // -1 marks that no report is pending, so a latency of 0 still gets through.
    if (const int samples = latencyPending.exchange (-1); samples >= 0)
        jobs.tellHostLatency (samples);

    if (growPending.exchange (false))
        jobs.growDelays();

    if (normalModePending.exchange (false))
        jobs.enterNormalMode();

    if (changePending.exchange (false))
        jobs.sendChange();
}

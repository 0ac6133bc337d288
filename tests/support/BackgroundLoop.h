#pragma once

#include <atomic>
#include <functional>
#include <thread>

// Calls a function again and again on a thread of its own, as a host's audio
// thread calls processBlock, until it is destroyed.
class BackgroundLoop
{
public:
    explicit BackgroundLoop (std::function<void()> step) : body (std::move (step)), thread ([this] { run(); }) {}

    ~BackgroundLoop()
    {
        stop = true;
        thread.join();
    }

    int iterations() const { return count; }

private:
    void run()
    {
        while (! stop)
        {
            body();
            ++count;
        }
    }

    std::function<void()> body;
    std::atomic<bool> stop { false };
    std::atomic<int> count { 0 };
    std::thread thread;
};

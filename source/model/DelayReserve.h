#pragma once

#include "Delay.h"

#include <atomic>
#include <vector>

// Longer buffers for the two delay lines, made where allocating is allowed for
// the audio thread to take, so the lines never allocate or free where they play.
// The audio thread asks and takes; the message thread serves. One pair of buffers
// is under way at a time; a larger request made meanwhile is served next.
class DelayReserve
{
public:
    // Audio thread: asks for lines that hold at least `samples`.
    void ask (int samples);

    // Audio thread: when buffers are ready, moves the lines into them if they are
    // longer (what the lines hold is kept), leaves the others for serve() to free
    // and returns true.
    bool takeInto (Delay& left, Delay& right);

    // Message thread: frees the buffers the lines left and makes the ones asked for.
    void serve();

    // Message thread, while no audio runs: forgets what is asked and frees what is made.
    void clear();

private:
    enum Stage
    {
        idle,  // nothing made: the message thread's
        ready, // made, for the audio thread to take
        taken  // holding the lines' old buffers: the message thread's to free
    };

    std::atomic<int> wanted { 0 };
    std::atomic<int> stage { idle };
    std::vector<double> spareLeft, spareRight;
};

/*
 * Runs a three-stage hand-off. The audio thread raises the wanted size, and the message thread
 * reserves two spares and marks them ready. The audio thread then swaps its lines into them and
 * marks them taken, and the message thread frees the old buffers and returns to idle.
 */
#include "DelayReserve.h"

void DelayReserve::ask (int samples)
{
    int current = wanted.load();

    // A failed exchange reloads current, so the loop keeps the largest request.
    while (samples > current && ! wanted.compare_exchange_weak (current, samples))
    {
    }
}

bool DelayReserve::takeInto (Delay& left, Delay& right)
{
    if (stage.load (std::memory_order_acquire) != ready)
        return false;

    // The swap needs both spares larger than both lines, and otherwise the spares are still marked
    // taken for serve to free.
    if (spareLeft.capacity() > left.buf.capacity() && spareRight.capacity() > right.buf.capacity())
    {
        // within the spares' capacity: copying allocates nothing
        spareLeft.assign (left.buf.begin(), left.buf.end());
        spareRight.assign (right.buf.begin(), right.buf.end());
        left.buf.swap (spareLeft);
        right.buf.swap (spareRight);
    }

    stage.store (taken, std::memory_order_release);
    return true;
}

void DelayReserve::serve()
{
    if (stage.load (std::memory_order_acquire) == taken)
    {
        // Swapping with an empty vector releases the capacity.
        std::vector<double>().swap (spareLeft);
        std::vector<double>().swap (spareRight);
        stage.store (idle, std::memory_order_release);
    }

    if (stage.load (std::memory_order_acquire) != idle)
        return; // made and not yet taken: a larger request waits for the next call

    // Taking and zeroing the request in one step keeps any later ask for the next round.
    if (const int samples = wanted.exchange (0); samples > 0)
    {
        spareLeft.reserve ((size_t) samples);
        spareRight.reserve ((size_t) samples);
        stage.store (ready, std::memory_order_release);
    }
}

void DelayReserve::clear()
{
    wanted = 0;
    std::vector<double>().swap (spareLeft);
    std::vector<double>().swap (spareRight);
    stage = idle;
}

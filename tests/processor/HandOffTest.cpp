#include <gtest/gtest.h>

#include "HandOff.h"
#include "UiTestSupport.h"

#include <memory>
#include <thread>

// Requests made before the message thread runs are served by one run there,
// whether they came from another thread or from the message thread itself; a
// request still pending when the hand-off goes is never served.
TEST (HandOff, RequestsCoalesceIntoOneRunOnTheMessageThreadAndNoneAfterItIsGone)
{
    int runs = 0;
    bool onMessageThread = false;
    auto handOff = std::make_unique<HandOff> (
        [&]
        {
            ++runs;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    std::thread (
        [&]
        {
            for (int i = 0; i < 3; ++i)
                handOff->request();
        })
        .join();
    EXPECT_EQ (runs, 0) << "nothing runs before the message thread does";
    pumpMessages (100);
    EXPECT_EQ (runs, 1) << "from another thread";
    EXPECT_TRUE (onMessageThread);

    for (int i = 0; i < 3; ++i)
        handOff->request();
    pumpMessages (100);
    EXPECT_EQ (runs, 2) << "from the message thread";

    std::thread ([&] { handOff->request(); }).join();
    handOff->request();
    handOff.reset();
    pumpMessages (100);
    EXPECT_EQ (runs, 2) << "requests pending when the hand-off went";
}

// With its poll stopped (the window that owns it cannot be seen), a request from
// another thread waits, however long, and the restart serves it at once; one from
// the message thread is served as ever.
TEST (HandOff, StoppedPollHoldsRequestsFromOtherThreadsUntilItStartsAgain)
{
    int runs = 0;
    HandOff handOff ([&] { ++runs; });
    handOff.setPolling (false);

    std::thread ([&] { handOff.request(); }).join();
    pumpMessages (200);
    EXPECT_EQ (runs, 0) << "from another thread, while stopped";

    handOff.setPolling (true);
    pumpMessages (5);
    EXPECT_EQ (runs, 1) << "served at the restart";

    handOff.setPolling (false);
    handOff.request();
    pumpMessages (50);
    EXPECT_EQ (runs, 2) << "from the message thread, while stopped";
}

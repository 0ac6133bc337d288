#include <gtest/gtest.h>

#include "HandOff.h"
#include "UiTestSupport.h"

#include <memory>
#include <thread>

// Requests from another thread before the message thread runs are served by one
// run there; a request still pending when the hand-off goes is never served.
TEST (HandOff, RequestsCoalesceIntoOneRunOnTheMessageThreadAndNoneAfterItIsGone)
{
    int runs = 0;
    bool onMessageThread = false;
    auto handOff = std::make_unique<HandOff> ([&]
    {
        ++runs;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    std::thread ([&] { for (int i = 0; i < 3; ++i) handOff->request(); }).join();
    EXPECT_EQ (runs, 0) << "nothing runs before the message thread does";
    pumpMessages();
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (onMessageThread);

    std::thread ([&] { handOff->request(); }).join();
    handOff.reset();
    pumpMessages();
    EXPECT_EQ (runs, 1) << "a request pending when the hand-off went";
}

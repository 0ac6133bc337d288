#include "HandOff.h"

HandOff::HandOff (std::function<void()> w) : work (std::move (w)) {}

// The base class cancels a pending run.
HandOff::~HandOff() = default;

void HandOff::request()
{
    triggerAsyncUpdate();
}

void HandOff::handleAsyncUpdate()
{
    work();
}

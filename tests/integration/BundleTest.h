#pragma once

#include "HostedPlugin.h"
#include "Parameters.h" // the plug-in's parameter ids

#include <gtest/gtest.h>

#include <memory>

// A fresh instance of the bundle this tree built, loaded as a host loads it.
class BundleTest : public testing::Test
{
protected:
    static juce::File bundle() { return juce::File (KOLVEX_BUNDLE); }

    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (bundle(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<HostedPlugin> plugin;
};

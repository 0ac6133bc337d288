/*
 * Checks the identity and bus layout that the hosting wrapper reports, then opens the built VST3
 * module directly, as a host would, and checks its factory. The second test relies on Vst3Module
 * doing its steps in order: the constructor loads the library, calls ModuleEntry and then takes
 * the factory, and the destructor undoes them in reverse. classId builds the 16-byte class ids
 * that the factory's classes must carry.
 */
#include "BundleTest.h"

// The VST3 SDK's own headers, as JUCE ships them: interfaces only, nothing to link.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <array>
#include <cstring>

using IdentityTest = BundleTest;

TEST_F (IdentityTest, HostSeesTheDeclaredIdentityAndBuses)
{
    const auto identity = plugin->identity();
    EXPECT_EQ (identity.name, "KOL-VEX");
    EXPECT_EQ (identity.manufacturer, "Qorb");
    EXPECT_EQ (identity.version, "1.1.8");
    EXPECT_EQ (identity.category, "Fx");
    EXPECT_FALSE (identity.isInstrument);
    EXPECT_TRUE (identity.acceptsMidi);
    EXPECT_TRUE (identity.producesMidi);

    const auto buses = plugin->buses();
    // ASSERT rather than EXPECT, because the loop below indexes the three-entry expected array by
    // the bus index, and any other count would read past it.
    ASSERT_EQ (buses.size(), 3u);
    const std::array<std::pair<bool, const char*>, 3> expected {
        { { true, "Input" }, { true, "Sidechain" }, { false, "Output" } }
    };

    for (size_t i = 0; i < buses.size(); ++i)
    {
        EXPECT_EQ (buses[i].isInput, expected[i].first);
        EXPECT_EQ (buses[i].name, expected[i].second);
        // Streaming the bus name shows which bus failed, since the layout check alone does not
        // say.
        EXPECT_EQ (buses[i].defaultLayout, juce::AudioChannelSet::stereo()) << buses[i].name;
    }
}

namespace
{
// The module as a VST3 host opens it: dlopen, ModuleEntry, then the factory.
class Vst3Module
{
public:
    // Leaves factory null if any step fails (no library, no ModuleEntry, ModuleEntry returning
    // false, no GetPluginFactory), and the test asserts on that. A bundle "X.vst3" gives the path
    // Contents/x86_64-linux/X.so inside it.
    explicit Vst3Module (const juce::File& bundle)
    {
        const auto library = bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
        // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than during
        // the test. RTLD_LOCAL keeps the module's symbols out of the global namespace.
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        const auto moduleEntry = (bool (*) (void*)) dlsym (handle, "ModuleEntry");
        const auto getFactory = (Steinberg::IPluginFactory * (*) ()) dlsym (handle, "GetPluginFactory");
        // entered records whether ModuleEntry succeeded, so that the destructor calls ModuleExit
        // only in that case.
        entered = moduleEntry != nullptr && moduleEntry (handle);

        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    // Teardown runs in reverse order of setup: the factory is released before ModuleExit, and
    // ModuleExit runs before dlclose, because the factory's code lives in the library.
    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (const auto moduleExit = (bool (*)()) dlsym (handle, "ModuleExit"))
                moduleExit();

        if (handle != nullptr)
            dlclose (handle);
    }

    // Public so the test can read it; the destructor releases the one reference that
    // GetPluginFactory returned.
    Steinberg::IPluginFactory* factory = nullptr;

private:
    void* handle = nullptr;
    bool entered = false;
};

// Packs each word most significant byte first into bytes 0–3 and 4–7. For the word 0x11223344, b =
// 0 shifts by 24 to give 0x11, and b = 3 shifts by 0 to give 0x44.
std::array<unsigned char, 16> classId (juce::uint32 first, juce::uint32 second)
{
    std::array<unsigned char, 16> id {};
    const juce::uint32 words[] = { first, second };

    for (size_t w = 0; w < 2; ++w)
        for (size_t b = 0; b < 4; ++b)
            id[w * 4 + b] = (unsigned char) (words[w] >> (24 - 8 * b));

    // Copies eight characters without the terminator, filling bytes 8 to 15 exactly.
    std::memcpy (id.data() + 8, "Qorbkv07", 8); // manufacturer code, then plug-in code
    return id;
}
} // namespace

TEST_F (IdentityTest, FactoryClassesCarryTheNameAndClassIds)
{
    Vst3Module module (bundle());
    // ASSERT stops the test before the null factory would be dereferenced below.
    ASSERT_NE (module.factory, nullptr) << "no factory from " << bundle().getFullPathName();

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (module.factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Qorb");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // PClassInfo2 is only available through IPluginFactory2. queryInterface adds a reference,
    // which is released further down.
    ASSERT_EQ (module.factory->queryInterface (Steinberg::IPluginFactory2_iid, (void**) &factory2), Steinberg::kResultOk);

    const auto componentId = classId (0xABCDEF01, 0x9182FAEB);
    const auto controllerId = classId (0xABCDEF01, 0x1234ABCD);
    // These flags check that both classes are present, not only that each class seen is one of the
    // two.
    bool foundComponent = false, foundController = false;

    // JUCE 7's VST3 layer registers the audio component and the edit controller.
    for (Steinberg::int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.name, "KOL-VEX");
        EXPECT_STREQ (info.vendor, "Qorb");
        EXPECT_STREQ (info.version, "1.1.8");
        EXPECT_STREQ (info.subCategories, "Fx");

        const auto isComponent = std::memcmp (info.cid, componentId.data(), 16) == 0;
        const auto isController = std::memcmp (info.cid, controllerId.data(), 16) == 0;
        EXPECT_TRUE (isComponent || isController) << "unexpected class " << info.category;
        // The expected category follows whichever id matched, so a component id paired with a
        // controller category still fails.
        EXPECT_STREQ (info.category, isComponent ? kVstAudioEffectClass : kVstComponentControllerClass);
        foundComponent |= isComponent;
        foundController |= isController;
    }

    // Released before the module's destructor runs ModuleExit and unloads the library.
    factory2->release();
    EXPECT_TRUE (foundComponent);
    EXPECT_TRUE (foundController);
}

#include "EditorProbe.h"
#include "XWindows.h"

#include <functional>

// The window embedded in a host's X window, as a plug-in's is, with the X focus
// in it and the pattern view focused, as after a click in the view: keys typed through the X server that the window does
// not use reach the host's window, the window's own stay. The keyboard is the
// display's only one, so these run alone (see tests/CMakeLists.txt).
namespace
{
using Keys = std::vector<std::string>;

struct EmbeddedEditor
{
    XWindows x;
    std::uintptr_t host = x.createParent (640, 640);
    OpenEditor w;

    EmbeddedEditor()
    {
        EXPECT_TRUE (w.putOnScreen ((void*) host));
        x.listenForKeys (host);
        focusView();
    }

    void focusView()
    {
        x.focus (ownWindow());
        pumpMessages (50);
        w.probe()["view"].grabKeyboardFocus();
    }

    ~EmbeddedEditor()
    {
        w.editor->removeFromDesktop();
        x.destroy (host);
    }

    std::uintptr_t ownWindow() { return (std::uintptr_t) w.editor->getPeer()->getNativeHandle(); }

    // What reached the host's window once the window has handled `keys`.
    Keys hostGets (const std::string& keys)
    {
        x.keysHeard();
        x.typeKey (keys);
        pumpMessages (100);
        return x.keysHeard();
    }
};
} // namespace

TEST (HostKeys, KeysTheWindowDoesNotUseGoOnAndItsOwnStay)
{
    struct Case
    {
        const char* keys;
        Keys reachTheHost;
    };

    const Case cases[] {
        { "space", { "press space", "release space" } },
        { "ctrl+s", { "press ctrl+s", "release ctrl+s" } },
        { "shift+F5", { "press shift+F5", "release shift+F5" } },
        { "Return", { "press Return", "release Return" } },
        { "Delete", {} }, // with nothing selected, unused by the view
        { "shift+Delete", {} },
        { "BackSpace", {} },
        { "ctrl+z", {} },
        { "ctrl+shift+z", {} },
        { "ctrl+y", {} },
    };

    EmbeddedEditor e;
    ASSERT_TRUE (e.x.isOpen());

    for (const auto& c : cases)
        EXPECT_EQ (e.hostGets (c.keys), c.reachTheHost) << c.keys;
}

// A key the host hands on itself, while it keeps the focus, is the host's
// already; while a box of the window is open, every key is the box's.
TEST (HostKeys, NoKeyGoesBackToTheHostOrPastAnOpenBox)
{
    EmbeddedEditor e;
    ASSERT_TRUE (e.x.isOpen());

    e.x.keysHeard();
    e.x.sendKey (e.ownWindow(), "F5");
    pumpMessages (100);
    EXPECT_EQ (e.x.keysHeard(), Keys {}) << "handed on by the host";

    const auto wav = juce::File::createTempFile (".wav");
    ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    e.w.processor.patternManager.importPatternsReader (wav, {});
    ASSERT_NE (e.w.processor.patternManager.getMessageBox(), nullptr);
    EXPECT_EQ (e.hostGets ("space"), Keys {}) << "with the \"Import Failed\" box open";

    e.w.processor.patternManager.getMessageBox()->exitModalState (0);
    pumpMessages();
    wav.deleteFile();
    e.focusView();
    EXPECT_EQ (e.hostGets ("space"), (Keys { "press space", "release space" })) << "with the box closed";
}

TEST (HostKeys, TheStandaloneHandsNothingOn)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EmbeddedEditor e;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_TRUE (e.x.isOpen());
    ASSERT_EQ (e.w.processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    EXPECT_EQ (e.hostGets ("space"), Keys {});
}

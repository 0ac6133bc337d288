#include "XErrorGuard.h"
#include "EditorProbe.h"
#include "JuceDisplay.h"
#include "XWindows.h"

// After JUCE: the X headers define macros (None, Bool, KeyPress...) that JUCE's own names use.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// The process's X error handler is the host's when the plug-in runs in a host,
// and a GTK host's ends the process on any error. The window's own requests that
// fail because the host destroyed a window meanwhile must not reach it; errors on
// every other connection must, as before.
namespace
{
Display* jucesConnection()
{
    return static_cast<Display*> (JuceDisplay::connection());
}

// A window id the server no longer knows.
Window goneWindow (Display* display)
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow (display, window);
    XSync (display, False);
    return window;
}

// Two failing requests on a connection, both answered before this returns: a query
// of the window's place in the tree, as JUCE's focus walk makes, and of its attributes.
void failTwiceOn (Display* display, Window gone)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, gone, &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);

    XWindowAttributes attributes;
    XGetWindowAttributes (display, gone, &attributes);
    XSync (display, False);
}

// As GTK's handler does in a host: a message, then the end of the process with
// status 1 (without the static destructors, which would race JUCE's threads).
int endTheProcess (Display* display, XErrorEvent* event)
{
    char text[80] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof text);
    std::fprintf (stderr, "received an X Window System error: %s (request_code %d)\n", text, (int) event->request_code);
    std::fflush (stderr);
    std::_Exit (1);
}

// A host's handler that notes the connection of every error it hears of, and one
// installed later over whatever was installed, which notes them and passes them on
// (as a second plug-in's may).
std::vector<Display*> heardByHost, heardByLater;
XErrorHandler underLater = nullptr;

int noteForHost (Display* display, XErrorEvent*)
{
    heardByHost.push_back (display);
    return 0;
}

int noteAndPassOn (Display* display, XErrorEvent* event)
{
    heardByLater.push_back (display);
    return underLater (display, event);
}

int countOf (const std::vector<Display*>& heard, Display* display)
{
    return (int) std::count (heard.begin(), heard.end(), display);
}

// Xlib tells which handler is installed only by installing another.
XErrorHandler installedHandler()
{
    const auto installed = XSetErrorHandler (noteForHost);
    XSetErrorHandler (installed);
    return installed;
}

struct RestoreHandler
{
    ~RestoreHandler() { XSetErrorHandler (handler); }
    XErrorHandler handler = XSetErrorHandler (noteForHost);
};
} // namespace

// The host's handler ends the process, and the plug-in's editor is open: JUCE's
// own focus walk meeting a window that is gone, and plain requests on JUCE's
// connection, leave the process running, while a failed request on another
// connection still ends it.
TEST (XErrorGuardDeathTest, AFatalHostHandlerHearsOnlyOfOtherConnectionsErrors)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            XSetErrorHandler (endTheProcess);
            OpenEditor w;
            auto* juce = jucesConnection();
            const auto gone = goneWindow (juce);
            JuceDisplay::isParentWindowOf (DefaultRootWindow (juce), gone);
            failTwiceOn (juce, gone);

            std::fputs ("still running\n", stderr);
            std::_Exit (0);
        },
        testing::ExitedWithCode (0), "still running");

    EXPECT_EXIT (
        {
            XSetErrorHandler (endTheProcess);
            OpenEditor w;
            auto* other = XOpenDisplay (nullptr);
            failTwiceOn (other, goneWindow (other));
            std::_Exit (0);
        },
        testing::ExitedWithCode (1), "received an X Window System error");
}

// JUCE destroys an editor's window after the editor, and with the host's window
// already destroyed those requests fail too: the host hears of none of them. Once
// the window has gone, the host's handler is the installed one again and hears of
// errors on JUCE's connection as before.
TEST (XErrorGuard, AnEditorWhoseHostWindowWentClosesUnheardAndLeavesTheHostsHandler)
{
    XWindows x;
    ASSERT_TRUE (x.isOpen());
    const RestoreHandler restore;
    auto* juce = jucesConnection();
    heardByHost.clear();

    {
        OpenEditor w;
        const auto host = x.createParent (640, 640);
        w.editor->addToDesktop (0, (void*) host);
        w.editor->setVisible (true);
        pumpMessages (100);

        x.destroy (host);
        w.editor->repaint();
        pumpMessages (100);
        w.editor.reset();
    }

    EXPECT_EQ (countOf (heardByHost, juce), 0) << "of " << heardByHost.size() << " errors heard";
    pumpMessages();
    EXPECT_EQ (installedHandler(), noteForHost);

    failTwiceOn (juce, goneWindow (juce));
    EXPECT_GE (countOf (heardByHost, juce), 2);
}

// A handler installed over the guard's that passes errors on: the next guard goes
// back over it, and when the last guard goes the guard's handler stays in that
// chain rather than cutting it. Whichever is on top, an error on JUCE's connection
// never reaches the host, and one on another connection reaches each handler once.
TEST (XErrorGuard, AHandlerInstalledOverTheGuardsKeepsItsChain)
{
    const RestoreHandler restore;
    auto* juce = jucesConnection();
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto gone = goneWindow (other);
    std::unique_ptr<XErrorGuard> first, second;

    struct Heard
    {
        int host, later;
    };

    struct Step
    {
        const char* what;
        std::function<void()> action;
        Heard onJuces, onAnother;
    };

    const Step steps[] {
        { "a later handler over a guard's",
          [&]
          {
              first = std::make_unique<XErrorGuard>();
              underLater = XSetErrorHandler (noteAndPassOn);
          },
          { 0, 2 },
          { 2, 2 } },
        { "a second guard over it", [&] { second = std::make_unique<XErrorGuard>(); }, { 0, 0 }, { 2, 2 } },
        { "both guards gone",
          [&]
          {
              first.reset();
              second.reset();
              pumpMessages();
          },
          { 0, 2 },
          { 2, 2 } },
        { "a guard again", [&] { first = std::make_unique<XErrorGuard>(); }, { 0, 0 }, { 2, 2 } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();

        for (const auto& [on, heard] : { std::pair { juce, step.onJuces }, std::pair { other, step.onAnother } })
        {
            heardByHost.clear();
            heardByLater.clear();
            failTwiceOn (on, gone);
            EXPECT_EQ (countOf (heardByHost, on), heard.host) << (on == juce ? "JUCE's" : "another");
            EXPECT_EQ (countOf (heardByLater, on), heard.later) << (on == juce ? "JUCE's" : "another");
        }
    }

    first.reset();
    pumpMessages();
    EXPECT_EQ (installedHandler(), noteAndPassOn) << "the later handler is the installed one again";
    XCloseDisplay (other);
}

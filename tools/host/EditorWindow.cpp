#include "EditorWindow.h"

#include "HostXErrors.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

// The VST3 SDK's interfaces, as JUCE ships them: headers only. JUCE's hosting
// defines their ids, which link from the JUCE library.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// After JUCE: the X headers define macros (None, Bool, KeyPress...) that JUCE's own names use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>

namespace
{
using namespace Steinberg;

constexpr int settleMilliseconds = 100; // long enough for the plug-in to attach, lay out and paint
// Each step of a click waits this long, so that a click takes a quarter second
// at least: a pop-up menu that one click opens takes no release as a choice
// within its first quarter second.
constexpr int stepMilliseconds = 50;
constexpr int resizeTimeoutMilliseconds = 5000; // the longest a view may take to settle on its size
constexpr int dragSteps = 6;
constexpr int windowsQuietMilliseconds = 300; // no window came or went for this long: settled
constexpr int windowsSettleTimeoutMilliseconds = 3000;
constexpr int keySettleMilliseconds = 400; // a key handed on travels through both X connections

constexpr int focusSettleMilliseconds = 100;         // a focus change travels through both X connections
constexpr int longestDestroyWaitMicroseconds = 3000; // about as long as the plug-in's walk up the host's windows
constexpr int hostWindowDepth = 40;
constexpr long xembedFocusOut = 5;

::Window nativeWindow (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// One colour channel of an X pixel, as 8 bits.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}

juce::Rectangle<int> sizeOf (const ViewRect& r)
{
    return { r.getWidth(), r.getHeight() };
}

ViewRect viewRect (juce::Rectangle<int> size)
{
    return { 0, 0, size.getWidth(), size.getHeight() };
}

Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

// The bundle's library, where the host loaded it from.
juce::File libraryOf (const juce::File& bundle)
{
    utsname machine {};
    uname (&machine);
    return bundle.getChildFile ("Contents")
        .getChildFile (juce::String (machine.machine) + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}
} // namespace

//==============================================================================
// A connection of kvhost's own, whose errors kvhost's X error handler ignores.
struct EditorWindow::Display
{
    ::Display* connection = XOpenDisplay (nullptr);

    Display()
    {
        if (connection != nullptr)
            HostXErrors::addOwnConnection (connection);
    }

    ~Display()
    {
        if (connection != nullptr)
        {
            XCloseDisplay (connection);
            HostXErrors::removeOwnConnection (connection);
        }
    }
};

//==============================================================================
// The plug-in's side: an edit controller of the host's own, connected to the
// instance's component (JUCE's hosting keeps the controller it made to itself),
// and the editor view it creates.
class EditorWindow::View
{
public:
    static std::unique_ptr<View> create (HostedPlugin& plugin, FUnknown& hostContext, juce::String& error)
    {
        std::unique_ptr<View> v (new View());
        auto* component = componentOf (plugin.instance());
        const auto library = libraryOf (juce::File (plugin.instance().getPluginDescription().fileOrIdentifier));

        // the library the host has loaded already: this only takes another reference
        v->library = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        using GetFactory = IPluginFactory* (*) ();
        auto getFactory = v->library != nullptr ? reinterpret_cast<GetFactory> (dlsym (v->library, "GetPluginFactory")) : nullptr;
        v->factory = getFactory != nullptr ? getFactory() : nullptr;

        TUID controllerClass {};

        if (component == nullptr || v->factory == nullptr || component->getControllerClassId (controllerClass) != kResultOk
            || v->factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &v->controller) != kResultOk
            || v->controller == nullptr)
        {
            error = "cannot make an edit controller for the plug-in's editor";
            return nullptr;
        }

        v->controller->initialize (&hostContext);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &v->componentPoint);
        v->controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &v->controllerPoint);

        if (v->componentPoint != nullptr && v->controllerPoint != nullptr)
            v->controllerPoint->connect (v->componentPoint);

        v->view = v->controller->createView (Vst::ViewType::kEditor);

        if (v->view == nullptr || v->view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        {
            error = "the plug-in has no editor";
            return nullptr;
        }

        v->view->queryInterface (IPlugViewContentScaleSupport::iid, (void**) &v->scaleSupport);
        return v;
    }

    ~View()
    {
        if (attachedTo != 0)
            view->removed();

        if (view != nullptr)
        {
            view->setFrame (nullptr);
            release (scaleSupport);
            release (view);
        }

        if (controllerPoint != nullptr && componentPoint != nullptr)
            controllerPoint->disconnect (componentPoint);

        release (controllerPoint);
        release (componentPoint);

        if (controller != nullptr)
            controller->terminate();

        release (controller);
        release (factory);

        if (library != nullptr)
            dlclose (library);
    }

    void attach (IPlugFrame& frame, ::Window parent)
    {
        view->setFrame (&frame);

        if (view->attached ((void*) parent, kPlatformTypeX11EmbedWindowID) == kResultOk)
            attachedTo = parent;
    }

    juce::Rectangle<int> size()
    {
        ViewRect r;
        return view->getSize (&r) == kResultOk ? sizeOf (r) : juce::Rectangle<int>();
    }

    bool canResize() { return view->canResize() == kResultTrue; }

    juce::Rectangle<int> check (juce::Rectangle<int> size)
    {
        auto r = viewRect (size);
        view->checkSizeConstraint (&r);
        return sizeOf (r);
    }

    void setSize (juce::Rectangle<int> size)
    {
        auto r = viewRect (size);
        view->onSize (&r);
    }

    void setScale (float scale)
    {
        if (scaleSupport != nullptr)
            scaleSupport->setContentScaleFactor (scale);
    }

private:
    View() = default;

    template <typename Interface>
    static void release (Interface*& i)
    {
        if (i != nullptr)
            i->release();
        i = nullptr;
    }

    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    IPlugViewContentScaleSupport* scaleSupport = nullptr;
    ::Window attachedTo = 0;
};

//==============================================================================
// The top-level window the view sits in, without a title bar or a border, and
// the host's side of the view: its frame, which the view asks for a new size,
// and the run loop, which serves the plug-in's file descriptors and timers on
// the message thread. The view lives shorter than the frame: the frame's
// interfaces count no references.
class EditorWindow::Frame : public juce::Component, public IPlugFrame, public Linux::IRunLoop
{
public:
    Frame()
    {
        setOpaque (true);
        addToDesktop (0);
    }

    ~Frame() override
    {
        for (const auto& [fd, handlers] : eventHandlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Per the VST3 workflow, a resize the view asks for is confirmed with onSize.
    // Below the minimum the window grows back to it a turn later, and says so.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;

        setSize (newSize->getWidth(), newSize->getHeight());
        view->onSize (newSize);

        const auto held = sizeOf (*newSize).getUnion (minimum);

        if (held != sizeOf (*newSize))
            juce::MessageManager::callAsync (
                [frame = juce::Component::SafePointer<Frame> (this), view, held]
                {
                    if (frame == nullptr)
                        return;

                    frame->setSize (held.getWidth(), held.getHeight());
                    auto rect = viewRect (held);
                    view->onSize (&rect);
                });

        return kResultTrue;
    }

    juce::Rectangle<int> minimum; // at the origin

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        auto& handlers = eventHandlers[fd];

        if (handlers.empty())
            juce::LinuxEventLoop::registerFdCallback (fd,
                                                      [this] (int ready)
                                                      {
                                                          for (auto* h :
                                                               std::vector<Linux::IEventHandler*> (eventHandlers[ready]))
                                                              h->onFDIsSet (ready);
                                                      });

        handlers.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = eventHandlers.begin(); it != eventHandlers.end();)
        {
            auto& handlers = it->second;
            handlers.erase (std::remove (handlers.begin(), handlers.end(), handler), handlers.end());

            if (handlers.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = eventHandlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;

        timers.push_back (std::make_unique<TimerCall> (*handler));
        timers.back()->startTimer ((int) milliseconds);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return &t->handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
            return (*object = nullptr, kNoInterface);

        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    struct TimerCall : juce::Timer
    {
        explicit TimerCall (Linux::ITimerHandler& h) : handler (h) {}
        ~TimerCall() override { stopTimer(); }
        void timerCallback() override { handler.onTimer(); }
        Linux::ITimerHandler& handler;
    };

    std::map<int, std::vector<Linux::IEventHandler*>> eventHandlers;
    std::vector<std::unique_ptr<TimerCall>> timers;
};

//==============================================================================
std::unique_ptr<EditorWindow> EditorWindow::open (HostedPlugin& plugin, juce::String& error)
{
    auto display = std::make_unique<Display>();

    if (display->connection == nullptr)
    {
        error = "no X display to open the editor on (run under xvfb-run)";
        return nullptr;
    }

    // Without a handler of the host's, Xlib's default one ends the process on the
    // first X error, such as the BadAtom a window raises while it sets its
    // properties with no window manager running.
    HostXErrors::install (false);

    if (! plugin.instance().hasEditor())
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    auto frame = std::make_unique<Frame>();
    auto view = View::create (plugin, *static_cast<IPlugFrame*> (frame.get()), error);

    if (view == nullptr)
        return nullptr;

    frame->setSize (std::max (1, view->size().getWidth()), std::max (1, view->size().getHeight()));
    auto* connection = display->connection;

    // Other windows on the display (tests run side by side) may cover this one, and
    // the pixels of a covered window are lost. Redirected before it is first shown,
    // the window and its children, the plug-in's among them, keep pixels of their own.
    int eventBase = 0, errorBase = 0;

    if (XCompositeQueryExtension (connection, &eventBase, &errorBase))
        XCompositeRedirectWindow (connection, nativeWindow (*frame), CompositeRedirectAutomatic);

    // Keys that reach the host's window, as the plug-in hands them on, are heard here too.
    XSelectInput (connection, nativeWindow (*frame), KeyPressMask | KeyReleaseMask);
    XSync (connection, False);
    frame->setVisible (true);
    view->attach (*frame, nativeWindow (*frame));

    std::unique_ptr<EditorWindow> window (new EditorWindow (std::move (display), std::move (frame), std::move (view)));
    run (settleMilliseconds);
    return window;
}

EditorWindow::EditorWindow (std::unique_ptr<Display> d, std::unique_ptr<Frame> f, std::unique_ptr<View> v)
    : display (std::move (d)),
      frame (std::move (f)),
      view (std::move (v))
{
}

EditorWindow::~EditorWindow()
{
    view = nullptr; // the plug-in's view goes before the window it sits in
    frame = nullptr;
    run (stepMilliseconds); // lets the plug-in finish the view's removal
}

void EditorWindow::setMinimumSize (juce::Rectangle<int> size)
{
    frame->minimum = size;
}

void EditorWindow::setScale (float newScale)
{
    scale = newScale;
    view->setScale (newScale);
    resizeFrameTo (view->size());
    run (settleMilliseconds);
}

bool EditorWindow::setSize (int width, int height)
{
    const auto wanted =
        juce::Rectangle<int> (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale));

    if (! view->canResize())
        return view->size() == wanted;

    const auto answered = view->check (wanted);
    resizeFrameTo (answered);
    view->setSize (answered);
    run (settleMilliseconds);
    return answered == wanted;
}

EditorWindow::Resize EditorWindow::hostResize (int width, int height)
{
    const auto asked = juce::Rectangle<int> (width, height).getUnion (frame->minimum);
    const auto answered = view->check (asked);
    resizeFrameTo (asked);
    view->setSize (asked);
    run (settleMilliseconds);

    // A view that holds to its limits asks the frame for its own size a turn
    // later; on a busy machine that can take longer than one settle.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) resizeTimeoutMilliseconds;

    while (! answered.isEmpty() && frame->getLocalBounds().getBottomRight() != answered.withZeroOrigin().getBottomRight()
           && juce::Time::getMillisecondCounter() < end)
        run (stepMilliseconds);

    // The frame and the plug-in's window are resized over two X connections, so
    // the plug-in may have painted before the frame grew around it: expose its
    // whole window, as the X server does for what a resize uncovers, so the
    // picture shows the layout whatever order the two took.
    XClearArea (display->connection, pluginWindow(), 0, 0, 0, 0, True);
    XFlush (display->connection);
    run (settleMilliseconds);
    return { answered, frame->getLocalBounds() };
}

void EditorWindow::resizeFrameTo (juce::Rectangle<int> size)
{
    if (! size.isEmpty())
        frame->setSize (size.getWidth(), size.getHeight());
}

juce::Rectangle<int> EditorWindow::bounds() const
{
    return frame->getScreenBounds();
}

void EditorWindow::click (juce::Point<int> position)
{
    drag (position, position);
}

void EditorWindow::drag (juce::Point<int> from, juce::Point<int> to)
{
    auto* connection = display->connection;
    const auto origin = frame->getScreenPosition();
    const auto moveTo = [&] (juce::Point<int> p)
    {
        const auto at = origin + p;
        XTestFakeMotionEvent (connection, -1, at.x, at.y, CurrentTime);
        XFlush (connection);
        run (stepMilliseconds);
    };

    moveTo (from);
    run (settleMilliseconds); // a pop-up menu highlights the item under the pointer on its own timer
    XTestFakeButtonEvent (connection, Button1, True, CurrentTime);
    XFlush (connection);
    run (stepMilliseconds);

    if (from != to)
        for (int i = 1; i <= dragSteps; ++i)
            moveTo (from + (to - from) * i / dragSteps);

    XTestFakeButtonEvent (connection, Button1, False, CurrentTime);
    XFlush (connection);
    run (stepMilliseconds);
    run (settleMilliseconds);
    waitForWindowsToSettle();
}

// How many windows the screen shows at the top: the frame, and any pop-up
// (a menu, a dialog) the plug-in has opened.
int EditorWindow::shownTopLevelWindows() const
{
    auto* connection = display->connection;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (connection, DefaultRootWindow (connection), &root, &parent, &children, &count) == 0)
        return 0;

    int shown = 0;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (connection, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            ++shown;
    }

    XFree (children);
    return shown;
}

// A click may open a pop-up, which a busy machine shows late, and a pop-up menu
// takes no release as a choice within its first quarter second: wait until no
// window has come or gone for a while, so the next gesture meets what it aims at.
void EditorWindow::waitForWindowsToSettle()
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) windowsSettleTimeoutMilliseconds;
    auto shown = shownTopLevelWindows();
    auto quietSince = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() < end
           && juce::Time::getMillisecondCounter() - quietSince < (juce::uint32) windowsQuietMilliseconds)
    {
        run (stepMilliseconds);
        const auto now = shownTopLevelWindows();

        if (now != shown)
        {
            shown = now;
            quietSince = juce::Time::getMillisecondCounter();
        }
    }
}

// 0 for a name that is no key; modifiers before the name ("ctrl+s") aside.
unsigned int EditorWindow::keyCode (const juce::String& keyName) const
{
    const auto name = keyName.fromLastOccurrenceOf ("+", false, false);
    const auto symbol = XStringToKeysym (name.toRawUTF8());
    return symbol == NoSymbol ? 0 : XKeysymToKeycode (display->connection, symbol);
}

// The keys of the modifiers before the name; none where one is no modifier.
std::optional<std::vector<unsigned int>> EditorWindow::modifierCodes (const juce::String& keyName) const
{
    static const std::map<juce::String, const char*> modifierKeys { { "ctrl", "Control_L" },
                                                                    { "shift", "Shift_L" },
                                                                    { "alt", "Alt_L" } };
    std::vector<unsigned int> codes;
    auto modifiers = juce::StringArray::fromTokens (keyName, "+", "");
    modifiers.remove (modifiers.size() - 1);

    for (const auto& modifier : modifiers)
    {
        const auto found = modifierKeys.find (modifier.toLowerCase());

        if (found == modifierKeys.end())
            return std::nullopt;

        codes.push_back (XKeysymToKeycode (display->connection, XStringToKeysym (found->second)));
    }

    return codes;
}

bool EditorWindow::pressKey (const juce::String& keyName)
{
    auto* connection = display->connection;
    const auto code = keyCode (keyName);
    const auto modifiers = modifierCodes (keyName);

    if (code == 0 || ! modifiers)
        return false;

    const auto press = [&] (unsigned int key, bool down)
    {
        XTestFakeKeyEvent (connection, key, down, CurrentTime);
        XFlush (connection);
        run (stepMilliseconds);
    };

    for (const auto modifier : *modifiers)
        press (modifier, true);

    press (code, true);
    press (code, false);

    for (auto m = modifiers->rbegin(); m != modifiers->rend(); ++m)
        press (*m, false);

    run (settleMilliseconds);
    return true;
}

bool EditorWindow::forwardKey (const juce::String& keyName)
{
    auto* connection = display->connection;
    const auto code = keyCode (keyName);

    if (code == 0)
        return false;

    XSetInputFocus (connection, nativeWindow (*frame), RevertToParent, CurrentTime);
    XSync (connection, False);
    run (settleMilliseconds); // the plug-in hears of its lost focus first, as in a host

    sendKey (pluginWindow(), code);
    run (keySettleMilliseconds);
    return true;
}

// The deepest window under the frame's: the plug-in's own.
unsigned long EditorWindow::pluginWindow() const
{
    auto* connection = display->connection;
    ::Window window = nativeWindow (*frame);

    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (connection, window, &root, &parent, &children, &count) == 0 || count == 0)
            return window;

        window = children[count - 1];
        XFree (children);
    }
}

void EditorWindow::sendKey (unsigned long window, unsigned int code)
{
    auto* connection = display->connection;

    for (const auto type : { KeyPress, KeyRelease })
    {
        XEvent event {};
        auto& key = event.xkey;
        key.type = type;
        key.display = connection;
        key.window = window;
        key.root = DefaultRootWindow (connection);
        key.subwindow = 0;
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = code;
        XSendEvent (connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    XFlush (connection);
}

juce::StringArray EditorWindow::keysAtHostWindow()
{
    auto* connection = display->connection;
    XSync (connection, False);
    juce::StringArray keys;

    while (XPending (connection) > 0)
    {
        XEvent event;
        XNextEvent (connection, &event);

        if (event.type != KeyPress && event.type != KeyRelease)
            continue;

        auto& key = event.xkey;
        juce::String name;

        for (const auto& [mask, modifier] : { std::pair { ControlMask, "ctrl+" }, { ShiftMask, "shift+" }, { Mod1Mask, "alt+" } })
            if ((key.state & (unsigned int) mask) != 0)
                name << modifier;

        const auto* symbol = XKeysymToString (XLookupKeysym (&key, 0));
        name << (symbol != nullptr ? symbol : "?");
        keys.add ((event.type == KeyPress ? "press " : "release ") + name);
    }

    return keys;
}

void EditorWindow::destroyHostWindowDuringFocusOut (juce::Random& random)
{
    auto* connection = display->connection;
    const auto plugin = pluginWindow();
    const auto host = nativeWindow (*frame);

    XSetInputFocus (connection, plugin, RevertToParent, CurrentTime);
    XSync (connection, False);
    run (focusSettleMilliseconds);

    // The focus goes to a window deep inside the host's, as a toolkit nests its
    // widgets' windows: the plug-in's walk up from it to the host's window then
    // lasts long enough for the destruction to land in it often.
    auto focus = host;

    for (int i = 0; i < hostWindowDepth; ++i)
    {
        focus = XCreateSimpleWindow (connection, focus, 0, 0, 1, 1, 0, 0, 0);
        XMapWindow (connection, focus);
    }

    const Display destroyer;
    const auto wait = std::chrono::microseconds (random.nextInt (longestDestroyWaitMicroseconds));
    XSetInputFocus (connection, focus, RevertToParent, CurrentTime);
    sendXEmbedMessage (plugin, xembedFocusOut);

    std::thread destroy (
        [&destroyer, host, wait]
        {
            std::this_thread::sleep_for (wait);
            XDestroyWindow (destroyer.connection, host);
            XSync (destroyer.connection, False);
        });

    run (focusSettleMilliseconds);
    destroy.join();
    run (settleMilliseconds); // the plug-in's paints into its destroyed window
}

void EditorWindow::sendXEmbedMessage (unsigned long window, long message)
{
    auto* connection = display->connection;
    XEvent event {};
    auto& client = event.xclient;
    client.type = ClientMessage;
    client.window = window;
    client.message_type = XInternAtom (connection, "_XEMBED", False);
    client.format = 32;
    client.data.l[0] = CurrentTime;
    client.data.l[1] = message;
    XSendEvent (connection, window, False, NoEventMask, &event);
    XFlush (connection);
}

void EditorWindow::run (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image EditorWindow::capture() const
{
    auto* connection = display->connection;
    const auto window = nativeWindow (*frame);
    XSync (connection, False);

    XWindowAttributes attributes;

    if (window == 0 || XGetWindowAttributes (connection, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    // The window's contents and those of its child windows, the plug-in's view among
    // them; a redirected window's come from its own pixmap, whatever covers it.
    auto* pixels = XGetImage (connection, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                              AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel (pixels, x, y);
            data.setPixelColour (x, y,
                                 juce::Colour (channel (pixel, pixels->red_mask), channel (pixel, pixels->green_mask),
                                               channel (pixel, pixels->blue_mask)));
        }

    XDestroyImage (pixels);
    return image;
}

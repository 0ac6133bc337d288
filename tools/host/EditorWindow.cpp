#include "EditorWindow.h"

// After JUCE: the X headers define macros (None, Bool, KeyPress...) that JUCE's own names use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>

namespace
{
constexpr int settleMilliseconds = 100;   // long enough for the plug-in to attach, lay out and paint
constexpr int clickStepMilliseconds = 50;

// JUCE installs non-fatal X error handlers only in a standalone application.
// Without one, Xlib's default handler ends the process on the first X error,
// such as the BadAtom a window raises while it sets its properties with no
// window manager running. The handler is the process's, so it covers the
// plug-in's own display connection too.
int ignoreXError (::Display*, XErrorEvent*)
{
    return 0;
}

::Window nativeWindow (juce::Component& component)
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
} // namespace

//==============================================================================
struct EditorWindow::Display
{
    ::Display* connection = nullptr;

    ~Display()
    {
        if (connection != nullptr)
            XCloseDisplay (connection);
    }
};

// The top-level window: no title bar or border, exactly the editor's size; open() shows it.
class EditorWindow::Frame : public juce::Component,
                            private juce::ComponentListener
{
public:
    explicit Frame (std::unique_ptr<juce::AudioProcessorEditor> e) : editor (std::move (e))
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        fitEditor();
        addToDesktop (0);
    }

    ~Frame() override
    {
        editor->removeComponentListener (this);
        editor = nullptr;   // the plug-in's view goes before the window it sits in
    }

    juce::AudioProcessorEditor& getEditor() { return *editor; }

    // The size the plug-in's view took, which JUCE's VST3 hosting gives its one child.
    juce::Rectangle<int> viewSize() const
    {
        const auto* view = editor->getChildComponent (0);
        return view != nullptr ? view->getLocalBounds() : editor->getLocalBounds();
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fitEditor();
    }

    void fitEditor() { setSize (editor->getWidth(), editor->getHeight()); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
std::unique_ptr<EditorWindow> EditorWindow::open (HostedPlugin& plugin, juce::String& error)
{
    auto display = std::make_unique<Display>();
    display->connection = XOpenDisplay (nullptr);

    if (display->connection == nullptr)
    {
        error = "no X display to open the editor on (run under xvfb-run)";
        return nullptr;
    }

    XSetErrorHandler (ignoreXError);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance().hasEditor() ? plugin.instance().createEditorIfNeeded()
                                                                                       : nullptr);

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    auto* connection = display->connection;
    auto frame = std::make_unique<Frame> (std::move (editor));

    // Other windows on the display (tests run side by side) may cover this one, and
    // the pixels of a covered window are lost. Redirected before it is first shown,
    // the window and its children, the plug-in's among them, keep pixels of their own.
    int eventBase = 0, errorBase = 0;

    if (XCompositeQueryExtension (connection, &eventBase, &errorBase))
        XCompositeRedirectWindow (connection, nativeWindow (*frame), CompositeRedirectAutomatic);

    XSync (connection, False);
    frame->setVisible (true);

    std::unique_ptr<EditorWindow> window (new EditorWindow (std::move (display), std::move (frame)));
    run (settleMilliseconds);
    return window;
}

EditorWindow::EditorWindow (std::unique_ptr<Display> d, std::unique_ptr<Frame> f)
    : display (std::move (d)), frame (std::move (f))
{
}

EditorWindow::~EditorWindow()
{
    frame = nullptr;
    run (clickStepMilliseconds);   // lets the plug-in finish the view's removal
}

void EditorWindow::setScale (float newScale)
{
    scale = newScale;
    frame->getEditor().setScaleFactor (newScale);
    run (settleMilliseconds);
}

bool EditorWindow::setSize (int width, int height)
{
    const auto wanted = juce::Rectangle<int> (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale));
    auto& editor = frame->getEditor();
    editor.setSize (wanted.getWidth(), wanted.getHeight());
    run (settleMilliseconds);

    // A fixed-size view keeps its size and leaves the rest of the editor black: fit it again.
    const auto taken = frame->viewSize();

    if (editor.getLocalBounds() != taken)
    {
        editor.setSize (taken.getWidth(), taken.getHeight());
        run (settleMilliseconds);
    }

    return taken == wanted;
}

juce::Rectangle<int> EditorWindow::bounds() const
{
    return frame->getScreenBounds();
}

void EditorWindow::click (juce::Point<int> position)
{
    const auto at = frame->getScreenPosition() + position;
    auto* connection = display->connection;

    XTestFakeMotionEvent (connection, -1, at.x, at.y, CurrentTime);
    XFlush (connection);
    run (clickStepMilliseconds);

    for (const auto pressed : { True, False })
    {
        XTestFakeButtonEvent (connection, Button1, pressed, CurrentTime);
        XFlush (connection);
        run (clickStepMilliseconds);
    }

    run (settleMilliseconds);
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
            data.setPixelColour (x, y, juce::Colour (channel (pixel, pixels->red_mask), channel (pixel, pixels->green_mask),
                                                     channel (pixel, pixels->blue_mask)));
        }

    XDestroyImage (pixels);
    return image;
}

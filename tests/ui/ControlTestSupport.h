#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MouseEvents.h"

#include <dlfcn.h>
#include <functional>

// Lets a test put a window on the X display. Without a window manager, Xvfb
// rejects some of the properties JUCE sets on a new window; JUCE installs its
// own X error handlers only in a JUCEApplication, so a plain test process
// would die on the first such error. Returns false where there is no X.
inline bool tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    if (x11 == nullptr)
        return false;

    auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler"));
    if (setHandler == nullptr)
        return false;

    setHandler ([] (void*, void*) { return 0; });
    return true;
}

// What a parameter tells its listeners (the host among them): value changes
// and the change gestures around them.
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatch (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        ++changes;
        notified.push_back (value);
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            maxDepth = std::max (maxDepth, ++depth), ++begins;
        else
            --depth, ++ends;
    }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, begins = 0, ends = 0, depth = 0, maxDepth = 0;
    std::vector<float> notified;
};

// A double-click the way JUCE delivers it: the second press, the double-click
// between its down and up, then the release.
inline void doubleClickAsJuceDoes (Mouse& mouse, float x, float y)
{
    mouse.down (x, y);
    mouse.doubleClick (x, y);
    mouse.up (x, y);
}

// An image of the given size drawn by `draw` on a transparent ground, to
// compare with a component's snapshot.
inline juce::Image drawnImage (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// A component drawn four times as large on the window's background, written
// to /tmp to be looked at while its drawing is built.
inline void writeEnlargedPng (juce::Component& c, const juce::String& name)
{
    const auto drawn = c.createComponentSnapshot (c.getLocalBounds(), true, 4.0f);
    juce::Image image (juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff181818));
    g.drawImageAt (drawn, 0, 0);
    juce::File ("/tmp/widgets-png").createDirectory();
    writePng (image, juce::File ("/tmp/widgets-png/" + name + ".png"));
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "View.h"

// Runs the pattern view's timer tick at once, as its timer would, for tests and
// the bench that need ticks at a pace of their own.
struct ViewProbe
{
    static void tick (View& view) { view.tick(); }
};

// Records what a component asks to repaint: installed as its cached image, it is
// handed every repaint of the component (while the component is visible) and
// paints it as usual when its window does.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    // Installs a recorder on `c`, which owns it from then on.
    static RepaintRecorder& installOn (juce::Component& c)
    {
        auto* recorder = new RepaintRecorder (c);
        c.setCachedComponentImage (recorder);
        return *recorder;
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        owner.paintEntireComponent (g, false);
    }

    bool invalidateAll() override
    {
        area.add (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& r) override
    {
        area.add (r.getIntersection (owner.getLocalBounds()));
        return true;
    }

    void releaseResources() override {}

    // The area asked for since the last take.
    juce::RectangleList<int> take() { return std::exchange (area, {}); }

    // Paints what was asked for into `image`, as a window does: cleared, then the
    // component painted with that area as its clip.
    static void paintArea (juce::Component& c, juce::Image& image, const juce::RectangleList<int>& stale)
    {
        if (stale.isEmpty())
            return;

        for (const auto& r : stale)
            image.clear (r);

        juce::Graphics g (image);
        g.reduceClipRegion (stale);
        c.paintEntireComponent (g, true);
    }

    juce::RectangleList<int> area;
    int paints = 0;

private:
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}

    juce::Component& owner;
};

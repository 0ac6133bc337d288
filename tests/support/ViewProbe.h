#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "View.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    // Installs a recorder on `c`, which owns it from then on. `keepFromWindow`
    // keeps the repaints from the window system, so that only the caller paints
    // them (the window would paint them in its own turn otherwise).
    static RepaintRecorder& installOn (juce::Component& c, bool keepFromWindow = false)
    {
        auto* recorder = new RepaintRecorder (c, keepFromWindow);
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
        return ! keptFromWindow;
    }

    bool invalidate (const juce::Rectangle<int>& r) override
    {
        area.add (r.getIntersection (owner.getLocalBounds()));
        return ! keptFromWindow;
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
    RepaintRecorder (juce::Component& c, bool keepFromWindow) : owner (c), keptFromWindow (keepFromWindow) {}

    juce::Component& owner;
    const bool keptFromWindow;
};

// How far two pictures of one size differ.
struct PictureDifference
{
    int largest = 0; // in levels of one channel
    int pixels = 0;  // that differ at all
};

inline PictureDifference comparePictures (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);
    PictureDifference d;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) == 0)
            continue;

        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto* p = da.getPixelPointer (x, y);
            const auto* q = db.getPixelPointer (x, y);
            int most = 0;

            for (int c = 0; c < da.pixelStride; ++c)
                most = std::max (most, std::abs ((int) p[c] - (int) q[c]));

            d.largest = std::max (d.largest, most);
            d.pixels += most > 0 ? 1 : 0;
        }
    }

    return d;
}

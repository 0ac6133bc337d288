#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "../model/Pattern.h"

class KOLVEXAudioProcessor;

// Everything the pattern view's paint reads apart from the frame (the audio
// thread's levels and cursor, see ViewPicture). The curve's points and segments
// and the rubber band are kept apart, since a change in them repaints only where
// they are drawn; every other input goes into `rest`, and any change there
// repaints the whole View.
struct ViewScene
{
    std::vector<PPoint> points;
    std::vector<Segment> segments;
    juce::Rectangle<int> band;          // the rubber band as drawn; empty when none is
    std::vector<unsigned char> rest;

    // Appends a number, flag, enumeration or pointer to `rest`, as its bytes: so a
    // NaN compares equal to itself and never makes a picture stale for ever.
    template <typename T>
    ViewScene& operator<< (T value)
    {
        static_assert (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>,
                       "write a structure field by field: its padding bytes are undefined");
        const auto at = rest.size();
        rest.resize (at + sizeof (T));
        std::memcpy (rest.data() + at, &value, sizeof (T));
        return *this;
    }

    ViewScene& operator<< (juce::Rectangle<int> r) { return *this << r.getX() << r.getY() << r.getWidth() << r.getHeight(); }
    ViewScene& operator<< (juce::Rectangle<double> r) { return *this << r.getX() << r.getY() << r.getWidth() << r.getHeight(); }
    ViewScene& operator<< (juce::Point<int> p) { return *this << p.x << p.y; }
    ViewScene& operator<< (juce::Point<double> p) { return *this << p.x << p.y; }
};

// What the pattern view's picture was drawn from, and which part of it a change
// leaves stale. The frame (the level columns of the two waveforms and the play
// cursor) is taken once per tick and the View paints from it, so a paint shows
// what that tick made stale even while the audio thread moves on; the scene is
// taken at every tick and every paint. Both takes answer the area of the View,
// in its own pixels, whose drawing the change alters.
class ViewPicture
{
public:
    struct Cursor
    {
        double x = 0.0;   // pattern units
        double y = 0.0;   // 0 at the bottom, as the engine writes it
        bool line = false;
    };

    ViewPicture();

    // The frame: levels before and after the effect, one per display column
    std::vector<double> pre, post;
    Cursor cursor;

    // Takes the processor's levels and cursor. Changes the mode does not draw
    // (`wavesDrawn`, `cursorDrawn`) leave nothing stale.
    juce::RectangleList<int> takeFrame (const KOLVEXAudioProcessor& p, juce::Rectangle<int> viewBounds, bool wavesDrawn,
                                        bool cursorDrawn);

    // Takes the scene; `whole` is the View's area.
    juce::RectangleList<int> takeScene (ViewScene now, juce::Rectangle<int> viewBounds, juce::Rectangle<int> whole);

    // The level column a view column shows, as drawn.
    static double shownLevel (double level) { return std::min (1.0, std::abs (level)); }

private:
    ViewScene scene;
};

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "../model/Pattern.h"
#include "ViewMapping.h"

class KOLVEXAudioProcessor;

// What a part of the pattern view's drawing is drawn from, as bytes that compare
// equal exactly when the part looks the same.
struct SceneKey
{
    std::vector<unsigned char> bytes;

    // Appends a number, flag, enumeration or pointer, as its bytes: so a NaN
    // compares equal to itself and never makes a picture stale for ever.
    template <typename T>
    SceneKey& operator<< (T value)
    {
        static_assert (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>,
                       "write a structure field by field: its padding bytes are undefined");
        const auto at = bytes.size();
        bytes.resize (at + sizeof (T));
        std::memcpy (bytes.data() + at, &value, sizeof (T));
        return *this;
    }

    SceneKey& operator<< (juce::Rectangle<int> r) { return *this << r.getX() << r.getY() << r.getWidth() << r.getHeight(); }
    SceneKey& operator<< (juce::Rectangle<double> r) { return *this << r.getX() << r.getY() << r.getWidth() << r.getHeight(); }
    SceneKey& operator<< (juce::Point<int> p) { return *this << p.x << p.y; }
    SceneKey& operator<< (juce::Point<double> p) { return *this << p.x << p.y; }

    bool operator== (const SceneKey& other) const { return bytes == other.bytes; }
    bool operator!= (const SceneKey& other) const { return bytes != other.bytes; }
};

// Everything the pattern view's paint reads apart from the frame (the audio
// thread's levels and cursor, see ViewPicture). Each input sits where a change of
// it repaints only what it alters:
// - the curve's points and segments: the columns of the changed segments, between
//   the old and the new curve;
// - the rubber band: where its drawing changes;
// - the marks: a part a gesture changes on its own (the stamp, a hover ring, the
//   selection, the sequencer's step column), with the area its drawing covers: a
//   changed mark repaints its old and its new area;
// - `rest`, every other input: any change there repaints the whole View.
struct ViewScene
{
    struct Mark
    {
        SceneKey key;
        juce::RectangleList<int> area; // in View pixels, margins for smoothed edges included
    };

    std::vector<PPoint> points;
    std::vector<Segment> segments;
    std::optional<juce::Rectangle<int>> band; // the rubber band as drawn
    std::vector<Mark> marks;
    SceneKey rest;

    template <typename T>
    ViewScene& operator<< (T value)
    {
        rest << value;
        return *this;
    }

    // Starts a mark drawn over `area`; its key follows, written before the next
    // mark is started (which may move it).
    SceneKey& mark (juce::RectangleList<int> area)
    {
        marks.push_back ({ {}, std::move (area) });
        return marks.back().key;
    }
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
        double x = 0.0; // pattern units
        double y = 0.0; // 0 at the bottom, as the engine writes it
        bool line = false;
    };

    ViewPicture();

    // The frame: levels before and after the effect, one per display column
    std::vector<double> pre, post;
    Cursor cursor;

    // Takes the processor's levels and cursor. Changes the mode does not draw
    // (`wavesDrawn`, `cursorDrawn`) leave nothing stale.
    juce::RectangleList<int> takeFrame (const KOLVEXAudioProcessor& p, const ViewMapping& mapping, bool wavesDrawn,
                                        bool cursorDrawn);

    // Takes the scene; `whole` is the View's area.
    juce::RectangleList<int> takeScene (ViewScene now, const ViewMapping& mapping, juce::Rectangle<int> whole);

    // The level column a view column shows, as drawn.
    static double shownLevel (double level) { return std::min (1.0, std::abs (level)); }

private:
    ViewScene scene;
};

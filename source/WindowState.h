#pragma once

#include <atomic>

#include "DisplayLevels.h"

enum class UIMode
{
    Normal = 0,
    Paint,
    PaintEdit,
    Seq
};

// What the window shows, kept with the processor so that it outlives the
// window: the mode and the one before it, the panels over the pattern view, the
// knob rows, and the user's UI scale and window size, which the settings file
// keeps.
//
// Threads: it all belongs to the message thread, except the two knob flags,
// which onSlider also flips on the audio thread when "sync" changes.
class WindowState
{
public:
    // What the window can show: its width and height, and the UI scale.
    static constexpr int minSize = 640, maxSize = DisplayLevels::maxColumns;
    static constexpr double minScale = 1.0, maxScale = 2.0;

    UIMode mode() const noexcept { return current; }
    UIMode previousMode() const noexcept { return previous; }
    // The mode takes effect, the panels with it, and the one it replaces is
    // remembered. `paintShape`: the sequencer's chosen shape is the paint-pattern
    // one, whose paint patterns the sequencer's mode shows too.
    void enter (UIMode mode, bool paintShape) noexcept;

    bool showsPaintWidget() const noexcept { return paintWidget; }
    bool showsSequencer() const noexcept { return sequencer; }
    // A sequencer shape chosen: the paint strip shows with the paint-pattern shape.
    void followShape (bool paintShape) noexcept { paintWidget = paintShape; }

    // The knob row, and the audio-trigger controls it holds open
    bool showsKnobs() const noexcept { return knobs; }
    bool showsAudioKnobs() const noexcept { return audioKnobs; }
    // The row flips; the audio knobs close with it.
    void toggleKnobs() noexcept;
    // The audio knobs flip; true when the row must follow them (toggleKnobs).
    bool toggleAudioKnobs() noexcept;
    void hideAudioKnobs() noexcept { audioKnobs = false; }
    // Whether a new "sync" choice flips the row: "Rate Hz" shows it for the rate
    // knob, another choice hides it again unless the audio knobs hold it open.
    bool knobRowFollows (bool rateHz) const noexcept { return rateHz ? ! knobs : (knobs && ! audioKnobs); }

    float scale() const noexcept { return userScale; }
    int width() const noexcept { return windowWidth; }
    int height() const noexcept { return windowHeight; }
    void setScale (float newScale) noexcept { userScale = newScale; }
    void setSize (int width, int height) noexcept;

private:
    UIMode current = UIMode::Normal;
    UIMode previous = UIMode::Normal;
    bool paintWidget = false;
    bool sequencer = false;
    std::atomic<bool> knobs { false };
    std::atomic<bool> audioKnobs { false };
    float userScale = 1.0f;
    int windowWidth = minSize;
    int windowHeight = minSize;
};

/*
 * Mouse remembers the position and buttons of the last press, so later drag and up events carry
 * them the way JUCE's real events do. Each call builds a MouseEvent on the main mouse source, with
 * default pressure and the component as both event and originator. It then calls that component's
 * handler directly, with no hit testing or dispatch.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Synthesised mouse events for driving a component's real handlers, the way
// JUCE itself would call them. Positions are in the component's own pixels.
struct Mouse
{
    explicit Mouse (juce::Component& c) : component (c) {}

    // Both event times are now, and the down position is whatever the last down or doubleClick
    // set, or the origin before either.
    juce::MouseEvent at (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                                 juce::Time::getCurrentTime(), downPosition, juce::Time::getCurrentTime(), clicks, dragged);
    }

    void move (float x, float y, juce::ModifierKeys mods = {}) { component.mouseMove (at ({ x, y }, mods)); }

    void down (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downPosition = { x, y };
        buttons = mods;
        component.mouseDown (at ({ x, y }, mods));
    }

    void drag (float x, float y) { component.mouseDrag (at ({ x, y }, buttons, 1, true)); }

    // Reports a drag when the up position differs from the press: down at (10, 10) and up at (10,
    // 12) gives dragged true.
    void up (float x, float y) { component.mouseUp (at ({ x, y }, buttons, 1, downPosition != juce::Point<float> (x, y))); }

    void click (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Since up gets the same point, a click always reports no drag.
        down (x, y, mods);
        up (x, y);
    }

    void doubleClick (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Only mouseDoubleClick is called, and buttons is left unchanged, so a later drag or up
        // uses the buttons of the last down.
        downPosition = { x, y };
        component.mouseDoubleClick (at ({ x, y }, mods, 2));
    }

    void wheel (float x, float y, float deltaY, juce::ModifierKeys mods = {})
    {
        // Vertical only: deltaX is 0, and the event is not reversed, smooth or inertial.
        juce::MouseWheelDetails wheel { 0.0f, deltaY, false, false, false };
        component.mouseWheelMove (at ({ x, y }, mods), wheel);
    }

    juce::Component& component;
    juce::Point<float> downPosition;
    juce::ModifierKeys buttons;
};

static const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
static const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
static const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
static const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// A component's pixels as they are drawn now.
inline juce::Image snapshotOf (juce::Component& c)
{
    // Children are included, and scale 1 makes the image the component's size in pixels.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Writes an image as PNG, to look at while a drawing is built.
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream writes after an existing file's bytes, so any old file is deleted
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Behaviour the knob and the text dial share: drag, wheel, double-click, the
// gestures the host sees around each, the pointer's return after a drag, and
// repaints from parameter changes.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "DisplayPointer.h"
#include "Rotary.h"
#include "TextDial.h"
#include "UiTestSupport.h"

namespace
{
// One row of the parameterised suite: `what` names the generated test, `make` builds a fresh
// control bound to the given processor, and `pixelsForRange` lets every drag below be scaled to
// the control rather than fixed in pixels.
struct Control
{
    const char* what;
    const char* paramId;
    std::function<std::unique_ptr<juce::Component> (KOLVEXAudioProcessor&)> make;
    float pixelsForRange; // upward drag over the whole range, without Shift
};

// Every TEST_P below runs once for each of these three rows; the drag lengths differ per control,
// so a quarter-range drag is 100 px for the knob, 200 px for the mix dial and 500 px for the rate
// dial.
const Control controls[] = {
    { "threshold knob", ParamId::threshold,
      [] (KOLVEXAudioProcessor& p)
      { return std::make_unique<Rotary> (p, ParamId::threshold, "Thres", RotaryLabel::GainDb, false, true); },
      400.0f },
    { "mix dial", ParamId::mix,
      [] (KOLVEXAudioProcessor& p)
      { return std::make_unique<TextDial> (p, ParamId::mix, "Mix ", TextDialMode::Percent, 14.0f, juce::Colour (0x99999999)); },
      800.0f },
    { "rate dial", ParamId::rate,
      [] (KOLVEXAudioProcessor& p)
      { return std::make_unique<TextDial> (p, ParamId::rate, "", TextDialMode::Frequency, 16.0f, juce::Colours::white); },
      2000.0f },
};

// Each test gets a new processor, control and mouse. The processor is declared before the control,
// so it is destroyed after it; the control is built from it.
struct KnobAndDial : testing::TestWithParam<Control>
{
    void SetUp() override
    {
        control = GetParam().make (processor);
        // 80 x 65 px, so the press point (40, 30) used throughout lies inside the control.
        control->setBounds (0, 0, 80, 65);
        // Bound to the control, so it must be made after `make` has run.
        mouse = std::make_unique<Mouse> (*control);
    }

    void TearDown() override
    {
        // The control goes first, then queued messages are run while the processor still exists,
        // so nothing posted for the control outlives the test's objects.
        control.reset();
        pumpMessages (10);
    }

    juce::RangedAudioParameter& parameter() { return *processor.params.getParameter (GetParam().paramId); }
    float value() { return parameter().getValue(); }
    // Tests call this before creating a ParameterWatch, so the setup change is not counted among
    // the gestures or notifications.
    void setValue (float v) { parameter().setValueNotifyingHost (v); }

    KOLVEXAudioProcessor processor;
    std::unique_ptr<juce::Component> control;
    std::unique_ptr<Mouse> mouse;
};

constexpr float tolerance = 1.0e-4f; // "rate" keeps its values on a 0.01 Hz grid
}

// Worked numbers: from 0.5, an upward drag of range/4 adds 0.25 (0.75); moving 10 px right and 10
// px down nets zero, so rightward counts like upward. With Shift, a rightward range/4 adds a tenth
// of 0.25, so 0.75 becomes 0.775.
TEST_P (KnobAndDial, DragMovesTheValueInOneGesture)
{
    const float range = GetParam().pixelsForRange;
    setValue (0.5f);
    ParameterWatch watch (parameter());

    mouse->down (40, 30);
    mouse->drag (40, 30 - range / 4);
    EXPECT_NEAR (value(), 0.75f, tolerance) << "a quarter of the range upwards";
    mouse->drag (40 + 10, 30 - range / 4 + 10);
    EXPECT_NEAR (value(), 0.75f, tolerance) << "right and down cancel";
    mouse->up (50, 30 - range / 4 + 10);
    // Down, two drags and up make exactly one begin/end pair; the Shift drag that follows is not
    // counted.
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);

    mouse->down (40, 30, shiftLeft);
    mouse->drag (40 + range / 4, 30);
    mouse->up (40 + range / 4, 30);
    EXPECT_NEAR (value(), 0.775f, tolerance) << "Shift moves a tenth as far";
}

// Dragging three whole ranges past an end clamps at 1.0 or 0.0, and backing off a quarter range at
// once gives 0.75 or 0.25, so the overshoot is not stored. At the third drag the vertical offset
// is back to zero, so only the leftward 3 ranges count.
TEST_P (KnobAndDial, DragStopsAtTheEndsAndComesBackAtOnce)
{
    const float range = GetParam().pixelsForRange;
    setValue (0.5f);

    mouse->down (40, 30);
    mouse->drag (40, 30 - 3 * range);
    EXPECT_EQ (value(), 1.0f);
    mouse->drag (40, 30 - 3 * range + range / 4);
    EXPECT_NEAR (value(), 0.75f, tolerance);
    mouse->drag (40 - 3 * range, 30);
    EXPECT_EQ (value(), 0.0f);
    mouse->drag (40 - 3 * range + range / 4, 30);
    EXPECT_NEAR (value(), 0.25f, tolerance);
    mouse->up (40 - 3 * range + range / 4, 30);
}

TEST_P (KnobAndDial, WheelStepsInOneGestureEachAndNotWithAButtonHeld)
{
    setValue (0.5f);
    ParameterWatch watch (parameter());

    struct Turn
    {
        float delta;
        juce::ModifierKeys mods;
        float expected;
        int gestures;
    } turns[] = {
        { 1.0f, {}, 0.55f, 1 },
        { 0.3f, juce::ModifierKeys::shiftModifier, 0.56f, 2 },
        { -2.0f, {}, 0.51f, 3 },
        { -0.1f, juce::ModifierKeys::shiftModifier, 0.50f, 4 },
        { 1.0f, juce::ModifierKeys::leftButtonModifier, 0.50f, 4 },
        { -1.0f, juce::ModifierKeys::rightButtonModifier, 0.50f, 4 },
    };

    for (const auto& turn : turns)
    {
        mouse->wheel (40, 30, turn.delta, turn.mods);
        EXPECT_NEAR (value(), turn.expected, tolerance) << "delta " << turn.delta << " mods " << turn.mods.getRawFlags();
        EXPECT_EQ (watch.begins, turn.gestures);
        EXPECT_EQ (watch.ends, turn.gestures);
    }
}

// 0.98 + 0.05 would be 1.03 and 0.02 − 0.05 would be −0.03; both land on the end instead, and
// every value the host was told is checked, not just the final one.
TEST_P (KnobAndDial, WheelNeverTellsTheHostAValueOutsideTheRange)
{
    setValue (0.98f);
    ParameterWatch watch (parameter());
    mouse->wheel (40, 30, 1.0f);
    EXPECT_EQ (value(), 1.0f);

    setValue (0.02f);
    mouse->wheel (40, 30, -1.0f);
    EXPECT_EQ (value(), 0.0f);

    for (float v : watch.notified)
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;
}

// The default comes from the parameter itself. maxDepth 1 means the double-click's reset did not
// open a gesture while the press's was still open.
TEST_P (KnobAndDial, DoubleClickGivesTheDefaultInsideExactlyOneGesture)
{
    setValue (0.2f);
    ParameterWatch watch (parameter());

    doubleClickAsJuceDoes (*mouse, 40, 30);

    EXPECT_NEAR (value(), parameter().getDefaultValue(), tolerance);
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);
    EXPECT_EQ (watch.maxDepth, 1) << "no gesture nested in the press's";
}

// The pointer, hidden during the drag, comes back where it was pressed, through
// the component's transform: here a window scale of 1.5.
TEST_P (KnobAndDial, PointerReturnsToThePressAtAnyScale)
{
    const MovesThePointer pointer;
    juce::Component window;
    window.setBounds (300, 200, 400, 300);
    // Worked numbers: the press at (40, 30) in the control at (20, 10) inside the window at (300,
    // 200) is at (360, 240) before scaling, and (540, 360) after the 1.5 scale.
    window.setTransform (juce::AffineTransform::scale (1.5f));
    window.addAndMakeVisible (*control);
    control->setTopLeftPosition (20, 10);

    mouse->down (40, 30);
    mouse->drag (90, -200);
    // The pointer is sent elsewhere before release, so the final check sees the control put it
    // back rather than it never having moved.
    juce::Desktop::setMousePosition ({ 5, 5 });
    mouse->up (90, -200);

    const auto expected = control->localPointToGlobal (juce::Point<int> (40, 30));
    EXPECT_EQ (expected, juce::Point<int> ((300 + 20 + 40) * 3 / 2, (200 + 10 + 30) * 3 / 2));
    EXPECT_EQ (juce::Desktop::getMousePosition(), expected);
    // The window is local and is destroyed before the fixture's control, so the control is
    // detached here first.
    window.removeChildComponent (control.get());
}

namespace
{
// Used as the desktop window holding the control, so a repaint posted by the control is seen as a
// paint of this component.
struct PaintCounter : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
}

// A parameter change posts a repaint; one that arrives after the control has
// gone does nothing.
TEST_P (KnobAndDial, ParameterChangeRepaintsAndNothingAfterTheControlIsGone)
{
    // A real window is put on the display below.
    ASSERT_TRUE (keepXErrorsNonFatal());
    PaintCounter window;
    window.setBounds (100, 100, 80, 65);
    window.addAndMakeVisible (*control);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages (100);

    // Zeroed after the first showing, so only paints caused by the parameter change are counted.
    window.paints = 0;
    setValue (0.3f);
    pumpMessages (100);
    EXPECT_GE (window.paints, 1);

    setValue (0.6f);
    // The change at 0.6 is still queued when the control is destroyed; the following pump must
    // then run without touching it.
    control.reset();
    pumpMessages (50);
}

// Test names come from `what` with spaces removed, e.g. "threshold knob" becomes "thresholdknob".
INSTANTIATE_TEST_SUITE_P (Controls, KnobAndDial, testing::ValuesIn (controls),
                          [] (const testing::TestParamInfo<Control>& control)
                          { return juce::String (control.param.what).removeCharacters (" ").toStdString(); });

// A parameter whose legal values round a small step back to 0 still moves up.
TEST (KnobWheel, LargerStepsUntilAnIntegerParameterMovesUp)
{
    // One wheel step up from 0: the host is told 0.05 and then 0.1, both inside one gesture, and
    // the parameter's value ends at 1.
    KOLVEXAudioProcessor processor;
    Rotary knob (processor, ParamId::grid, "Grid", RotaryLabel::Decimal1, false, false);
    auto& grid = *processor.params.getParameter (ParamId::grid);
    grid.setValueNotifyingHost (0.0f);
    ParameterWatch watch (grid);

    Mouse (knob).wheel (40, 30, 1.0f);

    EXPECT_EQ (processor.getParam (ParamId::grid), 1.0f);
    EXPECT_EQ (watch.notified, (std::vector<float> { 0.05f, 0.1f }));
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);
    // The knob and processor are locals, so messages they posted are run here while both still
    // exist.
    pumpMessages (10);
}

/*
 * Connects the processor's parameter listeners, UI mode switches, knob-row toggling, tension
 * hand-off and host notices. A pattern parameter change queues a pattern, and any other parameter
 * change only sets a flag. Mode changes are posted through handOff and applied in posting order,
 * setting the panel flags and sending a change message. A committed undo step tells the host that
 * state changed only when the edited pattern is one the pattern set holds.
 */
#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <utility>

using namespace ProcessorInternals;

// UI state, undo points and the hand-offs to the message thread.

void KOLVEXAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != ParamId::pattern)
        return;

    // The cast truncates toward zero, so 3.0 gives 3.
    const int number = (int) newValue;

    // The parameter is one-based: index 2 is number 3. It skips the pattern already playing or
    // already queued, so a repeated notification does not queue it again.
    if (number == patterns.pattern->index + 1 || number == patterns.queuedPattern)
        return;

    queuePattern (number);
}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
    // Only a flag is set here; whoever reads paramChanged does the work.
    paramChanged = true;
}

// Posted from every thread, so the mode changes in posting order after whatever
// the caller posted before.
void KOLVEXAudioProcessor::setUIMode (UIMode mode)
{
    postToMessageThread ([this, mode] { applyUIMode (mode); });
}

void KOLVEXAudioProcessor::applyUIMode (UIMode mode)
{
    // Every mode but PaintEdit and Seq closes the sequencer, and Seq opens it below.
    if (mode != UIMode::PaintEdit && mode != UIMode::Seq)
        sequencer->close();

    switch (mode)
    {
        case UIMode::Normal:
        case UIMode::Paint:
            patterns.showPlayingPattern();
            showPaintWidget = mode == UIMode::Paint;
            showSequencer = false;
            break;

        case UIMode::PaintEdit:
            // a stored state may hold any number here
            patterns.viewPattern = &patterns.paintPattern (options.paintTool);
            showPaintWidget = true;
            showSequencer = false;
            break;

        case UIMode::Seq:
            sequencer->open();
            patterns.showPlayingPattern();
            // In Seq the paint strip follows the sequencer's selected shape.
            showPaintWidget = sequencer->selectedShape == CellShape::PaintPattern;
            showSequencer = true;
            break;
    }

    // The old mode must be saved before uiMode is overwritten, or previous would equal the new
    // mode.
    prevUIMode = uiMode;
    uiMode = (int) mode;
    sendChangeMessage();
}

void KOLVEXAudioProcessor::toggleShowKnobs()
{
    showKnobs = ! showKnobs;

    // Hiding the row also hides the audio knobs it holds, while showing it leaves them hidden.
    if (! showKnobs)
        showAudioKnobs = false;

    requestChangeMessage();
}

void KOLVEXAudioProcessor::onTensionChange()
{
    patterns.handTensionsToPlayingAndPaint (tensions());
}

void KOLVEXAudioProcessor::handTensionsTo (Pattern& target)
{
    target.takeTensions (tensions());
}

TensionParameters KOLVEXAudioProcessor::tensions() const
{
    return { (double) p.tension->load(), (double) p.tensionatk->load(), (double) p.tensionrel->load(), options.dualTension };
}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    // A grid value beyond the table picks its first or last size: with five sizes, 7 gives index
    // 4.
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (Pattern::UndoStep& step)
{
    // The commit returns false when the step was already committed or left the points unchanged,
    // and then nothing is sent.
    if (! step.commit())
        return;

    sendChangeMessage();
    tellHostStateChanged (step.pattern());
}

// JUCE's VST3 layer hands this on to the host as IComponentHandler2::setDirty.
void KOLVEXAudioProcessor::tellHostStateChanged()
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    // Off the message thread this asserts in debug builds and skips the host notice otherwise.
    jassert (onMessageThread);

    if (onMessageThread)
        updateHostDisplay (ChangeDetails{}.withNonParameterStateChanged (true));
}

void KOLVEXAudioProcessor::tellHostStateChanged (const Pattern& edited)
{
    // Edits to a pattern the set does not hold never mark the host state dirty.
    if (patterns.holds (edited))
        tellHostStateChanged();
}


void KOLVEXAudioProcessor::postToMessageThread (std::function<void()> fn)
{
    handOff.post (std::move (fn));
}

void KOLVEXAudioProcessor::requestChangeMessage()
{
    handOff.changeMessage();
}

#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <utility>

using namespace ProcessorInternals;

// UI state, undo points and the hand-offs to the message thread.

void KOLVEXAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != "pattern")
        return;

    const int number = (int) newValue;

    if (number == patterns.pattern->index + 1 || number == patterns.queuedPattern)
        return;

    queuePattern (number);
}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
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
            showPaintWidget = sequencer->selectedShape == CellShape::PaintPattern;
            showSequencer = true;
            break;
    }

    prevUIMode = uiMode;
    uiMode = (int) mode;
    sendChangeMessage();
}

void KOLVEXAudioProcessor::toggleShowKnobs()
{
    showKnobs = ! showKnobs;

    if (! showKnobs)
        showAudioKnobs = false;

    requestChangeMessage();
}

void KOLVEXAudioProcessor::onTensionChange()
{
    if (patterns.handTensionsToPlayingAndPaint (tensions()))
        handOff.rebuild();
}

void KOLVEXAudioProcessor::handTensionsTo (Pattern& target)
{
    if (patterns.handTensionsTo (target, tensions()))
        handOff.rebuild();
}

Tensions KOLVEXAudioProcessor::tensions() const
{
    return { (double) p.tension->load(), (double) p.tensionatk->load(), (double) p.tensionrel->load(), options.dualTension };
}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (std::vector<PPoint> snapshot)
{
    Pattern* target = patterns.viewPattern;
    const auto current = target->getPoints();

    const auto samePoint = [] (const PPoint& a, const PPoint& b)
    {
        return a.id == b.id && a.x == b.x && a.y == b.y && a.tension == b.tension && a.type == b.type;
    };

    if (std::equal (snapshot.begin(), snapshot.end(), current.begin(), current.end(), samePoint))
        return;

    // pushed without putting the snapshot into the points, so a rebuild on the
    // audio thread can never pick it up
    target->createUndo (std::move (snapshot));
    sendChangeMessage();
}


void KOLVEXAudioProcessor::postToMessageThread (std::function<void()> fn)
{
    juce::MessageManager::callAsync ([life = lifetime, fn = std::move (fn)]
    {
        std::lock_guard lock (life->mutex);

        if (life->alive)
            fn();
    });
}

void KOLVEXAudioProcessor::requestChangeMessage()
{
    handOff.changeMessage();
}

// On the message thread: the rebuilds first, so the window re-reads built patterns.
void KOLVEXAudioProcessor::MessageThreadWork::run()
{
    processor.patterns.rebuildMarked();

    if (const int latency = latencyPending.exchange (-1); latency >= 0)
        processor.reportLatencyNow (latency);

    if (growPending.exchange (false))
        processor.delayReserve.serve();

    if (normalModePending.exchange (false))
        processor.applyUIMode (UIMode::Normal);

    if (changePending.exchange (false))
        processor.sendChangeMessage();
}

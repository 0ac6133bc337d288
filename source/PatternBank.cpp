#include "PatternBank.h"
#include "ProcessorInternals.h"

PatternBank::PatternBank()
{
    for (auto& p : patterns)
    {
        p->insertPoint (0.0, 0.0, 0.0, Hold, true);
        p->insertPoint (1.0, 0.0, 0.0, Hold, true);
        p->buildSegments();
    }

    for (auto& paint : paintPatterns)
    {
        paint->insertPoint (0.0, 0.0, 0.0, Curve, true);
        paint->insertPoint (1.0, 1.0, 0.0, Curve, true);
        paint->buildSegments();
    }

    pattern = patterns[0];
    viewPattern = patterns[0];
}

// The switch stores the pattern before it clears the queue, so reading the queue
// first never misses the pattern of a switch carried out meanwhile.
int PatternBank::chosenPattern() const noexcept
{
    const int queued = queuedPattern.load();
    return queued != 0 ? queued : pattern->index + 1;
}

void PatternBank::activate (Pattern& next) noexcept
{
    pattern = &next;
    viewPattern = &next;
}

// The audio thread may switch the playing pattern (and set viewPattern itself)
// between the read and the write here; storing again until the two agree keeps
// the window from being left on the pattern that stopped playing.
void PatternBank::showPlayingPattern() noexcept
{
    Pattern* playing;

    do
    {
        playing = pattern;
        viewPattern = playing;
    } while (pattern.load() != playing);
}

Pattern& PatternBank::paintPattern (int tool) const noexcept
{
    return *paintPatterns[(size_t) juce::jlimit (0, (int) paintPatterns.size() - 1, tool)];
}

bool PatternBank::handTensionsTo (Pattern& target, const Tensions& tensions)
{
    target.dualTension = tensions.dual;
    target.tensionAtk = tensions.atk;
    target.tensionRel = tensions.rel;
    target.tension = tensions.tension;

    if (! ProcessorInternals::inAudioBlock)
    {
        target.buildSegments();
        return false;
    }

    if (juce::isPositiveAndBelow (target.index, (int) patterns.size()))
        rebuildPending.fetch_or (std::uint64_t { 1 } << target.index);
    else
        rebuildPending.fetch_or (paintRebuildBit);

    return true;
}

bool PatternBank::handTensionsToPlayingAndPaint (const Tensions& tensions)
{
    bool marked = handTensionsTo (*pattern, tensions);

    for (auto& paint : paintPatterns)
        marked = handTensionsTo (*paint, tensions) || marked;

    return marked;
}

void PatternBank::rebuildMarked()
{
    const auto rebuilds = rebuildPending.exchange (0);

    for (size_t i = 0; i < patterns.size(); ++i)
        if ((rebuilds & (std::uint64_t { 1 } << i)) != 0)
            patterns[i]->buildSegments();

    if ((rebuilds & paintRebuildBit) != 0)
        for (auto& paint : paintPatterns)
            paint->buildSegments();

    for (auto& p : patterns)
        p->reclaim();
}

#include "PatternBank.h"

#include <algorithm>

PatternBank::PatternBank()
{
    for (auto& p : patterns)
        p->load ({ { 0, 0.0, 0.0, 0.0, Hold }, { 0, 1.0, 0.0, 0.0, Hold } });

    for (auto& paint : paintPatterns)
        paint->load ({ { 0, 0.0, 0.0, 0.0, Curve }, { 0, 1.0, 1.0, 0.0, Curve } });

    pattern = patterns[0];
    viewPattern = patterns[0];
}

bool PatternBank::holds (const Pattern& p) const noexcept
{
    return std::any_of (patterns.begin(), patterns.end(), [&p] (const auto& own) { return own.get() == &p; });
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

void PatternBank::handTensionsToPlayingAndPaint (const TensionParameters& tensions) noexcept
{
    pattern->takeTensions (tensions);

    for (auto& paint : paintPatterns)
        paint->takeTensions (tensions);
}

void PatternBank::reclaim()
{
    for (auto& p : patterns)
        p->reclaim();
}

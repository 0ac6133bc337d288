#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "model/Pattern.h"

// A fixed set of patterns, made with the set and kept for its whole life.
template <size_t N>
class PatternSet
{
public:
    explicit PatternSet (int firstIndex)
    {
        for (size_t i = 0; i < N; ++i)
            items[i] = std::make_unique<Pattern> (firstIndex + (int) i);
    }

    Pattern* operator[] (size_t i) const noexcept { return items[i].get(); }
    static constexpr size_t size() noexcept { return N; }
    auto begin() const noexcept { return items.begin(); }
    auto end() const noexcept { return items.end(); }

private:
    std::array<std::unique_ptr<Pattern>, N> items;
};

// The playing pattern: switched on the audio thread while the window and the
// sequencer read it on the message thread, so every read and write is atomic.
// Otherwise it is used as a plain Pattern*.
class PlayingPattern
{
public:
    PlayingPattern& operator= (Pattern* newPattern) noexcept
    {
        current.store (newPattern);
        return *this;
    }
    operator Pattern*() const noexcept { return current.load(); }
    Pattern* operator->() const noexcept { return current.load(); }
    Pattern& operator*() const noexcept { return *current.load(); }
    Pattern* load() const noexcept { return current.load(); }

private:
    std::atomic<Pattern*> current { nullptr };
};

// The 12 patterns (reached as bank[i]) and the 32 paint patterns, the pattern
// that plays and the one the window shows, and the queued switch between them.
class PatternBank
{
public:
    PatternBank();

    Pattern* operator[] (size_t i) const noexcept { return patterns[i]; }
    static constexpr size_t size() noexcept { return 12; }
    auto begin() const noexcept { return patterns.begin(); }
    auto end() const noexcept { return patterns.end(); }

    PatternSet<32> paintPatterns { 100 };
    PlayingPattern pattern;                        // the pattern that plays; switched on the audio thread
    std::atomic<Pattern*> viewPattern { nullptr }; // the pattern the window shows and edits

    // The queued switch: a pattern number (1..12, 0 for none) and the samples
    // before it is carried out, or countFromNextSample.
    std::atomic<int> queuedPattern { 0 };
    std::atomic<juce::int64> queuedPatternCountdown { 0 };
    // A count-down the audio thread works out itself on its next sample: the
    // transport it depends on belongs to the audio thread.
    static constexpr juce::int64 countFromNextSample = -1;

    // The count-down first, so the audio thread never pairs the new number with an old count.
    void queue (int number, juce::int64 countdown) noexcept
    {
        queuedPatternCountdown = countdown;
        queuedPattern = number;
    }

    // One sample of the queued switch on the audio thread: true when it is due,
    // with its number. samplesToNextSwitch() gives the count-down the message
    // thread left to the audio thread; `playing`: the transport runs.
    template <typename SamplesToNextSwitch>
    bool switchIsDue (bool playing, SamplesToNextSwitch&& samplesToNextSwitch, int& number) noexcept
    {
        number = queuedPattern.load();

        if (number == 0)
            return false;

        auto countdown = queuedPatternCountdown.load();

        if (countdown == countFromNextSample)
        {
            const juce::int64 computed = samplesToNextSwitch();

            if (! queuedPatternCountdown.compare_exchange_strong (countdown, computed))
                return false; // queued again meanwhile: take it up on the next sample

            countdown = computed;
        }

        if (playing && countdown > 0)
        {
            // a count-down stored meanwhile by the message thread wins over this step
            queuedPatternCountdown.compare_exchange_strong (countdown, countdown - 1);
            return false;
        }

        return true;
    }

    // The switch to `number` carried out; a number queued meanwhile stays queued.
    void switchDone (int number) noexcept { queuedPattern.compare_exchange_strong (number, 0); }

    // One of the 12 patterns, which the plug-in state holds (not a paint pattern).
    bool holds (const Pattern& p) const noexcept;
    // The pattern the user chose last: the one a queued switch is waiting to play, else the one playing.
    int chosenPattern() const noexcept;
    // Plays `next` and shows it.
    void activate (Pattern& next) noexcept;
    // Shows the playing pattern, whatever switch the audio thread makes meanwhile.
    void showPlayingPattern() noexcept;
    // The paint pattern of a paint tool number, which a stored state may hold out of range.
    Pattern& paintPattern (int tool) const noexcept;

    // Hands the tensions to the playing pattern and every paint pattern, from either thread.
    void handTensionsToPlayingAndPaint (const TensionParameters& tensions) noexcept;
    // Message thread: frees the segments a switch on the audio thread replaced.
    void reclaim();

private:
    PatternSet<12> patterns { 0 };
};

/*
 * Reads audio files into a float buffer and writes float buffers as 32-bit WAV. Any failure is
 * reported through the error string with the file's full path.
 */
#include "WavFile.h"

std::optional<WavFile::Audio> WavFile::read (const juce::File& file, juce::String& error)
{
    juce::AudioFormatManager formats;
    // The reader is chosen from the registered basic formats to match the file.
    formats.registerBasicFormats();

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return std::nullopt;
    }

    // Buffer sizes are int, so longer files are rejected before the casts below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = file.getFullPathName() + " is too long";
        return std::nullopt;
    }

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads every sample from the file's start into the buffer's start, with both channel flags
    // set so all channels are filled.
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

bool WavFile::write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, juce::String& error)
{
    constexpr int bitsPerSample = 32; // JUCE writes 32-bit WAV data as IEEE float

    // JUCE's output stream appends to an existing file, so the old file is deleted to start fresh.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot make a WAV writer for " + file.getFullPathName();
        return false;
    }

    // Released only after the writer exists; on the failure path above, the unique_ptr still
    // deletes the stream.
    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }

    // The writer is destroyed on return, which completes the WAV file and closes the stream.
    return true;
}

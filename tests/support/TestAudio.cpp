#include "TestAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace testsupport
{

namespace
{
    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();

        if (extension == ".wav")                          return std::make_unique<juce::WavAudioFormat>();
        if (extension == ".aif" || extension == ".aiff")  return std::make_unique<juce::AiffAudioFormat>();
        if (extension == ".flac")                         return std::make_unique<juce::FlacAudioFormat>();

        return {};
    }
}

void writeAudio (const std::string& path, const Audio& audio, int bitsPerSample)
{
    const juce::File file (path);
    file.deleteFile();
    auto format = formatFor (file);
    ASSERT_NE (format, nullptr) << "no format for " << path;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (file.createOutputStream().release(),
                                                                              audio.sampleRate,
                                                                              (unsigned int) audio.channels.size(),
                                                                              bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr) << "cannot write " << path;

    std::vector<const float*> channels;

    for (auto& channel : audio.channels)
        channels.push_back (channel.data());

    ASSERT_TRUE (writer->writeFromFloatArrays (channels.data(), (int) channels.size(), audio.getNumSamples()));
}

std::optional<Audio> readAudio (const std::string& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));

    if (reader == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    Audio audio;
    audio.sampleRate = reader->sampleRate;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        audio.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());

    return audio;
}

} // namespace testsupport

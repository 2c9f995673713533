#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace vst3host
{

/** Readers and writers for the audio files vst3-host renders: WAV, AIFF and FLAC,
    chosen by the file's extension. Failures throw HostError (exitFile).
*/
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const std::string& path);

/** The format for a file name's extension, or a usage error naming the choices. */
std::unique_ptr<juce::AudioFormat> findFormatForWriting (const juce::File& file);

/** A writer into stream for the format. bitsPerSample 0 takes the preferred depth
    (the input's where the format has it, else 24); a depth the format lacks is a
    usage error.
*/
std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                            double sampleRate, int numChannels,
                                                            int bitsPerSample, int preferredBitsPerSample);

} // namespace vst3host

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

/** Audio as the tests write and read it: each channel's samples, all of one length. */
struct Audio
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    int getNumSamples() const   { return channels.empty() ? 0 : (int) channels[0].size(); }
};

/** Writes the audio in the format of the file's extension (wav, aif or aiff, flac),
    replacing the file; fails the test when it cannot. 32 bits in a WAV file are
    float samples.
*/
void writeAudio (const std::string& path, const Audio& audio, int bitsPerSample = 32);

/** Reads any format JUCE's basic formats read; nothing when it cannot. */
std::optional<Audio> readAudio (const std::string& path);

} // namespace testsupport

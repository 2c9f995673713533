#include "AudioFiles.h"

#include "HostError.h"

namespace vst3host
{

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const std::string& path)
{
    const juce::File file (path);

    if (! file.existsAsFile())
        throw HostError (exitFile, "cannot read audio file " + path + ": no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw HostError (exitFile, "cannot read audio file " + path + ": not a WAV, AIFF or FLAC file that can be read");

    if (reader->numChannels == 0 || reader->sampleRate <= 0.0)
        throw HostError (exitFile, "cannot read audio file " + path + ": it has no channels or no sample rate");

    return reader;
}

std::unique_ptr<juce::AudioFormat> findFormatForWriting (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")                          return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")  return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")                         return std::make_unique<juce::FlacAudioFormat>();

    throw HostError (exitUsage, "cannot write " + file.getFullPathName().toStdString()
                                  + ": name it .wav, .aiff or .flac to choose the format");
}

std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                            double sampleRate, int numChannels,
                                                            int bitsPerSample, int preferredBitsPerSample)
{
    if (stream == nullptr)
        throw HostError (exitFile, "cannot create the output file (is its folder there and writable?)");

    const auto depths = format.getPossibleBitDepths();

    if (bitsPerSample == 0)
        bitsPerSample = depths.contains (preferredBitsPerSample) ? preferredBitsPerSample : 24;

    if (! depths.contains (bitsPerSample))
    {
        juce::StringArray choices;

        for (auto depth : depths)
            choices.add (juce::String (depth));

        throw HostError (exitUsage, format.getFormatName().toStdString() + " files take " + choices.joinIntoString (", ").toStdString()
                                      + " bits per sample, not " + std::to_string (bitsPerSample));
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                             bitsPerSample, {}, 0));

    if (writer == nullptr)
        throw HostError (exitFile, "cannot write a " + format.getFormatName().toStdString() + " file at "
                                     + std::to_string ((int) sampleRate) + " Hz with " + std::to_string (numChannels) + " channels");

    stream.release();   // the writer owns it now
    return writer;
}

} // namespace vst3host

// vst3-host render: an audio file through the plug-in, as a host bounces it, with
// the tail the plug-in asks for after the input ends.

#include "AudioFiles.h"
#include "Host.h"
#include "HostError.h"
#include "HostedPlugin.h"
#include "Transport.h"

#include <cmath>
#include <ostream>
#include <unistd.h>

namespace vst3host
{

namespace
{
    // Measured in seconds of rendered audio, not of waiting. The help text of --no-progress prints
    // the same constant.
    constexpr double progressThresholdSeconds = 10.0;

    //==============================================================================
    /** A bar on a terminal that fills as the render goes on. */
    class ProgressBar
    {
    public:
        ProgressBar (std::ostream& streamToUse, bool shouldShow) : stream (streamToUse), shown (shouldShow) {}

        // Ends the line the bar was redrawn on, so that later output starts on a fresh one, also
        // when an exception ends the render. A bar that was never drawn still has lastPercent at
        // -1 and prints nothing.
        ~ProgressBar()
        {
            if (shown && lastPercent >= 0)
                stream << "\n";
        }

        void update (juce::int64 done, juce::int64 total)
        {
            const auto percent = total > 0 ? (int) (done * 100 / total) : 100;

            // The render loop calls this after every block, so the bar is redrawn only when the
            // whole percent changes.
            if (! shown || percent == lastPercent)
                return;

            constexpr int width = 40;
            const auto filled = percent * width / 100;
            // The carriage return goes back to the start of the line and overwrites the previous
            // bar. At 25 percent, 10 of the 40 places are filled.
            stream << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.')
                   << "] " << percent << "%" << std::flush;
            lastPercent = percent;
        }

    private:
        std::ostream& stream;
        const bool shown;
        int lastPercent = -1;
    };

    //==============================================================================
    juce::MidiMessageSequence loadMidiFile (const std::string& path)
    {
        juce::FileInputStream in { juce::File (path) };

        if (! in.openedOk())
            throw HostError (exitFile, "cannot read MIDI file " + path);

        juce::MidiFile midi;

        if (! midi.readFrom (in))
            throw HostError (exitFile, path + " is not a standard MIDI file");

        // Has to come before the tracks are merged: it applies the file's tempo events to all
        // tracks, and collectMidi expects seconds.
        midi.convertTimestampTicksToSeconds();
        juce::MidiMessageSequence all;

        for (int track = 0; track < midi.getNumTracks(); ++track)
            all.addSequence (*midi.getTrack (track), 0.0);

        // collectMidi stops at the first event past its block, so the merged tracks must be in
        // time order.
        all.sort();
        return all;
    }

    /** The MIDI events of one block, at their offsets in it. */
    void collectMidi (const juce::MidiMessageSequence& sequence, int& next, double sampleRate,
                      juce::int64 blockStart, int numSamples, juce::MidiBuffer& destination)
    {
        destination.clear();

        // The cursor belongs to the caller and lives across blocks, so each event is taken once
        // and the sequence is never searched from the start. This works only if blocks are asked
        // for in order and without gaps.
        for (; next < sequence.getNumEvents(); ++next)
        {
            const auto& message = sequence.getEventPointer (next)->message;
            const auto position = (juce::int64) std::llround (message.getTimeStamp() * sampleRate);

            // Left for a later block, with the cursor still on it. At 48000 Hz an event at 0.02 s
            // is sample 960, so the block 0 to 511 stops here and the block from 512 places it at
            // offset 448.
            if (position >= blockStart + numSamples)
                break;

            // Meta events such as tempo or track names belong to the file and are passed over,
            // though the cursor still moves past them. The clamp keeps an event timed before the
            // block at its first sample.
            if (! message.isMetaEvent())
                destination.addEvent (message, (int) juce::jmax ((juce::int64) 0, position - blockStart));
        }
    }

    //==============================================================================
    struct RenderSettings
    {
        std::string bundle, inputPath, outputPath;
        std::optional<double> sampleRate;
        // A bitsPerSample of 0 means that --bits was not given; the choice is then left to
        // createAudioWriter, which also receives the input's depth.
        int blockSize = 0, bitsPerSample = 0;
        double tempo = 0.0, infiniteTailSeconds = 0.0;
        std::optional<std::string> midiPath;
        bool showProgress = true;
    };

    RenderSettings readSettings (const CommandLine& commandLine)
    {
        RenderSettings settings;
        // The indexes follow the order of the arguments declared in makeRenderCommand.
        settings.bundle = commandLine.getArgument (0);
        settings.inputPath = commandLine.getArgument (1);
        settings.outputPath = commandLine.getArgument (2);
        settings.sampleRate = commandLine.findNumber ("--sample-rate");
        settings.blockSize = (int) commandLine.getNumber ("--block-size");
        settings.bitsPerSample = (int) commandLine.findNumber ("--bits").value_or (0);
        settings.tempo = commandLine.getNumber ("--tempo");
        settings.infiniteTailSeconds = commandLine.getNumber ("--infinite-tail");
        settings.midiPath = commandLine.getValue ("--midi");
        settings.showProgress = ! commandLine.has ("--no-progress");
        return settings;
    }

    // The plug-in may report infinity for a tail that never ends, which would leave the render
    // without an end, so the user's limit replaces it. Finite tails are not capped, and negative
    // ones count as none. Half a second at 48000 Hz gives 24000 samples.
    juce::int64 findTailSamples (juce::AudioPluginInstance& plugin, double sampleRate, double infiniteTailSeconds)
    {
        const auto seconds = plugin.getTailLengthSeconds();
        const auto capped = std::isinf (seconds) ? infiniteTailSeconds : seconds;
        return (juce::int64) std::llround (juce::jmax (0.0, capped) * sampleRate);
    }

    //==============================================================================
    /** The input file as a source at the rendering rate, resampled where the rates differ. */
    class InputSource
    {
    public:
        // The initialisers run in the order the members are declared, and that order matters: the
        // values taken from the reader come first, since release() then hands it to fileSource,
        // which deletes it. The resampler only borrows fileSource, so fileSource is declared
        // before it and outlives it.
        InputSource (std::unique_ptr<juce::AudioFormatReader> reader, double sampleRate, int blockSize)
            : numChannels ((int) reader->numChannels),
              length ((juce::int64) std::llround ((double) reader->lengthInSamples * sampleRate / reader->sampleRate)),
              bitsPerSample ((int) reader->bitsPerSample),
              ratio (reader->sampleRate / sampleRate),
              fileSource (reader.release(), true),
              resampler (&fileSource, false, numChannels)
        {
            resampler.setResamplingRatio (ratio);
            resampler.prepareToPlay (blockSize, sampleRate);
        }

        // Each call continues where the last one stopped, so blocks must be read in sequence. At
        // equal rates the resampler is bypassed and the file's samples arrive without
        // interpolation.
        void read (juce::AudioBuffer<float>& destination, int numSamples)
        {
            juce::AudioSourceChannelInfo info (&destination, 0, numSamples);

            if (juce::approximatelyEqual (ratio, 1.0))
                fileSource.getNextAudioBlock (info);
            else
                resampler.getNextAudioBlock (info);
        }

        const int numChannels;
        // In samples at the rendering rate, not the file's: 44100 samples at 44100 Hz become 48000
        // when rendering at 48000 Hz.
        const juce::int64 length;
        const int bitsPerSample;

    private:
        // File samples consumed per rendered sample, for example 44100 / 48000 = 0.91875.
        const double ratio;
        juce::AudioFormatReaderSource fileSource;
        juce::ResamplingAudioSource resampler;
    };

    /** Copies the file's channels into the plug-in's main input; a mono file feeds
        every channel of it.
    */
    void fillMainInput (juce::AudioBuffer<float>& pluginBuffer, int numMainInputs,
                        const juce::AudioBuffer<float>& fileBuffer, int numSamples)
    {
        // The plug-in processes in place, so the buffer still holds the last block's output.
        // Clearing it also gives silence to the side chain and to main inputs the file has no
        // channel for.
        pluginBuffer.clear();

        for (int channel = 0; channel < numMainInputs; ++channel)
        {
            const auto source = fileBuffer.getNumChannels() == 1 ? 0 : channel;

            if (source < fileBuffer.getNumChannels())
                pluginBuffer.copyFrom (channel, 0, fileBuffer, source, 0, numSamples);
        }
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    const auto settings = readSettings (commandLine);
    checkBundle (settings.bundle);

    // The input, the MIDI file and the output's format and folder are checked before the plug-in
    // is loaded, so a mistake in them ends the command early.
    auto reader = openAudioFile (settings.inputPath);
    const auto sampleRate = settings.sampleRate.value_or (reader->sampleRate);
    const auto midi = settings.midiPath.has_value() ? loadMidiFile (*settings.midiPath) : juce::MidiMessageSequence();

    const juce::File outputFile (juce::File::getCurrentWorkingDirectory().getChildFile (settings.outputPath));
    auto format = findFormatForWriting (outputFile);

    if (! outputFile.getParentDirectory().isDirectory())
        throw HostError (exitFile, "cannot write " + settings.outputPath + ": its folder does not exist");

    // Declared before the plug-in, so it is destroyed after it.
    JuceSession juce;
    HostedPlugin hosted (settings.bundle, sampleRate, settings.blockSize);
    auto& plugin = hosted.getInstance();

    // The bus layout has to be settled before prepareToPlay, and the channel counts below are read
    // from it.
    plugin.enableAllBuses();
    plugin.setNonRealtime (true);
    RenderPlayHead playHead (sampleRate, settings.tempo);
    plugin.setPlayHead (&playHead);
    plugin.prepareToPlay (sampleRate, settings.blockSize);
    hosted.applySettings (commandLine);

    // Takes the reader over; from here on its properties are available only through input.
    InputSource input (std::move (reader), sampleRate, settings.blockSize);
    // Asked for after preparation and applySettings, since a tail can depend on both.
    const auto tail = findTailSamples (plugin, sampleRate, settings.infiniteTailSeconds);
    const auto total = input.length + tail;
    const auto numMainInputs = plugin.getChannelCountOfBus (true, 0);
    const auto numMainOutputs = plugin.getChannelCountOfBus (false, 0);

    if (numMainOutputs <= 0)
        throw HostError (exitPluginFailed, "the plug-in has no main output to render");

    // The audio goes to a temporary file first, so a render that fails midway leaves an existing
    // output file as it was.
    juce::TemporaryFile temporary (outputFile);
    auto writer = createAudioWriter (*format, temporary.getFile().createOutputStream(), sampleRate, numMainOutputs,
                                     settings.bitsPerSample, input.bitsPerSample);

    juce::AudioBuffer<float> fileBuffer (input.numChannels, settings.blockSize);
    // One buffer carries input and output, so it needs the larger of the two channel counts.
    juce::AudioBuffer<float> pluginBuffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                           settings.blockSize);
    juce::MidiBuffer midiBuffer;
    int nextMidiEvent = 0;
    ProgressBar progress (output.err, settings.showProgress && isatty (STDERR_FILENO) && total > progressThresholdSeconds * sampleRate);

    for (juce::int64 position = 0; position < total;)
    {
        // The last block may be shorter: 1200 samples in blocks of 512 are rendered as 512, 512
        // and 176.
        const auto numSamples = (int) juce::jmin ((juce::int64) settings.blockSize, total - position);
        // With 600 samples of input, those blocks take 512, 88 and 0 from the file. The lower
        // limit catches the negative difference once the tail has begun, and the cleared buffer
        // supplies the silence.
        const auto numFromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, input.length - position);

        fileBuffer.clear();

        if (numFromFile > 0)
            input.read (fileBuffer, numFromFile);

        fillMainInput (pluginBuffer, numMainInputs, fileBuffer, numSamples);
        collectMidi (midi, nextMidiEvent, sampleRate, position, numSamples, midiBuffer);
        playHead.setPosition (position);

        // A view of pluginBuffer's channels, not a copy, cut to this block's length so that the
        // plug-in sees the exact sample count.
        juce::AudioBuffer<float> block (pluginBuffer.getArrayOfWritePointers(), pluginBuffer.getNumChannels(), numSamples);
        plugin.processBlock (block, midiBuffer);

        // The writer was created with the main output's channel count and takes that many from the
        // front of the block, where JUCE places the main bus; further outputs are not written.
        if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
            throw HostError (exitFile, "cannot write " + settings.outputPath);

        position += numSamples;
        progress.update (position, total);
    }

    plugin.releaseResources();
    // playHead is declared after hosted and is destroyed first, so the plug-in must let go of it
    // here.
    plugin.setPlayHead (nullptr);
    // Destroying the writer finishes the file and closes its stream, which has to happen before
    // the temporary file replaces the target.
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        throw HostError (exitFile, "cannot write " + settings.outputPath);

    output.out << "Rendered " << settings.inputPath << " to " << settings.outputPath << ": " << total << " samples ("
               << input.length << " of input, " << tail << " of tail) at " << sampleRate << " Hz, "
               << numMainOutputs << " channels, blocks of " << settings.blockSize << "\n";
    return exitOk;
}

Command makeRenderCommand()
{
    // The numeric defaults are what readSettings gets from getNumber. --sample-rate and --bits
    // have defaults in words only, because theirs depend on the input file and are worked out
    // during the run.
    return { "render",
             { Argument::named ("BUNDLE.vst3"), Argument::named ("IN"), Argument::named ("OUT") },
             { Option::number ("--sample-rate", "HZ", 8000.0, 768000.0, "processing rate; the file is resampled to it")
                   .withDefault ("the file's"),
               Option::number ("--block-size", "N", 1.0, 65536.0, "samples per block").withDefault (512.0),
               Option::number ("--bits", "N", 8.0, 32.0, "bits per sample of OUT")
                   .withDefault ("IN's where OUT's format has them, else 24"),
               Option::text ("--midi", "FILE.mid", "MIDI events from a standard MIDI file, at the times its own "
                                                   "tempo map gives them"),
               Option::number ("--tempo", "BPM", 1.0, 999.0, "tempo in the transport the plug-in sees, in 4/4, "
                                                             "playing from the start").withDefault (120.0),
               Option::number ("--infinite-tail", "S", 0.0, 3600.0, "seconds to render after the input when the "
                                                                    "plug-in reports an infinite tail").withDefault (10.0),
               Option::flag ("--no-progress", "no progress bar (one is shown on a terminal for renders longer than "
                                              + std::to_string ((int) progressThresholdSeconds) + " seconds)") },
             "Renders the audio file IN through the plug-in into OUT, offline, followed by the tail the plug-in "
             "reports. WAV, AIFF and FLAC, chosen by the extension. A mono file feeds every channel of the main "
             "input; other inputs (a side chain) get silence; OUT has the channels of the main output.",
             run,
             &HostedPlugin::getSettings() };
}

} // namespace vst3host

// vst3-host plot: a dry signal and what a plug-in made of it, one above the other on
// one time axis, as a PNG picture: where the echoes fall, how long a tail rings on.
//
// Each channel gets a lane that shows, per pixel column, the peak level of the samples
// in that column in dBFS, from floorDecibels at the lane's bottom to 0 dB at its top:
// on that scale an echo that repeats at a fixed gain steps down evenly and a reverb's
// tail falls along a straight line, where a linear scale would lose both in the noise.

#include "AudioFiles.h"
#include "Host.h"
#include "HostError.h"
#include "HostedPlugin.h"

#include <cmath>
#include <ostream>

namespace vst3host
{

namespace
{
    // Checked in layOutLanes and quoted in the help for --height.
    constexpr int minimumLaneHeight = 20;
    // Must stay below zero, because levels are divided by it to get their place in a lane. The
    // help text spells out -90 and the 30 dB grid, so a change here needs one there too.
    constexpr float floorDecibels = -90.0f;
    // There is no line for the floor, since that is the lane's bottom edge.
    constexpr float gridDecibels[] { 0.0f, -30.0f, -60.0f };

    // The left margin holds the level labels, the top one the title and the bottom one the time
    // axis with its labels.
    constexpr int marginLeft = 64, marginRight = 20, marginTop = 34, marginBottom = 40, laneGap = 10;
    // The tick spacing is also the width of a time label's box, so neighbouring labels do not
    // overlap.
    constexpr int tickLength = 5, minimumTickSpacing = 90;
    constexpr float textHeight = 13.0f;

    const juce::Colour backgroundColour { 0xffffffff };
    const juce::Colour laneColour       { 0xfff2f4f7 };
    const juce::Colour gridColour       { 0xffd5d9e0 };
    const juce::Colour textColour       { 0xff20242b };
    // The words "blue" and "orange" are repeated in run and in the help text and have to change
    // together with these colours.
    const juce::Colour dryColour        { 0xff2b6cd4 };   // blue
    const juce::Colour wetColour        { 0xffe8731a };   // orange

    //==============================================================================
    /** One audio file: what the picture says about it and its peak levels, column by
        column, once the time axis is known.
    */
    struct Trace
    {
        std::string path;
        // The unique_ptr makes a Trace movable but not copyable.
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String role, colourName;
        juce::Colour colour;
        std::vector<std::vector<float>> peaks;     // [channel][column], linear

        int getNumChannels() const      { return (int) reader->numChannels; }
        double getSeconds() const       { return (double) reader->lengthInSamples / reader->sampleRate; }

        // Spreads the shared time span over the columns and stores each column's peak. For 10 s at
        // 48000 Hz on 1116 columns a column spans about 430.1 samples: column 0 covers samples 0
        // to 429, column 1 samples 430 to 859. Starts are computed from the column number, not by
        // adding up, so rounding does not accumulate.
        void readPeaks (double secondsShown, int numColumns)
        {
            const auto numChannels = getNumChannels();
            const auto length = reader->lengthInSamples;
            // Uses the file's own rate, so files with different sample rates still line up in
            // time.
            const auto samplesPerColumn = secondsShown * reader->sampleRate / numColumns;
            std::vector<juce::Range<float>> levels ((size_t) numChannels);
            // Columns past the end of a shorter file keep this zero and are drawn as silence.
            peaks.assign ((size_t) numChannels, std::vector<float> ((size_t) numColumns, 0.0f));

            for (int column = 0; column < numColumns; ++column)
            {
                const auto start = (juce::int64) std::floor (column * samplesPerColumn);
                // A column gets at least one sample even when there are fewer samples than
                // columns. At half a sample per column, columns 0 and 1 both show sample 0. The
                // outer jmin stops the last column at the end of the file.
                const auto end = juce::jmin (length, juce::jmax (start + 1, (juce::int64) std::floor ((column + 1) * samplesPerColumn)));

                // Starts never decrease, so once one lies past the end, the remaining columns do
                // too.
                if (start >= length)
                    break;

                reader->readMaxLevels (start, end - start, levels.data(), numChannels);

                // The reader gives the lowest and highest sample, and the peak is the one further
                // from zero: -0.8 and 0.5 give 0.8.
                for (int channel = 0; channel < numChannels; ++channel)
                    peaks[(size_t) channel][(size_t) column] = juce::jmax (std::abs (levels[(size_t) channel].getStart()),
                                                                           std::abs (levels[(size_t) channel].getEnd()));
            }
        }

        juce::String describe() const
        {
            // Resolving the path first allows relative and absolute ones alike, and the title then
            // shows the file name alone.
            return role + " (" + colourName + "): "
                 + juce::File::getCurrentWorkingDirectory().getChildFile (path).getFileName() + ", "
                 + juce::String (getNumChannels()) + (getNumChannels() == 1 ? " channel, " : " channels, ")
                 + juce::String (getSeconds(), 2) + " s at " + juce::String (juce::roundToInt (reader->sampleRate)) + " Hz";
        }

        // A mono file's lane is just "dry", a stereo file's are "dry L" and "dry R". With more
        // channels they are numbered from 1, so channel 2 of the wet file reads "wet 3".
        juce::String getLaneLabel (int channel) const
        {
            if (getNumChannels() == 1)
                return role;

            if (getNumChannels() == 2)
                return role + (channel == 0 ? " L" : " R");

            return role + " " + juce::String (channel + 1);
        }
    };

    // Points into the vector of traces, which must not grow or move its elements while lanes
    // exist.
    struct Lane
    {
        const Trace* trace;
        int channel;
        juce::Rectangle<int> area;
    };

    //==============================================================================
    /** The step between labelled times: 1, 2 or 5 times a power of ten, the smallest
        that leaves room for its label.
    */
    double chooseTimeStep (double secondsShown, int plotWidth)
    {
        // A plot 1116 pixels wide has room for 12 steps of 90 pixels. A very narrow one still gets
        // one, which also avoids a division by zero below.
        const auto maxTicks = juce::jmax (1, plotWidth / minimumTickSpacing);

        // Starts at the power of ten at or below the ideal step, so no smaller fitting step is
        // missed, and ends because the steps keep growing. For 10 s and 12 ticks it tries 0.1, 0.2
        // and 0.5, which give 100, 50 and 20 steps, then takes 1. secondsShown must be above zero,
        // which Plot's constructor ensures.
        for (auto power = std::floor (std::log10 (secondsShown / maxTicks)); ; power += 1.0)
            for (auto factor : { 1.0, 2.0, 5.0 })
                if (const auto step = factor * std::pow (10.0, power); secondsShown / step <= maxTicks)
                    return step;
    }

    juce::String describeTime (double seconds, double step)
    {
        // Shows just the decimals the step needs: one for 0.2, two for 0.05, none from 1 upwards.
        // The small addition keeps a step such as 0.001 from getting an extra decimal when its
        // logarithm comes out slightly below -3.
        const auto decimals = juce::jmax (0, (int) -std::floor (std::log10 (step) + 1.0e-9));
        return (decimals == 0 ? juce::String (juce::roundToInt (seconds)) : juce::String (seconds, decimals)) + " s";
    }

    // Maps the floor to 0 and 0 dB to the full height. A peak of 0.1 is -20 dB, which in a lane 90
    // pixels high gives 70. Peaks above full scale are limited to the lane's height, so they do
    // not run into the lane above.
    int levelToHeight (float peak, int laneHeight)
    {
        if (peak <= 0.0f)
            return 0;

        const auto decibels = juce::Decibels::gainToDecibels (peak, floorDecibels);
        return juce::roundToInt (juce::jlimit (0.0f, 1.0f, 1.0f - decibels / floorDecibels) * (float) laneHeight);
    }

    //==============================================================================
    class Plot
    {
    public:
        // Keeps a reference to the caller's traces, which have to outlive the plot. A picture of
        // 1200 by 600 leaves a plot area of 1116 by 526 inside the margins.
        Plot (std::vector<Trace>& tracesToDraw, int width, int height)
            : traces (tracesToDraw),
              image (juce::Image::RGB, width, height, true),
              plotArea (marginLeft, marginTop, width - marginLeft - marginRight, height - marginTop - marginBottom)
        {
            // The longer file sets the time axis for both.
            for (auto& trace : traces)
                secondsShown = juce::jmax (secondsShown, trace.getSeconds());

            // Later steps divide by this length and take its logarithm, so an empty span has to
            // stop here.
            if (secondsShown <= 0.0)
                throw HostError (exitFile, "nothing to plot: both files are empty");

            layOutLanes();
        }

        // Reads the peaks before the lanes that use them are drawn. The returned image belongs to
        // this object, so the reference is good only while the plot exists.
        const juce::Image& draw()
        {
            juce::Graphics g (image);
            g.fillAll (backgroundColour);
            g.setFont (juce::Font (textHeight));

            // Lanes and axis get the same step, so the grid lines meet the labelled ticks.
            const auto timeStep = chooseTimeStep (secondsShown, plotArea.getWidth());

            // One peak per pixel of the plot's width; drawLane relies on that when it indexes them
            // by column.
            for (auto& trace : traces)
                trace.readPeaks (secondsShown, plotArea.getWidth());

            for (auto& lane : lanes)
                drawLane (g, lane, timeStep);

            drawTimeAxis (g, timeStep);
            drawTitle (g);
            return image;
        }

        double getSecondsShown() const noexcept     { return secondsShown; }

    private:
        void layOutLanes()
        {
            int numLanes = 0;

            for (auto& trace : traces)
                numLanes += trace.getNumChannels();

            // The gaps between lanes are taken off first. Two stereo files in a picture 600 pixels
            // high give (526 - 30) / 4 = 124 pixels a lane. The integer division can leave a few
            // pixels unused at the bottom.
            const auto laneHeight = (plotArea.getHeight() - (numLanes - 1) * laneGap) / numLanes;

            if (laneHeight < minimumLaneHeight)
                throw HostError (exitUsage, "a picture " + std::to_string (image.getHeight()) + " pixels high has no room for "
                                              + std::to_string (numLanes) + " lanes, one per channel; give a larger --height");

            auto y = plotArea.getY();

            // Lanes follow the order of the traces, which puts the dry channels above the wet
            // ones.
            for (auto& trace : traces)
            {
                for (int channel = 0; channel < trace.getNumChannels(); ++channel)
                {
                    lanes.push_back ({ &trace, channel, { plotArea.getX(), y, plotArea.getWidth(), laneHeight } });
                    y += laneHeight + laneGap;
                }
            }
        }

        int timeToX (double seconds) const
        {
            // The end of the time span lands on the plot's right edge. With 10 s on 1116 pixels, 5
            // s lies at 64 + 558 = 622.
            return plotArea.getX() + juce::roundToInt (seconds / secondsShown * plotArea.getWidth());
        }

        // Uses the same scale as levelToHeight, so a bar with a peak of -30 dB ends at the -30 dB
        // line. In a lane of 124 pixels that is 83 above the bottom.
        int decibelsToY (const juce::Rectangle<int>& area, float decibels) const
        {
            return area.getBottom() - juce::roundToInt ((1.0f - decibels / floorDecibels) * (float) area.getHeight());
        }

        // Paints from back to front: background, grid, level bars, text. The bars hide the grid
        // where there is signal, and the label stays readable on top of them.
        void drawLane (juce::Graphics& g, const Lane& lane, double timeStep) const
        {
            const auto& area = lane.area;
            g.setColour (laneColour);
            g.fillRect (area);

            g.setColour (gridColour);

            // Repeated addition of the step gathers rounding errors. The small tolerance keeps a
            // last line that belongs exactly at the end from being dropped.
            for (double t = 0.0; t <= secondsShown + 1.0e-9; t += timeStep)
                g.fillRect (timeToX (t), area.getY(), 1, area.getHeight());

            for (auto decibels : gridDecibels)
                g.fillRect (area.getX(), decibelsToY (area, decibels), area.getWidth(), 1);

            g.setColour (lane.trace->colour);
            const auto& peaks = lane.trace->peaks[(size_t) lane.channel];

            for (int column = 0; column < area.getWidth(); ++column)
                if (const auto height = levelToHeight (peaks[(size_t) column], area.getHeight()); height > 0)
                    g.fillRect (area.getX() + column, area.getBottom() - height, 1, height);

            g.setColour (textColour);
            g.drawText (lane.trace->getLaneLabel (lane.channel), area.reduced (6, 3), juce::Justification::topLeft);
            drawLevelLabels (g, area);
        }

        void drawLevelLabels (juce::Graphics& g, const juce::Rectangle<int>& area) const
        {
            const auto labelHeight = juce::roundToInt (textHeight) + 2;
            // With a label height of 15 a lane needs 60 pixels to show all three labels; a lower
            // one shows 0 dB alone, so the labels do not crowd.
            const auto roomForAll = area.getHeight() >= 4 * labelHeight;

            for (auto decibels : gridDecibels)
            {
                if (decibels < 0.0f && ! roomForAll)
                    continue;

                // Centres the label on its line but keeps it within the lane: at the top lane's 0
                // dB line, y 34, it would start at 27 and is moved to 34. The minimum lane height
                // is above the label height, so the limits cannot cross.
                const auto y = juce::jlimit (area.getY(), area.getBottom() - labelHeight,
                                             decibelsToY (area, decibels) - labelHeight / 2);
                g.drawText (juce::String (juce::roundToInt (decibels)) + " dB", 0, y, marginLeft - 6, labelHeight,
                            juce::Justification::centredRight);
            }
        }

        void drawTimeAxis (juce::Graphics& g, double timeStep) const
        {
            // The axis sits right under the last lane, not at the plot area's bottom, because
            // rounding the lane height may leave a gap there.
            const auto top = lanes.back().area.getBottom();
            g.setColour (textColour);
            g.fillRect (plotArea.getX(), top, plotArea.getWidth(), 1);

            for (double t = 0.0; t <= secondsShown + 1.0e-9; t += timeStep)
            {
                const auto x = timeToX (t);
                g.fillRect (x, top, 1, tickLength);
                // The box is centred on its tick, half the spacing to either side.
                g.drawText (describeTime (t, timeStep), x - minimumTickSpacing / 2, top + tickLength + 2,
                            minimumTickSpacing, juce::roundToInt (textHeight) + 4, juce::Justification::centredTop);
            }
        }

        void drawTitle (juce::Graphics& g) const
        {
            juce::StringArray parts;

            for (auto& trace : traces)
                parts.add (trace.describe());

            g.setColour (textColour);
            // Keeps the title on one line and may squeeze the text to 60 percent of its width
            // before it is cut short.
            g.drawFittedText (parts.joinIntoString ("     "), plotArea.getX(), 0, plotArea.getWidth(), marginTop,
                              juce::Justification::centredLeft, 1, 0.6f);
        }

        std::vector<Trace>& traces;
        juce::Image image;
        const juce::Rectangle<int> plotArea;
        std::vector<Lane> lanes;
        // Its initial value is in place before the constructor's body runs, which looks for the
        // longest file from there.
        double secondsShown = 0.0;
    };

    //==============================================================================
    juce::File checkPictureFile (const std::string& path)
    {
        // A relative path starts at the working directory, an absolute one is taken as it is.
        // Checks that need no picture happen here, so run can fail before it opens the audio
        // files.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.hasFileExtension ("png"))
            throw HostError (exitUsage, "cannot write " + path + ": the picture is a PNG file, name it .png");

        if (! file.getParentDirectory().isDirectory())
            throw HostError (exitFile, "cannot write " + path + ": its folder does not exist");

        return file;
    }

    void writePicture (const juce::Image& image, const juce::File& file, const std::string& path)
    {
        // The picture is written to a temporary file and then put in the target's place, so a
        // failed write leaves an existing picture as it was.
        juce::TemporaryFile temporary (file);

        {
            // The inner block closes the stream before the file is moved; an open file may be
            // incomplete and cannot be replaced on some systems.
            juce::FileOutputStream stream (temporary.getFile());
            juce::PNGImageFormat png;

            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
                throw HostError (exitFile, "cannot write " + path);
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            throw HostError (exitFile, "cannot write " + path);
    }
}

//==============================================================================
static int run (const CommandLine& commandLine, Output output)
{
    const auto& dryPath = commandLine.getArgument (0);
    const auto& wetPath = commandLine.getArgument (1);
    const auto& picturePath = commandLine.getArgument (2);
    const auto width = (int) commandLine.getNumber ("--width");
    const auto height = (int) commandLine.getNumber ("--height");
    const auto pictureFile = checkPictureFile (picturePath);

    std::vector<Trace> traces;
    // Added one at a time because an initialiser list would have to copy the readers. Both are in
    // place before Plot takes pointers to them.
    traces.push_back ({ dryPath, openAudioFile (dryPath), "dry", "blue", dryColour, {} });
    traces.push_back ({ wetPath, openAudioFile (wetPath), "wet", "orange", wetColour, {} });

    // Fonts and images belong to JUCE's GUI classes, which want it set up.
    JuceSession juce;
    // Declared after the JUCE session, so the plot and its image are destroyed while JUCE is still
    // set up.
    Plot plot (traces, width, height);
    writePicture (plot.draw(), pictureFile, picturePath);

    output.out << "Plotted " << dryPath << " (dry, blue) and " << wetPath << " (wet, orange) over "
               << plot.getSecondsShown() << " s into " << picturePath << ", " << width << " by " << height
               << " pixels: one lane per channel, the peak level of each pixel column from "
               << floorDecibels << " to 0 dBFS\n";
    return exitOk;
}

Command makePlotCommand()
{
    // The smallest picture, 300 by 200, leaves a plot area of 216 by 126: room for two time steps
    // and for four lanes of 24 pixels. Six lanes would get 12 pixels each, which layOutLanes
    // refuses.
    return { "plot",
             { Argument::named ("DRY.wav"), Argument::named ("WET.wav"), Argument::named ("OUT.png") },
             { Option::number ("--width", "W", 300.0, 8000.0, "width of the picture in pixels").withDefault (1200.0),
               Option::number ("--height", "H", 200.0, 8000.0, "height of the picture in pixels, at least "
                                                                 + std::to_string (minimumLaneHeight) + " a lane").withDefault (600.0) },
             "Draws the two files on one time axis, one lane per channel, dry (blue) above wet (orange): "
             "the peak level of each pixel column in dBFS, from -90 at a lane's bottom to 0 at its top, with "
             "a grid every 30 dB and the time in seconds below.",
             run };
}

} // namespace vst3host

#include "AdapterTestSupport.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cmath>
#include <functional>
#include <limits>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

namespace
{
    constexpr unsigned int flushToZero = 0x8000, denormalsAreZero = 0x0040;

    // The MXCSR's control bits; the low six are sticky exception flags that any
    // inexact operation after the block may raise again.
    constexpr unsigned int mxcsrControlBits = 0xffc0;

    unsigned int readMxcsr()
    {
       #if JUCE_INTEL
        return _mm_getcsr();
       #else
        return 0;
       #endif
    }

    void writeMxcsr ([[maybe_unused]] unsigned int value)
    {
       #if JUCE_INTEL
        _mm_setcsr (value);
       #endif
    }

    /** A block whose channels and samples all differ, so that a copy of one channel
        over another shows. */
    juce::AudioBuffer<float> makeRamps (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < numSamples; ++s)
                buffer.setSample (c, s, 0.125f * (float) (c + 1) + 0.001f * (float) s);

        return buffer;
    }

    /** The samples of a channel that the test plug-in records of its input. */
    std::vector<double> recordedPart (const juce::AudioBuffer<float>& buffer, int channel)
    {
        std::vector<double> samples;

        for (int s = 0; s < std::min (buffer.getNumSamples(), (int) TP_RECORDED_SAMPLES); ++s)
            samples.push_back ((double) buffer.getSample (channel, s));

        return samples;
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int s = 0; s < a.getNumSamples(); ++s)
                if (a.getSample (c, s) != b.getSample (c, s))
                    return false;

        return true;
    }

    /** The adapter's current layout with other main buses; the side-chain, where there
        is one, is switched off so that the block holds the main channels only. */
    juce::AudioProcessor::BusesLayout mainBuses (const juce::AudioProcessor& processor,
                                                 const juce::AudioChannelSet& input,
                                                 const juce::AudioChannelSet& output)
    {
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = input;
        layout.outputBuses.getReference (0) = output;

        for (int bus = 1; bus < layout.inputBuses.size(); ++bus)
            layout.inputBuses.getReference (bus) = juce::AudioChannelSet::disabled();

        return layout;
    }

    /** A play head that answers a scripted position and notes what it sees when asked. */
    class RecordingPlayHead  : public juce::AudioPlayHead
    {
    public:
        RecordingPlayHead()     { position.setTimeInSamples (0); }

        juce::Optional<PositionInfo> getPosition() const override
        {
            ++calls;
            mxcsrWhenAsked = readMxcsr();
            return position;
        }

        PositionInfo position;
        mutable int calls = 0;
        mutable unsigned int mxcsrWhenAsked = 0;
    };

    /** Records what the adapter reports to its listeners about latency. */
    class LatencyReports  : private juce::AudioProcessorListener
    {
    public:
        explicit LatencyReports (juce::AudioProcessor& p) : processor (p)   { processor.addListener (this); }
        ~LatencyReports() override                                          { processor.removeListener (this); }

        /** The adapter's latency as it stood at each latency report. */
        std::vector<int> latencyAtEachReport;

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                latencyAtEachReport.push_back (processor.getLatencySamples());
        }

        juce::AudioProcessor& processor;
    };
}

//==============================================================================
/** An adapter on the test plug-in, prepared as a host would before processing. */
class AudioTest  : public AdapterTest
{
protected:
    /** Creates the adapter on the test plug-in, scripted first as the test wants. */
    void load (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3,
               const std::function<void (TestPluginControl&)>& script = {})
    {
        plugin = &wrapped.putTestPlugin (thisProduct());

        if (script)
            script (*plugin);

        adapter = createAdapter (wrapped, type);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();
        effectId = plugin->getLatestEffectId();
    }

    void prepare()      { adapter->prepareToPlay (sampleRate, blockSize); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        adapter->processBlock (buffer, midi);
    }

    TestPluginBlockInfo lastBlock (int* count = nullptr)
    {
        TestPluginBlockInfo info {};
        const auto n = plugin->fn.tp_getLastBlock (&info);

        if (count != nullptr)
            *count = n;

        return info;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 64;

    TestPluginControl* plugin = nullptr;
    std::unique_ptr<AdapterAudioProcessor> adapter;
    int effectId = 0;
};

//==============================================================================
/** A mono main input and a stereo main output, as each bus kind can be given it: buses
    left to the preferred channel configurations by the host, the product's own only
    when created for AAX (under VST3 they refuse mono). */
class MonoInputTest  : public AudioTest
{
protected:
    void SetUp() override
    {
        load (thisProduct().buses == Buses::preferredConfigurations ? juce::AudioProcessor::wrapperType_VST3
                                                              : juce::AudioProcessor::wrapperType_AAX);
    }

    void setMainInput (const juce::AudioChannelSet& input)
    {
        ASSERT_TRUE (adapter->setBusesLayout (mainBuses (*adapter, input, juce::AudioChannelSet::stereo())));
    }

    /** Processes a block of ramps; tells whether the wrapped plug-in heard channel 0
        on both inputs. */
    bool wrappedHeardTheCopy (int numSamples = 32)
    {
        auto buffer = makeRamps (2, numSamples);
        const auto original = buffer;
        process (buffer);

        EXPECT_EQ (plugin->getLastBlockInput (0), recordedPart (original, 0));
        return plugin->getLastBlockInput (1) == recordedPart (original, 0);
    }
};

TEST_F (MonoInputTest, TheWrappedPluginHearsTheMonoInputOnBothChannels)
{
    setMainInput (juce::AudioChannelSet::mono());
    prepare();

    auto buffer = makeRamps (2, 32);
    const auto original = buffer;
    process (buffer);

    EXPECT_EQ (plugin->getLastBlockInput (0), recordedPart (original, 0));
    EXPECT_EQ (plugin->getLastBlockInput (1), recordedPart (original, 0));

    // The pass-through test plug-in hands the copy back on both outputs.
    EXPECT_EQ (recordedPart (buffer, 1), recordedPart (original, 0));
}

TEST_F (MonoInputTest, OnlyBlocksThatCarrySoundAreCopied)
{
    setMainInput (juce::AudioChannelSet::mono());
    prepare();

    struct Case { const char* what; int numSamples; bool markedClear; bool copied; };

    const Case cases[] = {
        { "a block of samples",      32, false, true  },
        { "a block of one sample",    1, false, true  },
        { "a block marked clear",    32, true,  false },
        { "a block of no samples",    0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto buffer = makeRamps (2, c.numSamples);

        if (c.markedClear)
            buffer.clear();

        const auto original = buffer;
        int countBefore = 0, countAfter = 0;
        lastBlock (&countBefore);

        process (buffer);

        // Every block is forwarded, with its own sample count.
        const auto info = lastBlock (&countAfter);
        EXPECT_EQ (countAfter, countBefore + 1);
        EXPECT_EQ (info.numSamples, c.numSamples);

        EXPECT_EQ (plugin->getLastBlockInput (0), recordedPart (original, 0));
        EXPECT_EQ (plugin->getLastBlockInput (1), recordedPart (original, c.copied ? 0 : 1));
    }
}

TEST_F (MonoInputTest, TheCopyFollowsEachPreparation)
{
    // A new layout takes effect with the next preparation, not before.
    setMainInput (juce::AudioChannelSet::mono());
    EXPECT_FALSE (wrappedHeardTheCopy());

    prepare();
    EXPECT_TRUE (wrappedHeardTheCopy());

    // Back to a stereo input: the right channel must come through untouched again.
    setMainInput (juce::AudioChannelSet::stereo());
    prepare();
    EXPECT_FALSE (wrappedHeardTheCopy());

    setMainInput (juce::AudioChannelSet::mono());
    prepare();
    EXPECT_TRUE (wrappedHeardTheCopy());
}

TEST_F (AdapterTest, OwnBusesRefuseAMonoInputUnderVst3)
{
    if (thisProduct().buses != Buses::ownWithSidechain)
        GTEST_SKIP() << "only a product with its own buses tests its bus layouts itself";

    auto& plugin = wrapped.putTestPlugin (thisProduct());
    auto adapter = createAdapter (wrapped);
    const auto before = adapter->getBusesLayout();

    EXPECT_FALSE (adapter->setBusesLayout (mainBuses (*adapter, juce::AudioChannelSet::mono(),
                                                      juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (adapter->getBusesLayout() == before);

    adapter->prepareToPlay (48000.0, 64);
    auto buffer = makeRamps (4, 32);
    const auto original = buffer;
    juce::MidiBuffer midi;
    adapter->processBlock (buffer, midi);

    EXPECT_EQ (plugin.getLastBlockInput (1), recordedPart (original, 1));
}

//==============================================================================
TEST_F (AdapterTest, WithoutAWrappedPluginAudioPassesUnchanged)
{
    auto adapter = createAdapter (wrapped);
    ASSERT_EQ (adapter->getWrappedPlugin(), nullptr);

    RecordingPlayHead playHead;
    adapter->setPlayHead (&playHead);
    adapter->prepareToPlay (48000.0, 64);

    for (int numChannels : { 1, 2, 4 })
    {
        SCOPED_TRACE (numChannels);
        auto buffer = makeRamps (numChannels, 32);
        const auto original = buffer;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        adapter->processBlock (buffer, midi);

        EXPECT_TRUE (sameSamples (buffer, original));
        EXPECT_EQ (midi.getNumEvents(), 1);
    }

    // Nobody is there to ask the play head.
    EXPECT_EQ (playHead.calls, 0);
    EXPECT_EQ (adapter->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (adapter->getLatencySamples(), 0);
    adapter->setPlayHead (nullptr);
}

TEST_F (AdapterTest, WithoutAWrappedPluginAMonoInputIsStillCopied)
{
    if (thisProduct().buses != Buses::preferredConfigurations)
        GTEST_SKIP() << "own buses take a mono input only under AAX, which needs the wrapped plug-in's name table";

    auto adapter = createAdapter (wrapped);
    ASSERT_EQ (adapter->getWrappedPlugin(), nullptr);
    ASSERT_TRUE (adapter->setBusesLayout (mainBuses (*adapter, juce::AudioChannelSet::mono(),
                                                     juce::AudioChannelSet::stereo())));
    adapter->prepareToPlay (48000.0, 64);

    auto buffer = makeRamps (2, 32);
    const auto original = buffer;
    juce::MidiBuffer midi;
    adapter->processBlock (buffer, midi);

    EXPECT_EQ (recordedPart (buffer, 0), recordedPart (original, 0));
    EXPECT_EQ (recordedPart (buffer, 1), recordedPart (original, 0));
}

TEST_F (AudioTest, AMonoInputWithAMonoOutputIsNotCopiedPastTheBlock)
{
    if (thisProduct().buses != Buses::preferredConfigurations)
        GTEST_SKIP() << "own buses refuse a mono output";

    // Buses left to the preferred channel configurations, which only JUCE's plug-in
    // wrappers enforce: a host that sets up the processor itself can give them one
    // channel in and one out, and so blocks of one channel.
    load();
    const auto mono = juce::AudioChannelSet::mono();
    ASSERT_TRUE (adapter->setBusesLayout (mainBuses (*adapter, mono, mono)));
    prepare();

    auto buffer = makeRamps (1, 32);
    const auto original = buffer;
    process (buffer);

    EXPECT_TRUE (sameSamples (buffer, original));
    EXPECT_EQ (plugin->getLastBlockInput (0), recordedPart (original, 0));
}

//==============================================================================
TEST_F (AudioTest, TheWrappedPluginProcessesTheBlock)
{
    load();
    plugin->setGain (0.5f);
    plugin->setDcOffset (0.25f);
    prepare();

    auto buffer = makeRamps (2, blockSize);
    const auto original = buffer;
    process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < blockSize; ++s)
            ASSERT_FLOAT_EQ (buffer.getSample (c, s), 0.5f * original.getSample (c, s) + 0.25f) << c << " " << s;

    const auto info = lastBlock();
    EXPECT_EQ (info.numSamples, blockSize);
    EXPECT_EQ (info.precision, 32);
}

TEST_F (AudioTest, MidiReachesTheWrappedPlugin)
{
    load();
    prepare();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), 31);

    auto buffer = makeRamps (2, 32);
    adapter->processBlock (buffer, midi);

    struct Expected { int deltaFrames; unsigned char status, data1, data2; };
    const Expected expected[] = { { 3, 0x90, 60, 100 }, { 10, 0xb1, 7, 99 }, { 31, 0x80, 60, 64 } };
    const auto events = plugin->getMidiEvents();
    ASSERT_EQ (events.size(), std::size (expected));

    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (events[i].effectId, effectId);
        EXPECT_EQ (events[i].type, 1);
        EXPECT_EQ (events[i].deltaFrames, expected[i].deltaFrames);
        EXPECT_EQ (events[i].data[0], expected[i].status);
        EXPECT_EQ (events[i].data[1], expected[i].data1);
        EXPECT_EQ (events[i].data[2], expected[i].data2);
    }
}

TEST_F (AudioTest, DenormalsAreFlushedInsideTheBlockAndTheFlagsRestoredAfter)
{
   #if ! JUCE_INTEL
    GTEST_SKIP() << "the flags checked here are those of the x86 MXCSR";
   #endif

    load();
    RecordingPlayHead playHead;
    adapter->setPlayHead (&playHead);
    prepare();

    const auto original = readMxcsr();
    const auto denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    ASSERT_NE (std::fpclassify (denormal), FP_NORMAL);

    struct Case { const char* what; unsigned int before; };

    const Case cases[] = {
        { "neither flag set before",          0 },
        { "only flush-to-zero set before",    flushToZero },
        { "only denormals-are-zero set before", denormalsAreZero },
        { "both set before",                  flushToZero | denormalsAreZero },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = (original & ~(flushToZero | denormalsAreZero)) | c.before;
        writeMxcsr (before);

        auto buffer = makeRamps (2, 32);
        buffer.setSample (0, 5, denormal);
        const auto calls = playHead.calls;
        process (buffer);
        const auto after = readMxcsr();
        writeMxcsr (original);

        // The wrapped plug-in asks the play head from inside the block.
        ASSERT_GT (playHead.calls, calls);
        EXPECT_EQ (playHead.mxcsrWhenAsked & (flushToZero | denormalsAreZero), flushToZero | denormalsAreZero);
        EXPECT_EQ (after & mxcsrControlBits, before & mxcsrControlBits);

        // The pass-through plug-in read the denormal as zero; normal samples pass.
        EXPECT_EQ (buffer.getSample (0, 5), 0.0f);
        EXPECT_EQ (buffer.getSample (0, 6), makeRamps (2, 32).getSample (0, 6));
    }

    adapter->setPlayHead (nullptr);
}

TEST_F (AudioTest, TheWrappedPluginReadsTheHostsPositionThroughThePlayHead)
{
    load();
    const int wanted = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    plugin->fn.tp_setTimeRequestInProcess (1, wanted);

    RecordingPlayHead playHead;
    playHead.position.setBpm (97.5);
    playHead.position.setTimeInSamples (132300);
    playHead.position.setPpqPosition (12.25);
    playHead.position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    playHead.position.setIsPlaying (true);

    adapter->setPlayHead (&playHead);
    EXPECT_EQ (adapter->getPlayHead(), &playHead);
    EXPECT_EQ (adapter->getWrappedPlugin()->getPlayHead(), &playHead);

    prepare();
    auto buffer = makeRamps (2, 32);
    process (buffer);

    TestPluginTimeInfo info {};
    ASSERT_GE (plugin->fn.tp_getLastTimeInfo (&info), 1);
    ASSERT_TRUE (info.answered);
    EXPECT_EQ (info.tempo, 97.5);
    EXPECT_EQ (info.samplePos, 132300.0);
    EXPECT_EQ (info.ppqPos, 12.25);
    EXPECT_EQ (info.timeSigNumerator, 7);
    EXPECT_EQ (info.timeSigDenominator, 8);
    EXPECT_EQ (info.flags & wanted, wanted);
    EXPECT_NE (info.flags & kVstTransportPlaying, 0);

    // Withdrawn: the play head is no longer asked, and what the host says now
    // does not reach the wrapped plug-in.
    adapter->setPlayHead (nullptr);
    EXPECT_EQ (adapter->getPlayHead(), nullptr);
    EXPECT_EQ (adapter->getWrappedPlugin()->getPlayHead(), nullptr);

    const auto calls = playHead.calls;
    playHead.position.setBpm (140.0);
    playHead.position.setTimeInSamples (999);
    process (buffer);

    EXPECT_EQ (playHead.calls, calls);
    ASSERT_GE (plugin->fn.tp_getLastTimeInfo (&info), 2);
    EXPECT_NE (info.tempo, 140.0);
    EXPECT_NE (info.samplePos, 999.0);
}

//==============================================================================
TEST_F (AudioTest, TheTailIsTheWrappedPluginsTail)
{
    load();
    prepare();

    struct Case { const char* what; long long tailSamples; bool noSoundInStop; double seconds; };

    const Case cases[] = {
        { "no tail",                            0,                                   false, 0.0 },
        { "two seconds",                        96000,                               false, 2.0 },
        { "half a block",                       32,                                  false, 32.0 / sampleRate },
        { "a plug-in that is silent when stopped", 96000,                            true,  0.0 },
        { "an endless tail",                    std::numeric_limits<int>::max(),     false,
                                                std::numeric_limits<double>::infinity() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugin->setTailSize (c.tailSamples);
        plugin->setFlag (TP_FLAG_NO_SOUND_IN_STOP, c.noSoundInStop);
        EXPECT_EQ (adapter->getTailLengthSeconds(), c.seconds);
    }
}

TEST_F (AudioTest, TheLatencyIsTheWrappedPluginsLatency)
{
    load (juce::AudioProcessor::wrapperType_VST3, [] (TestPluginControl& p) { p.setLatency (256); });

    // After loading.
    EXPECT_EQ (adapter->getLatencySamples(), 256);

    // After a preparation, which reads the plug-in's latency anew.
    plugin->setLatency (512);
    prepare();
    EXPECT_EQ (adapter->getLatencySamples(), 512);

    // When the plug-in reports a change: the host is told, and reads the new latency
    // already when it is.
    LatencyReports reports (*adapter);
    plugin->fn.tp_setLatencyAndNotify (effectId, 1024);

    EXPECT_EQ (adapter->getLatencySamples(), 1024);
    ASSERT_FALSE (reports.latencyAtEachReport.empty());

    for (auto latency : reports.latencyAtEachReport)
        EXPECT_EQ (latency, 1024);
}

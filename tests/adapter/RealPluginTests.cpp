#include "AdapterTestTools.h"

// Plug-ins written by others, put one at a time under the product's file name: the
// adapter must show them as JUCE's VST 2 hosting shows the same file loaded directly.
// They come from Debian's packages lsp-plugins-vst and dpf-plugins-vst; a test skips
// when its package is not installed. The lsp files are small loaders that find their
// shared library themselves, so they are also tried through a symbolic link. The
// plug-ins chosen open no window when asked for their editor rectangle: several DPF
// plug-ins build their OpenGL editor then, which fails without an X display.

#include "ForeignAllocations.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
    struct RealPlugin
    {
        const char* testName;
        const char* package;
        const char* path;
        bool symlinked;
    };

    void PrintTo (const RealPlugin& plugin, std::ostream* out)
    {
        *out << plugin.path << (plugin.symlinked ? " (symlinked)" : "");
    }

    const RealPlugin realPlugins[] = {
        { "LspDelayCompensatorCopied",    "lsp-plugins-vst", "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so", false },
        { "LspDelayCompensatorSymlinked", "lsp-plugins-vst", "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so", true },
        { "DpfGigaverb",                  "dpf-plugins-vst", "/usr/lib/vst/MaGigaverb-vst.so",                false },
        { "LspArtisticDelay",             "lsp-plugins-vst", "/usr/lib/vst/lsp-plugins/art-delay-stereo.so",  false },
    };

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    /** A few blocks of a decaying tone with some noise, the same on every call. */
    juce::AudioBuffer<float> testSignal (int numChannels, int block)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::Random random (1234 + block);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = (float) (block * blockSize + i);
                buffer.setSample (ch, i, 0.5f * std::sin (t * 0.031f * (float) (ch + 1)) * std::exp (-t / 8000.0f)
                                           + 0.05f * (random.nextFloat() - 0.5f));
            }
        }

        return buffer;
    }
}

class RealPluginTest  : public ::testing::TestWithParam<RealPlugin> {};

TEST_P (RealPluginTest, TheAdapterShowsItAsJucesHostingDoes)
{
    const auto& plugin = GetParam();
    const juce::File original (plugin.path);

    if (! original.existsAsFile())
        GTEST_SKIP() << "the package " << plugin.package << " is not installed (no " << plugin.path << ")";

    auto folder = testsupport::WrappedFolder::temporary();

    if (plugin.symlinked)
        ASSERT_TRUE (original.createSymbolicLink (wrappedFileIn (folder), true));
    else
        ASSERT_TRUE (original.copyFileTo (wrappedFileIn (folder)));

    std::unique_ptr<AdapterAudioProcessor> adapter;
    std::unique_ptr<juce::AudioPluginInstance> direct;
    juce::VSTPluginFormat format;
    juce::String error;

    {
        const ForeignAllocationsAllowed whileLoading;
        adapter = createAdapter (folder);

        juce::PluginDescription description;
        description.pluginFormatName = "VST";
        description.fileOrIdentifier = original.getFullPathName();
        direct = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    }

    ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();
    ASSERT_NE (direct, nullptr) << error;

    // Parameters: the same count, names, values and texts.
    const auto& parameters = direct->getParameters();
    ASSERT_GT (parameters.size(), 0);
    ASSERT_EQ (adapter->getNumParameters(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (adapter->getParameterName (i), parameters[i]->getName (1024));
        EXPECT_EQ (adapter->getParameter (i), parameters[i]->getValue());
        EXPECT_EQ (adapter->getParameterText (i), parameters[i]->getCurrentValueAsText());
    }

    // Audio: the same blocks in give the same blocks out.
    adapter->prepareToPlay (sampleRate, blockSize);
    direct->prepareToPlay (sampleRate, blockSize);

    const auto numChannels = adapter->getWrappedPlugin()->getTotalNumOutputChannels();
    ASSERT_EQ (numChannels, 2);
    ASSERT_EQ (direct->getTotalNumOutputChannels(), numChannels);
    float peak = 0.0f;

    for (int block = 0; block < 16; ++block)
    {
        auto throughAdapter = testSignal (numChannels, block);
        auto throughJuce = testSignal (numChannels, block);
        juce::MidiBuffer midiA, midiB;

        adapter->processBlock (throughAdapter, midiA);
        direct->processBlock (throughJuce, midiB);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_NEAR (throughAdapter.getSample (ch, i), throughJuce.getSample (ch, i), 1.0e-6f)
                    << "block " << block << ", channel " << ch << ", sample " << i;
                peak = juce::jmax (peak, std::abs (throughAdapter.getSample (ch, i)));
            }
        }
    }

    EXPECT_GT (peak, 0.01f) << "the comparison ran on sound, not silence";

    adapter->releaseResources();
    direct->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Debian, RealPluginTest, ::testing::ValuesIn (realPlugins),
                          [] (const auto& testInfo) { return std::string (testInfo.param.testName); });

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// A product's state saved with vst3-host and brought back: state load, info --state and
// render --state all show the program and the changed parameter it was saved with, and
// the render sounds like them; for the delay stand-in and for the reverb stand-in.

#include "HostToolSupport.h"
#include "Signals.h"

#include <cmath>

namespace endtoend
{
namespace
{

constexpr double rate = 48000.0;
constexpr int impulse = 48000, inputLength = 72000;

using EndToEndStateTest = HostToolTest;

TEST_F (EndToEndStateTest, TheDelayKeepsItsProgramAndAChangedParameter)
{
    const auto& delay = builtProductWith (StandIn::delay);
    const auto bundle = bundleOf (delay);

    // "Dub Space": 600 ms, 75 % feedback; then the feedback turned down to a quarter
    // of its range, 23.75 %. JUCE's hosting hands a program and parameter values that
    // are set together to the plug-in in one block, where the program comes last and
    // would reset the value, so the value is set on the saved program.
    auto result = host ({ "state", "save", bundle, "{dir}/program.vstpreset", "--program", "5" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    result = host ({ "state", "save", bundle, "{dir}/state.vstpreset", "--state", "{dir}/program.vstpreset",
                     "--set", "Feedback=0.25" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto loaded = host ({ "state", "load", bundle, "{dir}/state.vstpreset" });
    ASSERT_EQ (loaded.exitCode, 0) << ::testing::PrintToString (loaded);
    EXPECT_CONTAINS (loaded.out, "Program: 5 of 128\n");
    EXPECT_CONTAINS (loaded.out, "\"Feedback\" = 0.2500 \"24 %\"\n");
    EXPECT_CONTAINS (loaded.out, "\"Delay Time\" = ");
    EXPECT_CONTAINS (loaded.out, " \"600 ms\"\n");
    EXPECT_CONTAINS (loaded.out, " \"Dub Space\"\n");

    const auto info = host ({ "info", bundle, "--state", "{dir}/state.vstpreset" });
    ASSERT_EQ (info.exitCode, 0) << ::testing::PrintToString (info);
    EXPECT_CONTAINS (info.out, "  5  \"Dub Space\"  (current)\n");

    const auto rows = parseInfoParameters (info.out);
    const auto feedback = findInfoParameter (rows, "Feedback");
    EXPECT_EQ (feedback.value, 0.25);
    EXPECT_EQ (feedback.valueText, "24 %");
    EXPECT_EQ (findInfoParameter (rows, "Delay Time").valueText, "600 ms");
    EXPECT_EQ (findInfoParameter (rows, "Low Cut").valueText, "300 Hz");

    // The echoes come at the program's time, fed back at the changed amount.
    result = renderImpulse (delay, makeImpulse (rate, impulse, inputLength), "wet.wav", { "--state", "{dir}/state.vstpreset" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto wet = readAudio (file ("wet.wav"));
    ASSERT_TRUE (wet.has_value());
    const auto echoes = findEchoes (wet->channels[0], impulse, 28800, 2);
    EXPECT_EQ (echoes[0].position, impulse + 28800);
    EXPECT_EQ (echoes[1].position, impulse + 2 * 28800);
    EXPECT_NEAR (echoes[1].level / echoes[0].level, 0.2375 * 0.97, 0.01);
}

TEST_F (EndToEndStateTest, TheReverbKeepsAChangedParameter)
{
    const auto& reverb = builtProductWith (StandIn::reverb);
    const auto bundle = bundleOf (reverb);

    auto result = host ({ "state", "save", bundle, "{dir}/state.vstpreset", "--set", "Size=0.8" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);

    const auto loaded = host ({ "state", "load", bundle, "{dir}/state.vstpreset" });
    ASSERT_EQ (loaded.exitCode, 0) << ::testing::PrintToString (loaded);
    EXPECT_CONTAINS (loaded.out, "\"Size\" = 0.8000 \"80 %\"\n");
    EXPECT_CONTAINS (loaded.out, "\"Damping\" = 0.4000 \"40 %\"\n");

    const auto info = host ({ "info", bundle, "--state", "{dir}/state.vstpreset" });
    ASSERT_EQ (info.exitCode, 0) << ::testing::PrintToString (info);
    const auto size = findInfoParameter (parseInfoParameters (info.out), "Size");
    EXPECT_EQ (size.value, 0.8);
    EXPECT_EQ (size.valueText, "80 %");

    // The tail the render runs on for is the larger room's: 20 ms and 0.3 * 30^0.8 s.
    result = renderImpulse (reverb, makeImpulse (rate, impulse, inputLength), "wet.wav", { "--state", "{dir}/state.vstpreset" });
    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    const auto tail = std::lround ((0.02 + 0.3 * std::pow (30.0, 0.8)) * rate);
    EXPECT_CONTAINS (result.out, " of input, " + std::to_string (tail) + " of tail)");
}

} // namespace
} // namespace endtoend

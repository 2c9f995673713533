// How vst3-host fails when what a product needs is not there: its stand-in missing, a
// program or parameter the stand-in lacks, a value the adapter cannot convert, another
// product's state. Each ends with a non-zero exit code of its kind and one clear line.

#include "HostToolSupport.h"

#include <algorithm>

namespace endtoend
{
namespace
{

struct ErrorCase
{
    std::string name;
    const Product* missingStandIn;      // a product whose stand-in is taken out first, or nullptr
    std::vector<std::string> args;
    int exitCode;
    std::string message;
};

// Most cases run the delay's adapter; its stand-in has 128 programs and the parameters
// named below. Another product's state is that of the first other product, saved first.
class EndToEndErrorTest : public HostToolTest
{
protected:
    void SetUp() override
    {
        HostToolTest::SetUp();

        if (IsSkipped())
            return;

        delay = &builtProductWith (StandIn::delay);
        const auto& products = productsWithStandIns();
        const auto other = std::find_if (products.begin(), products.end(),
                                         [this] (auto& product) { return product.name != delay->name; });
        ASSERT_NE (other, products.end()) << "another product's state needs a second product";

        writeAudio (file ("in.wav"), makeImpulse (48000.0, 100, 4800));
        const auto saved = host ({ "state", "save", bundleOf (*other), "{dir}/other.vstpreset" });
        ASSERT_EQ (saved.exitCode, 0) << ::testing::PrintToString (saved);
    }

    const Product* delay = nullptr;
};

TEST_F (EndToEndErrorTest, EachFailsWithItsExitCodeAndOneClearLine)
{
    const auto delayBundle = bundleOf (*delay), reverbBundle = bundleOf (builtProductWith (StandIn::reverb));

    const std::vector<ErrorCase> cases {
        { "ParameterOfAMissingStandIn", delay, { "render", delayBundle, "{dir}/in.wav", "{dir}/out.wav", "--set", "Feedback=0.5" },
          5, "no parameter \"Feedback\"; the plug-in has \"Bypass\"" },
        { "ProgramOfAMissingStandIn", delay, { "render", delayBundle, "{dir}/in.wav", "{dir}/out.wav", "--program", "5" },
          5, "no program \"5\"; the plug-in has no programs to choose from" },
        { "ProgramPastTheList", nullptr, { "state", "save", delayBundle, "{dir}/out.vstpreset", "--program", "128" },
          5, "no program \"128\"; the plug-in has 128 programs, numbered 0 to 127" },
        { "ProgramOfAOneProgramProduct", nullptr, { "render", reverbBundle, "{dir}/in.wav", "{dir}/out.wav", "--program", "1" },
          5, "no program \"1\"; the plug-in has no programs to choose from" },
        { "ParameterTheStandInLacks", nullptr, { "render", delayBundle, "{dir}/in.wav", "{dir}/out.wav", "--set", "Volume=1" },
          5, "no parameter \"Volume\"; the plug-in has \"Delay Time\", \"Feedback\", \"Mix\", \"Tempo Sync\"" },
        { "TextForAnAdapterParameter", nullptr, { "render", delayBundle, "{dir}/in.wav", "{dir}/out.wav", "--set", "Feedback=50 %" },
          5, "parameter \"Feedback\" shows one text whatever the value" },
        { "AnotherProductsStateForInfo", nullptr, { "info", delayBundle, "--state", "{dir}/other.vstpreset" },
          4, "holds the state of another plug-in" },
        { "AnotherProductsStateForRender", nullptr, { "render", delayBundle, "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/other.vstpreset" },
          4, "the plug-in does not take the state in" },
        { "AnotherProductsStateForLoad", nullptr, { "state", "load", delayBundle, "{dir}/other.vstpreset" },
          4, "the plug-in does not take the state in" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.missingStandIn != nullptr)
            standIns->remove (*c.missingStandIn);

        const auto result = host (c.args);

        if (c.missingStandIn != nullptr)
            standIns->put (*c.missingStandIn, Wrapped::standIn);

        EXPECT_EQ (result.exitCode, c.exitCode) << ::testing::PrintToString (result);
        EXPECT_EQ (result.err.rfind ("vst3-host: ", 0), 0u) << result.err;
        EXPECT_CONTAINS (result.err, c.message);
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }

    EXPECT_FALSE (fs::exists (file ("out.wav"))) << "a failed render leaves no output behind";
    EXPECT_FALSE (fs::exists (file ("out.vstpreset"))) << "a failed save leaves no state behind";
}

} // namespace
} // namespace endtoend

// vst3-host editor: a screenshot of the adapter's editor, taken as a Linux host
// shows it.

#include "HostTestSupport.h"

#include <cstdlib>
#include <fstream>

namespace hosttests
{
namespace
{

using HostEditorTest = HostTest;

TEST_P (HostEditorTest, TheScreenshotIsAPngOfTheEditorsSize)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the test command runs the tests under xvfb-run)";

    // Run as a process of its own, so the size is checked twice: in the printed line and in the
    // file itself.
    const auto result = host ({ "editor", product().bundlePath, "--screenshot", file ("editor.png") });

    ASSERT_EQ (result.exitCode, 0) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.out, "Editor: 400 by 300, resizable by the host: no; screenshot saved to ");

    // PNG signature, then IHDR with width and height big-endian.
    std::ifstream in (file ("editor.png"), std::ios::binary);
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each of width and height.
    unsigned char header[24] {};
    in.read (reinterpret_cast<char*> (header), sizeof (header));
    // A file shorter than 24 bytes sets the fail bit and stops the test here, before zeros are
    // taken for a size.
    ASSERT_TRUE (in.good());
    // Byte 0 of the signature is not a letter, so the text starts at byte 1.
    EXPECT_EQ (std::string (reinterpret_cast<char*> (header + 1), 3), "PNG");
    // 400 is stored as 00 00 01 90: 1 * 256 + 144.
    EXPECT_EQ ((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19], 400);
    EXPECT_EQ ((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23], 300);
}

TEST_P (HostEditorTest, WithoutADisplayItFailsClearly)
{
    const auto result = host ({ "editor", product().bundlePath, "--screenshot", file ("editor.png") }, { "DISPLAY" });

    EXPECT_EQ (result.exitCode, 6) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.err, "vst3-host: no X display to show the editor on");
    // The failure must come before anything is written under the screenshot's name.
    EXPECT_FALSE (fs::exists (file ("editor.png")));
}

// Has no display check of its own: the missing option must be reported whether or not there is a
// display.
TEST_P (HostEditorTest, WithoutAScreenshotFileItSaysWhatIsMissing)
{
    const auto result = host ({ "editor", product().bundlePath });

    EXPECT_EQ (result.exitCode, 2) << ::testing::PrintToString (result);
    EXPECT_CONTAINS (result.err, "editor needs --screenshot OUT.png");
}

INSTANTIATE_TEST_SUITE_P (Products, HostEditorTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace hosttests

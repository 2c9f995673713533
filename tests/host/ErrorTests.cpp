// Every way a run of vst3-host can go wrong that a release engineer will meet: each
// must end with a non-zero exit code of its kind and one clear line on stderr.

#include "HostTestSupport.h"

#include <fstream>

namespace hosttests
{
namespace
{


// One failing command line and what it must produce. The tables are shared by all products, so
// paths are placeholders that resolve() fills in during the test.
struct ErrorCase
{
    // Shown with a failed expectation, to tell which row of the table it belongs to.
    std::string name;
    std::vector<std::string> args;   // "{bundle}": the product's bundle, "{dir}/": the test's folder
    int exitCode;
    // A fragment that stderr has to contain, not the whole line, as the full text may include
    // paths that differ from run to run.
    std::string message;
};

// Prepares files that are each wrong in one way, runs the host on them and holds every failure to
// the same form: the expected exit code, the program's prefix and a single line.
class HostErrorTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();

        // A skip in the base class only returns from its own SetUp, so it has to be asked about
        // here before fixtures are made.
        if (! IsSkipped())
            makeFixtures();
    }

    void makeFixtures()
    {
        // The folder inside a bundle where the host expects the Linux library, named after the
        // bundle.
        const auto library = [this] (const std::string& bundle) { return folder / bundle / "Contents" / "x86_64-linux"; };

        fs::create_directories (library ("Broken.vst3"));
        // The layout and the file name are right and only the content is wrong, so the host gets
        // past its check for a missing library and fails at loading it.
        std::ofstream (library ("Broken.vst3") / "Broken.so") << "not a library\n";

        fs::create_directories (library ("NoFactory.vst3"));
        // A real shared library, but a VST 2 plug-in: it loads, and the host must then notice that
        // the VST3 module entry points are absent.
        fs::copy_file (testPluginPath(), library ("NoFactory.vst3") / "NoFactory.so");

        // A folder with nothing in it passes the check for being a bundle and fails on the missing
        // library; the plain file below already fails the first check.
        fs::create_directories (folder / "Empty.vst3");
        std::ofstream (folder / "File.vst3") << "a file, not a folder\n";
        std::ofstream (folder / "text.vstpreset") << "not a preset\n";
        std::ofstream (folder / "text.wav") << "not audio\n";
        std::ofstream (folder / "text.mid") << "not MIDI\n";
        // Valid audio, so that render rows whose fault lies in another argument are not stopped by
        // their input.
        writeAudio (file ("in.wav"), makeTestAudio (2, 480, 48000.0));
    }

    std::vector<std::string> resolve (const std::vector<std::string>& args) const
    {
        std::vector<std::string> result;

        for (auto arg : args)
        {
            // Replaced only when it is the whole argument, while "{dir}/" is replaced only at the
            // start. Its 6 characters are cut off, so "{dir}/no/out.wav" becomes no/out.wav in the
            // test's folder. Other arguments pass unchanged.
            if (arg == "{bundle}")
                arg = product().bundlePath;
            else if (arg.rfind ("{dir}/", 0) == 0)
                arg = file (arg.substr (6));

            result.push_back (arg);
        }

        return result;
    }

    // Uses only EXPECT checks, so a wrong row is reported and the caller's loop goes on to the
    // next one.
    void expectFailure (const ErrorCase& c, const RunResult& result)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (result.exitCode, c.exitCode) << ::testing::PrintToString (result);
        // Finding the prefix at position 0 also rules out other output ahead of the message, such
        // as a warning from a library.
        EXPECT_EQ (result.err.rfind ("vst3-host: ", 0), 0u) << result.err;
        EXPECT_CONTAINS (result.err, c.message);

        // One line, so that a script can show it as it is.
        EXPECT_EQ (countOf (result.err, "\n"), 1) << result.err;
    }
};

// Rows for the info command and for command lines that name no valid command. The exit code gives
// the kind of fault: 2 for the command line, 3 for the bundle, 4 for a state file.
const std::vector<ErrorCase>& infoErrors()
{
    // Built at the first call and then shared by the tests of every product, hence const and free
    // of real paths.
    static const std::vector<ErrorCase> cases {
        { "NoCommand",          {},                                          2, "no command given; usage: vst3-host" },
        { "UnknownCommand",     { "inf", "{bundle}" },                        2, "unknown command \"inf\"" },
        { "UnknownOption",      { "info", "{bundle}", "--stat", "x" },        2, "unknown option --stat" },
        { "OptionWithoutValue", { "info", "{bundle}", "--state" },            2, "option --state needs a value" },
        { "NoBundleGiven",      { "info" },                                   2, "missing arguments" },
        { "TwoBundles",         { "info", "{bundle}", "{bundle}" },           2, "unexpected argument" },
        { "MissingBundle",      { "info", "{dir}/Missing.vst3" },             3, "no such bundle: " },
        { "BundleIsAFile",      { "info", "{dir}/File.vst3" },                3, "is not a bundle" },
        { "BundleWithoutLibrary", { "info", "{dir}/Empty.vst3" },             3, "Contents/x86_64-linux/Empty.so is missing" },
        { "LibraryNotLoadable", { "info", "{dir}/Broken.vst3" },              3, "cannot load " },
        { "LibraryNotAVst3Module", { "info", "{dir}/NoFactory.vst3" },        3, "no ModuleEntry/ModuleExit" },
        { "StateMissing",       { "info", "{bundle}", "--state", "{dir}/none.vstpreset" }, 4, "cannot read state file" },
        { "StateNotAPreset",    { "info", "{bundle}", "--state", "{dir}/text.vstpreset" }, 4, "is not a VST3 preset file" },
    };

    return cases;
}

// Rows for render and state. Code 4 covers audio, MIDI and state files here, and 5 is added for a
// parameter or program the plug-in does not have. An unsupported output format or bit depth counts
// as a command line fault, so it gives 2.
const std::vector<ErrorCase>& renderErrors()
{
    static const std::vector<ErrorCase> cases {
        { "MissingInput",       { "render", "{bundle}", "{dir}/none.wav", "{dir}/out.wav" },  4, "cannot read audio file" },
        { "InputNotAudio",      { "render", "{bundle}", "{dir}/text.wav", "{dir}/out.wav" },  4, "not a WAV, AIFF or FLAC file" },
        { "OutputFormatUnknown", { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.mp3" },   2, "name it .wav, .aiff or .flac" },
        { "OutputFolderMissing", { "render", "{bundle}", "{dir}/in.wav", "{dir}/no/out.wav" }, 4, "its folder does not exist" },
        { "BitDepthUnknown",    { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.flac", "--bits", "32" }, 2, "bits per sample, not 32" },
        { "SampleRateNotANumber", { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--sample-rate", "fast" }, 2, "--sample-rate needs a number" },
        { "MidiNotMidi",        { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--midi", "{dir}/text.mid" }, 4, "is not a standard MIDI file" },
        { "MidiMissing",        { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--midi", "{dir}/none.mid" }, 4, "cannot read MIDI file" },
        { "UnknownParameter",   { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--set", "Volume=1" }, 5, "no parameter \"Volume\"; the plug-in has \"Bypass\"" },
        { "AssignmentWithoutValue", { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--set", "Bypass" }, 2, "--set needs NAME=VALUE" },
        { "UnknownProgram",     { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--program", "Warm" }, 5, "no program \"Warm\"" },
        { "MissingBundle",      { "render", "{dir}/Missing.vst3", "{dir}/in.wav", "{dir}/out.wav" }, 3, "no such bundle" },
        { "StateNotAPreset",    { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/text.vstpreset" }, 4, "is not a VST3 preset file" },
        { "StateNoVerb",        { "state", "keep", "{bundle}", "{dir}/s.vstpreset" },         2, "state needs \"save\" or \"load\"" },
        { "StateLoadNotAPreset", { "state", "load", "{bundle}", "{dir}/text.vstpreset" },     4, "is not a VST3 preset file" },
        { "StateLoadMissing",   { "state", "load", "{bundle}", "{dir}/none.vstpreset" },      4, "cannot read state file" },
        { "StateSaveNowhere",   { "state", "save", "{bundle}", "{dir}/no/s.vstpreset" },      4, "cannot write state file" },
        { "StateLoadWithSet",   { "state", "load", "{bundle}", "{dir}/s.vstpreset", "--set", "Gain=1" }, 2, "state load takes no" },
    };

    return cases;
}

TEST_P (HostErrorTest, InfoFailsClearly)
{
    for (auto& c : infoErrors())
        expectFailure (c, host (resolve (c.args)));
}

TEST_P (HostErrorTest, RenderAndStateFailClearly)
{
    for (auto& c : renderErrors())
        expectFailure (c, host (resolve (c.args)));

    // Checked once after all rows, as those that write a WAV share this name. A failure here
    // therefore does not tell which row left the file.
    EXPECT_FALSE (fs::exists (file ("out.wav"))) << "a failed render leaves no output behind";
}

TEST_P (HostErrorTest, ATextTheParameterDoesNotShowIsRefused)
{
    writeAudio (file ("in.wav"), makeTestAudio (2, 100, 48000.0));

    // The adapter's parameters show the current value's text whatever value is
    // asked about, so no text can be checked: the host says so rather than guess.
    const ErrorCase c { "TextOfAnAdapterParameter", { "render", "{bundle}", "{dir}/in.wav", "{dir}/out.wav", "--set", "Switch=On" },
                        5, "parameter \"Switch\" shows one text whatever the value" };
    // An unknown parameter also ends with code 5, so it is the message that shows "Switch" was
    // found and its text refused.
    expectFailure (c, scriptedHost ({}, resolve (c.args)));
}

// Runs each test once per built product, with the product's name in the test's name.
INSTANTIATE_TEST_SUITE_P (Products, HostErrorTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace hosttests

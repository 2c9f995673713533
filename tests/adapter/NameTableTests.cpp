/*
 * Checks how the names and the count a test plug-in declares become the adapter's table under
 * VST3, AAX and Audio Unit. The plug-in is set up before the adapter is created, because later
 * renames do not reach the table. AAX numbers and shortens the entries and caps their count, Audio
 * Unit blanks the placeholders, and VST3 passes both through.
 */
#include "AdapterTestTools.h"

// The parameter count and the name table the adapter builds at construction, under
// each JUCE wrapper type it knows (announced with setTypeOfNextNewPlugin, as JUCE's
// wrappers do).

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
    using WT = juce::AudioProcessor::WrapperType;

    // Builds the expected text one character at a time, so that 0xe9 means exactly one character
    // and no decoding of a literal's bytes is involved.
    juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> codePoints)
    {
        juce::String s;

        for (auto c : codePoints)
            s += juce::String::charToString (c);

        return s;
    }
}

//==============================================================================
TEST_F (AdapterTest, TheParameterCountFollowsTheEffectRecordWithTheAaxCap)
{
    struct Case
    {
        WT type;
        int declared;
        int expected;
        const char* lastName;   // the table's last entry, when there is one
    };

    // A negative count is treated as 0. Under AAX 25000 and 20000 both drop to 19999, while 19999
    // itself and the VST3 count of 25000 stay. In the last AAX entry the index is 19998, and the
    // prefix reads 19999 because numbering starts at 1.
    const Case cases[] = {
        { WT::wrapperType_VST3,      0,     0,     "" },
        { WT::wrapperType_VST3,      -5,    0,     "" },
        { WT::wrapperType_AAX,       0,     0,     "" },
        { WT::wrapperType_AAX,       -1,    0,     "" },
        { WT::wrapperType_AudioUnit, -3,    0,     "" },
        { WT::wrapperType_AAX,       25000, 19999, "19999 Param 19998" },
        { WT::wrapperType_AAX,       20000, 19999, "19999 Param 19998" },
        { WT::wrapperType_AAX,       19999, 19999, "19999 Param 19998" },
        { WT::wrapperType_AAX,       9999,  9999,  "9999 Param 9998" },
        { WT::wrapperType_VST3,      25000, 25000, "Param 24999" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (juce::AudioProcessor::getWrapperTypeDescription (c.type))
                      + ", declared " + juce::String (c.declared));

        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setParameterCount (c.declared);
        // No check here reads the log, so up to 25,000 parameters need not fill it with value
        // reads.
        control.setLogCategory (TP_LOG_GET_PARAMETER, false);

        auto adapter = createAdapter (folder, c.type);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();

        EXPECT_EQ (adapter->getNumParameters(), c.expected);
        // For a capped count this index still exists in the plug-in, but no longer in the table.
        EXPECT_EQ (adapter->getParameterName (c.expected), "") << "the table ends at the count";

        // An empty table has no last entry, and its index would be -1.
        if (c.expected > 0)
        {
            EXPECT_EQ (adapter->getParameterName (c.expected - 1), c.lastName);
        }
    }
}

TEST_F (LoadedAdapterTest, UnderAaxNamesAreNumberedRawBytesCutAt26)
{
    // Two parameters can share a number: "Gain" is the first valid name and "-" the first
    // placeholder, so both get 0001. A placeholder's entry ends after the number and the blank.
    struct Case
    {
        const char* raw;        // the bytes the plug-in writes for the name
        juce::String expected;  // the table entry
    };

    const juce::String alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // These 25 letters leave room for one more byte before the cut at 26. The two-byte letter that
    // follows them in the last case is therefore split, and its first byte, 0xc3, stays behind as
    // a character of its own.
    const std::string twentyFive = "abcdefghijklmnopqrstuvwxy";

    // Valid names and placeholders count separately.
    const Case cases[] = {
        { "Gain",                                   "0001 Gain" },
        { "-",                                      "0001 " },
        { "Mix",                                    "0002 Mix" },
        { "",                                       "0002 " },
        { "~Tilde",                                 "0003 ~Tilde" },       // valid under AAX
        { "-word",                                  "0003 " },             // the third placeholder
        { "Caf\xe9",                                "0004 Caf" + fromCodePoints ({ 0xe9 }) },   // a Latin-1 byte
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",   "0005 " + alphabet },  // cut at 26 bytes
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ",             "0006 " + alphabet },  // exactly 26 bytes
        { "\xc3\x9c" "ber",                         "0007 " + fromCodePoints ({ 0xc3, 0x9c }) + "ber" },   // UTF-8, byte by byte
        { "abcdefghijklmnopqrstuvwxy\xc3\xa9",      "0008 " + juce::String (twentyFive) + fromCodePoints ({ 0xc3 }) },
    };

    const auto count = (int) std::size (cases);
    plugin->setParameterCount (count);

    for (int i = 0; i < count; ++i)
        plugin->setParameterName (i, cases[i].raw);

    // Loading comes after all the names are set, since the table is filled from what the plug-in
    // answers at that time.
    load (WT::wrapperType_AAX);
    ASSERT_EQ (adapter->getNumParameters(), count);

    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (adapter->getParameterName (i), cases[i].expected);
        // The longest entry has 31 characters, five for the prefix and 26 for the name, so a limit
        // of 128 must not shorten it.
        EXPECT_EQ (adapter->getParameterName (i, 128), cases[i].expected);
        EXPECT_EQ (adapter->getParameterID (i), cases[i].expected) << "under AAX the ID is the table entry";
    }
}

TEST_F (AdapterTest, PlaceholdersLoseTheirNameUnderAuOnly)
{
    struct Case
    {
        const char* name;
        const char* underVst3;
        const char* underAu;
    };

    // Under Audio Unit a leading '-' or '~' empties the whole entry, so "-word" is lost while
    // "a-b" survives.
    const Case cases[] = {
        { "Gain",   "Gain",   "Gain" },
        { "-",      "-",      "" },
        { "~",      "~",      "" },
        { "~Tilde", "~Tilde", "" },
        { "",       "",       "" },
        { "-word",  "-word",  "" },
        { "--",     "--",     "" },
        { "a-b",    "a-b",    "a-b" },
        { " Lead",  "Lead",   "Lead" },   // JUCE trims the names it fetches
        { "\xc3\x84rger", "\xc3\x84rger", "\xc3\x84rger" },
    };

    const auto count = (int) std::size (cases);

    for (auto type : { WT::wrapperType_VST3, WT::wrapperType_AudioUnit })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setParameterCount (count);

        for (int i = 0; i < count; ++i)
            control.setParameterName (i, cases[i].name);

        auto adapter = createAdapter (folder, type);
        ASSERT_EQ (adapter->getNumParameters(), count) << adapter->getLoadError();

        // The expected bytes go through fromUTF8 because JUCE's plain constructor from a char
        // pointer is meant for ASCII, and one name starts with a two-byte letter.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (adapter->getParameterName (i),
                       juce::String::fromUTF8 (type == WT::wrapperType_VST3 ? cases[i].underVst3 : cases[i].underAu))
                << "name \"" << cases[i].name << "\"";
    }
}

TEST_F (LoadedAdapterTest, TheTableKeepsTheConstructionTimeNames)
{
    plugin->setParameters ({ "Time", "-" });
    load();

    // One rename replaces a valid name and the other turns a placeholder into a valid one; neither
    // may change the table.
    plugin->setParameterName (0, "Renamed");
    plugin->setParameterName (1, "Now valid");

    EXPECT_EQ (adapter->getParameterName (0), "Time");
    EXPECT_EQ (adapter->getParameterName (1), "-");
    EXPECT_EQ (adapter->getParameterName (0, 128), "Time");
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

/*
 * Saves and restores states through a whole AdapterAudioProcessor with a scripted test plug-in
 * behind it, in the VST3, AAX and AU layouts and as handed over from a VST 2 host. A Rig scripts a
 * fresh copy of the plug-in, then creates the adapter on it; tests save or restore through the Rig
 * and look at the plug-in's side: values, program, last chunk and call log. The fixtures move the
 * plug-in on and clear the log before a restore, or old values would pass as restored ones. For
 * AAX and AU, a Mirror holds the bank the adapter should hand over.
 */
#include "AdapterTestTools.h"
#include "StateBlocks.h"
#include "Vst2Banks.h"
#include "Vst2Opcodes.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <climits>
#include <functional>
#include <optional>

namespace
{
    using WrapperType = juce::AudioProcessor::WrapperType;
    using Script = std::function<void (TestPluginControl&)>;

    constexpr int effSetProgramOpcode = vst2opcodes::effSetProgram, effSetChunkOpcode = vst2opcodes::effSetChunk,
                  effSetBypassOpcode = vst2opcodes::effSetBypass;

    // Taken from the adapter, so most expectations follow when the bank changes. The test with 500
    // parameters still needs at least 500 slots, and the 32-byte name field is written out by hand
    // in mirrorShapedChunk.
    constexpr size_t recordSize = sizeof (AdapterAudioProcessor::ProgramRecord);
    constexpr size_t mirrorSize = recordSize * (size_t) AdapterAudioProcessor::bankProgramCount;
    constexpr int bankSlots = AdapterAudioProcessor::bankParameterSlots;
    constexpr int bankPrograms = AdapterAudioProcessor::bankProgramCount;

    // Copies the bits instead of casting the pointer, which would break the aliasing rule: 1.0f
    // gives 0x3f800000.
    uint32_t bitsOf (float value)
    {
        uint32_t bits;
        std::memcpy (&bits, &value, 4);
        return bits;
    }

    /** A fresh copy of the test plug-in, scripted before the adapter on it is created. */
    struct Rig
    {
        // The adapter has to find the copy in its folder, already scripted, so createAdapter comes
        // after both. The effect's id is asked for last, when the plug-in has been loaded. Loading
        // can fail without stopping the constructor, so a test has to check loaded() first.
        explicit Rig (const Script& script, WrapperType type = WrapperType::wrapperType_VST3)
        {
            plugin = &folder.putTestPlugin (thisProduct());
            script (*plugin);
            adapter = createAdapter (folder, type);
            effectId = plugin->getLatestEffectId();
        }

        bool loaded() const     { return adapter->getWrappedPlugin() != nullptr; }

        // The adapter appends to what the block already holds, so existing bytes come back in
        // front of the state. Without an argument the state stands alone.
        Bytes save (const Bytes& existing = {})
        {
            juce::MemoryBlock block (existing.data(), existing.size());
            adapter->getStateInformation (block);
            return Bytes (block);
        }

        /** Restores from exactly the block's bytes, so that a sanitizer sees any read past them. */
        void restore (const Bytes& block)
        {
            // An empty block still gets one byte of memory, so the adapter receives a real address
            // together with the size 0.
            juce::HeapBlock<uint8_t> exact (std::max ((size_t) 1, block.size()));
            std::memcpy (exact.get(), block.data(), block.size());
            adapter->setStateInformation (exact.get(), block.sizeAsInt());
        }

        // Asks the wrapped plug-in itself, past the adapter, so nothing that the adapter adds,
        // such as the trailer, is in the result. The pointer is not checked: the plug-in must be
        // loaded.
        Bytes wrappedState()
        {
            juce::MemoryBlock block;
            adapter->getWrappedPlugin()->getStateInformation (block);
            return Bytes (block);
        }

        // Comes from the plug-in's side, because the adapter could name a program that the plug-in
        // never reached.
        int currentProgram()    { return plugin->getEffectState (effectId).currentProgram; }

        /** Puts the plug-in on any program index, -1 and indices past its list too, as
            JUCE's hosting cannot (it limits indices, and starts every plug-in on program
            0): the plug-in's own bank chunk with another current program, handed to it
            directly. */
        void forceCurrentProgram (int program)
        {
            auto chunk = plugin->getCurrentChunk (effectId, 0);
            // The test plug-in's bank chunk ends with 12 bytes that begin with the current program
            // in the machine's byte order: in a chunk of 100 bytes it is at 88 to 91. A chunk
            // shorter than 12 bytes would make the subtraction wrap around.
            const auto footer = chunk.size() - 12;
            std::memcpy (chunk.data() + footer, &program, 4);

            auto* effect = static_cast<AEffect*> (plugin->fn.tp_getEffect (effectId));
            effect->dispatcher (effect, effSetChunk, 0, (VstIntPtr) chunk.size(), chunk.data(), 0.0f);
            // A failed ASSERT_EQ leaves only this function. The calling test is marked as failed
            // but runs on.
            ASSERT_EQ (currentProgram(), program);
        }

        // One value for each parameter the plug-in reports, read from its current program. A
        // comparison with savedValues therefore also demands exactly four parameters.
        std::vector<float> values()
        {
            std::vector<float> v;

            for (int i = 0; i < plugin->getEffectState (effectId).numParams; ++i)
                v.push_back (plugin->fn.tp_getParameterValue (effectId, i));

            return v;
        }

        // The values go into the program that is current, so the program has to be set first.
        // Parameters past the list keep their values.
        void setValues (const std::vector<float>& v)
        {
            for (size_t i = 0; i < v.size(); ++i)
                plugin->fn.tp_setParameterValue (effectId, (int) i, v[i]);
        }

        /** Whether anything of a plug-in state reached the plug-in since the log was cleared. */
        bool stateReachedThePlugin()
        {
            // A state arrives in one of two ways, a chunk through effSetChunk or plain values
            // through setParameter, so looking for both serves both kinds of plug-in. A change of
            // program is not counted, since a trailer alone can cause it.
            const auto calls = loggedCalls (*plugin);
            return countDispatches (calls, effSetChunkOpcode) > 0
                || std::any_of (calls.begin(), calls.end(), [] (auto& c) { return c.name == "setParameter"; });
        }

        // Declared before the adapter and so destroyed after it: the plug-in's copy must still be
        // there while the adapter lets go of it.
        testsupport::WrappedFolder folder = testsupport::WrappedFolder::temporary();
        TestPluginControl* plugin = nullptr;
        std::unique_ptr<AdapterAudioProcessor> adapter;
        int effectId = 0;
    };

    Script programsAndChunks (int numPrograms, bool chunks)
    {
        // The script runs later, in the Rig's constructor, so the lambda keeps copies of the
        // arguments; references to them would dangle.
        return [=] (TestPluginControl& p)
        {
            p.fn.tp_setProgramCount (numPrograms);
            p.setProgramChunks (chunks);
        };
    }

    const char* bankKind (const Bytes& state)
    {
        // The length is checked before the four characters are read, so a state that is too short
        // gives "?" and a readable failure instead of a read past its end.
        constexpr auto kind = vst2banks::offsets::kind;
        return state.size() >= kind + 4 && state.textAt (kind, 4) == "FBCh" ? "FBCh"
             : state.size() >= kind + 4 && state.textAt (kind, 4) == "FxBk" ? "FxBk" : "?";
    }

    // Eighths, which a float holds exactly, so they can be compared for equality after a trip
    // through a block. The two lists differ in all four places, so a single parameter left behind
    // shows.
    const std::vector<float> savedValues { 0.125f, 0.25f, 0.375f, 0.5f };
    const std::vector<float> laterValues { 0.875f, 0.75f, 0.625f, 0.0f };
}

//==============================================================================
TEST (StateWithoutPlugin, NothingIsWrittenAndNothingRestored)
{
    auto empty = testsupport::WrappedFolder::temporary();

    for (auto type : { WrapperType::wrapperType_VST3, WrapperType::wrapperType_AAX, WrapperType::wrapperType_AudioUnit })
    {
        SCOPED_TRACE ((int) type);
        auto adapter = createAdapter (empty, type);
        ASSERT_EQ (adapter->getWrappedPlugin(), nullptr);

        juce::MemoryBlock dest ("prefix", 6);
        adapter->getStateInformation (dest);
        EXPECT_EQ (dest.toString(), "prefix");

        // A bare trailer, an AAX block and a VST 2 bank with a trailer, each given to all three
        // wrapper types, also those whose layout it is not. Nothing may be remembered: the adapter
        // stays on program 0 of 1 and the next save is empty.
        for (const auto& block : { programTrailer (0), Bytes().chars ("ldnq").be (0).be (1).be (1).fill (200),
                                   vst2files::bank ({ vst2files::program ({ 0.5f }) }).append (programTrailer (0)) })
        {
            adapter->setStateInformation (block.data(), block.sizeAsInt());
            EXPECT_EQ (adapter->getCurrentProgram(), 0);
            EXPECT_EQ (adapter->getNumPrograms(), 1);

            juce::MemoryBlock after;
            adapter->getStateInformation (after);
            EXPECT_EQ (after.getSize(), 0u);
        }
    }
}

//==============================================================================
TEST (VstLayout, ThePluginsStateThenTheProgramTrailerWhenTheProgramIsValid)
{
    // An empty trailer means that the block must be the plug-in's own state and nothing more.
    struct Case { const char* what; int numPrograms, currentProgram; bool chunks; std::optional<int> trailer; };

    // Valid programs run from 0 to numPrograms - 1: of 8 programs, 7 gets a trailer and 8 does
    // not, and without programs not even 0 gets one.
    const Case cases[] = {
        { "program 3 of 8",                          8,  3, false, 3 },
        { "program 3 of 8, chunks",                  8,  3, true,  3 },
        { "the first of 8",                          8,  0, false, 0 },
        { "the last of 8",                           8,  7, false, 7 },
        { "the only program",                        1,  0, false, 0 },
        { "no programs",                             0,  0, false, {} },
        { "no programs, chunks",                     0,  0, true,  {} },
        { "no current program",                      8, -1, false, {} },
        { "no current program, chunks",              8, -1, true,  {} },
        // (Only with chunks: JUCE writes a parameter bank's current program outside
        // the bank when that program is past the list.)
        { "a current program past the list, chunks", 8,  8, true,  {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto script = programsAndChunks (c.numPrograms, c.chunks);

        // A twin on its own copy tells what the wrapped plug-in writes of itself.
        Rig rig (script), twin (script);
        ASSERT_TRUE (rig.loaded() && twin.loaded());
        // Both plug-ins have to be moved alike, or the twin's state would not be the one to expect
        // from the rig.
        rig.forceCurrentProgram (c.currentProgram);
        twin.forceCurrentProgram (c.currentProgram);

        const auto block = rig.save();
        const auto ownState = twin.wrappedState();

        EXPECT_STREQ (bankKind (ownState), c.chunks ? "FBCh" : "FxBk");
        // Bytes (ownState) is a copy for the trailer to be appended to, so ownState keeps its own
        // size for the message.
        EXPECT_TRUE (block == (c.trailer ? Bytes (ownState).append (programTrailer (*c.trailer)) : ownState))
            << block.size() << " bytes, the plug-in's own " << ownState.size();
    }
}

TEST (VstLayout, APluginWithoutChunksOnAProgramPastItsListSavesNothing)
{
    // JUCE would write this plug-in's parameter bank with the current program's slot
    // past the end of the bank (a heap overflow under AddressSanitizer).
    for (const auto& [numPrograms, current] : { std::pair { 8, 8 }, std::pair { 8, 100 }, std::pair { 0, 1 } })
    {
        // 8 of 8 and 1 of 0 are the first indices that save nothing. One lower, 7 of 8 and 0 of 0
        // still save the plug-in's state in the test above.
        SCOPED_TRACE (juce::String (current) + " of " + juce::String (numPrograms));
        Rig rig (programsAndChunks (numPrograms, false));
        ASSERT_TRUE (rig.loaded());
        rig.forceCurrentProgram (current);

        EXPECT_EQ (rig.save().size(), 0u);
    }
}

TEST (StateLayouts, ContentAlreadyInTheDestinationStaysInFront)
{
    for (auto type : { WrapperType::wrapperType_VST3, WrapperType::wrapperType_AAX, WrapperType::wrapperType_AudioUnit })
    {
        SCOPED_TRACE ((int) type);
        Rig rig (programsAndChunks (4, false), type);
        ASSERT_TRUE (rig.loaded());

        // Nothing changes between the two saves, so the second may differ only by the prefix. The
        // size check keeps two empty states from passing as equal.
        const auto alone = rig.save();
        ASSERT_GT (alone.size(), 0u);

        const auto prefix = Bytes().chars ("already here");
        EXPECT_TRUE (rig.save (prefix) == Bytes (prefix).append (alone));
    }
}

//==============================================================================
/** A block saved with program 2 of 8 current and known values, then the plug-in
    moved on; each case restores something and looks at what came back. */
class VstRestoreTest  : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        rig = std::make_unique<Rig> (programsAndChunks (8, GetParam()));
        ASSERT_TRUE (rig->loaded());
        // The program comes before the values, which go into whichever program is current. In the
        // other order, program 2 would keep its start values and the saved block would not hold
        // the known ones.
        rig->adapter->setCurrentProgram (2);

        rig->setValues (savedValues);
        saved = rig->save();
        // The trailer is the last 8 bytes, four for the program index and four for the marker. The
        // size is checked first, because with fewer bytes the pointer below would lie in front of
        // the data.
        ASSERT_GT (saved.size(), 8u);
        ASSERT_TRUE (Bytes (saved.data() + saved.size() - 8, 8) == programTrailer (2));
        ownState = saved.withoutLast (8);
    }

    /** Back to program 2 with other values, and a clean log. */
    void moveOn()
    {
        rig->adapter->setCurrentProgram (2);
        rig->setValues (laterValues);
        // Comes last, or the calls made just above could count as part of the restore.
        rig->plugin->clearLog();
    }

    std::unique_ptr<Rig> rig;
    Bytes saved, ownState;
};

// The state has to go in before the trailer's program is set. A chunk brings a current program of
// its own, so with the chunk of program 2 and a trailer naming 6, the other order would end on 2.
TEST_P (VstRestoreTest, TheStateFirstThenAValidProgram)
{
    struct Case { const char* what; Bytes block; bool stateRestored; int program; };

    // Of 8 programs, 0 to 7 are valid. An index of 8, INT_MAX or -1 is ignored, but the state in
    // front of it is still restored. A trailer alone moves the program without touching the
    // values, and a marker alone has no room for an index and does nothing.
    const Case cases[] = {
        { "the saved block",                          saved,                                             true,  2 },
        { "the state with another program",           Bytes (ownState).append (programTrailer (6)),      true,  6 },
        { "an index equal to the program count",      Bytes (ownState).append (programTrailer (8)),      true,  2 },
        { "the largest index",                        Bytes (ownState).append (programTrailer (INT_MAX)), true, 2 },
        { "a negative index",                         Bytes (ownState).append (programTrailer (-1)),     true,  2 },
        { "the state without a trailer",              ownState,                                          true,  2 },
        { "index and marker alone",                   programTrailer (5),                                false, 5 },
        { "index and marker alone, index out of range", programTrailer (8),                              false, 2 },
        { "a marker without index",                   Bytes().chars (testsupport::manufacturerCode()), false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        moveOn();
        rig->restore (c.block);

        EXPECT_EQ (rig->stateReachedThePlugin(), c.stateRestored);
        EXPECT_EQ (rig->currentProgram(), c.program);

        // values() reads the current program, and the known values were saved in program 2, so
        // they can be compared only when the plug-in ends there.
        if (c.stateRestored && c.program == 2)
        {
            EXPECT_EQ (rig->values(), savedValues);
        }
        else if (! c.stateRestored)
        {
            // Without a state, a program change can come only from the trailer: one call for the
            // move to 5, none if the program stays. With a state JUCE may switch programs itself,
            // so the calls are not counted then.
            EXPECT_EQ (countDispatches (loggedCalls (*rig->plugin), effSetProgramOpcode), c.program == 2 ? 0 : 1);
        }
    }
}

TEST_P (VstRestoreTest, ATruncatedStateIsDroppedAndThePluginKeepsItsOwn)
{
    // The last two cuts are worked out from the end and leave 184 and 28 bytes. They need a state
    // of at least 184 bytes, or the subtraction would wrap around.
    for (size_t cut : { (size_t) 1, (size_t) 4, (size_t) 8, (size_t) 60, ownState.size() - 184, ownState.size() - 28 })
    {
        SCOPED_TRACE (cut);

        for (bool withTrailer : { false, true })
        {
            SCOPED_TRACE (withTrailer ? "with a trailer" : "without a trailer");
            moveOn();

            auto block = ownState.withoutLast (cut);

            // The trailer sits where the lost bytes were and must not be taken for them. After a
            // cut of 8 bytes, the block with its trailer is exactly as long as the intact state,
            // so only a check of the state without the trailer finds the cut.
            if (withTrailer)
                block.append (programTrailer (2));

            rig->restore (block);

            EXPECT_FALSE (rig->stateReachedThePlugin());
            EXPECT_EQ (rig->values(), laterValues);
            EXPECT_EQ (rig->currentProgram(), 2);
        }
    }
}

TEST_P (VstRestoreTest, BlocksThatLieAboutTheirSizeLeaveThePluginAlone)
{
    using namespace vst2files;
    const auto two = program ({ 0.5f, 0.25f });

    // The blocks are the same in both modes, except for the bank cut at byte 150. Those of 157 and
    // 57 bytes end one byte into the chunk's four-byte size. With a trailer behind them, the three
    // missing bytes would seem to be there, so the trailer has to come off before the sizes are
    // checked.
    const std::pair<const char*, Bytes> cases[] = {
        { "a bank announcing more programs",         bank ({ two, two }, 9) },
        { "a bank whose second program announces more values", bank ({ two, program ({ 0.5f, 0.25f }, "x", 1000) }) },
        { "a bank whose stride leaves the block",    bank ({ program ({}, "x", 0x20000000) }, 0) },
        { "a bank with an unterminated name",        bank ({ program ({ 0.5f }, std::string (28, 'N')) }) },
        { "a program announcing more values",        program ({ 0.5f, 0.25f }, "x", 1000) },
        { "a program with an unterminated name",     program ({ 0.5f, 0.25f }, std::string (28, 'N')) },
        { "a bank chunk announcing a huge chunk",    chunkFile (true, { 1, 2, 3, 4 }, 1 << 30) },
        { "a bank chunk announcing a negative size", chunkFile (true, { 1, 2, 3, 4 }, -8) },
        { "a program chunk announcing a huge chunk", chunkFile (false, { 1, 2, 3, 4 }, 1 << 30) },
        { "a bank cut inside its header",            ownState.first (150) },
        { "a bank chunk file without its size",      chunkFile (true, {}).first (157) },
        { "a program chunk file without its size",   chunkFile (false, {}).first (57) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);

        for (bool withTrailer : { false, true })
        {
            SCOPED_TRACE (withTrailer ? "with a trailer" : "without a trailer");
            moveOn();
            rig->restore (withTrailer ? Bytes (c.second).append (programTrailer (2)) : c.second);

            EXPECT_FALSE (rig->stateReachedThePlugin());
            EXPECT_EQ (rig->values(), laterValues);
        }
    }
}

TEST_P (VstRestoreTest, ABlockWithoutTheMarkerGoesWholeToThePlugin)
{
    // The state's last four bytes are the plug-in's: a bank chunk ends with the chunk,
    // a single parameter program with its last value.
    moveOn();

    if (GetParam())
    {
        rig->restore (ownState);

        const auto got = rig->plugin->getLastSetChunk();
        EXPECT_EQ (got.record.index, 0);
        // In a bank chunk file the chunk starts at byte 160. What arrives must run from there to
        // the very end, including the four bytes where a marker would stand.
        EXPECT_TRUE (Bytes (got.bytes) == Bytes (ownState.data() + 160, ownState.size() - 160));
        EXPECT_EQ (got.record.applied, 1);
    }
    else
    {
        // These last four bytes are the value 0.5. Taken for a marker and removed, they would be
        // missing from values() below.
        rig->restore (vst2files::program (savedValues));
    }

    EXPECT_EQ (rig->values(), savedValues);
    EXPECT_EQ (rig->currentProgram(), 2);
}

// Runs the fixture's tests twice, with GetParam() false for parameter banks and true for chunks.
INSTANTIATE_TEST_SUITE_P (ParameterBanksAndChunks, VstRestoreTest, ::testing::Bool(),
                          [] (const auto& param) { return param.param ? "ProgramChunks" : "ParameterBanks"; });

//==============================================================================
/** The state a VST3 host hands over when the adapter takes the place of the VST 2
    plug-in: the bank a VST 2 host stored of the plug-in on program 5 of 8 with known
    values, written as VST 2 hosts write it (vst2banks: a bank chunk, or a parameter
    bank of every program's values), behind the 'VstW' header or alone. Each case
    starts from program 2, with other values in programs 2 and 5. */
class HandedOverStateTest  : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        rig = std::make_unique<Rig> (programsAndChunks (8, GetParam()));
        ASSERT_TRUE (rig->loaded());
        // Program 5 gets its values first, because the blocks below are all made from what the
        // plug-in holds at that moment. programOfAHost also relies on storedByAVst2Host, which
        // visits other programs, having gone back to 5.
        rig->adapter->setCurrentProgram (5);
        rig->setValues (savedValues);
        ownBank = rig->wrappedState();
        ASSERT_EQ (ownBank.readBe (vst2banks::offsets::version), 1) << "JUCE writes banks of version 1";
        bankOfAHost = storedByAVst2Host (5);
        programOfAHost = Bytes (vst2banks::writeProgram (currentProgram(), vst2files::pluginId, vst2files::pluginVersion));
    }

    /** The program the plug-in is on, as a VST 2 host writes it into a file. */
    vst2banks::Program currentProgram()
    {
        vst2banks::Program program { "Program", rig->values(), {} };

        // Index 1 asks for the current program's chunk, where 0 asks for the whole bank's. Without
        // chunks the member stays empty and the values alone describe the program.
        if (GetParam())
            program.chunk = rig->plugin->getCurrentChunk (rig->effectId, 1);

        return program;
    }

    /** The plug-in's bank as a VST 2 host stores it, naming the given current program. */
    Bytes storedByAVst2Host (int current, std::int32_t version = 2)
    {
        // current goes only into the bank's header. A chunk still names the program the plug-in is
        // on, which is 5, so a case can tell which of the two decided: with 0 in the header and 5
        // in the chunk, ending on 0 means that the header did.
        vst2banks::Bank bank { vst2files::pluginId, vst2files::pluginVersion, current, {}, {}, 8 };

        if (GetParam())
        {
            bank.chunk = rig->plugin->getCurrentChunk (rig->effectId, 0);
        }
        else
        {
            // Values can be read only from the current program, so the plug-in has to visit all
            // eight in turn. It is put back on 5 afterwards, because callers expect to find it
            // where it was.
            for (int program = 0; program < 8; ++program)
            {
                rig->adapter->setCurrentProgram (program);
                bank.programs.push_back (currentProgram());
            }

            rig->adapter->setCurrentProgram (5);
        }

        return Bytes (vst2banks::writeBank (bank, version));
    }

    void moveOn()
    {
        // Program 2 comes last, since the plug-in has to end there. Program 5 is changed as well,
        // or its saved values would still be in place after a restore that did nothing.
        for (int program : { 5, 2 })
        {
            rig->adapter->setCurrentProgram (program);
            rig->setValues (laterValues);
        }

        rig->plugin->clearLog();
        // Throws away the outcome of earlier restores, so the next one taken belongs to the
        // restore under test.
        rig->adapter->takeRestoreOutcome();
    }

    std::unique_ptr<Rig> rig;
    Bytes ownBank, bankOfAHost, programOfAHost;
};

TEST_P (HandedOverStateTest, RestoresThePluginsOwnStateWithTheProgramItsBankNames)
{
    using vst2files::handedOver;
    const bool chunks = GetParam();
    // Here vst2banks writes the header, while handedOver from the test files can also make it
    // longer, as the case with 12 further bytes needs.
    const auto stored = [] (const Bytes& file, bool bypassed) { return Bytes (vst2banks::withHandoverHeader (file.bytes, bypassed)); };
    // A bank without a header says nothing about bypassing. It still counts as handed over, but
    // the flag stays empty, which is not the same as false.
    const std::optional<bool> noFlag;

    // A bank chunk carries the test plug-in's current program within it; a parameter
    // bank leaves the plug-in on its program, so only the bank's header can move it.
    struct Case { const char* what; Bytes block; int program; std::optional<bool> bypassed; };

    // Built before the first moveOn, because storedByAVst2Host has to read program 5 while it
    // still holds the saved values. The header's program decides only in a bank of version 2 and
    // only from 0 to 7. Otherwise a chunk brings 5 by itself and a parameter bank leaves the
    // plug-in on 2. The trailer's 3 is not applied behind any of these banks.
    const Case cases[] = {
        { "a bank of version 2",                       stored (bankOfAHost, false),                  5, false },
        { "the bypass flag set",                       stored (bankOfAHost, true),                   5, true },
        { "a header with further bytes",               handedOver (bankOfAHost, true, 12),              5, true },
        { "a bank of version 2 naming program 0",      stored (storedByAVst2Host (0), false),        0, false },
        { "a bank naming a program past the list",     stored (storedByAVst2Host (8), false),        chunks ? 5 : 2, false },
        { "a bank naming a negative program",          stored (storedByAVst2Host (-1), false),       chunks ? 5 : 2, false },
        { "a bank of version 1",                       stored (storedByAVst2Host (5, 1), true),      chunks ? 5 : 2, true },
        { "an adapter trailer after it, not read",     stored (bankOfAHost, false).append (programTrailer (3)), 5, false },
        { "the bank alone",                            bankOfAHost,                                  5, noFlag },
        { "the bank alone naming program 0",           storedByAVst2Host (0),                        0, noFlag },
        { "the bank alone with a trailer, not read",   Bytes (bankOfAHost).append (programTrailer (3)), 5, noFlag },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        moveOn();
        rig->restore (c.block);

        EXPECT_TRUE (rig->stateReachedThePlugin());
        EXPECT_EQ (rig->currentProgram(), c.program);
        EXPECT_EQ (countDispatches (loggedCalls (*rig->plugin), effSetBypassOpcode), 0) << "bypassing is the host's";

        const auto outcome = rig->adapter->takeRestoreOutcome();
        EXPECT_TRUE (outcome.accepted);
        // Has to stop the test on failure, as the next line reads what the optional holds.
        ASSERT_TRUE (outcome.handedOver.has_value());
        EXPECT_EQ (outcome.handedOver->bypassed, c.bypassed);

        // Known values were saved in program 5 only, so an end on 0 or 2 offers nothing to
        // compare.
        if (c.program == 5)
        {
            EXPECT_EQ (rig->values(), savedValues);
        }
    }

    // A single program goes into the current program, which stays.
    moveOn();
    rig->restore (stored (programOfAHost, true));
    EXPECT_EQ (rig->currentProgram(), 2);
    // moveOn left other values in program 2, so the saved ones can be there only if the restore
    // wrote them.
    EXPECT_EQ (rig->values(), savedValues);
    EXPECT_EQ (rig->adapter->takeRestoreOutcome().handedOver->bypassed, std::optional<bool> (true));
}

TEST_P (HandedOverStateTest, ProgramsAloneAndTheAdaptersOwnLayoutStayAsTheyWere)
{
    // A program file alone goes to JUCE's VST 2 hosting as before; a bank of version 1
    // with the adapter's trailer is the adapter's own state. Neither is a handover.
    moveOn();
    rig->restore (programOfAHost);
    EXPECT_EQ (rig->currentProgram(), 2);
    EXPECT_EQ (rig->values(), savedValues);
    EXPECT_FALSE (rig->adapter->takeRestoreOutcome().handedOver.has_value());

    moveOn();
    // Here the trailer is read and moves the plug-in from 2 to 5. Behind a bank of version 2 it is
    // not, as the test above shows.
    rig->restore (Bytes (ownBank).append (programTrailer (5)));
    EXPECT_EQ (rig->currentProgram(), 5);
    EXPECT_EQ (rig->values(), savedValues);
    EXPECT_FALSE (rig->adapter->takeRestoreOutcome().handedOver.has_value());
}

TEST_P (HandedOverStateTest, ADamagedHeaderOrBlockInsideChangesNothing)
{
    using namespace vst2files;
    const auto good = handedOver (bankOfAHost);
    // Each of these works on a copy, so the damage of one case does not reach the next. damaged
    // changes the header in front of a good bank, while inner changes the block and then puts an
    // intact header on it.
    const auto damaged = [&] (size_t offset, int32_t value) { return Bytes (good).setBe (offset, value); };
    const auto inner = [] (Bytes bank, size_t offset, int32_t value) { return handedOver (bank.setBe (offset, value)); };
    // The array of five accepts a literal of four characters and its terminator, so a marker of
    // another length does not compile.
    const auto marker = [] (Bytes block, size_t offset, const char (&kind)[5]) { vst2banks::setMarker (block.bytes, offset, kind); return block; };
    const auto two = program ({ 0.5f, 0.25f });
    const auto bareChunkBank = asVersion2 (chunkFile (true, { 1, 2, 3, 4 }, 1 << 30), 1);

    // The header's size must take in the bypass flag and end inside the block: 4 is too small, and
    // -8, INT_MAX and the length of the whole block do not fit. The version is judged by kind, so
    // a program of version 2 is refused although a bank of version 2 is accepted. A trailer behind
    // a damaged header is not applied either: the program stays 2 and does not become 3.
    const std::pair<const char*, Bytes> cases[] = {
        { "the marker alone",                          Bytes().chars ("VstW") },
        { "a header cut short",                        good.first (handoverHeaderSize - 1) },
        { "the header alone",                          good.first (handoverHeaderSize) },
        { "a header size past the block",              damaged (offsets::handoverSize, (int32_t) good.size()) },
        { "the largest header size",                   damaged (offsets::handoverSize, INT_MAX) },
        { "a negative header size",                    damaged (offsets::handoverSize, -8) },
        { "a header size without the bypass flag",     damaged (offsets::handoverSize, 4) },
        { "header version 0",                          damaged (offsets::handoverVersion, 0) },
        { "header version 2",                          damaged (offsets::handoverVersion, 2) },
        { "a block inside without its marker",         handedOver (marker (bankOfAHost, 0, "CcnX")) },
        { "a block inside of no known kind",           handedOver (marker (bankOfAHost, offsets::kind, "FxZz")) },
        { "a bank of version 3",                       inner (bankOfAHost, offsets::version, 3) },
        { "a program of version 2",                    inner (programOfAHost, offsets::version, 2) },
        { "a bank cut inside",                         handedOver (bankOfAHost.withoutLast (28)) },
        { "a bank cut in its header",                  handedOver (bankOfAHost.first (30)) },
        { "a bank announcing more programs",           handedOver (asVersion2 (bank ({ two, two }, 9), 1)) },
        { "a bank announcing -1 programs",             handedOver (asVersion2 (bank ({ two, two }, -1), 1)) },
        { "a bank chunk announcing a huge chunk",      handedOver (bareChunkBank) },
        { "a damaged header before a trailer",         damaged (offsets::handoverVersion, 0).append (programTrailer (3)) },
        { "a bank alone cut inside",                   bankOfAHost.withoutLast (28) },
        { "a bank alone cut in its header",            bankOfAHost.first (30) },
        { "a bank alone announcing more programs",     asVersion2 (bank ({ two, two }, 9), 1) },
        { "a bank chunk alone announcing a huge chunk", bareChunkBank },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        moveOn();
        rig->restore (c.second);

        // The log tells more than the values do: a state that was applied and happened to change
        // nothing would still appear in it.
        EXPECT_FALSE (rig->stateReachedThePlugin());
        EXPECT_EQ (rig->values(), laterValues);
        EXPECT_EQ (rig->currentProgram(), 2);

        const auto outcome = rig->adapter->takeRestoreOutcome();
        EXPECT_FALSE (outcome.accepted);
        // A refused block must not report a bypass flag either, even where its header was intact
        // and only the bank inside was damaged.
        EXPECT_FALSE (outcome.handedOver.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P (ParameterBanksAndChunks, HandedOverStateTest, ::testing::Bool(),
                          [] (const auto& param) { return param.param ? "ProgramChunks" : "ParameterBanks"; });

//==============================================================================
namespace
{
    /** The bank mirror as the adapter hands it to the plug-in, built up by the test. */
    struct Mirror
    {
        // Takes its full size at once, because the functions below write into existing bytes and
        // do not make the mirror grow.
        Mirror()                                        { bytes.fill (mirrorSize); }

        /** What a save leaves in the mirror: the start of the plug-in's bank chunk. */
        void takeChunk (const std::vector<uint8_t>& chunk)
        {
            // A shorter chunk leaves the rest of the mirror as it was, and a longer one is cut at
            // the mirror's end.
            std::memcpy (bytes.bytes.data(), chunk.data(), std::min (chunk.size(), mirrorSize));
        }

        // Nothing checks the range: the record must be below bankPrograms and, for value(), the
        // slot below bankSlots.
        uint8_t* record (int r)                         { return bytes.bytes.data() + (size_t) r * recordSize; }
        void value (int r, int slot, float v)           { const auto b = bitsOf (v); std::memcpy (record (r) + 4 * (size_t) slot, &b, 4); }
        // Adds no terminator, so an expected zero must be part of the string, and the field's
        // other bytes stay. More than 32 bytes would run into the next record.
        void nameBytes (int r, const std::string& s)    { std::memcpy (record (r) + 4 * (size_t) bankSlots, s.data(), s.size()); }

        Bytes bytes;
    };

    /** A chunk laid out as the mirror: records of the bank's slots and a 32-byte name. */
    std::vector<uint8_t> mirrorShapedChunk (const std::vector<std::pair<std::string, std::vector<float>>>& records)
    {
        std::vector<uint8_t> chunk;

        for (auto& [name, values] : records)
        {
            Bytes record;

            for (int i = 0; i < bankSlots; ++i)
            {
                // Slots without a value become zero, and values past bankSlots are left out, so
                // the name begins at the same place in each record.
                const auto b = bitsOf (i < (int) values.size() ? values[(size_t) i] : 0.0f);
                record.bytes.insert (record.bytes.end(), reinterpret_cast<const uint8_t*> (&b), reinterpret_cast<const uint8_t*> (&b) + 4);
            }

            record.bytes.insert (record.bytes.end(), name.begin(), name.end());
            // The name may have at most 32 bytes, zeros inside it included, or the subtraction
            // would wrap around.
            record.fill (32 - name.size());
            chunk.insert (chunk.end(), record.bytes.begin(), record.bytes.end());
        }

        return chunk;
    }

    Script parameters (int numParameters, std::vector<std::string> programNames)
    {
        return [=] (TestPluginControl& p)
        {
            p.setParameterCount (numParameters);
            p.setPrograms (programNames);
            // Gives the records of the plug-in's bank chunk as many slots as the mirror has,
            // however few parameters there are. Otherwise the names would not lie where the
            // adapter looks for them.
            p.fn.tp_setChunkRecordSlots (bankSlots);
        };
    }

    std::vector<float> distinctValues (int count)
    {
        std::vector<float> v;

        // 1/1024, 2/1024 and so on are exact in a float and all different, so a value in the wrong
        // place is found.
        for (int i = 0; i < count; ++i)
            v.push_back ((float) (i + 1) / 1024.0f);

        return v;
    }

    Bytes aaxHeader (int32_t current, int32_t numParameters, int32_t numPrograms)
    {
        return Bytes().chars ("ldnq").be (current).be (numParameters).be (numPrograms);
    }
}

TEST (AaxLayout, OneProgramOf500ParametersGives2144Bytes)
{
    // 16 bytes of header, 64 of name, 500 * 4 of values and 64 reserved ones make 2144.
    Rig rig (parameters (500, { "Hall" }), WrapperType::wrapperType_AAX);
    ASSERT_TRUE (rig.loaded());
    const auto values = distinctValues (500);
    rig.setValues (values);

    auto expected = aaxHeader (0, 500, 1).text ("Hall", 64);

    for (auto v : values)
        expected.beFloat (v);

    expected.fill (64);

    const auto block = rig.save();
    EXPECT_EQ (block.size(), 2144u);
    EXPECT_TRUE (block == expected);
}

TEST (AaxLayout, TheCountsAreThoseOfTheMirror)
{
    // More programs and parameters than the mirror holds: the layout covers the mirror.
    const int programs = bankPrograms + 2, params = bankSlots + 100;
    std::vector<std::string> names;

    for (int i = 0; i < programs; ++i)
        names.push_back ("Program " + std::to_string (i));

    Rig rig (parameters (params, names), WrapperType::wrapperType_AAX);
    ASSERT_TRUE (rig.loaded());
    rig.setValues (distinctValues (params));

    const auto block = rig.save();
    const auto recordLength = 64 + 4 * (size_t) bankSlots;
    // The 80 bytes are the header's 16 and the 64 reserved ones. Two programs and 100 parameters
    // have no room in this size, so a layout with the plug-in's own counts would fail here.
    ASSERT_EQ (block.size(), (size_t) bankPrograms * recordLength + 80);
    EXPECT_TRUE (block.first (16) == aaxHeader (0, bankSlots, bankPrograms));

    // The last record begins behind the header and bankPrograms - 1 whole records, so a wrong
    // record length shifts the name read here.
    const auto last = 16 + (size_t) (bankPrograms - 1) * recordLength;
    EXPECT_EQ (block.textAt (last, 64), Bytes().text ("Program " + std::to_string (bankPrograms - 1), 64).textAt (0, 64));
    // The last value of the first record. Slot bankSlots - 1 holds bankSlots / 1024, since
    // distinctValues begins with 1 / 1024 in slot 0.
    EXPECT_EQ (block.readBe (16 + 64 + 4 * (size_t) (bankSlots - 1)), (int32_t) bitsOf ((float) bankSlots / 1024.0f));
    EXPECT_TRUE (Bytes (block.data() + block.size() - 64, 64) == Bytes().fill (64));
}

TEST (AaxLayout, ARestoreWritesWhatTheBlockCoversAndHandsTheWholeMirror)
{
    Rig rig (parameters (3, { "P0", "P1", "P2", "P3" }), WrapperType::wrapperType_AAX);
    ASSERT_TRUE (rig.loaded());

    // A save fills the mirror from the plug-in's chunk.
    rig.setValues ({ 0.1f, 0.2f, 0.3f });
    // Takes the chunk that the save below is going to read, so the expected mirror and the
    // adapter's own start out equal. That save is made only for this effect, and its result is
    // dropped.
    Mirror mirror;
    mirror.takeChunk (rig.plugin->getCurrentChunk (rig.effectId, 0));
    rig.save();

    struct Step { const char* what; Bytes block; std::function<void (Mirror&)> change; bool handed; int program; };

    // The steps share one rig and one mirror, so their changes add up and their order matters. The
    // 0.5 that the first puts into slot 1 must still be there in the fourth, where "Cut" and its
    // zero also leave the end of "Restored" behind them. A cut at 16 + 64 + 6 leaves one whole
    // value and two bytes, which are dropped. The last step expects program 0 because the fourth
    // left the plug-in there.
    const Step steps[] = {
        { "a record of two values",
          aaxHeader (2, 2, 1).text ("Restored", 64).beFloat (0.75f).beFloat (0.5f).fill (64),
          [] (Mirror& m) { m.value (0, 0, 0.75f); m.value (0, 1, 0.5f); m.nameBytes (0, std::string ("Restored") + '\0'); },
          true, 2 },
        { "no programs",                 aaxHeader (3, 2, 0).fill (64),               [] (Mirror&) {}, true, 3 },
        { "a negative program count",    aaxHeader (1, 2, -5).fill (64),              [] (Mirror&) {}, true, 1 },
        { "a block cut in a value",
          aaxHeader (0, 3, 1).text ("Cut", 64).beFloat (0.625f).first (16 + 64 + 6),
          [] (Mirror& m) { m.value (0, 0, 0.625f); m.nameBytes (0, std::string ("Cut") + '\0'); },
          true, 0 },
        { "a block shorter than its header", aaxHeader (3, 2, 1).first (15),          [] (Mirror&) {}, false, 0 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        // The count goes on rising through the steps, so each one is measured from its own start.
        const auto before = rig.plugin->getLastSetChunk().count;
        rig.restore (s.block);
        s.change (mirror);

        const auto got = rig.plugin->getLastSetChunk();
        EXPECT_EQ (got.count, before + (s.handed ? 1 : 0));

        if (s.handed)
        {
            EXPECT_EQ (got.record.index, 0);
            // The size handed over is that of the whole mirror, however little of it the block
            // covered.
            EXPECT_EQ (got.record.value, (long long) mirrorSize);
            EXPECT_TRUE (Bytes (got.bytes) == mirror.bytes);
        }

        EXPECT_EQ (rig.currentProgram(), s.program);
    }
}

//==============================================================================
TEST (AuLayout, RecordsOfNameAndValuesReadBackIntoTheMirror)
{
    Rig rig (parameters (3, { "Warm", "Cold" }), WrapperType::wrapperType_AudioUnit);
    ASSERT_TRUE (rig.loaded());

    // Names with bytes behind their terminator, which the layout keeps as they are.
    const auto first = mirrorShapedChunk ({ { std::string ("Warm\0JUNKJUNKJUNKJUNKJUNKJUNKJUN", 31), { 0.1f, 0.2f, 0.3f } },
                                            { "Cold", { 0.4f, 0.5f, 0.6f } } });
    // Goes to the plug-in directly. The adapter's mirror learns of it only with the save that
    // follows.
    rig.plugin->setChunk (0, first);

    const auto saved = rig.save();
    // A bank of a single program would hold just the first record.
    const auto covered = std::min (2, bankPrograms);
    Bytes expected;

    for (int r = 0; r < covered; ++r)
    {
        const auto* record = first.data() + (size_t) r * recordSize;
        // Here the name comes before the values, the other way round than in the mirror. 28 of its
        // 32 bytes go out as they are, so a record takes 28 + 12 = 40 bytes.
        expected.append (Bytes (record + 4 * (size_t) bankSlots, 28));

        for (int i = 0; i < 3; ++i)
        {
            uint32_t v;
            std::memcpy (&v, record + 4 * i, 4);
            expected.be ((int32_t) v);
        }
    }

    EXPECT_TRUE (saved == expected);

    // Another chunk moves the mirror on; reading the block back brings the parts it
    // covers back and keeps the rest.
    const auto second = mirrorShapedChunk ({ { "Other name for the first record", { 0.7f, 0.8f, 0.9f, 1.0f } },
                                             { "Second", { 0.05f, 0.15f, 0.25f, 0.35f } } });
    rig.plugin->setChunk (0, second);
    rig.save();

    Mirror mirror;
    mirror.takeChunk (second);

    // Brings back from the first chunk what the block carries, 28 bytes of name and three values
    // for each record. The name's last four bytes and the slots from the fourth on stay as the
    // second chunk left them, with 1.0 and 0.35 in slot 3.
    for (int r = 0; r < covered; ++r)
        std::memcpy (mirror.record (r) + 4 * (size_t) bankSlots, first.data() + (size_t) r * recordSize + 4 * (size_t) bankSlots, 28);

    for (int r = 0; r < covered; ++r)
        std::memcpy (mirror.record (r), first.data() + (size_t) r * recordSize, 12);

    // Program 1 is not the one a plug-in starts on, so a restore that went back to 0 would be
    // noticed. The log is cleared after this call, which sets a program itself.
    rig.adapter->setCurrentProgram (1);
    rig.plugin->clearLog();
    rig.restore (saved);

    const auto got = rig.plugin->getLastSetChunk();
    EXPECT_EQ (got.record.index, 0);
    EXPECT_EQ (got.record.value, (long long) mirrorSize);
    EXPECT_TRUE (Bytes (got.bytes) == mirror.bytes);

    // The program stays.
    EXPECT_EQ (rig.currentProgram(), 1);
    // The AU layout carries no program index, so a restore has no reason to ask for a change, not
    // even to the program that is already current.
    EXPECT_EQ (countDispatches (loggedCalls (*rig.plugin), effSetProgramOpcode), 0);
}

TEST (AuLayout, AShortChunkIsNeitherSavedNorKept)
{
    Rig rig (parameters (3, { "Warm" }), WrapperType::wrapperType_AudioUnit);
    ASSERT_TRUE (rig.loaded());

    const auto good = mirrorShapedChunk ({ { "Warm", { 0.1f, 0.2f, 0.3f } } });
    rig.plugin->setChunk (0, good);
    // Fills the mirror with a good chunk first. Without that, the short chunks below could not
    // show whether its old content is written out again in place of the new.
    ASSERT_GT (rig.save().size(), 0u);

    for (int size : { 28, 1 })
    {
        SCOPED_TRACE (size);
        rig.plugin->setChunk (0, std::vector<uint8_t> ((size_t) size, 0x77));
        // The one byte is the x that was there before, so the save added nothing.
        EXPECT_EQ (rig.save (Bytes().chars ("x")).size(), 1u);

    }
}

TEST (AuLayout, ABlockTooShortForARecordLeavesThePluginAsItWas)
{
    // Three values: a record is 28 + 12 bytes. No save comes first, so the mirror holds
    // nothing of the plug-in's: handing it over would set every program to zeros.
    Rig rig (parameters (3, { "Warm", "Cold" }), WrapperType::wrapperType_AudioUnit);
    ASSERT_TRUE (rig.loaded());
    rig.setValues ({ 0.1f, 0.2f, 0.3f });

    // Less than a name, a name without values, and one byte short of a whole record.
    const Bytes blocks[] = { Bytes().chars ("y"), Bytes().fill (28), Bytes().fill (39, 0x77) };

    for (auto& block : blocks)
    {
        SCOPED_TRACE (block.size());
        rig.restore (block);
        // The count is still 0, so the adapter did not even hand over a mirror that the block had
        // left unchanged.
        EXPECT_EQ (rig.plugin->getLastSetChunk().count, 0);
        EXPECT_EQ (rig.values(), (std::vector<float> { 0.1f, 0.2f, 0.3f }));
    }

    // One whole record is read and handed over.
    rig.restore (Bytes().fill (40));
    EXPECT_EQ (rig.plugin->getLastSetChunk().count, 1);
}

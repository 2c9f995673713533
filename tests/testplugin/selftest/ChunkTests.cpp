#include "SelfTestHost.h"

#include <cstring>

using namespace selftest;

namespace
{
    class ChunkTests : public TestPluginFixture
    {
    protected:
        std::vector<uint8_t> getChunk (int which)
        {
            void* data = nullptr;
            const auto size = dispatch (vst2opcodes::effGetChunk, which, 0, &data);

            if (data == nullptr || size < 0)
                return {};

            auto* bytes = static_cast<const uint8_t*> (data);
            return { bytes, bytes + size };
        }

        VstIntPtr setChunk (int which, std::vector<uint8_t> bytes)
        {
            return dispatch (vst2opcodes::effSetChunk, which, (VstIntPtr) bytes.size(), bytes.data());
        }

        static std::string nameAt (const std::vector<uint8_t>& chunk, size_t offset)
        {
            return std::string (reinterpret_cast<const char*> (chunk.data() + offset), strnlen (reinterpret_cast<const char*> (chunk.data() + offset), 32));
        }
    };
}

TEST_F (ChunkTests, BankChunkHoldsProgramRecordsTheEditBufferAndAFooter)
{
    control.setPrograms ({ "First", "Second" });
    control.fn.tp_setProgramParameterValue (1, 3, 0.8f);
    control.setProgramChunks (true);
    createEffect();
    EXPECT_EQ ((int) effect->flags & (1 << 5), 1 << 5);

    effect->setParameter (effect, 0, 0.25f);
    const auto chunk = getChunk (0);

    const size_t recordSize = 4 * 4 + 32;
    ASSERT_EQ (chunk.size(), 3 * recordSize + 16);
    EXPECT_EQ (readFloats (chunk, 0, 4), (std::vector<float> { 0.25f, 1.0f, 0.0f, 0.0f })) << "current program: live values";
    EXPECT_EQ (nameAt (chunk, 16), "First");
    EXPECT_EQ (readFloats (chunk, recordSize, 4), (std::vector<float> { 0.5f, 1.0f, 0.0f, 0.8f }));
    EXPECT_EQ (nameAt (chunk, recordSize + 16), "Second");
    EXPECT_EQ (readFloats (chunk, 2 * recordSize, 4), (std::vector<float> { 0.25f, 1.0f, 0.0f, 0.0f }));

    const auto footer = 3 * recordSize;
    EXPECT_EQ (std::string (chunk.begin() + (long) footer, chunk.begin() + (long) footer + 4), "TPBK");
    EXPECT_EQ (readInt32 (chunk, footer + 4), 0);
    EXPECT_EQ (readInt32 (chunk, footer + 8), 2);
    EXPECT_EQ (readInt32 (chunk, footer + 12), 4);

    EXPECT_EQ (control.getCurrentChunk (0, 0), chunk);
}

TEST_F (ChunkTests, OwnChunksRoundTrip)
{
    control.setPrograms ({ "First", "Second" });
    createEffect();
    dispatch (vst2opcodes::effSetProgram, 0, 1);
    effect->setParameter (effect, 2, 0.6f);
    dispatch (vst2opcodes::effSetProgramName, 0, 0, (void*) "Edited");
    const auto bank = getChunk (0);
    const auto program = getChunk (1);

    dispatch (vst2opcodes::effSetProgram, 0, 0);
    effect->setParameter (effect, 2, 0.1f);
    dispatch (vst2opcodes::effSetProgramName, 0, 0, (void*) "Other");

    EXPECT_EQ (setChunk (0, bank), 1);
    EXPECT_EQ (dispatch (vst2opcodes::effGetProgram), 1);
    EXPECT_EQ (effect->getParameter (effect, 2), 0.6f);
    EXPECT_EQ (control.getProgramName (0, 1), "Edited");
    EXPECT_EQ (control.getProgramName (0, 0), "First");
    EXPECT_EQ (getChunk (0), bank);

    effect->setParameter (effect, 2, 0.3f);
    EXPECT_EQ (setChunk (1, program), 1);
    EXPECT_EQ (effect->getParameter (effect, 2), 0.6f);

    auto record = control.getLastSetChunk();
    EXPECT_EQ (record.count, 2);
    EXPECT_EQ (record.record.index, 1);
    EXPECT_EQ (record.record.value, (long long) program.size());
    EXPECT_EQ (record.record.applied, 1);
    EXPECT_EQ (record.bytes, program);
}

TEST_F (ChunkTests, ForeignChunksAreRecordedButNotApplied)
{
    createEffect();
    auto bank = getChunk (0);
    effect->setParameter (effect, 0, 0.9f);

    struct Case { const char* what; std::vector<uint8_t> bytes; };
    ASSERT_GT (bank.size(), 16u);
    const std::vector<uint8_t> truncated (bank.begin(), bank.begin() + (long) bank.size() - 1);
    auto wrongMagic = bank;
    wrongMagic[wrongMagic.size() - 16] = 'X';

    const Case cases[] = { { "arbitrary", { 1, 2, 3 } }, { "truncated", truncated }, { "wrong magic", wrongMagic } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (setChunk (0, c.bytes), 0);
        EXPECT_EQ (effect->getParameter (effect, 0), 0.9f);

        auto record = control.getLastSetChunk();
        EXPECT_EQ (record.bytes, c.bytes);
        EXPECT_EQ (record.record.applied, 0);
        EXPECT_EQ (record.record.effectId, 1);
    }

    EXPECT_EQ (setChunk (1, bank), 0) << "a bank chunk is not a program chunk";
    dispatch (vst2opcodes::effSetChunk, 0, 64, nullptr);
    EXPECT_EQ (control.getLastSetChunk().record.size, 0);
    EXPECT_EQ (control.getLastSetChunk().record.value, 64);
}

TEST_F (ChunkTests, ScriptedBlobsReplaceTheOwnChunk)
{
    createEffect();
    const std::vector<uint8_t> blob { 9, 8, 7, 6, 5 };
    control.setChunk (0, blob);
    control.setChunk (1, {});

    EXPECT_EQ (getChunk (0), blob) << "live effects answer the blob";

    void* data = nullptr;
    EXPECT_EQ (dispatch (vst2opcodes::effGetChunk, 1, 0, &data), 0);
    EXPECT_NE (data, nullptr) << "an empty chunk still has an address";

    control.clearChunk (0);
    EXPECT_EQ (getChunk (0).size(), 2 * (4 * 4 + 32) + 16u);
}

TEST_F (ChunkTests, RecordSlotsSetTheRecordSize)
{
    // A product layout: one program of 500 parameter slots.
    control.fn.tp_setChunkRecordSlots (500);
    createEffect();
    effect->setParameter (effect, 3, 0.4f);

    const auto chunk = getChunk (0);
    const size_t recordSize = 500 * 4 + 32;
    ASSERT_EQ (chunk.size(), 2 * recordSize + 16);
    EXPECT_EQ (readFloats (chunk, 0, 6), (std::vector<float> { 0.5f, 1.0f, 0.0f, 0.4f, 0.0f, 0.0f }));
    EXPECT_EQ (nameAt (chunk, 2000), "Default");
    EXPECT_EQ (readInt32 (chunk, chunk.size() - 4), 500);

    effect->setParameter (effect, 3, 0.0f);
    EXPECT_EQ (setChunk (0, chunk), 1);
    EXPECT_EQ (effect->getParameter (effect, 3), 0.4f);
}

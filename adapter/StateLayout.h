#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** The adapter's own state layouts for a bank of wrapped programs, and the check that
    a VST 2 bank or program block can be read safely. Blocks come from project files
    and are untrusted: nothing here reads outside the block or writes outside the bank.
*/
namespace StateLayout
{
    /** One program of the wrapped plug-in's bank chunk: its parameter values as raw
        native-order bit patterns, then a zero-terminated name. */
    template <int numSlots>
    struct ProgramRecord
    {
        uint32_t values[(size_t) numSlots];
        char name[32];
    };

    /** A bank of program records, seen as plain memory. */
    struct BankView
    {
        void* data;
        int numPrograms;
        int numSlots;

        size_t recordSize() const noexcept   { return 4 * (size_t) numSlots + 32; }
        size_t size() const noexcept         { return recordSize() * (size_t) numPrograms; }
        uint8_t* record (int index) const    { return static_cast<uint8_t*> (data) + recordSize() * (size_t) index; }
        uint8_t* name (int index) const      { return record (index) + 4 * (size_t) numSlots; }
    };

    /** Copies a bank chunk into the bank, at most the bank's size; the rest of the
        bank keeps its content. */
    void copyChunkIntoBank (const void* chunk, int64_t chunkSize, const BankView& bank);

    /** Appends the AAX layout: header, numPrograms records, reserved bytes. The counts
        must already be limited to the bank. */
    void appendAax (juce::MemoryBlock& dest, const BankView& bank, int currentProgram, int numParameters, int numPrograms);

    /** Reads an AAX block into the bank as far as the block and the bank reach.
        Returns false when the block is too short for its header; otherwise sets
        currentProgram from the header. */
    bool readAax (const void* data, size_t size, const BankView& bank, int& currentProgram);

    /** Appends the Audio Unit layout: numPrograms records of name and values. */
    void appendAu (juce::MemoryBlock& dest, const BankView& bank, int numParameters, int numPrograms);

    /** Reads an Audio Unit block, laid out for numParameters and numPrograms, into the
        bank as far as the block and the bank reach. Returns false, and leaves the bank
        as it was, when the block is too short for one whole record. */
    bool readAu (const void* data, size_t size, const BankView& bank, int numParameters, int numPrograms);

    /** True when JUCE's VST 2 hosting takes this bank or program block and can read it
        without reading outside it, given the wrapped plug-in's current program. Blocks
        that JUCE turns down by their header (too short for it, not 'CcnK', a version
        above 1, of a kind it does not know) are false too: JUCE says nothing of its
        refusal, and the adapter has to report it. */
    bool isReadableVst2Block (const void* data, size_t size, int currentProgram);

    //==============================================================================
    /** What a VST3 host stored for the VST 2 plug-in itself, handed to the VST3 class
        that replaces it: behind a 'VstW' header (its size, version 1, a bypass flag),
        the VST 2 plug-in's own bank or program block; or, from hosts that hand over
        the bank file as a VST 2 host stored it, that bank of version 2 alone. */
    struct Vst2Handover
    {
        /** The block inside, as JUCE's VST 2 hosting reads it: a bank of version 2 is
            given version 1, which JUCE accepts, and its current program taken out. */
        juce::MemoryBlock block;

        /** The program a bank of version 2 names; -1 when the block names none. */
        int currentProgram = -1;

        /** The header's bypass flag; nothing for a bank handed over without the header. */
        std::optional<bool> bypassed;
    };

    /** True when the block is a handed-over state: it begins with the 'VstW' marker,
        or with a bank of version 2, which JUCE's VST 2 hosting never writes. */
    bool isVst2Handover (const void* data, size_t size) noexcept;

    /** The block inside a handed-over state; nothing when the header is damaged (a
        size past the block, a version other than 1) or the block inside is not a bank
        or program of a version that JUCE's VST 2 hosting reads. Whether that block reads
        inside itself is for isReadableVst2Block to say. */
    std::optional<Vst2Handover> readVst2Handover (const void* data, size_t size);
}

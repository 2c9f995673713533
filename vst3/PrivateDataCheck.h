/*
    Included by the corrected VST3 wrapper (see CMakeLists.txt here).

    The wrapper keeps a value tree of its own at the end of every state it saves
    (ValueTree::writeToStream) and reads it back with ValueTree::readFromData, which
    takes its element counts from the data: a few damaged bytes ask it for gigabytes
    (ensureStorageAllocated of a child count, an array of two thousand million
    elements, a binary block of any size), and a deep enough nesting runs the reader's
    recursion off the stack. isWellFormedValueTree walks the block as that reader does
    and admits it only when every count fits in the bytes left, nothing is nested
    deeper than a wrapper's trailer could want, and the tree ends where the block ends.
    An admitted block is then read by JUCE's own reader, unchanged.
*/

#pragma once

namespace juce::vst3_wrapper_checks
{

/** How deep trees and arrays may nest in the wrapper's private data; JUCE writes one
    tree without children.
*/
constexpr int maxNesting = 16;

inline bool countFits (InputStream& input, int count)
{
    return count >= 0 && count <= input.getNumBytesRemaining();
}

/** The type markers of var::writeToStream (juce_Variant.cpp). */
enum VarMarker
{
    markerInt = 1, markerBoolTrue = 2, markerBoolFalse = 3, markerDouble = 4,
    markerString = 5, markerInt64 = 6, markerArray = 7, markerBinary = 8
};

/** A var as var::writeToStream writes it: its size, a type marker and a content whose
    length the size gives (fixed for numbers and booleans).
*/
inline bool readWellFormedVar (InputStream& input, int depth)
{
    const auto numBytes = input.readCompressedInt();

    if (numBytes == 0)
        return true;

    if (! countFits (input, numBytes))
        return false;

    const auto end = input.getPosition() + numBytes;
    const auto marker = input.readByte();

    switch (marker)
    {
        case markerInt:         return numBytes == 1 + 4 && input.setPosition (end);
        case markerBoolTrue:
        case markerBoolFalse:   return numBytes == 1;
        case markerDouble:
        case markerInt64:       return numBytes == 1 + 8 && input.setPosition (end);

        case markerArray:
        {
            const auto numElements = input.readCompressedInt();

            if (depth >= maxNesting || ! countFits (input, numElements))
                return false;

            for (int i = 0; i < numElements; ++i)
                if (! readWellFormedVar (input, depth + 1))
                    return false;

            return input.getPosition() == end;
        }

        default:                // strings, binary blocks, void: any length
            return input.setPosition (end);
    }
}

/** A tree as ValueTree::writeToStream writes it: a non-empty type, its properties
    (each a non-empty name and a var), then its children.
*/
inline bool readWellFormedTree (InputStream& input, int depth)
{
    if (depth > maxNesting || input.readString().isEmpty())
        return false;

    const auto numProperties = input.readCompressedInt();

    if (! countFits (input, numProperties))
        return false;

    for (int i = 0; i < numProperties; ++i)
        if (input.readString().isEmpty() || ! readWellFormedVar (input, depth))
            return false;

    const auto numChildren = input.readCompressedInt();

    if (! countFits (input, numChildren))
        return false;

    for (int i = 0; i < numChildren; ++i)
        if (! readWellFormedTree (input, depth + 1))
            return false;

    return true;
}

inline bool isWellFormedValueTree (const void* data, size_t size)
{
    MemoryInputStream input (data, size, false);
    return readWellFormedTree (input, 0) && input.isExhausted();
}

} // namespace juce::vst3_wrapper_checks

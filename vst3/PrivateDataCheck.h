/*
    Included by the corrected VST3 wrapper (see CMakeLists.txt here).

    The wrapper keeps a value tree of its own at the end of every state it saves
    (writeJucePrivateStateInformation) and reads it back with ValueTree::readFromData,
    which takes its counts from the data: a few damaged bytes ask it for gigabytes, a
    deep nesting runs its recursion off the stack, and a tree of many small children,
    each a few bytes of the block, costs about 28 times the block once built. The
    wrapper writes only one shape there: the tree of its identifier with the one
    property "Bypass", a boolean, and no children (or nothing at all, for a processor
    with a bypass parameter of its own, which the wrapper then never reads). Only
    those bytes are admitted; an admitted block is then read by JUCE's own reader.
*/

#pragma once

namespace juce::vst3_wrapper_checks
{

/** The private data the wrapper writes for the given bypass state, made by JUCE's own
    writer.
*/
inline MemoryBlock privateDataAsWritten (const char* identifier, bool bypassed)
{
    ValueTree privateData (identifier);
    privateData.setProperty ("Bypass", var (bypassed), nullptr);

    MemoryOutputStream out;
    privateData.writeToStream (out);
    return out.getMemoryBlock();
}

/** True when the block is the private data the wrapper writes, bypassed or not. */
inline bool isPrivateDataAsWritten (const char* identifier, const void* data, size_t size)
{
    for (const auto bypassed : { false, true })
    {
        const auto written = privateDataAsWritten (identifier, bypassed);

        if (written.getSize() == size && std::memcmp (written.getData(), data, size) == 0)
            return true;
    }

    return false;
}

} // namespace juce::vst3_wrapper_checks

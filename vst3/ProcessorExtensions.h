/*
    What a processor tells the corrected VST3 wrapper (see CMakeLists.txt here) beyond
    what juce::AudioProcessor can say: what a restore made of its block (refused it, or
    restored a state handed over from a plug-in it takes the place of in old projects),
    and which of its parameters stands for one of that plug-in's. The processor derives
    from it beside juce::AudioProcessor; the wrapper finds it with dynamic_cast, so that
    every other processor compiled with the same wrapper goes on as before.

    Free of JUCE and of the VST3 SDK: the processor's own code includes it too.
*/

#pragma once

#include <cstdint>
#include <optional>

namespace vst3_corrected_wrapper
{

/** A state that a host stored for the replaced plug-in and handed over. */
struct HandedOverState
{
    /** The bypass flag the host stored with it; nothing when it carried none. */
    std::optional<bool> bypassed;
};

/** What a setStateInformation made of the block it was given. */
struct RestoreOutcome
{
    /** False when the processor refused the block: it changed nothing for it, and the
        wrapper then changes nothing either and tells the host so. */
    bool accepted = true;

    /** What it restored when the block was a handed-over state; nothing otherwise. */
    std::optional<HandedOverState> handedOver;
};

class ProcessorExtensions
{
public:
    virtual ~ProcessorExtensions() = default;

    /** Asked by the wrapper right after each setStateInformation, on the same thread:
        what that call made of its block.
    */
    virtual RestoreOutcome takeRestoreOutcome() = 0;

    /** The index of the processor's parameter that takes the place of the parameter
        oldParameterId (a VST 2 plug-in's: its index) of the plug-in whose component
        class ID is replacedClassId (16 bytes); -1 when the processor replaces no such
        class or has no such parameter.
    */
    virtual int getReplacingParameterIndex (const char* replacedClassId, std::uint32_t oldParameterId) = 0;
};

} // namespace vst3_corrected_wrapper

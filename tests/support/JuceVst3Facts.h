#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/** What JUCE's VST3 wrapper makes of a processor, written out here from its scheme for
    the tests to expect: the IDs of the parameters it adds, how it turns a parameter's
    name into an ID, the parameters that stand for MIDI controllers and the trailer it
    puts behind a processor's state. Plain integer types, so that tests on JUCE's side
    and on the SDK's side both read them.
*/
namespace jucevst3
{
    /** A four-character code as the wrapper writes its IDs: the first character highest. */
    constexpr std::uint32_t fourCharId (const char (&code)[5])
    {
        return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
             | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
    }

    /** The program parameter, there when the processor has more than one program, and the
        titles of it and of the bypass the wrapper adds. */
    constexpr std::uint32_t programParameterId = fourCharId ("prst");
    constexpr const char* programParameterTitle = "Program";
    constexpr const char* bypassParameterTitle = "Bypass";

    /** The VST3 ID of a parameter with an ASCII name: the hash of its characters
        (31 * hash + character), top bit off. */
    constexpr std::uint32_t parameterIdOf (std::string_view asciiName)
    {
        std::uint32_t hash = 0;

        for (auto c : asciiName)
            hash = 31 * hash + (std::uint32_t) (unsigned char) c;

        return hash & 0x7fffffffu;
    }

    //==============================================================================
    /** One parameter per MIDI channel and controller number (the 128 controllers,
        aftertouch and pitch bend), channel by channel, behind all other parameters. */
    constexpr int numMidiChannels = 16;
    constexpr int numMidiControllers = 130;
    constexpr int numMidiControllerParameters = numMidiChannels * numMidiControllers;

    /** For a processor without parameters of its own or with JUCE's parameter objects
        only: the bypass's ID and the first MIDI controller's. One that publishes its
        parameters by index (the adapter with its wrapped plug-in) gives the bypass the
        ID of its parameter count, and the MIDI controllers follow its own parameters
        (the bypass and the program parameter among them). */
    constexpr std::uint32_t bypassParameterIdWithoutIndex = fourCharId ("byps");
    constexpr std::uint32_t firstMidiControllerIdWithoutIndex = fourCharId ("mcm\0");   // 0x6d636d00, 'mdm*' in JUCE's comment

    /** The title of the parameter for a controller on a channel counted from 0. */
    inline std::string midiControllerTitle (int channel, int controller)
    {
        return "MIDI CC " + std::to_string (channel) + "|" + std::to_string (controller);
    }

    /** Where the MIDI controller parameters stand among a processor's parameterCount
        (which counts them too). They are continuous, not automatable, in the root unit,
        with no units or short title. */
    struct MidiControllerScheme
    {
        int numOwnParameters = 0;
        std::uint32_t firstId = 0;

        static MidiControllerScheme forParameters (int parameterCount, bool parametersByIndex)
        {
            const auto numOwn = parameterCount - numMidiControllerParameters;
            return { numOwn, parametersByIndex ? (std::uint32_t) numOwn : firstMidiControllerIdWithoutIndex };
        }

        std::uint32_t idOf (int channel, int controller) const
        {
            return firstId + (std::uint32_t) (channel * numMidiControllers + controller);
        }
    };

    //==============================================================================
    /** The trailer the wrapper puts behind every state it saves: 8 zero bytes, a value
        tree, the tree's size (64 bits, little-endian), then "JUCEPrivateData"; and states
        crafted from it. */
    namespace trailer
    {
        using Bytes = std::vector<std::uint8_t>;

        inline const std::string marker = "JUCEPrivateData";

        /** The size the trailer records for its tree. */
        inline std::uint64_t treeSize (const Bytes& state)
        {
            const auto sizeAt = state.size() - marker.size() - 8;
            std::uint64_t size = 0;

            for (size_t i = 0; i < 8; ++i)
                size |= (std::uint64_t) state[sizeAt + i] << (8 * i);

            return size;
        }

        /** How many bytes the trailer takes at the end of the state: the zeros, the tree,
            its size and the marker. */
        inline std::size_t length (const Bytes& state)
        {
            return 8 + (std::size_t) treeSize (state) + 8 + marker.size();
        }

        /** The state with JUCE's tree (whose last byte is its child count, 0) given that many
            children, each a one-letter type with nothing in it: 4 bytes each in the block, a
            tree each once JUCE's reader has built them. */
        inline Bytes withSmallChildren (const Bytes& state, std::uint32_t numChildren)
        {
            const auto sizeAt = state.size() - marker.size() - 8;
            const auto treeAt = sizeAt - (size_t) treeSize (state);
            Bytes tree (state.begin() + (std::ptrdiff_t) treeAt, state.begin() + (std::ptrdiff_t) sizeAt);
            tree.back() = 4;                                  // the child count, in four bytes

            for (int i = 0; i < 4; ++i)
                tree.push_back ((std::uint8_t) (numChildren >> (8 * i)));

            tree.reserve (tree.size() + 4 * (size_t) numChildren);

            for (std::uint32_t i = 0; i < numChildren; ++i)
                tree.insert (tree.end(), { 'c', 0, 0, 0 });

            Bytes result (state.begin(), state.begin() + (std::ptrdiff_t) treeAt);
            result.insert (result.end(), tree.begin(), tree.end());

            for (size_t i = 0; i < 8; ++i)
                result.push_back ((std::uint8_t) ((std::uint64_t) tree.size() >> (8 * i)));

            result.insert (result.end(), marker.begin(), marker.end());
            return result;
        }
    }
}

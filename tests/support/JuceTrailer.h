#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** The trailer JUCE's VST3 wrapper puts behind every state it saves: 8 zero bytes, a
    value tree, the tree's size (64 bits, little-endian), then "JUCEPrivateData"; and
    states crafted from it. */
namespace jucetrailer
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

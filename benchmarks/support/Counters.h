#pragma once

#include <cstdint>

/** Per-thread counts of heap allocations, releases and mutex locks, for showing that a
    piece of code on the audio path does none of them.

    Counters.cpp replaces malloc and its companions (which operator new uses too) and
    pthread_mutex_lock (behind std::mutex and juce::CriticalSection) in the executable
    that links it; every shared object of the process, plug-ins included, then calls
    these. Each thread counts for itself, so a measurement on one thread is not
    disturbed by what the plug-in's other threads do meanwhile.
*/
namespace bench
{

struct ThreadCounts
{
    std::uint64_t allocations = 0;   // malloc, calloc, aligned allocations, realloc of a null pointer
    std::uint64_t reallocations = 0; // realloc of a live block
    std::uint64_t releases = 0;      // free of a non-null pointer
    std::uint64_t locks = 0;         // pthread_mutex_lock

    ThreadCounts operator- (const ThreadCounts& other) const noexcept
    {
        return { allocations - other.allocations, reallocations - other.reallocations,
                 releases - other.releases, locks - other.locks };
    }
};

/** What the calling thread has done so far. */
ThreadCounts threadCounts() noexcept;

/** False when the counting functions are not the ones the process uses (for
    instance under a sanitizer, whose allocator comes first). */
bool countersAreActive() noexcept;

} // namespace bench

#pragma once

// What the reliability tests share, whether they drive the built bundles or an adapter
// in this process: memory figures of the process, and threads that start together.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <malloc.h>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define RELIABILITY_UNDER_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define RELIABILITY_UNDER_SANITIZER 1
 #endif
#endif

#ifndef RELIABILITY_UNDER_SANITIZER
 #define RELIABILITY_UNDER_SANITIZER 0
#endif

namespace reliability
{

/** A sanitizer's allocator keeps freed memory in quarantine and answers no allocator
    statistics, so memory figures mean nothing there; its leak check takes over. */
constexpr bool underSanitizer = RELIABILITY_UNDER_SANITIZER != 0;

//==============================================================================
/** The cycles of a repetition test and where its memory is measured. The first
    cycles fill the caches that live as long as the process (the loader's, the
    allocator's, the test plug-in's log capacity); growth counts only after them.
    Each measurement is the lowest figure over the last few cycles before it, so
    memory that is only passing through (a thread of JUCE's still ending) does not
    count, while a leak raises every one of them.
*/
constexpr int warmUpCycles = 100;
constexpr int cyclesPerMeasurement = 10;

/** The two cases of the in-process suites: the test plug-in in the adapter's folder, or nothing. */
struct WrappedCase
{
    bool wrappedIsThere;
    const char* name;
};

inline void PrintTo (const WrappedCase& c, std::ostream* os)    { *os << c.name; }

inline std::string wrappedCaseName (const ::testing::TestParamInfo<WrappedCase>& info)
{
    return info.param.name;
}

inline const WrappedCase wrappedCases[] { { true, "testPlugin" }, { false, "missing" } };

/** Under a sanitizer its leak check, which sees what any one cycle leaves behind, takes
    over from the memory figures, and a cycle costs many times more: fewer serve in the
    test command. RELIABILITY_CYCLES sets another count (scripts/long-runs.sh runs the
    full thousand under the sanitizers); a count below the warm-up is taken as the
    warm-up and one measurement.
*/
inline int totalCycles()
{
    static const int cycles = []
    {
        const auto* setting = std::getenv ("RELIABILITY_CYCLES");
        const auto fromSetting = setting != nullptr ? std::atoi (setting) : 0;
        const auto chosen = fromSetting > 0 ? fromSetting : (underSanitizer ? 200 : 1000);
        return std::max (chosen, warmUpCycles + cyclesPerMeasurement);
    }();

    return cycles;
}

/** glibc hands out no chunk smaller than 32 bytes on a 64-bit machine, so one leaked
    allocation per cycle, however small, adds at least 32 bytes per measured cycle to
    the heap: 28,800 bytes over the 900 measured cycles of a thousand. The heap
    tolerance is half of that.

    Resident memory is the witness for what bypasses the allocator's counts: leaked
    mappings and thread stacks. Small leaked chunks may fill holes in pages that are
    resident anyway, so it need not see a small leak at all; its tolerance of 16 pages
    lies far below the smallest page-sized leak, one page per cycle: 3.6 MB over 900.
*/
inline long long heapTolerance()
{
    const long long measuredCycles = totalCycles() - warmUpCycles;
    return 32 * measuredCycles / 2;
}

constexpr long long residentTolerance = 16 * 4096;

struct MemoryFigures
{
    long long resident = 0;   // bytes of the process in RAM (/proc/self/statm)
    long long heap = 0;       // bytes the allocator has handed out and not had back

    static MemoryFigures measure()
    {
        MemoryFigures figures;

        // Free pages go back to the system first, so that resident memory shows what
        // is in use rather than where the allocator last left its heaps' ends.
        malloc_trim (0);

        long long sizePages = 0, residentPages = 0;
        std::ifstream ("/proc/self/statm") >> sizePages >> residentPages;
        figures.resident = residentPages * (long long) sysconf (_SC_PAGESIZE);

        // All arenas: every thread's allocations count. Blocks in a thread's cache of
        // freed blocks count as in use here; the tests' environment turns that off.
        const auto info = mallinfo2();
        figures.heap = (long long) (info.uordblks + info.hblkhd);
        return figures;
    }

    void keepLowest (const MemoryFigures& other)
    {
        resident = std::min (resident, other.resident);
        heap = std::min (heap, other.heap);
    }
};

inline std::ostream& operator<< (std::ostream& os, const MemoryFigures& figures)
{
    return os << "resident " << figures.resident << " bytes, heap " << figures.heap << " bytes";
}

struct RepetitionFigures
{
    int cycles = 0;   // cycles that ran to their end
    double seconds = 0.0;
    MemoryFigures before, afterWarmUp, afterAll;
};

/** Runs totalCycles cycles (fewer when one fails fatally) and measures memory as
    described above. */
template <typename RunCycle>
RepetitionFigures repeatCycles (RunCycle&& runCycle)
{
    RepetitionFigures figures;
    const auto began = std::chrono::steady_clock::now();
    figures.before = MemoryFigures::measure();

    auto measureInto = [] (MemoryFigures& lowest, bool isFirst)
    {
        const auto now = MemoryFigures::measure();

        if (isFirst)
            lowest = now;
        else
            lowest.keepLowest (now);
    };

    const auto numCycles = totalCycles();

    for (int cycle = 0; cycle < numCycles; ++cycle)
    {
        runCycle (cycle);

        if (::testing::Test::HasFatalFailure())
        {
            ADD_FAILURE() << "stopped in cycle " << cycle;
            break;
        }

        figures.cycles = cycle + 1;

        if (const auto sinceWindow = cycle - (warmUpCycles - cyclesPerMeasurement); sinceWindow >= 0 && cycle < warmUpCycles)
            measureInto (figures.afterWarmUp, sinceWindow == 0);

        if (const auto sinceWindow = cycle - (numCycles - cyclesPerMeasurement); sinceWindow >= 0)
            measureInto (figures.afterAll, sinceWindow == 0);
    }

    figures.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    return figures;
}

/** Prints the figures and, outside sanitizer builds, checks that memory stayed
    within the tolerances after the warm-up. */
inline void expectNoGrowth (const RepetitionFigures& figures, const std::string& what)
{
    std::cout << what << ": " << figures.cycles << " cycles in " << figures.seconds << " s\n"
              << "  before:              " << figures.before << "\n"
              << "  after " << warmUpCycles << " cycles:    " << figures.afterWarmUp << "\n"
              << "  after " << totalCycles() << " cycles:   " << figures.afterAll << "\n"
              << "  growth after warm-up: resident " << figures.afterAll.resident - figures.afterWarmUp.resident
              << " bytes, heap " << figures.afterAll.heap - figures.afterWarmUp.heap << " bytes" << std::endl;

    if (underSanitizer || figures.cycles < totalCycles())
        return;   // a sanitizer build is judged by its leak check at exit

    EXPECT_LE (figures.afterAll.heap - figures.afterWarmUp.heap, heapTolerance()) << what;
    EXPECT_LE (figures.afterAll.resident - figures.afterWarmUp.resident, residentTolerance) << what;
}

//==============================================================================
/** Threads that begin their work at the same moment and are joined at the end. */
class ThreadGroup
{
public:
    ThreadGroup() : gate (opened.get_future().share()) {}

    ~ThreadGroup()
    {
        start();
        join();
    }

    void add (std::function<void()> work)
    {
        threads.emplace_back ([this, work = std::move (work)]
        {
            gate.wait();
            work();
        });
    }

    void start()
    {
        if (! started.exchange (true))
            opened.set_value();
    }

    void join()
    {
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

private:
    std::promise<void> opened;
    std::shared_future<void> gate;
    std::atomic<bool> started { false };
    std::vector<std::thread> threads;
};

/** How much work the thread tests do beside the audio thread, the same in-process and
    through the bundles, so that the two runs of a scenario compare. */
namespace threadwork
{
    constexpr int blockSize = 128;
    constexpr int hostIterations = 2000;
    constexpr int editorReports = 1000;
    constexpr int programSwitches = 400;
    constexpr int stateSaves = 400;
}

/** Lets the other threads wait for the audio thread's first block, so that their work
    overlaps processing for certain; the audio thread keeps going until they are done. */
class AudioRun
{
public:
    void blockDone() noexcept                       { blocks.fetch_add (1); }
    bool shouldKeepProcessing() const noexcept      { return ! finished.load(); }
    void finish() noexcept                          { finished = true; }
    int getBlocks() const noexcept                  { return blocks.load(); }

    void waitForFirstBlock() const
    {
        while (blocks.load() == 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finished { false };
};

/** Runs audioWork on an audio thread of its own, which keeps processing until told to
    finish, while messageThreadWork runs on this thread and each of otherWork on a
    thread of its own; all but the audio thread begin once the first block is done,
    and the audio thread finishes when all the others have. */
inline void runWhileAudioRuns (AudioRun& run, std::function<void()> audioWork, std::function<void()> messageThreadWork,
                               const std::vector<std::function<void()>>& otherWork)
{
    ThreadGroup audio;
    audio.add (std::move (audioWork));

    ThreadGroup others;

    for (auto& work : otherWork)
        others.add ([&run, work] { run.waitForFirstBlock(); work(); });

    audio.start();
    others.start();
    run.waitForFirstBlock();
    messageThreadWork();
    others.join();
    run.finish();
    audio.join();
}

} // namespace reliability

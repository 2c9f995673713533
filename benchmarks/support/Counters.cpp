#include "Counters.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator under its internal names: the replacements below count and
// then hand every request to it, so memory from anywhere in the process stays
// compatible with every release.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void  __libc_free (void*);
}

namespace
{
    // Plain thread-local data of the executable lives in the static TLS block, so
    // touching it never allocates, not even in a thread's first call.
    thread_local bench::ThreadCounts counts;
    std::atomic<bool> allocatorCalled { false };

    using MutexLock = int (*) (pthread_mutex_t*);
    std::atomic<MutexLock> realMutexLock { nullptr };

    MutexLock findRealMutexLock() noexcept
    {
        auto found = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realMutexLock.store (found);
        return found;
    }

    // Resolved before main, while the process has one thread.
    [[maybe_unused]] const auto resolvedAtStart = findRealMutexLock();
}

extern "C"
{
    void* malloc (size_t size)
    {
        ++counts.allocations;
        allocatorCalled.store (true, std::memory_order_relaxed);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        ++counts.allocations;
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, size_t size)
    {
        if (block == nullptr)
            ++counts.allocations;
        else
            ++counts.reallocations;

        return __libc_realloc (block, size);
    }

    void free (void* block)
    {
        if (block != nullptr)
            ++counts.releases;

        __libc_free (block);
    }

    void* memalign (size_t alignment, size_t size)
    {
        ++counts.allocations;
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        ++counts.allocations;
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        ++counts.allocations;
        auto* block = __libc_memalign (alignment, size);

        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        ++counts.locks;
        auto lock = realMutexLock.load (std::memory_order_relaxed);
        return (lock != nullptr ? lock : findRealMutexLock()) (mutex);
    }
}

namespace bench
{

ThreadCounts threadCounts() noexcept
{
    return counts;
}

bool countersAreActive() noexcept
{
    // One allocation through whatever malloc the process binds to tells whether it is ours.
    allocatorCalled.store (false);
    auto* volatile probe = std::malloc (1);
    std::free (probe);
    return allocatorCalled.load() && realMutexLock.load() != nullptr;
}

} // namespace bench

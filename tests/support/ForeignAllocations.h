#pragma once

// Plug-ins written by others (Debian's lsp and DPF plug-ins) leave allocations behind
// when their shared library or their editor toolkit is closed. Under LeakSanitizer,
// what they allocate while a ForeignAllocationsAllowed lives is not taken for a leak of
// ours; everywhere else leaks are checked.

#if defined (__SANITIZE_ADDRESS__)
 #define ADAPTER_TESTS_CHECK_LEAKS 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define ADAPTER_TESTS_CHECK_LEAKS 1
 #endif
#endif

#if ADAPTER_TESTS_CHECK_LEAKS
 #include <sanitizer/lsan_interface.h>
#endif

struct ForeignAllocationsAllowed
{
    ForeignAllocationsAllowed()
    {
       #if ADAPTER_TESTS_CHECK_LEAKS
        __lsan_disable();
       #endif
    }

    ~ForeignAllocationsAllowed()
    {
       #if ADAPTER_TESTS_CHECK_LEAKS
        __lsan_enable();
       #endif
    }

    ForeignAllocationsAllowed (const ForeignAllocationsAllowed&) = delete;
    ForeignAllocationsAllowed& operator= (const ForeignAllocationsAllowed&) = delete;
};

# adapter_take_sanitizer_runtime_from_host (<target>)
#
# A plug-in built under a sanitizer leaves the sanitizer's runtime symbols to the host
# executable that loads it. Linking it with --no-undefined (which JUCE and
# adapter_export_only add to plug-in targets on Linux) would refuse that, so a sanitized
# build lifts it for the target; -z undefs is GNU ld's and lld's. On macOS the compiler
# driver links the sanitizer's runtime, always a shared library there, into every
# module, so nothing is left undefined and nothing needs lifting.
function (adapter_take_sanitizer_runtime_from_host target)
    if (CMAKE_CXX_FLAGS MATCHES "-fsanitize" AND NOT APPLE)
        target_link_options (${target} PRIVATE "LINKER:-z,undefs")
    endif()
endfunction()

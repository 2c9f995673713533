# adapter_take_sanitizer_runtime_from_host (<target>)
#
# A plug-in built under a sanitizer leaves the sanitizer's runtime symbols to the host
# executable that loads it. Linking it with --no-undefined (which JUCE adds to its
# plug-in targets) would refuse that, so a sanitized build lifts it for the target.
function (adapter_take_sanitizer_runtime_from_host target)
    if (CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        target_link_options (${target} PRIVATE "LINKER:-z,undefs")
    endif()
endfunction()

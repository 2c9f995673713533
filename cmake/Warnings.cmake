# adapter_warnings: the warnings our own code is compiled with; a target links it
# privately. JUCE's plug-in targets take JUCE's recommended warnings instead
# (adapter_add_juce_plugin).

add_library (adapter_warnings INTERFACE)

if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options (adapter_warnings INTERFACE -Wall -Wextra -Wshadow)
endif()

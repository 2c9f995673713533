# juce_common: one static library of JUCE's modules for the tests and tools that host
# plug-ins themselves (JUCE's VST 2 and VST3 hosting, audio formats, graphics). Every
# such program links it, and compiles with the headers, definitions and codecs it
# carries, so JUCE is compiled for all of them once.

set (ADAPTER_COMMON_JUCE_MODULES
     juce::juce_audio_basics
     juce::juce_audio_formats
     juce::juce_audio_processors
     juce::juce_core
     juce::juce_data_structures
     juce::juce_events
     juce::juce_graphics
     juce::juce_gui_basics
     juce::juce_gui_extra)

add_library (juce_common STATIC EXCLUDE_FROM_ALL)
target_link_libraries (juce_common
    PRIVATE ${ADAPTER_COMMON_JUCE_MODULES}
    PUBLIC  vst2_headers juce::juce_recommended_config_flags)
# Debian's JUCE takes its image codecs from the system libraries.
if (TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries (juce_common PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

target_compile_definitions (juce_common PUBLIC
    ${ADAPTER_JUCE_OPTIONS}
    ${ADAPTER_JUCE_VST2_HOSTING}
    JUCE_PLUGINHOST_VST3=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_STANDALONE_APPLICATION=1)

adapter_carry_compile_usage (juce_common juce_common ${ADAPTER_COMMON_JUCE_MODULES})

# Debian's JUCE takes FLAC, PNG and JPEG from the system rather than from its own
# copies, and leaves linking them to whoever uses its audio formats and graphics.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (JUCE_COMMON_CODECS REQUIRED IMPORTED_TARGET flac libpng libjpeg)
    target_link_libraries (juce_common INTERFACE $<LINK_ONLY:PkgConfig::JUCE_COMMON_CODECS>)
endif()

# juce_common: one static library of JUCE's modules for the tests and tools that host
# plug-ins themselves (JUCE's VST 2 and VST3 hosting, audio formats, graphics). Every
# such executable links it with adapter_use_juce_common, so JUCE is compiled for all
# of them once.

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
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    VST_LOGGING=0
    JUCE_STANDALONE_APPLICATION=1)

function (adapter_use_juce_common target)
    target_link_libraries (${target} PRIVATE juce_common)
    foreach (module IN LISTS ADAPTER_COMMON_JUCE_MODULES)
        target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:juce_common,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:juce_common,COMPILE_DEFINITIONS>)
endfunction()

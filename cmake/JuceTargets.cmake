# What this project's JUCE targets share: the JUCE options, the plug-ins' helper
# adapter_add_juce_plugin and adapter_carry_compile_usage for the libraries that
# tests and tools compile against without compiling JUCE again.

# adapter_add_juce_plugin (<target> FORMATS VST3|VST [HOSTS_VST2]
#                          <juce_add_plugin arguments that differ>...
#                          [SOURCES <file>...] [MODULES <JUCE module>...]
#                          [LIBRARIES <library>...] [DEFINITIONS <definition>...])
#
# A JUCE plug-in of this project: the shared-code target <target> and its module
# <target>_VST3 or <target>_VST, made by juce_add_plugin with what they all share.
#
#   - the maker's company fields and manufacturer code, unless the caller names a
#     company of its own (COMPANY_NAME, and only the COMPANY_* fields it passes) or a
#     PLUGIN_MANUFACTURER_CODE; no MIDI input unless NEEDS_MIDI_INPUT TRUE; an effect
#     without MIDI output or keyboard focus that is never copied after the build;
#   - ADAPTER_JUCE_OPTIONS and JUCE's recommended configuration and warning flags;
#     with HOSTS_VST2 the VST 2 hosting of ADAPTER_JUCE_VST2_HOSTING (and no other);
#   - a VST 2 plug-in or VST 2 host compiles JUCE's VST 2 code against the corrected
#     VST 2 header (vst2_headers);
#   - the module exports its format's entry points alone (adapter_export_only) and
#     leaves a sanitizer's runtime to its host; a VST3 module compiles the corrected
#     VST3 wrapper (vst3_use_corrected_wrapper).
#
#   SOURCES      the plug-in's own sources
#   MODULES      JUCE modules beyond ADAPTER_PLUGIN_JUCE_MODULES
#   LIBRARIES    further libraries of the shared code (private)
#   DEFINITIONS  further compile definitions (public: the module is compiled with them too)

# What every JUCE target of this project is built with, the plug-ins here and
# juce_common (JuceCommon.cmake): no web browser, no network, no splash screen, no
# usage report; and in a debug build no "JUCE v..." line on stderr from each loaded
# copy of JUCE, which would land in a host's output and before vst3-host's one line.
set (ADAPTER_JUCE_OPTIONS
     JUCE_WEB_BROWSER=0
     JUCE_USE_CURL=0
     JUCE_DISPLAY_SPLASH_SCREEN=0
     JUCE_REPORT_APP_USAGE=0
     $<$<CONFIG:Debug>:JUCE_DISABLE_JUCE_VERSION_PRINTING=1>)

# JUCE's VST 2 hosting, for the adapters and for juce_common, each of which says
# whether it hosts VST3 as well. JUCE's VST 2 hosting would log every load to the
# host's console; the adapter logs nothing.
set (ADAPTER_JUCE_VST2_HOSTING
     JUCE_PLUGINHOST_VST=1
     JUCE_PLUGINHOST_AU=0
     JUCE_PLUGINHOST_LADSPA=0
     JUCE_PLUGINHOST_LV2=0
     VST_LOGGING=0)

set (ADAPTER_PLUGIN_JUCE_MODULES
     juce::juce_audio_basics
     juce::juce_audio_processors
     juce::juce_core
     juce::juce_data_structures
     juce::juce_events
     juce::juce_graphics
     juce::juce_gui_basics)

function (adapter_add_juce_plugin target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "HOSTS_VST2" "FORMATS" "SOURCES;MODULES;LIBRARIES;DEFINITIONS")
    if (NOT arg_FORMATS MATCHES "^(VST3|VST)$")
        message (FATAL_ERROR "adapter_add_juce_plugin (${target}): FORMATS is VST3 or VST, not '${arg_FORMATS}'")
    endif()

    set (pluginArguments ${arg_UNPARSED_ARGUMENTS})
    if (NOT "COMPANY_NAME" IN_LIST pluginArguments)
        list (APPEND pluginArguments
              COMPANY_NAME    "${ADAPTER_MANUFACTURER}"
              COMPANY_WEBSITE "${ADAPTER_MANUFACTURER_SITE}"
              COMPANY_EMAIL   "${ADAPTER_MANUFACTURER_EMAIL}")
    endif()
    if (NOT "PLUGIN_MANUFACTURER_CODE" IN_LIST pluginArguments)
        list (APPEND pluginArguments PLUGIN_MANUFACTURER_CODE "${ADAPTER_MANUFACTURER_CODE}")
    endif()
    if (NOT "NEEDS_MIDI_INPUT" IN_LIST pluginArguments)
        list (APPEND pluginArguments NEEDS_MIDI_INPUT FALSE)
    endif()

    juce_add_plugin (${target}
        ${pluginArguments}
        FORMATS                      ${arg_FORMATS}
        IS_SYNTH                     FALSE
        NEEDS_MIDI_OUTPUT            FALSE
        IS_MIDI_EFFECT               FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS  FALSE
        COPY_PLUGIN_AFTER_BUILD      FALSE)

    set (definitions ${ADAPTER_JUCE_OPTIONS} JUCE_VST3_CAN_REPLACE_VST2=0)
    set (publicLibraries juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
    if (arg_HOSTS_VST2)
        list (APPEND definitions ${ADAPTER_JUCE_VST2_HOSTING} JUCE_PLUGINHOST_VST3=0)
    endif()
    if (arg_HOSTS_VST2 OR arg_FORMATS STREQUAL "VST")
        list (PREPEND publicLibraries vst2_headers)
    endif()

    # The modules in name order, whichever the caller adds.
    set (modules ${ADAPTER_PLUGIN_JUCE_MODULES} ${arg_MODULES})
    list (SORT modules)

    target_sources (${target} PRIVATE ${arg_SOURCES})
    target_compile_definitions (${target} PUBLIC ${definitions} ${arg_DEFINITIONS})
    target_link_libraries (${target}
        PRIVATE ${modules} ${arg_LIBRARIES}
        PUBLIC  ${publicLibraries})

    set (module ${target}_${arg_FORMATS})
    if (arg_FORMATS STREQUAL "VST3")
        adapter_export_only (${module} ${ADAPTER_VST3_ENTRY_POINTS})
    elseif (APPLE)
        # The VST 2 entry point and JUCE's older alias of it: "main_macho" on macOS,
        # "main" elsewhere.
        adapter_export_only (${module} VSTPluginMain main_macho)
    else()
        adapter_export_only (${module} VSTPluginMain main)
    endif()
    adapter_take_sanitizer_runtime_from_host (${module})
    if (arg_FORMATS STREQUAL "VST3")
        vst3_use_corrected_wrapper (${module})
    endif()
endfunction()

# adapter_carry_compile_usage (<target> <library> <JUCE module>...)
#
# Lets whatever links <target> compile against <library>, a static library holding
# JUCE's modules, as <library> itself was compiled: the modules' headers and
# definitions and <library>'s own, without linking the modules, whose sources would
# then be compiled once more. <target> is <library> or an INTERFACE library that
# links it.
function (adapter_carry_compile_usage target library)
    foreach (module IN LISTS ARGN)
        target_include_directories (${target} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions (${target} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_include_directories (${target} INTERFACE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} INTERFACE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

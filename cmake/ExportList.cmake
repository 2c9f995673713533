# adapter_export_only (<target> <symbol>...)
#
# Lets a plug-in module export the given C symbols and nothing else, and refuses
# undefined symbols at link time. JUCE hides its own symbols already; the export list
# also hides the standard library's template instances that -fvisibility=hidden leaves
# visible, which a second JUCE in the host process would otherwise bind to. A symbol
# may end in '*' (a prefix).
#
# On Linux: a version script (GNU ld, gold and lld) and --no-undefined. On macOS: ld64's
# exported-symbols list, whose names carry the underscore that Mach-O puts before every
# C symbol; ld64 refuses undefined symbols by default.
#
# ADAPTER_VST3_ENTRY_POINTS: what a VST3 bundle exports on this platform (the functions
# that JUCE's VST3 wrapper defines for it).

if (APPLE)
    set (ADAPTER_VST3_ENTRY_POINTS GetPluginFactory bundleEntry bundleExit)
else()
    set (ADAPTER_VST3_ENTRY_POINTS GetPluginFactory ModuleEntry ModuleExit)
endif()

function (adapter_export_only target)
    set (exportDir "${CMAKE_CURRENT_BINARY_DIR}/exports")

    if (APPLE)
        list (TRANSFORM ARGN PREPEND "_" OUTPUT_VARIABLE symbols)
        list (JOIN symbols "\n" content)
        set (exportFile "${exportDir}/${target}.exp")
        set (linkOptions "LINKER:-exported_symbols_list,${exportFile}")
    else()
        list (JOIN ARGN ";\n        " symbols)
        set (content "{\n    global:\n        ${symbols};\n    local:\n        *;\n};")
        set (exportFile "${exportDir}/${target}.map")
        set (linkOptions "LINKER:--version-script=${exportFile}" "LINKER:--no-undefined")
    endif()

    # Rewritten only when its content changes, so a new configuration relinks nothing.
    file (CONFIGURE OUTPUT "${exportFile}" CONTENT "${content}\n" @ONLY)
    target_link_options (${target} PRIVATE ${linkOptions})
    set_property (TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exportFile}")
endfunction()

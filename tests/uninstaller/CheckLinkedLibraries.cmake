# Checks that the uninstaller executable depends on the system only: on Linux
# the GNU Objective-C runtime and the C library (the framework layer is linked in
# statically), on macOS the four frameworks, libobjc and libSystem. It also
# checks that no adapter or JUCE code was linked in statically.
#   -DBINARY=<executable>  and  -DREADELF=<readelf> -DNM=<nm>  or  -DOTOOL=<otool> -DMIN_MACOS=<minimum>

if (NOT EXISTS "${BINARY}")
    message (FATAL_ERROR "No executable at ${BINARY}")
endif()

function (run outputVariable)
    execute_process (COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "'${ARGN}' failed (${result}): ${errors}")
    endif()

    set (${outputVariable} "${output}" PARENT_SCOPE)
endfunction()

# Every dependency must match one of the allowed patterns, and each allowed
# pattern must be matched, so a parse that finds nothing cannot pass.
function (checkDependencies dependencies)
    set (allowed ${ARGN})
    set (unmatched ${allowed})

    foreach (dependency IN LISTS dependencies)
        set (isAllowed FALSE)

        foreach (pattern IN LISTS allowed)
            if (dependency MATCHES "${pattern}")
                set (isAllowed TRUE)
                list (REMOVE_ITEM unmatched "${pattern}")
            endif()
        endforeach()

        if (NOT isAllowed)
            message (FATAL_ERROR "${BINARY} depends on ${dependency}, which is not a system library it may use")
        endif()
    endforeach()

    if (unmatched)
        message (FATAL_ERROR "${BINARY} lacks a dependency matching ${unmatched}; found: ${dependencies}")
    endif()
endfunction()

if (OTOOL)
    run (loadCommands "${OTOOL}" -L "${BINARY}")
    string (REGEX MATCHALL "\n[ \t]+[^ \t\n]+" dependencies "${loadCommands}")
    list (TRANSFORM dependencies STRIP)

    checkDependencies ("${dependencies}"
        "^/System/Library/Frameworks/Cocoa\\.framework/"
        "^/System/Library/Frameworks/AppKit\\.framework/"
        "^/System/Library/Frameworks/Foundation\\.framework/"
        "^/System/Library/Frameworks/AppleScriptObjC\\.framework/"
        "^/usr/lib/libobjc\\.A\\.dylib$"
        "^/usr/lib/libSystem\\.B\\.dylib$")

    run (allLoadCommands "${OTOOL}" -l "${BINARY}")

    string (REPLACE "." "\\." minimum "${MIN_MACOS}")
    if (NOT allLoadCommands MATCHES "(LC_VERSION_MIN_MACOSX[^\n]*\n([^\n]*\n)*[ \t]*version ${minimum}\n)|(minos ${minimum}\n)")
        message (FATAL_ERROR "${BINARY} is not built for macOS ${MIN_MACOS} or later")
    endif()

    run (header "${OTOOL}" -hv "${BINARY}")

    if (NOT header MATCHES "X86_64")
        message (FATAL_ERROR "${BINARY} is not an x86-64 executable:\n${header}")
    endif()

    set (symbolLister nm)
else()
    run (dynamicSection "${READELF}" --dynamic --wide "${BINARY}")
    string (REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" needed "${dynamicSection}")
    list (TRANSFORM needed REPLACE ".*\\[([^]]+)\\]" "\\1")

    checkDependencies ("${needed}"
        "^libobjc\\.so(\\.[0-9]+)*$"
        "^libc\\.so\\.[0-9]+$")

    set (symbolLister "${NM}")
endif()

# What main calls must be found among the symbols, or the listing proves nothing.
run (symbols "${symbolLister}" "${BINARY}")

if (NOT symbols MATCHES "[ \t]_?main\n" OR NOT symbols MATCHES "_?NSApplicationMain\n")
    message (FATAL_ERROR "The symbols of ${BINARY} do not show main and NSApplicationMain:\n${symbols}")
endif()

string (REGEX MATCHALL "[^\n]*(juce|Juce|JUCE|AdapterAudioProcessor|GetPluginFactory|VSTPluginMain|Steinberg)[^\n]*" adapterSymbols "${symbols}")

if (adapterSymbols)
    message (FATAL_ERROR "${BINARY} holds adapter or JUCE code:\n${adapterSymbols}")
endif()

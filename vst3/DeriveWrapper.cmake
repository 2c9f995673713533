# Derives the VST3 wrapper that every VST3 bundle compiles from Debian's JUCE: each
# file of corrections holds one or more changes, each the exact lines of JUCE it
# expects ("@@ expected") and what takes their place ("@@ replacement"); the lines
# before the first change say why. Fails the configuration when JUCE's file no longer
# holds a change's lines exactly once, so that a new JUCE release cannot slip past the
# corrections unnoticed.
#
# In:  JUCE_WRAPPER (juce_VST3_Wrapper.cpp), CORRECTIONS (files, applied in order),
#      OUTPUT_FILE (the corrected copy; rewritten only when it changes)

set (expectedMarker "@@ expected\n")
set (replacementMarker "@@ replacement\n")

# Replaces the one occurrence of 'expected' in the wrapper's text.
function (vst3_replace_once correction expected replacement)
    string (FIND "${wrapper}" "${expected}" first)
    string (FIND "${wrapper}" "${expected}" last REVERSE)

    if (first EQUAL -1)
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: expected lines not found in ${JUCE_WRAPPER}:\n${expected}")
    endif()

    if (NOT first EQUAL last)
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: expected lines found more than once in ${JUCE_WRAPPER}:\n${expected}")
    endif()

    string (LENGTH "${expected}" expectedLength)
    string (SUBSTRING "${wrapper}" 0 ${first} before)
    math (EXPR afterStart "${first} + ${expectedLength}")
    string (SUBSTRING "${wrapper}" ${afterStart} -1 after)
    set (wrapper "${before}${replacement}${after}" PARENT_SCOPE)
endfunction()

# Splits off the text up to the next marker (or the end) from 'rest'.
macro (vst3_take_until marker outVar)
    string (FIND "${rest}" "${marker}" markerAt)

    if (markerAt EQUAL -1)
        set (${outVar} "${rest}")
        set (rest "")
    else()
        string (SUBSTRING "${rest}" 0 ${markerAt} ${outVar})
        string (LENGTH "${marker}" markerLength)
        math (EXPR restStart "${markerAt} + ${markerLength}")
        string (SUBSTRING "${rest}" ${restStart} -1 rest)
    endif()
endmacro()

file (READ "${JUCE_WRAPPER}" wrapper)
string (REPLACE "\r\n" "\n" wrapper "${wrapper}")

foreach (correctionFile IN LISTS CORRECTIONS)
    get_filename_component (correction "${correctionFile}" NAME_WE)
    file (READ "${correctionFile}" rest)

    vst3_take_until ("${expectedMarker}" why)

    if (rest STREQUAL "")
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: no \"@@ expected\" lines in ${correctionFile}")
    endif()

    while (NOT rest STREQUAL "")
        vst3_take_until ("${replacementMarker}" expected)

        if (expected STREQUAL "" OR markerAt EQUAL -1)
            message (FATAL_ERROR "VST3 wrapper correction ${correction}: a change without expected lines or without a replacement in ${correctionFile}")
        endif()

        vst3_take_until ("${expectedMarker}" replacement)
        vst3_replace_once ("${correction}" "${expected}" "${replacement}")
    endwhile()
endforeach()

string (PREPEND wrapper "// Derived at configure time from ${JUCE_WRAPPER} with the corrections in vst3/corrections; do not edit.\n")
file (WRITE "${OUTPUT_FILE}.new" "${wrapper}")
file (COPY_FILE "${OUTPUT_FILE}.new" "${OUTPUT_FILE}" ONLY_IF_DIFFERENT)
file (REMOVE "${OUTPUT_FILE}.new")

# Derives the VST3 wrapper that every VST3 bundle compiles from Debian's JUCE: each
# file of corrections holds one or more changes, each the exact lines of JUCE it
# expects ("@@ expected") and what takes their place ("@@ replacement"); the lines
# before the first change say why. A change applies to juce_VST3_Wrapper.cpp unless a
# line "@@ file <name>" before it names another of the files given in JUCE_FILES; that
# name holds for the correction's following changes. Fails the configuration when a
# file of JUCE no longer holds a change's lines exactly once, so that a new JUCE release
# cannot slip past the corrections unnoticed.
#
# In:  JUCE_WRAPPER (juce_VST3_Wrapper.cpp), JUCE_FILES (further files of JUCE that
#      corrections may change, the headers the wrapper includes), CORRECTIONS (files,
#      applied in order), OUTPUT_FILE (the corrected wrapper; each further file that a
#      correction changes is written beside it under its own name; each is rewritten only
#      when it changes)

set (expectedMarker "@@ expected\n")
set (replacementMarker "@@ replacement\n")
set (fileMarker "@@ file ")

# Included more than once in a scope, it starts afresh each time.
get_filename_component (wrapperName "${JUCE_WRAPPER}" NAME)
set (derivedNames)

foreach (juceFile IN ITEMS "${JUCE_WRAPPER}" LISTS JUCE_FILES)
    get_filename_component (name "${juceFile}" NAME)
    list (APPEND derivedNames "${name}")
    set (derived_${name}_source "${juceFile}")
    unset (derived_${name}_text)
    unset (derived_${name}_changed)
endforeach()

# The text of one derived file, read from JUCE when a correction first names it.
macro (vst3_open_file name)
    if (NOT DEFINED derived_${name}_source)
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: '${name}' is none of the files it may change (${derivedNames})")
    endif()

    if (NOT DEFINED derived_${name}_text)
        file (READ "${derived_${name}_source}" derived_${name}_text)
        string (REPLACE "\r\n" "\n" derived_${name}_text "${derived_${name}_text}")
    endif()
endmacro()

# Replaces the one occurrence of 'expected' in the text of the file 'name'.
function (vst3_replace_once correction name expected replacement)
    set (text "${derived_${name}_text}")
    string (FIND "${text}" "${expected}" first)
    string (FIND "${text}" "${expected}" last REVERSE)

    if (first EQUAL -1)
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: expected lines not found in ${derived_${name}_source}:\n${expected}")
    endif()

    if (NOT first EQUAL last)
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: expected lines found more than once in ${derived_${name}_source}:\n${expected}")
    endif()

    string (LENGTH "${expected}" expectedLength)
    string (SUBSTRING "${text}" 0 ${first} before)
    math (EXPR afterStart "${first} + ${expectedLength}")
    string (SUBSTRING "${text}" ${afterStart} -1 after)
    set (derived_${name}_text "${before}${replacement}${after}" PARENT_SCOPE)
endfunction()

# Splits off the text up to the nearest of the markers (or the end) from 'rest'; the
# marker found is left in 'markerFound' (empty at the end) and taken off 'rest'.
macro (vst3_take_until outVar)
    set (markerAt -1)
    set (markerFound "")

    foreach (marker IN ITEMS ${ARGN})
        string (FIND "${rest}" "${marker}" at)

        if (NOT at EQUAL -1 AND (markerAt EQUAL -1 OR at LESS markerAt))
            set (markerAt ${at})
            set (markerFound "${marker}")
        endif()
    endforeach()

    if (markerAt EQUAL -1)
        set (${outVar} "${rest}")
        set (rest "")
    else()
        string (SUBSTRING "${rest}" 0 ${markerAt} ${outVar})
        string (LENGTH "${markerFound}" markerLength)
        math (EXPR restStart "${markerAt} + ${markerLength}")
        string (SUBSTRING "${rest}" ${restStart} -1 rest)
    endif()
endmacro()

# Takes the file name behind a "@@ file " marker off 'rest' into 'fileName'.
macro (vst3_take_file_name)
    string (FIND "${rest}" "\n" lineEnd)

    if (lineEnd EQUAL -1)
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: a \"@@ file\" line without changes in ${correctionFile}")
    endif()

    string (SUBSTRING "${rest}" 0 ${lineEnd} fileName)
    string (STRIP "${fileName}" fileName)
    math (EXPR restStart "${lineEnd} + 1")
    string (SUBSTRING "${rest}" ${restStart} -1 rest)
    vst3_open_file ("${fileName}")
endmacro()

vst3_open_file ("${wrapperName}")

foreach (correctionFile IN LISTS CORRECTIONS)
    get_filename_component (correction "${correctionFile}" NAME_WE)
    file (READ "${correctionFile}" rest)
    set (fileName "${wrapperName}")

    vst3_take_until (why "${expectedMarker}" "${fileMarker}")

    if (rest STREQUAL "")
        message (FATAL_ERROR "VST3 wrapper correction ${correction}: no \"@@ expected\" lines in ${correctionFile}")
    endif()

    while (NOT rest STREQUAL "")
        if (markerFound STREQUAL fileMarker)
            vst3_take_file_name()
            vst3_take_until (between "${expectedMarker}" "${fileMarker}")

            if (NOT between MATCHES "^[ \t\n]*$" OR NOT markerFound STREQUAL expectedMarker)
                message (FATAL_ERROR "VST3 wrapper correction ${correction}: a \"@@ file\" line not followed by \"@@ expected\" lines in ${correctionFile}")
            endif()
        endif()

        vst3_take_until (expected "${replacementMarker}")

        if (expected STREQUAL "" OR markerAt EQUAL -1)
            message (FATAL_ERROR "VST3 wrapper correction ${correction}: a change without expected lines or without a replacement in ${correctionFile}")
        endif()

        vst3_take_until (replacement "${expectedMarker}" "${fileMarker}")
        vst3_replace_once ("${correction}" "${fileName}" "${expected}" "${replacement}")
        set (derived_${fileName}_changed TRUE)
    endwhile()
endforeach()

get_filename_component (outputFolder "${OUTPUT_FILE}" DIRECTORY)

foreach (name IN LISTS derivedNames)
    if (name STREQUAL wrapperName)
        set (output "${OUTPUT_FILE}")
    elseif (derived_${name}_changed)
        set (output "${outputFolder}/${name}")
    else()
        continue()
    endif()

    set (text "// Derived at configure time from ${derived_${name}_source} with the corrections in vst3/corrections; do not edit.\n${derived_${name}_text}")
    file (WRITE "${output}.new" "${text}")
    file (COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
    file (REMOVE "${output}.new")
endforeach()

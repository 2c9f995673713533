# Derives the VST 2 interface header that every JUCE target compiles against from
# Debian's FST header: placeholders get their real values from Vst2Values.txt and
# the structure layouts that FST guesses are corrected. Fails the configuration when
# JUCE's VST 2 code uses a symbol that is still a placeholder.
#
# In:  FST_HEADER (fst.h), VALUES_FILE, JUCE_VST2_SOURCES (files scanned for Vst2::
#      symbols), OUTPUT_DIR (receives pluginterfaces/vst2.x/{aeffect,aeffectx,fst}.h)

function (vst2_placeholder_macros symbol outVar)
    set (candidates)
    if (symbol MATCHES "^audioMaster(.+)$")
        list (APPEND candidates "FST_HOST_OPCODE_UNKNOWN(${CMAKE_MATCH_1})")
    elseif (symbol MATCHES "^eff(.+)$")
        list (APPEND candidates "FST_EFFECT_OPCODE_UNKNOWN(${CMAKE_MATCH_1})")
    elseif (symbol MATCHES "^kSpeaker(.+)$")
        list (APPEND candidates "FST_SPEAKER_UNKNOWN(${CMAKE_MATCH_1})")
    elseif (symbol MATCHES "^kPlugCateg(.+)$")
        list (APPEND candidates "FST_EFFECT_CATEGORY_UNKNOWN(${CMAKE_MATCH_1})")
    elseif (symbol MATCHES "^kVst(.+)$")
        list (APPEND candidates "FST_CONSTANT_UNKNOWN(${CMAKE_MATCH_1})" "FST_FLAG_UNKNOWN(${CMAKE_MATCH_1})")
    endif()
    set (${outVar} "${candidates}" PARENT_SCOPE)
endfunction()

function (vst2_symbol_for_placeholder kind name outVar)
    set (prefixes HOST_OPCODE audioMaster EFFECT_OPCODE eff SPEAKER kSpeaker
                  EFFECT_CATEGORY kPlugCateg CONSTANT kVst FLAG kVst)
    list (FIND prefixes "${kind}" at)
    if (at EQUAL -1)
        set (${outVar} "${name}" PARENT_SCOPE)
    else()
        math (EXPR at "${at} + 1")
        list (GET prefixes ${at} prefix)
        set (${outVar} "${prefix}${name}" PARENT_SCOPE)
    endif()
endfunction()

# Replaces the exact text 'old' in the header; anything else is an error, so
# that a new FST release cannot slip past the corrections unnoticed.
function (vst2_replace_once old new)
    string (FIND "${header}" "${old}" at)
    if (at EQUAL -1)
        message (FATAL_ERROR "VST 2 header correction: FST text not found:\n${old}")
    endif()
    string (REPLACE "${old}" "${new}" header "${header}")
    set (header "${header}" PARENT_SCOPE)
endfunction()

file (READ "${FST_HEADER}" header)

# 1. Placeholder values.
file (STRINGS "${VALUES_FILE}" rows REGEX "^[A-Za-z]")
foreach (row IN LISTS rows)
    string (REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+(.+)$" _ "${row}")
    set (symbol "${CMAKE_MATCH_1}")
    string (STRIP "${CMAKE_MATCH_2}" value)
    vst2_placeholder_macros ("${symbol}" candidates)
    set (found FALSE)
    foreach (macroCall IN LISTS candidates)
        string (FIND "${header}" "${macroCall}" at)
        if (NOT at EQUAL -1)
            string (REPLACE "${macroCall}" "${symbol} = ${value}" header "${header}")
            set (found TRUE)
        endif()
    endforeach()
    if (NOT found)
        message (FATAL_ERROR "Vst2Values.txt: ${symbol} is not a placeholder in ${FST_HEADER}")
    endif()
endforeach()

# 2. Structure layouts.
# The speaker arrangement holds eight speakers in its declared size; JUCE allocates
# extra speakers beyond those eight only.
vst2_replace_once ("t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];")
vst2_replace_once ("t_fstEvent*events[];" "t_fstEvent*events[2];")

# Time info: the SMPTE fields follow the time signature; there are no fields in between.
string (FIND "${header}" "  int FST_UNKNOWN(currentBar)" timeStart)
string (FIND "${header}" "} FST_UNKNOWN(t_fstTimeInfo);" timeEnd)
if (timeStart EQUAL -1 OR timeEnd EQUAL -1)
    message (FATAL_ERROR "VST 2 header correction: VstTimeInfo not found in ${FST_HEADER}")
endif()
math (EXPR timeLength "${timeEnd} - ${timeStart}")
string (SUBSTRING "${header}" ${timeStart} ${timeLength} oldTimeFields)
vst2_replace_once ("${oldTimeFields}"
"  int smpteOffset;
  int smpteFrameRate;
  int samplesToNextClock;
  int flags;
")

vst2_replace_once ("  char shortLabel[8];\n} FST_UNKNOWN(t_fstPinProperties);"
                   "  char shortLabel[8];\n  char future[48];\n} FST_UNKNOWN(t_fstPinProperties);")

vst2_replace_once ("  FST_UNKNOWN(short) noteLength;
  FST_UNKNOWN(short) noteOffset;
  FST_UNKNOWN(short) detune;
  FST_UNKNOWN(short) noteOffVelocity;
  unsigned char midiData[4]; /* @0x18 */
  FST_UNKNOWN(short) reserved1;
  FST_UNKNOWN(short) reserved2;"
"  int noteLength;
  int noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;")

vst2_replace_once ("  FST_UNKNOWN(t_fstPtrInt) flags; /* ?? */"
                   "  t_fstInt32 flags;")
vst2_replace_once ("  FST_UNKNOWN(t_fstInt32) FST_UNKNOWN(initialDelay); /* ??; latency in samples */
  char _pad2[8];

  float float1;"
"  t_fstInt32 initialDelay;
  t_fstInt32 realQualities;
  t_fstInt32 offQualities;
  float ioRatio;")
vst2_replace_once ("  AEffectProcessDoubleProc processDoubleReplacing;\n} FST_UNKNOWN(t_fstEffect);"
                   "  AEffectProcessDoubleProc processDoubleReplacing;\n  char future[56];\n} FST_UNKNOWN(t_fstEffect);")

# FST's reminders to itself are not ours to print in every build.
string (REGEX REPLACE "#if defined\\(__GNUC__\\) \\|\\| defined\\(__clang__\\)\n# warning [^\n]*\n#endif\n" "" header "${header}")

# 3. No placeholder that JUCE's VST 2 code uses may remain.
string (FIND "${header}" "typedef enum {" enumsStart)
string (SUBSTRING "${header}" ${enumsStart} -1 declarations)
string (REGEX MATCHALL "FST_[A-Z_]+_UNKNOWN\\([A-Za-z0-9_]+\\)" leftovers "${declarations}")
set (juceText "")
foreach (source IN LISTS JUCE_VST2_SOURCES)
    file (READ "${source}" sourceText)
    string (APPEND juceText "${sourceText}")
endforeach()
set (stillPlaceholders)
foreach (leftover IN LISTS leftovers)
    string (REGEX MATCH "^FST_([A-Z_]+)_UNKNOWN\\(([A-Za-z0-9_]+)\\)$" _ "${leftover}")
    vst2_symbol_for_placeholder ("${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" symbol)
    string (REGEX MATCH "Vst2::${symbol}[^A-Za-z0-9_]" used "${juceText}")
    if (used)
        list (APPEND stillPlaceholders "${symbol}")
    endif()
endforeach()
if (stillPlaceholders)
    list (JOIN stillPlaceholders ", " names)
    message (FATAL_ERROR "JUCE's VST 2 code uses FST placeholders without a value in Vst2Values.txt: ${names}")
endif()

string (PREPEND header "/* Derived at configure time from ${FST_HEADER}; do not edit. */\n")
set (outDir "${OUTPUT_DIR}/pluginterfaces/vst2.x")
file (WRITE "${outDir}/fst.h.new" "${header}")
file (COPY_FILE "${outDir}/fst.h.new" "${outDir}/fst.h" ONLY_IF_DIFFERENT)
file (REMOVE "${outDir}/fst.h.new")
foreach (name aeffect.h aeffectx.h)
    file (WRITE "${outDir}/${name}.new" "#pragma once\n#define FST2VST 1\n#define ADAPTER_VST2_HEADER_CORRECTED 1\n#include \"fst.h\"\n")
    file (COPY_FILE "${outDir}/${name}.new" "${outDir}/${name}" ONLY_IF_DIFFERENT)
    file (REMOVE "${outDir}/${name}.new")
endforeach()

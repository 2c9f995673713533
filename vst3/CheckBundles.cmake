# Test: every VST3 bundle of this build compiles the corrected wrapper, and none JUCE's
# own juce_audio_plugin_client_VST3.cpp. Reads the objects of Ninja's build graph.
# In: MAKE_PROGRAM (ninja), BUILD_DIR.

execute_process (COMMAND "${MAKE_PROGRAM}" -C "${BUILD_DIR}" -t targets all
                 OUTPUT_VARIABLE targets RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "ninja -t targets failed")
endif()

string (REGEX MATCHALL "[^\n]*_VST3\\.dir/[^\n]*juce_audio_plugin_client_VST3\\.cpp\\.o" originals "${targets}")
if (originals)
    list (JOIN originals "\n" lines)
    message (FATAL_ERROR "VST3 bundles that compile JUCE's own wrapper:\n${lines}")
endif()

string (REGEX MATCHALL "[A-Za-z0-9_]+_VST3\\.dir/" bundleFolders "${targets}")
list (REMOVE_DUPLICATES bundleFolders)
if (NOT bundleFolders)
    message (FATAL_ERROR "No VST3 bundle in ${BUILD_DIR}")
endif()

foreach (folder IN LISTS bundleFolders)
    string (REGEX MATCH "/${folder}[^\n]*vst3/juce_VST3_Wrapper\\.cpp\\.o" corrected "${targets}")
    if (NOT corrected)
        message (FATAL_ERROR "${folder}: no object of the corrected VST3 wrapper")
    endif()
    message (STATUS "${folder}: the corrected wrapper")
endforeach()

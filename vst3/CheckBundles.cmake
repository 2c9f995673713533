# Test: every VST3 bundle of this build compiles the corrected wrapper, and none JUCE's
# own juce_audio_plugin_client_VST3.cpp. Reads the objects of Ninja's build graph.
# In: MAKE_PROGRAM (ninja), BUILD_DIR.

include ("${CMAKE_CURRENT_LIST_DIR}/../cmake/BuildGraphCheck.cmake")

build_graph_query (targets targets all)
build_graph_refuse_lines ("${targets}" "[^\n]*_VST3\\.dir/[^\n]*juce_audio_plugin_client_VST3\\.cpp\\.o"
                          "VST3 bundles that compile JUCE's own wrapper")

# A bundle's target compiles JUCE's other plug-in client files (each empty but for its format).
string (REGEX MATCHALL "[A-Za-z0-9_]+_VST3\\.dir/[^\n]*/juce_audio_plugin_client_[A-Za-z0-9_]+\\.cpp\\.o" clientObjects "${targets}")
set (bundleFolders)
foreach (object IN LISTS clientObjects)
    string (REGEX MATCH "^[A-Za-z0-9_]+_VST3\\.dir/" folder "${object}")
    list (APPEND bundleFolders "${folder}")
endforeach()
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

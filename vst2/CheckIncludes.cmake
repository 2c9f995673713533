# Test: every object of this build that includes the VST 2 interface took the corrected
# copy, none Debian's uncorrected one. Reads the dependencies Ninja recorded.
# In: MAKE_PROGRAM (ninja), BUILD_DIR, CORRECTED_DIR.

include ("${CMAKE_CURRENT_LIST_DIR}/../cmake/BuildGraphCheck.cmake")

build_graph_query (deps deps)
build_graph_refuse_lines ("${deps}" "[^\n]*/usr/include/pluginterfaces/[^\n]*"
                          "Objects built against the uncorrected VST 2 header")

# Ninja records headers inside the build tree relative to it.
file (RELATIVE_PATH corrected "${BUILD_DIR}" "${CORRECTED_DIR}/pluginterfaces/vst2.x/fst.h")
string (FIND "${deps}" "${corrected}" at)
if (at EQUAL -1)
    message (FATAL_ERROR "No object of this build includes the corrected VST 2 header: build first")
endif()

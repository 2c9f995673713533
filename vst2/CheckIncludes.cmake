# Test: every object of this build that includes the VST 2 interface took the corrected
# copy, none Debian's uncorrected one. Reads the dependencies Ninja recorded.
# In: MAKE_PROGRAM (ninja), BUILD_DIR, CORRECTED_DIR.

execute_process (COMMAND "${MAKE_PROGRAM}" -C "${BUILD_DIR}" -t deps
                 OUTPUT_VARIABLE deps RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "ninja -t deps failed")
endif()

string (REGEX MATCHALL "[^\n]*/usr/include/pluginterfaces/[^\n]*" uncorrected "${deps}")
if (uncorrected)
    list (JOIN uncorrected "\n" lines)
    message (FATAL_ERROR "Objects built against the uncorrected VST 2 header:\n${lines}")
endif()

# Ninja records headers inside the build tree relative to it.
file (RELATIVE_PATH corrected "${BUILD_DIR}" "${CORRECTED_DIR}/pluginterfaces/vst2.x/fst.h")
string (FIND "${deps}" "${corrected}" at)
if (at EQUAL -1)
    message (FATAL_ERROR "No object of this build includes the corrected VST 2 header: build first")
endif()

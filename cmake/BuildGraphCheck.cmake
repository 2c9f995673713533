# Helpers of the test scripts that read this build's Ninja graph (cmake -P).
# In: MAKE_PROGRAM (ninja), BUILD_DIR.

# Sets outVar to what `ninja -t <tool> [args...]` prints for the build.
function (build_graph_query tool outVar)
    execute_process (COMMAND "${MAKE_PROGRAM}" -C "${BUILD_DIR}" -t ${tool} ${ARGN}
                     OUTPUT_VARIABLE output RESULT_VARIABLE result)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "ninja -t ${tool} failed")
    endif()
    set (${outVar} "${output}" PARENT_SCOPE)
endfunction()

# Fails, under the heading, with the lines of the text that match the expression.
function (build_graph_refuse_lines text regex heading)
    string (REGEX MATCHALL "${regex}" lines "${text}")
    if (lines)
        list (JOIN lines "\n" joined)
        message (FATAL_ERROR "${heading}:\n${joined}")
    endif()
endfunction()

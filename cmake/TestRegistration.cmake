# adapter_add_gtests: registers a GoogleTest executable's tests with CTest, each test
# with what it needs to run beside the others.
#
#   adapter_add_gtests (<target>
#                       [PREFIX <prefix>]          put before every test name
#                       [FILTER <gtest filter>]    only these of the target's tests
#                       [LOCKS <resource>...]      CTest resource locks every test holds
#                       [SCREEN]                   suites named *ScreenTest read the
#                                                  shared virtual screen's pixels
#                       [POINTER]                  suites named *PointerTest move the
#                                                  X server's one pointer
#                       [PROPERTIES <name> <value>...])
#
# A test of a *ScreenTest suite also holds the lock "x_display", so that no window of
# another test covers what it reads. A test of a *PointerTest suite runs alone, so that
# no other test's window sits in its way, and holds the screen lock too where the target
# declares SCREEN. Declaring SCREEN or POINTER lists the target's tests once more per
# kind, so a target declares only the kinds it has.

function (adapter_add_gtests target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "SCREEN;POINTER" "PREFIX;FILTER" "LOCKS;PROPERTIES")

    set (common DISCOVERY_TIMEOUT 60)
    if (arg_PREFIX)
        list (APPEND common TEST_PREFIX "${arg_PREFIX}")
    endif()

    set (kinds "")
    if (arg_SCREEN)
        list (APPEND kinds Screen)
    endif()
    if (arg_POINTER)
        list (APPEND kinds Pointer)
    endif()

    # The tests of no special kind: the filter given, less the suites of each kind.
    set (exclusions "")
    foreach (kind IN LISTS kinds)
        list (APPEND exclusions "*${kind}Test.*")
    endforeach()
    _adapter_gtest_filter (plainFilter "${arg_FILTER}" "" "${exclusions}")
    _adapter_gtest_locks (plainLocks ${arg_LOCKS})
    gtest_discover_tests (${target} ${common} ${plainFilter}
                          PROPERTIES ${plainLocks} ${arg_PROPERTIES})

    # gtest_discover_tests hands a property's value on word by word, so a lock on two
    # resources would become a lock on the first alone: the tests of each kind get
    # their locks from a script that ctest reads after the tests themselves.
    set (locks ${arg_LOCKS})
    if (arg_SCREEN)
        list (APPEND locks x_display)
    endif()

    foreach (kind IN LISTS kinds)
        set (others "")
        if (kind STREQUAL "Screen" AND arg_POINTER)
            set (others "*PointerTest.*")
        endif()
        _adapter_gtest_filter (kindFilter "${arg_FILTER}" "*${kind}Test.*" "${others}")

        set (kindProperties ${arg_PROPERTIES})
        if (kind STREQUAL "Pointer")
            list (APPEND kindProperties RUN_SERIAL TRUE)
        endif()

        set (listName "${target}_${kind}Tests")
        string (MAKE_C_IDENTIFIER "${listName}" listName)
        gtest_discover_tests (${target} ${common} ${kindFilter} TEST_LIST ${listName}
                              PROPERTIES ${kindProperties})

        if (locks)
            set (script "${CMAKE_CURRENT_BINARY_DIR}/${listName}_Locks.cmake")
            file (WRITE "${script}"
                  "if (${listName})\n"
                  "    set_tests_properties (\${${listName}} PROPERTIES RESOURCE_LOCK \"${locks}\")\n"
                  "endif()\n")
            set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
        endif()
    endforeach()
endfunction()

# A TEST_FILTER argument for the tests that match <given> (all when empty) and
# <include> (all when empty) and none of <excludes>.
function (_adapter_gtest_filter out given include excludes)
    set (positive "${given}")
    set (negative "")
    if (positive MATCHES "^-(.*)$")
        set (positive "")
        set (negative "${CMAKE_MATCH_1}")
    elseif (positive MATCHES "^([^-]*)-(.*)$")
        set (positive "${CMAKE_MATCH_1}")
        set (negative "${CMAKE_MATCH_2}")
    endif()

    if (include)
        if (positive)
            message (FATAL_ERROR "adapter_add_gtests: FILTER \"${given}\" names tests, which a kind of suite cannot narrow")
        endif()
        set (positive "${include}")
    endif()

    foreach (exclude IN LISTS excludes)
        if (negative)
            string (APPEND negative ":")
        endif()
        string (APPEND negative "${exclude}")
    endforeach()

    set (filter "${positive}")
    if (negative)
        string (APPEND filter "-${negative}")
    endif()

    if (filter)
        set (${out} TEST_FILTER "${filter}" PARENT_SCOPE)
    else()
        set (${out} "" PARENT_SCOPE)
    endif()
endfunction()

# PROPERTIES for a single lock; more than one goes through the locks script.
function (_adapter_gtest_locks out)
    list (LENGTH ARGN count)
    if (count GREATER 1)
        message (FATAL_ERROR "adapter_add_gtests: more than one lock for the plain tests: ${ARGN}")
    elseif (count EQUAL 1)
        set (${out} RESOURCE_LOCK ${ARGN} PARENT_SCOPE)
    else()
        set (${out} "" PARENT_SCOPE)
    endif()
endfunction()

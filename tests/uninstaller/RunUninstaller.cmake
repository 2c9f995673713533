# Runs the built uninstaller as a user would, with a few awkward arguments, and
# checks from the framework layer's trace that main took its three steps in order with
# the arguments unchanged, and that its exit status is the loop's result.
#   -DUNINSTALLER=<executable> -DSCRIPTS=<loaded|none|failed> -DLOOP_RESULT=<0..255>

set (ENV{AMBREL_FRAMEWORKS_SCRIPTS} "${SCRIPTS}")
set (ENV{AMBREL_FRAMEWORKS_LOOP_RESULT} "${LOOP_RESULT}")

execute_process (COMMAND "${UNINSTALLER}" "first argument" "" "-NSDocumentRevisionsDebugMode"
                 RESULT_VARIABLE exitStatus
                 OUTPUT_VARIABLE output
                 ERROR_VARIABLE trace)

if (NOT exitStatus STREQUAL "${LOOP_RESULT}")
    message (FATAL_ERROR "Exit status ${exitStatus}, expected the loop's result ${LOOP_RESULT}\n${trace}")
endif()

if (SCRIPTS STREQUAL "none")
    set (loading "no script classes")
elseif (SCRIPTS STREQUAL "failed")
    set (loading "script loading failed")
else()
    set (loading "script classes loaded")
endif()

string (REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escapedPath "${UNINSTALLER}")

set (expectedTrace
    "^Ambrel-Uninstaller framework layer: \\+\\[NSBundle mainBundle\\] -> the application's bundle\n"
    "Ambrel-Uninstaller framework layer: -\\[NSBundle loadAppleScriptObjectiveCScripts\\] -> ${loading}\n"
    "Ambrel-Uninstaller framework layer: NSApplicationMain \\(argc 4, argv \"${escapedPath}\" \"first argument\" \"\" \"-NSDocumentRevisionsDebugMode\"\\) -> ${LOOP_RESULT}\n$")
string (CONCAT expectedTrace ${expectedTrace})

if (NOT trace MATCHES "${expectedTrace}")
    message (FATAL_ERROR "Unexpected trace:\n${trace}")
endif()

if (NOT output STREQUAL "")
    message (FATAL_ERROR "Unexpected output on stdout:\n${output}")
endif()

# Checks the uninstaller's information property list: well formed where a
# linter is at hand, every placeholder filled in, and each fixed entry present
# exactly once with its value.
#   -DPLIST=<file>  -DLINTER=<plutil or xmllint, optional>  -DMIN_MACOS=<the build's minimum>
#   -DVERSION=<the version expected of Ambrel>

if (NOT EXISTS "${PLIST}")
    message (FATAL_ERROR "No property list at ${PLIST}")
endif()

if (LINTER MATCHES "plutil$")
    execute_process (COMMAND "${LINTER}" -lint "${PLIST}" RESULT_VARIABLE lintResult)
elseif (LINTER)
    execute_process (COMMAND "${LINTER}" --noout "${PLIST}" RESULT_VARIABLE lintResult)
else()
    message (STATUS "No property list linter found; checking entries only")
    set (lintResult 0)
endif()

if (NOT lintResult EQUAL 0)
    message (FATAL_ERROR "${PLIST} is not well formed")
endif()

file (READ "${PLIST}" plist)

if (plist MATCHES "@[A-Za-z_]+@|\\$\\{")
    message (FATAL_ERROR "${PLIST} still holds a placeholder: ${CMAKE_MATCH_0}")
endif()

set (expectedEntries
    CFBundleIdentifier          QNDL.Ambrel-Uninstaller
    CFBundleName                Ambrel-Uninstaller
    CFBundleExecutable          Ambrel-Uninstaller
    CFBundlePackageType         APPL
    CFBundleShortVersionString  ${VERSION}
    CFBundleVersion             ${VERSION}
    LSMinimumSystemVersion      ${MIN_MACOS})

set (failures "")

while (expectedEntries)
    list (POP_FRONT expectedEntries key value)
    string (REGEX MATCHALL "<key>${key}</key>[ \t\r\n]*<string>[^<]*</string>" entries "${plist}")
    list (LENGTH entries numEntries)

    if (NOT numEntries EQUAL 1)
        string (APPEND failures "  ${key}: ${numEntries} entries, expected one\n")
        continue()
    endif()

    string (REGEX REPLACE ".*<string>([^<]*)</string>" "\\1" actual "${entries}")

    if (NOT actual STREQUAL value)
        string (APPEND failures "  ${key}: '${actual}', expected '${value}'\n")
    endif()
endwhile()

if (failures)
    message (FATAL_ERROR "${PLIST}:\n${failures}")
endif()

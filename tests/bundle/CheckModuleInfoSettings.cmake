# Checks that the module info follows the product settings: writes it for a product
# file as it stands and for a copy with name, version, plug-in code and categories
# changed, and for one with the VST 2 plug-in's own name and further old IDs set, and
# compares what each setting changed.
#   -DWRITER=<cmake/ModuleInfo.cmake> -DPRODUCT_FILE=<file> -DSHARED_FILE=<file>
#   -DSDK_VERSION=<text> -DWORK=<scratch folder>

cmake_minimum_required (VERSION 3.22)

file (REMOVE_RECURSE "${WORK}")
file (MAKE_DIRECTORY "${WORK}")

function (write_module_info productFile out)
    execute_process (COMMAND "${CMAKE_COMMAND}" "-DPRODUCT_FILE=${productFile}" "-DSHARED_FILE=${SHARED_FILE}"
                             "-DSDK_VERSION=${SDK_VERSION}" "-DOUTPUT=${WORK}/${out}.json" -P "${WRITER}"
                     RESULT_VARIABLE result)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "The writer failed for ${productFile}")
    endif()
    file (READ "${WORK}/${out}.json" json)
    set (${out} "${json}" PARENT_SCOPE)
endfunction()

# The edited copy: the product file with its settings set again at its end.
file (READ "${PRODUCT_FILE}" product)
file (WRITE "${WORK}/Edited.cmake" "${product}
set (PRODUCT_NAME \"Qz Edited Name\")
set (PRODUCT_VERSION \"7.8.9\")
set (PRODUCT_CODE \"Zq01\")
set (PRODUCT_VST3_CATEGORIES Fx Tools)
")

# The plug-in's own name where it differs from the product's, and further old IDs.
file (WRITE "${WORK}/Renamed.cmake" "${product}
set (PRODUCT_CODE \"Zq01\")
set (PRODUCT_VST2_NAME \"Other Name, longer\")
set (PRODUCT_OLD_CLASS_IDS 00112233445566778899aabbccddeeff 5653545A713031717A20656469746564)
")

write_module_info ("${PRODUCT_FILE}" original)
write_module_info ("${WORK}/Edited.cmake" edited)
write_module_info ("${WORK}/Renamed.cmake" renamed)

set (failures "")

macro (expect json what expected)
    string (JSON got ERROR_VARIABLE error GET "${${json}}" ${ARGN})
    if (error OR NOT got STREQUAL "${expected}")
        list (APPEND failures "${json} ${what}: '${got}' (expected '${expected}') ${error}")
    endif()
endmacro()

string (JSON originalOld GET "${original}" Compatibility 0 Old 0)
string (JSON originalName GET "${original}" Name)

expect (edited "name" "Qz Edited Name" Name)
expect (edited "version" "7.8.9" Version)
foreach (class 0 1)
    expect (edited "class ${class} name" "Qz Edited Name" Classes ${class} Name)
    expect (edited "class ${class} version" "7.8.9" Classes ${class} Version)
    expect (edited "class ${class} categories" "Tools" Classes ${class} "Sub Categories" 1)
endforeach()

# The codes end the class IDs; the VST 2 ID carries the code and the name.
expect (edited "component ID" "ABCDEF019182FAEB514E444C5A713031" Classes 0 CID)
expect (edited "controller ID" "ABCDEF011234ABCD514E444C5A713031" Classes 1 CID)
expect (edited "new ID" "ABCDEF019182FAEB514E444C5A713031" Compatibility 0 New)
expect (edited "old ID" "5653545A713031717A20656469746564" Compatibility 0 Old 0)

expect (renamed "old ID from the plug-in's name" "5653545A7130316F74686572206E616D" Compatibility 0 Old 0)
expect (renamed "further old ID" "00112233445566778899AABBCCDDEEFF" Compatibility 0 Old 1)
expect (renamed "further old ID" "5653545A713031717A20656469746564" Compatibility 0 Old 2)
expect (renamed "name" "${originalName}" Name)

if (originalOld STREQUAL "" OR originalName STREQUAL "Qz Edited Name")
    list (APPEND failures "the original module info did not read: '${originalName}', '${originalOld}'")
endif()

if (failures)
    list (JOIN failures "\n  " failures)
    message (FATAL_ERROR "The module info does not follow the settings:\n  ${failures}")
endif()

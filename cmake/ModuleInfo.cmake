# The module info of a VST3 bundle, Contents/Resources/moduleinfo.json: what a host may
# read of the bundle without loading it (the factory and its classes), and which class
# of the bundle takes the place of the VST 2 product in a project that names the VST 2
# product, when the host can no longer load that ("Compatibility").
#
# adapter_add_module_info (<product> <product file>)
#
#   Makes the module info a file of the build: the output of a step that runs whenever
#   it is missing or older than what it is made from (the product file,
#   products/Shared.cmake and this writer), and that every build of <product>_VST3 runs
#   first. A deleted module info comes back with the next build.
#
# cmake -DPRODUCT_FILE=<file> -DSHARED_FILE=<file> -DSDK_VERSION=<text> -DOUTPUT=<file>
#       -P cmake/ModuleInfo.cmake
#
#   Writes one module info (what the build step runs). The file is JSON5 as VST3 hosts
#   read it, written as plain JSON so that any JSON reader can check it.

# adapter_vst3_sdk_version (<out>): the SDK version that JUCE's VST3 wrapper gives every class.
function (adapter_vst3_sdk_version out)
    file (STRINGS "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/vsttypes.h"
          line REGEX "#define[ \t]+kVstVersionString[ \t]")
    if (NOT line MATCHES "\"([^\"]+)\"")
        message (FATAL_ERROR "No kVstVersionString in JUCE's VST3 SDK headers")
    endif()
    set (${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The bytes of a text as upper-case hexadecimal.
function (_hex out text)
    string (HEX "${text}" hex)
    string (TOUPPER "${hex}" hex)
    set (${out} "${hex}" PARENT_SCOPE)
endfunction()

# adapter_compatible_class_ids (<out>)
#
# The class IDs that the product's component replaces, as 32 upper-case hexadecimal
# digits each, from the product settings in the caller's scope. First the component
# class ID that VST3 hosts give the product's VST 2 plug-in: "VST", its unique ID (the
# product's plug-in code) in its four bytes, then the first nine bytes of its own
# plug-in name (PRODUCT_VST2_NAME, the product name unless set) with A-Z in lower case
# and every other byte as it is, padded with zero bytes (an empty name gives nine).
# Then the further IDs of PRODUCT_OLD_CLASS_IDS, each once.
function (adapter_compatible_class_ids out)
    set (vst2Name "${PRODUCT_NAME}")
    if (DEFINED PRODUCT_VST2_NAME)
        set (vst2Name "${PRODUCT_VST2_NAME}")
    endif()

    _hex (uniqueId "${PRODUCT_CODE}")
    string (SUBSTRING "${vst2Name}" 0 9 name)
    string (TOLOWER "${name}" name)
    _hex (name "${name}")
    string (LENGTH "${name}" length)
    math (EXPR padding "18 - ${length}")
    string (REPEAT "0" ${padding} zeros)
    set (ids "565354${uniqueId}${name}${zeros}")

    foreach (id IN LISTS PRODUCT_OLD_CLASS_IDS)
        string (TOUPPER "${id}" id)
        if (NOT id MATCHES "^[0-9A-F]+$")
            message (FATAL_ERROR "PRODUCT_OLD_CLASS_IDS: '${id}' is not a class ID of 32 hexadecimal digits")
        endif()
        string (LENGTH "${id}" length)
        if (NOT length EQUAL 32)
            message (FATAL_ERROR "PRODUCT_OLD_CLASS_IDS: '${id}' is not a class ID of 32 hexadecimal digits")
        endif()
        list (APPEND ids "${id}")
    endforeach()

    list (REMOVE_DUPLICATES ids)
    set (${out} "${ids}" PARENT_SCOPE)
endfunction()

function (adapter_add_module_info product productFile)
    adapter_vst3_sdk_version (sdkVersion)
    get_target_property (bundle ${product}_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    set (sharedFile "${PROJECT_SOURCE_DIR}/products/Shared.cmake")

    # JUCE names the bundle through properties of its shared-code target, expressions
    # that an output of a build step may not hold: put their values in.
    foreach (property IN ITEMS LIBRARY_OUTPUT_DIRECTORY JUCE_PRODUCT_NAME)
        get_target_property (value ${product} ${property})
        string (REPLACE "$<TARGET_PROPERTY:${product},${property}>" "${value}" bundle "${bundle}")
    endforeach()
    string (REGEX REPLACE "\\$<GENEX_EVAL:([^>]*\\$<CONFIG>)>" "\\1" bundle "${bundle}")

    set (moduleInfo "${bundle}/Contents/Resources/moduleinfo.json")

    add_custom_command (OUTPUT "${moduleInfo}"
        COMMAND "${CMAKE_COMMAND}"
                "-DPRODUCT_FILE=${productFile}"
                "-DSHARED_FILE=${sharedFile}"
                "-DSDK_VERSION=${sdkVersion}"
                "-DOUTPUT=${moduleInfo}"
                -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        DEPENDS "${productFile}" "${sharedFile}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        COMMENT "Writing the module info of ${product}.vst3"
        VERBATIM)

    add_custom_target (${product}_ModuleInfo DEPENDS "${moduleInfo}")
    add_dependencies (${product}_VST3 ${product}_ModuleInfo)
endfunction()

#===========================================================================================
# The writer, in script mode.

if (NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return()
endif()

cmake_minimum_required (VERSION 3.22)

foreach (required PRODUCT_FILE SHARED_FILE SDK_VERSION OUTPUT)
    if (NOT DEFINED ${required})
        message (FATAL_ERROR "ModuleInfo.cmake: ${required} is not set")
    endif()
endforeach()

include ("${SHARED_FILE}")
include ("${PRODUCT_FILE}")

foreach (code ADAPTER_MANUFACTURER_CODE PRODUCT_CODE)
    string (LENGTH "${${code}}" length)
    if (NOT length EQUAL 4)
        message (FATAL_ERROR "ModuleInfo.cmake: ${code} '${${code}}' is not four characters")
    endif()
endforeach()


# A class ID of JUCE's VST3 wrapper: eight fixed bytes, the manufacturer code, the
# plug-in code, each code in character order.
function (_juce_class_id out fixedBytes)
    _hex (manufacturer "${ADAPTER_MANUFACTURER_CODE}")
    _hex (plugin "${PRODUCT_CODE}")
    set (${out} "${fixedBytes}${manufacturer}${plugin}" PARENT_SCOPE)
endfunction()


function (_json_string out text)
    string (REPLACE "\\" "\\\\" text "${text}")
    string (REPLACE "\"" "\\\"" text "${text}")
    set (${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

_juce_class_id (componentId "ABCDEF019182FAEB")
_juce_class_id (controllerId "ABCDEF011234ABCD")
adapter_compatible_class_ids (oldIds)

_json_string (name "${PRODUCT_NAME}")
_json_string (version "${PRODUCT_VERSION}")
_json_string (vendor "${ADAPTER_MANUFACTURER}")
_json_string (url "${ADAPTER_MANUFACTURER_SITE}")
_json_string (email "${ADAPTER_MANUFACTURER_EMAIL}")
_json_string (sdkVersion "${SDK_VERSION}")

set (subCategories "")
foreach (category IN LISTS PRODUCT_VST3_CATEGORIES)
    _json_string (category "${category}")
    list (APPEND subCategories "${category}")
endforeach()
list (JOIN subCategories ", " subCategories)

# Both classes carry the same record but for ID and category.
set (classes "")
foreach (class "${componentId};Audio Module Class" "${controllerId};Component Controller Class")
    list (GET class 0 cid)
    list (GET class 1 category)
    list (APPEND classes "    {
      \"CID\": \"${cid}\",
      \"Category\": \"${category}\",
      \"Name\": ${name},
      \"Vendor\": ${vendor},
      \"Version\": ${version},
      \"SDKVersion\": ${sdkVersion},
      \"Sub Categories\": [${subCategories}],
      \"Class Flags\": 0,
      \"Cardinality\": 2147483647,
      \"Snapshots\": []
    }")
endforeach()
list (JOIN classes ",\n" classes)

list (TRANSFORM oldIds PREPEND "\"" OUTPUT_VARIABLE oldIdList)
list (TRANSFORM oldIdList APPEND "\"")
list (JOIN oldIdList ", " oldIdList)

file (CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT "{
  \"Name\": @name@,
  \"Version\": @version@,
  \"Factory Info\": {
    \"Vendor\": @vendor@,
    \"URL\": @url@,
    \"E-Mail\": @email@,
    \"Flags\": {
      \"Unicode\": true,
      \"Classes Discardable\": false,
      \"Component Non Discardable\": false
    }
  },
  \"Compatibility\": [
    {
      \"New\": \"@componentId@\",
      \"Old\": [@oldIdList@]
    }
  ],
  \"Classes\": [
@classes@
  ]
}
")

# file (CONFIGURE) leaves an unchanged file as it was: mark it as made now, so that the
# build sees it newer than what it is made from.
file (TOUCH_NOCREATE "${OUTPUT}")

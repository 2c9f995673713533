# Configures this project with a third product, Velmora, beside the two of products/, and
# checks what adding a product takes: with its product file alone, configuring fails and
# names the file still to add; with that file too, it configures, and the build knows the
# product's bundle and package. Nothing is built.
#
#   -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DNINJA=<ninja>
#
# The project is seen through a folder of links to the checkout in which products/ and
# packaging/debian/ are folders of their own, so that the product's files are added
# there and the checkout is never written.

cmake_minimum_required (VERSION 3.22)

foreach (variable IN ITEMS SOURCE_DIR WORK_DIR NINJA)
    if (NOT ${variable})
        message (FATAL_ERROR "ConfigureThirdProduct.cmake needs -D${variable}=...")
    endif()
endforeach()

set (source "${WORK_DIR}/source")
set (tree "${WORK_DIR}/build")
set (failures)

function (fail text)
    set (failures ${failures} "${text}" PARENT_SCOPE)
    message (STATUS "FAIL: ${text}")
endfunction()

# <folder> of links to every entry of <original> but those named in ARGN.
function (link_folder original folder)
    file (MAKE_DIRECTORY "${folder}")
    file (GLOB entries RELATIVE "${original}" "${original}/*" "${original}/.*")
    foreach (entry IN LISTS entries)
        if (NOT entry IN_LIST ARGN)
            file (CREATE_LINK "${original}/${entry}" "${folder}/${entry}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

function (configure outResult outLog)
    file (REMOVE_RECURSE "${tree}")
    execute_process (COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${tree}" -G Ninja
                             "-DCMAKE_MAKE_PROGRAM=${NINJA}" -DCMAKE_BUILD_TYPE=Release
                             "-DADAPTER_PLUGIN_FOLDER=${tree}/Quendal"
                     RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set (${outResult} "${result}" PARENT_SCOPE)
    set (${outLog} "${output}${errors}" PARENT_SCOPE)
endfunction()

file (REMOVE_RECURSE "${WORK_DIR}")
link_folder ("${SOURCE_DIR}" "${source}" build .git products packaging)
link_folder ("${SOURCE_DIR}/products" "${source}/products")
link_folder ("${SOURCE_DIR}/packaging" "${source}/packaging" debian)
link_folder ("${SOURCE_DIR}/packaging/debian" "${source}/packaging/debian")

file (WRITE "${source}/products/Velmora.cmake" [=[
# Velmora, a chorus: a product made up for this test.

set (PRODUCT_NAME             "Velmora")
set (PRODUCT_VERSION          "2.1.0")
set (PRODUCT_CODE             "QnVm")
set (PRODUCT_VST3_CATEGORIES  Fx Modulation)
set (PRODUCT_WRAPPED_BUNDLE   "Velmora")
set (PRODUCT_CHANNEL_CONFIGS  "")
set (PRODUCT_BANK_PROGRAMS    16)
set (PRODUCT_BANK_SLOTS       200)
]=])

#==============================================================================
# Its product file alone: refused, with the file to add named.

configure (result log)
set (expected "packaging/debian/quendal-velmora.changelog (for products/Velmora.cmake)")
if (result EQUAL 0)
    fail ("with products/Velmora.cmake alone the project configures")
else()
    string (FIND "${log}" "${expected}" found)
    if (found EQUAL -1)
        fail ("with products/Velmora.cmake alone configuring fails without naming ${expected}:\n${log}")
    endif()
    if (log MATCHES "quendal-(ambrel|corvisk)\\.changelog")
        fail ("a product whose files are all there is named as missing one:\n${log}")
    endif()
endif()

#==============================================================================
# With its changelog: configured, the bundle, its module info and its package known.

file (WRITE "${source}/packaging/debian/quendal-velmora.changelog" [=[
quendal-velmora (2.1.0) unstable; urgency=medium

  * First Debian package of Velmora.

 -- Quendal <support@quendal.example>  Sat, 19 Dec 2026 08:00:00 +0000
]=])

configure (result log)
if (NOT result EQUAL 0)
    fail ("with its changelog added the project does not configure:\n${log}")
else()
    foreach (target IN ITEMS Velmora_VST3 Velmora_debian_changelog)
        execute_process (COMMAND "${NINJA}" -C "${tree}" -t query ${target}
                         RESULT_VARIABLE queried OUTPUT_QUIET ERROR_QUIET)
        if (NOT queried EQUAL 0)
            fail ("the configured build has no target ${target}")
        endif()
    endforeach()

    execute_process (COMMAND "${NINJA}" -C "${tree}" -t commands Velmora_VST3
                     OUTPUT_VARIABLE commands ERROR_QUIET)
    if (NOT commands MATCHES "-DPRODUCT_FILE=${source}/products/Velmora\\.cmake ")
        fail ("building Velmora_VST3 does not write its module info from products/Velmora.cmake")
    endif()

    file (READ "${tree}/CPackConfig.cmake" cpackConfig)
    foreach (setting IN ITEMS "CPACK_ADAPTER_Velmora_PACKAGE \"quendal-velmora\""
                              "CPACK_ADAPTER_Velmora_VERSION \"2.1.0\""
                              "CPACK_ADAPTER_Velmora_KIND \"modulation\"")
        string (FIND "${cpackConfig}" "set(${setting})" found)
        if (found EQUAL -1)
            fail ("CPackConfig.cmake lacks set(${setting})")
        endif()
    endforeach()
endif()

if (failures)
    list (LENGTH failures count)
    message (FATAL_ERROR "${count} failure(s) in configuring a third product (the tree is kept in ${tree})")
endif()
file (REMOVE_RECURSE "${WORK_DIR}")
message (STATUS "A third product: refused with its changelog named, configured once it is there")

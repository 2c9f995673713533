# Packages, made by cpack from the install rules (cmake/Install.cmake): on Linux one
# Debian package per product, each in a cpack run of its own since CPack's DEB
# generator gives every package of a run the same version; on macOS one installer
# (productbuild) with each product and the uninstaller as a choice. The package
# presets in CMakePresets.json choose the product (ADAPTER_PACKAGE_PRODUCT);
# cmake/PackageProduct.cmake, which cpack runs, turns that choice into the package's
# settings and refuses a build whose adapters look for their wrapped plug-ins
# anywhere but in the platform's folder.
#
# Per product, for cpack: CPACK_ADAPTER_<product>_PACKAGE (the package name),
# _VERSION, _KIND (delay, reverb), _WRAPPED (the path of the wrapped VST 2 plug-in) and
# _CHANGELOG (its Debian changelog).

set (CPACK_PACKAGE_VENDOR "${ADAPTER_MANUFACTURER}")
set (CPACK_PACKAGE_CONTACT "${ADAPTER_MANUFACTURER} <${ADAPTER_MANUFACTURER_EMAIL}>")
set (CPACK_PACKAGE_HOMEPAGE_URL "${ADAPTER_MANUFACTURER_SITE}")
set (CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageProduct.cmake")
set (CPACK_STRIP_FILES ON)
# A package installs for everyone, never into one user's folder (ADAPTER_VST3_INSTALL_DIR).
set (CPACK_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION ON)

set (CPACK_ADAPTER_PLUGIN_FOLDER "${ADAPTER_PLUGIN_FOLDER}")
set (CPACK_ADAPTER_PRODUCTS ${ADAPTER_PRODUCTS})
set (CPACK_ADAPTER_BUILD_DIR "${CMAKE_BINARY_DIR}")
set (CPACK_ADAPTER_BUNDLE_ID_PREFIX "${ADAPTER_BUNDLE_ID_PREFIX}")

set (debianDocs "${PROJECT_SOURCE_DIR}/packaging/debian")

# The package's changelog and copyright, in /usr/share/doc/<package> as Debian expects
# them, as component <product>-debian: only packages install it.
function (adapter_add_debian_docs product package)
    set (changelog "${debianDocs}/${package}.changelog")
    set (compressed "${CMAKE_CURRENT_BINARY_DIR}/debian/${package}/changelog.gz")

    # -n: no name or time stamp in the header, so that the package is reproducible.
    add_custom_command (OUTPUT "${compressed}"
                        COMMAND "${GZIP_PROGRAM}" -9 -n -c "${changelog}" > "${compressed}"
                        DEPENDS "${changelog}"
                        VERBATIM)
    add_custom_target (${product}_debian_changelog ALL DEPENDS "${compressed}")

    install (FILES "${debianDocs}/copyright" "${compressed}"
             DESTINATION "share/doc/${package}" COMPONENT ${product}-debian EXCLUDE_FROM_ALL)
    set (CPACK_ADAPTER_${product}_CHANGELOG "${changelog}" PARENT_SCOPE)
endfunction()

# quendal-<product>, in lower case.
function (adapter_package_name product outVar)
    adapter_product_setting (${product} PRODUCT_NAME productName)
    string (TOLOWER "${ADAPTER_MANUFACTURER}-${productName}" package)
    set (${outVar} "${package}" PARENT_SCOPE)
endfunction()

function (adapter_describe_package product)
    include ("${PROJECT_SOURCE_DIR}/products/${product}.cmake")
    adapter_package_name (${product} package)
    list (GET PRODUCT_VST3_CATEGORIES -1 kind)
    string (TOLOWER "${kind}" kind)

    set (CPACK_ADAPTER_${product}_PACKAGE "${package}" PARENT_SCOPE)
    set (CPACK_ADAPTER_${product}_VERSION "${PRODUCT_VERSION}" PARENT_SCOPE)
    set (CPACK_ADAPTER_${product}_KIND "${kind}" PARENT_SCOPE)
    set (CPACK_ADAPTER_${product}_WRAPPED
         "/usr/lib/vst/${ADAPTER_MANUFACTURER}/${PRODUCT_WRAPPED_BUNDLE}${ADAPTER_WRAPPED_EXTENSION}" PARENT_SCOPE)

    if (NOT APPLE)
        adapter_add_debian_docs (${product} "${package}")
        set (CPACK_ADAPTER_${product}_CHANGELOG "${CPACK_ADAPTER_${product}_CHANGELOG}" PARENT_SCOPE)
    endif()
endfunction()

if (NOT APPLE)
    find_program (GZIP_PROGRAM gzip REQUIRED)
endif()

# A product's file alone is not enough: its Debian package needs its changelog. Said
# here, naming each file to add, rather than by the build failing on the first one.
if (NOT APPLE)
    set (missingDocs)
    foreach (product IN LISTS ADAPTER_PRODUCTS)
        adapter_package_name (${product} package)
        if (NOT EXISTS "${debianDocs}/${package}.changelog")
            list (APPEND missingDocs "  packaging/debian/${package}.changelog (for products/${product}.cmake)")
        endif()
    endforeach()
    if (missingDocs)
        list (JOIN missingDocs "\n" missingDocs)
        message (FATAL_ERROR "A product needs files beside its product file. Add:\n${missingDocs}\n"
                             "each the Debian changelog of the product's package (Debian's format; "
                             "its newest entry's version is the product's version).")
    endif()
endif()

foreach (product IN LISTS ADAPTER_PRODUCTS)
    adapter_describe_package (${product})
endforeach()

if (APPLE)
    # The installer's texts: ours, not CPack's templates.
    configure_file ("${PROJECT_SOURCE_DIR}/LICENSE" "${CMAKE_CURRENT_BINARY_DIR}/License.txt" COPYONLY)
    set (CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_BINARY_DIR}/License.txt")
    set (CPACK_RESOURCE_FILE_WELCOME "${PROJECT_SOURCE_DIR}/packaging/macos/Welcome.txt")
    set (CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/packaging/macos/Welcome.txt")
endif()

include (CPack)

# The installer's choices on macOS.
foreach (product IN LISTS ADAPTER_PRODUCTS)
    cpack_add_component (${product}
        DISPLAY_NAME "${product}"
        DESCRIPTION  "${product}, ${ADAPTER_MANUFACTURER}'s ${CPACK_ADAPTER_${product}_KIND}, as a VST3 plug-in (needs its VST 2 plug-in)")
endforeach()

if (APPLE AND TARGET Ambrel-Uninstaller)
    cpack_add_component (Ambrel-Uninstaller
        DISPLAY_NAME "Ambrel Uninstaller"
        DESCRIPTION  "The application that removes Ambrel")
endif()

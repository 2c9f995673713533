# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE, set in
# cmake/Packaging.cmake, whose CPACK_ADAPTER_* values it reads). A Debian package
# holds one product, chosen with ADAPTER_PACKAGE_PRODUCT (the package presets set it);
# the macOS installer holds every product and the uninstaller.

# A bundle built to load its wrapped plug-in from a build tree is a broken product.
if (CPACK_ADAPTER_PLUGIN_FOLDER)
    message (FATAL_ERROR
        "Not packaging this build: its adapters load their wrapped VST 2 plug-ins from "
        "${CPACK_ADAPTER_PLUGIN_FOLDER} (ADAPTER_PLUGIN_FOLDER), not from the platform's folder. "
        "Package a build configured with ADAPTER_PLUGIN_FOLDER empty: cmake --preset release.")
endif()

if (CPACK_GENERATOR STREQUAL "productbuild")
    set (CPACK_PACKAGE_NAME "${CPACK_PACKAGE_VENDOR}")
    set (CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_VENDOR}-${CPACK_PACKAGE_VERSION}")
    set (CPACK_COMPONENTS_ALL ${CPACK_ADAPTER_PRODUCTS} Ambrel-Uninstaller)
    # Component packages are named QNDL.installer.<component>.
    set (CPACK_PRODUCTBUILD_IDENTIFIER "${CPACK_ADAPTER_BUNDLE_ID_PREFIX}.installer")
    set (CPACK_PACKAGING_INSTALL_PREFIX "/")
    return()
endif()

set (product "${ADAPTER_PACKAGE_PRODUCT}")
list (FIND CPACK_ADAPTER_PRODUCTS "${product}" productIndex)
if (NOT product OR productIndex EQUAL -1)
    message (FATAL_ERROR
        "Choose the product to package with ADAPTER_PACKAGE_PRODUCT (one of: ${CPACK_ADAPTER_PRODUCTS}), "
        "or use its package preset: cpack --preset <product in lower case>.")
endif()

set (package "${CPACK_ADAPTER_${product}_PACKAGE}")
set (version "${CPACK_ADAPTER_${product}_VERSION}")

# Debian takes the newest entry of the changelog for the package's history.
file (STRINGS "${CPACK_ADAPTER_${product}_CHANGELOG}" newestEntry LIMIT_COUNT 1)
if (NOT newestEntry MATCHES "^${package} \\(${version}\\) ")
    message (FATAL_ERROR "${CPACK_ADAPTER_${product}_CHANGELOG}: the newest entry is not ${package} (${version}).")
endif()

set (CPACK_INSTALL_CMAKE_PROJECTS
     "${CPACK_ADAPTER_BUILD_DIR};${product};${product};/"
     "${CPACK_ADAPTER_BUILD_DIR};${product};${product}-debian;/")

set (CPACK_PACKAGE_NAME "${package}")
set (CPACK_PACKAGE_VERSION "${version}")
set (CPACK_PACKAGE_FILE_NAME "${package}-${version}")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# dpkg-shlibdeps finds what the bundle links; JUCE opens the X11 libraries itself
# (juce_linux_X11_Symbols.h: X11, Xext, Xcursor, Xinerama, Xrandr), unseen by it.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")

set (wrapped "${CPACK_ADAPTER_${product}_WRAPPED}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY
     "${product}, ${CPACK_PACKAGE_VENDOR}'s ${CPACK_ADAPTER_${product}_KIND}, as a VST3 plug-in")
set (CPACK_PACKAGE_DESCRIPTION
"${product}.vst3 presents ${CPACK_PACKAGE_VENDOR}'s VST 2 plug-in ${product} to VST3 hosts
as a VST3 plug-in of the same name: audio and MIDI pass through the
VST 2 plug-in, and its parameters, programs, saved state and editor
are the VST3 plug-in's own.

It needs that VST 2 plug-in, which this package does not hold, at
${wrapped}. Without it the VST3 plug-in still
loads, passes audio through unchanged and shows a message in place of
its editor.")

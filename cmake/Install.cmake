# Install rules, read once every target exists. Each product is a component of its own
# holding its VST3 bundle, whole, in the platform's VST3 folder; on macOS the
# uninstaller application is one more. vst3-host is the component "tools", installed
# only when asked for (--component tools), so that a plain `cmake --install` gives
# exactly what the products' packages hold. Tests, stand-ins and benchmarks install
# nothing.

# The bundles go into ADAPTER_VST3_INSTALL_DIR (the top-level CMakeLists.txt). On macOS
# that is under / by default, and a user's home as the prefix installs for that user.
if (APPLE AND CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set_property (CACHE CMAKE_INSTALL_PREFIX PROPERTY VALUE "/")
endif()

# The bundle as the build made it, but its binary through install (TARGETS), which
# strips it with --strip (and in packages) and gives it the platform's mode for a
# shared library (on Debian without the execute bits, CMAKE_INSTALL_SO_NO_EXE).
function (adapter_install_bundle product)
    set (target ${product}_VST3)
    get_target_property (bundle ${target} JUCE_PLUGIN_ARTEFACT_FILE)
    get_target_property (productName ${product} JUCE_PRODUCT_NAME)

    if (APPLE)
        install (TARGETS ${target} LIBRARY DESTINATION "${ADAPTER_VST3_INSTALL_DIR}" COMPONENT ${product})
        return()
    endif()

    # JUCE puts the binary in Contents/<architecture>-linux and names it after the product.
    get_target_property (binaryFolder ${target} LIBRARY_OUTPUT_DIRECTORY)
    get_target_property (suffix ${target} SUFFIX)
    string (REPLACE "${bundle}/" "" binaryFolderInBundle "${binaryFolder}")
    set (destination "${ADAPTER_VST3_INSTALL_DIR}/${productName}.vst3")

    install (DIRECTORY "${bundle}/" DESTINATION "${destination}" COMPONENT ${product}
             PATTERN "${productName}${suffix}" EXCLUDE)
    install (TARGETS ${target} LIBRARY DESTINATION "${destination}/${binaryFolderInBundle}" COMPONENT ${product})
endfunction()

foreach (product IN LISTS ADAPTER_PRODUCTS)
    adapter_install_bundle (${product})
endforeach()

if (TARGET vst3-host)
    install (TARGETS vst3-host RUNTIME DESTINATION bin COMPONENT tools EXCLUDE_FROM_ALL)
endif()

if (APPLE AND TARGET Ambrel-Uninstaller)
    install (TARGETS Ambrel-Uninstaller BUNDLE DESTINATION Applications COMPONENT Ambrel-Uninstaller)
endif()

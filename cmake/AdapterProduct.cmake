# adapter_add_product (<product file>)
#
# Turns one file of products/ into its VST3 adapter plug-in: a shared-code target named
# after the product (the adapter built with the product's settings, and the only
# compile of JUCE's modules for it), the <product>_VST3 bundle and <product>_InProcess,
# which programs link to run the adapter in their own process. Sets, in the caller's
# scope, ADAPTER_BUNDLE_<product> to the bundle's path and appends the product to
# ADAPTER_PRODUCTS.

include ("${CMAKE_CURRENT_LIST_DIR}/ModuleInfo.cmake")

set (ADAPTER_SOURCES
     "${PROJECT_SOURCE_DIR}/adapter/PluginProcessor.cpp"
     "${PROJECT_SOURCE_DIR}/adapter/PluginEditor.cpp"
     "${PROJECT_SOURCE_DIR}/adapter/Platform.cpp"
     "${PROJECT_SOURCE_DIR}/adapter/StateLayout.cpp")

function (adapter_add_product productFile)
    include ("${productFile}")
    set (product "${PRODUCT_NAME}")

    set (productDefinitions
         ADAPTER_WRAPPED_FILE_NAME="${PRODUCT_WRAPPED_BUNDLE}${ADAPTER_WRAPPED_EXTENSION}"
         ADAPTER_MANUFACTURER_CODE="${ADAPTER_MANUFACTURER_CODE}"
         ADAPTER_BANK_PROGRAMS=${PRODUCT_BANK_PROGRAMS}
         ADAPTER_BANK_SLOTS=${PRODUCT_BANK_SLOTS})
    if (PRODUCT_CHANNEL_CONFIGS)
        list (APPEND productDefinitions "JucePlugin_PreferredChannelConfigurations=${PRODUCT_CHANNEL_CONFIGS}")
    endif()

    adapter_add_juce_plugin (${product}
        PRODUCT_NAME      "${PRODUCT_NAME}"
        VERSION           "${PRODUCT_VERSION}"
        BUNDLE_ID         "${ADAPTER_BUNDLE_ID_PREFIX}.${PRODUCT_NAME}"
        PLUGIN_CODE       "${PRODUCT_CODE}"
        FORMATS           VST3
        VST3_CATEGORIES   ${PRODUCT_VST3_CATEGORIES}
        NEEDS_MIDI_INPUT  TRUE
        HOSTS_VST2
        SOURCES           ${ADAPTER_SOURCES}
        MODULES           juce::juce_audio_utils
        DEFINITIONS       JUCE_FORCE_USE_LEGACY_PARAM_IDS=0 ${productDefinitions})
    target_include_directories (${product} PUBLIC "${PROJECT_SOURCE_DIR}/adapter")

    # The wrapped plug-ins' folder reaches only the one file that reads it, so that
    # builds differing in nothing else (a test build and a release build) share every
    # other compile in the compiler cache.
    set_source_files_properties ("${PROJECT_SOURCE_DIR}/adapter/Platform.cpp" PROPERTIES
                                 COMPILE_DEFINITIONS "ADAPTER_PLUGIN_FOLDER=\"${ADAPTER_PLUGIN_FOLDER}\"")

    # The class IDs the product replaces, one after another, reach only the file that
    # answers for them (the same for both products' targets, hence the target property).
    adapter_compatible_class_ids (replacedClasses)
    list (JOIN replacedClasses "" replacedClasses)
    set_target_properties (${product} PROPERTIES ADAPTER_COMPATIBLE_CLASS_IDS "${replacedClasses}")
    set_property (SOURCE "${PROJECT_SOURCE_DIR}/adapter/PluginProcessor.cpp" PROPERTY COMPILE_DEFINITIONS
                  "ADAPTER_COMPATIBLE_CLASS_IDS=\"$<TARGET_PROPERTY:ADAPTER_COMPATIBLE_CLASS_IDS>\"")

    adapter_add_module_info (${product} "${productFile}")

    # <product>_InProcess: the adapter for programs that run it in their own process
    # (tests, benchmarks), on the product's shared code.
    add_library (${product}_InProcess INTERFACE)
    target_link_libraries (${product}_InProcess INTERFACE ${product})
    adapter_carry_compile_usage (${product}_InProcess ${product}
                                 ${ADAPTER_PLUGIN_JUCE_MODULES} juce::juce_audio_utils)

    if (ADAPTER_BUILD_REFERENCE_BUNDLES)
        vst3_add_reference_bundle (${product})
    endif()

    get_target_property (bundle ${product}_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    set (ADAPTER_BUNDLE_${product} "${bundle}" PARENT_SCOPE)
    set (ADAPTER_PRODUCTS ${ADAPTER_PRODUCTS} ${product} PARENT_SCOPE)
endfunction()

# adapter_product_setting (<product> <setting> <outVar>)
#
# One setting of products/<product>.cmake, for what follows a product without being
# built from it (the uninstaller's version follows Ambrel's).
function (adapter_product_setting product setting outVar)
    include ("${PROJECT_SOURCE_DIR}/products/${product}.cmake")
    set (${outVar} "${${setting}}" PARENT_SCOPE)
endfunction()

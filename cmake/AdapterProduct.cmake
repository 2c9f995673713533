# adapter_add_product (<product file>)
#
# Turns one file of products/ into its VST3 adapter plug-in: a shared-code target named
# after the product (the adapter built with the product's settings, and the only
# compile of JUCE's modules for it) and the <product>_VST3 bundle. Sets, in the
# caller's scope, ADAPTER_BUNDLE_<product> to the bundle's path and appends the
# product to ADAPTER_PRODUCTS.

include ("${CMAKE_CURRENT_LIST_DIR}/ModuleInfo.cmake")

set (ADAPTER_JUCE_MODULES
     juce::juce_audio_basics
     juce::juce_audio_processors
     juce::juce_audio_utils
     juce::juce_core
     juce::juce_data_structures
     juce::juce_events
     juce::juce_graphics
     juce::juce_gui_basics)

# JUCE options of the adapters. JUCE's VST 2 hosting would log every load to the
# host's console; the adapter logs nothing.
set (ADAPTER_JUCE_DEFINITIONS
     JUCE_VST3_CAN_REPLACE_VST2=0
     JUCE_FORCE_USE_LEGACY_PARAM_IDS=0
     JUCE_PLUGINHOST_VST=1
     JUCE_PLUGINHOST_VST3=0
     JUCE_PLUGINHOST_AU=0
     JUCE_PLUGINHOST_LADSPA=0
     JUCE_PLUGINHOST_LV2=0
     JUCE_WEB_BROWSER=0
     JUCE_USE_CURL=0
     JUCE_DISPLAY_SPLASH_SCREEN=0
     JUCE_REPORT_APP_USAGE=0
     VST_LOGGING=0)

set (ADAPTER_SOURCES
     "${PROJECT_SOURCE_DIR}/adapter/PluginProcessor.cpp"
     "${PROJECT_SOURCE_DIR}/adapter/PluginEditor.cpp"
     "${PROJECT_SOURCE_DIR}/adapter/Platform.cpp"
     "${PROJECT_SOURCE_DIR}/adapter/StateLayout.cpp")

function (adapter_add_product productFile)
    include ("${productFile}")
    set (product "${PRODUCT_NAME}")

    juce_add_plugin (${product}
        PRODUCT_NAME                 "${PRODUCT_NAME}"
        VERSION                      "${PRODUCT_VERSION}"
        COMPANY_NAME                 "${ADAPTER_MANUFACTURER}"
        COMPANY_WEBSITE              "${ADAPTER_MANUFACTURER_SITE}"
        COMPANY_EMAIL                "${ADAPTER_MANUFACTURER_EMAIL}"
        BUNDLE_ID                    "${ADAPTER_BUNDLE_ID_PREFIX}.${PRODUCT_NAME}"
        PLUGIN_MANUFACTURER_CODE     "${ADAPTER_MANUFACTURER_CODE}"
        PLUGIN_CODE                  "${PRODUCT_CODE}"
        FORMATS                      VST3
        IS_SYNTH                     FALSE
        NEEDS_MIDI_INPUT             TRUE
        NEEDS_MIDI_OUTPUT            FALSE
        IS_MIDI_EFFECT               FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS  FALSE
        COPY_PLUGIN_AFTER_BUILD      FALSE
        VST3_CATEGORIES              ${PRODUCT_VST3_CATEGORIES})

    target_sources (${product} PRIVATE ${ADAPTER_SOURCES})
    target_include_directories (${product} PUBLIC "${PROJECT_SOURCE_DIR}/adapter")

    set (productDefinitions
         ADAPTER_WRAPPED_FILE_NAME="${PRODUCT_WRAPPED_BUNDLE}${ADAPTER_WRAPPED_EXTENSION}"
         ADAPTER_MANUFACTURER_CODE="${ADAPTER_MANUFACTURER_CODE}"
         ADAPTER_BANK_PROGRAMS=${PRODUCT_BANK_PROGRAMS}
         ADAPTER_BANK_SLOTS=${PRODUCT_BANK_SLOTS})
    if (PRODUCT_CHANNEL_CONFIGS)
        list (APPEND productDefinitions "JucePlugin_PreferredChannelConfigurations=${PRODUCT_CHANNEL_CONFIGS}")
    endif()
    target_compile_definitions (${product} PUBLIC ${ADAPTER_JUCE_DEFINITIONS} ${productDefinitions})

    # The wrapped plug-ins' folder reaches only the one file that reads it, so that
    # builds differing in nothing else (a test build and a release build) share every
    # other compile in the compiler cache.
    set_source_files_properties ("${PROJECT_SOURCE_DIR}/adapter/Platform.cpp" PROPERTIES
                                 COMPILE_DEFINITIONS "ADAPTER_PLUGIN_FOLDER=\"${ADAPTER_PLUGIN_FOLDER}\"")

    target_link_libraries (${product}
        PRIVATE ${ADAPTER_JUCE_MODULES}
        PUBLIC  vst2_headers
                juce::juce_recommended_config_flags
                juce::juce_recommended_warning_flags)

    adapter_export_only (${product}_VST3 ${ADAPTER_VST3_ENTRY_POINTS})

    adapter_take_sanitizer_runtime_from_host (${product}_VST3)
    vst3_use_corrected_wrapper (${product}_VST3)
    adapter_add_module_info (${product} "${productFile}")

    get_target_property (bundle ${product}_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    set (ADAPTER_BUNDLE_${product} "${bundle}" PARENT_SCOPE)
    set (ADAPTER_PRODUCTS ${ADAPTER_PRODUCTS} ${product} PARENT_SCOPE)
endfunction()

# adapter_use_shared_code (<target> <product>)
#
# Lets an executable (tests, tools) use a product's shared code without compiling
# JUCE's modules again: it links the shared-code library and takes over the include
# paths and definitions under which that library was compiled.
function (adapter_use_shared_code target product)
    target_link_libraries (${target} PRIVATE ${product})
    foreach (module IN LISTS ADAPTER_JUCE_MODULES)
        target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:${product},COMPILE_DEFINITIONS>)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:${product},INCLUDE_DIRECTORIES>)
endfunction()

# What the tests expect of each product, written down here once and never read from the
# build: the generated table of what the build made (BuiltProducts.h) is checked against
# it (Products.BuiltAsExpected), and every suite takes its expected values from it.
# A new product file in products/ needs its entry here.
#
#   expected_product (<name>
#       VERSION <version>  CODE <plug-in code>  SUBCATEGORIES <VST3 subcategories, '|' between>
#       BANK <programs> <parameter slots per program>
#       BUSES <kind>  CHANNEL_CONFIGS <the preferred channel configurations, as written>
#       PACKAGE <Debian package>  WRAPPED <the wrapped plug-in's bundle name>
#       STANDIN <the stand-in design, delay or reverb; none without one>
#       COMPONENT_ID <the processor's class ID: what hosts know the adapter by>
#       REPLACES <the class ID VST3 hosts derive from the VST 2 plug-in, which old
#                 projects name and the adapter takes the place of>)
#
# BUSES: "preferredConfigurations" (JUCE's default buses, chosen by the preferred channel
# configurations) or "ownWithSidechain" (input, side-chain and output, declared by the product).
# Class IDs are 32 hex digits, as hosts and module info files write them.

set (EXPECTED_MANUFACTURER_CODE QNDL)
set (EXPECTED_PRODUCTS)

# The keys of an entry, each set as EXPECTED_PRODUCT_<name>_<key>; BANK is a list of two.
set (EXPECTED_PRODUCT_KEYS VERSION CODE SUBCATEGORIES BANK BUSES CHANNEL_CONFIGS PACKAGE WRAPPED STANDIN COMPONENT_ID REPLACES)

function (expected_product name)
    set (keys ${EXPECTED_PRODUCT_KEYS})
    list (REMOVE_ITEM keys BANK)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "${keys}" "BANK")

    # An empty value leaves its key undefined; only the channel configurations may be empty.
    if (NOT DEFINED arg_CHANNEL_CONFIGS)
        set (arg_CHANNEL_CONFIGS "")
    endif()

    foreach (key IN LISTS EXPECTED_PRODUCT_KEYS)
        if (NOT DEFINED arg_${key})
            message (FATAL_ERROR "ExpectedProducts.cmake: ${name} has no ${key}")
        endif()
        set (EXPECTED_PRODUCT_${name}_${key} "${arg_${key}}" PARENT_SCOPE)
    endforeach()

    set (EXPECTED_PRODUCTS ${EXPECTED_PRODUCTS} ${name} PARENT_SCOPE)
endfunction()

expected_product (Ambrel
    VERSION 1.0.3  CODE QnMb  SUBCATEGORIES "Fx|Delay"
    BANK 128 1024
    BUSES preferredConfigurations  CHANNEL_CONFIGS "{2, 2}, {1, 2}"
    PACKAGE quendal-ambrel  WRAPPED Ambrel  STANDIN delay
    COMPONENT_ID ABCDEF019182FAEB514E444C516E4D62
    REPLACES 565354516E4D62616D6272656C000000)

expected_product (Corvisk
    VERSION 1.0.1  CODE qnKz  SUBCATEGORIES "Fx|Reverb"
    BANK 1 500
    BUSES ownWithSidechain  CHANNEL_CONFIGS ""
    PACKAGE quendal-corvisk  WRAPPED Corvisk  STANDIN reverb
    COMPONENT_ID ABCDEF019182FAEB514E444C716E4B7A
    REPLACES 565354716E4B7A636F727669736B0000)

# Values that every product shares. A product file sets only what differs.

set (ADAPTER_MANUFACTURER        "Quendal")
set (ADAPTER_MANUFACTURER_CODE   "QNDL")
set (ADAPTER_MANUFACTURER_SITE   "https://quendal.example")
set (ADAPTER_MANUFACTURER_EMAIL  "support@quendal.example")
set (ADAPTER_BUNDLE_ID_PREFIX    "QNDL")

# The file name of a product's wrapped VST 2 plug-in, from its bundle name.
if (APPLE)
    set (ADAPTER_WRAPPED_EXTENSION ".vst")
else()
    set (ADAPTER_WRAPPED_EXTENSION ".so")
endif()

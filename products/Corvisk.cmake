# Corvisk, the reverb.

set (PRODUCT_NAME             "Corvisk")
set (PRODUCT_VERSION          "1.0.1")
set (PRODUCT_CODE             "qnKz")
set (PRODUCT_VST3_CATEGORIES  Fx Reverb)
set (PRODUCT_WRAPPED_BUNDLE   "Corvisk")

# No preferred channel configurations: the product declares its own buses (input,
# output, side-chain) and tests layouts itself.
set (PRODUCT_CHANNEL_CONFIGS  "")

set (PRODUCT_BANK_PROGRAMS    1)
set (PRODUCT_BANK_SLOTS       500)

# The stand-in VST 2 plug-in built in the maker's plug-in's place, for the tests and the
# demo: one of the designs in standins/ (delay, reverb).
set (PRODUCT_STANDIN          reverb)

# Old projects find the adapter through the class ID that VST3 hosts derive from the
# VST 2 plug-in's unique ID (PRODUCT_CODE) and its own name. Where that name, as the
# plug-in answers effGetEffectName, differs from PRODUCT_NAME, set it here:
#   set (PRODUCT_VST2_NAME "...")
# and list further class IDs the adapter takes the place of, 32 hex digits each:
#   set (PRODUCT_OLD_CLASS_IDS <id> ...)

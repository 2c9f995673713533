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

# Old projects: the VST 2 plug-in's own name as it answers effGetEffectName, from which
# VST3 hosts derive the class ID that old projects name (the product name unless set),
# and further old class IDs (32 hexadecimal digits each) this adapter takes the place of.
set (PRODUCT_VST2_NAME        "Corvisk")
set (PRODUCT_OLD_CLASS_IDS    "")

# Ambrel, the delay.

set (PRODUCT_NAME             "Ambrel")
set (PRODUCT_VERSION          "1.0.3")
set (PRODUCT_CODE             "QnMb")
set (PRODUCT_VST3_CATEGORIES  Fx Delay)
set (PRODUCT_WRAPPED_BUNDLE   "Ambrel")

# Preferred channel configurations (input, output), in this order. A product with
# preferred configurations keeps JUCE's default buses and bus-layout test.
set (PRODUCT_CHANNEL_CONFIGS  "{2, 2}, {1, 2}")

set (PRODUCT_BANK_PROGRAMS    128)
set (PRODUCT_BANK_SLOTS       1024)

# Old projects: the VST 2 plug-in's own name as it answers effGetEffectName, from which
# VST3 hosts derive the class ID that old projects name (the product name unless set),
# and further old class IDs (32 hexadecimal digits each) this adapter takes the place of.
set (PRODUCT_VST2_NAME        "Ambrel")
set (PRODUCT_OLD_CLASS_IDS    "")

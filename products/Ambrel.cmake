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

# The stand-in VST 2 plug-in built in the maker's plug-in's place, for the tests and the
# demo: one of the designs in standins/ (delay, reverb).
set (PRODUCT_STANDIN          delay)

# Old projects find the adapter through the class ID that VST3 hosts derive from the
# VST 2 plug-in's unique ID (PRODUCT_CODE) and its own name. Where that name, as the
# plug-in answers effGetEffectName, differs from PRODUCT_NAME, set it here:
#   set (PRODUCT_VST2_NAME "...")
# and list further class IDs the adapter takes the place of, 32 hex digits each:
#   set (PRODUCT_OLD_CLASS_IDS <id> ...)

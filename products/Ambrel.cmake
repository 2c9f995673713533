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

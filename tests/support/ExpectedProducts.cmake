# What the tests expect of each product, written down here once and never read from the
# build: the generated table of what the build made (BuiltProducts.h) is checked against
# it (Products.BuiltAsExpected), and every suite takes its expected values from it.
# A new product file in products/ needs its line here.
#
#   EXPECTED_PRODUCT_<name>  version  plug-in code  VST3 subcategories  bank programs
#                            slots per program  buses  Debian package  wrapped bundle
#
# buses: "preferredConfigurations" (JUCE's default buses, the product's preferred channel
# configurations) or "ownWithSidechain" (input, side-chain and output, declared by the product).

set (EXPECTED_PRODUCTS Ambrel Corvisk)

set (EXPECTED_PRODUCT_Ambrel   1.0.3  QnMb  "Fx|Delay"   128  1024  preferredConfigurations  quendal-ambrel   Ambrel)
set (EXPECTED_PRODUCT_Corvisk  1.0.1  qnKz  "Fx|Reverb"  1    500   ownWithSidechain         quendal-corvisk  Corvisk)

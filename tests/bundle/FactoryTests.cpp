// The factory and the class records a host reads before it creates anything.

#include "BundleTestSupport.h"

#include "Strings.h"

#include <limits>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;

// Checks a built bundle through its plug-in factory, running each test once per product in
// builtProducts(). SetUp finds and loads the bundle, and the test bodies then talk to its factory
// through the shared module member. Expected class IDs are computed by expectedClassId from the
// fixed bytes in componentClass and controllerClass plus the product's codes, then compared with
// what the factory reports. Later tests take reported IDs back to the factory to create objects,
// and the last ones pass bad indices and null pointers.
class FactoryTest : public ::testing::TestWithParam<Product>
{
protected:
    void SetUp() override
    {
        const auto bundle = findBuiltBundle (GetParam().name);
        // A fatal failure in SetUp keeps the test body from running, so without a bundle no test
        // gets as far as using an unset module.
        ASSERT_FALSE (bundle.empty()) << "this build made no bundle of " << GetParam().name;
        module = Vst3Module::load (bundle);
    }

    // Builds the 16 byte ID in three runs: bytes 0 to 7 are fixed per class, 8 to 11 are the
    // manufacturer code and 12 to 15 the product code. A component ID therefore starts
    // ABCDEF019182FAEB in hex, followed by the eight codes' characters. Both codes must supply at
    // least four elements, because copy_n does not check their length.
    ClassId expectedClassId (std::array<std::uint8_t, 8> fixedBytes) const
    {
        ClassId id {};
        std::copy (fixedBytes.begin(), fixedBytes.end(), id.begin());
        std::copy_n (manufacturerCode().begin(), 4, id.begin() + 8);
        std::copy_n (GetParam().code.begin(), 4, id.begin() + 12);
        return id;
    }

    // As a fixture member this outlives the locals of a test body, so factories and components
    // held there are released while the module is still referenced.
    std::shared_ptr<Vst3Module> module;
};

TEST_P (FactoryTest, EveryCallOfGetPluginFactoryGivesTheSameFactory)
{
    const auto first = module->callGetPluginFactory();
    // The first pointer is still held during this call, so equal addresses mean one shared object
    // and not memory that was freed and used again.
    const auto second = module->callGetPluginFactory();

    ASSERT_NE (first.get(), nullptr);
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (first.get(), &module->getFactory());
}

TEST_P (FactoryTest, FactoryHasTwoClassesAndTheVendorsInformation)
{
    // ClassIndicesOutsideTheListAreInvalidArguments relies on this count when it treats 2 as the
    // first index past the end.
    EXPECT_EQ (module->getNumClasses(), 2);

    const auto info = module->getFactoryInfo();
    EXPECT_EQ (fromFixedAscii (info.vendor, sizeof (info.vendor)), "Quendal");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    // The literal pins the value in the binary interface, which the comparison with the SDK's own
    // constant cannot do.
    EXPECT_EQ (info.flags, 16);
}

// FUnknownPtr calls queryInterface as it is constructed and holds null when the object refuses, so
// a non-null get() shows that the interface was granted.
TEST_P (FactoryTest, FactoryOffersAllThreeFactoryInterfaces)
{
    // A host asks the newest interface first and falls back; all of them must answer.
    EXPECT_NE (FUnknownPtr<IPluginFactory2> (&module->getFactory()).get(), nullptr);
    EXPECT_NE (FUnknownPtr<IPluginFactory3> (&module->getFactory()).get(), nullptr);
}

// Ties a position in the factory's class list to the category and the product-independent half of
// the ID expected there.
struct ExpectedClass
{
    int index;
    const char* category;
    std::array<std::uint8_t, 8> fixedIdBytes;
};

// The order matters: the component must be class 0 and the controller class 1. Their IDs share the
// first four bytes and both codes, so within one product only bytes 4 to 7 tell them apart.
const ExpectedClass componentClass  { 0, kVstAudioEffectClass,         { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB } };
const ExpectedClass controllerClass { 1, kVstComponentControllerClass, { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD } };

TEST_P (FactoryTest, ClassRecordsCarryTheProductsIdentityInAllThreeForms)
{
    const auto& product = GetParam();

    for (const auto& expected : { componentClass, controllerClass })
    {
        // Adds the category to failure messages, since both passes run the same checks. A failed
        // ASSERT ends the whole test, so a failure for the component leaves the controller
        // unchecked.
        SCOPED_TRACE (expected.category);
        const auto record = module->getClassRecord (expected.index);
        const auto id = expectedClassId (expected.fixedIdBytes);

        ASSERT_EQ (record.infoResult, kResultOk);
        EXPECT_EQ (toHexString (toClassId (record.info.cid)), toHexString (id));
        EXPECT_EQ (record.info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (record.info.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (fromFixedAscii (record.info.category, sizeof (record.info.category)), expected.category);
        EXPECT_EQ (fromFixedAscii (record.info.name, sizeof (record.info.name)), product.name);

        ASSERT_EQ (record.info2Result, kResultOk);
        EXPECT_EQ (toHexString (toClassId (record.info2.cid)), toHexString (id));
        EXPECT_EQ (record.info2.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (fromFixedAscii (record.info2.category, sizeof (record.info2.category)), expected.category);
        EXPECT_EQ (fromFixedAscii (record.info2.name, sizeof (record.info2.name)), product.name);
        // Zero means that kDistributable is not set, for the component as well as the controller.
        EXPECT_EQ (record.info2.classFlags, 0u);
        EXPECT_EQ (fromFixedAscii (record.info2.subCategories, sizeof (record.info2.subCategories)), product.subCategories);
        EXPECT_EQ (fromFixedAscii (record.info2.vendor, sizeof (record.info2.vendor)), "Quendal");
        EXPECT_EQ (fromFixedAscii (record.info2.version, sizeof (record.info2.version)), product.version);
        EXPECT_EQ (fromFixedAscii (record.info2.sdkVersion, sizeof (record.info2.sdkVersion)), "VST 3.7.2");

        ASSERT_EQ (record.infoWResult, kResultOk);
        EXPECT_EQ (toHexString (toClassId (record.infoW.cid)), toHexString (id));
        EXPECT_EQ (record.infoW.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (fromFixedAscii (record.infoW.category, sizeof (record.infoW.category)), expected.category);
        // Sizes here count UTF-16 units, not bytes: name has 64 elements but its sizeof is 128,
        // which would run past the field. Category and subCategories stay 8 bit in this record, so
        // they still use sizeof.
        EXPECT_EQ (toUtf8 (record.infoW.name, PClassInfo::kNameSize), product.name);
        EXPECT_EQ (record.infoW.classFlags, 0u);
        EXPECT_EQ (fromFixedAscii (record.infoW.subCategories, sizeof (record.infoW.subCategories)), product.subCategories);
        EXPECT_EQ (toUtf8 (record.infoW.vendor, PClassInfo2::kVendorSize), "Quendal");
        EXPECT_EQ (toUtf8 (record.infoW.version, PClassInfo2::kVersionSize), product.version);
        EXPECT_EQ (toUtf8 (record.infoW.sdkVersion, PClassInfo2::kVersionSize), "VST 3.7.2");
    }
}

TEST_P (FactoryTest, ComponentNamesItsControllerClass)
{
    const auto componentId = module->getClassRecord (componentClass.index).id;
    const auto component = module->createInstance<Vst::IComponent> (componentId);
    ASSERT_NE (component.get(), nullptr);

    TUID controllerId {};
    EXPECT_EQ (component->getControllerClassId (controllerId), kResultTrue);
    // The component's answer must match the ID computed for class 1, which ties it to the record
    // the factory lists for the controller.
    EXPECT_EQ (toHexString (toClassId (controllerId)), toHexString (expectedClassId (controllerClass.fixedIdBytes)));
}

TEST_P (FactoryTest, FactoryCreatesEachClassOnlyUnderItsOwnId)
{
    const auto componentId = module->getClassRecord (componentClass.index).id;
    const auto controllerId = module->getClassRecord (controllerClass.index).id;

    // This success comes first so that the null result for the component ID below cannot be put
    // down to IEditController being unobtainable from this factory.
    EXPECT_NE (module->createInstance<Vst::IEditController> (controllerId).get(), nullptr);

    // The component is not a controller and an unknown class gives nothing at all.
    EXPECT_EQ (module->createInstance<Vst::IEditController> (componentId).get(), nullptr);
    ClassId unknown = componentId;
    // Flipping all bits of the last byte always changes it, for example 0x41 becomes 0xBE. The
    // other 15 bytes still match, so a factory comparing only part of the ID would be caught.
    unknown[15] ^= 0xff;
    EXPECT_EQ (module->createInstance<Vst::IComponent> (unknown).get(), nullptr);
}

// The comparison is between texts, so componentClassId has to use the same letter case and layout
// as toHexString.
TEST_P (FactoryTest, TheComponentHasTheIdHostsKnowItBy)
{
    // As the product's expected facts spell it out, so that the way these tests build
    // IDs from the codes (ClassRecordsCarryTheProductsIdentityInAllThreeForms) is checked too.
    EXPECT_EQ (toHexString (module->getClassRecord (0).id), GetParam().componentClassId);
}

TEST_P (FactoryTest, ClassIndicesOutsideTheListAreInvalidArguments)
{
    auto& factory = module->getFactory();
    FUnknownPtr<IPluginFactory2> factory2 (&factory);
    FUnknownPtr<IPluginFactory3> factory3 (&factory);
    ASSERT_NE (factory3.get(), nullptr);

    // Covers the first index past the end, the one just below zero and both ends of the int32
    // range, where careless arithmetic or a cast to unsigned would go wrong.
    for (const int32 index : { 2, 3, -1, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min() })
    {
        // The destinations are valid, which leaves the index as the only reason to refuse the
        // call.
        PClassInfo info {};
        PClassInfo2 info2 {};
        PClassInfoW infoW {};

        EXPECT_EQ (factory.getClassInfo (index, &info), kInvalidArgument) << "class " << index;
        EXPECT_EQ (factory2->getClassInfo2 (index, &info2), kInvalidArgument) << "class " << index;
        EXPECT_EQ (factory3->getClassInfoUnicode (index, &infoW), kInvalidArgument) << "class " << index;
    }
}

TEST_P (FactoryTest, NullPointersAreInvalidArguments)
{
    // Each single pointer a host passes is checked; none of these may crash or throw.
    auto& factory = module->getFactory();
    FUnknownPtr<IPluginFactory2> factory2 (&factory);
    FUnknownPtr<IPluginFactory3> factory3 (&factory);
    // The table below calls through this pointer, so the test has to stop here if the query was
    // refused.
    ASSERT_NE (factory3.get(), nullptr);

    // Real IDs are used so that each createInstance case has exactly one null argument to object
    // to.
    const auto componentId = module->getClassRecord (componentClass.index).id;
    const auto* cid = reinterpret_cast<const char*> (componentId.data());
    const auto* iid = reinterpret_cast<const char*> (Vst::IComponent::iid.toTUID());
    void* obj = reinterpret_cast<void*> (&factory);

    // Each call is wrapped in a lambda, so expectAnswers receives it unmade, together with its
    // label and expected result. Index 0 is valid, which leaves the null pointer as the fault. The
    // IComponent case fixes the order of checks: a null destination gives kInvalidArgument even
    // for an interface other than the factory's own.
    expectAnswers ({
        { "createInstance of no class",          [&] { return factory.createInstance (nullptr, iid, &obj); }, kInvalidArgument },
        { "createInstance of no interface",      [&] { return factory.createInstance (cid, nullptr, &obj); }, kInvalidArgument },
        { "createInstance into nothing",         [&] { return factory.createInstance (cid, iid, nullptr); }, kInvalidArgument },
        { "queryInterface of no ID",             [&] { return factory.queryInterface (nullptr, &obj); }, kInvalidArgument },
        { "queryInterface into nothing",         [&] { return factory.queryInterface (IPluginFactory::iid, nullptr); }, kInvalidArgument },
        { "queryInterface of another interface", [&] { return factory.queryInterface (Vst::IComponent::iid, nullptr); }, kInvalidArgument },
        { "getFactoryInfo",                      [&] { return factory.getFactoryInfo (nullptr); }, kInvalidArgument },
        { "getClassInfo",                        [&] { return factory.getClassInfo (0, nullptr); }, kInvalidArgument },
        { "getClassInfo2",                       [&] { return factory2->getClassInfo2 (0, nullptr); }, kInvalidArgument },
        { "getClassInfoUnicode",                 [&] { return factory3->getClassInfoUnicode (0, nullptr); }, kInvalidArgument },
    });

    // Kept out of the table because null is not reported as an invalid argument here; the expected
    // answer is kNotImplemented.
    EXPECT_EQ (factory3->setHostContext (nullptr), kNotImplemented);
}

// GoogleTest needs productCaseName to give unique names made of letters, digits and underscores. A
// product missing from builtProducts() gets no cases at all.
INSTANTIATE_TEST_SUITE_P (Products, FactoryTest, ::testing::ValuesIn (builtProducts()), productCaseName);

} // namespace
} // namespace bundletests

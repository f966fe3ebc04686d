// A host process that defines a global function of its own named TCharToD,
// as a host or a library loaded before the module may: the module, loaded as
// a host loads it, still reads typed value text with its own reader, and the
// TCharToD it exports still answers by its own contract. This program exports
// its definition (ENABLE_EXPORTS), so a module call through the exported name
// would bind to it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "host/plugin_host.h"
#include "host/vst3_modules.h"

namespace {
int hostReaderCalls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) void TCharToD(const char16_t*, double* value) {
    ++hostReaderCalls;
    if (value != nullptr) *value = 42.0;
}

namespace {

using namespace vst;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(HostSymbols, AGlobalTCharToDInTheHostDoesNotTakeOverTheModulesReading) {
    for (const host::Vst3Module& module : host::kVst3Modules) {
        SCOPED_TRACE(module.label);
        hostReaderCalls = 0;
        host::Controller c(host::loaded(module).factory(), module.controllerCid);
        ASSERT_NE(c.edit, nullptr);
        ASSERT_EQ(c.initialize(), kResultOk);
        struct Case {
            ParamID id;
            std::u16string text;
            double normalized;
        };
        for (const Case& k : {Case{host::kAmountId, u"50", 0.5}, Case{host::kAmountId, u"12.34", 0.1234},
                              Case{host::kRateId, u"20", 1.0}, Case{host::kRateId, u"1.00", 0.6058715015092473}}) {
            double normalized = -1.0;
            std::u16string text = k.text;
            EXPECT_EQ(c.edit->lpVtbl->getParamValueByString(c.edit, k.id, text.data(), &normalized), kResultOk);
            EXPECT_EQ(bits(normalized), bits(k.normalized)) << normalized;
        }
        EXPECT_EQ(hostReaderCalls, 0) << "the controller called the host's TCharToD";

        // The module's own export, looked up in the module, keeps its contract:
        // the plain value of the text, zero for text with no number.
        auto* exported = host::loaded(module).function<void(const char16_t*, double*)>("TCharToD");
        ASSERT_NE(exported, nullptr);
        ASSERT_NE(reinterpret_cast<void*>(exported), reinterpret_cast<void*>(&TCharToD));
        struct Read {
            std::u16string text;
            double plain;
        };
        for (const Read& r : {Read{u"12.5%", 12.5}, Read{u"-0.5", -0.5}, Read{u"abc", 0.0}, Read{u"150", 150.0}}) {
            double plain = 7.0;
            exported(r.text.c_str(), &plain);
            EXPECT_EQ(bits(plain), bits(r.plain)) << plain;
        }
        EXPECT_EQ(hostReaderCalls, 0);
    }
}

}  // namespace

// The gtest side of the module table (vst3_modules.h): a fixture whose tests
// run once per module, with that module current while each runs.
#pragma once

#include <gtest/gtest.h>

#include "host/plugin_host.h"
#include "host/vst3_modules.h"

namespace host {

class Vst3ModuleTest : public testing::TestWithParam<Vst3Module> {
protected:
    void SetUp() override { currentModuleSlot() = &GetParam(); }
    void TearDown() override { currentModuleSlot() = nullptr; }
    static const Vst3Module& module() { return GetParam(); }
    static vst::IPluginFactory* factory() { return loaded(GetParam()).factory(); }
};

}  // namespace host

// A test suite `Suite` of TEST_P tests that runs over both modules.
#define LT_VST3_MODULE_SUITE(Suite)                  \
    class Suite : public host::Vst3ModuleTest {};    \
    INSTANTIATE_TEST_SUITE_P(Modules, Suite, testing::ValuesIn(host::kVst3Modules), host::Vst3ModuleLabel())

// Inputs that the fuzz targets (fuzz/) found to break the module, replayed
// through the loaded bundle as the host sent them, with what the module must do
// instead.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/vst3_module_test.h"
#include "host/plugin_host.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using namespace vst;

// `units` code units that end exactly where a page the process may not touch
// begins, so that reading one unit too far faults in every build, not only
// under AddressSanitizer.
class GuardedText {
public:
    explicit GuardedText(const std::u16string& text) {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ != nullptr) VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (base_ != nullptr) mprotect(base_ + page_, page_, PROT_NONE);
#endif
        if (base_ == nullptr) return;
        units_ = reinterpret_cast<TChar*>(base_ + page_) - text.size();
        for (std::size_t i = 0; i < text.size(); ++i) units_[i] = text[i];
    }
    ~GuardedText() {
        if (base_ == nullptr) return;
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    TChar* get() const { return units_; }

private:
    std::size_t page_ = 0;
    char* base_ = nullptr;
    TChar* units_ = nullptr;
};

LT_VST3_MODULE_SUITE(Regression);


// fuzz_value_text: a String128 filled to its last unit with no terminator.
// getParamValueByString reads no further than the 128th unit; before the fix
// it read on past the host's buffer. The full stop in the last unit has no
// digit after it inside the buffer, so it ends the number.
TEST_P(Regression, ValueTextFillingTheWholeString128IsReadToItsEndOnly) {
    struct Case {
        const char* what;
        std::u16string text;
        double amountNormalized;
    };
    const Case cases[] = {
        {"128 zeros (the crashing input)", std::u16string(128, u'0'), 0.0},
        {"127 zeros and a full stop", std::u16string(127, u'0') + u".", 0.0},
        {"a one and 127 zeros (clamped to the top)", u"1" + std::u16string(127, u'0'), 1.0},
        {"125 zeros and 2.5", std::u16string(125, u'0') + u"2.5", 0.025},
    };
    host::Controller c;
    ASSERT_NE(c.edit, nullptr);
    ASSERT_EQ(c.initialize(), kResultOk);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(k.text.size(), 128u);
        GuardedText text(k.text);
        ASSERT_NE(text.get(), nullptr);
        double normalized = -1.0;
        ASSERT_EQ(c.edit->lpVtbl->getParamValueByString(c.edit, host::kAmountId, text.get(), &normalized), kResultOk);
        EXPECT_NEAR(normalized, k.amountNormalized, 1e-15);
    }
}

}  // namespace

// ZT145 through the shim of its controller's library: the library's presence, the call
// sequence of one show, the luminance limits, repeat suppression and the retry of a value.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "display/display.h"
#include "request_case.h"

namespace {

struct zt145_shim {
    void *handle = nullptr;
    const char *(*log)(void) = nullptr;
    void (*reset)(void) = nullptr;
    void (*script)(const char *, int) = nullptr;
    explicit zt145_shim(const char *path) {
        handle = dlopen(path, RTLD_NOW);
        if (handle == nullptr) return;
        log = reinterpret_cast<const char *(*)(void)>(dlsym(handle, "zt145_shim_log"));
        reset = reinterpret_cast<void (*)(void)>(dlsym(handle, "zt145_shim_reset"));
        script = reinterpret_cast<void (*)(const char *, int)>(dlsym(handle, "zt145_shim_script"));
    }
    ~zt145_shim() {
        if (handle != nullptr) dlclose(handle);
    }
    bool ok() const { return log != nullptr && reset != nullptr && script != nullptr; }
};

class Zt145Test : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(100000, 1797577689, 0);
        zt145_set_library(vqx_test::peer_program("libzt145.so"));
        ASSERT_TRUE(shim_.ok()) << dlerror();
        shim_.reset();
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt145_driver);
        zt145_set_library(nullptr);
        sys_fake_clock_remove();
    }
    int open(const char *path, uint8_t luminance) {
        zt145_param_t p{};
        snprintf(p.path, sizeof p.path, "%s", path);
        p.luminance = luminance;
        dev_driver_open_t o{nullptr, "", &p};
        return dev_zt145_driver.open(ctx_, &o);
    }
    // A request with its record and the record's size (none for nullptr).
    template <class T> int call(uint32_t code, const T *param1) {
        return call({"request", code, const_cast<T *>(param1),
                     param1 != nullptr ? uint32_t(sizeof(T)) : 0, nullptr, 0});
    }
    int call(uint32_t code, std::nullptr_t) { return call({"request", code, nullptr, 0, nullptr, 0}); }
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt145_driver.call(ctx_, &r);
    }
    std::string take_log() {
        std::string s = shim_.log();
        shim_.reset();
        return s;
    }

    zt145_shim shim_{vqx_test::peer_program("libzt145.so")};
    void *ctx_ = nullptr;
};

// The calls of one show of text at luminance l on screen handle s.
std::string zt145_expected(int s, int l, const std::string &text, const char *address) {
    const std::string S = std::to_string(s), L = std::to_string(l);
    const std::string a = std::string("\"") + address + "\"," + std::to_string(strlen(address) + 1);
    return "AddScreen(1,31,1,8,4,0,0,128,16,2,1,0,1,0,50)\n"
           "InitDll(" + S + ",2," + a + ")\n"
           "SetLuminance(" + S + ",0," + L + ",1," + L + ",2,1," + L + ",2,1," + L + ",2)\n"
           "InitDll(" + S + ",2," + a + ")\n"
           "AddProgram(" + S + ",1,0,0,0,0,0,0,127,0,0,0,0)\n"
           "SetFontFormat(\"Arial\",5,16,0,0,0,0,0,0,0)\n"
           "AddLedTextParameters(" + S + ",100,1,0,0,128,16,202,20,201,20,0)\n"
           "AddShapeText(" + S + ",100,200,0,0,\"" + text + "\"," + std::to_string(text.size() + 1) + ",0)\n"
           "SendMessage(" + S + ")\n"
           "GetLastError()\n"
           "DeleteScreen(" + S + ")\n";
}

TEST_F(Zt145Test, LibraryMustBePresentWithEveryFunction) {
    struct Case {
        std::string library;
        int result;
    } cases[] = {
        {"/nonexistent/libzt145.so", 126},
        {vqx_test::peer_program("libzt145_partial.so"), 127},
        {vqx_test::peer_program("libzt145.so"), 0},
    };
    for (const Case &c : cases) {
        zt145_set_library(c.library.c_str());
        void *ctx = nullptr;
        EXPECT_EQ(driver_object_create(&ctx, &dev_zt145_driver), c.result) << c.library;
        driver_object_destroy(&ctx, &dev_zt145_driver);
    }
    EXPECT_NE(take_log().find("FreeDLLResource()"), std::string::npos);
}

TEST_F(Zt145Test, ShowsValuesWithTheCallSequenceAndLuminanceLimits) {
    ASSERT_EQ(driver_object_create(&ctx_, &dev_zt145_driver), 0);
    EXPECT_EQ(open("tcp:10.0.0.9", 5), 67);
    struct Case {
        uint8_t luminance, used;
    } cases[] = {{200, 49}, {0, 1}, {49, 49}, {1, 1}};
    display_value_t v{};
    strcpy(v.shown, "x");
    strcpy(v.label, "T");
    strcpy(v.value, "5");
    strcpy(v.unit, "°C");
    std::string text;
    while (text.size() <= 200) text += "T=5'C" + std::string(10, ' ');
    text += "SPRAWDZ KOMUNIKACJE Z VQX" + std::string(16, ' ');
    for (const Case &c : cases) {
        ASSERT_EQ(open("inet:10.0.0.9", c.luminance), 0);
        sys_fake_clock_advance(11000); // past the repeat window
        ASSERT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
        EXPECT_EQ(take_log(), zt145_expected(1, c.used, text, "10.0.0.9")) << int(c.luminance);
    }
    // The same value within 10 s is not shown again; request 3 stores its byte as given and
    // makes the next value go out.
    sys_fake_clock_advance(5000);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    EXPECT_EQ(take_log(), "");
    const uint8_t bright = 200;
    EXPECT_EQ(call(ZT145_SET_LUMINANCE, &bright), 0);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    EXPECT_EQ(take_log(), zt145_expected(1, 200, text, "10.0.0.9"));
    // The notice, then the same value is shown again at once.
    EXPECT_EQ(call(2, nullptr), 0);
    EXPECT_EQ(take_log(), zt145_expected(1, 200, "Brak komunikacji z VQX", "10.0.0.9"));
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    EXPECT_NE(take_log(), "");
    EXPECT_EQ(call(4, nullptr), 87);
}

// A board that stops confirming: a value on a board the last show reached is tried once more;
// after that, or on a board not reached, the request ends with 1460 and the screen is deleted.
TEST_F(Zt145Test, UnconfirmedShowsAreRetriedOnceForAReachedBoard) {
    ASSERT_EQ(driver_object_create(&ctx_, &dev_zt145_driver), 0);
    ASSERT_EQ(open("inet:10.0.0.9", 10), 0);
    display_value_t v{};
    strcpy(v.shown, "x");
    strcpy(v.label, "A");
    strcpy(v.value, "1");
    ASSERT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    take_log();
    shim_.script("GetLastError", 7);
    strcpy(v.value, "2");
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 1460);
    const std::string twice = take_log();
    size_t sends = 0;
    for (size_t at = twice.find("SendMessage"); at != std::string::npos; at = twice.find("SendMessage", at + 1)) ++sends;
    EXPECT_EQ(sends, 2u);
    // The first attempt's screen goes before the second is made, the second's at the end.
    EXPECT_NE(twice.find("DeleteScreen(1)\nAddScreen"), std::string::npos) << twice;
    EXPECT_EQ(twice.substr(twice.size() - 16), "DeleteScreen(2)\n");
    // Now unreached: one attempt only.
    shim_.script("GetLastError", 7);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 1460);
    const std::string once = take_log();
    EXPECT_EQ(once.find("SendMessage"), once.rfind("SendMessage"));
}

} // namespace

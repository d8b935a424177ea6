// The engine as a host sees it: libvqxs.so loaded by name, used only through its exports.
#include "base/vqxs.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/status.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// The field types come from the header through decltype, which doesn't evaluate its operand, so
// naming the functions here needs no link against the library. SetUpTestSuite fills the pointers
// once and the tests call through them.
struct api {
    void *lib = nullptr;
    decltype(&vqxs_version) version = nullptr;
    decltype(&vqxs_open) open = nullptr;
    decltype(&vqxs_close) close = nullptr;
    decltype(&vqxs_call) call = nullptr;
    decltype(&vqxs_free) free = nullptr;
    decltype(&vqxs_get_error) get_error = nullptr;
    decltype(&DllRegisterServer) reg = nullptr;
    decltype(&DllUnregisterServer) unreg = nullptr;
};

class ApiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string path = std::string(VQX_TEST_BINARY_DIR) + "/libvqxs.so";
        // RTLD_NOW makes an unresolved function symbol fail here rather than in the middle of a
        // test; RTLD_LOCAL keeps the exports out of global symbol lookup, so they are reached
        // through the handle.
        a_.lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(a_.lib, nullptr) << "build the vqxs target first: " << dlerror();
        load(a_.version, "vqxs_version");
        load(a_.open, "vqxs_open");
        load(a_.close, "vqxs_close");
        load(a_.call, "vqxs_call");
        load(a_.free, "vqxs_free");
        load(a_.get_error, "vqxs_get_error");
        load(a_.reg, "DllRegisterServer");
        load(a_.unreg, "DllUnregisterServer");
    }
    // The library stays loaded, as in a host: its process-wide caches (thread locales) live
    // until the process ends and must stay reachable.
    template <typename F> static void load(F &f, const char *name) {
        // The cast is unchecked: F comes from the field passed in, so each field must be paired
        // with the export of the same signature.
        f = reinterpret_cast<F>(dlsym(a_.lib, name));
        // A non-fatal check, so one run reports every missing export.
        EXPECT_NE(f, nullptr) << name;
    }

    void SetUp() override {
        if (a_.lib == nullptr) GTEST_SKIP() << "library not loaded";
        // Positions are the indexes of the paths array. Entry 0 is null because that path is a
        // file, set separately below, and the directory loop starts at 1.
        const char *names[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        texts_[0] = (home_.path() / "etc" / "vqxs.cfg").string();
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = (home_.path() / names[i]).string();
            fs::create_directories(texts_[i]);
        }
        // The pointers are taken only after every string has its final value, since a later
        // assignment could invalidate c_str().
        for (int i = 0; i < VQXS_PATH_COUNT; ++i)
            ptrs_[i] = texts_[i].c_str();
        params_.paths = ptrs_;
        // The remote-log receiver would listen on UDP 514.
        std::ofstream(texts_[0]) << "/rlog\nenable 0\n";
        pbuf_init(&reply_);
    }
    void TearDown() override { pbuf_free(&reply_); }

    // Rights travel with each call rather than with the handle, so one open engine can be tried
    // with different rights.
    int call(vqxs_handle_t h, uint32_t cmd, uint8_t rights) {
        vqxs_call_t cp{};
        cp.command = cmd;
        cp.reply = &reply_;
        cp.rights = rights;
        return a_.call(h, nullptr, &cp);
    }

    std::string error_text() {
        const char *text = nullptr;
        a_.get_error(nullptr, nullptr, nullptr, &text);
        return text ? text : "";
    }

    static api a_;
    vqx_test::temp_dir home_{"vqxs_api_"};
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
    vqxs_open_params_t params_{};
    pbuf_t reply_;
};

api ApiTest::a_;

// The packed number holds major from bit 22, minor in bits 12 to 21 and patch in the low 12 bits:
// 3.11.0 gives 12582912 + 45056 = 12627968.
TEST_F(ApiTest, VersionRecordAndOnlyTheApiIsExported) {
    const vqxs_version_t *v = a_.version();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->major, 3u);
    EXPECT_EQ(v->minor, 11u);
    EXPECT_EQ(v->patch, 0u);
    EXPECT_EQ(v->beta, 0u);
    EXPECT_EQ(v->year, 2022u);
    EXPECT_EQ(v->month, 1u);
    EXPECT_EQ(v->day, 17u);
    EXPECT_EQ(vqxs_version_pack(v), (3u << 22) + (11u << 12));

    vqxs_version_t back{0, 0, 0, 9, 1, 2, 3};
    vqxs_version_unpack(vqxs_version_pack(v), &back);
    EXPECT_EQ(back.major, 3u);
    EXPECT_EQ(back.minor, 11u);
    EXPECT_EQ(back.patch, 0u);
    // Patch 4095 fills its 12 bits and minor 1000 needs all 10 of its own, so a wrong shift or a
    // narrower mask would show.
    vqxs_version_unpack((7u << 22) + (1000u << 12) + 4095u, &back);
    EXPECT_EQ(back.major, 7u);
    EXPECT_EQ(back.minor, 1000u);
    EXPECT_EQ(back.patch, 4095u);
    EXPECT_EQ(back.beta, 9u); // not part of the packed number

    EXPECT_EQ(a_.reg(), 0);
    EXPECT_EQ(a_.unreg(), 0);
    // dlsym on a handle also searches the library's dependencies, so these internal names must be
    // absent there too.
    EXPECT_EQ(dlsym(a_.lib, "vqxs_dispatch"), nullptr);
    EXPECT_EQ(dlsym(a_.lib, "sys_error_get"), nullptr);
}

TEST_F(ApiTest, CloseOfNoEngineAndErrorsWithoutAnEngine) {
    EXPECT_EQ(a_.close(nullptr, nullptr), 0);

    // A marker that is only compared: a failed open must leave the caller's handle as it was.
    vqxs_handle_t h = reinterpret_cast<vqxs_handle_t>(0x1234);
    int status = a_.open(&h, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, VQXS_E_INTERNAL);
    EXPECT_EQ(h, reinterpret_cast<vqxs_handle_t>(0x1234));

    // Each pointer may be left out; the kind alone is stored.
    int kind = -1;
    EXPECT_EQ(a_.get_error(nullptr, &kind, nullptr, nullptr), VQXS_E_INTERNAL);
    EXPECT_NE(kind, -1);
    EXPECT_NE(error_text().find("no open parameters"), std::string::npos);

    EXPECT_EQ(a_.free(nullptr), VQXS_E_SYSTEM);
}

TEST_F(ApiTest, InProcessCallsCarryTheHostsRights) {
    vqxs_handle_t h = nullptr;
    // A nonzero marker, so the 0 expected below proves that open wrote the rights.
    uint8_t rights = 0xAA;
    ASSERT_EQ(a_.open(&h, nullptr, &params_, &rights), 0) << error_text();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rights, 0);

    EXPECT_EQ(call(h, 13, VQXS_RIGHT_ADMIN), 0);
    // Reading starts from the front, and the fields must be taken in order: the count, then the
    // user name.
    pbuf_rewind(&reply_);
    uint32_t count = 0;
    ASSERT_EQ(pbuf_get_u32(&reply_, &count), 0);
    EXPECT_EQ(count, 1u); // the host's own session
    char user[64];
    uint32_t size = sizeof user;
    ASSERT_EQ(pbuf_get_string_into(&reply_, user, &size), 0);
    EXPECT_STREQ(user, "local");

    EXPECT_EQ(call(h, 13, VQXS_RIGHT_READ), VQXS_E_ACCESS_DENIED);
    // This status does not end the engine: the same handle serves the calls below.
    EXPECT_EQ(call(h, 3, 0), VQXS_E_BYE);
    // All rights bits are set, so the refusal comes from the command number and not from missing
    // rights.
    EXPECT_EQ(call(h, 27, 0xFF), VQXS_E_QUERY);
    EXPECT_NE(error_text().find("invalid command: 27"), std::string::npos);
    EXPECT_EQ(a_.call(h, nullptr, nullptr), VQXS_E_INTERNAL);
    EXPECT_NE(error_text().find("vqxs_call: cp is null"), std::string::npos);

    // Fills the reply again so that the library's free has data to release; the null data pointer
    // afterwards lets TearDown free the same buffer again.
    ASSERT_EQ(call(h, 13, VQXS_RIGHT_ADMIN), 0);
    EXPECT_EQ(a_.free(&reply_), 0);
    EXPECT_EQ(reply_.data, nullptr);

    EXPECT_EQ(a_.close(h, nullptr), 0);
}

TEST_F(ApiTest, RefusedLoginLeavesTheHandleAndTellsWhy) {
    // Naming a user makes open check a login, and the configuration written in SetUp lists no
    // users.
    params_.user = "olga";
    params_.password = "secret";
    vqxs_handle_t h = nullptr;
    uint8_t rights = 0xAA;
    EXPECT_EQ(a_.open(&h, nullptr, &params_, &rights), VQXS_E_LOGIN);
    EXPECT_EQ(h, nullptr);
    int code = 0;
    a_.get_error(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(code, VQXS_E_LOGIN);

    // The failed open closed itself: a new one succeeds.
    params_.user = nullptr;
    params_.password = nullptr;
    // With user and password null again this opens as the host itself; the null last argument
    // shows that the rights output is optional.
    ASSERT_EQ(a_.open(&h, nullptr, &params_, nullptr), 0);
    EXPECT_EQ(a_.close(h, nullptr), 0);
}

} // namespace

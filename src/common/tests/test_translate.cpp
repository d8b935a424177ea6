#include "common/translate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/sys/file.h"
#include "common/sys/sync.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kDomain = "vqxs_test";

// Compiles the test catalogue into <dir>/pl/LC_MESSAGES/<domain>.mo once per process.
class TranslateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        tmp_.emplace("vqx_locale_");
        fs::path mo_dir = dir() / "pl" / "LC_MESSAGES";
        fs::create_directories(mo_dir);
        std::string mo = (mo_dir / (std::string(kDomain) + ".mo")).string();
        std::string po = std::string(VQX_TEST_DATA_DIR) + "/vqxs_test.po";
        const char *argv[] = {"msgfmt", "-o", mo.c_str(), po.c_str(), nullptr};
        int exit_code = -1;
        ASSERT_EQ(sys_run_program(argv, 1, &exit_code), 0);
        ASSERT_EQ(exit_code, 0);
    }
    static void TearDownTestSuite() { tmp_.reset(); }

    void SetUp() override {
        // The environment's language list would override the thread's locale.
        unsetenv("LANGUAGE");
        if (sys_thread_set_language(1) != 0) GTEST_SKIP() << "locale pl_PL.UTF-8 is not installed";
        gettext_translator_init(&t_);
    }
    void TearDown() override {
        gettext_translator_close(&t_);
        sys_thread_set_language(0);
    }

    static const fs::path &dir() { return tmp_->path(); }

    static std::optional<vqx_test::temp_dir> tmp_;
    gettext_translator_t t_;
};

std::optional<vqx_test::temp_dir> TranslateTest::tmp_;

TEST_F(TranslateTest, ThreadLanguageSelectsCatalogue) {
    ASSERT_EQ(gettext_translator_open(&t_, 1, dir().c_str(), kDomain), 0);
    EXPECT_STREQ(gettext_translate(&t_, "access denied"), "odmowa dostępu");
    EXPECT_STREQ(gettext_translate(&t_, "device timeout"),
                 "przekroczony czas odpowiedzi urządzenia");

    // Another thread in English sees the originals while this one stays Polish.
    std::string other;
    std::thread th([&] {
        sys_thread_set_language(0);
        other = gettext_translate(&t_, "access denied");
    });
    th.join();
    EXPECT_EQ(other, "access denied");
    EXPECT_STREQ(gettext_translate(&t_, "access denied"), "odmowa dostępu");

    sys_thread_set_language(0);
    const char *text = "access denied";
    EXPECT_EQ(gettext_translate(&t_, text), text);
}

TEST_F(TranslateTest, UntranslatedTextsComeBackUnchanged) {
    ASSERT_EQ(gettext_translator_open(&t_, 1, dir().c_str(), kDomain), 0);
    const char *missing = "no such message";
    const char *empty = "";
    EXPECT_EQ(gettext_translate(&t_, missing), missing);
    EXPECT_EQ(gettext_translate(&t_, empty), empty);

    gettext_translator_t none;
    gettext_translator_init(&none);
    const char *text = "access denied";
    EXPECT_EQ(gettext_translate(&none, text), text); // never opened
    ASSERT_EQ(gettext_translator_open(&none, GETTEXT_MODE_NONE, dir().c_str(), kDomain), 0);
    EXPECT_EQ(none.domain, nullptr);
    EXPECT_EQ(gettext_translate(&none, text), text);
    gettext_translator_close(&none);
}

TEST_F(TranslateTest, OpenRefusesMissingArguments) {
    EXPECT_EQ(gettext_translator_open(&t_, 1, nullptr, kDomain), 87);
    EXPECT_EQ(gettext_translator_open(&t_, 1, dir().c_str(), nullptr), 87);
    const char *text = "access denied";
    EXPECT_EQ(gettext_translate(&t_, text), text);
}

} // namespace

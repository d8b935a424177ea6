/*
 * Writes whole archives through the zip wrapper and has the system's unzip command judge them, so
 * the writer is not checked by its own code. The fixture loads the library and supplies a
 * temporary directory; a test then opens, adds and closes, and reads the archive back through
 * zip_test_run after the close.
 */
#include "common/zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Output and exit status of a shell command (the paths used are our own temporary ones).
std::string zip_test_run(const std::string &cmd, int *status) {
    std::string out;
    // Error output is folded into the result, so that a failing unzip explains itself in the
    // test's message.
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    // Appending by count keeps zero bytes, which the comparison of bin.dat depends on.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

// SetUp uses ASSERT, so a test body does not run when the library fails to load.
class ZipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zip_library_init(&lib_);
        ASSERT_EQ(zip_library_load(&lib_), 0);
        ASSERT_EQ(zip_library_load(&lib_), 0); // a second load does nothing
    }
    // Also runs after a test that has unloaded lib_ itself, so a second unload must do no harm.
    void TearDown() override { zip_library_unload(&lib_); }
    fs::path make_file(const std::string &name, const std::string &content) {
        fs::path p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the content is written
        // out before the path is handed to the zip calls.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // Declaration order matters: dir_ is initialised from tmp_, and archive_ from dir_.
    vqx_test::temp_dir tmp_{"vqx_zip_"};
    const fs::path dir_ = tmp_.path();
    const fs::path archive_ = dir_ / "pack.zip";
    zip_library_t lib_;
};

TEST_F(ZipTest, ArchiveOfFilesTestsGoodAndHoldsTheirContent) {
    std::string big;
    for (int i = 0; i < 5000; i++)
        big += "line " + std::to_string(i) + "\n";
    // The explicit length is needed because the first byte is zero; without it the string would be
    // empty.
    const std::string binary("\x00\x01\xff\x7f\n\r", 6);
    const fs::path a = make_file("vqxs.cfg", "[server]\nport=4000\n");
    const fs::path b = make_file("vqxs.log", big);
    const fs::path c = make_file("bin.dat", binary);
    const fs::path e = make_file("empty.txt", "");

    zip_handle_t h = nullptr;
    ASSERT_EQ(zip_open(&lib_, archive_.c_str(), &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(zip_add_file(&lib_, h, a.c_str(), "vqxs.cfg"), 0);
    EXPECT_EQ(zip_add_file(&lib_, h, b.c_str(), "logs/vqxs.log"), 0);
    EXPECT_EQ(zip_add_file(&lib_, h, c.c_str(), "bin.dat"), 0);
    EXPECT_EQ(zip_add_file(&lib_, h, e.c_str(), "empty.txt"), 0);
    // A file that does not exist: -1 and nothing added.
    EXPECT_EQ(zip_add_file(&lib_, h, (dir_ / "nothing").c_str(), "nothing"), -1);
    ASSERT_EQ(zip_close(&lib_, h), 0);

    int status = 0;
    std::string out = zip_test_run("unzip -t '" + archive_.string() + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    out = zip_test_run("unzip -Z1 '" + archive_.string() + "'", &status);
    // Entries are listed in the order they were added, and the failed "nothing" has left no trace.
    EXPECT_EQ(out, "vqxs.cfg\nlogs/vqxs.log\nbin.dat\nempty.txt\n");
    EXPECT_EQ(zip_test_run("unzip -p '" + archive_.string() + "' logs/vqxs.log", &status), big);
    EXPECT_EQ(zip_test_run("unzip -p '" + archive_.string() + "' bin.dat", &status), binary);
    // Deflated: the repetitive log is much smaller in the archive.
    EXPECT_LT(fs::file_size(archive_), big.size() / 3);
}

TEST_F(ZipTest, NamesThatWouldLeaveTheArchiveAreRefused) {
    const fs::path a = make_file("a.txt", "a");
    zip_handle_t h = nullptr;
    ASSERT_EQ(zip_open(&lib_, archive_.c_str(), &h), 0);
    // Refused are an empty name, a leading slash or backslash, a drive letter, and ".." as a whole
    // path component with either separator. Dots inside a longer component ("..a", "b..", "...")
    // and a leading "./" are accepted.
    struct {
        const char *name;
        int expected;
    } cases[] = {
        {"", 87},           {"/etc/passwd", 87}, {"\\x", 87},          {"..", 87},
        {"../a.txt", 87},   {"a/../../b", 87},   {"a\\..\\b", 87},     {"dir/..", 87},
        {"C:x", 87},        {"c:\\x", 87},       {"a.txt", 0},         {"..a/b..", 0},
        {"dir/.../x", 0},   {"./dir/b.txt", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zip_add_file(&lib_, h, a.c_str(), c.name), c.expected);
    }
    EXPECT_EQ(zip_add_file(&lib_, h, a.c_str(), nullptr), 87);
    ASSERT_EQ(zip_close(&lib_, h), 0);
    int status = 0;
    std::string out = zip_test_run("unzip -Z1 '" + archive_.string() + "'", &status);
    // Accepted names are stored unchanged, and the refusals in between have not spoiled the open
    // archive.
    EXPECT_EQ(out, "a.txt\n..a/b..\ndir/.../x\n./dir/b.txt\n");
}

TEST_F(ZipTest, UnloadedAndFailedCalls) {
    zip_library_t none;
    zip_library_init(&none);
    zip_handle_t h = nullptr;
    EXPECT_EQ(zip_open(&none, archive_.c_str(), &h), ZIP_E_NOT_LOADED);
    // &h is merely a non-null pointer, not an archive handle, so the call has to report the
    // unloaded library before it uses the handle.
    EXPECT_EQ(zip_add_file(&none, &h, "x", "x"), ZIP_E_NOT_LOADED);
    EXPECT_EQ(zip_close(&none, &h), ZIP_E_NOT_LOADED);
    EXPECT_FALSE(fs::exists(archive_));

    EXPECT_NE(zip_open(&lib_, (dir_ / "no" / "such.zip").c_str(), &h), 0);
    EXPECT_EQ(h, nullptr);
    // Closing a null handle counts as success, while adding to one is an invalid parameter (87).
    EXPECT_EQ(zip_close(&lib_, nullptr), 0);
    EXPECT_EQ(zip_add_file(&lib_, nullptr, "x", "x"), 87);

    zip_library_unload(&lib_);
    EXPECT_EQ(zip_open(&lib_, archive_.c_str(), &h), ZIP_E_NOT_LOADED);
}

} // namespace

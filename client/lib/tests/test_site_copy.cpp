// Copying a range of the local cache database out into a new database file: the copied
// records as isql-fb reads them from the file, the host's progress and cancel, and the targets
// that are refused; a failed or cancelled copy leaves what was at the target as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/last_error.h"
#include "client/site_data.h"
#include "common/pbuf.h"
#include "db/fdb/fdb.h"
#include "db/record.h"
#include "isql.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t sitecopy_t0 = 1700000000;
constexpr const char *sitecopy_table = "Zaklad/teksty";

struct sitecopy_buffer {
    pbuf_t pb{};
    sitecopy_buffer() { pbuf_init(&pb); }
    ~sitecopy_buffer() { pbuf_free(&pb); }
};

// The host's kind-1 reports; the answer to each is `answer`.
struct sitecopy_host {
    std::vector<int> infos;
    int answer = 0;
    vqxs_host_sink_t sink{};
    sitecopy_host() {
        sink.user_data = this;
        sink.callback = [](void *user, int kind, int code, uint32_t, const void *) -> int {
            auto *h = static_cast<sitecopy_host *>(user);
            if (kind != VQXC_HOST_INFO) return 0;
            h->infos.push_back(code);
            return h->answer;
        };
    }
};

// A remote site's cache holding one text table with the records "wpis 0" .. "wpis 4", one a
// minute from sitecopy_t0, as a download would have left them.
class SiteCacheCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxc_site_data_create(&d_), 0);
        d_.site_name = "Zaklad";
        d_.cache_dir = (dir_.path() / "cache").string();
        d_.user_name = "ola";
        ASSERT_EQ(vqxc_site_open_cache(&d_), 0);

        // The server's table list, then the fetched records of the table's whole range.
        sitecopy_buffer list;
        pbuf_put_bool(&list.pb, false);
        pbuf_put_u32(&list.pb, 1);
        pbuf_put_u32(&list.pb, VQXDB_TYPE_TEXT);
        pbuf_put_string(&list.pb, sitecopy_table);
        pbuf_put_string(&list.pb, "");
        for (uint32_t v : {5u, static_cast<uint32_t>(sitecopy_t0),
                           static_cast<uint32_t>(sitecopy_t0 + 240), 1u, 1u})
            pbuf_put_u32(&list.pb, v);
        pbuf_rewind(&list.pb);
        ASSERT_EQ(vqxdb_lock(&d_.cache, false), 0);
        ASSERT_EQ(vqxdb_reload(&d_.cache, &list.pb), 0);

        sitecopy_buffer data;
        pbuf_put_u32(&data.pb, 5);
        pbuf_put_u32(&data.pb, 0);
        for (int i = 0; i < 5; ++i) {
            uint8_t rec[259];
            const std::string text = "wpis " + std::to_string(i);
            ASSERT_EQ(vqxdb_record_encode(VQXDB_TYPE_TEXT, rec, sizeof rec,
                                          {{"t", sitecopy_t0 + 60 * i}, {"text", text.c_str()}}),
                      0);
            pbuf_put_u32(&data.pb, sizeof rec);
            pbuf_put_bytes(&data.pb, rec, sizeof rec);
        }
        pbuf_rewind(&data.pb);
        vqxdb_cache_request_t req{VQXDB_TYPE_TEXT, sitecopy_table, sitecopy_t0,
                                  sitecopy_t0 + 240, 0, 0};
        vqxdb_cache_update_t update{1, &req, &data.pb};
        int rc = vqxdb_cache_control(&d_.cache, VQXDB_CACHE_UPDATE_DATA, 0, &update);
        vqxdb_unlock(&d_.cache);
        ASSERT_EQ(rc, 0);
        cache_file_ = dir_.path() / "cache" / "Zaklad" / "ola" / "cache_local.dat";
        ASSERT_TRUE(fs::exists(cache_file_));
    }
    void TearDown() override { vqxc_site_data_destroy(&d_); }

    // The texts of the table in a database file, as isql-fb reads them ("" when the file has
    // no such table).
    std::string texts(const fs::path &file) {
        const std::string work = (dir_.path() / "isql").string();
        fs::create_directories(work);
        const std::string password = vqxdb_fdb_default_password();
        std::string ids = vqx_test::isql(
            file.string(),
            std::string("SELECT '#' || id || '#' FROM tables WHERE name = '") + sitecopy_table +
                "';",
            work, password);
        size_t a = ids.find('#');
        size_t b = a == std::string::npos ? a : ids.find('#', a + 1);
        if (b == std::string::npos) return "";
        const std::string id = ids.substr(a + 1, b - a - 1);
        std::string out = vqx_test::isql(
            file.string(), "SELECT '#' || text || '#' FROM table" + id + " ORDER BY t;", work,
            password);
        std::string found;
        for (size_t p = out.find("#wpis"); p != std::string::npos; p = out.find("#wpis", p + 1))
            found += out.substr(p + 1, out.find('#', p + 1) - p - 1) + ";";
        return found;
    }

    vqx_test::temp_dir dir_{"vqxc-sitecopy-"};
    vqxc_site_data_t d_;
    fs::path cache_file_;
};

TEST_F(SiteCacheCopy, RangeIntoANewFile) {
    const struct {
        const char *name;
        int32_t from, to;
        bool check_range;
        const char *texts;
    } cases[] = {
        {"middle of the range", sitecopy_t0 + 60, sitecopy_t0 + 180, false, "wpis 1;wpis 2;wpis 3;"},
        {"everything", 0, 0, false, "wpis 0;wpis 1;wpis 2;wpis 3;wpis 4;"},
        {"checked range with no data", sitecopy_t0 + 3600, sitecopy_t0 + 7200, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_.path() / "zakres.fdb";
        fs::remove(target);
        sitecopy_host host;
        vqxc_copy_progress_t progress{&host.sink, 20, 60};
        ASSERT_EQ(vqxc_site_copy_cache_file(&d_, &progress, target.c_str(), c.from, c.to,
                                            c.check_range),
                  0);
        ASSERT_TRUE(fs::is_regular_file(target));
        EXPECT_EQ(texts(target), c.texts);
        for (int percent : host.infos) {
            EXPECT_GE(percent, 20);
            EXPECT_LE(percent, 60);
        }
        if (!c.check_range) {
            EXPECT_FALSE(host.infos.empty());
        }
    }
    // The cache keeps everything, and nothing is left beside the target.
    ASSERT_EQ(vqxc_site_close_cache(&d_), 0);
    EXPECT_EQ(texts(cache_file_), "wpis 0;wpis 1;wpis 2;wpis 3;wpis 4;");
    for (const auto &e : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".vqxc-copy-", 0), std::string::npos);
}

// A cancelled copy and refused targets: the error, and the file at the target untouched.
TEST_F(SiteCacheCopy, CancelAndRefusedTargetsLoseNothing) {
    const fs::path existing = dir_.path() / "stary.fdb";
    std::ofstream(existing) << "poprzednia kopia";
    fs::create_directories(dir_.path() / "folder");
    const struct {
        const char *name;
        std::string path;
        bool cancel;
        int code;
        int system_code;
    } cases[] = {
        {"cancelled by the host", existing.string(), true, VQXC_ANSWER_NO, 0},
        {"relative path", "stary.fdb", false, VQXC_E_CACHE, 87},
        {"a folder", (dir_.path() / "folder").string(), false, VQXC_E_CACHE, 87},
        {"a missing folder", (dir_.path() / "brak" / "k.fdb").string(), false, VQXC_E_CACHE, 87},
        {"the cache file itself", cache_file_.string(), false, VQXC_E_CACHE, 87},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sitecopy_host host;
        host.answer = c.cancel ? VQXC_ANSWER_NO : 0;
        vqxc_copy_progress_t progress{&host.sink, 0, 100};
        EXPECT_EQ(vqxc_site_copy_cache_file(&d_, &progress, c.path.c_str(), 0, 0, false), c.code);
        int system_code = -1;
        vqxc_error_get(nullptr, &system_code, nullptr);
        EXPECT_EQ(system_code, c.system_code);
        EXPECT_EQ(vqx_test::read_file(existing), "poprzednia kopia");
        EXPECT_FALSE(fs::exists(dir_.path() / "brak"));
    }
    for (const auto &e : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".vqxc-copy-", 0), std::string::npos);
    ASSERT_EQ(vqxc_site_close_cache(&d_), 0);
    EXPECT_EQ(texts(cache_file_), "wpis 0;wpis 1;wpis 2;wpis 3;wpis 4;");
}

// Into an open database given by the caller; a closed cache or a missing target is an error.
TEST_F(SiteCacheCopy, IntoAnOpenDatabase) {
    const fs::path file = dir_.path() / "otwarta.fdb";
    vqxdb_t db;
    vqxdb_init(&db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    ASSERT_EQ(vqxdb_open(&db, ("fdb:" + file.string()).c_str(), 0, &options, 0), 0);
    EXPECT_EQ(vqxc_site_copy_cache(&d_, nullptr, &db, sitecopy_t0 + 240, 0, false), 0);
    EXPECT_EQ(vqxc_site_copy_cache(&d_, nullptr, nullptr, 0, 0, false), VQXC_E_CACHE);
    ASSERT_EQ(vqxc_site_close_cache(&d_), 0);
    EXPECT_EQ(vqxc_site_copy_cache(&d_, nullptr, &db, 0, 0, false), VQXC_E_CACHE);
    ASSERT_EQ(vqxdb_close(&db), 0);
    EXPECT_EQ(texts(file), "wpis 4;");
}

} // namespace

// The file, data and cache-query senders against a real server (vqxdnt as a child on a loopback
// port): chunked upload and download of a screen file with its progress reports and cancel, and
// each remaining sender's request as the engine reads it (a table of cases).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class ClientCommandFiles : public vqxc_test::engine_suite<ClientCommandFiles> {
  protected:
    vqx_test::temp_dir local_{"vqxc-cmdf-local-"};
};

// The host's reports: kind-2 percentages, cancelling after cancel_after of them (-1: never).
struct clcmdf_host {
    std::vector<int> percents;
    std::vector<int> infos;
    int cancel_after = -1;
    vqxs_host_sink_t sink{};
    clcmdf_host() {
        sink.user_data = this;
        sink.callback = [](void *user, int kind, int code, uint32_t, const void *) -> int {
            auto *h = static_cast<clcmdf_host *>(user);
            if (kind == VQXC_HOST_INFO) h->infos.push_back(code);
            if (kind != VQXC_HOST_PROGRESS) return 0;
            h->percents.push_back(code);
            return static_cast<int>(h->percents.size()) == h->cancel_after ? VQXC_ANSWER_NO : 0;
        };
    }
};

std::string clcmdf_pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return s;
}

std::string clcmdf_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Upload in chunks of 1,000,000 bytes and download again: sizes around the chunk boundary.
TEST_F(ClientCommandFiles, ScreenFileUploadAndDownload) {
    const struct {
        const char *name;
        size_t size;
        size_t reports; // kind-2 reports of the upload
    } cases[] = {
        {"empty", 0, 1},
        {"one chunk exactly", 1000000, 1},
        {"one byte over", 1000001, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = clcmdf_pattern(c.size);
        const std::string src = (local_.path() / "src.bin").string();
        std::ofstream(src, std::ios::binary) << content;
        clcmdf_host up;
        ASSERT_EQ(vqxc_cmd_screen_transfer(&admin_, &up.sink, "plik.bin", 2, src.c_str()), 0)
            << server_->output();
        EXPECT_EQ(up.percents.size(), c.reports);
        EXPECT_EQ(up.percents.back(), 100);
        ASSERT_FALSE(up.infos.empty());
        EXPECT_EQ(up.infos.front(), VQXC_REPORT_FILE);

        const std::string dst = (local_.path() / "dst.bin").string();
        int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        clcmdf_host down;
        EXPECT_EQ(vqxc_cmd_read_file(&admin_, &down.sink, "plik.bin", 2, fd), 0);
        ::close(fd);
        EXPECT_EQ(clcmdf_read(dst), content);
        // A size of 0 ends after the first answer, with no percentage.
        EXPECT_EQ(down.percents.size(), c.reports - 1);
    }
    EXPECT_EQ(vqxc_cmd_screen_command(&admin_, nullptr, "plik.bin", 2), 0);
}

TEST_F(ClientCommandFiles, ChunkTransfersCancelAndRefusals) {
    const std::string content = clcmdf_pattern(2500000);
    const std::string src = (local_.path() / "big.bin").string();
    std::ofstream(src, std::ios::binary) << content;
    clcmdf_host up;
    up.cancel_after = 1;
    EXPECT_EQ(vqxc_cmd_screen_transfer(&admin_, &up.sink, "duzy.bin", 2, src.c_str()),
              VQXC_E_CANCELLED);
    EXPECT_EQ(up.percents.size(), 1u);

    // The first chunk reached the server: reading it cancels after one chunk too.
    up.cancel_after = -1;
    ASSERT_EQ(vqxc_cmd_screen_transfer(&admin_, &up.sink, "duzy.bin", 2, src.c_str()), 0);
    const std::string dst = (local_.path() / "part.bin").string();
    int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    clcmdf_host down;
    down.cancel_after = 1;
    EXPECT_EQ(vqxc_cmd_read_file(&admin_, &down.sink, "duzy.bin", 2, fd), VQXC_E_CANCELLED);
    ::close(fd);
    EXPECT_EQ(clcmdf_read(dst), content.substr(0, 1000000));

    // A local file that cannot be opened, a reader without the operate bit, a missing file.
    EXPECT_EQ(vqxc_cmd_screen_transfer(&admin_, nullptr, "x.bin", 2,
                                       (local_.path() / "none").c_str()),
              VQXC_E_ACCESS);
    uint32_t sent = reader_.bytes_sent.load();
    EXPECT_EQ(vqxc_cmd_screen_transfer(&reader_, nullptr, "x.bin", 2, src.c_str()), VQXC_E_ACCESS);
    EXPECT_EQ(reader_.bytes_sent.load(), sent);
    fd = ::open(dst.c_str(), O_WRONLY | O_TRUNC);
    // Refused: the session goes on.
    EXPECT_EQ(vqxc_cmd_read_file(&admin_, nullptr, "brak.bin", 2, fd), VQXC_E_SERVER);
    EXPECT_EQ(admin_.repeats, 0u);
    // A closed descriptor: the write failure of the first chunk.
    ::close(fd);
    EXPECT_EQ(vqxc_cmd_read_file(&admin_, nullptr, "duzy.bin", 2, fd), VQXC_E_SYSTEM);
    EXPECT_EQ(vqxc_cmd_screen_command(&admin_, nullptr, "duzy.bin", 2), 0);
}

struct clcmdf_cfg {
    cfg_node_t tree;
    clcmdf_cfg() { cfg_init(&tree); }
    ~clcmdf_cfg() { cfg_destroy(&tree); }
};

// Each sender through the protocol: 0, or the server's refusal of a request it read.
TEST_F(ClientCommandFiles, SendersAgainstTheEngine) {
    vqxc_server_t *const ch = &admin_;
    const struct {
        const char *name;
        std::function<int()> run;
        int expected;
    } cases[] = {
        {"database copy", [&] { return vqxc_cmd_backup_database(ch, nullptr, "kopia.fdb"); }, 0},
        {"database copy outside the archive",
         [&] { return vqxc_cmd_backup_database(ch, nullptr, "../kopia.fdb"); }, VQXC_E_SERVER},
        {"diagnostic files",
         [&] {
             void *data = nullptr;
             uint32_t length = 0;
             int rc = vqxc_cmd_get_diagnostic_files(ch, nullptr, &data, &length);
             // A zip archive.
             if (rc == 0) {
                 EXPECT_GE(length, 4u);
                 EXPECT_EQ(std::memcmp(data, "PK", 2), 0);
             }
             std::free(data);
             return rc;
         },
         0},
        {"ODBC test without a data source",
         [&] {
             const char *settings[6] = {"brak-zrodla", "u", "p", "db", "ws", "pre_"};
             return vqxc_cmd_test_odbc(ch, nullptr, settings);
         },
         VQXC_E_SERVER},
        {"report of a sheet the engine refuses",
         [&] { return vqxc_cmd_make_report(ch, nullptr, "[sheet/1]\nid=3\n", 1); }, VQXC_E_SERVER},
        {"info pack sheet of a table the engine does not hold",
         [&] {
             clcmdf_cfg c;
             return vqxc_cmd_download_file(ch, nullptr, 7, "Zaklad/pakiety", &c.tree);
         },
         VQXC_E_SERVER},
        {"delete data of a table",
         [&] {
             return vqxc_cmd_delete_data(ch, nullptr, 0, 0, {{1, "Zaklad/nie ma"}});
         },
         0},
        {"write records to a table clients do not write",
         [&] {
             uint8_t rec[36] = {};
             return vqxc_cmd_add_record(ch, nullptr, 14, "Zaklad/obcy", true, false, sizeof rec,
                                        rec, 1);
         },
         VQXC_E_SERVER},
        {"info entities",
         [&] {
             vqxc_cache_result_t r;
             int rc = vqxc_cmd_get_cache_info_entity(ch, nullptr, "Zaklad/p", 1, "k", &r);
             EXPECT_EQ(r.count, 0u);
             return rc;
         },
         0},
        {"info pack with a filter",
         [&] {
             uint8_t filter[VQXC_INFO_PACK_FILTER_SIZE] = {'k', 0};
             bool more = true;
             vqxc_cache_result_t r;
             int rc = vqxc_cmd_get_cache_info_pack(ch, nullptr, "Zaklad/p", 1, 0, 0, filter, 1,
                                                   &more, &r);
             EXPECT_FALSE(more);
             EXPECT_EQ(r.count, 0u);
             return rc;
         },
         0},
        {"note entities",
         [&] {
             bool complete = false;
             vqxc_cache_result_t r;
             int rc = vqxc_cmd_get_cache_note(ch, nullptr, "Zaklad/n", 1, "k", &complete, &r);
             EXPECT_TRUE(complete);
             return rc;
         },
         0},
        {"notes by time",
         [&] {
             vqxc_cache_result_t r;
             return vqxc_cmd_get_cache_note_by_time(ch, nullptr, "Zaklad/n", 0, 0, &r);
         },
         0},
        {"note infos by time",
         [&] {
             vqxc_cache_result_t r;
             return vqxc_cmd_get_cache_note_info_by_time(ch, nullptr, "Zaklad/n", 0, 0, &r);
         },
         0},
        {"device serial numbers",
         [&] {
             vqxc_cache_result_t r;
             return vqxc_cmd_get_device_sn_list(ch, nullptr, "Zaklad/", &r);
         },
         0},
        {"calibration lists",
         [&] {
             std::vector<vqxc_calibration_cert_t> certs(1);
             std::vector<vqxc_calibration_in_use_t> used(1);
             int rc = vqxc_cmd_calibration(ch, nullptr, &certs, &used);
             EXPECT_TRUE(certs.empty());
             EXPECT_TRUE(used.empty());
             return rc;
         },
         0},
        {"cache data of one table",
         [&] {
             vqxc_cache_result_t r;
             int rc = vqxc_cmd_get_cache_data(ch, nullptr, 1, "Zaklad/nie ma", 0, 0, 36, &r);
             EXPECT_EQ(r.count, 0u);
             return rc;
         },
         0},
        {"record counts",
         [&] {
             std::vector<vqx_cache_table_request_t> tables(2);
             tables[0].type = 1;
             std::strcpy(tables[0].name, "Zaklad/a");
             tables[1].type = 2;
             std::strcpy(tables[1].name, "Zaklad/b");
             std::vector<uint32_t> counts;
             int rc = vqxc_cmd_get_cache_size(ch, nullptr, tables, &counts);
             EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0}));
             return rc;
         },
         0},
        {"table information",
         [&] {
             uint8_t info[VQXC_TABLE_INFO_SIZE];
             return vqxc_cmd_get_cache_table_info(ch, nullptr, info);
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen_admin();
        int rc = c.run();
        int code = 0, system_code = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &system_code, &text);
        EXPECT_EQ(rc, c.expected) << std::hex << rc << " " << system_code << " "
                                  << (text ? text : "") << "\n" << server_->output();
    }
}

// The user ids of the collective screen named name in the server's configuration; false when
// the configuration has no such screen.
bool clcmdf_screen_users(vqxc_server_t *ch, const char *name, std::vector<std::string> *ids) {
    ids->clear();
    clcmdf_cfg c;
    if (vqxc_cmd_get_config(ch, nullptr, &c.tree, true) != 0) return false;
    cfg_node_t *list = cfg_find_node(&c.tree, nullptr, "collective_screen");
    if (list == nullptr) return false;
    cfg_iter_t it;
    cfg_node_children_begin(&c.tree, list, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        auto *screen = static_cast<cfg_node_t *>(item);
        const char *n = cfg_get_value(&c.tree, screen, "name");
        if (n == nullptr || std::strcmp(n, name) != 0) continue;
        cfg_node_t *users = cfg_find_node(&c.tree, screen, "user");
        if (users != nullptr) {
            cfg_iter_t u;
            cfg_node_children_begin(&c.tree, users, &u);
            while (void *user = cfg_iter_next_item(&u)) {
                const char *id = cfg_get_value(&c.tree, static_cast<cfg_node_t *>(user), "id");
                if (id != nullptr) ids->push_back(id);
            }
        }
        std::sort(ids->begin(), ids->end());
        return true;
    }
    return false;
}

// Commands 69 and 70: the screen's tree lands in its folder, its users in the configuration
// (a second save replaces them), the configuration is backed up first, and the delete removes
// both again.
TEST_F(ClientCommandFiles, CollectiveScreenSaveAndDelete) {
    const std::filesystem::path folder = server_->dir() / "1" / "Hala";
    const auto backups = [&] {
        size_t n = 0;
        for (const auto &e : std::filesystem::directory_iterator(server_->dir()))
            n += e.path().filename().string().rfind("backup_", 0) == 0 ? 1 : 0;
        return n;
    };
    const size_t before = backups();
    const struct {
        const char *name;
        std::vector<std::string> ids;
    } saves[] = {{"first save", {"1", "2"}}, {"users replaced", {"2", "3"}}};
    for (const auto &c : saves) {
        SCOPED_TRACE(c.name);
        clcmdf_cfg screen;
        cfg_set_string_at(&screen.tree, "options", "title", c.name);
        ASSERT_EQ(vqxc_cmd_upload_screens(&admin_, nullptr, "Hala", c.ids, &screen.tree), 0)
            << server_->output();
        clcmdf_cfg saved;
        ASSERT_EQ(cfg_load(&saved.tree, (folder / "screen.cfg").c_str()), 0);
        EXPECT_STREQ(cfg_get_value_at(&saved.tree, "options", "title"), c.name);
        EXPECT_NE(cfg_get_value_at(&saved.tree, "options", "version"), nullptr);
        std::vector<std::string> ids;
        ASSERT_TRUE(clcmdf_screen_users(&admin_, "Hala", &ids));
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(backups(), before + 2);

    ASSERT_EQ(vqxc_cmd_set_screen_name(&admin_, nullptr, "Hala"), 0) << server_->output();
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::vector<std::string> ids;
    EXPECT_FALSE(clcmdf_screen_users(&admin_, "Hala", &ids));
    EXPECT_EQ(backups(), before + 3);
}

// Without the rights bit a sender returns access denied and nothing reaches the server.
TEST_F(ClientCommandFiles, RightsRefusedLocally) {
    const struct {
        const char *name;
        std::function<int()> run;
    } cases[] = {
        {"database copy", [&] { return vqxc_cmd_backup_database(&reader_, nullptr, "k.fdb"); }},
        {"delete data", [&] { return vqxc_cmd_delete_data(&reader_, nullptr, 0, 0, {}); }},
        {"ODBC test",
         [&] {
             const char *s[6] = {"", "", "", "", "", ""};
             return vqxc_cmd_test_odbc(&reader_, nullptr, s);
         }},
        {"diagnostic files",
         [&] {
             void *d = nullptr;
             uint32_t n = 0;
             return vqxc_cmd_get_diagnostic_files(&reader_, nullptr, &d, &n);
         }},
        {"write records",
         [&] {
             uint8_t rec[4] = {};
             return vqxc_cmd_add_record(&reader_, nullptr, 1, "t", true, false, 4, rec, 1);
         }},
        {"save a collective screen",
         [&] {
             clcmdf_cfg c;
             return vqxc_cmd_upload_screens(&reader_, nullptr, "Hala", {"1"}, &c.tree);
         }},
        {"delete a collective screen",
         [&] { return vqxc_cmd_set_screen_name(&reader_, nullptr, "Hala"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t sent = reader_.bytes_sent.load();
        EXPECT_EQ(c.run(), VQXC_E_ACCESS);
        EXPECT_EQ(reader_.bytes_sent.load(), sent);
    }
}

} // namespace


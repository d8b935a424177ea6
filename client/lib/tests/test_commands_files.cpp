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
#include "db/record.h"
#include "db/vqxdb.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// Runs the client's file, data and cache-query senders against a live server child and checks
// return codes, host reports, byte counters and the files left on disk. The tests send through the
// channels admin_ and reader_ of the suite, and recording sinks count what the client reports to
// its host. Transfers go from a patterned local file to the server and back into a descriptor the
// test owns. Refusals for lack of rights are told from the server's refusals by bytes_sent, which
// must not move. The range tests read one table whole and again in pieces, and compare the two
// byte for byte.
class ClientCommandFiles : public vqxc_test::engine_suite<ClientCommandFiles> {
  protected:
    vqx_test::temp_dir local_{"vqxc-cmdf-local-"};
};

// The host's reports: kind-2 percentages, cancelling after cancel_after of them (-1: never).
struct clcmdf_host {
    std::vector<int> percents;
    std::vector<int> infos;
    // The answer is given after the report is recorded, so 1 cancels at the first percentage. With
    // -1 the comparison never holds, because the vector has at least one entry by then.
    int cancel_after = -1;
    vqxs_host_sink_t sink{};
    clcmdf_host() {
        // The sink keeps the address of this object, so the object must stay where it was built: a
        // copy's sink would still record into the original.
        sink.user_data = this;
        // A lambda without captures converts to the plain function pointer the sink takes, which
        // is why the object has to come back through the user pointer.
        sink.callback = [](void *user, int kind, int code, uint32_t, const void *) -> int {
            auto *h = static_cast<clcmdf_host *>(user);
            if (kind == VQXC_HOST_INFO) h->infos.push_back(code);
            if (kind != VQXC_HOST_PROGRESS) return 0;
            h->percents.push_back(code);
            return static_cast<int>(h->percents.size()) == h->cancel_after ? VQXC_ANSWER_NO : 0;
        };
    }
};

// Gives the same letters for the same size on each run. The i / 1000 term moves the 26-letter
// cycle on, so data in the wrong place shows: byte 0 is 'a', while byte 1,000,000 gives (7,000,000
// + 1,000) % 26 = 6, a 'g', so the second chunk does not begin like the first.
std::string clcmdf_pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return s;
}

// Reads in binary so that no byte is changed. A file that cannot be opened gives an empty string,
// not an error.
std::string clcmdf_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Upload in chunks of 1,000,000 bytes and download again: sizes around the chunk boundary.
TEST_F(ClientCommandFiles, ScreenFileUploadAndDownload) {
    // An empty file still makes one report, and a file of exactly one chunk makes no second, empty
    // one. At 1,000,001 bytes the second chunk carries a single byte.
    const struct {
        const char *name;
        size_t size;
        size_t reports; // kind-2 reports of the upload
    } cases[] = {
        {"empty", 0, 1},
        {"one chunk exactly", 1000000, 1},
        {"one byte over", 1000001, 2},
    };
    // The rounds share the names on both sides, so each upload has to replace the file the round
    // before left on the server.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = clcmdf_pattern(c.size);
        const std::string src = (local_.path() / "src.bin").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the sender opens it by name.
        std::ofstream(src, std::ios::binary) << content;
        // A new host for each round, so the counts start from zero.
        clcmdf_host up;
        ASSERT_EQ(vqxc_cmd_screen_transfer(&admin_, &up.sink, "plik.bin", 2, src.c_str()), 0)
            << server_->output();
        EXPECT_EQ(up.percents.size(), c.reports);
        // The last report is 100 for the empty file as well, where a percentage of the size would
        // divide by zero.
        EXPECT_EQ(up.percents.back(), 100);
        ASSERT_FALSE(up.infos.empty());
        EXPECT_EQ(up.infos.front(), VQXC_REPORT_FILE);

        const std::string dst = (local_.path() / "dst.bin").string();
        // The test owns the descriptor: the download writes into it and the test closes it.
        // O_TRUNC drops the content of the round before, which would otherwise remain in the file.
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

// The steps build on each other: the file on the server, the local source and the partial download
// are used again by the refusals further down. 2,500,000 bytes make chunks of 1,000,000, 1,000,000
// and 500,000, so a cancel after the first leaves two unsent.
TEST_F(ClientCommandFiles, ChunkTransfersCancelAndRefusals) {
    const std::string content = clcmdf_pattern(2500000);
    const std::string src = (local_.path() / "big.bin").string();
    std::ofstream(src, std::ios::binary) << content;
    clcmdf_host up;
    up.cancel_after = 1;
    EXPECT_EQ(vqxc_cmd_screen_transfer(&admin_, &up.sink, "duzy.bin", 2, src.c_str()),
              VQXC_E_CANCELLED);
    // A single entry shows that the sender stopped at the refusal and did not go on to report a
    // second chunk.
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
    // The cancel comes after the chunk was written, so the local file holds exactly the first
    // 1,000,000 bytes and keeps them.
    EXPECT_EQ(clcmdf_read(dst), content.substr(0, 1000000));

    // A local file that cannot be opened, a reader without the operate bit, a missing file.
    EXPECT_EQ(vqxc_cmd_screen_transfer(&admin_, nullptr, "x.bin", 2,
                                       (local_.path() / "none").c_str()),
              VQXC_E_ACCESS);
    // The source file exists here, so the access error cannot come from opening it as in the call
    // above. The unchanged counter shows the refusal was made before anything was sent.
    uint32_t sent = reader_.bytes_sent.load();
    EXPECT_EQ(vqxc_cmd_screen_transfer(&reader_, nullptr, "x.bin", 2, src.c_str()), VQXC_E_ACCESS);
    EXPECT_EQ(reader_.bytes_sent.load(), sent);
    // No O_CREAT and no mode are needed, because the partial download above left this file behind.
    fd = ::open(dst.c_str(), O_WRONLY | O_TRUNC);
    // Refused: the session goes on.
    EXPECT_EQ(vqxc_cmd_read_file(&admin_, nullptr, "brak.bin", 2, fd), VQXC_E_SERVER);
    // No repeat was counted, so the refusal was not taken for a lost connection.
    EXPECT_EQ(admin_.repeats, 0u);
    // A closed descriptor: the write failure of the first chunk.
    ::close(fd);
    // The system may give a closed descriptor number to the next open, so the test must open no
    // file between the close and this call. Otherwise the chunk could be written into that file.
    EXPECT_EQ(vqxc_cmd_read_file(&admin_, nullptr, "duzy.bin", 2, fd), VQXC_E_SYSTEM);
    EXPECT_EQ(vqxc_cmd_screen_command(&admin_, nullptr, "duzy.bin", 2), 0);
}

// Ties the life of a configuration tree to a scope, so early returns and failed assertions destroy
// it too. A copy would run cfg_destroy a second time for the same content, so the tests hand round
// the address of tree.
struct clcmdf_cfg {
    cfg_node_t tree;
    clcmdf_cfg() { cfg_init(&tree); }
    ~clcmdf_cfg() { cfg_destroy(&tree); }
};

// Each sender through the protocol: 0, or the server's refusal of a request it read.
TEST_F(ClientCommandFiles, SendersAgainstTheEngine) {
    // The cases capture the address of admin_, not a copy of the channel, so they use it as
    // reopen_admin() leaves it before each case.
    vqxc_server_t *const ch = &admin_;
    // Wrapping each call in a function lets a case own its buffers and make its own checks, which
    // run inside the loop below and so carry the name of the case.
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
             const std::string path = (local_.path() / "diag.zip").string();
             int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
             // EXPECT is needed here because ASSERT leaves the function with a bare return, which
             // does not compile in a lambda that returns int.
             EXPECT_GE(fd, 0);
             int rc = vqxc_cmd_get_diagnostic_files(ch, nullptr, fd);
             ::close(fd);
             // A zip archive.
             if (rc == 0) {
                 std::ifstream in(path, std::ios::binary);
                 // The string gets its four characters first because read() stores straight into
                 // its buffer. A shorter file sets the fail bit and the check of good() reports
                 // it.
                 std::string head(4, '\0');
                 in.read(head.data(), 4);
                 EXPECT_TRUE(in.good());
                 EXPECT_EQ(head.substr(0, 2), "PK");
             }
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
             // The record size and the count describe the buffer together: one record of 36 bytes.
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
             // Starts as true so that the false expected below must have been written by the call.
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
             // Starts as false for the same reason: only the call can have made it true.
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
             // Both lists start with one element, so finding them empty shows that the call clears
             // what the caller held.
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
             // Starts empty, so the comparison asks for one count for each requested table, with
             // zeros for these two.
             std::vector<uint32_t> counts;
             int rc = vqxc_cmd_get_cache_size(ch, nullptr, tables, &counts);
             EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0}));
             return rc;
         },
         0},
        {"table information",
         [&] {
             // Only the return code is checked here, so the buffer needs no starting value.
             uint8_t info[VQXC_TABLE_INFO_SIZE];
             return vqxc_cmd_get_cache_table_info(ch, nullptr, info);
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Called before each case, so that no case depends on the channel as the one before it
        // left it.
        reopen_admin();
        int rc = c.run();
        int code = 0, system_code = 0;
        const char *text = nullptr;
        // The error record is read right after the call, before another client call can replace
        // it. It only serves the message of a failed check, where std::hex applies to the system
        // code as well as to rc.
        vqxc_error_get(&code, &system_code, &text);
        EXPECT_EQ(rc, c.expected) << std::hex << rc << " " << system_code << " "
                                  << (text ? text : "") << "\n" << server_->output();
    }
}

// The user ids of the collective screen named name in the server's configuration; false when
// the configuration has no such screen.
bool clcmdf_screen_users(vqxc_server_t *ch, const char *name, std::vector<std::string> *ids) {
    // Cleared first, so a false return leaves no ids of an earlier call behind.
    ids->clear();
    clcmdf_cfg c;
    // The configuration is fetched from the server on each call, so the answer shows what is
    // stored there now and not what the test sent.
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
        // A screen without a user list is still found: the result is true with no ids.
        if (users != nullptr) {
            cfg_iter_t u;
            cfg_node_children_begin(&c.tree, users, &u);
            while (void *user = cfg_iter_next_item(&u)) {
                const char *id = cfg_get_value(&c.tree, static_cast<cfg_node_t *>(user), "id");
                // The text is copied into the vector, since the tree that holds it is destroyed
                // when this function returns.
                if (id != nullptr) ids->push_back(id);
            }
        }
        // The ids are sorted so that their order in the configuration does not matter. The order
        // is that of text, so "10" would come before "2", and the lists a caller compares with
        // must be written that way.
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
    // Counts the entries whose name begins with "backup_". rfind with position 0 can match only at
    // the start, so a name with the word further in is not counted.
    const auto backups = [&] {
        size_t n = 0;
        for (const auto &e : std::filesystem::directory_iterator(server_->dir()))
            n += e.path().filename().string().rfind("backup_", 0) == 0 ? 1 : 0;
        return n;
    };
    // The suite's other tests use the same server folder, so the checks compare with this count
    // and do not expect absolute numbers.
    const size_t before = backups();
    // The second list drops 1, keeps 2 and adds 3. Adding to the old users or leaving them alone
    // would both give a different list.
    const struct {
        const char *name;
        std::vector<std::string> ids;
    } saves[] = {{"first save", {"1", "2"}}, {"users replaced", {"2", "3"}}};
    for (const auto &c : saves) {
        SCOPED_TRACE(c.name);
        clcmdf_cfg screen;
        // The title differs in each round, so the file read back below must come from this save.
        cfg_set_string_at(&screen.tree, "options", "title", c.name);
        ASSERT_EQ(vqxc_cmd_upload_screens(&admin_, nullptr, "Hala", c.ids, &screen.tree), 0)
            << server_->output();
        clcmdf_cfg saved;
        ASSERT_EQ(cfg_load(&saved.tree, (folder / "screen.cfg").c_str()), 0);
        EXPECT_STREQ(cfg_get_value_at(&saved.tree, "options", "title"), c.name);
        // The test never sets a version, so its presence shows that it was added on the way to the
        // stored file.
        EXPECT_NE(cfg_get_value_at(&saved.tree, "options", "version"), nullptr);
        std::vector<std::string> ids;
        ASSERT_TRUE(clcmdf_screen_users(&admin_, "Hala", &ids));
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(backups(), before + 2);

    // Despite its name, this call is the delete: the folder and the configuration entry must both
    // be gone after it, with one more backup made.
    ASSERT_EQ(vqxc_cmd_set_screen_name(&admin_, nullptr, "Hala"), 0) << server_->output();
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::vector<std::string> ids;
    EXPECT_FALSE(clcmdf_screen_users(&admin_, "Hala", &ids));
    EXPECT_EQ(backups(), before + 3);
}

// Without the rights bit a sender returns access denied and nothing reaches the server.
TEST_F(ClientCommandFiles, RightsRefusedLocally) {
    // The arguments are mere fillers, since the refusal is expected before they are used. This
    // holds for descriptor 1 too, which is standard output.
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
        {"diagnostic files", [&] { return vqxc_cmd_get_diagnostic_files(&reader_, nullptr, 1); }},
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
        // Read anew for each case, so a sender that lets bytes out is reported under its own name.
        uint32_t sent = reader_.bytes_sent.load();
        EXPECT_EQ(c.run(), VQXC_E_ACCESS);
        EXPECT_EQ(reader_.bytes_sent.load(), sent);
    }
}

} // namespace

namespace {

constexpr uint32_t clcmdf_text_size = 259; // a text record: its time and 255 characters
constexpr int32_t clcmdf_day = 86400;

// Text records of a site table at the times given, each with its own text.
std::vector<uint8_t> clcmdf_texts(const std::vector<int32_t> &times) {
    // Zero filling ends each text and gives the unused bytes after it a fixed value, so records
    // can be compared as whole blocks.
    std::vector<uint8_t> records(times.size() * clcmdf_text_size, 0);
    for (size_t i = 0; i < times.size(); ++i) {
        uint8_t *r = records.data() + i * clcmdf_text_size;
        vqxdb_record_set_time(r, times[i]);
        // The text follows the four bytes of the time, and the limit of 255 includes the
        // terminator. The number is the record's position in the list, so with sorted times it
        // rises with time.
        std::snprintf(reinterpret_cast<char *>(r) + 4, 255, "wpis %zu", i);
    }
    return records;
}

// The download reports of the host: one for each request of a table range.
struct clcmdf_requests {
    int downloads = 0;
    // Each download report counts whatever its kind. The sink holds this object's address, so the
    // object must not be copied or moved while in use.
    vqxs_host_sink_t sink{[](void *user, int, int code, uint32_t, const void *) -> int {
                              if (code == VQXC_REPORT_DOWNLOAD)
                                  ++static_cast<clcmdf_requests *>(user)->downloads;
                              return 0;
                          },
                          this};
};

// A server whose site is named, so that a client may write its site's text tables.
class ClientCacheRanges : public vqxc_test::engine_suite<ClientCacheRanges> {
  public:
    // Static, so the options can be had before a fixture object exists. The site name set here is
    // the first part of the table name that the test writes to.
    static vqxc_test::server_options options() {
        vqxc_test::server_options o;
        o.rows.push_back({"site", "name", "Zaklad"});
        return o;
    }
};

} // namespace

// A table range whose records take more than the channel's piece is read in pieces of whole
// days: every caller still gets each record of the range once, in time order, as one answer
// had given them; a day too long for a piece comes alone, and a short range in one request.
TEST_F(ClientCacheRanges, ALongTableRangeIsReadInPieces) {
    // 200 records every seven hours, and one day of 60 records a minute apart.
    const int32_t base = 1700000000 - 1700000000 % clcmdf_day;
    // The start is rounded down to a midnight in UTC: 1,700,000,000 leaves 80,000 over a whole
    // day, which gives 1,699,920,000. The day sums below therefore fall on day boundaries.
    std::vector<int32_t> times;
    for (int32_t i = 0; i < 200; ++i) times.push_back(base + i * 7 * 3600);
    // Day 20 also gets the seven-hour records at 03:00, 10:00 and 17:00, because 483, 490 and 497
    // hours are multiples of seven. It holds 63 records in all, with the minute records lying
    // between 01:00 and 01:59.
    const int32_t busy_day = base + 20 * clcmdf_day;
    for (int32_t i = 0; i < 60; ++i) times.push_back(busy_day + 3600 + i * 60);
    // Sorting puts the minute records among the others. The texts are numbered by position and
    // times.back() is used as the latest time, so both need it.
    std::sort(times.begin(), times.end());
    const std::vector<uint8_t> records = clcmdf_texts(times);
    const char *table = "Zaklad/dziennik";
    ASSERT_EQ(vqxc_cmd_add_record(&admin_, nullptr, VQXDB_TYPE_TEXT, table, true, false,
                                  clcmdf_text_size, records.data(),
                                  static_cast<uint32_t>(times.size())),
              0)
        << server_->output();

    const int32_t last = times.back();
    // Both ends of a range belong to it, and 0 with 0 means the whole table. A piece of 1 byte is
    // smaller than any record, yet a range inside one day still takes one request, since days are
    // not split. An expected count of 0 asks the loop to work it out: the range between two days
    // holds 58 seven-hour records and 7 minute records, 65 in all.
    const struct {
        const char *name;
        int32_t from, to;
        uint32_t piece;  // the channel's piece size; 0: the default
        size_t expected; // records in the range
        bool several;    // read by more than one request
    } cases[] = {
        {"the whole table, one piece", 0, 0, 0, times.size(), false},
        {"the whole table, pieces of a few records", 0, 0, 16 * (4 + clcmdf_text_size),
         times.size(), true},
        {"the whole table, a piece for every day", 0, 0, 1, times.size(), true},
        {"from the middle of a day to the middle of another", base + 3 * clcmdf_day + 5,
         busy_day + 4000, 8 * (4 + clcmdf_text_size), 0, true},
        {"a range within the long day", busy_day + 3600, busy_day + 3600 + 59 * 60, 1, 60, false},
        {"the last record alone", last, last, 1, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reference read uses the channel's default piece size, and its single download report
        // proves that it came as one answer.
        vqxc_cache_result_t whole;
        clcmdf_requests one;
        ASSERT_EQ(vqxc_cmd_get_cache_data(&reader_, &one.sink, VQXDB_TYPE_TEXT, table, c.from, c.to,
                                          clcmdf_text_size, &whole),
                  0);
        EXPECT_EQ(one.downloads, 1);
        size_t expected = c.expected;
        if (expected == 0)
            expected = static_cast<size_t>(std::count_if(
                times.begin(), times.end(), [&](int32_t t) { return t >= c.from && t <= c.to; }));
        EXPECT_EQ(whole.count, expected);

        // The setting belongs to the suite's channel, not to this call, so it is put back after
        // the read. Otherwise the next round's reference would be read in pieces too.
        reader_.cache_piece_max = c.piece != 0 ? c.piece : VQXC_CACHE_PIECE_MAX;
        vqxc_cache_result_t pieces;
        // The result is appended to what the caller holds.
        pieces.count = 1;
        // The record already held is one full record long, so the downloaded ones must begin
        // exactly clcmdf_text_size bytes into the buffer.
        pieces.records.assign(clcmdf_text_size, 0xee);
        clcmdf_requests many;
        ASSERT_EQ(vqxc_cmd_get_cache_data(&reader_, &many.sink, VQXDB_TYPE_TEXT, table, c.from,
                                          c.to, clcmdf_text_size, &pieces),
                  0);
        reader_.cache_piece_max = VQXC_CACHE_PIECE_MAX;
        if (c.several) {
            EXPECT_GT(many.downloads, 1);
        } else {
            EXPECT_EQ(many.downloads, 1);
        }
        EXPECT_EQ(pieces.record_size, clcmdf_text_size);
        EXPECT_EQ(pieces.count, whole.count + 1);
        // This must stop the round on a mismatch, because std::equal below reads as many bytes
        // from the second buffer as the first one has.
        ASSERT_EQ(pieces.records.size(), whole.records.size() + clcmdf_text_size);
        EXPECT_TRUE(std::equal(whole.records.begin(), whole.records.end(),
                               pieces.records.begin() + clcmdf_text_size))
            << "records differ from one answer's";
        EXPECT_EQ(pieces.values, whole.values);
    }
}

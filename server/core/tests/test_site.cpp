/*
 * Checks the site of the engine at three levels. Cache data files, the disk space check and the
 * alarm request decoder are called directly, with a temporary home, with hooks that answer from
 * global tables, or with hand-built bytes. The SiteEngine tests write a configuration, open a
 * whole engine on loopback ports, log clients in and send numbered commands; then they compare the
 * replies with the in-memory alarm list, read under its lock, and with the state files in the data
 * directory. The configuration has to be written before the engine opens, and the clients go
 * before it closes.
 */
#include "core/site.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "config_home.h"
#include "core/access.h"
#include "core/commands/cmd_site.h"
#include "core/server.h"
#include "core/users.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "engine_home.h"
#include "engine_log.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// The stream is closed when the function returns, so the bytes are in the file before the reader
// under test opens it. An empty string still creates a file, which the row "empty file" depends
// on.
void site_write_file(const fs::path &p, const std::string &bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The braces choose the list of characters; parentheses would choose the constructor that takes a
// count and a character. For 0x0102 the result is the bytes 01 02, and a zero byte would be kept,
// since no terminator is looked for.
std::string site_be16(uint16_t v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// ---- cache data files ----------------------------------------------------------------------

TEST(SiteCacheFile, ReadsEveryShapeOfFileAsItsOwnerExpects) {
    // The two bytes of the version differ, so a file written as 02 01 can be told from a correct
    // one. With records of 5 bytes, the file of two records is 2 + 10 = 12 bytes long.
    constexpr uint16_t version = 0x0102;
    constexpr uint32_t record = 5;
    const std::string two_records = "abcdeFGHIJ";
    struct row {
        const char *what;
        bool exists;
        std::string bytes;
        uint32_t record_size;
        int rc;
        std::string data;
        // Whether the file is still there after the read. A file of another version or of an
        // impossible size is removed by the reader, while a record size it refuses leaves the file
        // alone.
        bool kept;
    };
    // Another version is no error: the caller gets 0 and no data, as for a missing file. A wrong
    // size is one: after the version, "abc" leaves 3 bytes, which is no multiple of 5, and the
    // answer is VQXS_E_DATA_FILE.
    const row rows[] = {
        {"missing", false, "", record, 0, "", false},
        {"version only", true, site_be16(version), record, 0, "", true},
        {"two records", true, site_be16(version) + two_records, record, 0, two_records, true},
        {"other version", true, site_be16(version + 1) + two_records, record, 0, "", false},
        {"byte order of the version", true, "\x02\x01" + two_records, record, 0, "", false},
        {"size not 2 + N x record", true, site_be16(version) + "abc", record, VQXS_E_DATA_FILE, "",
         false},
        {"shorter than the version", true, "\x01", record, VQXS_E_DATA_FILE, "", false},
        {"empty file", true, "", record, VQXS_E_DATA_FILE, "", false},
        {"record size of 2", true, site_be16(version), 2, VQXS_E_INTERNAL, "", true},
    };
    vqx_test::config_home home;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fs::path p = home.data("cache.dat");
        // Earlier rows can leave their file behind, so each row starts by removing it; otherwise
        // the row for a missing file would depend on its place in the table.
        fs::remove(p);
        if (r.exists) site_write_file(p, r.bytes);
        // The pointer starts as neither null nor a valid block, so the null expected below proves
        // that the reader sets it on its failures too, and does not merely leave the caller's
        // value.
        void *buffer = reinterpret_cast<void *>(1);
        // The size goes both ways: the record size goes in and the number of data bytes comes out,
        // 10 for the two records of 5. Without data it must come back as 0, also after an error.
        uint32_t size = r.record_size;
        EXPECT_EQ(vqxs_cache_file_read(home.cfg(), "cache.dat", &buffer, &size, version), r.rc);
        EXPECT_EQ(size, r.data.size());
        if (r.data.empty()) {
            EXPECT_EQ(buffer, nullptr);
        } else {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::string(static_cast<char *>(buffer), size), r.data);
        }
        // The block belongs to the caller once the reader returns. In the rows without data the
        // pointer is null, which free accepts.
        free(buffer);
        EXPECT_EQ(fs::exists(p), r.kept);
    }
    // A first start finds no cache data file: a notice, not a warning.
    {
        fs::remove(home.data("cache.dat"));
        // The capture starts at the info level so that a notice gets into the text; the prefix NTC
        // in the expected line is what shows the level the message was written with.
        engine_test::log_capture log(SYS_LOG_INFO);
        void *buffer = nullptr;
        uint32_t size = record;
        EXPECT_EQ(vqxs_cache_file_read(home.cfg(), "cache.dat", &buffer, &size, version), 0);
        const std::string said = log.text();
        EXPECT_NE(said.find("NTC cache data file not found: " + home.data("cache.dat").string()),
                  std::string::npos)
            << said;
    }
    // Names that would leave the data directory are refused.
    for (const char *name : {"", "../x.dat", "a/b.dat", ".."}) {
        void *buffer = nullptr;
        uint32_t size = record;
        EXPECT_EQ(vqxs_cache_file_read(home.cfg(), name, &buffer, &size, version), VQXS_E_INTERNAL)
            << name;
    }
}

TEST(SiteCacheFile, VersionIsWrittenHighByteFirst) {
    vqx_test::config_home home;
    fs::path p = home.data("v.dat");
    FILE *f = fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(vqxs_cache_file_write_version(f, 0xA1B2));
    // The two bytes can still sit in the buffer of the stream until it is closed, so the file is
    // read back only after this. Both bytes have their top bit set, which would show a sign
    // extension.
    fclose(f);
    EXPECT_EQ(vqx_test::read_file(p), "\xA1\xB2");
    EXPECT_FALSE(vqxs_cache_file_write_version(nullptr, 1));
}

// ---- free disk space -----------------------------------------------------------------------

struct site_disk_numbers {
    // What the faked system query answers for one directory. A nonzero rc stands for a failed
    // query; the three numbers are handed out all the same.
    uint64_t available, total, free_bytes;
    int rc;
};
// The hooks are plain functions without a context argument, so the test passes them their answers,
// and gets the reported events back, through these two globals. Both are set anew for each row.
std::map<std::string, site_disk_numbers> g_site_disks;
std::vector<std::pair<int32_t, int32_t>> g_site_disk_events; // event, state

int site_disk_query(const char *dir, uint64_t *available, uint64_t *total, uint64_t *free_bytes) {
    // A directory that is not in the map makes at() throw, so a check that asks about anything but
    // the data and archive directories fails the test.
    const site_disk_numbers &n = g_site_disks.at(dir);
    *available = n.available;
    *total = n.total;
    *free_bytes = n.free_bytes;
    return n.rc;
}

int site_disk_event(int32_t event, const vqxs_alarm_param_t *, int32_t state, int32_t) {
    // Only the event number and the state are kept; the parameter and the last argument are not
    // looked at. The 0 returned tells the caller that the event was taken.
    g_site_disk_events.emplace_back(event, state);
    return 0;
}

TEST(SiteDisk, ShortVolumesAreLoggedAndReportedAsGeneralEvent34) {
    constexpr uint64_t gib = 1ull << 30;
    // Multiplied before it is divided, in 64 bits: 1073741824 * 19 / 10 = 2040109465 bytes.
    // Together with the rows of exactly 2 GiB this pins the limit: 1.9 GiB is short, 2 GiB is
    // enough.
    constexpr uint64_t low = gib * 19 / 10; // 1.9 GiB
    struct row {
        const char *what;
        site_disk_numbers data, archive;
        int rc;
        // Enough space is reported as well, as event 34 with state 0, which is why the second row
        // expects one event. When the query fails nothing is known about the volumes, so no event
        // may be reported in either direction.
        int events; // reported events (0 or 1)
        int state;  // of event 34
        bool data_line, archive_line;
    };
    const row rows[] = {
        {"1.9 GiB on the data volume",
         {low, 100 * gib, low + 5, 0},
         {2 * gib, 9 * gib, 3 * gib, 0},
         0,
         1,
         1,
         true,
         false},
        {"2 GiB on both",
         {2 * gib, 9 * gib, 2 * gib, 0},
         {2 * gib, 9 * gib, 2 * gib, 0},
         0,
         1,
         0,
         false,
         false},
        {"archive short",
         {5 * gib, 9 * gib, 5 * gib, 0},
         {gib, 9 * gib, gib, 0},
         0,
         1,
         1,
         false,
         true},
        {"the system cannot tell",
         {0, 0, 0, 5},
         {2 * gib, 9 * gib, 2 * gib, 0},
         SYS_E_UNKNOWN,
         0,
         0,
         false,
         false},
    };
    vqx_test::config_home home;
    const vqxs_site_disk_hooks_t hooks{site_disk_query, site_disk_event};
    vqxs_site_set_disk_hooks(&hooks);
    // The destructor takes the hooks out even when an ASSERT leaves the test early, so no later
    // test asks the faked disks. Being declared after hooks, this object is destroyed first, while
    // the table it unregisters still exists.
    struct restore {
        ~restore() { vqxs_site_set_disk_hooks(nullptr); }
    } restore_hooks;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        g_site_disks = {{home.data_dir(), r.data}, {home.archive_dir(), r.archive}};
        g_site_disk_events.clear();
        // A new capture for each row, so that a line written for the previous row cannot satisfy
        // the searches below.
        engine_test::log_capture log(SYS_LOG_WARNING);
        EXPECT_EQ(vqxs_site_check_disk(home.cfg()), r.rc);
        // This has to stop the row on a mismatch, because the lines below index the first element
        // of the vector.
        ASSERT_EQ(g_site_disk_events.size(), static_cast<size_t>(r.events));
        if (r.events) {
            EXPECT_EQ(g_site_disk_events[0].first, 34);
            EXPECT_EQ(g_site_disk_events[0].second, r.state);
        }
        std::string text = log.text();
        // For the data volume the whole line is compared: in the first row available is
        // 2040109465, total is 107374182400 and free is 2040109470, so swapped numbers would be
        // noticed. For the archive only the path is searched.
        std::string data_line = "free disk space, path: <" + home.data_dir() + ">, available: <" +
                                std::to_string(r.data.available) + ">, total: <" +
                                std::to_string(r.data.total) + ">, free: <" +
                                std::to_string(r.data.free_bytes) + ">";
        EXPECT_EQ(text.find(data_line) != std::string::npos, r.data_line) << text;
        EXPECT_EQ(text.find("path: <" + home.archive_dir() + ">") != std::string::npos,
                  r.archive_line);
    }
}

// ---- requests of the active-alarm commands -------------------------------------------------

// Little-endian request fields.
struct site_req {
    // The fields collected so far, without the length in front. Each adding method returns the
    // object itself, so a request is written as one chain in the order of its fields.
    std::string bytes;
    site_req &u32(uint32_t v) {
        uint8_t b[4];
        vqx::put_le32(b, v);
        bytes.append(reinterpret_cast<char *>(b), 4);
        return *this;
    }
    site_req &str(const std::string &s) {
        // The length of a text counts its terminating zero, which is sent too: "ok" becomes 03 00
        // 00 00, the two letters and 00, 7 bytes in all. An empty text therefore has length 1, not
        // 0.
        u32(static_cast<uint32_t>(s.size() + 1));
        bytes += s;
        bytes.push_back('\0');
        return *this;
    }
    // The length field in front, counting itself, plus delta.
    std::string framed(int delta = 0) const {
        // For "ok" and the numbers 2, 10 and 12 the fields take 7 + 12 = 19 bytes and the length
        // is 23. The delta falsifies only this field and never adds or removes data, so one frame
        // can claim a byte too many or too few.
        site_req r;
        r.u32(static_cast<uint32_t>(bytes.size() + 4 + delta));
        return r.bytes + bytes;
    }
};

TEST(SiteAlarmRequest, LengthFieldMustMatchWhatWasRead) {
    // With its terminating zero this makes a text of 500 bytes, the longest one accepted; one more
    // letter gives the 501 that must be refused.
    const std::string comment499(499, 'k');
    struct row {
        const char *what;
        int form;
        std::string bytes;
        int rc;
        std::vector<uint32_t> numbers;
    };
    // The count 0x40000000 is chosen for its product: times 4 bytes per number it is 2^32, which
    // is 0 in 32 bits. A decoder that compared such a product with the remaining bytes would
    // accept the row. The refused postponement has a correct length, so there it is the absent
    // comment field alone that causes the error.
    const row rows[] = {
        {"list",
         VQXS_ALARM_REQUEST_LIST,
         site_req().str("ok").u32(2).u32(10).u32(12).framed(),
         0,
         {10, 12}},
        {"empty list", VQXS_ALARM_REQUEST_LIST, site_req().str("").u32(0).framed(), 0, {}},
        {"length one too large",
         VQXS_ALARM_REQUEST_LIST,
         site_req().str("ok").u32(1).u32(10).framed(1),
         SYS_E_INTERNAL,
         {}},
        {"length one too small",
         VQXS_ALARM_REQUEST_LIST,
         site_req().str("ok").u32(1).u32(10).framed(-1),
         SYS_E_INTERNAL,
         {}},
        {"count beyond the data",
         VQXS_ALARM_REQUEST_LIST,
         site_req().str("ok").u32(0x40000000).u32(10).framed(),
         SYS_E_INTERNAL,
         {}},
        {"comment of 500 bytes",
         VQXS_ALARM_REQUEST_LIST,
         site_req().str(comment499).u32(0).framed(),
         0,
         {}},
        {"comment of 501 bytes",
         VQXS_ALARM_REQUEST_LIST,
         site_req().str(comment499 + "k").u32(0).framed(),
         SYS_E_INTERNAL,
         {}},
        {"postpone",
         VQXS_ALARM_REQUEST_POSTPONE,
         site_req().u32(10).u32(600).str("c").framed(),
         0,
         {}},
        {"postpone, length one too large",
         VQXS_ALARM_REQUEST_POSTPONE,
         site_req().u32(10).u32(600).str("c").framed(1),
         SYS_E_INTERNAL,
         {}},
        {"postpone without comment",
         VQXS_ALARM_REQUEST_POSTPONE,
         site_req().u32(10).u32(600).framed(),
         SYS_E_INTERNAL,
         {}},
        {"nothing", VQXS_ALARM_REQUEST_LIST, "", SYS_E_INTERNAL, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_assign(&pb, r.bytes.data(), static_cast<uint32_t>(r.bytes.size())), 0);
        // The decoder reads from the cursor on, so the cursor has to stand on the length field, as
        // it does for a request that has just arrived.
        pbuf_rewind(&pb);
        vqxs_alarm_request_t req;
        EXPECT_EQ(vqxs_alarm_request_decode(&pb, r.form, &req), r.rc);
        if (r.rc == 0) {
            // The decoded fields are compared only for accepted requests. A postponement has no
            // list of numbers, so its rows expect an empty one here and its own fields below.
            EXPECT_EQ(req.numbers, r.numbers);
            if (r.form == VQXS_ALARM_REQUEST_POSTPONE) {
                EXPECT_EQ(req.number, 10u);
                EXPECT_EQ(req.seconds, 600u);
                EXPECT_STREQ(req.comment, "c");
            }
        }
        pbuf_free(&pb);
    }
}

// ---- the site in an engine -----------------------------------------------------------------

vqxs_alarm_active_t site_alarm(uint8_t type, uint8_t state, uint8_t active, const char *name) {
    // Everything not set here stays zero, including the id: the number of an alarm is given by the
    // list when the alarm is added. The tests use state 1 with active 1 for a running alarm, and
    // state 2 with active 0 for a finished one.
    vqxs_alarm_active_t a{};
    a.type = type;
    a.state = state;
    a.active = active;
    a.event = 34;
    snprintf(a.name, sizeof a.name, "%s", name);
    return a;
}

// A reply's fields read in order.
struct site_reply {
    // The getters use EXPECT, which does not stop the test: a read past the end records a failure
    // and yields 0, and the fields after it are then meaningless. Look at the first failure when a
    // reply changes its layout.
    pbuf_t pb;
    explicit site_reply(const std::string &data) {
        pbuf_init(&pb);
        pbuf_assign(&pb, data.data(), static_cast<uint32_t>(data.size()));
        pbuf_rewind(&pb);
    }
    ~site_reply() { pbuf_free(&pb); }
    uint8_t u8() {
        uint8_t v = 0;
        EXPECT_EQ(pbuf_get_u8(&pb, &v), 0);
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        EXPECT_EQ(pbuf_get_u32(&pb, &v), 0);
        return v;
    }
    int32_t i32() {
        int32_t v = 0;
        EXPECT_EQ(pbuf_get_i32(&pb, &v), 0);
        return v;
    }
    // True only when the cursor has reached the last byte, so a reply with a field too many is
    // noticed as well as one that is too short.
    bool at_end() const { return pbuf_cursor(&pb) == pb.length; }
};

// An engine with the site: "anna" may operate, "ola" only read; "ola" has no id, the site no
// name; one user variable.
class SiteEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        // The call takes no engine, so the delays it clears are not tied to srv_; without it an
        // earlier test could influence the logins of this one.
        vqxs_user_delays_reset();
        // The configuration holds the digest of each password, and login() sends the digest made
        // by the same function. The two strings have to live until write_config returns, because
        // the table below only points into them.
        const std::string anna = engine_test::client_digest("haslo1"),
                          ola = engine_test::client_digest("haslo2");
        const char *values[][3] = {
            {"user/1", "id", "1"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "w"},
            {"user/1", "password", anna.c_str()},
            {"user/2", "login", "ola"},
            {"user/2", "rights", "r"},
            {"user/2", "password", ola.c_str()},
            {"site", "alias", "Zaklad"},
            {"user_var/1", "name", "licznik"},
            {"user_var/1", "info", "b3||888|0|4|00|fe|ff|ff|7"},
            {"user_var/1", "type", "1"},
        };
        engine_test::write_config(home_, values);
        ports_ = engine_test::open_service(srv_, home_);
        // Must stop the set-up, since login() takes the first port without checking that there is
        // one.
        ASSERT_FALSE(ports_.empty());
        ASSERT_NE(srv_.site(), nullptr);
    }
    void TearDown() override {
        // Destroying the clients first ends their connections before the engine is asked to close.
        clients_.clear();
        srv_.close(nullptr);
    }

    // The reference stays valid when another client logs in: the vector holds pointers, so its
    // growth does not move the clients. The connection belongs to clients_ and lasts until that is
    // cleared.
    vqx_test::vqx_client &login(const char *user, const char *password) {
        clients_.push_back(std::make_unique<vqx_test::vqx_client>());
        vqx_test::vqx_client &c = *clients_.back();
        EXPECT_EQ(c.connect("inet:tcp/127.0.0.1/" + std::to_string(ports_[0])), 0);
        vqx_test::packet rep;
        EXPECT_EQ(c.login(user, engine_test::client_digest(password), &rep), 0);
        EXPECT_EQ(rep.header.parameter, 0u);
        return c;
    }
    // The status of one request (0 or the engine's code) and its data.
    int call(vqx_test::vqx_client &c, uint32_t command, const std::string &data,
             std::string *out = nullptr) {
        // Two results are kept apart: the client's own return value says whether a reply came at
        // all, and must be 0 even for a refused command; the engine's status is taken out of the
        // parameter in the reply's header.
        vqx_test::packet rep;
        EXPECT_EQ(c.request(command, 0, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    uint32_t add_alarm(const vqxs_alarm_active_t &a) {
        // The alarm goes straight into the site's list, without the alarm manager and without an
        // event behind it. The list must be locked for the change, and the number it assigns is
        // returned.
        vqxs_alarm_active_list_t *list = srv_.site()->active_alarms();
        EXPECT_EQ(vqxs_alarm_active_lock(list), 0);
        uint32_t n = 0;
        EXPECT_EQ(vqxs_alarm_active_add(list, &a, &n), 0);
        vqxs_alarm_active_unlock(list);
        return n;
    }
    std::vector<uint32_t> alarm_numbers() {
        vqxs_alarm_active_list_t *list = srv_.site()->active_alarms();
        EXPECT_EQ(vqxs_alarm_active_lock(list), 0);
        std::vector<uint32_t> out;
        // The numbers are copied in the order of the container, and the tests compare them with
        // lists written in the order in which the alarms were added.
        for (const auto &[id, a] : *list->entries)
            out.push_back(id);
        vqxs_alarm_active_unlock(list);
        return out;
    }
    vqxs_alarm_active_t alarm(uint32_t n) {
        vqxs_alarm_active_list_t *list = srv_.site()->active_alarms();
        EXPECT_EQ(vqxs_alarm_active_lock(list), 0);
        // The entry is copied while the lock is held, because the pointer found may stop being
        // valid once the list is unlocked. An unknown number gives a record of zeros.
        vqxs_alarm_active_t copy{};
        if (const vqxs_alarm_active_t *a = vqxs_alarm_active_find(list, n)) copy = *a;
        vqxs_alarm_active_unlock(list);
        return copy;
    }
    fs::path data_file(const char *name) { return fs::path(srv_.cfg()->settings.dir_data) / name; }
    // The state of alarm n as the state file of its type holds it (0: not there).
    uint8_t saved_state(uint8_t type, uint32_t n) {
        for (const std::string &rec : vqx_test::cache_file_records(
                 data_file(vqxs_alarm_state_file_name(type)), VQXS_ALARM_STATE_RECORD_SIZE)) {
            const auto *r = reinterpret_cast<const uint8_t *>(rec.data());
            vqxs_alarm_active_t a;
            // Records that begin with the runtime mark hold no alarm and are skipped before
            // decoding. The id must match as well, since one file holds all the alarms of its
            // type.
            if (r[0] != VQXS_ALARM_STATE_RUNTIME_MARK && vqxs_alarm_state_decode(r, &a) == 0 &&
                a.id == n)
                return a.state;
        }
        return 0;
    }

    // Members are destroyed in reverse order: the clients first, then the engine, and the home
    // with its directories last, so the engine's files outlive the engine.
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::vector<std::unique_ptr<vqx_test::vqx_client>> clients_;
};

// The open wrote the default name and the alias back, gave "ola" an id and found an ordinary
// account.
TEST_F(SiteEngine, CreationWritesTheNameAndTheCheckFillsUserIds) {
    EXPECT_EQ(srv_.site()->name(), VQXS_SITE_NAME_DEFAULT);
    EXPECT_EQ(srv_.site()->alias(), "Zaklad");
    EXPECT_TRUE(srv_.site()->running());
    EXPECT_TRUE(srv_.devices_running());
    // The values returned point into the tree, so they are compared before the lock is released.
    // The id that "anna" had in the configuration must come through unchanged.
    cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
    EXPECT_STREQ(cfg_get_value_at(tree, "site", "name"), "0000");
    EXPECT_STREQ(cfg_get_value_at(tree, "user/2", "id"), "2");
    EXPECT_STREQ(cfg_get_value_at(tree, "user/1", "id"), "1");
    vqxs_config_unlock(srv_.cfg());

    vqxs_warnings_t *w = srv_.site()->warnings();
    ASSERT_EQ(vqxs_warnings_lock(w), 0);
    std::map<int, int> states; // kind of category 7 -> state
    list_node_t *it = nullptr;
    for (const vqxs_warning_t *e = vqxs_warnings_first(w, &it); e != nullptr;
         e = vqxs_warnings_next(w, &it)) {
        // The map is keyed by kind alone, so the category is checked first; otherwise an entry of
        // another category with the same number could overwrite a server warning.
        if (e->category == VQXS_WARNING_CAT_SERVER) states[e->kind] = e->state;
    }
    vqxs_warnings_unlock(w);
    EXPECT_EQ(states[VQXS_WARNING_NO_USER_ACCOUNT], VQXS_WARNING_ABSENT);
    // Only the presence of this entry is required, not its state.
    EXPECT_EQ(states.count(VQXS_WARNING_DEBUG_LOG), 1u);
}

TEST_F(SiteEngine, SiteDataCarriesTheEngineStateAndTheListsSinceTheClientsCounters) {
    vqx_test::vqx_client &c = login("anna", "haslo1");
    add_alarm(site_alarm(VQXS_ALARM_TYPE_GENERAL, 1, 1, "Dysk"));
    std::string data;
    // The request is four 32-bit numbers: the counters of the active alarms, the alarm
    // configuration and the warnings, then the number of devices. Sixteen zero bytes describe a
    // client that holds nothing yet, so every list comes in full.
    ASSERT_EQ(call(c, 9, std::string(16, '\0'), &data), 0);
    uint32_t active_counter = 0, alarm_counter = 0, warnings_counter = 0;
    {
        site_reply r(data);
        EXPECT_EQ(r.u8(), 255);
        int32_t now = r.i32();
        EXPECT_EQ(r.i32(), static_cast<int32_t>(srv_.site_start_tick_sec()));
        EXPECT_GE(now, static_cast<int32_t>(srv_.site_start_tick_sec()));
        EXPECT_EQ(r.u32(), vqxs_config_change_counter(srv_.cfg()));
        EXPECT_EQ(r.u8(), 1); // database available
        EXPECT_EQ(r.u8(), 0); // not broken
        EXPECT_EQ(r.u8(), 0); // no exclusive operation
        r.i32();              // change time
        EXPECT_EQ(r.u8(), VQXS_LEASE_NONE);
        active_counter = r.u32();
        EXPECT_EQ(r.u32(), 1u); // one new alarm
        // The count has to be right before the entry is read field by field: with no entry, or
        // with a second one, each read below would land on the wrong bytes.
        ASSERT_EQ(r.u32(), 1u);
        EXPECT_EQ(r.u8(), VQXS_ALARM_TYPE_GENERAL);
        EXPECT_EQ(r.u32(), VQXS_ALARM_ACTIVE_FIRST_NUMBER);
        // The rest of the entry: name, state, three times, two texts, flag, type part.
        char text[64];
        // The size is the room in the buffer on the way in, and the call may change it, so it is
        // set again before each further text.
        uint32_t size = sizeof text;
        ASSERT_EQ(pbuf_get_string_into(&r.pb, text, &size), 0);
        EXPECT_STREQ(text, "Dysk");
        r.u8();
        r.i32();
        r.i32();
        r.i32();
        for (int i = 0; i < 2; ++i) {
            size = sizeof text;
            ASSERT_EQ(pbuf_get_string_into(&r.pb, text, &size), 0);
        }
        r.u8();
        int16_t event = 0;
        ASSERT_EQ(pbuf_get_i16(&r.pb, &event), 0);
        EXPECT_EQ(event, 34);
        uint16_t a = 0;
        ASSERT_EQ(pbuf_get_u16(&r.pb, &a), 0);
        r.u32();
        r.u32();
        // Alarm configuration: the manager's revision (it counted its load) and no actions.
        alarm_counter = r.u32();
        EXPECT_GT(alarm_counter, 1u);
        EXPECT_EQ(r.u32(), 0u);
        warnings_counter = r.u32();
        uint32_t warnings = r.u32();
        // The entries are read only to move past them, 17 bytes each, so that the watering fields
        // are reached whatever number of warnings the site has.
        for (uint32_t i = 0; i < warnings; ++i) {
            r.u32();
            r.u32(); // category, kind
            r.u32();
            r.u32();
            r.u8();
        }
        EXPECT_EQ(r.u8(), 0); // watering: state, no current watering, revision 0
        EXPECT_EQ(r.u8(), 0);
        EXPECT_EQ(r.u32(), 0u);
        EXPECT_TRUE(r.at_end()); // no devices
    }
    // With the counters it holds, the client gets each list's counter only.
    site_req again;
    again.u32(active_counter).u32(alarm_counter).u32(warnings_counter).u32(0);
    std::string small;
    ASSERT_EQ(call(c, 9, again.bytes, &small), 0);
    // In the order read above: the first byte, the two times, the configuration counter, three
    // flags, the change time, the lease, three list counters without any entries, and 1 + 1 + 4
    // bytes of watering. The sum is 39 bytes.
    EXPECT_EQ(small.size(), 1u + 4 + 4 + 4 + 3 + 4 + 1 + 4 + 4 + 4 + 1 + 1 + 4);

    // A device list that the site does not have: out of date.
    EXPECT_EQ(call(c, 9, std::string(16 + 6, '\0')), VQXS_E_VQXC_DATA);
    // One byte less than the four 32-bit fields every request must have.
    EXPECT_EQ(call(c, 9, std::string(15, '\0')), VQXS_E_VQXC_DATA);
}

TEST_F(SiteEngine, VariablesComeWithTheirDescriptionOnlyWhenTheCounterChanged) {
    vqx_test::vqx_client &c = login("ola", "haslo2");
    std::string full;
    ASSERT_EQ(call(c, 10, site_req().u32(0).bytes, &full), 0);
    // The counter is read from the first four bytes below, so a shorter reply has to stop the test
    // here.
    ASSERT_GE(full.size(), 4u);
    EXPECT_NE(full.find("licznik"), std::string::npos);
    uint32_t counter = vqx::get_le32(reinterpret_cast<const uint8_t *>(full.data()));
    std::string values;
    // The same request with the current counter returns the values alone, which is seen from the
    // name being absent and from the shorter reply.
    ASSERT_EQ(call(c, 10, site_req().u32(counter).bytes, &values), 0);
    EXPECT_LT(values.size(), full.size());
    EXPECT_EQ(values.find("licznik"), std::string::npos);
    // A request without the counter.
    EXPECT_NE(call(c, 10, std::string(2, '\0')), 0);
}

TEST_F(SiteEngine, AlarmCommandsDeletePostponeAndTerminate) {
    uint32_t running = add_alarm(site_alarm(VQXS_ALARM_TYPE_DEVICE, 1, 1, "Urządzenie"));
    uint32_t finished_var = add_alarm(site_alarm(VQXS_ALARM_TYPE_VARIABLE, 2, 0, "Próg"));
    uint32_t finished_gen = add_alarm(site_alarm(VQXS_ALARM_TYPE_GENERAL, 2, 0, "Dysk"));
    uint32_t running_gen = add_alarm(site_alarm(VQXS_ALARM_TYPE_GENERAL, 1, 1, "Zegar"));
    // One alarm of each kind of interest: running and finished ones, with two general alarms that
    // share a state file, so that a deletion can be seen to leave the neighbour's record in place.
    const std::vector<uint32_t> all = {running, finished_var, finished_gen, running_gen};

    // Reading is not operating.
    vqx_test::vqx_client &reader = login("ola", "haslo2");
    // Both requests are well formed and name existing alarms, so only the missing right can be the
    // reason for the refusal; the list is compared afterwards to show that nothing was changed.
    EXPECT_EQ(call(reader, 30, site_req().str("").u32(0).framed()), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(reader, 31, site_req().u32(running).u32(60).str("").framed()),
              VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(alarm_numbers(), all);

    vqx_test::vqx_client &c = login("anna", "haslo1");
    // 31 with a length one too large changes nothing.
    EXPECT_EQ(call(c, 31, site_req().u32(running).u32(600).str("serwis").framed(1)),
              SYS_E_INTERNAL);
    EXPECT_EQ(alarm(running).state, VQXS_ALARM_STATE_ACTIVE);
    // 31 answers the postponement's own status.
    EXPECT_EQ(call(c, 31, site_req().u32(999).u32(600).str("").framed()), VQXS_E_INTERNAL);
    EXPECT_EQ(call(c, 31, site_req().u32(running).u32(600).str("serwis").framed()), 0);
    vqxs_alarm_active_t a = alarm(running);
    EXPECT_EQ(a.state, VQXS_ALARM_STATE_ACTIVE_DEFERRED);
    EXPECT_STREQ(a.user, "anna");
    EXPECT_STREQ(a.comment, "serwis");
    // What the answer acknowledged is in the state file already.
    EXPECT_EQ(saved_state(VQXS_ALARM_TYPE_DEVICE, running), VQXS_ALARM_STATE_ACTIVE_DEFERRED);

    // 30: a listed running alarm stays; an unknown number fails at once, before the files.
    EXPECT_EQ(call(c, 30, site_req().str("ok").u32(2).u32(finished_var).u32(running).framed()), 0);
    EXPECT_EQ(alarm_numbers(), (std::vector<uint32_t>{running, finished_gen, running_gen}));
    // The last variable alarm is gone, so its file keeps only the 2 bytes of the version. The file
    // of the general alarms still has two records, the finished alarm and the running one.
    EXPECT_EQ(fs::file_size(data_file("pvar.dat")), 2u);
    EXPECT_EQ(fs::file_size(data_file("pgen.dat")), 2u + 2 * VQXS_ALARM_STATE_RECORD_SIZE);
    EXPECT_EQ(call(c, 30, site_req().str("").u32(1).u32(4242).framed()), VQXS_E_INTERNAL);
    // Count 0: every finished alarm.
    EXPECT_EQ(call(c, 30, site_req().str("").u32(0).framed()), 0);
    EXPECT_EQ(alarm_numbers(), (std::vector<uint32_t>{running, running_gen}));
    EXPECT_EQ(fs::file_size(data_file("pgen.dat")), 2u + VQXS_ALARM_STATE_RECORD_SIZE);

    // 34: the alarm manager ends the alarm once its event ends; the list is unchanged here.
    EXPECT_EQ(call(c, 34, site_req().str("koniec").u32(2).u32(running_gen).u32(4242).framed()), 0);
    // The call above also listed 4242, which does not exist, and still succeeded: unlike command
    // 30, command 34 does not fail on an unknown number.
    EXPECT_EQ(alarm_numbers(), (std::vector<uint32_t>{running, running_gen}));
    EXPECT_EQ(saved_state(VQXS_ALARM_TYPE_GENERAL, running_gen), VQXS_ALARM_STATE_OFF);
    // The count promises one number that is not sent. The fields take 5 + 4 bytes and the length 4
    // more, 13 in all, while the length field says 17, as if the number were there.
    EXPECT_EQ(call(c, 34, site_req().str("").u32(1).framed(4)), SYS_E_INTERNAL);
}

TEST_F(SiteEngine, ExternalOrdersRunOnlyUnderAUserWhoMayOperate) {
    uint32_t running = add_alarm(site_alarm(VQXS_ALARM_TYPE_DEVICE, 1, 1, "Urządzenie"));
    uint32_t ended = add_alarm(site_alarm(VQXS_ALARM_TYPE_GENERAL, 2, 0, "Dysk"));
    struct row {
        const char *command;
        uint32_t param1;
        const char *user;
        int rc;
    };
    // The rows act on the same two alarms in turn, so their order matters: removing the finished
    // alarm succeeds once, and the same order then fails because the number is gone. The refused
    // deferments come before the accepted one, whose user and comment are checked after the loop.
    const row rows[] = {
        {"ALARM-ACTIVE-SOMETHING", running, "anna", VQXS_E_NOT_SUPPORTED},
        {"ALARM-ACTIVE-DEFERMENT", running, "ola", VQXS_E_ACCESS_DENIED},
        {"ALARM-ACTIVE-DEFERMENT", running, "nobody", VQXS_E_ACCESS_DENIED},
        {"ALARM-ACTIVE-DEFERMENT", running, "", VQXS_E_ACCESS_DENIED},
        {"ALARM-ACTIVE-ABORT", ended, "anna", 0},    // already ended: nothing to do
        {"ALARM-ACTIVE-REMOVE", running, "anna", 0}, // running: left alone
        {"ALARM-ACTIVE-DEFERMENT", running, "anna", 0},
        {"ALARM-ACTIVE-REMOVE", ended, "anna", 0},
        {"ALARM-ACTIVE-REMOVE", ended, "anna", VQXS_E_INTERNAL}, // gone
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.command) + " " + r.user);
        vqxs_site_order_t order{r.command, r.param1, 120, "zdalnie", "", r.user};
        EXPECT_EQ(vqxs_site_external_order(srv_.site(), &order), r.rc);
    }
    EXPECT_EQ(alarm_numbers(), std::vector<uint32_t>{running});
    vqxs_alarm_active_t a = alarm(running);
    EXPECT_EQ(a.state, VQXS_ALARM_STATE_ACTIVE_DEFERRED);
    EXPECT_STREQ(a.user, "anna");
    EXPECT_STREQ(a.comment, "zdalnie");
    // A deferment is in the state file when its order returns: 0 s end this one.
    vqxs_site_order_t cancel{"ALARM-ACTIVE-DEFERMENT", running, 0, "", "", "anna"};
    EXPECT_EQ(vqxs_site_external_order(srv_.site(), &cancel), 0);
    EXPECT_EQ(saved_state(VQXS_ALARM_TYPE_DEVICE, running), VQXS_ALARM_STATE_ACTIVE);
}

TEST_F(SiteEngine, DeviceCountsAreZeroWithoutADeviceManager) {
    vqxs_site_device_counts_t counts;
    // Filled with ones first, so that the zeros found below must have been written by the call.
    memset(&counts, 0xFF, sizeof counts);
    vqxs_site_device_counts(srv_.site(), &counts);
    for (uint32_t n : counts.counts)
        EXPECT_EQ(n, 0u);
    EXPECT_EQ(vqxs_site_create_device("ZT622", "Szklarnia", 3, srv_.cfg(), nullptr), nullptr);
    EXPECT_EQ(vqxs_site_create_device("K480", "Rejestrator", 4, srv_.cfg(), nullptr), nullptr);
}

// The migration renames the old series of every ZT622 controller once (old names in UTF-8 and
// in their Windows-1250 bytes, short and long forms), leaves identical and taken names alone,
// and then marks itself done.
TEST_F(SiteEngine, NameMigrationRenamesTheControllersSeries) {
    // Reads the mark of the migration from the database. The value is allocated for the caller, so
    // it is copied and freed here; an absent key reads as an empty string.
    auto key = [] {
        char *v = nullptr;
        EXPECT_EQ(
            vqxdb_info_get(vqxs_db_main(), VQXDB_INFO_TABLE, VQXS_KEY_ZT622_DB_NAMES_UPDATED, &v),
            0);
        std::string s = v != nullptr ? v : "";
        free(v);
        return s;
    };
    EXPECT_EQ(key(), "1"); // the open ran it without controllers

    // The mark is set back, because with "1" in place the migration counts as done and the
    // controller added below would not be handled.
    ASSERT_EQ(vqxs_db_info_set(vqxs_db_main(), VQXDB_INFO_TABLE, VQXS_KEY_ZT622_DB_NAMES_UPDATED,
                               "0", true),
              0);
    cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
    cfg_set_string_at(tree, "device/7", "type", "ZT622");
    cfg_set_string_at(tree, "device/7", "name", "Szklarnia");
    const char *site_name = cfg_get_value_at(tree, "site", "name");
    // Copied while the configuration is locked, since site_name points into the tree. With the
    // default site name the prefix is "0000/Szklarnia/", and "faza" is stored as
    // "0000/Szklarnia/faza".
    const std::string prefix = std::string(site_name != nullptr ? site_name : "") + "/Szklarnia/";
    vqxs_config_unlock(srv_.cfg());
    // In the Windows-1250 row the literal is split after \xBF, because the letter a that follows
    // is a hexadecimal digit and would become part of the escape.
    const struct {
        const char *old_name;
        const char *new_name;
    } cases[] = {
        {"faza", "phase"},
        {"wy:nawilżanie", "out:humidifier"},
        {"osuszanie", "out:drier"},                        // the short form
        {"T pod\xB3" "o\xBF" "a COMP#2", "compost temp COMP#2"}, // Windows-1250
        {"O2", "O2"},                                      // the same name
        {"RH PSYCH3", "RH PSYCH3"},
        {"RH powietrza", "RH powietrza"},                  // room RH exists already
        {"room RH", "room RH"},
        {"inny", "inny"},                                  // no old name
    };
    vqxdb_t *db = vqxs_db_main();
    // All the series are created before the migration runs, so the name "room RH" is already taken
    // when "RH powietrza" is looked at, whichever of them comes first.
    for (const auto &c : cases) {
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, (prefix + c.old_name).c_str(),
                                   "b3|%|888|12|4|00|64|ff|ff|7"),
                  0)
            << c.old_name;
    }
    EXPECT_EQ(vqxs_site_db_names_update(srv_.cfg()), 0);
    EXPECT_EQ(key(), "1");
    // Every series is found under its expected name, including those that had to stay as they
    // were. The check after the loop adds that a renamed series no longer exists under the old
    // name, so it was not copied.
    for (const auto &c : cases)
        EXPECT_NE(vqxdb_table_find(db, VQXDB_TYPE_DATA, (prefix + c.new_name).c_str()), nullptr)
            << c.new_name;
    EXPECT_EQ(vqxdb_table_find(db, VQXDB_TYPE_DATA, (prefix + "faza").c_str()), nullptr);
}

} // namespace

namespace {

// What the operators did to the active alarms survives a restart; a site with administrators
// only raises the notice that no ordinary account exists.
TEST_F(SiteEngine, ARestartBuildsANewSiteWithTheSavedAlarms) {
    uint32_t running = add_alarm(site_alarm(VQXS_ALARM_TYPE_DEVICE, 1, 1, "Urządzenie"));
    uint32_t finished = add_alarm(site_alarm(VQXS_ALARM_TYPE_GENERAL, 2, 0, "Dysk"));
    vqx_test::vqx_client &c = login("anna", "haslo1");
    ASSERT_EQ(call(c, 30, site_req().str("").u32(1).u32(finished).framed()), 0);
    // The client is disconnected before the engine is locked exclusively and restarted.
    clients_.clear();
    // A variable only the old site's table holds (the configuration has no such variable): a
    // new site's table is built without it. (A new site's address may equal the old one's.)
    auto has_marker = [this] {
        vqxs_vars_t *vars = srv_.site()->vars();
        EXPECT_EQ(vqxs_var_lock(vars), 0);
        // The pointer is only compared with null, and that under the lock; the variable itself is
        // not used after the unlocking.
        bool found = vqxs_var_find(vars, "old_site_marker") != nullptr;
        vqxs_var_unlock(vars);
        return found;
    };
    {
        vqxs_vars_t *vars = srv_.site()->vars();
        ASSERT_EQ(vqxs_var_lock(vars), 0);
        const uint8_t value[VQXS_VAR_VALUE_SIZE] = {1};
        EXPECT_EQ(vqxs_var_set(vars, nullptr, 0, "old_site_marker", nullptr, 0, "f||||4|0|0|0|0|0",
                               value, true, VQXS_VAR_KIND_USER),
                  0);
        vqxs_var_unlock(vars);
    }
    // Without this check the expected absence after the restart would prove nothing, as the marker
    // might never have been stored.
    ASSERT_TRUE(has_marker());

    cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
    // The rights are changed before the restart, so that the new site finds them when it checks
    // the accounts: with "a" and "n" neither user counts as an ordinary account any more.
    cfg_set_string_at(tree, "user/1", "rights", "a");
    cfg_set_string_at(tree, "user/2", "rights", "n");
    vqxs_config_unlock(srv_.cfg());
    vqxs_restart_t req{};
    // The restart runs under the engine's exclusive lock. EXPECT_NO_THROW catches an exception, so
    // the lock is released below even when the restart fails.
    srv_.lock_exclusive();
    EXPECT_NO_THROW(srv_.restart(req));
    srv_.unlock_exclusive();
    ASSERT_NE(srv_.site(), nullptr);
    EXPECT_TRUE(srv_.site()->running());
    EXPECT_FALSE(has_marker());
    // The alarm deleted by command 30 must not come back, and the running one has to keep its
    // number, because clients address alarms by it.
    EXPECT_EQ(alarm_numbers(), std::vector<uint32_t>{running});
    // Numbering goes on after the highest number kept.
    EXPECT_EQ(add_alarm(site_alarm(VQXS_ALARM_TYPE_LOG, 1, 1, "Pamięć")), running + 1);

    vqxs_warnings_t *w = srv_.site()->warnings();
    ASSERT_EQ(vqxs_warnings_lock(w), 0);
    int state = 0;
    list_node_t *it = nullptr;
    for (const vqxs_warning_t *e = vqxs_warnings_first(w, &it); e != nullptr;
         e = vqxs_warnings_next(w, &it)) {
        if (e->category == VQXS_WARNING_CAT_SERVER && e->kind == VQXS_WARNING_NO_USER_ACCOUNT)
            state = e->state;
    }
    vqxs_warnings_unlock(w);
    EXPECT_EQ(state, VQXS_WARNING_NOTICE);
}

} // namespace

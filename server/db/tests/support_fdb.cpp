/*
 * Supports the Firebird tests with hand-built records, list helpers, log capture and the FdbFile
 * fixture. The builders fill zeroed byte vectors at fixed offsets, append_list and read_records
 * pass such records through the public API, and isql looks at the same file from outside it.
 * FdbFile::open saves time by copying a database made once per suite and open parameters, and then
 * opens the copy. Its SetUp must have run first, since it initialises the handle and chooses the
 * path.
 */
#include "support_fdb.h"

#include "isql.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_query.h"
#include "common/sys/leak_check.h"

// Leak-checker settings of the database test programs (common/sys/leak_check.h says why each
// library is suppressed). The PostgreSQL ODBC driver keeps a few blocks of each connection to
// the end.
extern "C" const char *__lsan_default_suppressions() {
    // The macro expands to a string literal that joins with the next one; the checker expects one
    // suppression per line.
    return VQX_LSAN_ENGINE_SUPPRESSIONS "leak:psqlodbcw.so\n";
}

// The engine's threads leave dynamic TLS blocks behind that the leak checker's thread walk at
// exit may read as garbage and crash on; thread-local roots are not scanned.
extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}

namespace fdb_test {

std::string isql_file(const std::string &file, const std::string &script,
                      const std::string &work_dir) {
    return vqx_test::isql(file, script, work_dir, vqxdb_fdb_default_password());
}

// Uses the backend's own conversion, so expected texts in tests follow its time format.
std::string sql_time(int32_t t) {
    char buf[32];
    EXPECT_EQ(vqxdb_fdb_time_text(t, buf, sizeof buf), 0) << t;
    return buf;
}

// memcpy allows unaligned offsets, such as 6 in info_pack. The bytes are written in host order,
// which matches the little-endian records only on a little-endian machine. The vector must already
// reach off + 4.
void put32(bytes &r, size_t off, int32_t v) {
    memcpy(r.data() + off, &v, 4);
}

int32_t get32(const uint8_t *r, size_t off) {
    int32_t v;
    memcpy(&v, r + off, 4);
    return v;
}

void put_text(bytes &r, size_t off, const std::string &s, size_t width) {
    // Copies at most width - 1 bytes and writes no terminator: it relies on the vector being
    // zero-filled. A width of 64 keeps 63 characters.
    memcpy(r.data() + off, s.data(), std::min(s.size(), width - 1));
}

std::string text_at(const uint8_t *r, size_t off, size_t width) {
    const char *p = reinterpret_cast<const char *>(r + off);
    // strnlen stops at the width, so a field without a terminator is read only to its end.
    return std::string(p, strnlen(p, width));
}

bytes measurement(int32_t t, int16_t v) {
    // Four bytes of time and the 5-byte value cell, of which a 16-bit value fills the first two.
    bytes r(9, 0);
    put32(r, 0, t);
    memcpy(r.data() + 4, &v, 2);
    return r;
}

bytes text_record(int32_t t, const char *text) {
    bytes r(259, 0);
    put32(r, 0, t);
    put_text(r, 4, text, 255);
    return r;
}

bytes period(int32_t start, int32_t end, uint8_t status, int16_t v) {
    // The value starts at 10 and its cell takes 5 bytes, so the text begins at 15 and has the
    // remaining 80.
    bytes r(95, 0);
    put32(r, 0, start);
    put32(r, 4, end);
    r[8] = status;
    r[9] = 2;
    memcpy(r.data() + 10, &v, 2);
    put_text(r, 15, "temp");
    return r;
}

bytes info_pack(int32_t id, uint16_t type, int32_t from, int32_t to) {
    bytes r(VQXDB_FDB_INFO_PACK_SIZE, 0);
    put32(r, 0, id);
    memcpy(r.data() + 4, &type, 2);
    put32(r, 6, from);
    put32(r, 10, to);
    return r;
}

bytes note(int32_t id, const std::string &name, int32_t t, int32_t from, int32_t to,
           const std::string &device) {
    // The offsets add up from the widths: the name takes 64 bytes from 4, three times follow at
    // 68, 72 and 76, and the device starts at 80.
    bytes r(VQXDB_FDB_NOTE_SIZE, 0);
    put32(r, 0, id);
    put_text(r, 4, name, 64);
    put32(r, 68, t);
    put32(r, 72, from);
    put32(r, 76, to);
    put_text(r, 80, device, 80);
    return r;
}

// Builds a record for any table type from its field list, giving neighbouring fields different
// values so that swapped columns show up. k is the field's position from 1, and seed tells records
// apart.
bytes sample_record(const vqxdb_type_row_t &td, int seed, int32_t base) {
    bytes r(static_cast<size_t>(td.record_size), 0);
    int k = 0;
    for (const vqxdb_field_t &f : td.fields) {
        k++;
        uint8_t *p = r.data() + f.offset;
        switch (f.kind) {
        case 't':
        case 'e':
        case 'n': {
            // With base 1000000, seed 2 and the third field this is 1002003. Later fields get
            // later times, so an end that follows its start in the list is also after it.
            int32_t t = base + 1000 * seed + k;
            memcpy(p, &t, 4);
            break;
        }
        case 's': {
            // The apostrophe would break a statement that pasted the text in unescaped.
            std::string s = std::string("it's ") + f.column + std::to_string(seed);
            size_t n =
                std::min<size_t>({s.size(), f.width - 1u, static_cast<size_t>(f.sql_length)});
            memcpy(p, s.data(), n);
            break;
        }
        case 'v':
            p[0] = static_cast<uint8_t>(20 + seed);
            break;
        case 'b':
            p[0] = static_cast<uint8_t>(k + seed);
            break;
        case 'h':
            p[0] = static_cast<uint8_t>(k + seed);
            // A high byte of 1 puts the number above 255: field 3 with seed 2 gives 261, which a
            // column read as a single byte would lose.
            p[1] = 1;
            break;
        default: {
            int32_t v = 1000 * k + seed;
            memcpy(p, &v, 4);
        }
        }
    }
    return r;
}

void fill_list(list_t *l, const std::vector<bytes> &recs) {
    for (const bytes &r : recs) {
        // Nothing here frees the copies. They are left to the list, which is therefore initialised
        // with true, as in append_list.
        void *copy = malloc(r.size());
        memcpy(copy, r.data(), r.size());
        list_append(l, copy);
    }
}

int append_list(vqxdb_t *db, vqxdb_table_t *t, const std::vector<bytes> &recs, list_t *days) {
    list_t in;
    list_init(&in, true);
    fill_list(&in, recs);
    int rc = vqxdb_table_append_list_raw(db, t, &in, days);
    list_destroy(&in);
    return rc;
}

// Each row is copied out before the list is destroyed. The caller gives the record size, and every
// returned record must have at least that many bytes. Without rc a failed read fails the test;
// with it the caller judges the code.
std::vector<bytes> read_records(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to,
                                size_t size, int *rc) {
    list_t out;
    list_init(&out, true);
    int r = vqxdb_table_read(db, t, from, to, &out, nullptr);
    if (rc)
        *rc = r;
    else
        EXPECT_EQ(r, 0);
    std::vector<bytes> rows;
    for (list_node_t *n = list_first(&out); n; n = list_node_next(&out, n)) {
        const uint8_t *p = static_cast<const uint8_t *>(list_node_data(&out, n));
        rows.emplace_back(p, p + size);
    }
    list_destroy(&out);
    return rows;
}

log_capture::log_capture(const std::string &path) : path_(path) {
    sys_log_init(&log_);
    int rc = sys_log_open(&log_, path.c_str(), nullptr);
    EXPECT_EQ(rc, 0) << path;
    sys_log_set_level(&log_, SYS_LOG_DEBUG);
    // The log becomes the default only after it is open and set to debug level, so that the trace
    // lines enabled below reach the file.
    sys_log_set_default_first(&log_);
    bool traced = sys_debug_trace_alloc();
    EXPECT_TRUE(traced);
    sys_debug_trace_set_all(1);
    ok_ = rc == 0 && traced;
}

log_capture::~log_capture() {
    // Undoes the constructor in reverse: tracing ends and the default log is detached before the
    // file is closed, so no later line goes to a closed log.
    sys_debug_trace_free();
    sys_log_set_default_first(nullptr);
    sys_log_close(&log_);
}

std::string log_capture::text() const {
    return vqx_test::read_file(path_);
}

std::vector<std::string> log_capture::lines(const std::string &text) const {
    std::vector<std::string> out;
    std::string all = this->text();
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        // A last line without a newline still counts, and start then passes the end of the text
        // and stops the loop.
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (line.find(text) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

} // namespace fdb_test

namespace {

// The files that FdbFile::open copies: made once per test suite and open parameters, in a
// folder removed at exit.
struct fdb_templates {
    std::unique_ptr<vqx_test::temp_dir> dir;
    std::map<std::string, std::string> files;
};

fdb_templates &templates() {
    // Built on first use and destroyed at program exit, which also removes the folder.
    static fdb_templates t;
    return t;
}

// Puts a copy of the template for the open parameters at `file` (with its folders), making the
// template first when there is none yet; the open's answer when that fails, else 0.
int copy_template(const std::string &file, uint32_t flags, const vqxdb_open_options_t &o) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The key holds everything that varies between opens; an option that FdbFile::open starts to
    // vary has to be added, or tests would share a template made with other settings.
    std::string key = std::string(test ? test->test_suite_name() : "") + "/" +
                      std::to_string(flags) + "/" + std::to_string(o.checksum_default);
    fdb_templates &store = templates();
    auto it = store.files.find(key);
    if (it == store.files.end()) {
        if (!store.dir) store.dir = std::make_unique<vqx_test::temp_dir>("vqxfdbt");
        std::string path =
            (store.dir->path() / ("t" + std::to_string(store.files.size()) + ".fdb")).string();
        vqxdb_t t{};
        vqxdb_init(&t);
        int rc = vqxdb_open(&t, ("fdb:" + path).c_str(), 0, &o, flags);
        vqxdb_close(&t);
        // A failed open is not recorded, so the next call tries to make the template again.
        if (rc != 0) return rc;
        it = store.files.emplace(key, path).first;
    }
    // The template's attachment is closed: a plain copy is a consistent file.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    // Without an overwrite option copy_file fails on an existing target; FdbFile::open therefore
    // calls this only when the file is absent.
    if (!ec) std::filesystem::copy_file(it->second, file, ec);
    EXPECT_FALSE(ec) << "copy of " << it->second << " to " << file << ": " << ec.message();
    return ec ? SYS_ERROR_ACCESS_DENIED : 0;
}

} // namespace

void FdbFile::SetUp() {
    vqxdb_global_init();
    vqxdb_init(&db);
    // The two folders do not exist yet, so each first open also covers creating them.
    file = (dir.path() / "sub" / "deeper" / "cache.fdb").string();
}

void FdbFile::TearDown() {
    // The handle is closed before the global state it may depend on is released.
    vqxdb_close(&db);
    vqxdb_global_done();
}

int FdbFile::open(uint32_t flags, uint8_t checksum_default) {
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    o.checksum_default = checksum_default;
    // Only a missing file is taken from the template; opening again within a test keeps the data
    // written so far.
    if (from_template && !std::filesystem::exists(file)) {
        int rc = copy_template(file, flags, o);
        if (rc != 0) return rc;
    }
    return vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &o, flags);
}

std::string FdbFile::info(const char *key) {
    char *v = nullptr;
    EXPECT_EQ(vqxdb_info_get(&db, "info", key, &v), 0);
    std::string s = v ? v : "<none>";
    free(v);
    return s;
}

std::string FdbFile::isql(const std::string &sql) {
    return fdb_test::isql_file(file, sql, dir.path().string());
}

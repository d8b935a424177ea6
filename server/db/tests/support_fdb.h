// Shared fixture of the Firebird backend tests: a database file in a temporary folder, opened
// through the front end, and isql-fb run on that file from outside the process; the records
// the tests write and read, and the capture of the process's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "db/fdb/fdb_types.h"
#include "db/vqxdb.h"
#include "vqx_test.h"

namespace fdb_test {

using bytes = std::vector<uint8_t>;

// Runs isql-fb with a script on a database file (or, with an empty file, a script that makes
// its own connection, e.g. CREATE DATABASE). Returns the output text; fails the test on an
// exit code other than 0.
std::string isql_file(const std::string &file, const std::string &script,
                      const std::string &work_dir);

// A time as the database's SQL texts write it: "YYYY-MM-DD hh:mm:ss" (UTC).
std::string sql_time(int32_t t);

// Little-endian fields of a record.
void put32(bytes &r, size_t off, int32_t v);
int32_t get32(const uint8_t *r, size_t off);
inline int32_t get32(const bytes &r, size_t off) {
    return get32(r.data(), off);
}
// A text put into a zeroed field of `width` bytes (its terminator included): cut to fit.
void put_text(bytes &r, size_t off, const std::string &s, size_t width = SIZE_MAX);
// The text of a field, up to its terminator or `width` bytes.
std::string text_at(const uint8_t *r, size_t off, size_t width = SIZE_MAX);
inline std::string text_at(const bytes &r, size_t off, size_t width = SIZE_MAX) {
    return text_at(r.data(), off, width);
}

// A measurement (type 2) with a 16-bit value.
bytes measurement(int32_t t, int16_t v);
// A text record (type 17).
bytes text_record(int32_t t, const char *text);
// An alarm period (type 15) of the variable "temp".
bytes period(int32_t start, int32_t end, uint8_t status, int16_t v);
// An info pack (type 23) of the span [from, to].
bytes info_pack(int32_t id, uint16_t type, int32_t from, int32_t to);
// A note (type 27) of the span [from, to] on a device.
bytes note(int32_t id, const std::string &name, int32_t t, int32_t from, int32_t to,
           const std::string &device);

// A record of the type with every field set to a value of its own; texts carry a quote. Its
// times lie from `base` + 1000 * `seed` on, within the hour.
bytes sample_record(const vqxdb_type_row_t &td, int seed, int32_t base);

// Fills an empty owning list with copies of the records.
void fill_list(list_t *l, const std::vector<bytes> &recs);
// Writes the records as one list; the writer's answer.
int append_list(vqxdb_t *db, vqxdb_table_t *t, const std::vector<bytes> &recs,
                list_t *days = nullptr);
// The records of a time range, `size` bytes of each. The reader's answer goes to `rc` when
// given, else it must be 0.
std::vector<bytes> read_records(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to,
                                size_t size, int *rc = nullptr);

// The warning, debug and trace lines (every tag) of the process go to a file while it lives.
class log_capture {
  public:
    explicit log_capture(const std::string &path);
    ~log_capture();
    log_capture(const log_capture &) = delete;
    log_capture &operator=(const log_capture &) = delete;
    // Whether the log file was opened and tracing switched on.
    bool ok() const { return ok_; }
    // All that was written so far.
    std::string text() const;
    // The lines holding the text.
    std::vector<std::string> lines(const std::string &text) const;

  private:
    std::string path_;
    sys_log_t log_;
    bool ok_ = false;
};

} // namespace fdb_test

class FdbFile : public ::testing::Test {
  protected:
    vqx_test::temp_dir dir{"vqxfdb"};
    vqxdb_t db{};
    std::string file;
    // Set by the fixtures whose tests are not about making the file: open() of a missing file
    // then starts from a copy of a file that the same open made once for the test suite (per
    // flags and checksum setting) instead of having the engine create each one, which is slow.
    bool from_template = false;

    void SetUp() override;
    void TearDown() override;
    int open(uint32_t flags = 0, uint8_t checksum_default = 0);
    // The value of a key of the "info" table, "<none>" when missing.
    std::string info(const char *key);
    // Runs isql-fb on the file with one statement (or a script); its output text.
    std::string isql(const std::string &sql);
};

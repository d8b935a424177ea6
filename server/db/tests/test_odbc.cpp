// The "odbc:" backend through the SQLite ODBC driver (a database file per test, reached without a
// data source) and the PostgreSQL ODBC driver (a throwaway cluster): what it writes is read back
// with unixODBC's isql and with psql, as someone checking the database would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/odbc/odbc.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "peers.h"
#include "pg_cluster.h"
#include "vqx_test.h"

namespace {

using bytes = std::vector<uint8_t>;

// Signed tenths of a degree; 32767 marks an invalid reading.
const char *const kOdbcInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr int32_t kOdbcT0 = 1700000000; // 2023-11-14 22:13:20 UTC

// Builds a 9-byte record: the time as four little-endian bytes, the value as two more at offset 4,
// the rest zero. The value counts tenths, so 215 is stored as the bytes D7 00 and shows as 21.5 in
// the database.
bytes odbc_measurement(int32_t t, int16_t v) {
    bytes r(9, 0);
    vqx::put_le32(r.data(), static_cast<uint32_t>(t));
    vqx::put_le16(r.data() + 4, static_cast<uint16_t>(v));
    return r;
}

// Trailing spaces and carriage returns go, so a padded last column compares equal to its bare
// text. Empty lines are dropped, so a statement that returns no rows gives an empty vector.
std::vector<std::string> odbc_lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// A scratch unixODBC setup: odbcinst.ini naming the two drivers and odbc.ini with one data
// source "vqxodbc" on the SQLite file; isql runs with it as a separate program.
class odbc_scratch {
  public:
    // The directory must exist already. The stream is a temporary that is closed at the end of the
    // statement, so the file is complete before any isql process reads it.
    explicit odbc_scratch(const std::string &dir) : dir_(dir) {
        std::ofstream(dir + "/odbcinst.ini")
            << "[SQLite3]\nDriver=libsqlite3odbc.so\n\n[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n";
    }
    // Appends, so further sources can be added to the same odbc.ini. A name should be used once
    // per scratch directory, since a second call adds another section and does not replace the
    // first.
    void source(const std::string &name, const std::string &body) {
        std::ofstream(dir_ + "/odbc.ini", std::ios::app) << "[" << name << "]\n" << body << "\n";
    }
    // The rows isql prints for the statement on the data source, columns split by '|'.
    std::vector<std::string> isql(const std::string &dsn, const std::string &sql) const {
        // The two variables are set through env for the child process alone: ODBCSYSINI is the
        // directory of odbcinst.ini, ODBCINI the odbc.ini file itself. The test process, where the
        // backend runs, keeps its own environment.
        vqx_test::child_process p({"env", "ODBCSYSINI=" + dir_, "ODBCINI=" + dir_ + "/odbc.ini",
                                   "isql", dsn, "-b", "-d|"},
                                  true);
        EXPECT_TRUE(p.ok());
        p.write(sql + "\n");
        // End of input is what makes isql finish. With stdin left open it would wait for another
        // statement until the wait below runs out.
        p.close_stdin();
        // A negative code means there was no normal exit within the limit. The child is killed
        // then, and the comparison with 0 below reports the statement together with what was
        // printed.
        int code = p.wait_exit(30000);
        if (code < 0) p.kill();
        // No statement in these tests selects this byte, so the call is there to give output still
        // on its way a short time to arrive before it is read.
        p.wait_for_output("\x01", 100);
        EXPECT_EQ(code, 0) << sql << "\n" << p.output();
        return odbc_lines(p.output());
    }
    const std::string &dir() const { return dir_; }

  private:
    std::string dir_;
};

// A handle on a SQLite file through the SQLite ODBC driver, without a data source.
class OdbcSqlite : public ::testing::Test {
  protected:
    // The handle is initialised before anything else because open() begins by closing it. The
    // params keep a bare pointer into text, so text must not change while a test may still open
    // the database.
    void SetUp() override {
        vqxdb_global_init();
        vqxdb_init(&db);
        file = (dir.path() / "export.db").string();
        text = "DRIVER=SQLite3;DATABASE=" + file;
        scratch.source("vqxodbc", "Driver=SQLite3\nDatabase=" + file);
        params.connection_text = text.c_str();
        std::snprintf(params.prefix, sizeof params.prefix, "p_");
    }
    // Runs after tests that never installed the fake clock as well. The handle is closed first,
    // while the clock the test used is still in place.
    void TearDown() override {
        vqxdb_close(&db);
        sys_fake_clock_remove();
    }
    // Closes the handle before opening it, so a test can call this again after changing params or
    // the database file. The options point at the fixture's params, so each open sees their
    // current values.
    int open() {
        vqxdb_close(&db);
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        o.connection = &params;
        return vqxdb_open(&db, "odbc:", 0, &o, 0);
    }
    std::vector<std::string> isql(const std::string &sql) { return scratch.isql("vqxodbc", sql); }
    // A failure is recorded without ending the test and the result is then null, which is why
    // callers check the pointer before they use it.
    vqxdb_table_t *var_table(const char *name, const char *info = kOdbcInfo) {
        vqxdb_table_t *t = nullptr;
        EXPECT_EQ(vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, name, info), 0);
        return t;
    }
    // Writes the records in one list call, with the handle locked around it as the raw call
    // expects, and returns that call's result.
    int append_list(vqxdb_table_t *t, const std::vector<bytes> &records) {
        list_t in;
        // The list only borrows the records: their bytes belong to the vectors of the caller, so
        // destroying the list must not free them. The cast below is needed because the list takes
        // non-const pointers.
        list_init(&in, false);
        for (const bytes &r : records)
            list_append(&in, const_cast<uint8_t *>(r.data()));
        vqxdb_lock(&db, true);
        int rc = vqxdb_table_append_list_raw(&db, t, &in, nullptr);
        vqxdb_unlock(&db);
        list_destroy(&in);
        return rc;
    }

    // The order of the members matters. The scratch setup is initialised from dir, so dir must
    // come first, and as members are destroyed in reverse order the directory goes last, after
    // everything that uses files in it.
    vqx_test::temp_dir dir{"vqx_odbc_"};
    odbc_scratch scratch{dir.path().string()};
    std::string file, text;
    vqxdb_odbc_params_t params{};
    vqxdb_t db;
};

// A new file gets its fixed tables on open and no table for a variable, since those are made when
// a variable is first opened. The names come back in byte order, capitals before small letters.
TEST_F(OdbcSqlite, FirstOpenMakesInfoCatalogueAndCurrentDataWithThePrefix) {
    ASSERT_EQ(open(), 0);
    EXPECT_STREQ(vqxdb_get_path(&db), "odbc");
    EXPECT_EQ(isql("SELECT info_col FROM p_INFO WHERE key_col='VERSION';"),
              std::vector<std::string>{"3"});
    EXPECT_EQ(isql("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
              (std::vector<std::string>{"p_CURRENT_DATA", "p_INFO", "p_tv"}));
    EXPECT_NE(vqxdb_table_find(&db, VQXDB_TYPE_CURRENT_DATA, "CURRENT_DATA"), nullptr);
    EXPECT_EQ(vqxdb_type_table_count(&db, VQXDB_TYPE_DATA), 0u);
    char *version = nullptr;
    ASSERT_EQ(vqxdb_info_get(&db, "INFO", "VERSION", &version), 0);
    EXPECT_STREQ(version, "3");
    // The text returned by the call belongs to the caller, who has to free it.
    std::free(version);
    // A table name is an identifier; a prefix with anything else is refused at open.
    EXPECT_EQ(vqxdb_info_get(&db, "INFO;DROP TABLE p_tv", "VERSION", &version), 0x20000002);
    std::snprintf(params.prefix, sizeof params.prefix, "x'y");
    EXPECT_EQ(open(), 87);
}

TEST_F(OdbcSqlite, MeasurementsAreWrittenSinglyAndAsListsAndIsqlShowsThem) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = var_table("site/Temp. 'hall'");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 0u);
    ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0, 215).data()), 0);
    // The same time again is no error; an invalid reading is not written.
    ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0, 999).data()), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0 + 1, 0x7fff).data()), 0);

    // 450 records, every 10th invalid, the last one invalid too.
    std::vector<bytes> list;
    // Of 450 records the 45 with a number divisible by 10 are invalid, record 450 among them,
    // which leaves 405. With the single record written above the table then holds 406 rows.
    for (int i = 1; i <= 450; i++)
        list.push_back(odbc_measurement(kOdbcT0 + 10 * i, i % 10 == 0 || i == 450 ? 0x7fff : -i));
    ASSERT_EQ(append_list(t, list), 0);

    // The limits come from the hexadecimal fields of the info text, read as signed 16-bit tenths:
    // f830 is -2000 and gives -200.0, 157c is 5500 and gives 550.0. The quotes in the name must
    // come back unchanged.
    EXPECT_EQ(isql("SELECT id,name,format,mode_col,quantity,unit,min_col,max_col FROM p_tv;"),
              std::vector<std::string>{"0|site/Temp. 'hall'|s3.1|SMP|t|°C|-200.0|550.0"});
    EXPECT_EQ(isql("SELECT COUNT(*) FROM p_tv0;"), std::vector<std::string>{"406"});
    // The first row shows 21.5 and not 99.9: a second value for a stored time is dropped, it does
    // not overwrite. The next row is list record 1, ten seconds later with the value -1, so -0.1.
    EXPECT_EQ(isql("SELECT t,v FROM p_tv0 ORDER BY t LIMIT 2;"),
              (std::vector<std::string>{"2023-11-14 22:13:20|21.5", "2023-11-14 22:13:30|-0.1"}));
    // Record 450 is invalid, so the newest row is record 449 with -449, shown as -44.9.
    EXPECT_EQ(isql("SELECT v FROM p_tv0 ORDER BY t DESC LIMIT 1;"),
              std::vector<std::string>{"-44.9"});

    // One statement per record when asked.
    params.single_insert = 1;
    // The setting takes effect through a new open. The old descriptor belonged to the closed
    // handle, so the table is looked up again, now loaded from the catalogue.
    ASSERT_EQ(open(), 0);
    t = vqxdb_table_find(&db, VQXDB_TYPE_DATA, "site/Temp. 'hall'");
    ASSERT_NE(t, nullptr);
    // Both times lie before the rows already stored, so neither collides and the count goes from
    // 406 to 408.
    ASSERT_EQ(append_list(t, {odbc_measurement(kOdbcT0 - 1, 1), odbc_measurement(kOdbcT0 - 2, 2)}),
              0);
    EXPECT_EQ(isql("SELECT COUNT(*) FROM p_tv0;"), std::vector<std::string>{"408"});
}

// A list goes out in statements of 200 rows. A statement that meets a time already stored fails
// as a whole (outside cloud mode there is no "do nothing on conflict" in every dialect); its
// rows then go one by one, so that only the record of the stored time is left out, wherever
// it falls in the statements.
TEST_F(OdbcSqlite, ListsSkipOnlyTheTimesAlreadyStored) {
    // The 450 records go out as 200, 200 and 50 rows, and the cases are the first and last record
    // of each statement: 1 and 200, 201 and 400, 401 and 450.
    struct {
        int stored;         // the record whose time is in the table already
        const char *counts; // rows of the list's first 200 records, rows in all
    } cases[] = {{1, "199|450"},   {200, "199|450"}, {201, "200|450"},
                 {400, "200|450"}, {401, "200|450"}, {450, "200|450"}};
    ASSERT_EQ(open(), 0);
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets a variable of its own, so rows of an earlier case cannot collide with the
        // list.
        std::string name = "v" + std::to_string(n++);
        vqxdb_table_t *t = var_table(name.c_str());
        ASSERT_NE(t, nullptr);
        // The stored row has the value -0.7, which sets it apart from the list's values, all
        // positive. It also shows if the list were to overwrite it.
        ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0 + c.stored, -7).data()), 0);
        std::vector<bytes> list;
        for (int i = 1; i <= 450; i++)
            list.push_back(odbc_measurement(kOdbcT0 + i, static_cast<int16_t>(i)));
        ASSERT_EQ(append_list(t, list), 0);
        // The first 200 records hold 0.1 to 20.0, so the sum counts just those. With record 200
        // stored beforehand, 199 of them arrive and the total is still 450, because the earlier
        // row fills the gap. With record 201 stored, all 200 arrive.
        EXPECT_EQ(isql("SELECT SUM(CASE WHEN v > 0 AND v <= 20.0 THEN 1 ELSE 0 END),COUNT(*) FROM "
                       "p_tv" +
                       std::to_string(t->id) + ";"),
                  std::vector<std::string>{c.counts})
            << c.stored;
    }
}

// The catalogue is set up by hand while the backend is closed: the name a appears under two
// numbers, b has a table without rows, and c has a catalogue row but no table. The next open has
// to put all three right.
TEST_F(OdbcSqlite, OpenMergesDuplicateTablesAndDropsEmptyOnes) {
    ASSERT_EQ(open(), 0);
    vqxdb_close(&db);
    std::string info = kOdbcInfo;
    isql("INSERT INTO p_tv (id,name,info) VALUES (0,'a','" + info + "');");
    isql("INSERT INTO p_tv (id,name,info) VALUES (1,'a','" + info + "');");
    isql("INSERT INTO p_tv (id,name,info) VALUES (2,'b','" + info + "');");
    isql("INSERT INTO p_tv (id,name,info) VALUES (5,'c','" + info + "');");
    isql("CREATE TABLE p_tv0 (t TIMESTAMP PRIMARY KEY, v REAL);");
    isql("CREATE TABLE p_tv1 (t TIMESTAMP PRIMARY KEY, v REAL);");
    isql("CREATE TABLE p_tv2 (t TIMESTAMP PRIMARY KEY, v REAL);");
    isql("INSERT INTO p_tv0 VALUES ('2024-01-01 00:00:00', 1);");
    isql("INSERT INTO p_tv1 VALUES ('2024-01-01 00:00:01', 2);");
    isql("INSERT INTO p_tv1 VALUES ('2024-01-01 00:00:02', 3);");
    // tv2 is empty and tv5 does not exist.

    ASSERT_EQ(open(), 0);
    // Only number 0 is left. The two rows of p_tv1 have moved into p_tv0, which makes 1 + 2 = 3
    // rows, and both b and c have lost their catalogue rows.
    EXPECT_EQ(isql("SELECT id,name FROM p_tv ORDER BY id;"), std::vector<std::string>{"0|a"});
    EXPECT_EQ(isql("SELECT COUNT(*) FROM p_tv0;"), std::vector<std::string>{"3"});
    // In LIKE an underscore stands for exactly one character, so the pattern finds p_tv0 to p_tv9
    // but not the catalogue p_tv itself.
    EXPECT_EQ(isql("SELECT name FROM sqlite_master WHERE name LIKE 'p_tv_' ORDER BY name;"),
              std::vector<std::string>{"p_tv0"});
    ASSERT_EQ(vqxdb_type_table_count(&db, VQXDB_TYPE_DATA), 1u);
    vqxdb_table_t *a = vqxdb_table_find(&db, VQXDB_TYPE_DATA, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->info, kOdbcInfo);
    // The next table takes the number after the highest one.
    vqxdb_table_t *d = var_table("d");
    ASSERT_NE(d, nullptr);
    // Numbers 1, 2 and 5 were given up during the open, so the highest one left is 0 and the new
    // table gets 1.
    EXPECT_EQ(d->id, 1u);
    EXPECT_EQ(a, vqxdb_table_find(&db, VQXDB_TYPE_DATA, "a")); // the same descriptor
}

TEST_F(OdbcSqlite, LayoutVersionOneGetsItsNewColumns) {
    // The isql call creates the database file, so the backend's first open already meets an
    // existing older layout.
    isql("CREATE TABLE p_INFO (key_col CHAR(80), info_col CHAR(80));");
    isql("INSERT INTO p_INFO VALUES ('VERSION','1');");
    isql(
        "CREATE TABLE p_tv (id INTEGER PRIMARY KEY, name CHAR(80), info CHAR(80), format CHAR(32), "
        "quantity CHAR(32), unit CHAR(32), min_col TEXT);");
    isql("CREATE TABLE p_CURRENT_DATA (name CHAR(80) PRIMARY KEY, info CHAR(80), format CHAR(32), "
         "quantity CHAR(32), unit CHAR(32), t TIMESTAMP, v CHAR(64), valid SMALLINT);");
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(isql("SELECT info_col FROM p_INFO;"), std::vector<std::string>{"3"});
    // The columns are there (min_col of tv was there before: no error).
    EXPECT_EQ(isql("SELECT COUNT(mode_col)+COUNT(min_col)+COUNT(max_col) FROM p_tv;"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(isql("SELECT COUNT(mode_col)+COUNT(min_col)+COUNT(max_col) FROM p_CURRENT_DATA;"),
              std::vector<std::string>{"0"});
}

// Also covers a float variable: its value sits as four bytes at offset 4, where the other tests
// put two bytes of tenths, and 1.25 must come back without any scaling.
TEST_F(OdbcSqlite, DatetimeByteMakesDatetimeColumnsAndPlainLiterals) {
    params.datetime = 1;
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = var_table("f", "f|x||1|4||||0");
    ASSERT_NE(t, nullptr);
    bytes r(9, 0);
    vqx::put_le32(r.data(), kOdbcT0);
    float f = 1.25f;
    std::memcpy(r.data() + 4, &f, 4);
    ASSERT_EQ(vqxdb_table_append(&db, t, r.data()), 0);
    // Sorted by name p_CURRENT_DATA comes before p_tv0, so schema[0] is the table of current
    // values and schema[1] the variable's table.
    auto schema = isql("SELECT sql FROM sqlite_master WHERE name IN ('p_tv0','p_CURRENT_DATA') "
                       "ORDER BY name;");
    ASSERT_EQ(schema.size(), 2u);
    EXPECT_NE(schema[0].find("t DATETIME,"), std::string::npos) << schema[0];
    EXPECT_NE(schema[1].find("t DATETIME PRIMARY KEY, v REAL"), std::string::npos) << schema[1];
    EXPECT_EQ(isql("SELECT t,v FROM p_tv0;"), std::vector<std::string>{"2023-11-14 22:13:20|1.25"});
}

TEST_F(OdbcSqlite, RenameAndDeleteOfVariableTables) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *a = var_table("a");
    vqxdb_table_t *b = var_table("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Gives b a row, so the delete further down has to remove a table that holds data.
    ASSERT_EQ(vqxdb_table_append(&db, b, odbc_measurement(kOdbcT0, 1).data()), 0);
    // The refused rename must leave a as it was, and the next call then renames it. The number
    // stays 0 throughout, so a rename changes the name in the catalogue and not the number that
    // p_tv0 is named after.
    EXPECT_EQ(vqxdb_table_set_name(&db, a, "b"), 0x20000002); // taken
    ASSERT_EQ(vqxdb_table_set_name(&db, a, "a2"), 0);
    EXPECT_EQ(vqxdb_table_find(&db, VQXDB_TYPE_DATA, "a2"), a);
    EXPECT_EQ(isql("SELECT id,name FROM p_tv ORDER BY id;"),
              (std::vector<std::string>{"0|a2", "1|b"}));
    ASSERT_EQ(vqxdb_table_delete(&db, b), 0);
    EXPECT_EQ(vqxdb_table_find(&db, VQXDB_TYPE_DATA, "b"), nullptr);
    EXPECT_EQ(isql("SELECT id FROM p_tv;"), std::vector<std::string>{"0"});
    EXPECT_EQ(isql("SELECT COUNT(*) FROM sqlite_master WHERE name='p_tv1';"),
              std::vector<std::string>{"0"});
}

// Callers hold on to descriptor pointers, so a reconnect has to give back the same address for the
// same table, and the pointer must still work for an append afterwards.
TEST_F(OdbcSqlite, ReconnectKeepsTheTableDescriptors) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *a = var_table("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(vqxdb_table_append(&db, a, odbc_measurement(kOdbcT0, 1).data()), 0);
    ASSERT_EQ(vqxdb_reconnect(&db), 0);
    EXPECT_EQ(vqxdb_table_find(&db, VQXDB_TYPE_DATA, "a"), a);
    ASSERT_EQ(vqxdb_table_append(&db, a, odbc_measurement(kOdbcT0 + 1, 2).data()), 0);
    EXPECT_EQ(isql("SELECT COUNT(*) FROM p_tv0;"), std::vector<std::string>{"2"});
    // The fixed tables are not the backend's to delete; other types it does not store.
    vqxdb_table_t *cd = vqxdb_table_find(&db, VQXDB_TYPE_CURRENT_DATA, "CURRENT_DATA");
    EXPECT_EQ(vqxdb_table_delete(&db, cd), 120);
    vqxdb_table_t *t = nullptr;
    EXPECT_EQ(vqxdb_table_open(&db, &t, VQXDB_TYPE_ALARM, "alarms", nullptr), 0x20000002);
    // Stored measurements cannot be read back through this backend. The read is refused with the
    // same code as the delete of a fixed table.
    EXPECT_EQ(vqxdb_table_read(&db, a, 0, kOdbcT0, nullptr, nullptr), 120);
}

// Builds the encoded record of a current value. The fields not set here are zero, the value takes
// the first two bytes of v in little-endian order, and a name or info that is too long is cut by
// snprintf.
bytes odbc_current(const char *name, int32_t t, int16_t v, uint8_t valid) {
    vqxdb_current_data_t r{};
    r.t = t;
    vqx::put_le16(r.v, static_cast<uint16_t>(v));
    std::snprintf(r.name, sizeof r.name, "%s", name);
    std::snprintf(r.info, sizeof r.info, "%s", kOdbcInfo);
    r.valid = valid;
    bytes out(VQXDB_CURRENT_DATA_SIZE);
    vqxdb_current_data_encode(&r, out.data());
    return out;
}

TEST_F(OdbcSqlite, CurrentDataIsRewrittenOnlyWhenChangedOrAfterAMinute) {
    params.separator = VQXDB_ODBC_SEPARATOR_COMMA;
    // The clock starts at the time of the record, so the age of the stored row is exactly what the
    // test adds to the clock.
    sys_fake_clock_install(0, kOdbcT0, 0);
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *cd = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &cd, VQXDB_TYPE_CURRENT_DATA, "CURRENT_DATA", nullptr), 0);
    ASSERT_NE(cd, nullptr);
    auto row = [&] { return isql("SELECT name,v,valid,t,min_col FROM p_CURRENT_DATA;"); };
    ASSERT_EQ(vqxdb_table_append(&db, cd, odbc_current("s/t'1", kOdbcT0, 215, 1).data()), 0);
    // The chosen separator applies to the limits as well as to the value: 215 becomes 21,5 and the
    // lower limit becomes -200,0.
    EXPECT_EQ(row(), std::vector<std::string>{"s/t'1|21,5|1|2023-11-14 22:13:20|-200,0"});

    struct step {
        int advance;   // seconds the clock moves before the write
        int16_t value; // the record's value (its time stays the first one)
        uint8_t valid;
        const char *expect; // the row's v and valid afterwards ("x": not written)
    } steps[] = {
        {30, 215, 1, "x|1"},   // unchanged within a minute
        {0, 216, 1, "21,6|1"}, // a changed value
        {0, 216, 0, "21,6|0"}, // a changed validity
        {20, 216, 0, "x|0"},   // unchanged
    };
    // The clock stands at 30 s for the first three steps and at 50 s for the last. The last write
    // was at 30 s, so the fourth step comes 20 s after it and leaves the row alone.
    for (const step &s : steps) {
        // The fake clock is moved in milliseconds.
        sys_fake_clock_advance(static_cast<uint64_t>(s.advance) * 1000);
        // Someone changes the row behind the backend's back: only a write puts it back.
        isql("UPDATE p_CURRENT_DATA SET v='x';");
        ASSERT_EQ(
            vqxdb_table_append(&db, cd, odbc_current("s/t'1", kOdbcT0, s.value, s.valid).data()),
            0);
        EXPECT_EQ(isql("SELECT v,valid FROM p_CURRENT_DATA;"), std::vector<std::string>{s.expect})
            << s.advance << " " << s.value;
    }
    // Over a minute after the stored time the same value is written again.
    sys_fake_clock_advance(61000);
    isql("UPDATE p_CURRENT_DATA SET v='x';");
    ASSERT_EQ(vqxdb_table_append(&db, cd, odbc_current("s/t'1", kOdbcT0, 216, 0).data()), 0);
    EXPECT_EQ(isql("SELECT v,valid FROM p_CURRENT_DATA;"), std::vector<std::string>{"21,6|0"});
    // A row deleted outside is known to exist for ten minutes: the update then meets nothing.
    isql("DELETE FROM p_CURRENT_DATA;");
    // The value has changed, so the write is not skipped, but it is an update and there is no row
    // for it to meet. It still returns 0, and the table stays empty.
    ASSERT_EQ(vqxdb_table_append(&db, cd, odbc_current("s/t'1", kOdbcT0 + 100, 1, 1).data()), 0);
    EXPECT_TRUE(isql("SELECT v FROM p_CURRENT_DATA;").empty());
    // 601 seconds is just past the ten minutes. The row is no longer taken to exist, so this write
    // inserts it again.
    sys_fake_clock_advance(601000);
    ASSERT_EQ(vqxdb_table_append(&db, cd, odbc_current("s/t'1", kOdbcT0 + 200, 2, 1).data()), 0);
    EXPECT_EQ(isql("SELECT v FROM p_CURRENT_DATA;"), std::vector<std::string>{"0,2"});
}

// One missing table is enough to refuse the open: the second try still fails with the same code,
// though the first of the two tables has been made by then. The backend does not create these two
// itself.
TEST_F(OdbcSqlite, CloudModeNeedsTheCloudTables) {
    params.cloud_mode = 1;
    EXPECT_EQ(open(), VQXDB_ODBC_E_TABLE_MISSING);
    isql("CREATE TABLE p_JSON_DATA ( data JSON, type SMALLINT, t TIMESTAMP);");
    EXPECT_EQ(open(), VQXDB_ODBC_E_TABLE_MISSING);
    isql("CREATE TABLE p_EXTERNAL_ORDER ( id INTEGER PRIMARY KEY, t TIMESTAMP NOT NULL, command "
         "CHAR(32), param1 INTEGER, param2 INTEGER, param_str1 CHAR(256), param_str2 CHAR(256), "
         "username CHAR(256),done BOOLEAN);");
    ASSERT_EQ(open(), 0);
    // The measurements go to the cloud's database too: the catalogue is made in cloud mode.
    EXPECT_EQ(isql("SELECT COUNT(*) FROM sqlite_master WHERE name='p_tv';"),
              std::vector<std::string>{"1"});
    EXPECT_NE(vqxdb_table_find(&db, VQXDB_TYPE_JSON, "JSON_DATA"), nullptr);
    EXPECT_NE(vqxdb_table_find(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER"), nullptr);
}

// The base set-up has to run first, as it writes the data source isql needs. The two cloud tables
// must be there before open(), which fails in cloud mode without them.
class OdbcCloud : public OdbcSqlite {
  protected:
    void SetUp() override {
        OdbcSqlite::SetUp();
        isql("CREATE TABLE p_JSON_DATA ( data JSON, type SMALLINT, t TIMESTAMP);");
        isql("CREATE TABLE p_EXTERNAL_ORDER ( id INTEGER PRIMARY KEY, t TIMESTAMP NOT NULL, "
             "command CHAR(32), param1 INTEGER, param2 INTEGER, param_str1 CHAR(256), param_str2 "
             "CHAR(256), username CHAR(256),done BOOLEAN);");
        params.cloud_mode = 1;
        ASSERT_EQ(open(), 0);
    }
};

TEST_F(OdbcCloud, JsonDocumentsKeepOneRowPerTypeAndDeleteByType) {
    vqxdb_table_t *j = vqxdb_table_find(&db, VQXDB_TYPE_JSON, "JSON_DATA");
    ASSERT_NE(j, nullptr);
    // Type 3 comes twice, and the later document takes the place of the earlier one. The first has
    // an apostrophe in its text, which must not break the statement.
    const char *docs[][2] = {
        {"{\"a\":1}", "2"}, {"{\"b\":\"it's\"}", "3"}, {"{\"b\":2}", "3"}, {"[]", "4"}};
    for (auto &d : docs) {
        vqxdb_json_data_t rec{d[0], std::atoi(d[1]), kOdbcT0};
        ASSERT_EQ(vqxdb_table_append(&db, j, &rec), 0) << d[0];
    }
    // A negative time is refused before anything is stored: no row of type 5 appears in the result
    // below.
    vqxdb_json_data_t bad{"{}", 5, -1};
    EXPECT_EQ(vqxdb_table_append(&db, j, &bad), 87);
    EXPECT_EQ(isql("SELECT type,data FROM p_JSON_DATA ORDER BY type;"),
              (std::vector<std::string>{"2|{\"a\":1}", "3|{\"b\":2}", "4|[]"}));
    vqxdb_json_data_t del{nullptr, 4, 0};
    ASSERT_EQ(vqxdb_delete_record(&db, VQXDB_TYPE_JSON, "JSON_DATA", &del), 0);
    EXPECT_EQ(isql("SELECT type FROM p_JSON_DATA ORDER BY type;"),
              (std::vector<std::string>{"2", "3"}));
    // No row has type 255, so it is not compared as an ordinary type: the row of type 3 goes and
    // the row of type 2 stays.
    del.type = 255;
    ASSERT_EQ(vqxdb_delete_record(&db, VQXDB_TYPE_JSON, "JSON_DATA", &del), 0);
    EXPECT_EQ(isql("SELECT type FROM p_JSON_DATA;"), std::vector<std::string>{"2"});
}

TEST_F(OdbcCloud, ExternalOrdersAreReadUpdatedAndDeleted) {
    // This order has NULL in param1, param_str2 and done, which must be read as 0, an empty text
    // and 0.
    isql("INSERT INTO p_EXTERNAL_ORDER VALUES (7,'2024-03-01 12:30:00','start',NULL,5,'a''b',NULL,"
         "'ola',NULL);");
    isql(
        "INSERT INTO p_EXTERNAL_ORDER VALUES (8,'2024-03-01 12:31:00','stop',1,2,'','x','jan',1);");
    vqxdb_table_t *o = vqxdb_table_find(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER");
    ASSERT_NE(o, nullptr);
    list_t rows;
    // Here the list owns its elements, unlike the lists used for writing, so destroying it frees
    // the rows. They are decoded into the two structs before that happens.
    list_init(&rows, true);
    ASSERT_EQ(vqxdb_table_read(&db, o, 0, 0, &rows, nullptr), 0);
    ASSERT_EQ(list_count(&rows), 2u);
    vqxdb_external_order_t first, second;
    vqxdb_external_order_decode(static_cast<uint8_t *>(list_get_at(&rows, 0)), &first);
    vqxdb_external_order_decode(static_cast<uint8_t *>(list_get_at(&rows, 1)), &second);
    list_destroy(&rows);
    EXPECT_EQ(first.id, 7u);
    EXPECT_EQ(first.t, 1709296200); // read as UTC
    EXPECT_STREQ(first.command, "start");
    EXPECT_EQ(first.param1, 0u);
    EXPECT_EQ(first.param2, 5u);
    EXPECT_STREQ(first.param_str1, "a'b");
    EXPECT_STREQ(first.username, "ola");
    EXPECT_EQ(first.done, 0);
    EXPECT_EQ(second.done, 1);

    // Written back as UTC: the same text; a time of 0 becomes NULL.
    first.done = 1;
    std::snprintf(first.param_str2, sizeof first.param_str2, "it's done");
    uint8_t rec[VQXDB_EXTERNAL_ORDER_SIZE];
    vqxdb_external_order_encode(&first, rec);
    ASSERT_EQ(vqxdb_update_record(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER", rec), 0);
    EXPECT_EQ(isql("SELECT t,param_str2,done FROM p_EXTERNAL_ORDER WHERE id=7;"),
              std::vector<std::string>{"2024-03-01 12:30:00|it's done|1"});
    second.t = 0;
    vqxdb_external_order_encode(&second, rec);
    // SQLite keeps the NOT NULL of the cloud's layout: the update is refused and answered.
    EXPECT_EQ(vqxdb_update_record(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER", rec), 31);
    // The buffer still holds the second order from the refused update, so the first one is encoded
    // again. Without that the delete would be given the wrong order.
    vqxdb_external_order_encode(&first, rec);
    ASSERT_EQ(vqxdb_delete_record(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER", rec), 0);
    EXPECT_EQ(isql("SELECT id FROM p_EXTERNAL_ORDER;"), std::vector<std::string>{"8"});
    // As with the info table, a table name that is not a plain identifier is refused.
    EXPECT_EQ(vqxdb_update_record(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER x", rec),
              0x20000002);
}

TEST(OdbcConnect, UnreachableDatabaseFailsTheOpenAndNoLogLineShowsThePassword) {
    vqx_test::temp_dir dir("vqx_odbc_log_");
    std::string path = (dir.path() / "odbc.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, path.c_str(), nullptr), 0);
    // At debug level the connection text reaches the log, and it is the masking of that text which
    // is under test.
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    sys_log_set_default_first(&log);

    vqxdb_t db;
    vqxdb_init(&db);
    vqxdb_odbc_params_t p{};
    p.data_source = "no_such_source_vqx";
    p.user = "ola";
    // The semicolon would end the attribute in an unquoted connection text, so this also checks
    // that the masking covers a password which needs quoting.
    p.password = "s3cret;pass";
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    o.connection = &p;
    EXPECT_EQ(vqxdb_open(&db, "odbc:", 0, &o, 0), 0x20000002);
    EXPECT_EQ(db.ops, nullptr);
    // A handle that is not open answers every statement as closed.
    vqxdb_table_t *t = nullptr;
    EXPECT_EQ(vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, "a", kOdbcInfo), VQXDB_E_CLOSED);

    // The log is taken out of use before it is closed, and closed before it is read, so the file
    // is complete.
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    std::string text = vqx_test::read_file(path);
    EXPECT_NE(text.find("UID=ola;PWD=***"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
}

TEST_F(OdbcSqlite, TheStopRequestEndsAListAndAReconnectClearsIt) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = var_table("a");
    ASSERT_NE(t, nullptr);
    // A table without rows would be dropped by the reconnect.
    ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0, 1).data()), 0);
    vqxdb_set_stop(&db, 1);
    // Nothing of the list is written: the count stays at 1. The same record is accepted after the
    // reconnect, which shows that the stop flag was cleared and that t is still valid.
    EXPECT_EQ(append_list(t, {odbc_measurement(kOdbcT0 + 1, 1)}), VQXDB_E_CLOSED);
    EXPECT_EQ(isql("SELECT COUNT(*) FROM p_tv0;"), std::vector<std::string>{"1"});
    ASSERT_EQ(vqxdb_reconnect(&db), 0);
    ASSERT_EQ(vqxdb_table_find(&db, VQXDB_TYPE_DATA, "a"), t);
    EXPECT_EQ(append_list(t, {odbc_measurement(kOdbcT0 + 1, 1)}), 0);
    EXPECT_EQ(isql("SELECT COUNT(*) FROM p_tv0;"), std::vector<std::string>{"2"});
}

// ---- pure parts ----

TEST(OdbcText, PasswordsAreMaskedInConnectionTexts) {
    // The key is matched without regard to case or to spaces after it, and everything from the
    // equals sign to the end of the value is replaced. In braces a semicolon is part of the value
    // and a doubled brace does not end it, so the value {a;b}}c} goes as a whole and Port=5 stays.
    // An empty password is masked too.
    struct {
        const char *in, *out;
    } cases[] = {
        {"DSN=x;UID=u;PWD=secret;DATABASE=d", "DSN=x;UID=u;PWD=***;DATABASE=d"},
        {"pwd = secret", "pwd =***"},
        {"Password={a;b}}c};Port=5", "Password=***;Port=5"},
        {"DRIVER={SQLite3};DATABASE=/x;", "DRIVER={SQLite3};DATABASE=/x;"},
        {"PWD=", "PWD=***"},
        {"no attributes", "no attributes"},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(vqxdb_odbc_mask_connection(c.in), c.out) << c.in;
}

TEST(OdbcText, OrderRowsFromDriverTexts) {
    // The columns come in the order id, time, command, two numbers, two texts, user, done. Null or
    // unreadable numbers and times become 0, a fraction of a second is dropped, -1 wraps to
    // 0xFFFFFFFF, and done accepts both 1 and t as true.
    struct {
        std::vector<const char *> cols;
        uint32_t id;
        int32_t t;
        uint32_t p1;
        uint8_t done;
    } cases[] = {
        {{"1", "1970-01-01 00:00:10", "c", "5", "6", "a", "b", "u", "1"}, 1, 10, 5, 1},
        {{"2", "2024-03-01 12:30:00.250", "c", nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr},
         2,
         1709296200,
         0,
         0},
        {{"3", "garbage", "c", "x", "6", "a", "b", "u", "t"}, 3, 0, 0, 1},
        {{nullptr, nullptr, nullptr, "-1", "6", "a", "b", "u", "false"}, 0, 0, 0xFFFFFFFFu, 0},
    };
    for (auto &c : cases) {
        vqxdb_external_order_t o;
        ASSERT_EQ(vqxdb_odbc_order_from_row(c.cols.data(), c.cols.size(), &o), 0);
        EXPECT_EQ(o.id, c.id);
        EXPECT_EQ(o.t, c.t);
        EXPECT_EQ(o.param1, c.p1);
        EXPECT_EQ(o.done, c.done);
    }
    // Texts longer than their field are cut, to 32 characters for the command and 256 for the
    // parameter, and the row is still accepted. A row with fewer than nine columns is refused.
    std::string long_text(400, 'z');
    const char *cols[9] = {"1", nullptr, long_text.c_str(), "1", "1", long_text.c_str(), "",
                           "",  ""};
    vqxdb_external_order_t o;
    ASSERT_EQ(vqxdb_odbc_order_from_row(cols, 9, &o), 0);
    EXPECT_EQ(std::strlen(o.command), 32u);
    EXPECT_EQ(std::strlen(o.param_str1), 256u);
    EXPECT_EQ(vqxdb_odbc_order_from_row(cols, 8, &o), 0x20000002);
}

TEST(OdbcText, RecordsRoundTripTheirByteLayouts) {
    vqxdb_external_order_t o{};
    o.id = 0x01020304;
    o.t = 1709296200;
    std::snprintf(o.command, sizeof o.command, "cmd");
    o.param1 = 7;
    o.param2 = 8;
    std::snprintf(o.username, sizeof o.username, "%s", std::string(32, 'u').c_str());
    o.done = 1;
    uint8_t r[VQXDB_EXTERNAL_ORDER_SIZE];
    vqxdb_external_order_encode(&o, r);
    // The layout is little-endian and without gaps. Id and time take 8 bytes and the command 33
    // with its terminator, so param1 starts at 41 and param2 at 45. Two texts of 257 bytes follow
    // from 49, which puts the user name at 563. Its 32 characters fill it up to the terminator at
    // 595, and done is at 596.
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r[41], 7);
    EXPECT_EQ(r[45], 8);
    EXPECT_EQ(r[563], 'u');
    EXPECT_EQ(r[595], 0);
    EXPECT_EQ(r[596], 1);
    vqxdb_external_order_t back;
    vqxdb_external_order_decode(r, &back);
    // Compares the whole struct, including the bytes behind the end of each text. That works
    // because o starts out zeroed and the decode leaves zeros in the same places.
    EXPECT_EQ(std::memcmp(&o, &back, sizeof o), 0);

    bytes c = odbc_current("n", 5, -2, 1);
    // The name starts at offset 9 and the info text 80 bytes later, at 89, where the x is the
    // first character of kOdbcInfo.
    EXPECT_EQ(c[9], 'n');
    EXPECT_EQ(c[89], 'x');
    EXPECT_EQ(c[170], 1);
    vqxdb_current_data_t cd;
    vqxdb_current_data_decode(c.data(), &cd);
    EXPECT_EQ(cd.t, 5);
    EXPECT_STREQ(cd.info, kOdbcInfo);
}

// ---- PostgreSQL through its ODBC driver ----

TEST(OdbcPostgres, ExportAndCloudRowsShowInPsql) {
    if (!vqx_test::pg_cluster::available()) GTEST_SKIP() << "PostgreSQL 15 not installed";
    vqx_test::pg_cluster pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    vqxdb_global_init();
    // Only the driver and the server's address are in the text. Database, user and password are
    // given as separate fields, so the backend has to join both into one connection. The params
    // point into text, which must stay unchanged until the second open below.
    std::string text =
        "DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=" + std::to_string(pg.port());
    vqxdb_odbc_params_t p{};
    p.connection_text = text.c_str();
    p.database = pg.database().c_str();
    p.user = pg.user().c_str();
    p.password = pg.password().c_str();
    std::snprintf(p.prefix, sizeof p.prefix, "e_");
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    o.connection = &p;
    vqxdb_t db;
    vqxdb_init(&db);
    ASSERT_EQ(vqxdb_open(&db, "odbc:", 0, &o, 0), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, "site/Temp", kOdbcInfo), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0, 215).data()), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, odbc_measurement(kOdbcT0, 216).data()), 0); // duplicate
    list_t in;
    list_init(&in, false);
    std::vector<bytes> recs;
    // 250 records need two statements, one of 200 rows and one of 50. Their times start one second
    // after the single record, so all are new and the table ends with 1 + 250 = 251 rows.
    for (int i = 1; i <= 250; i++)
        recs.push_back(odbc_measurement(kOdbcT0 + i, static_cast<int16_t>(i)));
    for (bytes &r : recs)
        list_append(&in, r.data());
    vqxdb_lock(&db, true);
    EXPECT_EQ(vqxdb_table_append_list_raw(&db, t, &in, nullptr), 0);
    vqxdb_unlock(&db);
    list_destroy(&in);
    vqxdb_table_t *cd = vqxdb_table_find(&db, VQXDB_TYPE_CURRENT_DATA, "CURRENT_DATA");
    ASSERT_NE(cd, nullptr);
    ASSERT_EQ(vqxdb_table_append(&db, cd, odbc_current("site/Temp", kOdbcT0, 215, 1).data()), 0);
    vqxdb_close(&db);

    // PostgreSQL pads CHAR columns with spaces to their full width, hence the trim on each text.
    EXPECT_EQ(pg.rows("SELECT id, trim(name), trim(format), trim(unit) FROM e_tv;"),
              std::vector<std::string>{"0|site/Temp|s3.1|°C"});
    EXPECT_EQ(pg.value("SELECT COUNT(*) FROM e_tv0;"), "251");
    // The earliest row still has the first value, 21.5, and not the 21.6 sent later for the same
    // time.
    EXPECT_EQ(pg.value("SELECT t || '=' || v FROM e_tv0 ORDER BY t LIMIT 1;"),
              "2023-11-14 22:13:20=21.5");
    EXPECT_EQ(pg.value("SELECT trim(name) || '|' || trim(v) || '|' || valid FROM e_CURRENT_DATA;"),
              "site/Temp|21.5|1");
    EXPECT_EQ(pg.value("SELECT trim(info_col) FROM e_INFO;"), "3");

    // Cloud mode on the cloud's own tables.
    ASSERT_TRUE(pg.exec("CREATE TABLE c_JSON_DATA ( data JSON, type SMALLINT, t TIMESTAMP);"
                        "CREATE TABLE c_EXTERNAL_ORDER ( id INTEGER PRIMARY KEY, t TIMESTAMP NOT "
                        "NULL, command CHAR(32), param1 INTEGER, param2 INTEGER, param_str1 "
                        "CHAR(256), param_str2 CHAR(256), username CHAR(256),done BOOLEAN);"
                        "INSERT INTO c_EXTERNAL_ORDER VALUES (4,'2024-03-01 12:30:00','go',NULL,"
                        "2,'p',NULL,'ola',NULL);"));
    // The options still point at p, so changing the prefix and the mode here is enough for the
    // next open. The new prefix keeps these tables apart from those of the export above.
    std::snprintf(p.prefix, sizeof p.prefix, "c_");
    p.cloud_mode = 1;
    ASSERT_EQ(vqxdb_open(&db, "odbc:", 0, &o, 0), 0);
    vqxdb_table_t *j = vqxdb_table_find(&db, VQXDB_TYPE_JSON, "JSON_DATA");
    ASSERT_NE(j, nullptr);
    vqxdb_json_data_t doc{"{\"k\":\"it's\"}", 3, kOdbcT0};
    ASSERT_EQ(vqxdb_table_append(&db, j, &doc), 0);
    // The same document again: type 3 must still have a single row afterwards.
    ASSERT_EQ(vqxdb_table_append(&db, j, &doc), 0);
    vqxdb_table_t *ord = vqxdb_table_find(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER");
    ASSERT_NE(ord, nullptr);
    list_t rows;
    list_init(&rows, true);
    ASSERT_EQ(vqxdb_table_read(&db, ord, 0, 0, &rows, nullptr), 0);
    ASSERT_EQ(list_count(&rows), 1u);
    vqxdb_external_order_t order;
    vqxdb_external_order_decode(static_cast<uint8_t *>(list_first_data(&rows)), &order);
    list_destroy(&rows);
    EXPECT_EQ(order.t, 1709296200);
    EXPECT_EQ(order.param1, 0u);
    EXPECT_EQ(order.done, 0);
    order.done = 1;
    uint8_t rec[VQXDB_EXTERNAL_ORDER_SIZE];
    vqxdb_external_order_encode(&order, rec);
    ASSERT_EQ(vqxdb_update_record(&db, VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER", rec), 0);
    vqxdb_close(&db);
    // A JSON column in PostgreSQL keeps the text as it was given, so the document can be compared
    // character by character.
    EXPECT_EQ(pg.rows("SELECT type, data::text FROM c_JSON_DATA;"),
              std::vector<std::string>{"3|{\"k\":\"it's\"}"});
    // The order was inserted with done as NULL and now reads true, while its time, decoded and
    // written back as UTC, is the same text as before.
    EXPECT_EQ(pg.value("SELECT t || '|' || done FROM c_EXTERNAL_ORDER;"),
              "2024-03-01 12:30:00|true");
    EXPECT_EQ(pg.value("SELECT COUNT(*) FROM information_schema.tables WHERE table_name='c_tv';"),
              "1");
}

} // namespace

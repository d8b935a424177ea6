// Schema updates of the Firebird backend: files of older schema versions, made here with
// isql-fb in their old layouts, are opened at the current version with their data intact; the
// steps whose rules are easy to get wrong (local times across a daylight-saving change, device
// type texts, alarm event texts, existing indexes) and the chain's stop, failure, deferral and
// cache rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_migrate.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"
#include "vqx_test.h"

using namespace fdb_test;

namespace {

// Catalogue ids of the fixture's tables.
enum { kInfoType = 0, kTempType = 1, kAlarm = 2, kSms = 3, kKeys = 4, kCalib = 5, kNote = 6 };

// Unix times of 2021-03-27 12:00:00 and 2021-03-29 12:00:00 (UTC).
constexpr int32_t kT1 = 1616846400;
constexpr int32_t kT2 = 1617019200;

std::string ts(int32_t t) {
    return "'" + sql_time(t) + "'";
}

// A database file as an older version of the system left it: the catalogue, "info" and one
// table of each kind in the column layout of that version. Version 0 stands for a file with
// the current layout whose "version" key is missing. What the steps change is given in the
// layout the step found: after the update every version reads back the same.
std::string old_schema(int version, const std::string &file, bool key_index_made = false) {
    const int v = version == 0 ? 20 : version;
    std::string s = "SET SQL DIALECT 1;\nCREATE DATABASE '" + file + "' USER 'vqx' PASSWORD '" +
                    vqxdb_fdb_default_password() + "';\n";
    // The catalogue got its update id in version 1 and its counters in version 2.
    s += std::string("CREATE TABLE tables (id INTEGER PRIMARY KEY, name VARCHAR(80), type "
                     "SMALLINT, info VARCHAR(80)") +
         (v < 2 ? "" : ", update_id INTEGER") +
         (v < 3 ? "" : ", t_min TIMESTAMP, t_max TIMESTAMP, rec_count INTEGER") + ");\n";
    s += "CREATE TABLE info (key_col VARCHAR(256) PRIMARY KEY, info_col VARCHAR(256));\n";
    // Measurements of a signed 16-bit value: SMALLINT until version 4.
    s += std::string("CREATE TABLE table1 (t TIMESTAMP PRIMARY KEY, v ") +
         (v < 4 ? "SMALLINT" : "INTEGER") + ");\n";
    // Alarm events: their primary key went in version 5, the kind of event moved from the
    // description into status and source in 15, the description grew in 17, the alarm id
    // came in 18.
    const char *key = v < 5 ? " PRIMARY KEY" : "";
    if (v < 15)
        s += std::string("CREATE TABLE table2 (t TIMESTAMP") + key +
             ", duration INTEGER, type INTEGER, description VARCHAR(256));\n";
    else
        s += std::string("CREATE TABLE table2 (t TIMESTAMP, status SMALLINT, name VARCHAR(128), "
                         "source VARCHAR(128), description VARCHAR(") +
             (v < 17 ? "256" : "700") + "), username VARCHAR(33), id VARCHAR(16)" +
             (v < 19 ? "" : ", alarm_active_id INTEGER") + ");\n";
    // SMS: t_sent and device_id came in version 10.
    s += std::string("CREATE TABLE table3 (t TIMESTAMP") + key +
         ", status INTEGER, recipient VARCHAR(21), text VARCHAR(161)" +
         (v < 10 ? "" : ", t_sent TIMESTAMP, device_id INTEGER") + ");\n";
    s += "CREATE TABLE table4 (key_col VARCHAR(256), data_col VARCHAR(256));\n";
    s += "CREATE TABLE table5 (t TIMESTAMP, type_str VARCHAR(32), sn VARCHAR(16), description "
         "VARCHAR(64), months SMALLINT, flags INTEGER);\n";
    // Texts were measurement tables of the letter "t" until version 6.
    if (v < 6)
        s += "CREATE TABLE table6 (t TIMESTAMP PRIMARY KEY, v VARCHAR(100));\n";
    else
        s += "CREATE TABLE table6 (t TIMESTAMP, text VARCHAR(255));\n";
    if (v > 13) {
        for (int id : {kAlarm, kSms, kCalib, kNote})
            s += "CREATE INDEX ix_table_t" + std::to_string(id) + " ON table" + std::to_string(id) +
                 " (t);\n";
    }
    if (v > 16 || key_index_made)
        s += "CREATE INDEX ix_table_key_col_data_col4 ON table4 (key_col, data_col);\n";
    if (v > 16) s += "CREATE INDEX ix_table_key_col4 ON table4 (key_col);\n";
    s += "COMMIT;\n";

    // Catalogue rows with the counters the writers kept.
    auto row = [&](int id, const char *name, int type, const char *info, int count, int32_t lo,
                   int32_t hi) {
        std::string span = lo < 0 ? "NULL,NULL" : ts(lo) + "," + ts(hi);
        std::string cols = "id,name,type,info";
        std::string vals = std::to_string(id) + ",'" + name + "'," + std::to_string(type) + "," +
                           (info ? std::string("'") + info + "'" : std::string("NULL"));
        if (v >= 2) {
            cols += ",update_id";
            vals += ",7";
        }
        if (v >= 3) {
            cols += ",t_min,t_max,rec_count";
            vals += "," + span + "," + std::to_string(count);
        }
        s += "INSERT INTO tables (" + cols + ") VALUES (" + vals + ");\n";
    };
    row(kInfoType, "info", 12, nullptr, 0, -1, -1);
    row(kTempType, "temp", 2, "x3|C", 3, kT1, kT2);
    row(kAlarm, "Alarm globalny", 8, nullptr, 2, kT1, kT2);
    row(kSms, "sms", 9, nullptr, 1, kT1, kT1);
    row(kKeys, "keys", 16, nullptr, 0, -1, -1);
    row(kCalib, "calibration", 18, nullptr, 1, kT1, kT1);
    if (v < 6)
        row(kNote, "note", 2, "t", 2, kT1, kT2);
    else
        row(kNote, "note", 17, nullptr, 2, kT1, kT2);
    if (version != 0)
        s += "INSERT INTO info VALUES ('version','" + std::to_string(version) + "');\n";
    s += "INSERT INTO info VALUES ('checksum_enable','0');\n";

    s += "INSERT INTO table1 VALUES (" + ts(kT1) + ",-5);\n";
    s += "INSERT INTO table1 VALUES (" + ts(kT1 + 60) + ",0);\n";
    s += "INSERT INTO table1 VALUES (" + ts(kT2) + ",300);\n";
    if (v < 15) {
        s += "INSERT INTO table2 VALUES (" + ts(kT1) +
             ",0,0,'Czujnik 1'||ASCII_CHAR(10)||'zanik "
             "komunikacji');\n";
        s += "INSERT INTO table2 VALUES (" + ts(kT2) + ",0,0,'bez podzialu');\n";
    } else {
        std::string tail = v < 19 ? ");\n" : ",0);\n";
        s += "INSERT INTO table2 VALUES (" + ts(kT1) + ",1,'','Czujnik 1','','',''" + tail;
        s += "INSERT INTO table2 VALUES (" + ts(kT2) + ",0,'','','bez podzialu','',''" + tail;
    }
    if (v < 10)
        s += "INSERT INTO table3 VALUES (" + ts(kT1) + ",2,'+48600','it''s here');\n";
    else
        s += "INSERT INTO table3 VALUES (" + ts(kT1) + ",2,'+48600','it''s here'," + ts(0) +
             ",0);\n";
    // Key/data pairs were stored repeated and blank-padded before version 8.
    if (v < 9) {
        s += "INSERT INTO table4 VALUES ('k1','a');\nINSERT INTO table4 VALUES ('k1','a');\n";
        s += "INSERT INTO table4 VALUES ('k1   ','a  ');\n";
    } else {
        s += "INSERT INTO table4 VALUES ('k1','a');\n";
    }
    s += "INSERT INTO table4 VALUES ('k2','b');\n";
    s += std::string("INSERT INTO table5 VALUES (") + ts(kT1) + ",'" +
         (v < 8 ? "ZT405" : "ZT-405") + "','S1','cert',12,3);\n";
    s += "INSERT INTO table6 VALUES (" + ts(kT1) + ",'first note');\n";
    s += "INSERT INTO table6 VALUES (" + ts(kT2) + ",'second note');\n";
    s += "COMMIT;\n";
    return s;
}

// The number an isql-fb query of one count printed, -1 when there is none.
int count_of(const std::string &out) {
    int n = -1;
    size_t p = out.find_last_of("0123456789");
    if (p == std::string::npos) return n;
    size_t b = out.find_last_not_of("0123456789", p);
    return atoi(out.c_str() + (b == std::string::npos ? 0 : b + 1));
}

// Every record of a table.
std::vector<bytes> read_all(vqxdb_t *db, int type, const char *name) {
    SCOPED_TRACE(name);
    vqxdb_table_t *t = vqxdb_table_find(db, type, name);
    EXPECT_NE(t, nullptr);
    if (!t) return {};
    int size = 0;
    vqxdb_get_data_size(db, type, &size);
    return read_records(db, t, 0, 0, static_cast<size_t>(size));
}

struct progress_probe {
    int calls = 0;
    int answer = 0;
    std::vector<int> states;
};

int migrate_progress(void *user, int code, int a, int b, void *ptr) {
    auto *p = static_cast<progress_probe *>(user);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(a, 2001);
    EXPECT_EQ(b, 1);
    p->calls++;
    p->states.push_back(*static_cast<uint8_t *>(ptr));
    return p->answer;
}

class FdbMigrate : public FdbFile {
  protected:
    vqx_test::scoped_tz utc{"UTC0"};
    std::unique_ptr<log_capture> log;

    void SetUp() override {
        FdbFile::SetUp();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        log = std::make_unique<log_capture>((dir.path() / "trace.log").string());
        ASSERT_TRUE(log->ok());
    }
    void TearDown() override {
        FdbFile::TearDown();
        log.reset();
    }
    void make(int version, bool key_index_made = false) {
        fdb_test::isql_file("", old_schema(version, file, key_index_made), dir.path().string());
    }
    std::string trace() { return log->text(); }
    // The steps that wrote their first trace line, in order.
    std::vector<int> steps_run() {
        std::vector<int> out;
        std::string t = trace();
        for (size_t p = t.find("update_version"); p != std::string::npos;
             p = t.find("update_version", p + 1)) {
            int n = atoi(t.c_str() + p + 14);
            size_t after = p + 14 + std::to_string(n).size();
            if (n > 0 && after < t.size() && t[after] == '\n') out.push_back(n);
        }
        return out;
    }
    vqxdb_fdb_t *ctx() { return static_cast<vqxdb_fdb_t *>(db.context); }
};

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; i++)
        if (i != 9 && i != 16) v.push_back(i); // 9 does nothing, 16 writes no trace line
    return v;
}

class FdbMigrateFrom : public FdbMigrate, public ::testing::WithParamInterface<int> {};

TEST_P(FdbMigrateFrom, OpensAtTheCurrentVersionWithItsDataIntact) {
    const int version = GetParam();
    make(version);
    ASSERT_EQ(open(0, 1), 0) << trace();
    EXPECT_EQ(db.broken, 0);
    EXPECT_EQ(db.update_pending, 0);
    EXPECT_EQ(db.update_state, 255);
    EXPECT_EQ(info("version"), "20");
    EXPECT_EQ(steps_run(), version == 0 ? std::vector<int>{} : range(version, 19));
    // Step 19 stores the open's checksum default; the handle keeps what it read at open.
    EXPECT_EQ(info("checksum_enable"), version == 0 ? "0" : "1");
    EXPECT_EQ(db.checksums, 0);

    auto temp = read_all(&db, 2, "temp");
    ASSERT_EQ(temp.size(), 3u);
    const int16_t values[] = {-5, 0, 300};
    const int32_t times[] = {kT1, kT1 + 60, kT2};
    for (size_t i = 0; i < 3; i++) {
        int16_t v;
        memcpy(&v, temp[i].data() + 4, 2);
        EXPECT_EQ(get32(temp[i], 0), times[i]);
        EXPECT_EQ(v, values[i]);
    }
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, "temp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rec_count, 3);
    EXPECT_EQ(t->t_min, kT1);
    EXPECT_EQ(t->t_max, kT2);

    auto alarms = read_all(&db, 8, "Alarm globalny");
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0][4], 1);
    EXPECT_EQ(text_at(alarms[0], 133), "Czujnik 1");
    EXPECT_EQ(text_at(alarms[0], 261), "");
    EXPECT_EQ(get32(alarms[0], 1011), 0);
    EXPECT_EQ(alarms[1][4], 0);
    EXPECT_EQ(text_at(alarms[1], 261), "bez podzialu");

    auto sms = read_all(&db, 9, "sms");
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(get32(sms[0], 4), 0);  // t_sent
    EXPECT_EQ(get32(sms[0], 8), 2);  // status
    EXPECT_EQ(get32(sms[0], 12), 0); // device_id
    EXPECT_EQ(text_at(sms[0], 37), "it's here");

    auto keys = read_all(&db, 16, "keys");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(text_at(keys[0], 0) + "=" + text_at(keys[0], 256), "k1=a");
    EXPECT_EQ(text_at(keys[1], 0) + "=" + text_at(keys[1], 256), "k2=b");

    auto certs = read_all(&db, 18, "calibration");
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_EQ(text_at(certs[0], 4), "ZT-405");
    EXPECT_EQ(text_at(certs[0], 36), "S1");

    EXPECT_EQ(vqxdb_table_find(&db, 2, "note"), nullptr);
    auto notes = read_all(&db, 17, "note");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(text_at(notes[0], 4), "first note");
    EXPECT_EQ(text_at(notes[1], 4), "second note");

    // Written after the update with the current writers.
    uint8_t rec[1015] = {};
    int32_t later = kT2 + 3600;
    memcpy(rec, &later, 4);
    rec[4] = 2;
    strcpy(reinterpret_cast<char *>(rec) + 261, std::string(600, 'd').c_str());
    vqxdb_table_t *a = vqxdb_table_find(&db, 8, "Alarm globalny");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(vqxdb_table_append(&db, a, rec), 0);
    EXPECT_EQ(db.broken, 0);
    vqxdb_close(&db);

    // From outside: the version, the indexes, no primary key left on the event tables.
    std::string out = isql("SELECT info_col FROM info WHERE key_col='version';");
    EXPECT_NE(out.find("20"), std::string::npos) << out;
    out = isql("SELECT TRIM(rdb$index_name) FROM rdb$indices WHERE rdb$index_name STARTING WITH "
               "'IX_' ORDER BY 1;");
    for (const char *ix : {"IX_TABLE_KEY_COL4", "IX_TABLE_KEY_COL_DATA_COL4", "IX_TABLE_T2",
                           "IX_TABLE_T3", "IX_TABLE_T5", "IX_TABLE_T6"})
        EXPECT_NE(out.find(ix), std::string::npos) << ix << "\n" << out;
    out = isql("SELECT COUNT(*) FROM rdb$relation_constraints WHERE rdb$constraint_type='PRIMARY "
               "KEY' AND rdb$relation_name IN ('TABLE2','TABLE3');");
    EXPECT_NE(out.find(" 0"), std::string::npos) << out;
    out = isql("SELECT COUNT(*) FROM table2 WHERE CHAR_LENGTH(description)=600;");
    EXPECT_NE(out.find(" 1"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Versions, FdbMigrateFrom, ::testing::Values(0, 1, 2, 3, 9, 12, 15, 19));

TEST_F(FdbMigrate, LocalTimesMoveToUtcAcrossDaylightSavingChanges) {
    vqx_test::scoped_tz warsaw("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 2, "temp", "s|C"), 0);
    // Local wall-clock times as the old files held them: on each side of the spring and the
    // autumn change.
    const struct {
        int32_t local, utc;
    } cases[] = {
        {kT1, kT1 - 3600},                                           // 2021-03-27 12:00 CET
        {kT2, kT2 - 7200},                                           // 2021-03-29 12:00 CEST
        {1635595200, 1635595200 - 7200},                             // 2021-10-30 12:00 CEST
        {1635768000, 1635768000 - 3600},                             // 2021-11-01 12:00 CET
        {1635768000 + 86400 * 200, 1635768000 + 86400 * 200 - 7200}, // 2022-05-20 12:00 CEST
    };
    for (auto &c : cases)
        ASSERT_EQ(vqxdb_table_append(&db, t, measurement(c.local, 1).data()), 0);
    uint32_t id = t->id;
    ASSERT_EQ(vqxdb_fdb_update_version3(ctx()), 0);
    auto rows = read_all(&db, 2, "temp");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(get32(rows[i], 0), cases[i].utc) << i;
    vqxdb_close(&db);
    // The catalogue's span moved by the offsets at its ends (winter start, summer end).
    std::string out = isql("SELECT CAST(t_min AS VARCHAR(30)), CAST(t_max AS VARCHAR(30)) FROM "
                           "tables WHERE id=" +
                           std::to_string(id) + ";");
    EXPECT_NE(out.find("27-MAR-2021 11:00:00"), std::string::npos) << out;
    EXPECT_NE(out.find("20-MAY-2022 10:00:00"), std::string::npos) << out;
}

TEST_F(FdbMigrate, CatalogueColumnsThatExistAlreadyAreAccepted) {
    // Steps 1 and 2 run again after a partial run: their columns are there already.
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 2, "temp", "s|C"), 0);
    for (int32_t time : {kT1, kT2})
        ASSERT_EQ(vqxdb_table_append(&db, t, measurement(time, 0).data()), 0);
    vqxdb_close(&db);
    isql("UPDATE tables SET t_min=NULL, t_max=NULL, rec_count=NULL; COMMIT;");
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(vqxdb_fdb_update_version1(ctx()), 0);
    ASSERT_EQ(vqxdb_fdb_update_version2(ctx()), 0);
    EXPECT_EQ(db.broken, 0);
    vqxdb_close(&db);
    std::string out = isql("SELECT COUNT(*) FROM tables WHERE update_id<>1;");
    EXPECT_NE(out.find(" 0"), std::string::npos) << out;
    out = isql("SELECT rec_count, CAST(t_max AS VARCHAR(30)) FROM tables WHERE name='temp';");
    EXPECT_NE(out.find("29-MAR-2021 12:00:00"), std::string::npos) << out;
    EXPECT_NE(out.find(" 2 "), std::string::npos) << out;
}

TEST_F(FdbMigrate, ChecksumStepRunsWhenTheFileKeepsChecksums) {
    // Step 14 stores the day rows of every table with data; they verify clean afterwards.
    make(12);
    isql("UPDATE info SET info_col='1' WHERE key_col='checksum_enable'; COMMIT;");
    ASSERT_EQ(open(), 0) << trace();
    EXPECT_EQ(db.checksums, 1);
    std::string t = trace();
    EXPECT_NE(t.find("update_version14 done"), std::string::npos);
    EXPECT_EQ(t.find("update_version14 error"), std::string::npos);
    EXPECT_GT(read_all(&db, 21, "checksum").size(), 0u);
    vqxdb_table_t *temp = vqxdb_table_find(&db, 2, "temp");
    ASSERT_NE(temp, nullptr);
    list_t out, days;
    list_init(&out, true);
    list_init(&days, true);
    EXPECT_EQ(vqxdb_table_read(&db, temp, 1, 2147483646, &out, &days), 0);
    EXPECT_EQ(list_count(&out), 3u);
    EXPECT_EQ(list_count(&days), 0u);
    list_destroy(&out);
    list_destroy(&days);
    // Step 19 stores the open's default (0 here); the handle keeps what it read.
    EXPECT_EQ(info("checksum_enable"), "0");
    EXPECT_EQ(db.checksums, 1);
}

TEST_F(FdbMigrate, RewrittenAlarmEventsVerifyAsTheyDidBefore) {
    // Step 15 rewrites every alarm event of a file that keeps checksums: each day gets its
    // sum again, so that the days verify clean for good; a day that did not verify before the
    // rewrite (here: no sums yet in a version 15 file) stays reported, marked invalid.
    const struct {
        int version;
        size_t reported;
    } cases[] = {{12, 0}, {14, 0}, {15, 2}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.version);
        vqxdb_close(&db);
        std::filesystem::remove(file);
        make(c.version);
        isql("UPDATE info SET info_col='1' WHERE key_col='checksum_enable'; COMMIT;");
        for (int pass = 0; pass < 2; pass++) { // after the update, and at the next open
            SCOPED_TRACE(pass);
            ASSERT_EQ(open(0, 1), 0) << trace(); // step 19 keeps checksums on
            ASSERT_EQ(db.checksums, 1);
            EXPECT_EQ(db.broken, 0);
            vqxdb_table_t *alarms = vqxdb_table_find(&db, 8, "Alarm globalny");
            vqxdb_table_t *sums = vqxdb_table_find(&db, 21, "checksum");
            ASSERT_NE(alarms, nullptr);
            ASSERT_NE(sums, nullptr);
            list_t out, days;
            list_init(&out, true);
            list_init(&days, true);
            EXPECT_EQ(vqxdb_table_read(&db, alarms, 1, 2147483646, &out, &days), 0);
            EXPECT_EQ(list_count(&out), 2u);
            EXPECT_EQ(list_count(&days), c.reported);
            list_destroy(&out);
            list_destroy(&days);
            const std::string where = "FROM table" + std::to_string(sums->id) +
                                      " WHERE id=" + std::to_string(alarms->id);
            vqxdb_close(&db);
            EXPECT_EQ(count_of(isql("SELECT COUNT(*) " + where + ";")), 2);
            EXPECT_EQ(count_of(isql("SELECT COUNT(*) " + where +
                                    " AND checksum_lo=-1 AND checksum_hi=-1;")),
                      static_cast<int>(c.reported));
        }
    }
}

TEST_F(FdbMigrate, DeviceTypesOfCertificatesGainTheHyphen) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 18, "calibration", nullptr), 0);
    const struct {
        const char *before, *after;
    } cases[] = {{"ZT405", "ZT-405"}, {"ZT-405", "ZT-405"}, {"ZTA40", "ZTA40"},  {"AB405", "AB405"},
                 {"ZT", "ZT"},        {"zt405", "zt405"},   {"ZT4'5", "ZT-4'5"}, {"ZT7", "ZT-7"}};
    int32_t time = kT1;
    for (auto &c : cases) {
        bytes rec(121, 0);
        put32(rec, 0, time);
        put_text(rec, 4, c.before);
        put_text(rec, 36, "SN");
        ASSERT_EQ(vqxdb_table_append(&db, t, rec.data()), 0);
        time += 60;
    }
    ASSERT_EQ(vqxdb_fdb_update_version7(ctx()), 0);
    auto rows = read_all(&db, 18, "calibration");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(text_at(rows[i], 4), cases[i].after) << cases[i].before;
    EXPECT_EQ(db.broken, 0);
}

TEST(FdbMigrateAlarmText, EventKindsMoveIntoStatusAndSource) {
    const struct {
        const char *table, *description;
        uint8_t status_in;
        int status;
        const char *source, *desc;
    } cases[] = {
        // No line feed: unchanged.
        {"Alarm globalny", "just a text", 3, 3, "src", "just a text"},
        {"other", "just a text", 3, 3, "src", "just a text"},
        {"Alarm globalny", "F\nzanik komunikacji", 0, 1, "F", ""},
        {"Alarm globalny", "F\nwyłączenie alarmu", 0, 2, "F", ""},
        {"Alarm zapisu do bazy danych", "F\nwznowienie komunikacji", 0, 2, "F", ""},
        {"Alarm globalny", "F\nwłączenie alarmu, T", 4, 4, "src", "F\nwłączenie alarmu, T"},
        {"Progi dla zmiennych", "F\nwylaczenie alarmu, T", 0, 2, "F", "T"},
        {"Progi dla zmiennych", "F\nwyłączenie alarmu: T", 0, 2, "F", "T"},
        {"Przekroczenia w historii", "F\nwłączenie alarmu, T", 0, 1, "F", "T"},
        {"Przekroczenia w historii", "F\nwlaczenie alarmu", 0, 1, "F", ""},
        {"Progi dla zmiennych", "F\nodroczenie: 5 min", 0, 5, "F", "odroczenie: 5 min"},
        {"Progi dla zmiennych", "F\nzanik komunikacji", 4, 4, "src", "F\nzanik komunikacji"},
        {"Zdarzenia w urzadzeniu", "F\nkoniec alarmu 3", 0, 2, "F", "koniec alarmu 3"},
        {"Zdarzenia w urzadzeniu", "F\nalarm X", 0, 1, "F", "alarm X"},
        {"Zdarzenia w urzadzeniu", "F\npoczątek alarmu", 0, 1, "F", "początek alarmu"},
        {"Zdarzenia w urzadzeniu", "F\ncos innego", 4, 0, "src", "F\ncos innego"},
        {"other", "F\nwyłączenie alarmu", 0, 2, "src", "F"},
        {"other", "F\nzanik komunikacji", 0, 1, "src", "F"},
        {"other", "F\nwłączenie alarmu, T", 4, 0, "src", "F\nwłączenie alarmu, T"},
        // The same phrase in Windows-1250, as older files hold it.
        {"Progi dla zmiennych", "F\nwy\xb3\xb9\x63zenie alarmu, T", 0, 2, "F", "T"},
    };
    for (auto &c : cases) {
        uint8_t status = c.status_in;
        std::string source = "src", desc;
        vqxdb_fdb_alarm_event_convert(c.table, c.description, &status, &source, &desc);
        EXPECT_EQ(status, c.status) << c.table << " / " << c.description;
        EXPECT_EQ(source, c.source) << c.table << " / " << c.description;
        EXPECT_EQ(desc, c.desc) << c.table << " / " << c.description;
    }
    // Source and description are cut to their columns, never inside a character.
    uint8_t status = 0;
    std::string source, desc;
    vqxdb_fdb_alarm_event_convert("Progi dla zmiennych",
                                  std::string(200, 'f') + "\nwylaczenie alarmu, " +
                                      std::string(254, 'x') + "ł",
                                  &status, &source, &desc);
    EXPECT_EQ(source.size(), 127u);
    EXPECT_EQ(desc, std::string(254, 'x'));
    // A first line that becomes the description keeps up to 255 characters.
    source = "src";
    vqxdb_fdb_alarm_event_convert("other", std::string(200, 'f') + "\nzanik komunikacji", &status,
                                  &source, &desc);
    EXPECT_EQ(source, "src");
    EXPECT_EQ(desc, std::string(200, 'f'));
}

TEST_F(FdbMigrate, IndexThatExistsAlreadyIsPassedOver) {
    make(16, true);
    ASSERT_EQ(open(), 0) << trace();
    EXPECT_EQ(info("version"), "20");
    EXPECT_EQ(db.broken, 0);
    vqxdb_close(&db);
    std::string out = isql("SELECT TRIM(rdb$index_name) FROM rdb$indices WHERE "
                           "rdb$relation_name='TABLE4' ORDER BY 1;");
    EXPECT_NE(out.find("IX_TABLE_KEY_COL4"), std::string::npos) << out;
    EXPECT_NE(out.find("IX_TABLE_KEY_COL_DATA_COL4"), std::string::npos) << out;
}

TEST_F(FdbMigrate, StoppedByProgressTheStepRunsAgainAtTheNextOpen) {
    make(12);
    progress_probe probe;
    probe.answer = 0x20000006;
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    EXPECT_EQ(vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &o, 0, migrate_progress, &probe),
              0x20000006);
    EXPECT_EQ(probe.calls, 1);
    ASSERT_EQ(probe.states.size(), 1u);
    EXPECT_GT(probe.states[0], 0);
    EXPECT_LT(probe.states[0], 100);
    EXPECT_EQ(db.update_pending, 0);
    EXPECT_NE(isql("SELECT info_col FROM info WHERE key_col='version';").find("12"),
              std::string::npos);

    // The next open starts again with step 12, reporting every table up to 100 %.
    probe = progress_probe{};
    ASSERT_EQ(vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &o, 0, migrate_progress, &probe), 0);
    EXPECT_EQ(info("version"), "20");
    EXPECT_EQ(db.update_state, 255);
    // Step 12 reports every table of its walk, the last one at 100 %.
    ASSERT_FALSE(probe.states.empty());
    EXPECT_LT(probe.states.front(), 100);
    EXPECT_NE(std::find(probe.states.begin(), probe.states.end(), 100), probe.states.end());
    auto steps = steps_run();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 12), 2);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 11), 0);
}

TEST_F(FdbMigrate, ColumnsAddedBeforeAnInterruptionAreAcceptedOnTheRerun) {
    // A step that adds columns commits them before it fills them: interrupted in between, the
    // file keeps the step's number and the columns, and the next open runs the step again.
    // interrupted: the state the first commit left (the version 10 layout holds the columns).
    const struct {
        int version;
        const char *interrupted, *unfilled;
    } cases[] = {
        {10, "UPDATE table3 SET t_sent=NULL, device_id=NULL;",
         "SELECT COUNT(*) FROM table3 WHERE t_sent IS NULL OR device_id IS NULL;"},
        {18, "ALTER TABLE table2 ADD alarm_active_id INTEGER;",
         "SELECT COUNT(*) FROM table2 WHERE alarm_active_id IS NULL;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.version);
        std::filesystem::remove(file);
        make(c.version);
        isql(std::string(c.interrupted) + " COMMIT;");
        ASSERT_EQ(open(), 0) << trace();
        EXPECT_EQ(db.broken, 0);
        EXPECT_EQ(info("version"), "20");
        vqxdb_close(&db);
        std::string out = isql(c.unfilled);
        EXPECT_NE(out.find(" 0"), std::string::npos) << out;
    }
}

TEST_F(FdbMigrate, FailingStepStaysVisibleInTheFileAndTheLog) {
    // A version 17 file whose alarm table refuses the values step 18 fills in: step 18 fails.
    make(19);
    isql("UPDATE info SET info_col='17' WHERE key_col='version'; UPDATE table2 SET "
         "alarm_active_id=NULL; COMMIT; ALTER TABLE table2 ADD CONSTRAINT no_ids CHECK "
         "(alarm_active_id IS NULL); COMMIT;");
    EXPECT_EQ(open(), 0x20000009);
    EXPECT_EQ(db.update_pending, 0);
    vqxdb_close(&db);
    EXPECT_NE(isql("SELECT info_col FROM info WHERE key_col='version';").find("18"),
              std::string::npos);
    std::string t = trace();
    EXPECT_NE(t.find("update_version18 failed"), std::string::npos) << t;
    // Still failing at the next open, from step 18 on.
    EXPECT_EQ(open(), 0x20000009);
    auto steps = steps_run();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 17), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 18), 2);
}

TEST_F(FdbMigrate, DeferredOpenLeavesTheFileForTheEngineToUpdate) {
    make(19);
    EXPECT_EQ(open(VQXDB_OPEN_DEFER_UPDATE), 0x2000000C);
    EXPECT_EQ(db.update_pending, 1);
    EXPECT_TRUE(steps_run().empty());
    EXPECT_NE(isql("SELECT info_col FROM info WHERE key_col='version';").find("19"),
              std::string::npos);
    ASSERT_EQ(open(0, 1), 0);
    EXPECT_EQ(db.update_pending, 0);
    EXPECT_EQ(info("version"), "20");
    EXPECT_EQ(steps_run(), std::vector<int>{19});
}

TEST_F(FdbMigrate, CacheIsNeverUpdated) {
    make(12);
    EXPECT_EQ(open(VQXDB_OPEN_CACHE), 0x20000009);
    EXPECT_TRUE(steps_run().empty());
    std::string out = isql("SELECT info_col FROM info WHERE key_col='version';");
    EXPECT_NE(out.find("12"), std::string::npos) << out;
    out = isql("SELECT COUNT(*) FROM tables;");
    EXPECT_NE(out.find(" 7"), std::string::npos) << out;
    out = isql("SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name STARTING WITH "
               "'TABLE_CACHE';");
    EXPECT_NE(out.find(" 0"), std::string::npos) << out;
    // With the defer flag as well the handle is marked broken and the update left pending.
    EXPECT_EQ(open(VQXDB_OPEN_CACHE | VQXDB_OPEN_DEFER_UPDATE), 0x2000000C);
    EXPECT_EQ(db.update_pending, 1);
}

} // namespace

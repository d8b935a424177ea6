// The buffered append path under injected allocation failures (the fault simulation of the
// system layer): every append whose copy cannot be made answers an error, and every append
// that answered 0 is stored after the flush, the close and a new open; the failed ones are not.
// Through such failures, their retries and records sent again, the catalogue's count of a
// table stays the number of its rows.
#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/sys/error.h"
#include "common/sys/fault.h"
#include "db/buffered.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"
#include "vqx_test.h"

namespace {

constexpr char kFaultInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr int kRound = 10;             // appends per countdown
constexpr uint32_t kMaxCountdown = 64; // bounds the walk: a round allocates kRound times

class AppendFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxdb_global_init();
        vqxdb_init(&db_);
        file_ = (dir_.path() / "store.fdb").string();
    }
    void TearDown() override {
        sys_fault_disarm(SYS_FAULT_KINDS);
        vqxdb_close(&db_);
        vqxdb_global_done();
    }
    int open() {
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        o.checksum_default = 1;
        return vqxdb_open(&db_, ("fdb:" + file_).c_str(), 0, &o, 0);
    }

    vqx_test::temp_dir dir_{"vqxfault"};
    std::string file_;
    vqxdb_t db_{};
};

TEST_F(AppendFaults, AFailedAllocationIsAnsweredAndNothingAcknowledgedIsLost) {
    ASSERT_EQ(open(), 0);
    std::set<int32_t> acked, refused;
    int32_t t = 1600000000;
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent" : "one-shot");
        bool through = false;
        for (uint32_t n = 0; n < kMaxCountdown && !through; n++) {
            std::vector<int> answers;
            uint32_t fired;
            {
                sys::fault_scope scope(SYS_FAULT_ALLOC, n, persistent);
                for (int i = 0; i < kRound; i++) {
                    fdb_test::bytes rec = fdb_test::measurement(++t, static_cast<int16_t>(i));
                    int rc = vqxdb_buffer_append(&db_, 2, "buffered", kFaultInfo, rec.data(), 9);
                    answers.push_back(rc);
                    (rc == 0 ? acked : refused).insert(t);
                }
                fired = scope.failures();
            }
            through = fired == 0;
            // The countdown's call fails, and with a persistent fault every one after it.
            for (int i = 0; i < kRound; i++) {
                bool fails =
                    static_cast<uint32_t>(i) == n || (persistent && static_cast<uint32_t>(i) > n);
                EXPECT_EQ(answers[i], fails ? SYS_ERROR_NOT_ENOUGH_MEMORY : 0)
                    << "countdown " << n << ", append " << i;
            }
            // The earlier records of the round are written out as if nothing had happened.
            EXPECT_EQ(vqxdb_buffer_flush(&db_, "buffered"), 0) << "countdown " << n;
        }
        EXPECT_TRUE(through);
    }
    EXPECT_FALSE(refused.empty());
    vqxdb_close(&db_);

    ASSERT_EQ(open(), 0);
    vqxdb_table_t *table = vqxdb_table_find(&db_, 2, "buffered");
    ASSERT_NE(table, nullptr);
    std::set<int32_t> stored;
    for (const fdb_test::bytes &r :
         fdb_test::read_records(&db_, table, 0, INT32_MAX, fdb_test::measurement(0, 0).size()))
        stored.insert(fdb_test::get32(r, 0));
    EXPECT_EQ(stored, acked);
}

// The event tables (connections, site events) take records that repeat a stored row: a
// connection logged twice within a second, a caller that sends again what it was not sure was
// taken, an append retried after a failure. The catalogue's count of every table stays the
// number of rows the table holds.
TEST_F(AppendFaults, TheCatalogueCountsTheRowsOfEventTablesThroughFailuresAndRetries) {
    ASSERT_EQ(open(), 0);
    struct table_case {
        int type;
        const char *name;
        int size;
    };
    const table_case tables[] = {{VQXDB_TYPE_LOGIN, "remote_access", 103},
                                 {VQXDB_TYPE_SITE_EVENT, "site_event", 261}};
    auto record = [](const table_case &tc, int32_t t, int i) {
        std::vector<uint8_t> r(static_cast<size_t>(tc.size), 0);
        const std::string text = i % 4 == 3 ? "polaczenie" : "VQXS_SERVER_OPENED";
        int rc = tc.type == VQXDB_TYPE_LOGIN
                     ? vqxdb_record_encode(tc.type, r.data(), r.size(),
                                           {{"t", t}, {"status", 1}, {"username", "adam"},
                                            {"from_str", text.c_str()}})
                     : vqxdb_record_encode(tc.type, r.data(), r.size(),
                                           {{"t", t}, {"event", text.c_str()}});
        EXPECT_EQ(rc, 0);
        return r;
    };
    int32_t t = 1700000000;
    for (uint32_t countdown = 0; countdown < 12; countdown++) {
        SCOPED_TRACE(countdown);
        std::vector<std::vector<uint8_t>> sent;
        for (const table_case &tc : tables) {
            sys::fault_scope scope(SYS_FAULT_ALLOC, countdown, false);
            for (int i = 0; i < 8; i++) {
                // Two records a second, often the same text.
                std::vector<uint8_t> r = record(tc, t + i / 2, i);
                int rc = -1;
                for (int attempt = 0; attempt < 3 && rc != 0; attempt++)
                    rc = vqxdb_buffer_append(&db_, tc.type, tc.name, nullptr, r.data(), tc.size);
                ASSERT_EQ(rc, 0);
            }
        }
        ASSERT_EQ(vqxdb_buffer_flush(&db_, nullptr), 0);
        // What the last flush wrote is sent once more.
        for (const table_case &tc : tables) {
            for (int i = 6; i < 8; i++) {
                std::vector<uint8_t> r = record(tc, t + i / 2, i);
                ASSERT_EQ(vqxdb_buffer_append(&db_, tc.type, tc.name, nullptr, r.data(), tc.size),
                          0);
            }
        }
        ASSERT_EQ(vqxdb_buffer_flush(&db_, nullptr), 0);
        // A measurement written directly, then once more by a caller that lost the answer.
        fdb_test::bytes m = fdb_test::measurement(t, static_cast<int16_t>(countdown));
        ASSERT_EQ(vqxdb_data_append(&db_, "direct", kFaultInfo, m.data(), false), 0);
        ASSERT_EQ(vqxdb_data_append(&db_, "direct", kFaultInfo, m.data(), false), 0);
        t += 4;
    }
    vqxdb_close(&db_);

    ASSERT_EQ(open(), 0);
    const table_case checked[] = {tables[0], tables[1], {VQXDB_TYPE_DATA, "direct", 9}};
    for (const table_case &tc : checked) {
        SCOPED_TRACE(tc.name);
        vqxdb_table_t *table = vqxdb_table_find(&db_, tc.type, tc.name);
        ASSERT_NE(table, nullptr);
        const int32_t counted = table->rec_count;
        vqxdb_close(&db_);
        // The rows as isql-fb counts them, beside the catalogue's row.
        const std::string out = fdb_test::isql_file(
            file_,
            std::string("SET TERM ^;\n"
                        "EXECUTE BLOCK RETURNS (n VARCHAR(80)) AS\n"
                        "  DECLARE i INTEGER; DECLARE c INTEGER; DECLARE r INTEGER; BEGIN\n"
                        "  SELECT id, rec_count FROM tables WHERE type = ") +
                std::to_string(tc.type) + " AND name = '" + tc.name +
                "' INTO :i, :c;\n"
                "  EXECUTE STATEMENT 'SELECT COUNT(*) FROM table' || i INTO :r;\n"
                "  n = 'C=' || c || '|R=' || r || '|';\n"
                "  SUSPEND;\n"
                "END^\n",
            dir_.path().string());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("C=([0-9]+)\\|R=([0-9]+)\\|"))) << out;
        EXPECT_EQ(m[1].str(), m[2].str()) << out;
        EXPECT_EQ(std::to_string(counted), m[2].str());
        ASSERT_EQ(open(), 0);
    }
}

} // namespace

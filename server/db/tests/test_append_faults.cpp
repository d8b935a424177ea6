// The buffered append path under injected allocation failures (the fault simulation of the
// system layer): every append whose copy cannot be made answers an error, and every append
// that answered 0 is stored after the flush, the close and a new open; the failed ones are not.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/sys/error.h"
#include "common/sys/fault.h"
#include "db/buffered.h"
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

} // namespace

// The ZT681's recording memory end to end: an engine with the concentrator on a serial line
// whose other end the concentrator emulator drives. The automatic reading stores the memory's
// records in the main database, function 1005 answers them as a database image that isql-fb
// opens (an erased memory: an empty image), and after a restart function 1004 adds nothing.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "engine_site.h"
#include "logger_engine.h"
#include "records/zt681_record.h"
#include "zt681_emu.h"

namespace {

class Zt681MemoryEngine : public logger_engine::serial_fixture<zt681_emu::emu_server> {
  protected:
    void load_emulator() override {
        // Three records a minute apart, two hours back.
        const uint32_t first = (uint32_t(std::time(nullptr)) - 7200) / 60 * 60;
        emu_.with_recorder([&](zt681_emu::emu_recorder &r) {
            r.bracket = "1;0"; // no input kinds reported: humidity and temperature entries
            for (unsigned i = 0; i < 3; ++i) {
                const time_t t = time_t(first + 60 * i);
                struct tm tm {};
                gmtime_r(&t, &tm);
                r.memory[i] = zt681_emu::rh_t_block(unsigned(tm.tm_year + 1900), unsigned(tm.tm_mon + 1),
                                                    unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                                                    unsigned(tm.tm_min), 455, 200 + int(i));
            }
            r.position = 4;
        });
        newest_ = first + 120;
    }
    void write_config() override { write_recorder_config("ZT681", "Koncentrator", "1", "0"); }

    uint32_t newest_ = 0;
};

TEST_F(Zt681MemoryEngine, StoredOnceAndReadAsImage) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Koncentrator;ZT681;" + path_ + "\n");
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->last_log_time == newest_; }));
    zt681_data_t record{};
    ASSERT_TRUE(site_record(&record, vqxs_zt681_data_serialize, VQXS_ZT681_RECORD_VERSION));
    EXPECT_EQ(record.record_count, 3);

    std::string reply;
    ASSERT_EQ(function(client_.get(), 1005, nullptr, nullptr, &reply), 0u);
    ASSERT_GT(reply.size(), 4u);
    EXPECT_EQ(image_rows(reply, "Lab/Koncentrator/T1"), 3);
    EXPECT_EQ(image_rows(reply, "Lab/Koncentrator/RH1"), 3);

    stop();
    EXPECT_EQ(rows_in(2, "Lab/Koncentrator/T1"), 3);
    EXPECT_EQ(rows_in(2, "Lab/Koncentrator/RH1"), 3);

    start();
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return device() != nullptr && device()->poll_count >= 4; }));
    ASSERT_EQ(function(client_.get(), 1004, nullptr, nullptr, &reply), 0u);
    EXPECT_EQ(reply.size(), 4u); // the total length alone
    ASSERT_EQ(function(client_.get(), 5, nullptr, nullptr), 0u);
    // The emulator acknowledges the erase without clearing: its memory is cleared here.
    emu_.with_recorder([](zt681_emu::emu_recorder &r) {
        for (auto &b : r.memory) b = {};
    });
    ASSERT_EQ(function(client_.get(), 1005, nullptr, nullptr, &reply), 0u);
    EXPECT_EQ(reply.size(), 4u);
    stop();
    EXPECT_EQ(rows_in(2, "Lab/Koncentrator/T1"), 3);
}

} // namespace

// The ZT645 panel recorder end to end: an engine with the panel on a serial line whose other
// end the panel emulator drives. "list" shows it communicating, command 9 with the shared codec
// shows its record, its variables hold the panel's values, the automatic reading stores the
// logging memory's records in the main database, function 8 answers the memory as a database
// image that isql-fb opens (an empty memory: an empty image), and after a restart the same
// memory read again adds nothing.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "records/panel_records.h"

namespace {

constexpr uint32_t k_paneleng_epoch = 946684800;

class PanelRecorderEngine : public logger_engine::serial_fixture<ahex_emu::emu_server> {
  protected:
    void load_emulator() override {
        const uint32_t now = uint32_t(std::time(nullptr));
        first_ = now - k_paneleng_epoch - 7200;
        emu_.with_panel([&](ahex_emu::emu_panel &p) {
            p.clock = now - k_paneleng_epoch;
            p.pages.assign(8, std::vector<uint8_t>(256, 0xFF));
            p.pages[0] = ahex_emu::log_page(first_, 10, {215, -50});
            p.pages[5] = ahex_emu::log_page(first_ + 3600, 10, {100});
        });
    }
    void write_config() override { write_recorder_config("ZT645", "Panel", "1", "1"); }

    uint32_t first_ = 0;
};

TEST_F(PanelRecorderEngine, PolledStoredAndReadAsImage) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Panel;ZT645;" + path_ + "\n");

    // The automatic reading stores the memory's three records (T1) once its sweep is through.
    const uint32_t newest = k_paneleng_epoch + first_ + 3600;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->last_log_time == newest; }));

    zt645_data_t record{};
    ASSERT_TRUE(site_record(&record, vqxs_zt645_data_serialize, VQXS_PANEL_RECORD_VERSION));
    EXPECT_EQ(record.version, 208u);
    EXPECT_EQ(record.serial, 0x1234);
    EXPECT_EQ(record.auto_read, 1);
    EXPECT_EQ(record.auto_clock, 1);
    EXPECT_EQ(record.t1_present, 1);
    int32_t t1 = 0;
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return engine_test::var_value(*srv_, "Panel/T1", &t1); }));
    EXPECT_EQ(t1, record.t1);

    // Function 8, direct: the memory's records as a database file of their own.
    zt645_memory_read_t read{1, 1, 0, 0};
    std::string reply;
    ASSERT_EQ(function(client_.get(), 8, vqxs_zt645_memory_read_serialize, &read, &reply), 0u);
    ASSERT_GT(reply.size(), 4u);
    EXPECT_EQ(image_rows(reply, "Lab/Panel/T1"), 3);

    stop();
    EXPECT_EQ(rows_in(2, "Lab/Panel/T1"), 3);

    // After a restart the same memory read again adds nothing; an erased memory answers an
    // empty image.
    start();
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return device() != nullptr && device()->poll_count >= 6; }));
    ASSERT_EQ(function(client_.get(), 14, nullptr, nullptr), 0u);
    ASSERT_EQ(function(client_.get(), 8, vqxs_zt645_memory_read_serialize, &read, &reply), 0u);
    EXPECT_EQ(reply.size(), 4u); // the total length alone
    stop();
    EXPECT_EQ(rows_in(2, "Lab/Panel/T1"), 3);
}

} // namespace

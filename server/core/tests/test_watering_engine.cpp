// The watering manager end to end: an engine with a ZT622 on the controller emulator over
// loopback UDP. A client plans a watering with command 68, the controller gets the start and
// its pump order, the site data (command 9) shows it running and, for a client at the current
// plan version, no plan; the controller then asks for a watering of its own; after the stop the
// done records of both are in table 30 of the main database.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/col_water.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt622/zt622.h"
#include "zt622_emu.h"

namespace {

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    vqx::put_le32(reinterpret_cast<uint8_t *>(s.data()), v);
    return s;
}

// One plan entry in its wire form.
std::string plan_entry(uint32_t t, uint32_t device, uint8_t section, uint8_t type, uint16_t amount,
                       uint8_t status = 0) {
    std::string s = le32(0) + le32(t) + le32(device);
    s += char(section);
    s += char(type);
    s += char(amount & 0xFF);
    s += char(amount >> 8);
    s += char(status);
    s += char(0);
    return s;
}

class WateringEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        now_ = uint32_t(std::time(nullptr));
        emu_.put32(ZT622_BLOCK_STATUS, 0, now_);
        emu_.put8(ZT622_BLOCK_CONTROLLER, 2, 7);
        const char name[] = "Hala";
        for (size_t i = 0; i + 1 < sizeof name; ++i)
            emu_.put8(ZT622_BLOCK_CONTROLLER, uint32_t(3 + i), uint8_t(name[i]));
        emu_.put16(ZT622_BLOCK_STATUS, 77, 0x0200); // status flags bit 25: the watering output
        emu_.set_image_byte(2, 540, 0x80);          // watering section 1 valid
        ASSERT_EQ(0, emu_.start_udp()) << emu_.slave().error();
        path_ = emu_.inet_path();
        const char *rows[][3] = {{"site", "name", "Lab"},         {"user/1", "login", "anna"},
                                 {"user/1", "rights", "s"},       {"device/1", "type", "ZT622"},
                                 {"device/1", "name", "Hala"},    {"device/1", "id", "1"},
                                 {"device/1", "path", path_.c_str()},
                                 {"device/1", "address", "7"}};
        engine_test::write_config(home_, rows, {"user/1"});
        srv_ = std::make_unique<vqxs::main>();
        ports_ = engine_test::open_service(*srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        stop();
        emu_.stop();
    }
    void stop() {
        anna_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }
    vqxs::col_water::manager *water() {
        vqxs::site *site = srv_->site();
        return site != nullptr && site->device_manager() != nullptr
                   ? site->device_manager()->watering()
                   : nullptr;
    }
    uint32_t command68(const std::string &data) {
        vqx_test::packet rep;
        EXPECT_EQ(anna_->request(68, 0, data, &rep), 0);
        return vqxs_packet_code(rep.header.parameter);
    }
    // The site data with the client's plan version (the fourth counter).
    std::string site_data(uint32_t version) {
        std::string req = engine_test::site_data_request({1});
        vqx::put_le32(reinterpret_cast<uint8_t *>(req.data()) + 12, version);
        vqx_test::packet rep;
        EXPECT_EQ(anna_->request(9, 0, req, &rep), 0);
        EXPECT_EQ(vqxs_packet_code(rep.header.parameter), 0u);
        return rep.data;
    }

    vqx_test::zt622_emu emu_{28, true, 7};
    std::string path_;
    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> anna_;
    uint32_t now_ = 0;
};

TEST_F(WateringEngine, PlannedAndControllerStartedWateringsEndInTheDoneTable) {
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::site_device(*srv_, 1) != nullptr &&
                     engine_test::site_device(*srv_, 1)->status == 0; },
        std::chrono::seconds(60)));
    anna_ = engine_test::logged_in(ports_[0], "anna");

    // A watering of 8 s on section 0, due now; a sub-command list without its end is refused (the
    // pause it holds is not applied: the watering runs to its end).
    const std::string entry = plan_entry(now_, 1, 0, 0, 8);
    EXPECT_NE(command68(std::string(1, '\x05')), 0u);
    EXPECT_EQ(command68("\x01" + entry + std::string(1, '\0')), 0u);

    // The controller gets the start and the pump order; the site data shows it running.
    ASSERT_TRUE(vqx_test::wait_until([&] { return !emu_.watering_written().empty(); },
                                     std::chrono::seconds(30)));
    ASSERT_TRUE(vqx_test::wait_until([&] { return emu_.slave().holding(12) == 1; },
                                     std::chrono::seconds(30)));
    const uint32_t version = water()->plan_version();
    const std::string running = site_data(0);
    const std::string shown = le32(1) + le32(now_) + le32(1) + std::string("\0\0\x08\0\x02\0", 6);
    EXPECT_NE(running.find(shown), std::string::npos) << "entry 1 running on device 1";
    // A client at the current version gets the version alone after the state block.
    const std::string current = site_data(version);
    EXPECT_EQ(current.size() + 4, running.size()) << "no count and no entries";

    // Finished: the pump goes off.
    ASSERT_TRUE(vqx_test::wait_until([&] { return water()->state().phase == 0; },
                                     std::chrono::seconds(30)));
    ASSERT_TRUE(vqx_test::wait_until([&] { return emu_.slave().holding(12) == 0; },
                                     std::chrono::seconds(30)));

    // The controller asks for 2 s of its own on section 2.
    std::vector<uint8_t> own(21, 0);
    own[1] = 19;
    own[9] = 2;  // start
    own[10] = 7; // owner
    own[11] = 2; // section
    own[14] = 2; // amount
    emu_.set_watering(own);
    emu_.put16(ZT622_BLOCK_STATUS, 81, 0x1800);
    ASSERT_TRUE(vqx_test::wait_until([&] { return water()->state().phase != 0; },
                                     std::chrono::seconds(30)));
    emu_.put16(ZT622_BLOCK_STATUS, 81, 0);
    EXPECT_EQ(water()->state().mode, 0u);
    ASSERT_TRUE(vqx_test::wait_until([&] { return water()->state().phase == 0; },
                                     std::chrono::seconds(30)));

    stop();
    const std::string ids =
        engine_test::isql_main(home_, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 30;");
    const auto id = engine_test::matches(ids, "ID=([0-9]+)\\|");
    ASSERT_EQ(id.size(), 1u) << ids;
    const std::string done = engine_test::isql_main(
        home_, "SELECT 'R=' || device_name || ',' || section_nr || ',' || amount_type || ',' || "
               "amount || ',' || status || '|' FROM table" + id[0] + " ORDER BY time_to;");
    EXPECT_EQ(engine_test::matches(done, "R=([^|]*)\\|"),
              (std::vector<std::string>{"Hala,0,0,8,1", "Hala,2,0,2,1"}))
        << done;
}

} // namespace

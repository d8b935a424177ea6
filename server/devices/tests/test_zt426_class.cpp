// The ZT426 outside-air module class on the controllers' bus emulator over a pty pair: the
// poll's record as clients decode it with the shared codec, the published sensor values, the
// serial number read only from firmware 4.03 on, the poll period after a failure, and the read
// functions answering the module read again.
#include "devices/zt426.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/vqxs.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt426_record.h"
#include "support_class_calls.h"
#include "support_serial_class.h"
#include "zt620_emu.h"

namespace {

class Zt426Class : public vqx_test::serial_class_test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start_engine());
        emu_.add(255, 'Z');
        ASSERT_NO_FATAL_FAILURE(open_line(emu_));
        ASSERT_NO_FATAL_FAILURE(open_device("ZT426", 4, "Modul"));
    }
    void TearDown() override {
        close_device();
        emu_.stop();
        stop_engine();
    }
    zt426_data_t record() { return model_record<zt426_data_t>("ZT426"); }
    void firmware(uint8_t major, uint8_t minor) {
        emu_.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
            bus.at(255).rom_major = major;
            bus.at(255).rom_minor = minor;
        });
    }
    // Function code's answer bytes (after the total length).
    int function(int32_t code, std::string *answer) {
        std::vector<uint8_t> bytes;
        const int rc =
            vqx_test::run_function(*device_, code, nullptr, nullptr, VQXS_RIGHT_READ, &bytes);
        answer->assign(bytes.begin(), bytes.end());
        return rc;
    }

    zt620_emu::emu_server emu_;
};

TEST_F(Zt426Class, PollShowsTheModuleAndItsSensor) {
    const struct {
        uint8_t major, minor;
        uint16_t serial; // 0 below 4.03
    } cases[] = {{5, 0, 1234}, {4, 3, 1234}, {4, 2, 0}};
    EXPECT_EQ(device_->data_version, VQXS_ZT426_RECORD_VERSION);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.major) * 100 + c.minor);
        firmware(c.major, c.minor);
        uint32_t next = 0;
        ASSERT_EQ(poll(&next), 0);
        EXPECT_EQ(next, 10000u);
        const zt426_data_t r = record();
        EXPECT_EQ(r.version_major, c.major);
        EXPECT_EQ(r.version_minor, c.minor);
        EXPECT_EQ(r.serial, c.serial);
        EXPECT_EQ(r.sensor_present, 1);
        EXPECT_EQ(r.sensor_serial, 0x1234); // as the sensor reports it
        EXPECT_EQ(r.sensor_rh, 456);
        EXPECT_EQ(r.sensor_t, -12);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_EQ(vqx_test::class_vars()["Modul/RH"], std::make_pair(456, true));
        EXPECT_EQ(vqx_test::class_vars()["Modul/T"], std::make_pair(-12, true));
    }
    // A module that does not answer: the next try after 60 s, the values invalid.
    emu_.set_fault(255, zt620_emu::emu_fault::silence, 100);
    uint32_t next = 0;
    EXPECT_NE(poll(&next), 0);
    EXPECT_EQ(next, 60000u);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_FALSE(vqx_test::class_vars()["Modul/T"].second);
}

// What a variables table that keeps each variable in the device's slot (as the engine's does)
// was handed at each store: the path, whether the slot held the variable already, the kind
// and the info.
struct zt426_slot_store {
    std::string path;
    bool held;
    uint16_t kind;
    std::string info;
};
std::vector<zt426_slot_store> g_zt426_slot_stores;
int g_zt426_slot_var = 0; // what the slots point to

int zt426_slot_set(vqxs_vars_t *, void **slot, uint32_t, const char *path, const char *,
                   uint16_t kind, const char *info, const void *, bool) {
    const bool held = slot != nullptr && *slot != nullptr;
    if (std::string(path) != "Modul/Time") // the device's time, the services' own variable
        g_zt426_slot_stores.push_back({path, held, kind, info != nullptr ? info : ""});
    if (slot != nullptr) *slot = &g_zt426_slot_var;
    return 0;
}
int zt426_slot_group(vqxs_vars_t *, void *, const char *, const char *, uint16_t) { return 0; }

TEST_F(Zt426Class, EachVariableIsMadeWithItsInfoAsAMeasurementThenKeptInItsSlot) {
    static const vqxs_device_var_ops_t ops = {zt426_slot_set, nullptr, zt426_slot_group, nullptr};
    vqxs_device_set_var_ops(&ops);
    g_zt426_slot_stores.clear();
    for (int cycle = 0; cycle < 2; ++cycle) {
        uint32_t next = 0;
        ASSERT_EQ(poll(&next), 0);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
    }
    ASSERT_EQ(g_zt426_slot_stores.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const zt426_slot_store &s = g_zt426_slot_stores[i];
        SCOPED_TRACE(s.path);
        EXPECT_EQ(s.path, i % 2 == 0 ? "Modul/RH" : "Modul/T");
        EXPECT_EQ(s.held, i >= 2);
        EXPECT_EQ(s.info, g_zt426_slot_stores[i % 2].info); // the info goes with every store
        if (i >= 2) continue;
        vqxdb_info_t parsed{};
        ASSERT_EQ(vqxdb_info_parse(&parsed, s.info.c_str()), 0);
        EXPECT_NE(parsed.quantity, 0);
        // The variable's group is that of measurements (named "Pomiary"), whatever it measures.
        EXPECT_EQ(s.kind, VQXS_VAR_GROUP_MEASUREMENTS);
    }
}

TEST_F(Zt426Class, ReadFunctionsAnswerTheModule) {
    ASSERT_EQ(poll(), 0);
    std::string answer;
    ASSERT_EQ(function(2, &answer), 0);
    EXPECT_EQ(answer.size(), 6u);
    EXPECT_EQ(answer[0], 5);
    ASSERT_EQ(function(3, &answer), 0);
    EXPECT_EQ(answer, std::string("\x01\x34\x12\xC8\x01\xF4\xFF\xFF\xFF", 9));
    ASSERT_EQ(function(4, &answer), 0);
    EXPECT_EQ(answer, std::string("\xD2\x04", 2));
}

} // namespace

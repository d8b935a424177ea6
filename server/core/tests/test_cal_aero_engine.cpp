// The air-flow calibration stand end to end: an engine with a CAL_AERO device whose transmitter
// is a ZT702SER on a serial line driven by the air-flow emulator, whose fan is an ODE2 inverter
// on the libmodbus slave (Modbus TCP on loopback), and whose four pressures are user variables
// set with command 21. The stand's record (command 9, shared codec) carries the transmitter,
// the fan and the references; command 8 adds a comparison point, switches the transmitter to its
// raw reading, collects calibration entries and writes a multi-point calibration, which the
// emulator receives byte for byte as the fit of those entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/call_data.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/config.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/cal_aero.h"
#include "devices/device_manager.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_calls.h"
#include "flow_emu.h"
#include "modbus_slave.h"
#include "pty_pair.h"
#include "records/cal_aero_record.h"
#include "records/device_records.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// A command's parameters: the u32 total length, then the bytes.
std::string caleng_params(const std::string &bytes) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, uint32_t(4 + bytes.size()));
    pbuf_put_bytes(&pb, bytes.data(), uint32_t(bytes.size()));
    return engine_test::taken_bytes(&pb);
}

std::string caleng_u8(uint8_t v) {
    return std::string(1, char(v));
}
std::string caleng_u32(uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

uint32_t caleng_bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class CalAeroEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        emu_.with_device([](flow_emu::emu_flow &d) {
            d.kind = flow_emu::model::zt702;
            d.protocol = 21;
            d.voltage = 1000;
        });
        ASSERT_TRUE(pty_.ok()) << pty_.error();
        ASSERT_TRUE(emu_.start_tty(pty_.first()));
        tx_path_ = "serial:" + pty_.second();
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        fan_path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *pa = "x5.1|Pa|88888.8|6|4|0000|ffff|7fff|7ffe|0";
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"user_var/1", "name", "P1"},
            {"user_var/1", "info", pa},
            {"user_var/1", "type", "1"},
            {"user_var/2", "name", "P2"},
            {"user_var/2", "info", pa},
            {"user_var/2", "type", "1"},
            {"user_var/3", "name", "P3"},
            {"user_var/3", "info", pa},
            {"user_var/3", "type", "1"},
            {"user_var/4", "name", "P4"},
            {"user_var/4", "info", "x5.1|hPa|88888.8|6|4|0000|ffff|7fff|7ffe|0"},
            {"user_var/4", "type", "1"},
            {"device/1", "type", "CAL_AERO"},
            {"device/1", "name", "Stanowisko"},
            {"device/1", "id", "5"},
            {"device/1", "path", "demo:cal_aero"},
            {"device/1", "cal_aero_cal_dev", "Przetwornik"},
            {"device/1", "cal_aero_fan_dev", "Wentylator"},
            {"device/1", "cal_aero_p_in", "P1"},
            {"device/1", "cal_aero_p_out", "P2"},
            {"device/1", "cal_aero_p_nozzle", "P3"},
            {"device/1", "cal_aero_p_static_nozzle", "P4"},
            {"device/2", "type", "ZT702SER"},
            {"device/2", "name", "Przetwornik"},
            {"device/2", "id", "6"},
            {"device/2", "path", tx_path_.c_str()},
            {"device/3", "type", "ODE2"},
            {"device/3", "name", "Wentylator"},
            {"device/3", "id", "7"},
            {"device/3", "path", fan_path_.c_str()},
            {"device/3", "ode2_speed", "150"},
            {"device/3", "ode2_mode", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        client_ = engine_test::logged_in(ports_[0], "anna");
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
        slave_.stop();
        emu_.stop();
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(srv_, id); }
    uint32_t call(uint32_t command, uint32_t parameter, const std::string &data,
                  std::string *out = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, parameter, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    // A command of the stand (command 8 to device 5).
    uint32_t stand(uint32_t code, const std::string &params = "", std::string *out = nullptr) {
        return call(8, (code << 16) | 5u, params.empty() ? "" : caleng_params(params), out);
    }
    // The stand's record from the site data (command 9), decoded with the model table's codec.
    bool record(cal_aero_data_t *out) {
        const vqxc_device_model_t *row = vqxc_device_model_find("CAL_AERO");
        if (row == nullptr) return false;
        std::string reply; // one entry per device
        if (call(9, 0, engine_test::site_data_request({5, 6, 7}), &reply) != 0) return false;
        // The device's entry: number 5, version, status 0, flags, the total length, then the
        // record of that length.
        for (size_t at = 0; at + 20 <= reply.size(); ++at) {
            uint32_t head[5];
            std::memcpy(head, reply.data() + at, sizeof head);
            if (head[0] != 5 || head[1] != uint32_t(row->version) || head[2] != 0 ||
                head[4] < 4 || at + 16 + head[4] > reply.size())
                continue;
            pbuf_t pb;
            pbuf_init(&pb);
            pbuf_assign(&pb, reply.data() + at + 20, uint32_t(head[4] - 4));
            int rc = row->codec(&pb, PBUF_MODE_DECODE, out, row->version, nullptr);
            pbuf_free(&pb);
            return rc == 0;
        }
        return false;
    }
    // Waits until the stand's record satisfies cond.
    template <typename Cond> bool wait_record(Cond cond) {
        return vqx_test::wait_until([&] { return record(rec_.get()) && cond(*rec_); });
    }
    // What the last record read showed, for a failed wait.
    std::string shown() {
        const cal_aero_data_t &d = *rec_;
        return "kind " + std::to_string(d.kind) + " tx_error " + std::to_string(d.tx_error) +
               " fan_error " + std::to_string(d.fan_error) + " errors " +
               std::to_string(d.error[0]) + std::to_string(d.error[1]) +
               std::to_string(d.error[2]) + " pitot " + std::to_string(d.pitot.valid) + " " +
               d.pitot.info + " voltage " + std::to_string(d.tx.voltage) + "/" +
               std::to_string(d.tx.voltage_valid) + " statuses " +
               std::to_string(device(5)->status) + " " + std::to_string(device(6)->status) + " " +
               std::to_string(device(7)->status);
    }
    std::vector<std::string> received(const char *letters) {
        std::vector<std::string> out;
        emu_.with_device([&](flow_emu::emu_flow &d) {
            for (const std::string &q : d.received)
                if (q.compare(0, 2, letters) == 0) out.push_back(q);
        });
        return out;
    }

    vqx_test::pty_pair pty_;
    flow_emu::emu_server emu_;
    vqx_test::modbus_slave slave_{1};
    std::string tx_path_, fan_path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    std::unique_ptr<cal_aero_data_t> rec_ = std::make_unique<cal_aero_data_t>();
};

TEST_F(CalAeroEngine, PointsAndAMultiPointCalibrationReachTheTransmitter) {
    for (uint32_t id : {5u, 6u, 7u}) ASSERT_NE(device(id), nullptr) << id;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(6)->status == 0; }));
    vqx_test::text_reply list;
    ASSERT_EQ(client_->text("list", &list), 0);
    EXPECT_NE(list.data.find("6;0;Przetwornik;ZT702SER;" + tx_path_ + "\n"), std::string::npos)
        << list.data;

    // 100 Pa on the Pitot tube at the transmitter's 21.5 °C and the default 1013.25 hPa.
    ASSERT_EQ(call(21, 0, engine_test::set_variable_request("P1", 1000)), 0u);
    ASSERT_TRUE(wait_record([](const cal_aero_data_t &d) {
        return d.kind == 'F' && d.tx_error == 0 && d.fan_error == 0 && d.error[0] == 0 &&
               d.pitot.valid == 1;
    })) << shown();
    EXPECT_EQ(rec_->tx.air_flow, 1234);
    EXPECT_EQ(rec_->tx.id_number, 0x1234);
    EXPECT_EQ(rec_->fan.frequency, 150);
    EXPECT_EQ(rec_->reference[0], 1294u); // 1.291 x sqrt(294.5 x 100 / 293)
    EXPECT_EQ(rec_->error[1], 1);         // no orifice pressure yet
    ASSERT_EQ(stand(1001), 0u);
    ASSERT_TRUE(wait_record([](const cal_aero_data_t &d) { return d.points.count == 1; }));
    EXPECT_EQ(rec_->points.items[0].reference, 1294u);
    EXPECT_EQ(rec_->points.items[0].difference, 1234 - 1294);

    // The transmitter to its raw reading (mode 2), then the zero entry and three points.
    ASSERT_EQ(stand(1009, caleng_u8(2) + caleng_u32(0)), 0u);
    struct step {
        uint16_t voltage; // raw, 0.001 units
        uint16_t pitot;   // 0.1 Pa
    };
    const step steps[] = {{1000, 0}, {1800, 250}, {2600, 1000}, {3900, 4000}};
    for (const step &s : steps) {
        emu_.with_device([&](flow_emu::emu_flow &d) { d.voltage = s.voltage; });
        ASSERT_EQ(call(21, 0, engine_test::set_variable_request("P1", s.pitot)), 0u);
        ASSERT_TRUE(wait_record([&](const cal_aero_data_t &d) {
            return d.tx.voltage_valid == 1 && d.tx.voltage == s.voltage && d.pitot.valid == 1 &&
                   d.pitot.value[0] == uint8_t(s.pitot) && d.pitot.value[1] == s.pitot >> 8;
        })) << s.voltage << " " << shown();
        ASSERT_EQ(stand(1016, caleng_u8(s.pitot == 0 ? 0 : 1)), 0u);
    }
    ASSERT_TRUE(wait_record([](const cal_aero_data_t &d) { return d.entries.count == 4; }));
    std::vector<cal_aero_entry_t> entries(rec_->entries.items, rec_->entries.items + 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].raw, steps[i].voltage) << i;
        EXPECT_EQ(entries[i].valid, 1) << i;
    }

    // The multi-point calibration: read back, written with FW, verified with FK.
    std::string out;
    ASSERT_EQ(stand(1019, caleng_u8(1), &out), 0u);
    ASSERT_EQ(out.size(), 4u + 6u);
    EXPECT_EQ(out.substr(4), std::string(6, '\0')); // the transmitter took it
    flow_cal_factor_t expected{};
    ASSERT_EQ(cal_aero_fit(entries.data(), entries.size(), true, &expected), 0);
    const time_t now = time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    char fw[128];
    std::snprintf(fw, sizeof fw, "FW%04X%c%04X%02X%02X%08X%08X%08X%04X%08X", 0x0102, 'K', 0x1234,
                  utc.tm_year - 100, utc.tm_mon + 1, caleng_bits(expected.factor1),
                  caleng_bits(expected.factor2), caleng_bits(expected.factor3), expected.value_b,
                  caleng_bits(expected.factor4));
    const std::vector<std::string> writes = received("FW");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], fw);
    emu_.with_device([&](flow_emu::emu_flow &d) {
        EXPECT_EQ(d.factor.f1, expected.factor1);
        EXPECT_EQ(d.factor.f2, expected.factor2);
        EXPECT_EQ(d.factor.f4, expected.factor4);
    });
}

} // namespace

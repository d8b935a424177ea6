// The ZT702SER and ZT704SER drivers against the air-flow emulator over a socat pty pair: the poll
// across protocol versions below 20, 20, 21 and 22 and on the ZT704, the calibration memory
// (decoding, its CRC-16, byte-by-byte write and checksum write, M2 address limits), service data,
// the settings bit, and the calibration factor and table forms by protocol version.
#include "flow/transmitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "flow_emu.h"
#include "pty_pair.h"
#include "request_case.h"

namespace {

using flow_emu::model;

TEST(FlowMemory, ChecksumOfTheMemory) {
    // 46 zero bytes (a 48-byte memory's addresses 0 to 45) have the checksum 0x14CF.
    const uint8_t zeros[46] = {};
    EXPECT_EQ(0x14CF, flow_memory_crc(zeros, sizeof zeros));
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x4B37, flow_memory_crc(digits, sizeof digits)); // CRC-16/MODBUS check value
}

class TransmitterEmu : public ::testing::Test {
  protected:
    void TearDown() override { finish(); }

    void start(model kind, uint16_t protocol) {
        finish();
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        emu_ = std::make_unique<flow_emu::emu_server>();
        emu_->with_device([&](flow_emu::emu_flow &d) {
            d.kind = kind;
            d.protocol = protocol;
        });
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        ASSERT_TRUE(emu_->start_tty(pair_->first()));
        path_ = "serial:" + pair_->second();
        driver_ = kind == model::zt704 ? &dev_zt704ser_driver : &dev_zt702ser_driver;
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, driver_));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, driver_->open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        started_ = true;
    }
    void finish() {
        if (!started_) return;
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
        emu_->stop();
        emu_.reset();
        pair_.reset();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
        started_ = false;
    }
    // A request by its code, each record's size its type's.
    template <class A = std::nullptr_t, class B = std::nullptr_t>
    int call(uint32_t code, A param1 = nullptr, B param2 = nullptr) {
        dev_driver_request_t r = vqx_test::sized_request(code, param1, param2);
        return driver_->call(ctx_, &r);
    }
    int call(const vqx_test::request_case &c) { return vqx_test::run_case(*driver_, ctx_, c); }
    int poll(flow_data_t *d, bool stale = false) {
        *d = flow_data_t{};
        uint8_t flag = stale ? 1 : 0;
        return call(FLOW_TX_REQ_POLL, &flag, d);
    }
    std::map<std::string, int> counts() {
        std::map<std::string, int> c;
        emu_->with_device([&](flow_emu::emu_flow &d) { c = d.count; });
        return c;
    }
    static std::string delta(const std::map<std::string, int> &before,
                             const std::map<std::string, int> &after) {
        std::string out;
        for (const auto &[letters, n] : after) {
            const auto it = before.find(letters);
            const int d = n - (it == before.end() ? 0 : it->second);
            if (d != 0) out += letters + "=" + std::to_string(d) + " ";
        }
        return out;
    }
    std::vector<std::string> received(const char *letters) {
        std::vector<std::string> out;
        emu_->with_device([&](flow_emu::emu_flow &d) {
            for (const std::string &q : d.received) {
                if (q.compare(0, 2, letters) == 0) out.push_back(q);
            }
        });
        return out;
    }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::unique_ptr<flow_emu::emu_server> emu_;
    std::string path_;
    comm_device_t dev_{};
    const dev_driver_t *driver_ = nullptr;
    void *ctx_ = nullptr;
    bool started_ = false;
};

TEST_F(TransmitterEmu, PollAcrossProtocolVersions) {
    const struct {
        model kind;
        uint16_t protocol;
        uint8_t complete, table_read, extended_form, table_supported;
        uint8_t second_letter; // version[2]
        const char *queries;
    } rows[] = {
        {model::zt702, 19, 1, 0, 0, 0, 0, "DR=1 FK=1 FR=1 RR=1 SR=1 ST=1 TE=1 VR=1 VS=1 "},
        {model::zt702, 20, 1, 0, 1, 0, 'B', "DR=1 FK=1 FR=1 RR=1 SR=1 ST=1 TE=1 VR=1 VS=1 "},
        {model::zt702, 21, 1, 1, 1, 1, 'B', "DR=1 FK=1 FO=1 FR=1 RR=1 SR=1 ST=1 TE=1 VR=1 VS=1 "},
        {model::zt702, 22, 0, 0, 0, 0, 0, "VS=1 "},
        {model::zt704, 19, 1, 1, 1, 1, 'B', "DR=1 FK=1 FO=1 FR=1 RR=1 SR=1 ST=1 TE=1 VR=1 VS=1 "},
    };
    for (const auto &r : rows) {
        start(r.kind, r.protocol);
        emu_->with_device([](flow_emu::emu_flow &e) { e.status_word = 0x800A; });
        flow_data_t d;
        ASSERT_EQ(0, poll(&d)) << r.protocol;
        const std::string name = std::to_string(int(r.kind)) + "/" + std::to_string(r.protocol);
        EXPECT_EQ(r.protocol, d.protocol) << name;
        EXPECT_EQ(r.complete, d.complete) << name;
        EXPECT_EQ(r.queries, delta({}, counts())) << name;
        if (!r.complete) continue;
        EXPECT_EQ(r.table_read, d.table_read) << name;
        EXPECT_EQ(r.extended_form, d.extended_form) << name;
        EXPECT_EQ(r.table_supported, d.table_supported) << name;
        EXPECT_EQ('A', d.version[0]) << name;
        EXPECT_EQ(13, d.version[1]) << name;
        EXPECT_EQ(r.second_letter, d.version[2]) << name;
        EXPECT_EQ(r.second_letter != 0 ? 1 : 0, d.version[3]) << name;
        EXPECT_EQ(0x1234, d.id_number) << name;
        EXPECT_FLOAT_EQ(12.35f, d.rr_value) << name;
        EXPECT_EQ(2023, d.dates[0].year);
        EXPECT_EQ(4, d.dates[0].month);
        EXPECT_EQ(2025, d.dates[1].year);
        EXPECT_EQ(11, d.dates[1].month);
        // Status 0x800A: calibration and temperature errors, flow not active.
        const uint8_t status[6] = {0, 1, 0, 1, 0, 1};
        EXPECT_EQ(0, memcmp(status, d.status, 6)) << name;
        EXPECT_EQ(r.extended_form, d.cal_factor.extended) << name;
        EXPECT_FLOAT_EQ(3.0f, d.cal_factor.factor3) << name;
        EXPECT_EQ(0, d.cal_factor.probe_number) << name; // skipped by the transmitters
        EXPECT_EQ(24, d.cal_year) << name;
        if (r.table_read) {
            EXPECT_EQ(r.kind == model::zt704 ? 12 : 4, d.cal_table.count) << name;
            EXPECT_EQ(301u, d.cal_table.x[3]) << name;
        }
        EXPECT_EQ(1234, d.air_flow) << name;
    }
}

// Records of other sizes, or left out where the request needs them, are refused before the
// transmitter is asked: a ZT702's service or calibration memory is not a ZT704's (the wider
// record's tail is never read from the narrower one).
TEST_F(TransmitterEmu, RequestsOfOtherSizesAreRefusedUnsent) {
    zt702ser_memory_t narrow{};
    zt704ser_memory_t wide{};
    zt702ser_service_t service702{};
    zt704ser_service_t service704{};
    flow_data_t d{};
    flow_cal_factor_t f{};
    flow_write_status_t s{};
    flow_cal_table_t table{};
    zt702ser_status_t settings{};
    for (model kind : {model::zt702, model::zt704}) {
        SCOPED_TRACE(int(kind));
        start(kind, 21);
        const bool zt704 = kind == model::zt704;
        const vqx_test::request_case cases[] = {
            {"poll answer missing", FLOW_TX_REQ_POLL, nullptr, 0, nullptr, 0},
            {"poll flag long", FLOW_TX_REQ_POLL, &f, 2, &d, sizeof d},
            {"memory of the other model", FLOW_TX_REQ_MEMORY_READ, nullptr, 0,
             zt704 ? static_cast<void *>(&narrow) : &wide,
             zt704 ? uint32_t(sizeof narrow) : uint32_t(sizeof wide)},
            {"memory write of the other model", FLOW_TX_REQ_MEMORY_WRITE,
             zt704 ? static_cast<void *>(&narrow) : &wide,
             zt704 ? uint32_t(sizeof narrow) : uint32_t(sizeof wide), nullptr, 0},
            {"service of the other model", FLOW_TX_REQ_SERVICE_READ, nullptr, 0,
             zt704 ? static_cast<void *>(&service702) : &service704,
             zt704 ? uint32_t(sizeof service702) : uint32_t(sizeof service704)},
            {"settings missing", FLOW_TX_REQ_SETTINGS, nullptr, 0, nullptr, 0},
            {"settings short", FLOW_TX_REQ_SETTINGS, &settings, 1, nullptr, 0},
            {"checksum with a record", FLOW_TX_REQ_CHECKSUM_WRITE, &f, sizeof f, nullptr, 0},
            {"mode missing", FLOW_TX_REQ_MODE, nullptr, 0, nullptr, 0},
            {"factor short", FLOW_TX_REQ_CAL_FACTOR, nullptr, 0, &f, sizeof f - 1},
            {"factor write status missing", FLOW_TX_REQ_WRITE_FACTOR, &f, sizeof f, nullptr, 0},
            {"table write table short", FLOW_TX_REQ_WRITE_TABLE, &table, sizeof table - 1, &s,
             sizeof s},
            {"no such request", 12, nullptr, 0, nullptr, 0},
        };
        const auto before = counts();
        for (const auto &c : cases)
            EXPECT_EQ(87, call(c)) << c.what;
        EXPECT_EQ("", delta(before, counts()));
    }
}

TEST_F(TransmitterEmu, NewSerialNumberMidPollRereadsEverything) {
    start(model::zt702, 21);
    flow_data_t d;
    ASSERT_EQ(0, poll(&d));
    sys_fake_clock_advance(4000); // ST, SR, RR, TE and FR are old, the rest kept until reset
    auto before = counts();
    ASSERT_EQ(0, poll(&d));
    EXPECT_EQ("FR=1 RR=1 SR=1 ST=1 TE=1 ", delta(before, counts()));

    emu_->with_device([](flow_emu::emu_flow &e) { e.serial = 0x0777; });
    sys_fake_clock_advance(4000);
    before = counts();
    ASSERT_EQ(0, poll(&d));
    EXPECT_EQ("DR=1 FK=1 FO=1 FR=1 RR=1 SR=1 ST=1 TE=1 VR=1 ", delta(before, counts()));
    EXPECT_EQ(0x0777, d.id_number);
}

// Memory bytes by address for the emulator.
void put(std::vector<uint8_t> &m, unsigned high, unsigned width, uint32_t value) {
    for (unsigned k = 0; k < width; k++) m[high - k] = uint8_t(value >> (8 * (width - 1 - k)));
}

TEST_F(TransmitterEmu, MemoryReadByProtocolVersion) {
    const struct {
        model kind;
        uint16_t protocol;
        bool poll_first; // else the fresh context's remembered version 0
        bool newer;
    } rows[] = {
        {model::zt702, 19, false, false}, // no VS yet: remembered version 0, the oldest layout
        {model::zt702, 19, true, false},
        {model::zt702, 20, true, true},
        {model::zt702, 21, true, true},
        {model::zt704, 19, false, true},
    };
    for (const auto &r : rows) {
        start(r.kind, r.protocol);
        const unsigned n = r.kind == model::zt704 ? 96 : r.protocol >= 21 ? 64 : 48;
        std::vector<uint8_t> m(96, 0);
        put(m, 45, 2, 0xBEEF);
        put(m, 43, 1, 24);
        put(m, 40, 1, 7);
        put(m, 39, 2, 0x0102);
        put(m, 37, 4, flow_emu::float_bits(21.5f));
        put(m, 25, 4, 0x11223344);
        put(m, 21, 4, flow_emu::float_bits(-2.0f));
        put(m, 9, 4, flow_emu::float_bits(0.5f));
        put(m, 5, 2, 0x0A0B);
        put(m, 3, 2, 0x0C0D);
        m[1] = 'V';
        m[0] = 0xCC;
        for (unsigned p = 0; p < 12 && 46 + 4 * p + 3 < n - 2; p++) {
            put(m, 46 + 4 * p + 1, 2, 100 + p);
            put(m, 46 + 4 * p + 3, 2, 200 + p);
        }
        uint16_t crc = flow_memory_crc(m.data(), n - 2);
        put(m, n - 1, 2, crc);
        emu_->with_device([&](flow_emu::emu_flow &e) { e.memory = m; });
        flow_data_t d;
        if (r.poll_first) {
            ASSERT_EQ(0, poll(&d));
        }
        zt704ser_memory_t wide{};
        int result;
        if (r.kind == model::zt704) {
            result = call(FLOW_TX_REQ_MEMORY_READ, nullptr, &wide);
        } else {
            zt702ser_memory_t mem{};
            result = call(FLOW_TX_REQ_MEMORY_READ, nullptr, &mem);
            memcpy(&wide, &mem, offsetof(zt702ser_memory_t, Vm));
            memcpy(wide.Vm, mem.Vm, sizeof mem.Vm);
            memcpy(wide.Vw, mem.Vw, sizeof mem.Vw);
            wide.table_present = mem.table_present;
            wide.header = mem.header;
            wide.checksum_ok = mem.checksum_ok;
        }
        const std::string name = std::to_string(int(r.kind)) + "/" + std::to_string(r.protocol);
        ASSERT_EQ(0, result) << name;
        EXPECT_EQ(1, wide.checksum_ok) << name;
        EXPECT_EQ(crc, wide.checksum) << name;
        EXPECT_EQ(0xBEEF, wide.serial_number) << name;
        EXPECT_EQ(24, wide.temp_cal_year) << name;
        EXPECT_EQ(7, wide.flow_cal_month) << name;
        EXPECT_EQ(0x0102, wide.flags) << name;
        EXPECT_FLOAT_EQ(21.5f, wide.TempCalFlow) << name;
        EXPECT_FLOAT_EQ(-2.0f, wide.a_R1) << name;
        EXPECT_EQ('V', wide.version_letter) << name;
        EXPECT_EQ(0xCC, wide.header) << name;
        EXPECT_EQ(r.newer ? 0 : 1, wide.has_raw_word) << name;
        EXPECT_EQ(r.newer ? 0u : 0x11223344u, wide.raw_word) << name;
        EXPECT_EQ(r.newer ? 0 : 1, wide.has_OPT1) << name;
        EXPECT_FLOAT_EQ(r.newer ? 0.0f : 0.5f, wide.OPT1) << name;
        EXPECT_EQ(r.newer ? 1 : 0, wide.has_Flow_10V) << name;
        EXPECT_EQ(r.newer ? 0x0A0B : 0, wide.Flow_10V) << name;
        EXPECT_EQ(r.newer ? 0x0C0D : 0, wide.Pressure_Cal) << name;
        const unsigned points = n == 96 ? 12 : n == 64 ? 4 : 0;
        EXPECT_EQ(points != 0 ? 1 : 0, wide.table_present) << name;
        for (unsigned p = 0; p < points; p++) {
            EXPECT_EQ(100 + p, wide.Vm[p]) << name << " point " << p;
            EXPECT_EQ(200 + p, wide.Vw[p]) << name << " point " << p;
        }
    }
}

TEST_F(TransmitterEmu, WrongChecksumIsReportedNotAnError) {
    start(model::zt702, 19);
    std::vector<uint8_t> m(96, 0);
    m[46] = 0xCF;
    m[47] = 0x14;
    emu_->with_device([&](flow_emu::emu_flow &e) { e.memory = m; });
    zt702ser_memory_t mem{};
    ASSERT_EQ(0, call(FLOW_TX_REQ_MEMORY_READ, nullptr, &mem));
    EXPECT_EQ(1, mem.checksum_ok);
    EXPECT_EQ(0x14CF, mem.checksum);
    m[47] = 0x15;
    emu_->with_device([&](flow_emu::emu_flow &e) { e.memory = m; });
    ASSERT_EQ(0, call(FLOW_TX_REQ_MEMORY_READ, nullptr, &mem));
    EXPECT_EQ(0, mem.checksum_ok);
}

TEST_F(TransmitterEmu, MemoryWriteAndChecksumWrite) {
    const struct {
        model kind;
        uint16_t protocol;
        bool poll_first;
        unsigned n;
    } rows[] = {
        {model::zt702, 20, true, 48},
        {model::zt702, 19, true, 48},
        // No VS answer since open: the write asks it first instead of the 48-byte layout.
        {model::zt702, 21, false, 64},
        {model::zt704, 21, false, 96},
    };
    for (const auto &r : rows) {
        start(r.kind, r.protocol);
        flow_data_t d;
        if (r.poll_first) {
            ASSERT_EQ(0, poll(&d));
        }
        zt704ser_memory_t w{};
        w.checksum = 0xDEAD;
        w.serial_number = 0x4321;
        w.flow_cal_year = 26;
        w.TempCalFlow = 20.25f;
        w.n_Flow = 1.5f;
        w.raw_word = 0xA1B2C3D4;
        w.OPT1 = 4.0f;
        w.KPT1 = 8.0f;
        w.subversion_letter = 'S';
        w.Flow_10V = 0x0203;
        w.Pressure_Cal = 0x0405;
        w.version_letter = 'W';
        w.header = 0x55; // always written as 0xCC
        for (unsigned p = 0; p < 12; p++) {
            w.Vm[p] = uint16_t(0x1000 + p);
            w.Vw[p] = uint16_t(0x2000 + p);
        }
        const auto before = counts();
        int result;
        if (r.kind == model::zt704) {
            result = call(FLOW_TX_REQ_MEMORY_WRITE, &w);
        } else {
            zt702ser_memory_t narrow{};
            memcpy(&narrow, &w, offsetof(zt702ser_memory_t, Vm));
            memcpy(narrow.Vm, w.Vm, sizeof narrow.Vm);
            memcpy(narrow.Vw, w.Vw, sizeof narrow.Vw);
            narrow.header = w.header;
            result = call(FLOW_TX_REQ_MEMORY_WRITE, &narrow);
        }
        const std::string name = std::to_string(int(r.kind)) + "/" + std::to_string(r.protocol);
        ASSERT_EQ(0, result) << name;
        EXPECT_EQ(int(r.n), counts()["M2"] - before.count("M2")) << name;
        std::vector<uint8_t> m;
        emu_->with_device([&](flow_emu::emu_flow &e) { m = e.memory; });
        EXPECT_EQ(0xCC, m[0]) << name;
        EXPECT_EQ('W', m[1]) << name;
        EXPECT_EQ(0xDE, m[r.n - 1]) << name; // the record's checksum, not recomputed
        EXPECT_EQ(0x43, m[45]) << name;
        EXPECT_EQ(0x21, m[44]) << name;
        EXPECT_EQ(26, m[41]) << name;
        if (r.protocol >= 20 || r.kind == model::zt704) {
            EXPECT_EQ(0, m[7] | m[8] | m[9]) << name;
            EXPECT_EQ('S', m[6]) << name;
            EXPECT_EQ(0x02, m[5]) << name;
            EXPECT_EQ(0x05, m[2]) << name;
        } else {
            EXPECT_EQ(0xA1, m[25]) << name;
            EXPECT_EQ(0x40, m[9]) << name; // 4.0f = 0x40800000
        }
        if (r.n > 48) {
            EXPECT_EQ(0x10, m[47]) << name; // Vm0 high byte
            EXPECT_EQ(0x00, m[46]) << name;
        }
        // The checksum write: M0, then the CRC's low and high byte.
        ASSERT_EQ(0, call(FLOW_TX_REQ_CHECKSUM_WRITE)) << name;
        emu_->with_device([&](flow_emu::emu_flow &e) { m = e.memory; });
        const uint16_t crc = flow_memory_crc(m.data(), r.n - 2);
        EXPECT_EQ(crc & 0xFF, m[r.n - 2]) << name;
        EXPECT_EQ(crc >> 8, m[r.n - 1]) << name;
        zt704ser_memory_t back{};
        if (r.kind == model::zt704) {
            ASSERT_EQ(0, call(FLOW_TX_REQ_MEMORY_READ, nullptr, &back));
            EXPECT_EQ(1, back.checksum_ok);
            EXPECT_EQ(0x100B, back.Vm[11]);
            EXPECT_FLOAT_EQ(1.5f, back.n_Flow);
        }
    }
}

TEST_F(TransmitterEmu, MemoryByteAddressLimits) {
    const struct {
        model kind;
        uint16_t protocol;
        unsigned address;
        int result;
    } rows[] = {
        {model::zt702, 20, 47, 0},   {model::zt702, 20, 48, 0x20000002},
        {model::zt702, 21, 63, 0},   {model::zt702, 21, 64, 0x20000002},
        {model::zt704, 20, 95, 0},   {model::zt704, 20, 96, 0x20000002},
    };
    for (const auto &r : rows) {
        start(r.kind, r.protocol);
        flow_data_t d;
        ASSERT_EQ(0, poll(&d));
        const auto before = counts();
        EXPECT_EQ(r.result, flow_tx_write_byte(static_cast<flow_tx_ctx_t *>(ctx_), r.address, 0x5A))
            << r.address;
        EXPECT_EQ(r.result == 0 ? "M2=1 " : "", delta(before, counts())) << r.address;
    }
}

TEST_F(TransmitterEmu, ServiceDataAndSettingsBit) {
    const struct {
        model kind;
        uint16_t protocol;
        uint8_t has_flow_10v;
        const char *queries;
        const char *vw;
    } rows[] = {
        {model::zt702, 19, 0, "RW=1 SW=1 VW=1 ", "VWP"},
        {model::zt702, 20, 1, "RV=1 RW=1 SW=1 VW=1 ", "VWPQ"},
        {model::zt704, 19, 1, "RV=1 RW=1 SW=1 VW=1 ", "VWPQ"},
    };
    for (const auto &r : rows) {
        start(r.kind, r.protocol);
        flow_data_t d;
        ASSERT_EQ(0, poll(&d));
        zt704ser_service_t s{};
        s.serial_number = 0x0999;
        s.a_R1 = 2.0f;
        s.Flow_10V = 1500;
        s.has_Flow_10V = r.has_flow_10v;
        s.version[0] = 'P';
        s.version[2] = 'Q';
        const auto before = counts();
        if (r.kind == model::zt704) {
            ASSERT_EQ(0, call(FLOW_TX_REQ_SERVICE_WRITE, &s));
        } else {
            zt702ser_service_t s2{};
            s2.serial_number = s.serial_number;
            s2.a_R1 = s.a_R1;
            s2.Flow_10V = s.Flow_10V;
            s2.has_Flow_10V = s.has_Flow_10V;
            memcpy(s2.version, s.version, 4);
            ASSERT_EQ(0, call(FLOW_TX_REQ_SERVICE_WRITE, &s2));
        }
        EXPECT_EQ(r.queries, delta(before, counts())) << r.protocol;
        EXPECT_EQ(r.vw, received("VW").back()) << r.protocol;
        emu_->with_device([&](flow_emu::emu_flow &e) {
            EXPECT_EQ(0x0999, e.serial);
            EXPECT_EQ(0x40000000u, e.rw_bits);
            EXPECT_EQ(r.has_flow_10v ? 1500 : 0, e.rv);
        });
        // The VW write reset the cache: the next poll reads everything again.
        const auto again = counts();
        ASSERT_EQ(0, poll(&d));
        EXPECT_EQ(1, counts()["VS"] - again.at("VS"));
        EXPECT_EQ('P', d.version[0]);

        // The settings bit.
        for (uint8_t active : {0, 1}) {
            zt702ser_status_t st{};
            st.flow_active = active;
            ASSERT_EQ(0, call(FLOW_TX_REQ_SETTINGS, &st));
            EXPECT_EQ(active ? "SA0000" : "SA8000", received("SA").back());
        }
        // Service read: version and memory.
        zt704ser_service_t got{};
        ASSERT_EQ(0, r.kind == model::zt704 ? call(FLOW_TX_REQ_SERVICE_READ, nullptr, &got)
                                            : call(FLOW_TX_REQ_SERVICE_READ, nullptr,
                                                   reinterpret_cast<zt702ser_service_t *>(&got)));
        EXPECT_EQ('P', got.version[0]);
    }
}

TEST_F(TransmitterEmu, FactorAndTableFormsByProtocol) {
    flow_cal_factor_t extended{};
    extended.value_a = 0x0102;
    extended.letter = 'K';
    extended.cal_year = 24;
    extended.cal_month = 6;
    extended.factor1 = 1.25f;
    extended.factor2 = -0.5f;
    extended.factor3 = 3.0f;
    extended.factor4 = 0.75f;
    extended.has_factor4 = 1;
    extended.value_b = 0x0304;
    extended.extended = 1;
    flow_cal_factor_t short_form = extended;
    short_form.factor4 = 0;
    short_form.has_factor4 = 0;
    short_form.value_b = 0;
    short_form.extended = 0;
    flow_cal_factor_t mixed = extended;
    mixed.extended = 0;
    flow_cal_table_t table{};
    table.valid = 1;
    table.count = 12;
    table.letter = 'T';
    for (unsigned p = 0; p < 12; p++) {
        table.x[p] = 100 * p + 1;
        table.y[p] = 200 * p + 2;
    }
    table.y[2] = 7;
    flow_cal_table_t invalid = table;
    invalid.valid = 0;
    const struct {
        model kind;
        uint16_t protocol;
        const flow_cal_factor_t *factor;
        int factor_result;
        const flow_cal_table_t *table;
        int table_result;
        const char *table_queries;
    } rows[] = {
        {model::zt702, 19, &short_form, 0, &table, 50, ""},
        {model::zt702, 19, &extended, 0x20000002, &table, 50, ""},
        {model::zt702, 20, &extended, 0, &table, 50, ""},
        {model::zt702, 20, &short_form, 0x20000002, &table, 50, ""},
        {model::zt702, 21, &mixed, 0x20000002, &table, 0, "FO=1 FZ=1 "},
        {model::zt702, 21, &extended, 0, &invalid, 0x20000002, ""},
        {model::zt704, 19, &extended, 0, &table, 0, "F2=1 FO=1 FZ=1 "},
        {model::zt704, 19, &short_form, 0x20000002, &invalid, 0x20000002, ""},
    };
    for (const auto &r : rows) {
        start(r.kind, r.protocol);
        emu_->with_device([&](flow_emu::emu_flow &e) { e.factor.probe = 0; });
        flow_data_t d;
        ASSERT_EQ(0, poll(&d));
        const std::string name = std::to_string(int(r.kind)) + "/" + std::to_string(r.protocol);
        auto before = counts();
        flow_write_status_t s;
        EXPECT_EQ(r.factor_result, call(FLOW_TX_REQ_WRITE_FACTOR, const_cast<flow_cal_factor_t *>(r.factor), &s))
            << name;
        if (r.factor_result == 0) {
            EXPECT_EQ("FK=1 FW=1 ", delta(before, counts())) << name;
            // The identity number is the serial number from SR.
            EXPECT_EQ("1234", received("FW").back().substr(7, 4)) << name;
        } else {
            EXPECT_EQ("", delta(before, counts())) << name;
        }
        before = counts();
        EXPECT_EQ(r.table_result, call(FLOW_TX_REQ_WRITE_TABLE, const_cast<flow_cal_table_t *>(r.table), &s))
            << name;
        EXPECT_EQ(r.table_queries, delta(before, counts())) << name;
        if (r.table_result == 0) {
            const std::string fz = received("FZ").back();
            EXPECT_EQ(r.kind == model::zt704 ? 9u + 6 * 8 : 9u + 4 * 8, fz.size() - 2) << name;
        }
    }
}

} // namespace

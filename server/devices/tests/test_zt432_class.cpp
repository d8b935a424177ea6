// The ZT432 I/O module's class against the module emulator over Modbus in UDP datagrams on
// loopback: the current-data record by data format through the shared codec, the module clock
// kept, the alarm bits as device events, the device functions read, written and read back,
// with the refusals that send nothing, and the alarm outputs' relay orders.
#include "devices/zt432.h"
#include "devices/zt434.h"
#include "devices/zt436.h"
#include "devices/zt826.h"
#include "devices/zt230.h"
#include "devices/zt416.h"
#include "devices/zt420.h"
#include "devices/relay_order.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "common/byteorder.h"
#include "devices/device_status.h"
#include "devices/k480.h"
#include "devices/registry.h"
#include "devices/ztmod_class.h"
#include "devices/relay_order.h"
#include "modbus/modbus.h"
#include "records/device_records.h"
#include "records/zt432_record.h"
#include "records/zt436_record.h"
#include "records/zt826_record.h"
#include "records/zt230_record.h"
#include "records/zt416_record.h"
#include "records/zt420_record.h"
#include "records/zt691_record.h"
#include "devices/instrument_class.h"
#include "modbus_slave.h"
#include "support_instrument_row.h"
#include "pty_pair.h"
#include "common/convert.h"
#include "k480/k480_frame.h"
#include "k480_block.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"
#include "zt432_emu.h"
#include "ztmod/zt420.h"
#include "ztmod/zt436.h"

namespace {

struct zt432cls_event {
    int32_t id, param, state;
};
std::mutex g_zt432cls_mutex;
std::vector<zt432cls_event> g_zt432cls_events;

int zt432cls_sink(vqxs_device_t *, int32_t event, int32_t param, int32_t state) {
    std::lock_guard<std::mutex> g(g_zt432cls_mutex);
    g_zt432cls_events.push_back({event, param, state});
    return 0;
}

// A record through a codec: its bytes at version.
template <class R>
std::string zt432cls_encode(vqxc_record_codec_t codec, R &record, int32_t version) {
    uint32_t size = 0;
    EXPECT_EQ(codec(nullptr, PBUF_MODE_SIZE, &record, version, &size), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &record, version, nullptr), 0);
    std::string out(reinterpret_cast<char *>(pb.data), pb.length);
    pbuf_free(&pb);
    EXPECT_EQ(out.size(), size);
    return out;
}
template <class R>
int zt432cls_decode(vqxc_record_codec_t codec, const std::string &bytes, R *record,
                    int32_t version) {
    pbuf_t pb;
    pbuf_init(&pb);
    int rc = pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    if (rc == 0) rc = codec(&pb, PBUF_MODE_DECODE, record, version, nullptr);
    pbuf_free(&pb);
    return rc;
}

class ZT432Class : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        vqxs_device_set_event_sink(zt432cls_sink);
        {
            std::lock_guard<std::mutex> g(g_zt432cls_mutex);
            g_zt432cls_events.clear();
        }
        module_.clock = 1700000000;
        module_.inputs = {1, 0x01, 0x2C}; // input 1: kind 1, 300
        module_.inputs.push_back(6);       // input 2: kind 6, state 1
        module_.inputs.push_back(1);
        auto k480 = zt432_emu::compact_zt652(4321, 456, 215, 0);
        module_.inputs.insert(module_.inputs.end(), k480.begin(), k480.end()); // input 3
        for (int i = 3; i < 8; ++i) module_.inputs.push_back(0);
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
    }
    // The emulator started and the device made, wired and its line opened.
    // rtu: the emulator in RTU at 19200 8E1 on the pair's first end, the device on the second.
    void start(vqxs_device_query_t query = zt432_device_query, const char *type = "ZT432",
               vqx_test::pty_pair *rtu = nullptr) {
        server_ = std::make_unique<zt432_emu::server>(module_);
        if (rtu != nullptr) {
            ASSERT_EQ(0, server_->start_rtu(rtu->first(), 19200, 'E')) << server_->slave().error();
            path_ = "serial:" + rtu->second();
        } else {
            ASSERT_EQ(0, server_->start_udp()) << server_->slave().error();
            path_ = "inet:127.0.0.1/" + std::to_string(server_->port());
        }
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        device_ = std::make_unique<vqxs::device>(query, 5, nullptr, nullptr, nullptr,
                                                 "Koncentrator", type);
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), type, &tree_, path_.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
        opened_ = true;
    }
    // Device, line and emulator ended.
    void stop() {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        if (opened_) comm_device_destroy(&dev_);
        opened_ = false;
        server_.reset();
    }
    void TearDown() override {
        stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        vqxs_device_set_event_sink(nullptr);
        sys_fake_clock_remove();
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    zt432_data_t record(std::string *bytes = nullptr) {
        zt432_data_t d{};
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, vqxc_zt432_data_serialize,
                                                   device_->data_version, &d),
                  0);
        if (bytes != nullptr) *bytes = snapshot_bytes();
        return d;
    }
    // The published record's bytes (after its total length), copied under the device lock.
    std::string snapshot_bytes() {
        vqxs_device_lock(device_.get());
        std::string bytes(reinterpret_cast<const char *>(device_->snapshot()->data) + 4,
                          device_->snapshot()->length - 4);
        vqxs_device_unlock(device_.get());
        return bytes;
    }
    // A device function: the request record's bytes (length word added), the caller's rights;
    // the answer record's bytes (without the length word) in *out.
    int function(int32_t code, const std::string &request, uint8_t rights,
                 std::string *out = nullptr) {
        std::string answer;
        const int rc = vqx_test::run_command(*device_, code, request.empty() ? nullptr : &request,
                                             rights, &answer);
        if (out != nullptr) *out = answer.size() >= 4 ? answer.substr(4) : std::string();
        return rc;
    }
    int relay_order(const char *keyword, uint8_t on, vqxs_relay_order_t *out = nullptr) {
        return vqx_test::relay_order(*device_, keyword, on, out);
    }
    std::vector<zt432cls_event> events() {
        std::lock_guard<std::mutex> g(g_zt432cls_mutex);
        return g_zt432cls_events;
    }

    zt432_emu::module module_;
    std::unique_ptr<zt432_emu::server> server_;
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    comm_device_t dev_;
    bool opened_ = false;
    std::unique_ptr<vqxs::device> device_;
};

// Every data format the module speaks: the record decodes with the model row's codec at the
// device's record format and encodes back to the bytes the engine wrote.
TEST_F(ZT432Class, RecordByDataFormat) {
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT432", &query), 0);
    EXPECT_EQ(query, &zt432_device_query);
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT432");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 43u);
    EXPECT_EQ(row->size, 820u);
    EXPECT_EQ(row->version, 9);
    EXPECT_EQ(row->codec, &vqxc_zt432_data_serialize);
    const std::vector<uint8_t> compact = module_.inputs;
    for (uint8_t format : {1, 2, 3, 4, 5, 6, 8, 9, 12}) {
        SCOPED_TRACE(int(format));
        stop();
        module_.format = format;
        module_.inputs = compact;
        if (format < 4) { // a K480 input of these formats carries the sensor's frame instead
            module_.inputs = {1, 0x01, 0x2C, 6, 1};
            module_.inputs.resize(5 + 6, 0);
        }
        start();
        ASSERT_EQ(poll(), 0);
        std::string bytes;
        zt432_data_t d = record(&bytes);
        const uint8_t version = format > 9 ? 9 : format;
        EXPECT_EQ(device_->data_version, version);
        EXPECT_EQ(d.head.version, version);
        EXPECT_EQ(d.head.data_format, format);
        EXPECT_EQ(d.head.fw_state, 0);
        EXPECT_EQ(d.head.type_number, 432);
        EXPECT_EQ(d.head.fw_major_minor, 0x0108);
        EXPECT_EQ(d.password_set, 1);
        const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(std::memcmp(d.mac, mac, 6), 0);
        EXPECT_EQ(d.uptime, 7u);
        EXPECT_EQ(d.device_time, 1700000000u);
        EXPECT_EQ(std::string(d.name), format >= 2 ? "EMULATED-ZT432" : "");
        EXPECT_EQ(d.reserved16, format >= 3 ? 0x0303 : 0);
        EXPECT_EQ(d.log_mode, format >= 4 ? 4 : 0);
        EXPECT_EQ(d.head.log_read_progress, 0xFFFF);
        EXPECT_EQ(d.inputs[0].kind, 1);
        EXPECT_EQ(d.inputs[0].value16, 300);
        EXPECT_EQ(d.inputs[1].kind, 6);
        EXPECT_EQ(d.inputs[1].value8, 1);
        if (format >= 4) { // the compact K480 readings begin with format 4
            EXPECT_EQ(d.inputs[2].kind, ZT432_KIND_K480);
            EXPECT_EQ(d.inputs[2].k480.serial, 4321u);
        }
        EXPECT_EQ(zt432cls_encode(row->codec, d, version), bytes);
    }
}

// The codec alone: a record of each format, its state byte ending the record when it is not
// 0, versions outside 1..9 refused.
TEST_F(ZT432Class, CodecTable) {
    zt432_data_t d{};
    d.head.type_number = 432;
    d.head.version = 9;
    std::strcpy(d.name, "KONC");
    std::strcpy(d.input_name[3], "Piec");
    std::strcpy(d.input_unit[3], "degC");
    d.scaling[2] = {-12, 340, 2, 0};
    d.alarms_valid = 1;
    d.inputs[0].kind = 8;
    d.inputs[0].value32 = 123456;
    d.inputs[1].kind = 2;
    d.inputs[1].k480.kind = 6;
    d.inputs[1].k480.serial = 99;
    // The bytes each format adds to those of format 1.
    struct row {
        int32_t version;
        uint8_t state;
        size_t added;
    } rows[] = {
        {1, 0, 0},
        {2, 0, 17},
        {3, 0, 17 + 5},
        {4, 0, 17 + 5 + 1},
        {5, 0, 17 + 5 + 1 + 336},
        {6, 0, 17 + 5 + 1 + 336 + 48},
        {8, 0, 17 + 5 + 1 + 336 + 48 + 1},
        {9, 0, 17 + 5 + 1 + 336 + 48 + 1},
    };
    zt432_data_t first = d;
    first.head.version = 1;
    const size_t base = zt432cls_encode(vqxc_zt432_data_serialize, first, 1).size();
    EXPECT_GT(base, 74u + 8u); // the head, then at least a kind byte per input
    {
        zt432_data_t unknown = d;
        unknown.head.fw_state = 2; // a module this build does not know: the head alone
        std::string bytes = zt432cls_encode(vqxc_zt432_data_serialize, unknown, 9);
        EXPECT_EQ(bytes.size(), 22u);
        EXPECT_EQ(uint8_t(bytes[21]), 2);
    }
    for (const auto &r : rows) {
        SCOPED_TRACE(r.version);
        zt432_data_t in = d;
        in.head.version = uint8_t(r.version);
        in.head.fw_state = r.state;
        std::string bytes = zt432cls_encode(vqxc_zt432_data_serialize, in, r.version);
        EXPECT_EQ(bytes.size(), base + r.added);
        EXPECT_EQ(uint8_t(bytes[21]), r.state);
        zt432_data_t out{};
        ASSERT_EQ(zt432cls_decode(vqxc_zt432_data_serialize, bytes, &out, r.version), 0);
        EXPECT_EQ(zt432cls_encode(vqxc_zt432_data_serialize, out, r.version), bytes);
        EXPECT_EQ(out.head.type_number, 432);
        // Cut short: refused, the caller's record unchanged.
        zt432_data_t kept{};
        kept.head.serial = 7;
        EXPECT_NE(zt432cls_decode(vqxc_zt432_data_serialize, bytes.substr(0, bytes.size() - 1),
                                  &kept, r.version),
                  0);
        EXPECT_EQ(kept.head.serial, 7);
    }
    zt432_data_t out{};
    EXPECT_EQ(vqxc_zt432_data_serialize(nullptr, PBUF_MODE_SIZE, &out, 10, nullptr),
              SYS_ERROR_INVALID_DATA);
}

// The module clock is set when it is 30 s or more off and synchronisation is on.
TEST_F(ZT432Class, ClockKept) {
    struct row {
        int8_t sync;
        uint32_t module;
        bool set;
    } rows[] = {
        {1, 1700000000 - 29, false},
        {1, 1700000000 - 30, true},
        {1, 1700000000 + 600, true},
        {0, 1700000000 - 600, false},
    };
    start();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.module);
        {
            std::lock_guard<std::mutex> g(module_.m);
            module_.clock = r.module;
        }
        device_->auto_sync_clock = r.sync;
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(record().head.clock_sync, r.sync);
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.clock, r.set ? sys_time_now() : r.module);
    }
}

// The alarm bits (format 3 on) raise their events once, when they change.
TEST_F(ZT432Class, AlarmBitsAsEvents) {
    module_.format = 4; // the emulator reports the alarm word 0x0202
    start();
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(poll(), 0);
    std::vector<zt432cls_event> ev;
    for (const auto &e : events())
        if (e.id >= 0) ev.push_back(e); // not the communication event
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].id, 1);
    EXPECT_EQ(ev[0].param, 0);
    EXPECT_EQ(ev[0].state, 1);
    EXPECT_EQ(ev[1].id, 9);
}

// Device functions read, written and read back through the module's registers.
TEST_F(ZT432Class, FunctionsReadWriteReadBack) {
    module_.format = 8; // the scaling decimals travel to the module from format 8 on
    start();
    ASSERT_EQ(poll(), 0);
    const uint8_t w = VQXS_RIGHT_CONFIGURE, r = VQXS_RIGHT_READ;

    zt432_scaling_record_t scaling{};
    scaling.entry[0] = {100, -5, 2, 0};
    scaling.entry[7] = {-3, 7, 1, 0};
    std::string bytes = zt432cls_encode(vqxc_zt432_scaling_serialize, scaling, 8);
    EXPECT_EQ(bytes.size(), 40u);
    ASSERT_EQ(function(VQXC_ZT432_FUNC_SET_SCALING, bytes, w), 0);
    std::string out;
    ASSERT_EQ(function(VQXC_ZT432_FUNC_GET_SCALING, "", r, &out), 0);
    EXPECT_EQ(out, bytes);

    zt432_alarm_t alarms{};
    alarms.entry[0] = {1, 2, 5, 8, -100, 250, 60};   // internal relay 4
    alarms.entry[1] = {1, 3, 0xFF, 0xAF, 1, 2, 3};   // relay 3 of the ZT821 on port 2
    alarms.entry[15] = {1, 7, 6, 0, 5, 6, 7};
    bytes = zt432cls_encode(vqxc_zt432_alarm_serialize, alarms, 7);
    EXPECT_EQ(bytes.size(), 160u);
    ASSERT_EQ(function(VQXC_ZT432_FUNC_SET_ALARMS, bytes, w), 0);
    ASSERT_EQ(function(VQXC_ZT432_FUNC_GET_ALARMS, "", r, &out), 0);
    EXPECT_EQ(out, bytes);

    zt432_cal_t cal{};
    cal.entry[1] = {1, 2, 3, 4};
    ASSERT_EQ(function(VQXC_ZT432_FUNC_SET_CAL, zt432cls_encode(vqxc_zt432_cal_serialize, cal, 7),
                       w),
              0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        ASSERT_EQ(module_.calibration.size(), 64u);
        EXPECT_EQ(module_.calibration[2 * 1 + 1], 1); // offset of input 2, low byte
        module_.registers[2024 + 8 + 1] = 2;            // cal_u of input 2 as the module keeps it
    }
    ASSERT_EQ(function(VQXC_ZT432_FUNC_GET_CAL, "", r, &out), 0);
    zt432_cal_t read{};
    ASSERT_EQ(zt432cls_decode(vqxc_zt432_cal_serialize, out, &read, 7), 0);
    EXPECT_EQ(read.entry[1].cal_u, 2);

    zt432_calibration_t entry{0, 0, 0, 500};
    ASSERT_EQ(function(VQXC_ZT432_FUNC_CAL_COMPUTE,
                       zt432cls_encode(vqxc_zt432_cal_entry_serialize, entry, 7), r, &out),
              0);
    EXPECT_EQ(out.size(), 8u);

    uint32_t when = 1690000000;
    ASSERT_EQ(function(VQXC_ZT432_FUNC_CLOCK, zt432cls_encode(vqxc_zt432_clock_serialize, when, 7),
                       w),
              0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.clock, when);
        for (int i = 0; i < 4; ++i) module_.registers[uint16_t(4000 + i)] = uint16_t('A' << 8 | 'B');
    }
    ASSERT_EQ(function(VQXC_ZT432_FUNC_NAMES, "", r, &out), 0);
    EXPECT_EQ(out.size(), 72u);
    EXPECT_EQ(out.substr(0, 2), "AB");

    ASSERT_EQ(function(VQXC_ZT432_FUNC_ERASE, "", w), 0);
    EXPECT_EQ(module_.count(0x67), 1);

    zt432_config_write_t config{};
    std::strcpy(config.current_password, "tajne");
    std::strcpy(config.new_password, "tajne");
    std::strcpy(config.name, "HALA-2");
    config.log_period = 60;
    config.modbus_address = 1;
    config.change_flags = 1;
    ASSERT_EQ(function(VQXC_ZT432_FUNC_CONFIG, zt432cls_encode(vqxc_zt432_config_serialize, config, 7),
                       w, &out),
              0);
    EXPECT_EQ(out, std::string("\x01", 1));
    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_FALSE(module_.settings.empty());
}

// The ZT434 at its two data formats: the record through the model row's codec, equal when
// encoded again; its functions read, written and read back; an unterminated text refused.
TEST_F(ZT432Class, ZT434RecordAndFunctions) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT434");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 44u);
    EXPECT_EQ(row->size, 124u);
    EXPECT_EQ(row->version, 2);
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT434", &query), 0);
    EXPECT_EQ(query, &zt434_device_query);
    module_.model = 434;
    module_.k480_block = vqx_test::k480_block_of(vqx_test::k480_zt652(0x0777, 611, 205));
    for (uint8_t format : {1, 2}) {
        SCOPED_TRACE(int(format));
        stop();
        module_.format = format;
        start(zt434_device_query, "ZT434");
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(device_->data_version, format);
        zt434_data_t d{};
        ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, format, &d), 0);
        const std::string bytes = snapshot_bytes();
        EXPECT_EQ(uint8_t(bytes[21]), 0);
        EXPECT_EQ(d.head.version, format);
        EXPECT_EQ(d.password_set, 1);
        EXPECT_EQ(d.uptime, 7u);
        EXPECT_EQ(std::string(d.name), format == 2 ? "EMULATED-ZT432" : "");
        EXPECT_EQ(d.k480_input.kind, 6u);
        EXPECT_EQ(d.k480_input.serial, 0x0777u);
        EXPECT_EQ(zt432cls_encode(row->codec, d, format), bytes);
    }
    const uint8_t w = VQXS_RIGHT_CONFIGURE, rd = VQXS_RIGHT_READ;
    zt434_cal_t cal{};
    cal.entry[2] = {-7, 1200};
    ASSERT_EQ(function(VQXC_ZT434_FUNC_SET_CAL, zt432cls_encode(vqxc_zt434_cal_serialize, cal, 2), w),
              0);
    std::string out;
    ASSERT_EQ(function(VQXC_ZT434_FUNC_GET_CAL, "", rd, &out), 0);
    EXPECT_EQ(out.size(), 16u);
    ASSERT_EQ(function(VQXC_ZT434_FUNC_READINGS, "", rd, &out), 0);
    EXPECT_EQ(out.size(), 8u);
    zt434_cal_input_t in{5, 0xFFFF};
    ASSERT_EQ(function(VQXC_ZT434_FUNC_CAL_COMPUTE,
                       zt432cls_encode(vqxc_zt434_cal_input_serialize, in, 2), rd, &out),
              0);
    EXPECT_EQ(out, std::string("\xFB\xFF\0\0", 4)); // -offset, no thermistor factor
    zt434_config_write_t config{};
    std::strcpy(config.current_password, "tajne");
    std::strcpy(config.new_password, "tajne");
    std::memset(config.name, 'n', sizeof config.name); // no end inside the field
    const int before = module_.count(0x65);
    EXPECT_EQ(function(VQXC_ZT434_FUNC_CONFIG, zt432cls_encode(vqxc_zt434_config_serialize, config, 2),
                       w),
              VQXS_E_VQXC_DATA);
    EXPECT_EQ(module_.count(0x65), before);
    std::strcpy(config.name, "HALA");
    ASSERT_EQ(function(VQXC_ZT434_FUNC_CONFIG, zt432cls_encode(vqxc_zt434_config_serialize, config, 2),
                       w, &out),
              0);
    EXPECT_EQ(out, std::string("\x01", 1));
    EXPECT_EQ(module_.count(0x65), before + 1);
}

// The ZT436: its raw record with the fields at their offsets, equal when encoded again; the
// configuration write sent, and refused with nothing sent when a text has no end.
TEST_F(ZT432Class, ZT436RawRecordAndConfiguration) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT436");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 45u);
    EXPECT_EQ(row->size, 592u);
    EXPECT_EQ(row->version, 2);
    module_.model = 436;
    module_.protocol = 3;
    module_.protocol_byte = 0x52;
    module_.kinds[1] = 2;
    module_.inputs = vqx_test::k480_block_of(vqx_test::k480_zt652(0x0436, 377, -55));
    start(zt436_device_query, "ZT436");
    ASSERT_EQ(poll(), 0);
    zt436_data_t d{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &d), 0);
    const std::string bytes = snapshot_bytes();
    ASSERT_EQ(bytes.size(), 592u);
    EXPECT_EQ(bytes.substr(37, 14), "EMULATED-ZT432");
    EXPECT_EQ(uint8_t(bytes[428 + 40]), ZT432_KIND_K480);
    EXPECT_EQ(d.inputs[1].k480.serial, 0x0436u);
    EXPECT_EQ(d.log_read_progress, 0xFFFF);
    EXPECT_EQ(zt432cls_encode(row->codec, d, 2), bytes);

    zt436_config_write_t config{};
    std::strcpy(config.name, "HALA-3");
    std::memset(config.input_name[3], 'x', 16); // no end inside its field
    auto sent = [this] {
        std::lock_guard<std::mutex> g(module_.m);
        int total = 0;
        for (const auto &c : module_.counts) total += c.second;
        return total;
    };
    const int before = sent();
    EXPECT_EQ(function(VQXC_ZT436_FUNC_CONFIG,
                       zt432cls_encode(vqxc_zt436_config_serialize, config, 2), VQXS_RIGHT_CONFIGURE),
              VQXS_E_VQXC_DATA);
    EXPECT_EQ(sent(), before);
    std::strcpy(config.input_name[3], "We4");
    std::string out;
    ASSERT_EQ(function(VQXC_ZT436_FUNC_CONFIG,
                       zt432cls_encode(vqxc_zt436_config_serialize, config, 2), VQXS_RIGHT_CONFIGURE,
                       &out),
              0);
    EXPECT_EQ(out, std::string("\x01", 1));
    std::lock_guard<std::mutex> g(module_.m);
    const std::string area(module_.config.begin(), module_.config.end());
    EXPECT_NE(area.find("HALA-3"), std::string::npos); // the module's area holds the new name
}

// The ZT230: identity and status into its raw record, the program state at byte 43, equal
// when encoded again; the ZT236's row.
TEST_F(ZT432Class, ZT230StatusRecord) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT230");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 4u);
    EXPECT_EQ(row->size, 136u);
    const vqxc_device_model_t *row236 = vqxc_device_model_find("ZT236");
    ASSERT_NE(row236, nullptr);
    EXPECT_EQ(row236->type, 5u);
    EXPECT_EQ(row236->size, 36u);
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT236", &query), 0);
    EXPECT_EQ(query, &zt236_device_query);
    module_.model = 230;
    module_.program_a = 1;
    start(zt230_device_query, "ZT230");
    ASSERT_EQ(poll(), 0);
    zt230_data_t d{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &d), 0);
    const std::string bytes = snapshot_bytes();
    ASSERT_EQ(bytes.size(), 136u);
    EXPECT_EQ(d.serial, 42u);
    EXPECT_EQ(uint8_t(bytes[43]), d.state);
    EXPECT_EQ(d.firmware.major, 1);
    EXPECT_EQ(zt432cls_encode(row->codec, d, 1), bytes);
    // The next poll keeps the identification of the first.
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(snapshot_bytes(), bytes);
    EXPECT_EQ(function(VQXC_ZT230_FUNC_FIRMWARE, "xx", VQXS_RIGHT_READ), VQXS_E_ACCESS_DENIED);
}

// The ZT826: status and channels into its raw record with the fields at their offsets, equal
// when encoded again; the settings read with the password naming the module's area (none in
// the answer), written and read back, a wrong password answered 0 with nothing written, and
// the refusals that send nothing.
TEST_F(ZT432Class, ZT826RecordAndSettings) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT826");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 74u);
    EXPECT_EQ(row->size, 528u);
    EXPECT_EQ(row->version, 1);
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT826", &query), 0);
    EXPECT_EQ(query, &zt826_device_query);
    module_.model = 826;
    module_.program_a = 1;
    // CO2 850 ppm, O2 21.0 %, no temperature sensor, 5.000 V, a ZT-652 on the K480 input.
    module_.channel_data = {1, 2, 3, 4, 5, 0x03, 0x52, 0x00, 0xD2, 0x80, 0x00, 0x13, 0x88};
    const auto k480 = vqx_test::k480_block_of(vqx_test::k480_zt652(0x0826, 455, 213));
    module_.channel_data.insert(module_.channel_data.end(), k480.begin(), k480.end());
    const char name[] = "ANALIZATOR";
    std::memcpy(module_.block.data() + 8, name, sizeof name);
    const uint8_t address[4] = {192, 168, 1, 5};
    std::memcpy(module_.block.data() + 127, address, 4);
    module_.block[2] = 0x01, module_.block[5] = 0x04; // a big-endian 32-bit number
    start(zt826_device_query, "ZT826");
    ASSERT_EQ(poll(), 0);
    zt826_data_t d{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &d), 0);
    const std::string bytes = snapshot_bytes();
    ASSERT_EQ(bytes.size(), 528u);
    EXPECT_EQ(bytes.substr(121, 14), "EMULATED-ZT432"); // the first channel's name
    EXPECT_EQ(uint8_t(bytes[42]), 1);                   // target
    EXPECT_EQ(uint8_t(bytes[324]), 1);
    EXPECT_EQ(d.inputs[0].level.value, 850);
    EXPECT_EQ(d.inputs[1].level.value, 210);
    EXPECT_EQ(d.inputs[2].level.value, -32768);
    EXPECT_EQ(d.inputs[3].level.value, 5000);
    EXPECT_EQ(uint8_t(bytes[324 + 4 * 40]), 5);
    EXPECT_EQ(d.inputs[4].k480.kind, 6u);
    EXPECT_EQ(d.inputs[4].k480.k6.serial, 0x0826u);
    EXPECT_EQ(d.log_read_progress, 0xFFFF);
    EXPECT_EQ(zt432cls_encode(row->codec, d, 1), bytes);
    // The next poll asks no identification: the record keeps the one of the first.
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(snapshot_bytes(), bytes);

    auto sent = [this](uint8_t function) { return module_.count(function); };
    zt826_settings_t request{};
    std::string out;
    // A zeroed block names no area the module knows: refused by the module.
    EXPECT_EQ(function(VQXC_ZT826_FUNC_READ_SETTINGS,
                       zt432cls_encode(vqxc_zt826_settings_serialize, request, 1), VQXS_RIGHT_READ),
              VQXS_E_ACCESS_DENIED);
    std::strcpy(request.password, "main");
    ASSERT_EQ(function(VQXC_ZT826_FUNC_READ_SETTINGS,
                       zt432cls_encode(vqxc_zt826_settings_serialize, request, 1), VQXS_RIGHT_READ,
                       &out),
              0);
    ASSERT_EQ(out.size(), 856u);
    EXPECT_EQ(out.substr(0, 64), std::string(64, '\0')); // no password in the answer
    EXPECT_EQ(out.substr(73, sizeof name - 1), name);
    EXPECT_EQ(out.substr(195, 4), std::string(reinterpret_cast<const char *>(address), 4));
    EXPECT_EQ(out.substr(67, 4), std::string("\x04\0\0\x01", 4)); // little-endian
    zt826_settings_t settings{};
    ASSERT_EQ(zt432cls_decode(vqxc_zt826_settings_serialize, out, &settings, 1), 0);
    std::strcpy(settings.name, "HALA-2");
    settings.enable[2] = 3;
    std::strcpy(settings.password, "main");
    std::strcpy(settings.new_password, "main");
    ASSERT_EQ(function(VQXC_ZT826_FUNC_WRITE_SETTINGS,
                       zt432cls_encode(vqxc_zt826_settings_serialize, settings, 1),
                       VQXS_RIGHT_CONFIGURE, &out),
              0);
    EXPECT_EQ(out, std::string("\x01", 1));
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(module_.block.data() + 8)), "HALA-2");
        EXPECT_EQ(module_.block[42], 3);
        EXPECT_EQ(std::memcmp(module_.block.data() + 127, address, 4), 0); // sent back as read
        EXPECT_EQ(module_.block[2], 0x01);
        EXPECT_EQ(module_.block[5], 0x04);
    }
    ASSERT_EQ(function(VQXC_ZT826_FUNC_READ_SETTINGS,
                       zt432cls_encode(vqxc_zt826_settings_serialize, request, 1), VQXS_RIGHT_READ,
                       &out),
              0);
    EXPECT_EQ(out.substr(73, 7), std::string("HALA-2\0", 7));
    EXPECT_EQ(uint8_t(out[107]), 3);

    // A wrong password: answer 0, nothing written.
    std::strcpy(settings.password, "zle");
    std::strcpy(settings.new_password, "zle");
    std::strcpy(settings.name, "INNA");
    const int writes = sent(0x69);
    ASSERT_EQ(function(VQXC_ZT826_FUNC_WRITE_SETTINGS,
                       zt432cls_encode(vqxc_zt826_settings_serialize, settings, 1),
                       VQXS_RIGHT_CONFIGURE, &out),
              0);
    EXPECT_EQ(out, std::string("\0", 1));
    EXPECT_EQ(sent(0x69), writes);
    // Refusals that send nothing: an enable byte out of range, a text without its end, a
    // password change, rights.
    std::strcpy(settings.password, "main");
    std::strcpy(settings.new_password, "main");
    struct bad_case {
        const char *what;
        void (*spoil)(zt826_settings_t &);
        uint8_t rights;
        int rc;
    };
    const bad_case cases[] = {
        {"enable", [](zt826_settings_t &s) { s.enable[1] = 4; }, VQXS_RIGHT_CONFIGURE,
         VQXS_E_VQXC_DATA},
        {"name", [](zt826_settings_t &s) { std::memset(s.input_name[4], 'x', 16); },
         VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"password", [](zt826_settings_t &s) { std::memset(s.new_password, 'x', 32); },
         VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"password change", [](zt826_settings_t &s) { std::strcpy(s.new_password, "inne"); },
         VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"rights", [](zt826_settings_t &) {}, VQXS_RIGHT_READ, VQXS_E_ACCESS_DENIED},
    };
    for (const bad_case &c : cases) {
        zt826_settings_t s = settings;
        c.spoil(s);
        const int reads = sent(0x68);
        EXPECT_EQ(function(VQXC_ZT826_FUNC_WRITE_SETTINGS,
                           zt432cls_encode(vqxc_zt826_settings_serialize, s, 1), c.rights),
                  c.rc)
            << c.what;
        EXPECT_EQ(sent(0x68), reads) << c.what;
        EXPECT_EQ(sent(0x69), writes) << c.what;
    }
    EXPECT_EQ(function(VQXC_ZT826_FUNC_FIRMWARE, "xx", VQXS_RIGHT_READ), VQXS_E_ACCESS_DENIED);
}

// The ZT416 in RTU: its inputs into the record through the shared codec, equal when encoded
// again; a sensor that goes missing raises its input's event; the alarm mode written, read
// back, and refused out of range with nothing sent.
TEST_F(ZT432Class, ZT416InputsModesAndMissingSensor) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT416");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 37u);
    EXPECT_EQ(row->size, 336u);
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    module_.model = 416;
    auto &r = module_.input_registers;
    r[0] = 0x0416, r[1] = 0x4105, r[2] = 1234, r[42] = 0x0102, r[43] = 0x0003;
    r[400] = 1, r[401] = 0x0003, r[402] = 0x0416, r[404] = 1; // input 4: a sensor
    for (int k = 0; k < 2; ++k) {
        const uint32_t bits = conv_double_to_ieee_single(k == 0 ? 33.25 : -7.5);
        r[uint16_t(440 + 2 * k)] = uint16_t(bits);
        r[uint16_t(441 + 2 * k)] = uint16_t(bits >> 16);
    }
    module_.registers[6] = 1, module_.registers[7] = 2;
    start(zt416_device_query, "ZT416", &pair);
    ASSERT_EQ(poll(), 0);
    zt416_data_t d{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, 1, &d), 0);
    const std::string bytes = snapshot_bytes();
    EXPECT_EQ(d.serial, 1234);
    EXPECT_EQ(d.address, 5);
    EXPECT_EQ(d.version_letter, 0x41);
    EXPECT_NE(d.input[3].reading.kind, 0u);
    EXPECT_EQ(d.input[0].reading.kind, 0u);
    EXPECT_EQ(d.buzzer_state, 1);
    EXPECT_EQ(d.relay_state, 2);
    EXPECT_EQ(zt432cls_encode(row->codec, d, 1), bytes);

    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.input_registers[400] = 0; // the sensor of input 4 is gone
    }
    ASSERT_EQ(poll(), 0);
    std::vector<zt432cls_event> ev;
    for (const auto &e : events())
        if (e.id >= 0) ev.push_back(e);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].id, 3);
    EXPECT_EQ(ev[0].param, 0);
    EXPECT_EQ(ev[0].state, 1);

    zt416_alarm_mode_t mode{2, 0};
    ASSERT_EQ(function(VQXC_ZT416_FUNC_SET_ALARM_MODE,
                       zt432cls_encode(vqxc_zt416_alarm_mode_serialize, mode, 1),
                       VQXS_RIGHT_CONFIGURE),
              0);
    std::string out;
    ASSERT_EQ(function(VQXC_ZT416_FUNC_GET_ALARM_MODE, "", VQXS_RIGHT_READ, &out), 0);
    EXPECT_EQ(out, std::string("\x02\x00", 2));
    const int writes = module_.count(0x06) + module_.count(0x10);
    zt416_alarm_mode_t bad{3, 0};
    EXPECT_EQ(function(VQXC_ZT416_FUNC_SET_ALARM_MODE,
                       zt432cls_encode(vqxc_zt416_alarm_mode_serialize, bad, 1),
                       VQXS_RIGHT_CONFIGURE),
              VQXS_E_VQXC_DATA);
    EXPECT_EQ(module_.count(0x06) + module_.count(0x10), writes);

    // The module's relay and buzzer have no request for the alarm outputs: refused unsent. Its
    // own alarms sound what is not off (the buzzer in mode 2 above): told with the refusal.
    const struct {
        const char *keyword;
        uint8_t read, own;
    } orders[] = {{"buzzer", 1, 1}, {"relay", 1, 0}, {"r1a", 0, 0}};
    for (const auto &o : orders) {
        SCOPED_TRACE(o.keyword);
        vqxs_relay_order_t order{};
        EXPECT_EQ(relay_order(o.keyword, 1, &order), VQXS_E_NOT_SUPPORTED);
        EXPECT_EQ(order.rules_read, o.read);
        EXPECT_EQ(order.own_rules, o.own);
    }
    EXPECT_EQ(module_.count(0x06) + module_.count(0x10), writes);
}

// The alarm outputs' relay order: "r1a" ... "r2b" are relays 0..3 of holding register 1001,
// on as the relay's set bit (2i), off as its reset bit (2i + 1), the other relays untouched;
// any other keyword is refused before anything is sent.
TEST_F(ZT432Class, RelayOrderSetsOrResetsItsRelay) {
    module_.format = 7;
    start();
    ASSERT_EQ(poll(), 0);
    const struct {
        const char *keyword;
        uint8_t on;
        int rc;
        uint16_t value; // of register 1001 after the order
    } cases[] = {
        {"r1a", 1, 0, 0x01}, {"r1a", 0, 0, 0x02}, {"r1b", 1, 0, 0x04}, {"r2a", 0, 0, 0x20},
        {"r2b", 1, 0, 0x40}, {"r2b", 0, 0, 0x80}, {"r3a", 1, VQXS_E_VQXC_DATA, 0x80},
        {"relay", 1, VQXS_E_VQXC_DATA, 0x80}, {"dout1", 1, VQXS_E_VQXC_DATA, 0x80},
        {"", 1, VQXS_E_VQXC_DATA, 0x80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + (c.on ? " on" : " off"));
        const int writes = module_.count(0x06) + module_.count(0x10);
        EXPECT_EQ(relay_order(c.keyword, c.on), c.rc);
        EXPECT_EQ(module_.count(0x06) + module_.count(0x10), writes + (c.rc == 0 ? 1 : 0));
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.registers[1001], c.value);
    }
}

// The ZT420 in RTU: identification, inputs, alarm states, logging state and clock into the
// record through the shared codec, equal when encoded again, a cut one leaving the caller's; the
// module clock set when it is 30 s or more off, and by function 9, which the read right may not run.
TEST_F(ZT432Class, ZT420RecordClockAndFunctions) {
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT420", &query), 0);
    EXPECT_EQ(query, &zt420_device_query);
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT420");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 39u);
    EXPECT_EQ(row->size, 880u);
    EXPECT_EQ(row->version, 1);
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    module_.model = 420;
    auto &in = module_.input_registers;
    in[0] = ZT420_MODEL, in[1] = 0x0203, in[2] = 77, in[3] = 0x0105; // faults: bits 0, 2, 8
    in[500] = 1, in[501] = 0x0003, in[502] = 0x0777, in[504] = 1; // input 5: a ZT-652
    for (int k = 0; k < 2; ++k) {
        const uint32_t bits = conv_double_to_ieee_single(k == 0 ? 55.5 : 21.5);
        in[uint16_t(540 + 2 * k)] = uint16_t(bits);
        in[uint16_t(541 + 2 * k)] = uint16_t(bits >> 16);
    }
    in[3800 + 8] = 0x00F5; // input 2, parameter 0: low, status, buzzer, relay, postponed, latched
    in[2026] = 1;          // logging runs
    module_.registers[2000] = 15;
    const uint32_t module_time = 1700000000 - 600;
    module_.registers[50] = uint16_t((module_time - ZT420_CLOCK_EPOCH) >> 16);
    module_.registers[51] = uint16_t(module_time - ZT420_CLOCK_EPOCH);
    start(zt420_device_query, "ZT420", &pair);
    device_->auto_sync_clock = 0;
    ASSERT_EQ(poll(), 0);
    zt420_data_t d{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, 1, &d), 0);
    const std::string bytes = snapshot_bytes();
    EXPECT_EQ(d.serial, 77);
    EXPECT_EQ(device_->serial, 77u);
    EXPECT_EQ(d.address, 1); // the configured unit
    EXPECT_EQ(d.major, 2);
    EXPECT_EQ(d.minor, 3);
    EXPECT_EQ(d.err_config_memory, 1);
    EXPECT_EQ(d.err_user_config, 0);
    EXPECT_EQ(d.err_factory_config, 1);
    EXPECT_EQ(d.line_short, 1);
    EXPECT_EQ(d.log_interval, 15);
    EXPECT_EQ(d.log_on, 1);
    EXPECT_EQ(d.input[0].reading.kind, 0u);
    ASSERT_EQ(d.input[4].reading.kind, 6u);
    EXPECT_EQ(d.input[4].reading.k6.value1, 555);
    EXPECT_EQ(d.input[4].reading.k6.value2, 215);
    const uint8_t want[VQXC_ZT420_ALARM_FLAGS] = {1, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(d.alarm[1][0], want, sizeof want), 0);
    EXPECT_EQ(d.alarm[1][1][0], 0);
    EXPECT_EQ(d.device_time, module_time); // synchronisation off: left as it is
    EXPECT_EQ(d.log_read_progress, VQXC_ZT420_NO_LOG_READ);
    EXPECT_EQ(d.clock_sync, 0);
    EXPECT_EQ(d.log_auto, 0);
    EXPECT_EQ(d.log_position, VQXC_ZT420_NO_LOG_POSITION);
    EXPECT_EQ(zt432cls_encode(row->codec, d, 1), bytes);
    uint8_t cut[16] = {};
    zt420_data_t untouched = d;
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_assign(&pb, cut, sizeof cut), 0);
    EXPECT_NE(row->codec(&pb, PBUF_MODE_DECODE, &untouched, 1, nullptr), 0);
    pbuf_free(&pb);
    EXPECT_EQ(std::memcmp(&untouched, &d, sizeof d), 0) << "a cut record leaves the caller's";
    EXPECT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, &d, 2, nullptr), SYS_ERROR_INVALID_DATA);

    device_->auto_sync_clock = 1;
    ASSERT_EQ(poll(), 0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        const uint32_t set = uint32_t(module_.registers[50]) << 16 | module_.registers[51];
        EXPECT_EQ(set + ZT420_CLOCK_EPOCH, sys_time_now());
    }

    const uint32_t t = 1700001234;
    uint32_t copy = t;
    const std::string clock = zt432cls_encode(vqxc_zt432_clock_serialize, copy, 1);
    const int writes = module_.count(0x06) + module_.count(0x10);
    EXPECT_EQ(function(VQXC_ZT420_FUNC_SET_CLOCK, clock, VQXS_RIGHT_READ), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(module_.count(0x06) + module_.count(0x10), writes);
    ASSERT_EQ(function(VQXC_ZT420_FUNC_SET_CLOCK, clock, VQXS_RIGHT_CONFIGURE), 0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ((uint32_t(module_.registers[50]) << 16 | module_.registers[51]) +
                      ZT420_CLOCK_EPOCH,
                  t);
    }

    // The alarm tables: written, read back equal; a threshold that is not a finite number or
    // the read right is refused with nothing sent.
    zt420_alarm_mode_t alarms{};
    alarms.alarm_enabled = 1;
    alarms.input[2].low_threshold[1] = -4.5f;
    alarms.input[2].high_threshold[1] = 30.25f;
    alarms.input[2].internal_delay[1] = 50;
    alarms.input[2].postpone_time[1] = 40000; // above the module's signed word
    alarms.input[2].latch[1] = 1;
    alarms.input[7].low_enabled[7] = 1;
    ASSERT_EQ(function(VQXC_ZT420_FUNC_SET_ALARMS,
                       zt432cls_encode(vqxc_zt420_alarm_mode_serialize, alarms, 1),
                       VQXS_RIGHT_CONFIGURE),
              0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.registers[3004 + 72 * 2 + 9 * 1 + 8], 0x0080); // latch: bit 7
        EXPECT_EQ(module_.registers[3004 + 72 * 7 + 9 * 7 + 8], 0x0001); // low enabled: bit 0
    }
    std::string back;
    ASSERT_EQ(function(VQXC_ZT420_FUNC_GET_ALARMS, "", VQXS_RIGHT_READ, &back), 0);
    EXPECT_EQ(back, zt432cls_encode(vqxc_zt420_alarm_mode_serialize, alarms, 1));
    const int sent = module_.count(0x06) + module_.count(0x10);
    zt420_alarm_mode_t not_finite = alarms;
    not_finite.input[5].high_threshold[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(function(VQXC_ZT420_FUNC_SET_ALARMS,
                       zt432cls_encode(vqxc_zt420_alarm_mode_serialize, not_finite, 1),
                       VQXS_RIGHT_CONFIGURE),
              VQXS_E_VQXC_DATA);
    EXPECT_EQ(function(VQXC_ZT420_FUNC_SET_ALARMS,
                       zt432cls_encode(vqxc_zt420_alarm_mode_serialize, alarms, 1),
                       VQXS_RIGHT_READ),
              VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(module_.count(0x06) + module_.count(0x10), sent);

    // A relay order is refused unsent (the driver has no request for the buzzer or relay); the
    // alarm tables tell whether the module's own alarms sound the same signaller: alarming on
    // and an entry in use (a threshold or the status alarm) with the internal signaller (the
    // buzzer) or the external one (the relay).
    const struct {
        const char *what;
        uint8_t enabled, low, status, internal, external;
        uint8_t buzzer, relay; // own_rules told for each
    } rules[] = {
        {"none", 1, 0, 0, 0, 0, 0, 0},
        {"internal", 1, 1, 0, 1, 0, 1, 0},
        {"external by status", 1, 0, 1, 0, 1, 0, 1},
        {"both", 1, 1, 0, 1, 1, 1, 1},
        {"entry not in use", 1, 0, 0, 1, 1, 0, 0},
        {"alarming off", 0, 1, 0, 1, 1, 0, 0},
    };
    for (const auto &c : rules) {
        SCOPED_TRACE(c.what);
        zt420_alarm_mode_t m{};
        m.alarm_enabled = c.enabled;
        m.input[6].low_enabled[2] = c.low;
        m.input[6].status_alarm[2] = c.status;
        m.input[6].internal_signal[2] = c.internal;
        m.input[6].external_signal[2] = c.external;
        ASSERT_EQ(function(VQXC_ZT420_FUNC_SET_ALARMS,
                           zt432cls_encode(vqxc_zt420_alarm_mode_serialize, m, 1),
                           VQXS_RIGHT_CONFIGURE),
                  0);
        const int before = module_.count(0x06) + module_.count(0x10);
        for (const char *keyword : {"buzzer", "relay"}) {
            vqxs_relay_order_t order{};
            EXPECT_EQ(relay_order(keyword, 1, &order), VQXS_E_NOT_SUPPORTED) << keyword;
            EXPECT_EQ(order.rules_read, 1) << keyword;
            EXPECT_EQ(order.own_rules, keyword[0] == 'b' ? c.buzzer : c.relay) << keyword;
        }
        EXPECT_EQ(module_.count(0x06) + module_.count(0x10), before);
    }
    vqxs_relay_order_t other{};
    EXPECT_EQ(relay_order("r1a", 1, &other), VQXS_E_NOT_SUPPORTED);
    EXPECT_EQ(other.rules_read, 0);
}

// The ZT420's input types and logging settings written, read back equal, and refused out of
// range with nothing sent; the alarm acknowledgements as the module's output command words,
// an acknowledgement out of range and the erase without the family's command sequence
// refused unsent.
TEST_F(ZT432Class, ZT420TypesLoggingAndAcknowledgements) {
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    module_.model = 420;
    auto &in = module_.input_registers;
    in[0] = ZT420_MODEL, in[1] = 0x0203, in[2] = 77;
    start(zt420_device_query, "ZT420", &pair);
    device_->auto_sync_clock = 0;
    ASSERT_EQ(poll(), 0);
    const uint8_t w = VQXS_RIGHT_CONFIGURE, op = VQXS_RIGHT_OPERATE;
    auto writes = [this] { return module_.count(0x06) + module_.count(0x10); };

    zt420_input_types_t types{};
    types.kind[0] = 6;
    types.kind[1] = 11, types.pa_unit[1] = 1;
    types.binary[2] = 1;
    types.kind[3] = 12;
    const std::string types_bytes = zt432cls_encode(vqxc_zt420_input_types_serialize, types, 1);
    ASSERT_EQ(types_bytes.size(), 24u);
    ASSERT_EQ(function(VQXC_ZT420_FUNC_SET_TYPES, types_bytes, w), 0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.registers[4001], 4); // kind 11 in pascals
        EXPECT_EQ(module_.registers[4002], 8); // contact input
    }
    std::string back;
    ASSERT_EQ(function(VQXC_ZT420_FUNC_GET_TYPES, "", VQXS_RIGHT_READ, &back), 0);
    EXPECT_EQ(back, types_bytes);

    zt420_log_settings_t log{};
    log.interval = 10;
    log.block_when_full = 1;
    log.input[1].channel[2] = {5, 1};
    log.input[7].channel[7] = {2, 0};
    const std::string log_bytes = zt432cls_encode(vqxc_zt420_log_settings_serialize, log, 1);
    ASSERT_EQ(function(VQXC_ZT420_FUNC_SET_LOGGING, log_bytes, w), 0);
    ASSERT_EQ(function(VQXC_ZT420_FUNC_GET_LOGGING, "", VQXS_RIGHT_READ, &back), 0);
    zt420_log_settings_t read{};
    ASSERT_EQ(zt432cls_decode(vqxc_zt420_log_settings_serialize, back, &read, 1), 0);
    EXPECT_EQ(read.interval, 10);
    EXPECT_EQ(read.block_when_full, 1);
    EXPECT_EQ(read.input[1].channel[2].mode, 5);
    EXPECT_EQ(read.input[1].channel[2].enabled, 1);
    EXPECT_EQ(read.input[7].channel[7].mode, 2);

    ASSERT_EQ(function(VQXC_ZT420_FUNC_ACK_ALL, "", op), 0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.registers[94], 0x0200);
    }
    zt420_alarm_ack_t ack{3, 5};
    ASSERT_EQ(function(VQXC_ZT420_FUNC_ACK_ONE,
                       zt432cls_encode(vqxc_zt420_alarm_ack_serialize, ack, 1), op),
              0);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(module_.registers[94], 3 * 8 + 5);
    }

    // Refusals: nothing reaches the module.
    zt420_input_types_t bad_kind = types;
    bad_kind.kind[5] = 8;
    zt420_input_types_t bad_flag = types;
    bad_flag.binary[6] = 2;
    zt420_log_settings_t long_interval = log;
    long_interval.interval = 1441;
    zt420_log_settings_t bad_mode = log;
    bad_mode.input[0].channel[0].mode = 8;
    zt420_alarm_ack_t acks[] = {{8, 0}, {0, 8}};
    struct refusal {
        const char *what;
        int32_t function;
        std::string request;
        uint8_t rights;
        int rc;
    };
    const refusal cases[] = {
        {"type kind", VQXC_ZT420_FUNC_SET_TYPES,
         zt432cls_encode(vqxc_zt420_input_types_serialize, bad_kind, 1), w, VQXS_E_VQXC_DATA},
        {"type flag", VQXC_ZT420_FUNC_SET_TYPES,
         zt432cls_encode(vqxc_zt420_input_types_serialize, bad_flag, 1), w, VQXS_E_VQXC_DATA},
        {"interval", VQXC_ZT420_FUNC_SET_LOGGING,
         zt432cls_encode(vqxc_zt420_log_settings_serialize, long_interval, 1), w,
         VQXS_E_VQXC_DATA},
        {"mode", VQXC_ZT420_FUNC_SET_LOGGING,
         zt432cls_encode(vqxc_zt420_log_settings_serialize, bad_mode, 1), w, VQXS_E_VQXC_DATA},
        {"input", VQXC_ZT420_FUNC_ACK_ONE,
         zt432cls_encode(vqxc_zt420_alarm_ack_serialize, acks[0], 1), op, VQXS_E_VQXC_DATA},
        {"parameter", VQXC_ZT420_FUNC_ACK_ONE,
         zt432cls_encode(vqxc_zt420_alarm_ack_serialize, acks[1], 1), op, VQXS_E_VQXC_DATA},
        {"rights", VQXC_ZT420_FUNC_ACK_ALL, "", VQXS_RIGHT_READ, VQXS_E_ACCESS_DENIED},
        {"types rights", VQXC_ZT420_FUNC_SET_TYPES, types_bytes, op, VQXS_E_ACCESS_DENIED},
    };
    for (const refusal &c : cases) {
        const int before = writes();
        EXPECT_EQ(function(c.function, c.request, c.rights), c.rc) << c.what;
        EXPECT_EQ(writes(), before) << c.what;
    }
    // No keys directory: the erase has no command sequence and sends nothing.
    const int before = writes();
    EXPECT_NE(function(VQXC_ZT420_FUNC_ERASE, "", w), 0);
    EXPECT_EQ(writes(), before);
}

// A ZT420 input whose sensor goes missing raises its input's event (id n, parameter 0), and
// clears it when the sensor answers again; an input that never had a sensor raises nothing.
TEST_F(ZT432Class, ZT420MissingSensorRaisesItsInputsEvent) {
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    module_.model = 420;
    auto &in = module_.input_registers;
    in[0] = ZT420_MODEL, in[1] = 0x0203, in[2] = 77;
    in[500] = 1, in[501] = 0x0003, in[502] = 0x0777, in[504] = 1; // input 5: a ZT-652
    start(zt420_device_query, "ZT420", &pair);
    device_->auto_sync_clock = 0;
    ASSERT_EQ(poll(), 0);
    // Only the module's events after the first poll (which reports the communication).
    const size_t base = events().size();
    auto since = [this, base] {
        auto all = events();
        return std::vector<zt432cls_event>(all.begin() + long(base), all.end());
    };
    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.input_registers[500] = 0; // the sensor no longer answers
    }
    ASSERT_EQ(poll(), 0);
    auto raised = since();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].id, 4);
    EXPECT_EQ(raised[0].param, 0);
    EXPECT_EQ(raised[0].state, 1);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(since().size(), 1u); // no change, no event
    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.input_registers[500] = 1;
    }
    ASSERT_EQ(poll(), 0);
    raised = since();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].id, 4);
    EXPECT_EQ(raised[1].state, 0);
}

// The ZT420's diagnostic data: the whole memory image, the alarm
// switch and tables at their holding registers' places and the regulation words, through the
// shared codec into a caller's image.
TEST_F(ZT432Class, ZT420DiagnosticData) {
    module_.model = 420;
    auto &in = module_.input_registers;
    in[0] = ZT420_MODEL, in[1] = 0x0203, in[2] = 77;
    module_.registers[3000] = 1;
    module_.registers[3004 + 7 * ZT420_ALARM_REGISTERS + 71] = 0x3171;
    module_.registers[2025] = 0x2025;
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    start(zt420_device_query, "ZT420", &pair);
    device_->auto_sync_clock = 0;
    // Page 5 holds bytes 0x01, k mod 256 (its first byte 1: a page in use); the others zeros.
    for (uint16_t p = 0; p < 124; ++p)
        for (uint16_t reg = 0; reg < 2048; reg += 124) {
            std::vector<uint16_t> regs;
            for (uint16_t k = reg; k < reg + 124 && k < 2048; ++k)
                regs.push_back(p == 5 ? uint16_t(0x0100 | (k & 0xFF)) : 0);
            server_->slave().set_file_record(p, reg, regs);
        }
    ASSERT_EQ(poll(), 0);
    std::string out;
    ASSERT_EQ(function(VQXC_ZT420_FUNC_DIAGNOSTIC, "", VQXS_RIGHT_READ, &out), 0);
    ASSERT_EQ(out.size(), size_t(VQXC_ZT420_IMAGE_BYTES) + 2 * (580 + 26));
    zt420_diagnostic_t d;
    d.image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
    ASSERT_EQ(zt432cls_decode(vqxc_zt420_diagnostic_serialize, out, &d, 1), 0);
    EXPECT_EQ(d.image[5 * 4096 + 0], 0x01);
    EXPECT_EQ(d.image[5 * 4096 + 3], 0x01);
    EXPECT_EQ(d.image[5 * 4096 + 2 * 2047 + 1], 0xFF);
    EXPECT_EQ(d.alarm_words[0], 1);
    EXPECT_EQ(d.alarm_words[1], 0);
    EXPECT_EQ(d.alarm_words[4 + 7 * ZT420_ALARM_REGISTERS + 71], 0x3171);
    EXPECT_EQ(d.regulation_words[25], 0x2025);
    // A cut answer leaves the caller's record as it was; no image to decode into is refused.
    EXPECT_NE(zt432cls_decode(vqxc_zt420_diagnostic_serialize, out.substr(0, 1000), &d, 1), 0);
    EXPECT_EQ(d.alarm_words[0], 1);
    zt420_diagnostic_t none;
    EXPECT_NE(zt432cls_decode(vqxc_zt420_diagnostic_serialize, out, &none, 1), 0);
}

// The ZT691 (a row of the small instruments' skeleton) on the libmodbus slave over Modbus TCP:
// its reading is the record, equal through the shared codec; another model's code is refused.
TEST_F(ZT432Class, ZT691ReadingIsTheRecord) {
    ASSERT_NO_FATAL_FAILURE(vqx_test::expect_instrument_registered(&zt691_instrument_class));
    vqx_test::modbus_slave slave{4};
    slave.set_input(0, 0x0691);
    slave.set_input(2, 321);    // serial
    slave.set_input(42, 0x0203); // version 2.3
    slave.set_input(98, 0x34), slave.set_input(99, 0x12);
    slave.set_input(100, 10132); // 1013.2 hPa
    ASSERT_EQ(0, slave.start_tcp()) << slave.error();
    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave.port());
    ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "modbus_address", 4), 0);
    comm_device_init(&dev_);
    ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
    opened_ = true;
    device_ = std::make_unique<vqxs::device>(zt691_device_query, 9, nullptr, nullptr, nullptr,
                                             "Baro", "ZT691");
    ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "ZT691", &tree_, path.c_str()), 0);
    ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    ASSERT_EQ(poll(), 0);
    zt691_values_t v{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, vqxc_zt691_data_serialize, 1, &v), 0);
    EXPECT_EQ(v.a, 321);
    EXPECT_EQ(v.b, 2);
    EXPECT_EQ(v.c, 3);
    EXPECT_EQ(v.d, 0x1234);
    EXPECT_EQ(v.e, 10132);
    const std::string raw(reinterpret_cast<const char *>(&v), sizeof v);
    EXPECT_EQ(zt432cls_encode(vqxc_zt691_data_serialize, v, 1), raw);
    slave.set_input(0, 0x0692);
    EXPECT_NE(poll(), 0);
    device_->close_driver();
    device_.reset();
    slave.stop();
}

// Requests that are wrong never reach the module: 87 (or the framework's refusal of a length
// or a right) and nothing sent.
TEST_F(ZT432Class, RefusalsSendNothing) {
    module_.format = 7;
    start();
    ASSERT_EQ(poll(), 0);
    const uint8_t w = VQXS_RIGHT_CONFIGURE;
    zt432_alarm_t alarms{};
    zt432_scaling_record_t scaling{};
    zt432_config_write_t config{};
    struct row {
        const char *what;
        int32_t code;
        std::string bytes;
        uint8_t rights;
        int expected;
    };
    zt432_alarm_t bad_input = alarms;
    bad_input.entry[4].input = 8;
    zt432_alarm_t bad_measure = alarms;
    bad_measure.entry[0].measurement = 8;
    // Output codes are single relay bits or ZT821 relays, never relay numbers.
    zt432_alarm_t bad_output = alarms;
    bad_output.entry[2].output = 3;
    zt432_alarm_t bad_output2 = alarms;
    bad_output2.entry[9].output = 0x10;
    zt432_scaling_record_t bad_decimals = scaling;
    bad_decimals.entry[3].decimals = 4;
    zt432_config_write_t open_password = config;
    std::memset(open_password.current_password, 'x', sizeof open_password.current_password);
    zt432_config_write_t open_unit = config;
    std::memset(open_unit.input_unit[7], 'u', sizeof open_unit.input_unit[7]);
    const std::string good_alarms = zt432cls_encode(vqxc_zt432_alarm_serialize, alarms, 7);
    const row rows[] = {
        {"alarm input 8", VQXC_ZT432_FUNC_SET_ALARMS,
         zt432cls_encode(vqxc_zt432_alarm_serialize, bad_input, 7), w, VQXS_E_VQXC_DATA},
        {"alarm measurement 8", VQXC_ZT432_FUNC_SET_ALARMS,
         zt432cls_encode(vqxc_zt432_alarm_serialize, bad_measure, 7), w, VQXS_E_VQXC_DATA},
        {"alarm output code 3", VQXC_ZT432_FUNC_SET_ALARMS,
         zt432cls_encode(vqxc_zt432_alarm_serialize, bad_output, 7), w, VQXS_E_VQXC_DATA},
        {"alarm output code 0x10", VQXC_ZT432_FUNC_SET_ALARMS,
         zt432cls_encode(vqxc_zt432_alarm_serialize, bad_output2, 7), w, VQXS_E_VQXC_DATA},
        {"decimals 4", VQXC_ZT432_FUNC_SET_SCALING,
         zt432cls_encode(vqxc_zt432_scaling_serialize, bad_decimals, 7), w, VQXS_E_VQXC_DATA},
        {"password without its end", VQXC_ZT432_FUNC_CONFIG,
         zt432cls_encode(vqxc_zt432_config_serialize, open_password, 7), w, VQXS_E_VQXC_DATA},
        {"unit without its end", VQXC_ZT432_FUNC_CONFIG,
         zt432cls_encode(vqxc_zt432_config_serialize, open_unit, 7), w, VQXS_E_VQXC_DATA},
        {"record one byte short", VQXC_ZT432_FUNC_SET_ALARMS, good_alarms.substr(1), w, -1},
        {"read right only", VQXC_ZT432_FUNC_SET_ALARMS, good_alarms, VQXS_RIGHT_READ,
         VQXS_E_ACCESS_DENIED},
        {"firmware without the configure right", VQXC_ZT432_FUNC_FIRMWARE, good_alarms,
         VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE, VQXS_E_ACCESS_DENIED},
        {"firmware without keys", VQXC_ZT432_FUNC_FIRMWARE, good_alarms, w, -1},
    };
    std::map<uint8_t, int> before;
    {
        std::lock_guard<std::mutex> g(module_.m);
        before = module_.counts;
    }
    for (const auto &c : rows) {
        SCOPED_TRACE(c.what);
        int rc = function(c.code, c.bytes, c.rights);
        if (c.expected == -1)
            EXPECT_NE(rc, 0);
        else
            EXPECT_EQ(rc, c.expected);
    }
    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_EQ(module_.counts, before);
    EXPECT_TRUE(module_.settings.empty());
}

// The values a poll builds carry the texts of their channel's shape (quantity, decimals, unit),
// as the K480 class describes a channel, also when the shapes alternate from poll to poll.
TEST(ZtmodValues, TextsFollowTheChannelShape) {
    struct shape {
        uint8_t decimals, unit;
        uint16_t quantity;
    };
    const shape shapes[] = {
        {0, K480_U_PPM, K480_Q_CO2},
        {1, K480_U_PERCENT, K480_Q_O2},
        {2, K480_U_PERCENT, K480_Q_O2},
        {1, K480_U_CELSIUS, K480_Q_TEMPERATURE},
        {1, K480_U_CELSIUS, uint16_t(K480_Q_TEMPERATURE | 2 << 8)},
        {3, K480_U_V, K480_Q_VOLTAGE},
    };
    for (int round = 0; round < 3; ++round) {
        for (const shape &s : shapes) {
            SCOPED_TRACE(testing::Message() << "quantity " << s.quantity << " decimals "
                                            << int(s.decimals));
            k480_channel_t channel{};
            channel.state = K480_STATE_VALID;
            channel.decimals = s.decimals;
            channel.unit = s.unit;
            channel.quantity = s.quantity;
            char base[12], info[96];
            uint16_t quantity = 0;
            k480_device_channel_var(&channel, base, sizeof base, info, sizeof info, &quantity);
            ztmod_value_t v{};
            ztmod_class_scaled_value(-5, true, s.decimals, s.unit, s.quantity, "IN3",
                                     "Wejście 3", &v);
            EXPECT_STREQ(v.info, info);
            EXPECT_EQ(v.quantity, quantity);
            EXPECT_STREQ(v.name, "IN3");
            EXPECT_STREQ(v.description, "Wejście 3");
            EXPECT_EQ(vqx::get_le32(v.cell), uint32_t(-5));
        }
    }
    // A K480 reading's channels: "<prefix>_<channel>" with the channel's own texts.
    const k480_data_t reading = vqx_test::k480_zt652(0x0652, 455, 213);
    k480_description_t desc{};
    k480_describe(&desc, &reading, false);
    ztmod_value_t values[8];
    ASSERT_EQ(ztmod_class_k480_values(reading, "IN12", "Wejście 12", values, 8), desc.count);
    for (int c = 0; c < desc.count; ++c) {
        char base[12], info[96];
        uint16_t quantity = 0;
        k480_device_channel_var(&desc.channels[c], base, sizeof base, info, sizeof info,
                                &quantity);
        EXPECT_EQ(std::string(values[c].name), std::string("IN12_") + base);
        EXPECT_STREQ(values[c].info, info);
    }
    // Input names as the table makes them and past its end.
    for (const int n : {1, 12, 32, 33, 140}) {
        char name[16], description[24];
        ztmod_class_input_texts(n, name, description);
        EXPECT_EQ(std::string(name), "IN" + std::to_string(n));
        EXPECT_EQ(std::string(description), "Wejście " + std::to_string(n));
    }
}

} // namespace

namespace {

// A module input of a random kind: none, a K480 reading of a random kind and contents, or a
// raw value of one of the kinds the modules report.
void ztmod_random_input(zt432_input_t *in, uint32_t (*next)()) {
    *in = {};
    switch (next() % 4) {
    case 0: in->kind = ZT432_KIND_NONE; break;
    case 1: {
        in->kind = ZT432_KIND_K480;
        auto *bytes = reinterpret_cast<uint8_t *>(&in->k480) + sizeof in->k480.kind;
        for (size_t i = 0; i < sizeof in->k480 - sizeof in->k480.kind; ++i)
            bytes[i] = uint8_t(next());
        in->k480.kind = next() % 2 == 0 ? 6 : 2 + next() % 32;
        break;
    }
    default: {
        const uint8_t kinds[] = {1, 2, 6, 7, 8};
        in->kind = kinds[next() % 5];
        in->value8 = uint8_t(next());
        in->value16 = uint16_t(next());
        in->value32 = next();
        break;
    }
    }
}

// The values of module inputs as a class would build them on the stack: a K480 input's
// channels "IN<n>_<channel>", another input's raw value "IN<n>" by its kind.
int ztmod_input_values(const zt432_input_t *inputs, int count, ztmod_value_t *out, int room) {
    int n = 0;
    for (int i = 0; i < count && n < room; ++i) {
        const zt432_input_t &in = inputs[i];
        if (in.kind == ZT432_KIND_NONE) continue;
        char name[16], description[24];
        ztmod_class_input_texts(i + 1, name, description);
        if (in.kind == ZT432_KIND_K480) {
            n += ztmod_class_k480_values(in.k480, name, description, out + n, room - n);
            continue;
        }
        const int32_t value = in.kind == 6 || in.kind == 7 ? int32_t(in.value8)
                              : in.kind == 8               ? int32_t(in.value32)
                                                           : int32_t(in.value16);
        ztmod_class_raw_value(value, true, name, description, &out[n++]);
    }
    return n;
}

uint32_t g_ztmod_seed = 12345;
uint32_t ztmod_next() {
    g_ztmod_seed = g_ztmod_seed * 1103515245u + 12345u;
    return g_ztmod_seed >> 8;
}

} // namespace

// The values a poll writes in place into the kept values equal those made afresh, poll after
// poll, while inputs change kind, K480 readings change kind and channels, and values and
// validity change: a slot keeps its texts only while its shape stays. The values past the
// kept maximum are left out as the stack builders leave them.
TEST(ZtmodValues, WrittenInPlaceEqualMadeAfresh) {
    ztmod_class_state_t state{};
    zt432_input_t inputs[8]{};
    for (auto &in : inputs) ztmod_random_input(&in, ztmod_next);
    struct scaled_shape {
        uint8_t decimals, unit;
        uint16_t quantity;
    };
    const scaled_shape shapes[] = {{0, K480_U_PPM, K480_Q_CO2},
                                   {1, K480_U_PERCENT, K480_Q_O2},
                                   {2, K480_U_PERCENT, K480_Q_O2},
                                   {3, K480_U_V, K480_Q_VOLTAGE}};
    int shape_of[4] = {0, 1, 2, 3};
    int full = 0;
    for (int poll = 0; poll < 400; ++poll) {
        SCOPED_TRACE(testing::Message() << "poll " << poll);
        // About one input in four and one scaled value in four change their kind or shape.
        for (auto &in : inputs) {
            if (ztmod_next() % 4 == 0) {
                ztmod_random_input(&in, ztmod_next);
            } else {
                in.value16 = uint16_t(ztmod_next());
                if (in.kind == ZT432_KIND_K480 && in.k480.kind == 6)
                    in.k480.k6.value1 = uint16_t(ztmod_next() % 1000);
            }
        }
        for (int &s : shape_of)
            if (ztmod_next() % 4 == 0) s = int(ztmod_next() % 4);
        // Inputs 9.. carry scaled values; a few polls also add the inputs of a second set,
        // past the kept maximum.
        const int sets = ztmod_next() % 8 == 0 ? 16 : 1;
        ztmod_value_t expected[ZTMOD_CLASS_VALUES_MAX];
        int n = 0;
        for (int set = 0; set < sets; ++set)
            n += ztmod_input_values(inputs, 8, expected + n, ZTMOD_CLASS_VALUES_MAX - n);
        const int32_t value = int32_t(ztmod_next() % 20000) - 10000;
        const bool valid = ztmod_next() % 3 != 0;
        for (int i = 0; i < 4 && n < ZTMOD_CLASS_VALUES_MAX; ++i) {
            const scaled_shape &s = shapes[shape_of[i]];
            char name[16], description[24];
            ztmod_class_input_texts(9 + i, name, description);
            ztmod_class_scaled_value(value + i, valid, s.decimals, s.unit, s.quantity, name,
                                     description, &expected[n++]);
        }
        ztmod_class_values_t values(&state);
        for (int set = 0; set < sets; ++set) values.inputs(inputs, 8);
        for (int i = 0; i < 4; ++i) {
            const scaled_shape &s = shapes[shape_of[i]];
            values.scaled(9 + i, value + i, valid, s.decimals, s.unit, s.quantity);
        }
        values.keep(true);
        ASSERT_EQ(state.count, n);
        if (n == ZTMOD_CLASS_VALUES_MAX) ++full;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "value " << i << " " << expected[i].name);
            EXPECT_STREQ(state.values[i].name, expected[i].name);
            EXPECT_STREQ(state.values[i].info, expected[i].info);
            EXPECT_STREQ(state.values[i].description, expected[i].description);
            EXPECT_EQ(state.values[i].quantity, expected[i].quantity);
            EXPECT_EQ(state.values[i].valid, expected[i].valid);
            ASSERT_EQ(std::memcmp(state.values[i].cell, expected[i].cell, 5), 0);
        }
        EXPECT_EQ(state.valid, 1);
        EXPECT_EQ(state.identified, 1);
    }
    EXPECT_GT(full, 0);
}

namespace {

// A variables table as the engine's keeps it, as far as the classes see it: a variable per
// path, its slot pointing at it, its info replaced when one is given.
struct ztmod_fake_var {
    std::string info;
    int32_t value = 0;
    bool valid = false;
    int infos = 0; // how many stores gave an info text
};
std::map<std::string, ztmod_fake_var> g_ztmod_vars;

int ztmod_fake_set(vqxs_vars_t *, void **slot, uint32_t, const char *path, const char *,
                   uint16_t, const char *info, const void *value, bool valid) {
    ztmod_fake_var *v = slot != nullptr ? static_cast<ztmod_fake_var *>(*slot) : nullptr;
    if (v == nullptr) v = &g_ztmod_vars[path];
    if (slot != nullptr) *slot = v;
    if (info != nullptr) v->info = info, ++v->infos;
    if (v->info.empty()) return VQXS_E_INTERNAL; // made without its info
    v->valid = valid;
    if (valid) v->value = int32_t(vqx::get_le32(static_cast<const uint8_t *>(value)));
    return 0;
}
int ztmod_fake_group(vqxs_vars_t *, void *, const char *, const char *, uint16_t) { return 0; }
const vqxs_device_var_ops_t k_ztmod_fake_ops = {ztmod_fake_set, nullptr, ztmod_fake_group,
                                                nullptr};

// The ZT436's driver as a stand-in answering the status it is given.
zt436_status_t g_ztmod_status{};
int ztmod_stub_call(void *, dev_driver_request_t *r) {
    if (r->code == ZT436_REQ_IDENTIFY) {
        *static_cast<zt436_ident_t *>(r->param2) = {};
        return 0;
    }
    if (r->code == ZT436_REQ_STATUS) {
        *static_cast<zt436_status_t *>(r->param2) = g_ztmod_status;
        return 0;
    }
    return VQXS_E_NOT_SUPPORTED;
}
int ztmod_stub_open(void *, const dev_driver_open_t *) { return 0; }
const dev_driver_t k_ztmod_stub = {.open = ztmod_stub_open, .call = ztmod_stub_call};
int ztmod_stub_zt436(vqxs_device_t *device, int32_t code, void *arg) {
    const int rc = zt436_device_query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &k_ztmod_stub;
    return rc;
}

} // namespace

// A module whose inputs change (a sensor of another kind on an input, an input turned off)
// publishes each value under its own name with its own info: a slot whose value now has
// another name takes the variable of that name, and the variable of the old name is not
// given the new value. Unchanged texts are not given again.
TEST(ZtmodValues, PublishedUnderTheirNames) {
    g_ztmod_vars.clear();
    vqxs_device_set_var_ops(&k_ztmod_fake_ops);
    vqx_test::stand_in_rig rig;
    ASSERT_TRUE(rig.ok);
    access_queue_t &queue = rig.queue;
    access_request_t &node = rig.node;
    cfg_node_t &tree = rig.tree;
    {
        vqxs::device device(ztmod_stub_zt436, 1, nullptr, nullptr, nullptr, "m", "ZT436");
        vqxs_device_attach_t attach{};
        attach.queue = &queue;
        attach.node = &node;
        device.attach(&attach);
        vqxs_device_config_t config{"ZT436", &tree, "device/1", nullptr, ""};
        ASSERT_EQ(device.query(VQXS_QUERY_CONFIG, &config), 0);
        auto cycle = [&] {
            vqxs_device_poll_t p{};
            p.queue = &queue;
            p.node = &node;
            vqxs_device_request_init(&p.request, &device, 0, nullptr, nullptr);
            ASSERT_EQ(device.query(VQXS_QUERY_POLL, &p), 0);
            ASSERT_EQ(device.query(VQXS_QUERY_VARS, nullptr), 0);
        };
        const k480_data_t sensor = vqx_test::k480_zt652(0x0436, 455, 213);
        k480_description_t desc{};
        k480_describe(&desc, &sensor, false);
        ASSERT_GE(desc.count, 2);
        char base[12], info[96];
        uint16_t quantity = 0;
        k480_device_channel_var(&desc.channels[0], base, sizeof base, info, sizeof info,
                                &quantity);
        const std::string first = std::string("m/IN1_") + base;

        // Input 1 a raw value, input 2 the sensor.
        g_ztmod_status = {};
        g_ztmod_status.inputs[0].kind = 1;
        g_ztmod_status.inputs[0].value16 = 300;
        g_ztmod_status.inputs[1].kind = ZT432_KIND_K480;
        g_ztmod_status.inputs[1].k480 = sensor;
        cycle();
        ASSERT_EQ(g_ztmod_vars.count("m/IN1"), 1u);
        EXPECT_EQ(g_ztmod_vars["m/IN1"].value, 300);
        const std::string raw_info = g_ztmod_vars["m/IN1"].info;
        ASSERT_EQ(g_ztmod_vars.count(std::string("m/IN2_") + base), 1u);
        // Again: the same texts are not given again, the values are.
        g_ztmod_status.inputs[0].value16 = 301;
        cycle();
        EXPECT_EQ(g_ztmod_vars["m/IN1"].value, 301);
        EXPECT_EQ(g_ztmod_vars["m/IN1"].infos, 1);

        // The sensor moves to input 1, input 2 is turned off.
        g_ztmod_status.inputs[0].kind = ZT432_KIND_K480;
        g_ztmod_status.inputs[0].k480 = sensor;
        g_ztmod_status.inputs[1] = {};
        cycle();
        EXPECT_EQ(g_ztmod_vars["m/IN1"].value, 301); // not given the sensor's value
        EXPECT_EQ(g_ztmod_vars["m/IN1"].info, raw_info);
        ASSERT_EQ(g_ztmod_vars.count(first), 1u);
        EXPECT_EQ(g_ztmod_vars[first].info, info);
        EXPECT_EQ(g_ztmod_vars[first].value, desc.channels[0].value);
        EXPECT_TRUE(g_ztmod_vars[first].valid);
        // And back: the slot takes the old variable again, with its own info.
        g_ztmod_status.inputs[0] = {};
        g_ztmod_status.inputs[0].kind = 1;
        g_ztmod_status.inputs[0].value16 = 302;
        cycle();
        EXPECT_EQ(g_ztmod_vars["m/IN1"].value, 302);
        EXPECT_EQ(g_ztmod_vars["m/IN1"].info, raw_info);
        EXPECT_EQ(g_ztmod_vars[first].value, desc.channels[0].value);
        device.query(VQXS_QUERY_STOP, nullptr);
        device.close_driver();
    }
    vqxs_device_set_var_ops(nullptr);
    cfg_destroy(&tree);
    access_request_destroy(&node);
    access_queue_destroy(&queue);
}

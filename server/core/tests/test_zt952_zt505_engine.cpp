// The ZT952 dust meter and the ZT505 Bluetooth LE sensors end to end. A ZT952 device on a
// "usb:" path talks to the emulated meter (tests: server/drivers/ztdp/tests/zt952_emu.h)
// through a libusb function table that stands where the library would be (no USB device can be
// emulated on a build machine), so the engine's own USB transport carries the packets: the
// meter is identified, its PM values are variables and logged, its settings and test outputs
// are read and written through device functions, a firmware image goes to it in 256-byte
// chunks with the administer right only, and once the meter answers again after the load its
// configuration is migrated. Two ZT505 devices on "ble:" paths read a recording played by the
// Bluetooth LE service's replay back end, each its own sensor's advertisements: their readings
// are current data, variables and logged series.
#include <libusb-1.0/libusb.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../drivers/ztdp/tests/zt952_emu.h"
#include "common/byteorder.h"
#include "common/comm/usb.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "records/zt505_record.h"
#include "records/zt952_record.h"
#include "zt505/zt505.h"

namespace {

// ---- the meter behind libusb ----

zt952_emu::meter *g_zt952eng_meter = nullptr;
uint8_t g_zt952eng_device; // the one device's identity for libusb

int zt952eng_init(libusb_context **c) {
    *c = nullptr;
    return 0;
}
void zt952eng_exit(libusb_context *) {}
const libusb_version *zt952eng_version() { return nullptr; }
int zt952eng_has_cap(uint32_t) { return 1; }
ssize_t zt952eng_list(libusb_context *, libusb_device ***list) {
    auto **l = new libusb_device *[2];
    l[0] = reinterpret_cast<libusb_device *>(&g_zt952eng_device);
    l[1] = nullptr;
    *list = l;
    return 1;
}
void zt952eng_free_list(libusb_device **l, int) { delete[] l; }
uint8_t zt952eng_bus(libusb_device *) { return 1; }
uint8_t zt952eng_port(libusb_device *) { return 1; }
uint8_t zt952eng_addr(libusb_device *) { return 9; }
int zt952eng_desc(libusb_device *, libusb_device_descriptor *out) {
    std::memset(out, 0, sizeof *out);
    out->idVendor = 0x16D0;
    out->idProduct = 0x0E91;
    out->iManufacturer = 1;
    out->iProduct = 2;
    out->iSerialNumber = 3;
    return 0;
}
int zt952eng_open(libusb_device *d, libusb_device_handle **h) {
    *h = reinterpret_cast<libusb_device_handle *>(d);
    return 0;
}
void zt952eng_close(libusb_device_handle *) {}
int zt952eng_zero(libusb_device_handle *, int) { return 0; }
int zt952eng_reset(libusb_device_handle *) { return 0; }
int zt952eng_string(libusb_device_handle *, uint8_t index, unsigned char *data, int length) {
    const char *s = index == 1 ? "TOVRAN" : index == 2 ? "ZT-952" : "00952001";
    const int n = std::min<int>(int(std::strlen(s)), length);
    std::memcpy(data, s, size_t(n));
    return n;
}
// OUT: a request for the meter; IN: its next answer, waited for a while.
int zt952eng_bulk(libusb_device_handle *, unsigned char ep, unsigned char *data, int length,
                  int *done, unsigned int timeout) {
    zt952_emu::meter *m = g_zt952eng_meter;
    if (!(ep & 0x80)) {
        m->handle(data, uint32_t(length));
        *done = length;
        return 0;
    }
    std::unique_lock<std::mutex> lock(m->m);
    m->cv.wait_for(lock, std::chrono::milliseconds(std::min(timeout, 100u)),
                   [m] { return !m->answers.empty(); });
    if (m->answers.empty()) {
        *done = 0;
        return LIBUSB_ERROR_TIMEOUT;
    }
    zt952_emu::bytes a = std::move(m->answers.front());
    m->answers.pop_front();
    *done = std::min<int>(length, int(a.size()));
    std::memcpy(data, a.data(), size_t(*done));
    return 0;
}

sys_libusb_api_t zt952eng_api() {
    void *fns[] = {
        (void *)zt952eng_init,  (void *)zt952eng_exit,   (void *)zt952eng_version,
        (void *)zt952eng_has_cap, (void *)zt952eng_list, (void *)zt952eng_free_list,
        (void *)zt952eng_bus,   (void *)zt952eng_port,   (void *)zt952eng_addr,
        (void *)zt952eng_desc,  (void *)zt952eng_open,   (void *)zt952eng_close,
        (void *)zt952eng_zero,  (void *)zt952eng_zero,   (void *)zt952eng_zero,
        (void *)zt952eng_zero,  (void *)zt952eng_reset,  (void *)zt952eng_string,
        (void *)zt952eng_bulk,
    };
    static_assert(sizeof fns / sizeof fns[0] == SYS_LIBUSB_FUNCTION_COUNT);
    sys_libusb_api_t api;
    std::memcpy(api.fn, fns, sizeof fns);
    return api;
}

// A raw block in or out of a device function.
struct zt952eng_block {
    std::vector<uint8_t> bytes;
};
int zt952eng_block_codec(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<zt952eng_block *>(record);
    return pbuf_field_bytes(pb, mode, r->bytes.data(), uint32_t(r->bytes.size()), size);
}

class Zt952Engine : public logger_engine::fixture {
  protected:
    void SetUp() override {
        g_zt952eng_meter = &meter_;
        api_ = zt952eng_api();
        sys_libusb_set_api_for_tests(&api_);
        fixture::SetUp();
    }
    void TearDown() override {
        fixture::TearDown();
        sys_libusb_set_api_for_tests(nullptr);
        g_zt952eng_meter = nullptr;
    }
    std::string device_path() override { return "usb:00952001"; }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"user/2", "login", "ada"},
            {"user/2", "rights", "a"},
            {"device/1", "type", "ZT952"},
            {"device/1", "name", "Meter"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1", "user/2"});
    }
    bool record(vqxs_zt952_data_t *out) {
        return site_record(out, vqxs_zt952_data_serialize, VQXS_ZT952_RECORD_VERSION);
    }
    uint32_t call(vqx_test::vqx_client *client, uint32_t code, std::vector<uint8_t> in,
                  std::string *reply = nullptr) {
        zt952eng_block block{std::move(in)};
        return function(client, code, block.bytes.empty() ? nullptr : zt952eng_block_codec,
                        &block, reply);
    }
    std::vector<uint8_t> set_cfg_data() {
        std::lock_guard<std::mutex> lock(meter_.m);
        return meter_.last_set_cfg;
    }
    zt952_emu::meter meter_;
    sys_libusb_api_t api_{};
};

TEST_F(Zt952Engine, IdentifiedConfiguredTestedUpdatedAndMigrated) {
    // Identified and read: the record carries information, status and configuration.
    int32_t pm25 = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(*srv_, "Meter/PM2.5", &pm25) && pm25 == 25; }));
    int32_t pm10 = 0;
    EXPECT_TRUE(engine_test::var_value(*srv_, "Meter/PM10", &pm10));
    EXPECT_EQ(40, pm10);
    vqxs_zt952_data_t data{};
    ASSERT_TRUE(record(&data));
    EXPECT_EQ(0x00952001u, vqx::get_le32(data.info + 4));
    EXPECT_EQ(3u, vqx::get_le32(data.info + 56)); // the level in use
    EXPECT_EQ(25, int16_t(vqx::get_le16(data.status + 36)));

    // Settings read and written (80 bytes); the test outputs written and read (24 bytes).
    std::string reply;
    ASSERT_EQ(0u, call(client_.get(), 4, {}, &reply));
    ASSERT_EQ(4u + 80u, reply.size());
    std::vector<uint8_t> cfg(reply.begin() + 4, reply.end());
    vqx::put_le16(cfg.data() + 64, 0x1234);
    ASSERT_EQ(0u, call(client_.get(), 5, cfg));
    std::vector<uint8_t> sent = set_cfg_data();
    ASSERT_EQ(8u + 76u, sent.size());
    EXPECT_EQ(0x1234, vqx::get_le16(sent.data() + 8 + 52 + 2 + 6)); // the fourth u16 value
    std::vector<uint8_t> test(24, 0);
    test[0] = 1, test[8] = 1, test[20] = 1;
    ASSERT_EQ(0u, call(client_.get(), 7, test));
    ASSERT_EQ(0u, call(client_.get(), 6, {}, &reply));
    ASSERT_EQ(4u + 24u, reply.size());
    EXPECT_EQ(1, uint8_t(reply[4 + 8]));
    EXPECT_EQ(0, uint8_t(reply[4 + 4]));

    // A 600-byte image: refused without the administer right, sent in 256, 256 and 88 bytes.
    std::vector<uint8_t> image(4 + 600);
    vqx::put_be32(image.data(), 600);
    for (size_t i = 4; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    EXPECT_NE(0u, call(client_.get(), 2, image));
    auto admin = engine_test::logged_in(ports_[0], "ada");
    ASSERT_EQ(0u, call(admin.get(), 2, image));
    {
        std::lock_guard<std::mutex> lock(meter_.m);
        ASSERT_EQ(4u, meter_.fw_chunks.size());
        EXPECT_EQ(12u + 256u, meter_.fw_chunks[0].size());
        EXPECT_EQ(12u + 88u, meter_.fw_chunks[2].size());
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 4, image.end()), meter_.image);
        meter_.last_set_cfg.clear();
        // The meter restarts with its new firmware: the next requests go unanswered.
        meter_.drop = 4;
    }
    // Once it answers again it is identified again and its configuration migrated (1.2 to
    // 1.4: mode 2 written).
    ASSERT_TRUE(vqx_test::wait_until([&] { return !set_cfg_data().empty(); }));
    sent = set_cfg_data();
    ASSERT_EQ(8u + 76u, sent.size());
    EXPECT_EQ(2, sent[8 + 52]);

    stop();
    EXPECT_GT(rows_in(2, "Lab/Meter/PM2.5"), 0);
}

// ---- ZT505 sensors from a recording ----

std::string zt505eng_hex(const std::vector<uint8_t> &b) {
    std::string s;
    char two[3];
    for (uint8_t c : b) std::snprintf(two, sizeof two, "%02x", c), s += two;
    return s;
}

std::vector<uint8_t> zt505eng_scan(uint32_t serial, uint16_t model, uint8_t mode, int16_t t,
                                   int16_t h) {
    std::vector<uint8_t> d = {20, 0x16, 0xFF, 0xCB, 0x11, uint8_t(model >> 8), uint8_t(model),
                              0x12};
    for (int i = 3; i >= 0; --i) d.push_back(uint8_t(serial >> (8 * i)));
    d.push_back(90);
    d.push_back(mode);
    d.push_back(uint8_t(uint16_t(t) >> 8)), d.push_back(uint8_t(t));
    d.push_back(uint8_t(uint16_t(h) >> 8)), d.push_back(uint8_t(h));
    d.push_back(0), d.push_back(0), d.push_back(0);
    return d;
}

std::vector<uint8_t> zt505eng_name(const std::string &name) {
    std::vector<uint8_t> d = {2, 0x01, 6, uint8_t(name.size() + 1), 0x08};
    d.insert(d.end(), name.begin(), name.end());
    return d;
}

class Zt505Engine : public logger_engine::fixture {
  protected:
    void SetUp() override {
        recording_ = (home_.root() / "zt505.txt").string();
        {
            std::ofstream out(recording_);
            // Every second for a minute, after the devices listen.
            for (int k = 0; k < 60; ++k) {
                const int at = 1500 + 1000 * k;
                out << at << " C4:7C:8D:6A:11:01 4 -60 "
                    << zt505eng_hex(zt505eng_scan(0x0050A101, 0x3903, 4, 2155, 4567)) << "\n"
                    << at << " C4:7C:8D:6A:11:02 4 -72 "
                    << zt505eng_hex(zt505eng_scan(0x0050A102, 0x3A01, 2, -2154, 0)) << "\n"
                    << at + 100 << " C4:7C:8D:6A:11:01 0 -60 "
                    << zt505eng_hex(zt505eng_name("Cold room")) << "\n"
                    << at + 100 << " C4:7C:8D:6A:11:02 0 -72 "
                    << zt505eng_hex(zt505eng_name("Freezer")) << "\n";
            }
        }
        ::setenv("VQX_BLE_BACKEND", ("replay:" + recording_).c_str(), 1);
        fixture::SetUp();
    }
    void TearDown() override {
        fixture::TearDown();
        ::unsetenv("VQX_BLE_BACKEND");
    }
    std::string device_path() override { return "ble:"; }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},          {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},        {"device/1", "type", "ZT505"},
            {"device/1", "name", "Cold"},     {"device/1", "id", "5"},
            {"device/1", "path", "ble:"},     {"device/1", "sn", "0050A101"},
            {"device/1", "log_run", "1"},     {"device/1", "log_period", "1"},
            {"device/2", "type", "ZT505"},    {"device/2", "name", "Freezer"},
            {"device/2", "id", "6"},          {"device/2", "path", "ble:"},
            {"device/2", "sn", "0050a102"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    std::string recording_;
};

TEST_F(Zt505Engine, TwoSensorsInRangeEachDeviceItsOwn) {
    int32_t t_cold = 0, t_freezer = 0, rh = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::var_value(*srv_, "Cold/T", &t_cold) &&
               engine_test::var_value(*srv_, "Freezer/T", &t_freezer);
    }));
    EXPECT_EQ(216, t_cold);
    EXPECT_EQ(-215, t_freezer); // half away from zero below 0 °C too
    EXPECT_TRUE(engine_test::var_value(*srv_, "Cold/RH", &rh));
    EXPECT_EQ(457, rh);
    EXPECT_FALSE(engine_test::var_value(*srv_, "Freezer/RH", &rh)); // it measures none
    // The site data of both devices (a request names every device); the last entry is the
    // freezer's record.
    vqxs_zt505_data_t data{};
    vqx_test::packet rep;
    ASSERT_EQ(0, client_->request(9, 0, engine_test::site_data_request({5, 6}), &rep));
    ASSERT_EQ(0u, vqxs_packet_code(rep.header.parameter));
    ASSERT_TRUE(engine_test::closing_record(rep.data, 6, VQXS_ZT505_RECORD_VERSION,
                                            vqxs_zt505_data_serialize, &data));
    EXPECT_EQ(0x0050A102u, vqx::get_le32(data.bytes + ZT505_R_SERIAL));
    EXPECT_STREQ("Freezer", reinterpret_cast<const char *>(data.bytes + ZT505_R_NAME));
    EXPECT_EQ(-72, int16_t(vqx::get_le16(data.bytes + ZT505_R_RSSI)));
    EXPECT_EQ(ZT505_NONE, int16_t(vqx::get_le16(data.bytes + ZT505_R_HUMIDITY)));
    // Logged once a second: wait for the first log.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device();
        return d != nullptr && d->last_log_time != 0;
    }));
    stop();
    EXPECT_GT(rows_in(2, "Lab/Cold/T"), 0);
    EXPECT_GT(rows_in(2, "Lab/Cold/RH"), 0);
    EXPECT_EQ(rows_in(2, "Lab/Freezer/RH"), -1);
}

} // namespace

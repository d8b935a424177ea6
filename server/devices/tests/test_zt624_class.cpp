// The ZT624 and ZT626 classes on the controller emulator over loopback UDP, on the fake clock:
// controllers of unsupported levels polled for their identity only (gas state zero); the
// ZT626's log catch-up (one record a poll, the next poll at once only while the log advances,
// the position in per mille, a record from the future skipped); the ZT624's automatic log read
// off; a firmware command identifying the controller again at the next poll.
#include "devices/zt624.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/zt62x_group.h"
#include "modbus/modbus.h"
#include "records/device_records.h"
#include "records/zt624_record.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"
#include "vqx_test.h"
#include "zt622_images.h"
#include "zt624/zt624.h"
#include "zt624_emu.h"

namespace {

constexpr uint32_t k_zt624c_now = 1700000000;

std::mutex g_zt624c_points_m;
std::vector<std::pair<std::string, int32_t>> g_zt624c_points;
int zt624c_capture(vqxdb_t *, const char *name, const char *, const void *record) {
    std::lock_guard<std::mutex> hold(g_zt624c_points_m);
    const std::string n = name;
    g_zt624c_points.emplace_back(n.substr(n.find('/') + 1),
                          int32_t(vqx::get_le32(static_cast<const uint8_t *>(record) + 4)));
    return 0;
}

class ZT624Class : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, k_zt624c_now, 0);
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        const std::string location = "fdb:" + (dir_.path() / "cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
        vqxs_device_set_data_writer(zt624c_capture);
        std::lock_guard<std::mutex> hold(g_zt624c_points_m);
        g_zt624c_points.clear();
    }
    void TearDown() override {
        close();
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        sys_fake_clock_remove();
    }

    void start(int model, uint8_t level, uint8_t compatible = 0) {
        model_ = model;
        emu_ = std::make_unique<vqx_test::zt624_emu>(model, level, compatible, 7);
        emu_->put32(model == 626 ? 2 : 1, model == 626 ? 0 : 4, k_zt624c_now);
        ASSERT_EQ(0, emu_->start_udp()) << emu_->slave().error();
        path_ = emu_->inet_path();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "address", 7), 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        const char *type = model == 626 ? "ZT626" : "ZT624";
        device_ = std::make_unique<vqxs::device>(model == 626 ? zt626_device_query : zt624_device_query,
                                                 4, config_, nullptr, nullptr, "Komora", type);
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), type, &tree_, path_.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
        started_ = true;
        auto *ctx = static_cast<zt624_ctx_t *>(device_->driver_ctx);
        const uint32_t one = 1, ms = 50;
        ASSERT_EQ(0, dev_request_run<modbus_set_attempts_request>(modbus_driver, ctx->modbus, &one));
        ASSERT_EQ(0, dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx->modbus, &ms));
    }
    void close() {
        if (!started_) return;
        device_->close_driver();
        device_.reset();
        comm_device_destroy(&dev_);
        emu_->stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        started_ = false;
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_, config_}; }
    int poll(uint32_t *next = nullptr) { return vqx_test::device_poll(*device_, wiring(), next); }
    // The record a client decodes, and its tail.
    std::vector<uint8_t> published() {
        const vqxc_device_model_t *row = vqxc_device_model_find(model_ == 626 ? "ZT626" : "ZT624");
        std::vector<uint8_t> r(model_ == 626 ? VQXS_ZT626_RECORD_SIZE : VQXS_ZT624_RECORD_SIZE);
        EXPECT_NE(row, nullptr);
        if (row != nullptr) {
            EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, r.data()), 0);
        }
        return r;
    }
    uint16_t position() {
        const std::vector<uint8_t> r = published();
        return vqx::get_le16(r.data() + (model_ == 626 ? ZT626_CUR_TAIL : ZT624_CUR_TAIL) +
                             ZT62X_TAIL_POSITION);
    }
    int count(uint8_t function) {
        int n = 0;
        for (const auto &r : emu_->requests()) n += r.function == function;
        return n;
    }
    std::vector<std::pair<std::string, int32_t>> points() {
        std::lock_guard<std::mutex> hold(g_zt624c_points_m);
        auto p = g_zt624c_points;
        g_zt624c_points.clear();
        return p;
    }
    int raw_command(int32_t code, const std::vector<uint8_t> &bytes, uint8_t rights) {
        pbuf_t in, out;
        pbuf_init(&in);
        pbuf_init(&out);
        EXPECT_EQ(pbuf_assign(&in, bytes.data(), uint32_t(bytes.size())), 0);
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &in;
        cmd.output = &out;
        cmd.rights = rights;
        cmd.user_name = "anna";
        const int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        pbuf_free(&in);
        pbuf_free(&out);
        return rc;
    }

    int model_ = 624;
    vqx_test::temp_dir dir_{"vqx_zt624_class_"};
    std::unique_ptr<vqx_test::zt624_emu> emu_;
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_{};
    comm_device_t dev_{};
    std::unique_ptr<vqxs::device> device_;
    vqxs::config *config_ = nullptr;
    bool started_ = false;
};

TEST_F(ZT624Class, UnsupportedLevelsAreIdentifiedOnly) {
    struct row {
        int model;
        uint8_t level, compatible;
    } rows[] = {{624, 0, 0}, {624, 4, 0}, {626, 0, 0}, {626, 9, 8}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.model << " " << int(r.level));
        start(r.model, r.level, r.compatible);
        emu_->put8(r.model == 626 ? 2 : 1, r.model == 626 ? 50 : 112, 0x01); // a gas request
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(2, count(0x2B)) << "identified at every poll";
        EXPECT_EQ(0, count(100)) << "never asked for its state";
        EXPECT_EQ(0, device_->firmware_ok);
        vqxs_zt62x_gas_state_t g{};
        g.request = 9;
        ASSERT_EQ(0, device_->query(VQXS_QUERY_GAS_DATA, &g));
        EXPECT_EQ(0, g.request);
        close();
    }
    // A supported one: identified once, its state every poll.
    start(626, 9, 7);
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(1, count(0x2B));
    EXPECT_EQ(1, device_->firmware_ok);
    EXPECT_EQ(6, count(100)) << "blocks 1, 2 and 8 each poll";
}

// One record a poll into the series; the next poll at once while behind; a record from more
// than 1800 s ahead skipped; the position in per mille; 0xFFFF with the automatic read off.
TEST_F(ZT624Class, Zt626LogCatchUp) {
    start(626, 7);
    device_->auto_log_read = 1;
    const uint32_t t0 = k_zt624c_now - 600, tm = k_zt624c_now - 450, t1 = k_zt624c_now - 300, future = k_zt624c_now + 1801;
    emu_->put32(1, 129, t0);
    emu_->put32(1, 133, future);
    std::vector<uint8_t> d(ZT626_LOG_DATA, 0);
    d[4] = 3;
    d[12] = 0;
    d[13] = 215;
    emu_->add_log(t0, d);
    emu_->add_log(tm, d);
    emu_->add_log(t1, d);
    emu_->add_log(future, d);
    uint32_t next = 99;
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(0u, next) << "behind: the next poll at once";
    const auto first = points();
    ASSERT_EQ(13u, first.size()) << "one value a series";
    EXPECT_EQ(first[0], (std::pair<std::string, int32_t>{"Komora/faza", 3}));
    EXPECT_EQ(first[8], (std::pair<std::string, int32_t>{"Komora/T powietrza", 215}));
    EXPECT_EQ(t0, device_->last_log_time);
    EXPECT_EQ(0, position());
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(tm, device_->last_log_time);
    EXPECT_EQ(uint16_t(1000 * 150 / 2401), position());
    ASSERT_EQ(poll(&next), 0);
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(t1, device_->last_log_time) << "the record from the future is skipped";
    points();
    // The controller's last record never gets stored: no poll at once for it.
    ASSERT_EQ(poll(&next), 0);
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(t1, device_->last_log_time);

    // Nothing new: 1000; the automatic read off: 0xFFFF.
    emu_->put32(1, 133, t1);
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(1000u, next);
    EXPECT_EQ(1000, position());
    device_->auto_log_read = 0;
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(0xFFFF, position());
}

// The ZT624's log is not read: off whatever the device's setting; its log command refused.
TEST_F(ZT624Class, Zt624LogReadIsOff) {
    start(624, 2);
    device_->auto_log_read = 1;
    emu_->put32(1, 12, k_zt624c_now - 600);
    emu_->put32(1, 16, k_zt624c_now - 300);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(0xFFFF, position());
    EXPECT_EQ(0, published()[ZT624_CUR_TAIL + ZT62X_TAIL_AUTO_LOG]);
    EXPECT_TRUE(points().empty());
    EXPECT_NE(0, raw_command(11, {}, VQXS_RIGHT_READ));
    EXPECT_EQ(0, count(103));
}

// After a firmware command the next poll identifies the controller again.
TEST_F(ZT624Class, FirmwareIdentifiesAgain) {
    vqx_test::config_home home;
    config_ = home.cfg();
    vqx_test::zt622_firmware_keys keys(home.cfg()->settings.dir_keys);
    const uint8_t sig[4] = {'Z', '6', '2', '6'};
    std::memcpy(keys.signature, sig, 4);
    keys.put(ZT626_KEY_SIGNATURE, sig, 4);
    start(626, 7);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(1, count(0x2B));
    EXPECT_EQ(0, raw_command(2, vqx_test::zt622_main_image(keys, 512, 512), VQXS_RIGHT_CONFIGURE));
    EXPECT_EQ(6, count(65)) << "start, four pieces, end";
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(2, count(0x2B));
}

} // namespace

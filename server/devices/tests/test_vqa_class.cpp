// The VQA receiver class on its real driver (loggers made without a channel): the snapshot
// clients read, patched poll by poll with only the units that changed, is at every poll the
// whole encoding of the class's current-data record, its units the driver's records in serial
// order with the last contact (Unix seconds) in the activity's field; a unit that comes
// between two others and a unit the class hides are in it at the next poll; the cache file
// keeps the driver's activity in that field.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "base/config.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/receiver_class.h"
#include "devices/vqa.h"
#include "fake_channel.h"
#include "records/receiver_record.h"
#include "support_device_wiring.h"
#include "ztdp/vqa.h"

namespace {

constexpr uint32_t kVqaClassNow = 1797588000;

int vqacls_open(void *, const dev_driver_open_t *) { return 0; }
int vqacls_close(void *) { return 0; }
const dev_driver_t vqacls_driver = [] {
    dev_driver_t d = dev_vqa_driver;
    d.open = vqacls_open;
    d.close = vqacls_close;
    return d;
}();
const vqxs_device_query_t vqacls_query = vqx_test::class_on_driver<vqa_device_query, &vqacls_driver>;

// The decoded units of a receiver record.
struct vqacls_units {
    vqxc_receiver_data_t d{};
    vqacls_units() { list_init(&d.units, true); }
    ~vqacls_units() { vqxc_receiver_data_free(&d); }
    std::vector<const uint8_t *> all() const {
        std::vector<const uint8_t *> out;
        list_node_t *node = list_first(&d.units);
        while (node != nullptr) out.push_back(static_cast<const uint8_t *>(list_next(&d.units, &node)));
        return out;
    }
};

class VqaClass : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&vqx_test::fake_transport}));
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        sys_fake_clock_install(1000000, kVqaClassNow, 0);
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        std::string location = "fdb:" + home_.data("cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
        line_ = std::make_unique<vqx_test::channel>();
        ASSERT_EQ(line_->open("fake:vqa"), 0);
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        ASSERT_EQ(cfg_set_string_at(tree, "site", "name", "Lab"), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "name", "Rx"), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        ASSERT_NE(node, nullptr);
        device_ = std::make_unique<vqxs::device>(vqacls_query, 7, home_.cfg(), tree, node, "Rx",
                                                 "VQA");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "VQA", tree, "fake:vqa"), 0);
    }
    void TearDown() override {
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
            device_.reset();
        }
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        sys_fake_clock_remove();
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        line_.reset();
        vqx_test::fake_channel_reset();
        comm_device_library_cleanup();
    }
    vqx_test::device_wiring wiring() { return {&line_->dev, &queue_, &node_, home_.cfg()}; }
    vqa_ctx_t *ctx() { return static_cast<vqa_ctx_t *>(device_->driver_ctx); }
    // A request made for its kind, with its records' sizes.
    int call(dev_driver_request_t r) { return dev_vqa_driver.call(ctx(), &r); }
    // The snapshot, and the whole encoding of the current-data record beside it.
    void snapshot_and_whole(std::vector<uint8_t> *snapshot, std::vector<uint8_t> *whole) {
        pbuf_t pb;
        pbuf_init(&pb);
        vqxs_device_lock(device_.get());
        const pbuf_t *s = device_->snapshot();
        snapshot->assign(s->data, s->data + s->length);
        uint32_t size = 4;
        void *record = device_->data_record();
        EXPECT_EQ(0, vqxc_vqa_data_serialize(nullptr, PBUF_MODE_SIZE, record, 1, &size));
        EXPECT_EQ(0, pbuf_put_u32(&pb, size));
        EXPECT_EQ(0, vqxc_vqa_data_serialize(&pb, PBUF_MODE_ENCODE, record, 1, nullptr));
        vqxs_device_unlock(device_.get());
        whole->assign(pb.data, pb.data + pb.length);
        pbuf_free(&pb);
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqx_test::channel> line_;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(VqaClass, TheSnapshotIsTheWholeRecordAtEveryPoll) {
    const vqa_unit_layout_t &L = *vqa_model_vqa.unit;
    const uint32_t contact_at = L.class_block + vqa_device_block_contact(&vqa_model_vqa);
    // Request 5 gives a logger a record of the test's: its name, and a driver activity the
    // class has not seen (a contact now).
    auto restore = [&](uint32_t serial, const char *name) {
        vqa_logger_t l;
        l.serial = serial;
        l.record.assign(L.size, 0);
        vqx::put_le32(l.record.data(), serial);
        std::memcpy(l.record.data() + L.dev_name, name, std::strlen(name));
        vqx::put_le32(l.record.data() + L.last_activity, 4242);
        std::vector<vqa_logger_t> saved{l};
        return call(dev_request_make<vqa_restore_request>(&saved));
    };
    struct unit {
        uint32_t serial;
        uint8_t hidden;
        std::string name;
        uint32_t contact;
    };
    struct step {
        const char *what;
        std::function<int()> change;
        std::vector<unit> units;
    } steps[] = {
        {"three loggers",
         [&] {
             for (uint32_t serial : {50u, 10u, 30u})
                 if (vqa_test_client(ctx(), serial) == nullptr) return -1;
             return 0;
         },
         {{10, 0, "", 0}, {30, 0, "", 0}, {50, 0, "", 0}}},
        {"one hidden",
         [&] {
             uint32_t serial = 30;
             return call(dev_request_make<vqa_hide_request>(&serial));
         },
         {{10, 0, "", 0}, {30, 1, "", 0}, {50, 0, "", 0}}},
        {"one between two",
         [&] { return vqa_test_client(ctx(), 20) == nullptr ? -1 : 0; },
         {{10, 0, "", 0}, {20, 0, "", 0}, {30, 1, "", 0}, {50, 0, "", 0}}},
        {"the last one renamed, in contact",
         [&] { return restore(50, "Van 7"); },
         {{10, 0, "", 0}, {20, 0, "", 0}, {30, 1, "", 0}, {50, 0, "Van 7", kVqaClassNow}}},
        {"nothing",
         [] { return 0; },
         {{10, 0, "", 0}, {20, 0, "", 0}, {30, 1, "", 0}, {50, 0, "Van 7", kVqaClassNow}}},
        // Units the snapshot holds take only their changed parts.
        {"the first one hidden",
         [&] {
             uint32_t serial = 10;
             return call(dev_request_make<vqa_hide_request>(&serial));
         },
         {{10, 1, "", 0}, {20, 0, "", 0}, {30, 1, "", 0}, {50, 0, "Van 7", kVqaClassNow}}},
    };
    for (const step &s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(0, s.change());
        ASSERT_EQ(0, vqx_test::device_poll(*device_, wiring()));
        std::vector<uint8_t> snapshot, whole;
        snapshot_and_whole(&snapshot, &whole);
        EXPECT_EQ(whole, snapshot);
        vqacls_units got;
        ASSERT_EQ(0, vqx_test::device_snapshot_decode(*device_, vqxc_vqa_data_serialize, 1,
                                                      &got.d));
        const std::vector<const uint8_t *> units = got.all();
        ASSERT_EQ(s.units.size(), units.size());
        for (size_t i = 0; i < units.size(); ++i) {
            const uint8_t *u = units[i];
            SCOPED_TRACE(s.units[i].serial);
            EXPECT_EQ(s.units[i].serial, vqx::get_le32(u));
            EXPECT_EQ(s.units[i].hidden, u[L.hidden]);
            EXPECT_EQ(s.units[i].name,
                      std::string(reinterpret_cast<const char *>(u + L.dev_name)).substr(0, 16));
            EXPECT_EQ(s.units[i].contact, vqx::get_le32(u + contact_at));
            EXPECT_EQ(s.units[i].contact, vqx::get_le32(u + L.last_activity));
        }
    }
    // The cache file written at the stop keeps the driver's activity in its field (the one
    // request 5 gave back), the last contact in the class's block.
    ASSERT_EQ(0, device_->query(VQXS_QUERY_STOP, nullptr));
    std::vector<std::vector<uint8_t>> blocks;
    ASSERT_EQ(0, receiver_cache_load(device_.get(), "vqa_" + std::to_string(device_->id) + ".dat",
                                     1, L.size, &blocks));
    ASSERT_EQ(4u, blocks.size());
    const std::vector<uint8_t> &last = blocks.back();
    EXPECT_EQ(50u, vqx::get_le32(last.data()));
    EXPECT_EQ(4242u, vqx::get_le32(last.data() + L.last_activity));
    EXPECT_EQ(kVqaClassNow, vqx::get_le32(last.data() + contact_at));
}

// A client reading the poll data (command 9's copy of the snapshot) while the poll merges and
// patches it: every copy is a whole record, its units in serial order with the last contact
// in the activity's field, and the list only grows.
TEST_F(VqaClass, ClientsReadWholeRecordsWhileThePollPatches) {
    const vqa_unit_layout_t &L = *vqa_model_vqa.unit;
    const uint32_t contact_at = L.class_block + vqa_device_block_contact(&vqa_model_vqa);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> reads{0}, faults{0};
    std::thread reader([&] {
        size_t most = 0;
        while (!done.load() && reads.load() < 200000) {
            vqxs_device_poll_data_t entry{};
            pbuf_init(&entry.data);
            device_->get_poll_data(&entry, 0);
            reads++;
            if (entry.data.length == 0) {
                pbuf_free(&entry.data);
                continue;
            }
            vqacls_units got;
            uint32_t total = 0;
            bool ok = pbuf_get_u32(&entry.data, &total) == 0 && total == entry.data.length &&
                      vqxc_vqa_data_serialize(&entry.data, PBUF_MODE_DECODE, &got.d, 1,
                                              nullptr) == 0;
            const std::vector<const uint8_t *> units = got.all();
            ok = ok && units.size() >= most;
            most = std::max(most, units.size());
            for (size_t i = 0; ok && i < units.size(); ++i)
                ok = (i == 0 || vqx::get_le32(units[i - 1]) < vqx::get_le32(units[i])) &&
                     vqx::get_le32(units[i] + L.last_activity) ==
                         vqx::get_le32(units[i] + contact_at);
            if (!ok) faults++;
            pbuf_free(&entry.data);
        }
    });
    // Units come at both ends and between; each round every unit changes.
    uint32_t rounds_ok = 0;
    for (uint32_t round = 0; round < 40; ++round) {
        const uint32_t serials[] = {1000 + round, 1000 - round, 5000 + 2 * round};
        bool ok = true;
        for (uint32_t serial : serials) ok = ok && vqa_test_client(ctx(), serial) != nullptr;
        for (uint32_t serial = 1000 - round; ok && serial <= 1000 + round; ++serial)
            ok = call(dev_request_make<vqa_hide_request>(&serial)) == 0;
        ok = ok && vqx_test::device_poll(*device_, wiring()) == 0;
        if (ok) rounds_ok++;
    }
    done = true;
    reader.join();
    EXPECT_EQ(40u, rounds_ok);
    EXPECT_GT(reads.load(), 0u);
    EXPECT_EQ(0u, faults.load());
}

} // namespace

// The VQA receiver class on its real driver (loggers made without a channel): the snapshot
// clients read, whose unit bytes request 1 and the class write in place poll by poll, is at
// every poll the whole encoding of the class's current-data record and equal to one made
// afresh from the driver's records, its units in serial order with the last contact (Unix
// seconds) in the activity's field; a unit that comes between two others and a unit the class
// hides are in it at the next poll; clients reading meanwhile see whole records, never one
// without its contact; the cache file keeps the driver's activity in that field.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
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

// Change sets drawn at random, poll after poll: units that come (at either end or between),
// records renewed in some of their parts (values, device time, name, feature level), with a new
// activity (a contact) or without, units hidden, and the clock moving on. The snapshot, whose
// unit bytes request 1 and the class write in place, equals at every poll one made afresh: the
// record encoded whole from the driver's own records (a list request 1 fills anew) with the
// class's fields as they follow from the changes, the last contact (the poll's time when the
// activity changed) in its field and the activity's, and the link state by it.
TEST_F(VqaClass, TheSnapshotWrittenInPlaceEqualsOneMadeAfresh) {
    const vqa_model_t *m = &vqa_model_vqa;
    const vqa_unit_layout_t &L = *m->unit;
    const uint32_t contact_at = L.class_block + vqa_device_block_contact(m);
    const uint32_t link_at = L.class_block + vqa_positions_end(m);
    std::mt19937 random(4711);
    auto draw = [&](uint32_t n) { return uint32_t(random() % n); };
    std::map<uint32_t, uint32_t> contact; // serial: the last contact expected
    uint32_t now = kVqaClassNow, activity = 1;
    // The driver's records as request 1 hands them to a list of its own (every one copied
    // whole; after the class's poll it leaves the driver's clients as they were).
    auto driver_records = [&] {
        vqa_logger_list_t fresh;
        EXPECT_EQ(0, call(dev_request_make<vqa_data_request>(&fresh)));
        return fresh.loggers;
    };
    for (uint32_t round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        std::vector<vqa_logger_t> held = driver_records();
        std::vector<uint32_t> serials;
        for (const vqa_logger_t &l : held) serials.push_back(l.serial);
        std::vector<uint32_t> contacted;
        // Units come: three in the first round, then now and then one or two.
        const uint32_t coming = round == 0 ? 3 : draw(3) == 0 ? 1 + draw(2) : 0;
        for (uint32_t k = 0; k < coming; ++k) {
            const uint32_t serial = 1 + draw(200);
            if (contact.count(serial) != 0) continue;
            ASSERT_NE(nullptr, vqa_test_client(ctx(), serial));
            contact[serial] = 0;
        }
        // Some records renewed through request 5, from the unit as clients read it (the
        // class's block with it) and the driver's activity, or a new one.
        if (!held.empty() && round > 0) {
            vqacls_units shown;
            ASSERT_EQ(0, vqx_test::device_snapshot_decode(*device_, vqxc_vqa_data_serialize, 1,
                                                          &shown.d));
            const std::vector<const uint8_t *> units = shown.all();
            ASSERT_EQ(held.size(), units.size());
            std::vector<vqa_logger_t> renewed;
            for (size_t i = 0; i < held.size(); ++i) {
                if (draw(3) != 0) continue;
                vqa_logger_t l;
                l.serial = held[i].serial;
                l.record.assign(units[i], units[i] + L.size);
                uint8_t *u = l.record.data();
                vqx::put_le32(u + L.last_activity, vqx::get_le32(held[i].record.data() + L.last_activity));
                if (draw(2) == 0) {
                    vqx::put_le32(u + L.last_activity, 5000 + activity++);
                    contacted.push_back(l.serial);
                }
                for (uint32_t input = 0; input < m->inputs; ++input)
                    if (draw(2) == 0) vqx::put_le16(u + L.values + 2 * input, uint16_t(random()));
                if (draw(2) == 0) vqx::put_le32(u + L.time, now - draw(100));
                if (draw(4) == 0) std::snprintf(reinterpret_cast<char *>(u + L.dev_name), 16, "Van %u", draw(100));
                if (draw(4) == 0) {
                    u[L.version_valid] = 1;
                    vqx::put_le16(u + L.level, uint16_t(1 + draw(6)));
                }
                // The driver's copy of the class block may hold another contact than the
                // class's: the class's own stays.
                if (draw(4) == 0) vqx::put_le32(u + contact_at, 12345 + draw(100));
                renewed.push_back(std::move(l));
            }
            if (!renewed.empty()) {
                ASSERT_EQ(0, call(dev_request_make<vqa_restore_request>(&renewed)));
            }
        }
        if (!serials.empty() && draw(4) == 0) {
            uint32_t serial = serials[draw(uint32_t(serials.size()))];
            ASSERT_EQ(0, call(dev_request_make<vqa_hide_request>(&serial)));
        }
        const uint32_t step_s = draw(4) == 0 ? 1000 + draw(1500) : draw(60);
        sys_fake_clock_advance(uint64_t(step_s) * 1000);
        now += step_s;
        ASSERT_EQ(0, vqx_test::device_poll(*device_, wiring()));
        for (uint32_t serial : contacted) contact[serial] = now;

        // The snapshot made afresh.
        std::vector<vqa_logger_t> records = driver_records();
        ASSERT_EQ(contact.size(), records.size());
        vqxc_receiver_data_t expected{};
        list_init(&expected.units, false);
        for (vqa_logger_t &l : records) {
            uint8_t *u = l.record.data();
            const uint32_t c = contact[l.serial];
            vqx::put_le32(u + contact_at, c);
            vqx::put_le32(u + L.last_activity, c);
            u[link_at] = vqa_device_link_state(m, u, c != 0, c ? now - c : 0);
            ASSERT_NE(nullptr, list_append(&expected.units, u));
        }
        std::vector<uint8_t> snapshot, whole;
        snapshot_and_whole(&snapshot, &whole);
        const auto *published = static_cast<const vqxc_receiver_data_t *>(device_->data_record());
        expected.server_keeps_data = published->server_keeps_data;
        expected.pack_revision = published->pack_revision;
        expected.list_revision = published->list_revision;
        expected.revision2 = published->revision2;
        expected.now = now;
        EXPECT_EQ(now, published->now);
        pbuf_t pb;
        pbuf_init(&pb);
        uint32_t size = 4;
        ASSERT_EQ(0, vqxc_vqa_data_serialize(nullptr, PBUF_MODE_SIZE, &expected, 1, &size));
        ASSERT_EQ(0, pbuf_put_u32(&pb, size));
        ASSERT_EQ(0, vqxc_vqa_data_serialize(&pb, PBUF_MODE_ENCODE, &expected, 1, nullptr));
        const std::vector<uint8_t> afresh(pb.data, pb.data + pb.length);
        pbuf_free(&pb);
        list_clear(&expected.units);
        ASSERT_EQ(afresh.size(), snapshot.size());
        const size_t at = size_t(std::mismatch(afresh.begin(), afresh.end(), snapshot.begin()).first -
                                 afresh.begin());
        const size_t units_at = 4 + VQXC_RECEIVER_HEADER_SIZE;
        EXPECT_EQ(afresh.size(), at)
            << "first difference: "
            << (at < units_at ? "byte " + std::to_string(at) + " before the units"
                              : "unit " + std::to_string((at - units_at) / L.size) + ", byte " +
                                    std::to_string((at - units_at) % L.size));
        EXPECT_EQ(whole, snapshot);
    }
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

// A client reading the poll data while every unit reports again, poll after poll: request 1
// renews each record in the snapshot's own bytes, and no copy shows one without the contact
// that came with it (the last contact in the activity's field).
TEST_F(VqaClass, ClientsNeverSeeARenewedRecordWithoutItsContact) {
    const vqa_unit_layout_t &L = *vqa_model_vqa.unit;
    const uint32_t contact_at = L.class_block + vqa_device_block_contact(&vqa_model_vqa);
    constexpr uint32_t units = 8;
    for (uint32_t serial = 1; serial <= units; ++serial)
        ASSERT_NE(nullptr, vqa_test_client(ctx(), serial));
    ASSERT_EQ(0, vqx_test::device_poll(*device_, wiring()));
    ASSERT_EQ(0, vqx_test::device_poll(*device_, wiring()));
    std::atomic<bool> done{false};
    std::atomic<uint32_t> reads{0}, faults{0};
    std::thread reader([&] {
        while (!done.load() && reads.load() < 200000) {
            vqxs_device_poll_data_t entry{};
            pbuf_init(&entry.data);
            device_->get_poll_data(&entry, 0);
            reads++;
            vqacls_units got;
            uint32_t total = 0;
            if (entry.data.length != 0 && pbuf_get_u32(&entry.data, &total) == 0 &&
                vqxc_vqa_data_serialize(&entry.data, PBUF_MODE_DECODE, &got.d, 1, nullptr) == 0) {
                for (const uint8_t *u : got.all())
                    if (vqx::get_le32(u + L.last_activity) != vqx::get_le32(u + contact_at))
                        faults++;
            }
            pbuf_free(&entry.data);
        }
    });
    uint32_t rounds_ok = 0;
    for (uint32_t round = 0; round < 60; ++round) {
        std::vector<vqa_logger_t> reported(units);
        for (uint32_t i = 0; i < units; ++i) {
            reported[i].serial = i + 1;
            reported[i].record.assign(L.size, 0);
            vqx::put_le32(reported[i].record.data(), i + 1);
            vqx::put_le32(reported[i].record.data() + L.last_activity, 100 + round);
        }
        sys_fake_clock_advance(1000);
        if (call(dev_request_make<vqa_restore_request>(&reported)) == 0 &&
            vqx_test::device_poll(*device_, wiring()) == 0)
            rounds_ok++;
    }
    done = true;
    reader.join();
    EXPECT_EQ(60u, rounds_ok);
    EXPECT_GT(reads.load(), 0u);
    EXPECT_EQ(0u, faults.load());
}

} // namespace

// A unit's table and series stem: the device's database name and the serial, made safe as every
// name a device supplies (the client builds the same path to find the unit's data).
TEST(VqaUnitPath, DatabaseNameAndSerial) {
    EXPECT_EQ(vqa_device_unit_path("Zaklad/Odbiornik", 4400), "Zaklad/Odbiornik/4400");
    EXPECT_EQ(vqa_device_unit_path("Zaklad/Odbiornik", 0), "Zaklad/Odbiornik/0");
    EXPECT_EQ(vqa_device_unit_path(nullptr, 7), "/7");
}

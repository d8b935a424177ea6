// The ZT620 bus protocol against the bus emulator on a socat pty pair: identification (boot
// banners, application states), clock, the handshake's refusals, spoiled sums and silence,
// multi-packet answers of 300 and 512 bytes with progress, both firmware procedures with their
// events and results, and two controllers on one line driven from two threads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/sys/time.h"
#include "zt620/zt620_comm.h"
#include "zt620_emu.h"
#include "zt620_emu_fixture.h"
#include "request_case.h"

namespace zt620_emu_test {

using zt620_emu::emu_controller;
using zt620_emu::emu_fault;
using zt620_emu::emu_flash_outcome;

struct event {
    int value, size, word;
    bool operator==(const event &o) const { return value == o.value && size == o.size && word == o.word; }
};
std::vector<event> g_emu_events;
int record_event(void *, int, int value, int size, int word) {
    g_emu_events.push_back({value, size, word});
    return 0;
}
std::vector<int> values() {
    std::vector<int> v;
    for (const auto &e : g_emu_events) v.push_back(e.value);
    return v;
}

class Zt620Emu : public zt620_test::emu_fixture {
  protected:
    void SetUp() override {
        emu_fixture::SetUp();
        g_emu_events.clear();
    }
    // A driver context for the controller at `address`.
    zt620_comm_t *driver(unsigned address) {
        return static_cast<zt620_comm_t *>(open_driver(&dev_zt62x_driver, address));
    }
    // The request with the sizes of the records' types.
    template <class A, class B> int call(zt620_comm_t *c, uint32_t code, A p1, B p2) {
        dev_driver_request_t q = vqx_test::sized_request(code, p1, p2);
        q.callback = record_event;
        return dev_zt62x_driver.call(c, &q);
    }
    template <typename F> void bus(F f) {
        emu_->with_bus([&](std::map<unsigned, emu_controller> &b) { f(b); });
    }
};

TEST_F(Zt620Emu, IdentificationOfEveryKind) {
    const struct {
        const char *name;
        uint8_t rom_major;
        const char *banner;
        int application;
        bool layout_byte;
        int result, state;
        unsigned rom_minor, rom_day, layout, flash_version;
    } rows[] = {
        {"banner 1.0", 2, "ZT620 BOOT ROM V1.0.0 15.11.1996", 3, true, 0, 2, 0, 15, 0, 0},
        {"banner 2.1", 2, "ZT620 BOOT ROM (C) TOVRAN (QRD) $", 1, true, 0, 0, 0, 1, 8, 0x060A},
        {"banner 2.2", 2, "ZT620 BOOT ROM (C) TOVRAN (QRD) 1996$", 1, false, 0, 0, 0, 1, 0, 0x060A},
        {"ROM 5 with application", 5, "", 1, true, 0, 0, 0, 1, 8, 0x060A},
        {"ROM 5 without application", 5, "", 0, true, 0, 1, 0, 15, 0, 0},
        {"application answers garbage", 4, "", 2, true, 0, 2, 0, 15, 0, 0},
    };
    unsigned address = 1;
    for (const auto &r : rows) {
        emu_controller &c = emu_->add(address++, 'A');
        c.rom_major = r.rom_major;
        c.boot_banner = r.banner;
        c.application = r.application;
        c.layout_byte = r.layout_byte;
    }
    start();
    address = 1;
    for (const auto &r : rows) {
        zt620_comm_t *c = driver(address++);
        c->timeout = 300;
        zt62x_ident_t id{};
        EXPECT_EQ(r.result, call(c, ZT62X_REQ_IDENT, nullptr, &id)) << r.name;
        EXPECT_EQ(r.state, id.app_state) << r.name;
        EXPECT_EQ(r.rom_day, id.rom_day) << r.name;
        EXPECT_EQ(r.layout, c->layout) << r.name;
        EXPECT_EQ(r.flash_version, c->flash_version) << r.name;
        if (r.state == 0) {
            EXPECT_EQ('A', id.model) << r.name;
        }
    }
}

TEST_F(Zt620Emu, ClockAndAddresses) {
    for (unsigned a : {7u, 12u, 99u}) emu_->add(a, 'B');
    start();
    for (unsigned a : {7u, 12u, 99u}) {
        zt620_comm_t *c = driver(a);
        const uint32_t when = 1700000000 + a;
        EXPECT_EQ(0, call(c, ZT62X_REQ_CLOCK_SET, const_cast<uint32_t *>(&when), nullptr)) << a;
        uint32_t t = 0;
        EXPECT_EQ(0, call(c, ZT62X_REQ_CLOCK_GET, nullptr, &t)) << a;
        EXPECT_EQ(when, t) << a;
    }
    // Every header went to its controller's BCD address.
    const auto h = emu_->headers();
    ASSERT_EQ(6u, h.size());
    EXPECT_EQ("07/106", h[0]);
    EXPECT_EQ("12/104", h[3]);
    EXPECT_EQ("99/104", h[5]);
}

// One sum-mode query of the ZT620A state block (65 -> 66).
int state_query(zt620_comm_t *c, std::string *out, uint32_t timeout = 300) {
    zt620_packet_t p;
    zt620_packet_clear(&p);
    const int r = zt620_comm_query_locked(c, 65, 0, nullptr, 66, 82, &p, timeout);
    if (r == 0) {
        out->assign(reinterpret_cast<char *>(p.data), p.size);
        zt620_packet_free(&p);
    }
    return r;
}

TEST_F(Zt620Emu, RefusalsSpoiledSumsAndSilence) {
    emu_->add(1, 'A').blocks["state"] = std::string(82, '\x11');
    start();
    zt620_comm_t *c = driver(1);
    const struct {
        const char *name;
        emu_fault fault;
        int count;
        uint32_t attempts;
        int result;
    } rows[] = {
        {"no acknowledge, then good", emu_fault::no_ack, 1, 2, 0},
        {"negative acknowledge, then good", emu_fault::negative_ack, 1, 2, 0},
        {"bad sum, then good", emu_fault::bad_sum, 1, 2, 0},
        {"silent, then good", emu_fault::silence, 1, 2, 0},
        {"negative acknowledges on every attempt", emu_fault::negative_ack, 2, 2, 13},
        {"bad sums on every attempt", emu_fault::bad_sum, 2, 2, 13},
    };
    for (const auto &r : rows) {
        emu_->set_fault(1, r.fault, r.count);
        c->attempts = r.attempts;
        std::string data;
        EXPECT_EQ(r.result, state_query(c, &data)) << r.name;
        if (r.result == 0) {
            EXPECT_EQ(std::string(82, '\x11'), data) << r.name;
        }
        EXPECT_EQ(r.result == 0 ? 1 : 0, c->last_ok) << r.name;
        emu_->set_fault(1, emu_fault::none, 0);
    }
}

TEST_F(Zt620Emu, MultiPacketLogs) {
    std::string log300, log512;
    for (int i = 0; i < 300; i++) log300 += char(i * 3);
    for (int i = 0; i < 512; i++) log512 += char(i * 5 + 1);
    const struct {
        const char *name;
        std::string log;
        emu_fault fault;
        bool close_full;
        int result;
        std::vector<int> progress;
    } rows[] = {
        {"300 bytes", log300, emu_fault::none, true, 0, {85, 100}},
        {"512 bytes closed by an empty packet", log512, emu_fault::none, true, 0, {50, 100, 100}},
        {"512 bytes closed by silence", log512, emu_fault::none, false, 0, {50, 100}},
        {"a spoiled chunk repeated", log300, emu_fault::bad_sum, true, 0, {85, 100}},
        {"a chunk beyond the total", log300, emu_fault::chunk_beyond, true, 13, {86}}, // 256 of 299
    };
    emu_->add(3, 'A');
    start();
    zt620_comm_t *c = driver(3);
    c->attempts = 1;
    c->callback = record_event;
    const std::string request(10, '\0');
    for (const auto &r : rows) {
        bus([&](auto &b) {
            b[3].blocks["log"] = r.log;
            b[3].close_full_transfer = r.close_full;
        });
        g_emu_events.clear();
        zt620_packet_t p;
        zt620_packet_clear(&p);
        // Counted per packet: the go-ahead takes the first, the answer the second.
        bus([&](auto &b) {
            b[3].fault = r.fault;
            b[3].fault_count = r.fault == emu_fault::none ? 0 : 2;
        });
        const int result = zt620_comm_query_locked(c, 73, 10, request.data(), 74, -1, &p, 300);
        EXPECT_EQ(r.result, result) << r.name;
        if (result == 0) {
            EXPECT_EQ(r.log, std::string(reinterpret_cast<char *>(p.data), p.size)) << r.name;
            zt620_packet_free(&p);
        }
        EXPECT_EQ(r.progress, values()) << r.name;
        // Let a closing packet that was not waited for pass before the next case.
        comm_device_flush(&dev_);
    }
}

std::vector<uint8_t> image_pattern() {
    std::vector<uint8_t> image(ZT62X_FIRMWARE_SIZE);
    for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(i * 13 + (i >> 8));
    return image;
}

TEST_F(Zt620Emu, FirmwareProcedures) {
    const std::vector<uint8_t> image = image_pattern();
    const std::vector<int> good_current = [] {
        std::vector<int> v{7620, 7621, 7622, 7624, 7625, 7627, 7628};
        for (int i = 0; i < 256; i++) v.push_back(7628);
        v.insert(v.end(), {7628, 7631, 7632});
        for (int i = 0; i < 15; i++) v.push_back(7634);
        return v;
    }();
    const std::vector<int> good_old = [] {
        std::vector<int> v{7620, 7621, 7622, 7624, 7625, 7627, 7628};
        for (int i = 0; i < 256; i++) v.push_back(7628);
        v.insert(v.end(), {7628, 7631, 7632, 7634});
        return v;
    }();
    enum part_kind { whole, head, tail };
    const struct {
        const char *name;
        uint8_t rom_major;
        emu_flash_outcome outcome;
        unsigned fail_block;
        std::vector<int> part; // the events (all, the first or the last ones)
        part_kind where;
        uint16_t value;
        uint8_t byte;
    } rows[] = {
        {"current procedure", 5, emu_flash_outcome::ok, 0, good_current, whole, 1, 0},
        {"old procedure", 3, emu_flash_outcome::ok, 0, good_old, whole, 1, 0},
        {"zeroing fails, programming goes on", 5, emu_flash_outcome::zero_failed, 0, {7620, 7621, 7623, 7624, 7625, 7627}, head, 1, 0x56},
        {"erasing fails", 5, emu_flash_outcome::erase_failed, 0, {7620, 7621, 7622, 7624, 7626}, whole, 77, 0},
        {"failed at an address of the upper half", 5, emu_flash_outcome::failed_at, 130, {7628, 7629}, tail, 0x0102,
         image[32768 + 0x0102]},
        {"failed", 5, emu_flash_outcome::failed, 3, {7628, 7630}, tail, 1, 0},
        {"verification fails", 5, emu_flash_outcome::verify_failed, 0, {7628, 7631, 7633}, tail, 1, 0},
        {"old: verification fails", 2, emu_flash_outcome::verify_failed, 0, {7628, 7631, 7633}, tail, 1, 0},
    };
    unsigned address = 10;
    for (const auto &r : rows) {
        emu_controller &c = emu_->add(address++, 'A');
        c.rom_major = r.rom_major;
        c.flash_outcome = r.outcome;
        c.flash_fail_block = r.fail_block;
        c.flash_fail_address = 0x0102;
    }
    start();
    address = 10;
    for (const auto &r : rows) {
        const unsigned a = address++;
        zt620_comm_t *c = driver(a);
        g_emu_events.clear();
        zt62x_firmware_t fw{image.data(), uint32_t(image.size())};
        zt62x_flash_error_t result{};
        EXPECT_EQ(0, call(c, ZT62X_REQ_FIRMWARE, &fw, &result)) << r.name;
        const std::vector<int> got = values();
        const long n = long(r.part.size());
        ASSERT_GE(got.size(), r.part.size()) << r.name;
        if (r.where == whole) {
            EXPECT_EQ(r.part, got) << r.name;
        } else if (r.where == head) {
            EXPECT_EQ(r.part, std::vector<int>(got.begin(), got.begin() + n)) << r.name;
        } else {
            EXPECT_EQ(r.part, std::vector<int>(got.end() - n, got.end())) << r.name;
        }
        EXPECT_EQ(r.value, result.value) << r.name;
        EXPECT_EQ(r.byte, result.byte) << r.name;
        if (r.outcome == emu_flash_outcome::ok) {
            bus([&](auto &b) {
                EXPECT_EQ(std::string(image.begin(), image.end()), b[a].flash_image) << r.name;
            });
            // Progress events carry their percentage.
            EXPECT_EQ((event{7628, 4, 100}), g_emu_events[g_emu_events.size() - (r.rom_major <= 3 ? 4 : 18)]) << r.name;
        }
    }
}

// Two controllers on one line, each driven by its own thread: the channel lock keeps every
// announced request (its two headers) together.
TEST_F(Zt620Emu, TwoThreadsNeverInterleave) {
    emu_->add(21, 'A');
    emu_->add(22, 'A');
    start();
    zt620_comm_t *first = driver(21), *second = driver(22);
    constexpr int k_rounds = 15;
    int failures[2] = {0, 0};
    auto run = [&](zt620_comm_t *c, int *failed) {
        const uint8_t clock[7] = {0x20, 0x23, 0x11, 0x14, 0x22, 0x13, 0x20};
        for (int i = 0; i < k_rounds; i++) {
            if (zt620_comm_query_locked(c, 71, sizeof clock, clock, 72, 0, nullptr, 2000) != 0) ++*failed;
        }
    };
    std::thread a(run, first, &failures[0]);
    std::thread b(run, second, &failures[1]);
    a.join();
    b.join();
    EXPECT_EQ(0, failures[0]);
    EXPECT_EQ(0, failures[1]);
    const auto h = emu_->headers();
    ASSERT_EQ(size_t(4 * k_rounds), h.size());
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        EXPECT_EQ(h[i].substr(0, 2), h[i + 1].substr(0, 2)) << i;
        EXPECT_EQ("71", h[i].substr(3)) << i;
        EXPECT_EQ("72", h[i + 1].substr(3)) << i;
    }
}

} // namespace zt620_emu_test

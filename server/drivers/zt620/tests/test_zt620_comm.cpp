// The ZT620 bus protocol on the scripted fake channel and the fake clock: packet bytes, the
// acknowledge handshake, receive checks, the query's data modes, attempts and pauses,
// multi-packet answers with their closing rule and their bad-chunk limit, and the common
// requests (boot banners, identification states, clock, firmware image checks).
#include "zt620/zt620_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "request_case.h"

namespace {

using bytes = std::string;

bytes hex(std::initializer_list<int> v) {
    bytes s;
    for (int b : v) s += char(b);
    return s;
}

// A header as the master or a controller sends it.
bytes header(uint8_t address, uint8_t command, uint16_t size) {
    return hex({0x61, address, command, size & 0xFF, size >> 8, zt620_control(address, command, size), 0x62});
}
// A controller's packet with its data.
bytes packet(uint8_t command, const bytes &data) { return header(0, command, uint16_t(data.size())) + data; }
bytes with_sum(const bytes &data) {
    return data + char(zt620_sum(reinterpret_cast<const uint8_t *>(data.data()), uint32_t(data.size())));
}
const bytes k_ack = hex({0x61, 0x00, 0x63, 0x00, 0x00, 0x9D, 0x62});

std::vector<int> g_events;
std::vector<int> g_words;
int record(void *, int, int value, int, int word) {
    g_events.push_back(value);
    g_words.push_back(word);
    return 0;
}

TEST(Zt620Packet, BytesOfTheBus) {
    EXPECT_EQ(k_ack, packet(0x63, ""));
    const struct {
        unsigned address;
        uint8_t byte;
    } addresses[] = {{0, 0x00}, {7, 0x07}, {12, 0x12}, {99, 0x99}};
    for (const auto &a : addresses) EXPECT_EQ(a.byte, zt620_address_byte(a.address)) << a.address;
    // The control byte makes bytes 1-5 add up to 0.
    EXPECT_EQ(hex({0x61, 0x00, 0x42, 0x00, 0x00, 0xBE, 0x62}), header(0, 0x42, 0));
    EXPECT_EQ(0x9D, zt620_control(0, 0x63, 0));
    EXPECT_EQ(uint8_t(0x100 - ((0x12 + 0x41 + 0x05 + 0x01) & 0xFF)), zt620_control(0x12, 0x41, 0x0105));

    zt620_packet_t p;
    zt620_packet_clear(&p);
    const std::vector<uint8_t> big(300, 7);
    ASSERT_EQ(0, zt620_packet_create(nullptr, &p, 0x12, 0x41, 300, big.data(), 1));
    EXPECT_NE(nullptr, p.heap); // more than 256 bytes live on the heap
    EXPECT_EQ(7, p.data[299]);
    zt620_packet_free(&p);
    EXPECT_EQ(nullptr, p.data);
    ASSERT_EQ(0, zt620_packet_create(nullptr, &p, 0x12, 0x41, 256, big.data(), 1));
    EXPECT_EQ(p.inline_data, p.data);
    zt620_packet_free(&p);
}

TEST(Zt620Packet, Progress) {
    const struct {
        int position, high, percent;
    } rows[] = {{0, 300, 0}, {150, 300, 50}, {256, 300, 85}, {300, 300, 100}, {1, 0, 100}, {256, 512, 50}};
    for (const auto &r : rows) EXPECT_EQ(r.percent, zt620_progress(nullptr, r.position, 0, r.high, 0, 100)) << r.position;
}

class Zt620Bus : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        g_events.clear();
        g_words.clear();
    }
    void TearDown() override {
        close_channel();
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // A fresh channel and context at bus address 12.
    void open(unsigned address = 12) {
        static int number = 0;
        close_channel();
        const std::string path = "fake:zt620-" + std::to_string(++number);
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        open_ = true;
        ctx_ = zt620_comm_t{};
        ASSERT_EQ(0, dev_zt620_init(&ctx_));
        const uint32_t a = address;
        const dev_driver_open_t o{&dev_, path.c_str(), &a};
        ASSERT_EQ(0, dev_zt620_open(&ctx_, &o));
        ctx_.callback = record;
    }
    void close_channel() {
        if (open_) {
            dev_zt620_fini(&ctx_);
            comm_device_destroy(&dev_);
        }
        open_ = false;
    }
    // The master's header-only request with its handshake.
    void sent_header(uint8_t command, uint16_t size) {
        const bytes h = header(ctx_.address, command, size);
        script_->expect(h.substr(0, 6)).answer(k_ack).expect("\x62");
    }
    uint64_t now() const { return sys_tick_ms(); }
    // The request with the sizes of the records' types.
    template <class A, class B> int call(uint32_t code, A p1, B p2) {
        dev_driver_request_t q = vqx_test::sized_request(code, p1, p2);
        q.callback = record;
        return dev_zt62x_call(&ctx_, &q);
    }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_{};
    bool open_ = false;
    zt620_comm_t ctx_;
};

TEST_F(Zt620Bus, OpenSetsTheDefaults) {
    open(7);
    EXPECT_EQ(0x07, ctx_.address);
    EXPECT_EQ(5u, ctx_.attempts);
    EXPECT_EQ(4000u, ctx_.timeout);
    EXPECT_EQ(500u, ctx_.pause);
    ASSERT_FALSE(script_->controls().empty());
    EXPECT_EQ(uint32_t(COMM_CTL_SERIAL_DEFAULTS), script_->controls().back().code);
}

TEST_F(Zt620Bus, HandshakeAndRefusal) {
    const bytes h = header(0x12, 0x41, 0);
    const struct {
        const char *name;
        bytes answer; // empty: silence
        int result;
        bytes closing; // footer, or the complemented footer
    } rows[] = {
        {"positive", k_ack, 0, "\x62"},
        {"negative", packet(0x41, ""), 13, "\x9D"},
        {"invalid", hex({0x61, 0, 0x63, 0, 0, 0x9C, 0x62}), 13, "\x9D"},
        {"silent", "", 1460, "\x9D"},
    };
    for (const auto &r : rows) {
        open();
        script_->expect(h.substr(0, 6));
        if (r.answer.empty()) {
            script_->time_out();
        } else {
            script_->answer(r.answer);
        }
        script_->expect(r.closing);
        zt620_packet_t p;
        zt620_packet_clear(&p);
        zt620_packet_create(&ctx_, &p, 0x12, 0x41, 0, nullptr, 0);
        EXPECT_EQ(r.result, zt620_comm_tx(&ctx_, &p, 0)) << r.name;
        EXPECT_TRUE(script_->done()) << r.name;
        EXPECT_EQ("", script_->report()) << r.name;
    }
}

TEST_F(Zt620Bus, ReceiveChecks) {
    const struct {
        bytes wire;
        int result;
    } rows[] = {
        {hex({0x61, 0x00, 0x42, 0x00, 0x00, 0xBE, 0x62}), 0},
        {hex({0x61, 0x01, 0x42, 0x00, 0x00, 0xBE, 0x62}), 13}, // address must be 0
        {hex({0x60, 0x00, 0x42, 0x00, 0x00, 0xBE, 0x62}), 13},
        {hex({0x61, 0x00, 0x42, 0x00, 0x00, 0xBE, 0x63}), 13},
        {hex({0x61, 0x00, 0x42, 0x00, 0x00, 0xBD, 0x62}), 13},
        {packet(0x42, "abc"), 0},
        {header(0, 0x42, 3) + "ab", 1460}, // data cut short
    };
    for (const auto &r : rows) {
        open();
        script_->answer(r.wire);
        zt620_packet_t p;
        EXPECT_EQ(r.result, zt620_comm_rx(&ctx_, &p, 100)) << vqx_test::fake_hex(r.wire);
        if (r.result == 0) zt620_packet_free(&p);
    }
}

TEST_F(Zt620Bus, DataModes) {
    const bytes four = hex({1, 2, 3, 4});
    const bytes five = hex({0x20, 0x23, 0x11, 0x14, 0x22});
    const struct {
        const char *name;
        int mode;
        int32_t reply_size;
        bytes answer_data;
        int result;
        bytes seen;
    } rows[] = {
        {"sum: data and its sum byte", ZT620_MODE_SUM, 4, with_sum(four), 0, four},
        {"sum: size 0 sends no data", ZT620_MODE_SUM, 0, "", 0, ""},
        {"sum: without the sum byte", ZT620_MODE_SUM, 4, four, 13, ""},
        {"twice: ten bytes", ZT620_MODE_TWICE, 5, five + five, 0, five},
        {"plain: as it comes", ZT620_MODE_PLAIN, 5, five, 0, five},
        {"plain: any size", ZT620_MODE_PLAIN, -1, four, 0, four},
    };
    for (const auto &r : rows) {
        open();
        ctx_.attempts = 1;
        sent_header(0x41, 0);
        script_->answer(packet(0x42, r.answer_data));
        zt620_packet_t p;
        zt620_packet_clear(&p);
        EXPECT_EQ(r.result, zt620_comm_query(&ctx_, 0x41, 0, nullptr, 0x42, r.reply_size, &p, 100, r.mode)) << r.name;
        if (r.result == 0) {
            EXPECT_EQ(r.seen, bytes(reinterpret_cast<char *>(p.data), p.size)) << r.name;
            zt620_packet_free(&p);
        }
        EXPECT_EQ(r.result == 0 ? 1 : 0, ctx_.last_ok) << r.name;
        EXPECT_EQ("", script_->report()) << r.name;
    }
}

TEST_F(Zt620Bus, AnnouncedRequestInSumMode) {
    open();
    const bytes data = hex({0x20, 0x23, 0x11});
    sent_header(0x50, 0);
    script_->answer(packet(0x51, ""));
    sent_header(0x51, 4);
    script_->expect(with_sum(data));
    script_->answer(packet(0x51, ""));
    EXPECT_EQ(0, zt620_comm_query(&ctx_, 0x50, 3, data.data(), 0x51, 0, nullptr, 100, ZT620_MODE_SUM));
    EXPECT_TRUE(script_->done());
    EXPECT_EQ("", script_->report());

    // More than 255 bytes cannot carry their sum: 87 once the second header is acknowledged.
    open();
    const std::vector<uint8_t> big(256, 1);
    sent_header(0x50, 0);
    script_->answer(packet(0x51, ""));
    sent_header(0x51, 257);
    EXPECT_EQ(87, zt620_comm_query(&ctx_, 0x50, 256, big.data(), 0x51, 0, nullptr, 100, ZT620_MODE_SUM));
    EXPECT_TRUE(script_->done());
}

TEST_F(Zt620Bus, AttemptsPausesAndEnds) {
    const bytes five = hex({1, 2, 3, 4, 5});
    bytes differ = five + five;
    differ[9] = 9;
    enum kind { silent, twice_bad, wrong_command, good, closing };
    const struct {
        const char *name;
        std::vector<kind> answers;
        int result;
        uint64_t paused_ms;
        int flushes;
    } rows[] = {
        {"five timeouts", {silent, silent, silent, silent, silent}, 1460, 0, 5},
        {"halves differ: again without the pause", {twice_bad, good}, 0, 0, 1},
        {"unexpected packet: again after the pause", {wrong_command, good}, 0, 500, 1},
        {"closing ends at once", {closing}, int(SYS_E_CLOSING), 0, 0},
    };
    for (const auto &r : rows) {
        open();
        for (kind k : r.answers) {
            sent_header(0x41, 0);
            switch (k) {
            case silent: script_->time_out(); break;
            case twice_bad: script_->answer(packet(0x42, differ)); break;
            case wrong_command: script_->answer(packet(0x43, five + five)); break;
            case good: script_->answer(packet(0x42, five + five)); break;
            case closing: script_->fail(int(SYS_E_CLOSING)); break;
            }
        }
        const uint64_t start = now();
        const int result = zt620_comm_query(&ctx_, 0x41, 0, nullptr, 0x42, 5, nullptr, 100, ZT620_MODE_TWICE);
        EXPECT_EQ(r.result, result) << r.name;
        EXPECT_EQ(r.result == 0 ? 1 : 0, ctx_.last_ok) << r.name;
        // Timeouts spend their waiting time on the fake clock; only the pause is counted here.
        const uint64_t waited = now() - start;
        const uint64_t timeouts = r.answers.size() > 0 && r.answers[0] == silent ? 100u * r.answers.size() : 0u;
        EXPECT_EQ(r.paused_ms, waited - timeouts) << r.name;
        EXPECT_EQ(r.flushes, script_->flush_count()) << r.name;
        EXPECT_TRUE(script_->done()) << r.name;
    }
}

// The chunks of a multi-packet transfer, each with its sum byte.
bytes chunk(const bytes &data) { return packet(0x30, with_sum(data)); }
bytes announce(unsigned total) { return packet('#', with_sum(hex({int(total >> 8), int(total & 0xFF)}))); }
bytes pattern(size_t n, int seed) {
    bytes s;
    for (size_t i = 0; i < n; i++) s += char((i * 7 + seed) & 0xFF);
    return s;
}

TEST_F(Zt620Bus, MultiPacketAnswers) {
    const bytes a = pattern(256, 1), b = pattern(256, 2), tail = pattern(44, 3);
    bytes bad = chunk(b);
    bad[bad.size() - 1] ^= 0x55;
    const struct {
        const char *name;
        unsigned total;
        std::vector<bytes> chunks;
        bool silence_after;
        int result;
        bytes seen;
        std::vector<int> progress;
    } rows[] = {
        {"512 as two full chunks closed by silence", 512, {chunk(a), chunk(b)}, true, 0, a + b, {50, 100}},
        {"512 closed by an empty packet", 512, {chunk(a), chunk(b), packet(0x30, "")}, false, 0, a + b, {50, 100, 100}},
        {"300 ends at its second chunk", 300, {chunk(a), chunk(tail)}, false, 0, a + tail, {85, 100}},
        {"three bad chunks are skipped", 300, {chunk(a), bad, bad, bad, chunk(tail)}, false, 0, a + tail, {85, 100}},
        {"the fourth bad chunk ends the attempt", 300, {chunk(a), bad, bad, bad, bad}, false, 13, "", {85}},
        {"a chunk beyond the total ends the attempt", 300, {chunk(a), chunk(b)}, false, 13, "", {85}},
        {"silence before the total ends the attempt", 300, {chunk(a)}, true, 1460, "", {85}},
    };
    for (const auto &r : rows) {
        open();
        ctx_.attempts = 1;
        g_events.clear();
        sent_header(0x41, 0);
        script_->answer(announce(r.total));
        for (const auto &c : r.chunks) script_->answer(c);
        if (r.silence_after) script_->time_out();
        zt620_packet_t p;
        zt620_packet_clear(&p);
        EXPECT_EQ(r.result, zt620_comm_query(&ctx_, 0x41, 0, nullptr, 0x42, -1, &p, 100, ZT620_MODE_SUM)) << r.name;
        if (r.result == 0) {
            EXPECT_EQ('#', p.command) << r.name;
            EXPECT_EQ(r.seen, bytes(reinterpret_cast<char *>(p.data), p.size)) << r.name;
            zt620_packet_free(&p);
        }
        EXPECT_EQ(r.progress, g_events) << r.name;
        EXPECT_TRUE(script_->done()) << r.name;
    }
}

TEST_F(Zt620Bus, MultiPacketOnlyInSumMode) {
    open();
    ctx_.attempts = 1;
    sent_header(0x41, 0);
    script_->answer(packet('#', hex({0x01, 0x00})));
    EXPECT_EQ(13, zt620_comm_query(&ctx_, 0x41, 0, nullptr, 0x42, -1, nullptr, 100, ZT620_MODE_PLAIN));
}

TEST_F(Zt620Bus, BootIdentification) {
    const bytes rom = hex({0x52, 0x15, 0x11, 0x96, 0x19});
    const struct {
        const char *name;
        bytes answer;
        int result;
        unsigned major, minor, day, month, year;
    } rows[] = {
        {"five bytes twice", rom + rom, 0, 5, 2, 15, 11, 1996},
        {"halves differ", rom + hex({0x52, 0x15, 0x11, 0x96, 0x20}), 13, 0, 0, 0, 0, 0},
        {"banner 1.0", "ZT620 BOOT ROM V1.0.0 15.11.1996\r\n", 0, 1, 0, 15, 11, 1996},
        {"banner 2.1", "ZT620 BOOT ROM (C) TOVRAN (QRD) $", 0, 2, 1, 2, 2, 1997},
        {"banner 2.2", "ZT620 BOOT ROM (C) TOVRAN (QRD) 1996$", 0, 2, 2, 14, 2, 1997},
        {"unknown text", "ZT620 BOOT ROM V9", 13, 0, 0, 0, 0, 0},
    };
    for (const auto &r : rows) {
        open();
        sent_header(230, 0);
        script_->answer(packet(103, r.answer));
        zt62x_ident_t id{};
        EXPECT_EQ(r.result, call(ZT62X_REQ_BOOT_IDENT, nullptr, &id)) << r.name;
        EXPECT_EQ(r.major, id.rom_major) << r.name;
        EXPECT_EQ(r.minor, id.rom_minor) << r.name;
        EXPECT_EQ(r.day, id.rom_day) << r.name;
        EXPECT_EQ(r.month, id.rom_month) << r.name;
        EXPECT_EQ(r.year, id.rom_year) << r.name;
    }
}

TEST_F(Zt620Bus, IdentificationStates) {
    const bytes rom5 = hex({0x50, 0x01, 0x02, 0x00, 0x20});
    const bytes rom4 = hex({0x40, 0x01, 0x02, 0x00, 0x20});
    // ROM 5.0 of 1.2.2000, model 'A', FLASH 6.10 of 3.4.2021, layout 8.
    const bytes app = hex({0x05, 0x00, 0x01, 0x02, 0x00, 0x20, 'A', 0x06, 0x10, 0x03, 0x04, 0x21, 0x20, 8});
    enum app_kind { none, app_ok, app_13, app_silent, app_other_size };
    const struct {
        const char *name;
        bytes rom;
        int present; // first byte of the 249 answer, -1: not asked
        app_kind application;
        int state;
        unsigned layout, flash_version;
        char model;
    } rows[] = {
        {"application answers", rom5, 1, app_ok, 0, 8, 0x060A, 'A'},
        {"ROM 5 without application", rom5, 0, none, 1, 0, 0, 0},
        {"ROM 4 skips the presence question", rom4, -1, app_ok, 0, 8, 0x060A, 'A'},
        {"application silent", rom4, -1, app_silent, 2, 0, 0, 0},
        {"answer of another size", rom4, -1, app_other_size, 2, 0, 0, 0},
        {"thirteen bytes, no layout", rom4, -1, app_13, 0, 0, 0x060A, 'A'},
    };
    for (const auto &r : rows) {
        open();
        ctx_.layout = 3;
        ctx_.flash_version = 77;
        sent_header(230, 0);
        script_->answer(packet(103, r.rom + r.rom));
        if (r.present >= 0) {
            sent_header(249, 0);
            const bytes p = hex({r.present, 0, 0});
            script_->answer(packet(122, p + p));
        }
        switch (r.application) {
        case none: break;
        case app_ok: sent_header(191, 0); script_->answer(packet('?', app + app)); break;
        case app_13: {
            const bytes a13 = app.substr(0, 13);
            sent_header(191, 0);
            script_->answer(packet('?', a13 + a13));
            break;
        }
        case app_silent:
            for (int i = 0; i < 2; i++) {
                sent_header(191, 0);
                script_->time_out();
            }
            break;
        case app_other_size: sent_header(191, 0); script_->answer(packet('?', "abcdef")); break;
        }
        zt62x_ident_t id{};
        EXPECT_EQ(0, call(ZT62X_REQ_IDENT, nullptr, &id)) << r.name;
        EXPECT_EQ(r.state, id.app_state) << r.name;
        EXPECT_EQ(r.model, char(id.model)) << r.name;
        if (r.state == 0) {
            EXPECT_EQ(r.layout, ctx_.layout) << r.name;
            EXPECT_EQ(r.flash_version, ctx_.flash_version) << r.name;
            EXPECT_EQ(2021u, id.flash_year) << r.name;
            EXPECT_EQ(5u, id.rom_major) << r.name;
        } else if (r.state == 1) {
            EXPECT_EQ(0u, ctx_.flash_version) << r.name;
        }
        EXPECT_TRUE(script_->done()) << r.name;
        EXPECT_EQ(5u, ctx_.attempts) << r.name;
    }
}

TEST_F(Zt620Bus, ClockReadAndSet) {
    const struct {
        const char *name;
        bytes fields;
        int result;
        uint32_t time;
    } rows[] = {
        // 14 November, 22:13:20 in the year nearest to the fake clock's November 2023.
        {"valid", hex({0x11, 0x14, 0x22, 0x13, 0x20}), 0, 1700000000},
        {"day 31 of November", hex({0x11, 0x31, 0x22, 0x13, 0x20}), 13, 0},
        {"month 13", hex({0x13, 0x14, 0x22, 0x13, 0x20}), 13, 0},
        {"hour 24", hex({0x11, 0x14, 0x24, 0x13, 0x20}), 13, 0},
        {"not BCD", hex({0x11, 0x1A, 0x22, 0x13, 0x20}), 13, 0},
    };
    for (const auto &r : rows) {
        open();
        ctx_.attempts = 1;
        sent_header(104, 0);
        script_->answer(packet(105, r.fields));
        uint32_t t = 0;
        EXPECT_EQ(r.result, call(ZT62X_REQ_CLOCK_GET, nullptr, &t)) << r.name;
        EXPECT_EQ(r.time, t) << r.name;
    }
    open();
    const bytes h = header(0x12, 106, 5);
    script_->expect(h.substr(0, 6)).answer(k_ack).expect(bytes("\x62") + hex({0x11, 0x14, 0x22, 0x13, 0x20}));
    script_->answer(packet(107, ""));
    uint32_t when = 1700000000;
    EXPECT_EQ(0, call(ZT62X_REQ_CLOCK_SET, &when, nullptr));
    EXPECT_EQ("", script_->report());
}

TEST_F(Zt620Bus, RequestCodesAndFirmwareImage) {
    open();
    const bytes h = header(0x12, 229, 0);
    script_->expect(h.substr(0, 6)).answer(k_ack).expect("\x62");
    EXPECT_EQ(0, call(ZT62X_REQ_CMD229, nullptr, nullptr));
    EXPECT_EQ(87, call(7, nullptr, nullptr));
    EXPECT_EQ(87, call(0, nullptr, nullptr));
    // The image must be exactly 65536 bytes; anything else is refused before the first packet.
    const std::vector<uint8_t> image(ZT62X_FIRMWARE_SIZE + 1, 0xAA);
    zt62x_flash_error_t result{};
    for (uint32_t length : {0u, 65535u, 65537u}) {
        zt62x_firmware_t fw{image.data(), length};
        EXPECT_EQ(87, call(ZT62X_REQ_FIRMWARE, &fw, &result)) << length;
    }
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(script_->done());
    EXPECT_EQ(h.substr(0, 6) + "\x62", script_->written());
}

} // namespace

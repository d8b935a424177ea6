// The ZT426 driver's requests on the scripted fake channel and the fake clock: the handshake
// bytes, version, serial number and reading, a refused acknowledge, a bad data sum retried after
// the pause, and a failed query that makes the cached reading and the filter forget.
#include "zt426/zt426.h"

#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "fake_channel.h"

namespace zt426_driver_test {

using bytes = std::string;

bytes packet(uint8_t address, uint8_t command, const bytes &data) {
    const uint16_t size = uint16_t(data.size());
    bytes p = {char(ZT620_START), char(address),   char(command),
               char(size & 0xFF), char(size >> 8), char(zt620_control(address, command, size)),
               char(ZT620_FOOTER)};
    return p + data;
}
// An answer: its payload and the byte that makes the data's sum 0.
bytes answer(uint8_t command, const bytes &payload) {
    return packet(0, command,
                  payload + char(-zt620_sum(reinterpret_cast<const uint8_t *>(payload.data()),
                                            uint32_t(payload.size()))));
}
// The master's header of a request (bytes 0-5).
bytes request(uint8_t command) {
    return packet(ZT426_ADDRESS, command, "").substr(0, 6);
}
const bytes k_ack = packet(0, ZT620_CMD_ACK, "");

// A kind-6 frame as the module relays it.
bytes reading_frame(uint16_t a, int32_t b) {
    k480_kind6_t k{};
    k.serial = 0x0815;
    k.value1 = a;
    k.value2 = b;
    uint8_t f[32] = {};
    const size_t n = k480_format_kind6(&k, f);
    return bytes(reinterpret_cast<char *>(f), n);
}

class Zt426 : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        static int number = 0;
        const std::string path = "fake:zt426d-" + std::to_string(++number);
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt426_driver));
        const dev_driver_open_t o{&dev_, path.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt426_driver.open(ctx_, &o));
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_zt426_driver);
        comm_device_close(&dev_);
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    int call(uint32_t code, void *out) {
        dev_driver_request_t q{code, nullptr, out, nullptr, nullptr, nullptr};
        return dev_zt426_driver.call(ctx_, &q);
    }
    // A request of kind K with its records, as the device class makes it.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t q = dev_request_make<K>(records...);
        return dev_zt426_driver.call(ctx_, &q);
    }
    // One exchange: header, acknowledge, footer, answer.
    void exchange(uint8_t command, const bytes &reply) {
        script_->expect(request(command)).answer(k_ack).expect("\x62").answer(reply);
    }
    zt426_ctx_t *ctx() { return static_cast<zt426_ctx_t *>(ctx_); }
    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(Zt426, VersionSerialAndReading) {
    exchange(102, answer(103, bytes("\x04\x03\x17\x09\x20\x24", 6)));
    zt426_version_t v{};
    ASSERT_EQ(0, call<zt426_version_request>(&v));
    EXPECT_EQ(4, v.major);
    EXPECT_EQ(3, v.minor);
    EXPECT_EQ(17, v.day);
    EXPECT_EQ(9, v.month);
    EXPECT_EQ(2024, v.year);

    exchange(106, answer(107, bytes("\xAA\xBB\x12\x34", 4)));
    uint16_t serial = 0;
    ASSERT_EQ(0, call<zt426_serial_request>(&serial));
    EXPECT_EQ(0x1234, serial);

    exchange(104, answer(105, reading_frame(456, -12)));
    zt426_reading_t r{};
    ASSERT_EQ(0, call<zt426_reading_request>(&r));
    EXPECT_EQ(1, r.valid);
    EXPECT_EQ(0x0815, r.k.serial);
    EXPECT_EQ(456, r.k.value1);
    EXPECT_EQ(-12, r.k.value2);
    EXPECT_EQ(1, ctx()->data_valid);
    EXPECT_EQ(1, ctx()->filter.have);
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();

    uint8_t none = 0;
    EXPECT_EQ(SYS_ERROR_NOT_SUPPORTED, call(5, &none));
}

// A record that is not the request's is 87 before anything reaches the line.
TEST_F(Zt426, RecordsOfOtherSizesAreRefusedUnsent) {
    zt426_version_t v{};
    zt426_reading_t r{};
    uint16_t serial = 0;
    const struct {
        const char *what;
        dev_driver_request_t q;
        uint32_t size2;
        bool drop;
    } cases[] = {
        {"version one byte short", dev_request_make<zt426_version_request>(&v), sizeof v - 1,
         false},
        {"reading without its record", dev_request_make<zt426_reading_request>(&r), 0, true},
        {"serial as four bytes", dev_request_make<zt426_serial_request>(&serial), 4, false},
        {"transmit with an answer record", dev_request_make<zt426_transmit_request>(),
         sizeof serial, false},
    };
    for (const auto &c : cases) {
        dev_driver_request_t q = c.q;
        q.size2 = c.size2;
        if (c.drop) q.param2 = nullptr;
        if (q.param2 == nullptr && c.size2 != 0) q.param2 = &serial;
        EXPECT_EQ(dev_zt426_driver.call(ctx_, &q), 87) << c.what;
    }
    EXPECT_EQ(script_->written(), "");
}

TEST_F(Zt426, RefusalsSumsAndRetries) {
    // An acknowledge with size 1 is no acknowledge: 0x9D, and the attempt fails with 13; a bad
    // data sum likewise; each is retried after the 3000 ms pause.
    script_->expect(request(102)).answer(packet(0, ZT620_CMD_ACK, "x")).expect("\x9D");
    script_->expect(request(102))
        .answer(k_ack)
        .expect("\x62")
        .answer(packet(0, 103, bytes(7, '\x01')));
    exchange(102, answer(103, bytes("\x04\x03\x01\x01\x20\x20", 6)));
    const uint64_t before = sys_tick_ms();
    zt426_version_t v{};
    ASSERT_EQ(0, call<zt426_version_request>(&v));
    EXPECT_EQ(2u * ZT426_PAUSE_MS, sys_tick_ms() - before);
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();

    // A reading, then a request 3 that times out in every attempt (a flush, no pause, between
    // them): the cache and the filter forget the reading.
    exchange(104, answer(105, reading_frame(300, 10)));
    zt426_reading_t r{};
    ASSERT_EQ(0, call<zt426_reading_request>(&r));
    for (int i = 0; i < ZT426_ATTEMPTS; i++)
        script_->expect(request(104)).time_out().expect("\x9D");
    const uint64_t start = sys_tick_ms();
    EXPECT_EQ(SYS_ERROR_TIMEOUT, call<zt426_reading_request>(&r));
    EXPECT_EQ(uint64_t(ZT426_ATTEMPTS) * ZT426_TIMEOUT_MS, sys_tick_ms() - start);
    EXPECT_EQ(0, ctx()->data_valid);
    EXPECT_EQ(0, ctx()->filter.have);
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(Zt426, SubChannelsReplayTheReadingAndPassTheLineThrough) {
    const dev_subdriver_t &zt652 = dev_zt426_driver.channels[0];
    const dev_subdriver_t &zt620 = dev_zt426_driver.channels[1];
    ASSERT_STREQ("ZT652", zt652.prefix);
    ASSERT_STREQ("ZT620", zt620.prefix);
    zt426_zt652_sub_t sub;
    ASSERT_EQ(0, zt652.open(ctx_, &sub, ""));
    uint8_t b = 0;
    uint32_t n = 1;
    // No reading yet: 1460 after the sensor's 500 ms.
    uint64_t t = sys_tick_ms();
    EXPECT_EQ(SYS_ERROR_TIMEOUT, zt652.read(ctx_, &sub, &n, &b, 1000));
    EXPECT_EQ(500u, sys_tick_ms() - t);
    n = 2;
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, zt652.read(ctx_, &sub, &n, &b, 1000));

    exchange(104, answer(105, reading_frame(456, -12)));
    zt426_reading_t r{};
    ASSERT_EQ(0, call<zt426_reading_request>(&r));
    // The frame, byte by byte, with the pause before its first byte only; twice.
    for (int round = 0; round < 2; round++) {
        bytes frame;
        t = sys_tick_ms();
        for (int i = 0; i < 20 && (frame.empty() || frame.back() != '\r'); i++) {
            n = 1;
            ASSERT_EQ(0, zt652.read(ctx_, &sub, &n, &b, 1000));
            frame += char(b);
        }
        EXPECT_EQ(reading_frame(456, -12), frame) << round;
        EXPECT_EQ(500u, sys_tick_ms() - t) << round;
    }
    // A failed reading stops the replay.
    for (int i = 0; i < ZT426_ATTEMPTS; i++)
        script_->expect(request(104)).time_out().expect("\x9D");
    EXPECT_EQ(SYS_ERROR_TIMEOUT, call<zt426_reading_request>(&r));
    n = 1;
    EXPECT_EQ(SYS_ERROR_TIMEOUT, zt652.read(ctx_, &sub, &n, &b, 1000));

    // A controller behind the module writes and reads the module's line.
    script_->expect("\x61\x12").answer(bytes("\x61\x00", 2));
    ASSERT_EQ(0, zt620.lock(ctx_, nullptr));
    n = 2;
    EXPECT_EQ(0, zt620.write(ctx_, nullptr, &n, "\x61\x12", 1000));
    uint8_t got[2] = {};
    n = 2;
    EXPECT_EQ(0, zt620.read(ctx_, nullptr, &n, got, 1000));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0x61, got[0]);
    EXPECT_EQ(0, zt620.flush(ctx_, nullptr));
    EXPECT_EQ(0, zt620.unlock(ctx_, nullptr));
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

} // namespace zt426_driver_test

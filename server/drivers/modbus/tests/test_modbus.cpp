// The Modbus master against the scripted fake channel (frames, timing on the fake clock, retries,
// answer checks) and against the libmodbus slave over TCP, UDP and RTU on a pty pair.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/checksum.h"
#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "pty_pair.h"

namespace {

using vqx_test::fake_hex;

// Each int is cut to its low 8 bits by the cast, so values up to 0xFF can be listed without
// narrowing errors. Zero bytes are kept because the string grows by push_back and not from a C
// string.
std::string modbus_bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

// An RTU frame: the bytes and their CRC, low byte first (computed without the driver's code).
std::string modbus_rtu_frame(const std::string &body) {
    // The CRC comes from the common checksum code, so a mistake in modbus_crc16 cannot hide in the
    // frames the tests expect. For "123456789" the value is 0x4B37 and the frame ends in 0x37,
    // 0x4B; modbus_crc16 returns the same two bytes as 0x374B.
    uint16_t crc;
    crc16_init(&crc, 0xFFFF);
    for (char c : body) crc16_modbus_update(&crc, uint8_t(c));
    return body + char(crc & 0xFF) + char(crc >> 8);
}

// An MBAP frame: transaction id, protocol 0, length, then unit, function and data.
std::string modbus_mbap_frame(uint16_t tid, const std::string &pdu) {
    // `pdu` here includes the unit byte, and the length field counts it: {1, 3, 0, 0, 0, 1} gives
    // length 6 and a frame of 12 bytes. The high bytes come first, unlike the CRC of an RTU frame.
    return modbus_bytes({tid >> 8, tid & 0xFF, 0, 0, int(pdu.size() >> 8), int(pdu.size() & 0xFF)}) +
           pdu;
}

// A request of the kind with its records, as a caller makes it.
template <class K, class... A> int modbus_req(void *ctx, A... records) {
    // The records are passed as pointers, request record first and answer record second, in the
    // order in which the kind lists them. The result is the driver's own, so 0, 13, 87 or 1460 can
    // be compared directly.
    return dev_request_run<K>(modbus_driver, ctx, records...);
}

// A request of a code no kind has.
int modbus_req(void *ctx, uint32_t code) {
    // With no kind to build it from, the request is zeroed and gets just its code, then goes
    // straight to the descriptor's call entry. Codes 0 and 22, on either side of the valid 1..21,
    // are tried this way.
    dev_driver_request_t r{};
    r.code = code;
    return modbus_driver.call(ctx, &r);
}

// Checks the CRC on a known text, in two chained parts, on the standard check value and against
// the checksum code that the expected frames are built with.
TEST(ModbusCrc, GivesTheFirstSentByteInTheHighBits) {
    EXPECT_EQ(0x4957, modbus_crc16(0xFFFF, "abc", 3));
    // Chained calls continue the CRC.
    EXPECT_EQ(modbus_crc16(0xFFFF, "123456789", 9),
              modbus_crc16(modbus_crc16(0xFFFF, "1234", 4), "56789", 5));
    // The standard check value 0x4B37, bytes swapped.
    EXPECT_EQ(0x374B, modbus_crc16(0xFFFF, "123456789", 9));
    // The body holds each byte value once at indexes 0 to 255, so its CRC bytes are framed[256]
    // and framed[257]. Putting the first of them in the high bits gives the form modbus_crc16
    // returns.
    std::string all;
    for (int i = 0; i < 256; i++) all.push_back(char(i));
    std::string framed = modbus_rtu_frame(all);
    EXPECT_EQ(uint16_t(uint8_t(framed[256]) << 8 | uint8_t(framed[257])),
              modbus_crc16(0xFFFF, all.data(), all.size()));
}

// ---- against the scripted fake channel -------------------------------------------------------

class ModbusFakeTest : public vqx_test::fake_channel_test {
  protected:
    // The clock starts at 10000 ms, the figure that elapsed() and elapsed_us() subtract; change it
    // here and they must change too. The script is fetched after the channel exists under the same
    // name, "fake:mb".
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:mb"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:mb", 0));
        script_ = vqx_test::fake_channel_script("fake:mb");
    }
    // A new channel on a new script, in the same place (an open context keeps working).
    void fresh() {
        // The channel is rebuilt inside the same dev_ object because an open context holds its
        // address. The clock is not set back, so tests that call this in a loop must take their
        // own start time. script_ has to be fetched again, since the old pointer would still refer
        // to the dropped script, and scripted line settings must be given again with baud().
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:mb"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:mb", 0));
        script_ = vqx_test::fake_channel_script("fake:mb");
    }
    // The context goes before the channel it points to, and the fake clock is removed last, when
    // nothing that might read it is left. A test that opens no context leaves ctx_ null, hence the
    // check.
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &modbus_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // Opens a context on the fake channel in the mode that `path` selects.
    modbus_ctx_t *open(const char *path, uint8_t unit) {
        // The checks are EXPECT because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. The path only selects the mode; the bytes still
        // go through "fake:mb". ctx_ holds one context, so a loop must destroy the last one before
        // it opens the next.
        EXPECT_EQ(0, driver_object_create(&ctx_, &modbus_driver));
        dev_driver_open_t o{&dev_, path, modbus_open_param(unit)};
        EXPECT_EQ(0, modbus_driver.open(ctx_, &o));
        return static_cast<modbus_ctx_t *>(ctx_);
    }
    // Serial line settings answered to the gap's question.
    void baud(uint32_t rate) {
        // The settings are handed over as the raw bytes of the struct, which is how the channel's
        // control call would fill the caller's buffer. The rate must be scripted before the first
        // RTU exchange, since that is when the driver asks for it.
        serial_settings_t s{rate, 3, 1, 0, 1};
        script_->control_answer(COMM_CTL_SERIAL_GET, 0,
                                std::string(reinterpret_cast<char *>(&s), sizeof s));
    }
    // Milliseconds since SetUp, for time-outs and pauses. Frame gaps are often below 1 ms and need
    // elapsed_us().
    uint64_t elapsed() const { return sys_tick_ms() - 10000; }
    uint64_t elapsed_us() const { return sys_tick_us() - 10000000; }

    // Held by value, so fresh() can rebuild the channel without changing its address.
    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *ctx_ = nullptr;
};

// Opens one context per prefix and checks the mode with the attempts, time-out and error pause
// that go with it. TCP gets a single long attempt, while RTU and UDP get four of 1000 ms; an error
// pause is set just for the RTU rows.
TEST_F(ModbusFakeTest, OpenSetsTheModeByThePathPrefix) {
    struct row {
        const char *path;
        uint32_t mode, attempts, timeout, pause;
    } rows[] = {
        {"serial:COM3", MODBUS_MODE_RTU, 4, 1000, 1000}, {"usb:ftd2xx/a/b", MODBUS_MODE_RTU, 4, 1000, 1000},
        {"inet:10.0.0.5", MODBUS_MODE_TCP, 1, 10000, 0}, {"tcp:x", MODBUS_MODE_TCP, 1, 10000, 0},
        {"udp:x", MODBUS_MODE_UDP, 4, 1000, 0},          {"pipe:x", MODBUS_MODE_RTU, 4, 1000, 1000},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        // 0x1234 & 0xFF is 0x34, the unit checked below.
        modbus_ctx_t *c = open(r.path, 0x1234 & 0xFF);
        EXPECT_EQ(r.mode, c->mode);
        EXPECT_EQ(r.attempts, c->attempts);
        EXPECT_EQ(r.timeout, c->timeout);
        EXPECT_EQ(r.pause, c->error_pause);
        EXPECT_EQ(0x34, c->unit);
        // A negative setting counts tenths of a character, so -35 stands for 3.5 characters in
        // each mode, TCP and UDP included.
        EXPECT_EQ(-35, c->gap_setting);
        driver_object_destroy(&ctx_, &modbus_driver);
    }
    // Only the serial path gives the line its defaults: 19200 baud 8E1, no flow control.
    auto controls = script_->controls();
    // All six rows share one script, as fresh() is not called, so the count covers all the opens.
    // "usb:" and "pipe:" select RTU too but send no line defaults.
    ASSERT_EQ(1u, controls.size());
    EXPECT_EQ(uint32_t(COMM_CTL_SERIAL_DEFAULTS), controls[0].code);
    serial_settings_t s{};
    // The size is asserted first because the memcpy below reads sizeof s bytes from the recorded
    // data.
    ASSERT_EQ(sizeof s, controls[0].data.size());
    memcpy(&s, controls[0].data.data(), sizeof s);
    EXPECT_EQ(19200u, s.baud);
    EXPECT_EQ(uint32_t(SERIAL_DATA_BITS_8), s.data_bits);
    EXPECT_EQ(uint32_t(SERIAL_PARITY_EVEN), s.parity);
    EXPECT_EQ(uint32_t(SERIAL_STOP_ONE), s.stop_bits);
    EXPECT_EQ(uint32_t(SERIAL_FLOW_NONE), s.flow);
}

// Checks the path rewriting through a real open of the channel and not by calling modbus_tcp_path
// directly, so it also proves that modbus_open installed the handler.
TEST_F(ModbusFakeTest, TcpOpenHandlerOpensTheChannelAsTcpWithThePort) {
    struct row {
        // `opened` is the part after the five-character prefix. The first row gains both "tcp/"
        // and the default port 502, the second has "udp/" replaced and keeps its port 1502, and
        // the third is already complete.
        const char *path, *opened;
    } rows[] = {
        {"inet:10.0.0.5", "tcp/10.0.0.5/502"},
        {"inet:udp/10.0.0.5/1502", "tcp/10.0.0.5/1502"},
        {"inet:tcp/host/7", "tcp/host/7"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        // A channel of its own under another name, so its recorded paths do not mix with those of
        // the fixture's "fake:mb".
        comm_device_t dev;
        comm_device_init(&dev);
        ASSERT_EQ(0, comm_device_create(&dev, "fake:tcp"));
        void *ctx = nullptr;
        ASSERT_EQ(0, driver_object_create(&ctx, &modbus_driver));
        dev_driver_open_t o{&dev, r.path, modbus_open_param(1)};
        // The driver is opened before the channel: the handler has to be in place when
        // comm_device_open runs, or the path would be opened as it was given.
        ASSERT_EQ(0, modbus_open(ctx, &o));
        // The channel opens through the handler; "inet:" is as long as "fake:", so the fake
        // channel records the rewritten remainder.
        EXPECT_EQ(0, comm_device_open(&dev, r.path, 0));
        // The script is looked up by the name the channel was created with. back() takes the
        // latest path, because several rows use the same name.
        auto opened = vqx_test::fake_channel_script("fake:tcp")->opened_paths();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(r.opened, opened.back());
        driver_object_destroy(&ctx, &modbus_driver);
        comm_device_destroy(&dev);
    }
}

TEST_F(ModbusFakeTest, GapFollowsTheBaudRate) {
    // The wait is 3.5 characters of 11 bits to the microsecond, rounded up; gap keeps the
    // whole milliseconds.
    struct row {
        // 3.5 characters are 38.5 bits. At 19200 baud that is 2005.2 us, so gap_us is 2006 and gap
        // is 1 + 2 = 3; at 115200 it is 334.2 us, giving 335 and 1 + 0 = 1. A rate of 0 gives the
        // same figures as 9600: 4010.4 us, so 4011 and 5.
        uint32_t baud;
        int32_t gap;
        uint32_t gap_us;
    } rows[] = {{19200, 3, 2006},  {9600, 5, 4011},   {115200, 1, 335},  {0, 5, 4011},
                {1200, 33, 32084}, {38400, 2, 1003},  {57600, 1, 669},   {230400, 1, 168},
                {921600, 1, 42}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.baud);
        // Each rate needs a new script, because the line settings are scripted once per channel.
        fresh();
        baud(r.baud);
        modbus_ctx_t *c = open("serial:x", 1);
        ASSERT_EQ(0, modbus_rtu_timing(c));
        EXPECT_TRUE(c->gap_computed);
        EXPECT_EQ(r.gap, c->gap);
        EXPECT_EQ(r.gap_us, c->gap_us);
        driver_object_destroy(&ctx_, &modbus_driver);
    }
    // A set gap in milliseconds is taken as it is.
    modbus_ctx_t *c = open("serial:x", 1);
    // Setting a gap clears gap_computed, so the next modbus_rtu_timing works it out anew.
    // Milliseconds get no extra 1 as characters do: 7 gives 7 and 7000 us, whatever the baud rate.
    int32_t gap = 7;
    ASSERT_EQ(0, modbus_req<modbus_set_frame_gap_request>(c, &gap));
    EXPECT_FALSE(c->gap_computed);
    ASSERT_EQ(0, modbus_rtu_timing(c));
    EXPECT_EQ(7, c->gap);
    EXPECT_EQ(7000u, c->gap_us);
}

// The silence a frame is followed by, on the fake clock: after an answer and after a
// broadcast the driver waits 3.5 characters at the line's rate, never less, in microseconds
// (not whole milliseconds: 1 ms at 115200 baud would be 10 characters).
TEST_F(ModbusFakeTest, RtuWaitsThreeAndAHalfCharactersAtTheLineRate) {
    // The rates run from 32084 us of silence down to 168 us, on both sides of 1 ms, so a wait kept
    // in whole milliseconds would miss the upper bound.
    for (uint32_t rate : {1200u, 9600u, 19200u, 57600u, 115200u, 230400u}) {
        SCOPED_TRACE(rate);
        // 3.5 characters of 11 bits (start, 8 data, parity, stop), in microseconds.
        const double chars_us = 3.5 * 11 * 1e6 / rate;
        fresh();
        baud(rate);
        modbus_ctx_t *c = open("serial:x", 5);
        script_->expect(modbus_rtu_frame(modbus_bytes({5, 3, 0, 0, 0, 1})))
            .answer(modbus_rtu_frame(modbus_bytes({5, 3, 2, 0x12, 0x34})));
        // Taken after the open and anew for each rate, since the fake clock runs on through the
        // loop. The scripted answer is there at once, so the time that passes is the gap alone.
        uint64_t start = elapsed_us();
        modbus_range_t range{0, 1};
        modbus_block_t block{};
        ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
        uint64_t waited = elapsed_us() - start;
        // The two bounds leave room for a single whole number of microseconds, the exact figure
        // rounded up: 334.2 at 115200 baud allows 335 and nothing else.
        EXPECT_GE(double(waited), chars_us);
        EXPECT_LT(double(waited), chars_us + 1);

        const uint8_t data[] = {0x00, 0x01, 0x00, 0x05};
        // No answer buffer and no answer shape are needed, as a broadcast awaits nothing. The
        // zeros for attempts and time-out mean the context's own values.
        modbus_raw_t raw{6, data, sizeof data, nullptr, nullptr, 0, 0, 0};
        // The context was opened for unit 5, but the frame must carry unit 0. No answer is
        // scripted after it.
        script_->expect(modbus_rtu_frame(modbus_bytes({0, 6, 0, 1, 0, 5})));
        start = elapsed_us();
        ASSERT_EQ(0, modbus_req<modbus_broadcast_request>(c, &raw));
        waited = elapsed_us() - start;
        EXPECT_GE(double(waited), chars_us);
        EXPECT_LT(double(waited), chars_us + 1);
        EXPECT_TRUE(script_->done()) << script_->report();
        driver_object_destroy(&ctx_, &modbus_driver);
    }
}

// Covers both outcomes of a failed question for the line settings: "not implemented" lets the
// exchange go on without a gap, while another error stops it before anything is sent.
TEST_F(ModbusFakeTest, ChannelWithoutLineSettingsLeavesTheGapToBeAskedAgain) {
    script_->control_answer(COMM_CTL_SERIAL_GET, COMM_E_NOT_IMPLEMENTED);
    modbus_ctx_t *c = open("serial:x", 1);
    // A request without data is just unit, function and CRC, four bytes. MODBUS_EXPECT_NONE ends
    // the transaction after sending, so no answers are scripted.
    modbus_raw_t raw{0x11, nullptr, 0, nullptr, nullptr, MODBUS_EXPECT_NONE, 0, 0};
    script_->expect(modbus_rtu_frame(modbus_bytes({1, 0x11})));
    script_->expect(modbus_rtu_frame(modbus_bytes({1, 0x11})));
    ASSERT_EQ(0, modbus_req<modbus_transact_request>(c, &raw));
    ASSERT_EQ(0, modbus_req<modbus_transact_request>(c, &raw));
    // The gap stays marked as not computed, which is why the second transaction asks the channel
    // again instead of keeping a gap of 0 for good.
    EXPECT_FALSE(c->gap_computed);
    EXPECT_EQ(0, c->gap);
    // One control is subtracted for the line defaults that opening a "serial:" path sends.
    EXPECT_EQ(2u, script_->controls().size() - 1); // asked at both transactions
    EXPECT_EQ(0u, elapsed());
    // Another error of the question ends the transaction with it.
    fresh();
    // The context is still open and its gap still uncomputed, so the same request asks the new
    // channel. The empty written() below shows that the question comes before the first byte is
    // sent.
    script_->control_answer(COMM_CTL_SERIAL_GET, COMM_E_ABORTED);
    EXPECT_EQ(COMM_E_ABORTED, modbus_req<modbus_transact_request>(c, &raw));
    EXPECT_EQ("", script_->written());
}

// One complete RTU exchange from frame to registers: the request is compared byte for byte, the
// answer unpacked and the silence after it timed.
TEST_F(ModbusFakeTest, RtuReadOfInputRegistersFramesAndTimesTheExchange) {
    baud(19200);
    modbus_ctx_t *c = open("serial:x", 17);
    // Unit 17 is 0x11, then function 4, start 0x0010 and count 2, each high byte first.
    script_->expect(modbus_rtu_frame(modbus_bytes({0x11, 0x04, 0x00, 0x10, 0x00, 0x02})));
    // The count byte is 4, two bytes for each of the 2 registers. The bytes 0x12, 0x34 become
    // 0x1234 because the high byte of a register comes first.
    script_->answer(modbus_rtu_frame(modbus_bytes({0x11, 0x04, 0x04, 0x12, 0x34, 0xAB, 0xCD})));
    modbus_range_t range{0x0010, 2};
    modbus_block_t block{};
    ASSERT_EQ(0, modbus_req<modbus_read_input_registers_request>(c, &range, &block));
    // An answer frame does not carry the start address, so start in the block comes from the
    // request's range.
    EXPECT_EQ(0x0010, block.start);
    EXPECT_EQ(2, block.count);
    EXPECT_EQ(0x1234, block.values[0]);
    EXPECT_EQ(0xABCD, block.values[1]);
    // The gap after the answer: 3.5 characters of 11 bits at 19200 baud, rounded up to the
    // microsecond.
    EXPECT_EQ(2006u, elapsed_us());
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

// Here the context has unit 17, and the request still goes out once to unit 0. The single expect
// without an answer also covers "once": a second frame would not match the script.
TEST_F(ModbusFakeTest, RtuBroadcastIsSentOnceToUnitZeroWithoutReading) {
    baud(9600);
    modbus_ctx_t *c = open("serial:x", 17);
    const uint8_t data[] = {0x00, 0x01, 0x00, 0x05};
    modbus_raw_t raw{6, data, sizeof data, nullptr, nullptr, 0, 0, 0};
    script_->expect(modbus_rtu_frame(modbus_bytes({0, 6, 0, 1, 0, 5})));
    ASSERT_EQ(0, modbus_req<modbus_broadcast_request>(c, &raw));
    EXPECT_EQ(4011u, elapsed_us()); // 3.5 characters at 9600 baud
    EXPECT_TRUE(script_->done()) << script_->report();
}

// A TCP answer that comes late belongs to an older transaction and must not be taken for the
// current one. It is skipped within the same attempt, so the request is not sent again.
TEST_F(ModbusFakeTest, TcpReadFramesWithMbapAndSkipsStaleAnswers) {
    modbus_ctx_t *c = open("inet:x", 17);
    // The first id is 1 because the zeroed counter is raised before use.
    script_->expect(modbus_bytes({0, 1, 0, 0, 0, 6, 0x11, 0x04, 0x00, 0x10, 0x00, 0x02}));
    // The late answer to an earlier request (id 0) first, then the one to id 1.
    script_->answer(modbus_mbap_frame(0, modbus_bytes({0x11, 4, 4, 9, 9, 9, 9})));
    script_->answer(modbus_mbap_frame(1, modbus_bytes({0x11, 4, 4, 0, 1, 0, 2})));
    modbus_range_t range{0x0010, 2};
    modbus_block_t block{};
    ASSERT_EQ(0, modbus_req<modbus_read_input_registers_request>(c, &range, &block));
    EXPECT_EQ(1, block.values[0]);
    EXPECT_EQ(2, block.values[1]);
    EXPECT_TRUE(script_->done()) << script_->report();
    // Ids compare modulo 2^16: after 0xFFFF comes 0, and 0xFFFF is then an earlier one.
    c->transaction_id = 0xFFFF;
    // The 16-bit counter wraps from 0xFFFF to 0, so this request carries id 0. A plain "smaller
    // than" would take 0xFFFF for a later id, which is invalid, and not for an earlier one to
    // skip.
    script_->expect(modbus_bytes({0, 0, 0, 0, 0, 6, 0x11, 0x04, 0x00, 0x10, 0x00, 0x02}));
    script_->answer(modbus_mbap_frame(0xFFFF, modbus_bytes({0x11, 4, 4, 9, 9, 9, 9})));
    script_->answer(modbus_mbap_frame(0, modbus_bytes({0x11, 4, 4, 0, 3, 0, 4})));
    ASSERT_EQ(0, modbus_req<modbus_read_input_registers_request>(c, &range, &block));
    EXPECT_EQ(3, block.values[0]);
}

// Invalid answers: 13 after every attempt, each followed by the error pause and a discard.
TEST_F(ModbusFakeTest, RtuInvalidAnswersAreRetriedAndGive13) {
    const std::string request = modbus_rtu_frame(modbus_bytes({5, 3, 0, 0, 0, 1}));
    std::string bad_crc = modbus_rtu_frame(modbus_bytes({5, 3, 2, 0, 7}));
    // Flipping one bit of the last byte spoils the CRC and leaves the rest of the frame valid, so
    // the CRC check alone must reject it.
    bad_crc.back() ^= 1;
    // Apart from the first, these frames have a correct CRC and fail on one field each. In the
    // last one the count is 4 where one register calls for 2.
    const std::string answers[] = {
        bad_crc,
        modbus_rtu_frame(modbus_bytes({6, 3, 2, 0, 7})),       // another unit
        modbus_rtu_frame(modbus_bytes({5, 4, 2, 0, 7})),       // another function
        modbus_rtu_frame(modbus_bytes({5, 3, 4, 0, 7, 0, 8})), // another length
    };
    for (const std::string &answer : answers) {
        SCOPED_TRACE(fake_hex(answer));
        fresh();
        baud(115200);
        modbus_ctx_t *c = open("serial:x", 5);
        const uint64_t start = elapsed();
        // Four exchanges match the default of four attempts for a serial line. One attempt more or
        // fewer would leave the script unmatched or unfinished.
        for (int i = 0; i < 4; i++) script_->expect(request).answer(answer);
        modbus_range_t range{0, 1};
        modbus_block_t block{};
        EXPECT_EQ(13, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
        // The discard comes before a retry, so four attempts make three discards; nothing is
        // dropped after the last.
        EXPECT_EQ(3, script_->flush_count());
        // Three pauses of 1000 ms; the gap of 1 ms after each complete frame.
        EXPECT_GE(elapsed() - start, 3000u);
        // At 115200 baud the four gaps come to 4 x 335 us = 1.34 ms on top of the pauses; the
        // bound allows 1 ms for each.
        EXPECT_LE(elapsed() - start, 3004u);
        EXPECT_TRUE(script_->done()) << script_->report();
        driver_object_destroy(&ctx_, &modbus_driver);
    }
}

// A slow slave's answer whose rest comes after the attempt gave up: the retry waits until the
// line has been silent for the inter-byte wait and drops that rest, so that the answer to the
// repeated request is read from its first byte.
TEST_F(ModbusFakeTest, RtuRetryWaitsForTheLateRestOfAnAnswer) {
    const std::string request = modbus_rtu_frame(modbus_bytes({5, 3, 0, 0, 0, 2}));
    const std::string slow = modbus_rtu_frame(modbus_bytes({5, 3, 4, 0, 1, 0, 2}));
    const std::string good = modbus_rtu_frame(modbus_bytes({5, 3, 4, 0, 7, 0, 8}));
    // The same answer with its count garbled to 2: it ends early with a bad CRC, two bytes of
    // it still to come.
    std::string garbled = slow;
    // With a count of 2 the frame is expected to have 7 bytes and not 9. The data bytes 0, 2 then
    // stand where the CRC should be and the check fails, with the two real CRC bytes still to
    // come.
    garbled[2] = 2;
    struct row {
        const char *what;
        // The first row sets 1000 ms, yet its expected total has no such pause: an answer cut
        // short counts as a time-out, and the error pause belongs to invalid answers.
        uint32_t error_pause;
        std::string first; // what the first attempt reads
        bool paused;       // then the slave is silent for longer than the inter-byte wait
        std::string rest;  // what comes after the attempt has given up
        uint64_t waited;   // us until the retry's answer is in, its gap (2006 us) included
    } rows[] = {
        // 100 ms without a byte cut the answer short; 100 ms more of silence before the retry.
        {"cut short", 1000, slow.substr(0, 4), true, slow.substr(4), 100000 + 100000 + 2006},
        // Without an error pause an invalid answer gets the same wait.
        {"invalid without a pause", 0, garbled.substr(0, 7), false, garbled.substr(7),
         2006 + 100000 + 2006},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        baud(19200);
        modbus_ctx_t *c = open("serial:x", 5);
        uint32_t pause = r.error_pause;
        ASSERT_EQ(0, modbus_req<modbus_set_error_pause_request>(c, &pause));
        script_->expect(request).answer(r.first);
        // In the first row this silence ends the attempt. The garbled frame needs none, as it is
        // complete by its own count and is rejected at once.
        if (r.paused) script_->time_out();
        // This is what the retry's wait reads: the rest of the old answer, then a silence long
        // enough to show that the line is quiet. Only after that may the request be repeated.
        script_->answer(r.rest).time_out();
        script_->expect(request).answer(good);
        const uint64_t start = elapsed_us();
        modbus_range_t range{0, 2};
        modbus_block_t block{};
        EXPECT_EQ(0, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
        EXPECT_EQ(7, block.values[0]);
        EXPECT_EQ(8, block.values[1]);
        // The match is exact. The second row takes 2006 us of gap after the garbled frame, 100000
        // us of silence and 2006 us after the good answer, 104006 us in all.
        EXPECT_EQ(r.waited, elapsed_us() - start);
        EXPECT_EQ(1, script_->flush_count());
        EXPECT_TRUE(script_->done()) << script_->report();
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        driver_object_destroy(&ctx_, &modbus_driver);
    }
}

// An exception is a valid answer from the slave, so by default asking again is pointless and the
// call ends. With retry on, it uses up the attempts like an invalid answer, and the result stays
// MODBUS_E_EXCEPTION.
TEST_F(ModbusFakeTest, ExceptionAnswerEndsAtOnceUnlessRetryIsOn) {
    baud(19200);
    modbus_ctx_t *c = open("serial:x", 17);
    const std::string request = modbus_rtu_frame(modbus_bytes({0x11, 4, 0, 0x10, 0, 2}));
    // An exception answer has the function with its top bit set, 4 | 0x80 = 0x84, followed by the
    // code, here 2.
    const std::string exception = modbus_rtu_frame(modbus_bytes({0x11, 0x84, 0x02}));
    // Just one exchange is scripted, so a repeated request would find nothing to match.
    script_->expect(request).answer(exception);
    modbus_range_t range{0x10, 2};
    modbus_block_t block{};
    EXPECT_EQ(MODBUS_E_EXCEPTION,
              modbus_req<modbus_read_input_registers_request>(c, &range, &block));
    uint32_t code = 0;
    ASSERT_EQ(0, modbus_req<modbus_get_exception_request>(c, &code));
    EXPECT_EQ(2u, code);
    EXPECT_TRUE(script_->done()) << script_->report();

    uint8_t on = 1;
    ASSERT_EQ(0, modbus_req<modbus_set_retry_on_exception_request>(c, &on));
    for (int i = 0; i < 4; i++) script_->expect(request).answer(exception);
    EXPECT_EQ(MODBUS_E_EXCEPTION,
              modbus_req<modbus_read_input_registers_request>(c, &range, &block));
    EXPECT_TRUE(script_->done()) << script_->report();
    // The count covers the whole test. The three discards come from the second call's retries, so
    // the first call, which did not retry, made none.
    EXPECT_EQ(3, script_->flush_count());
}

// A silent slave is asked four times on both links. The serial wait stays the same while the UDP
// wait doubles from attempt to attempt, 15000 ms in all.
TEST_F(ModbusFakeTest, TimeoutsAreRetriedAndUdpDoublesTheWait) {
    struct row {
        const char *path;
        uint64_t waited; // ms of the four time-outs
    } rows[] = {{"serial:x", 4 * 1000}, {"udp:x", 1000 + 2000 + 4000 + 8000}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        fresh();
        baud(19200);
        modbus_ctx_t *c = open(r.path, 1);
        const uint64_t start = elapsed();
        modbus_range_t range{0, 1};
        modbus_block_t block{};
        // The frame is built once: every attempt sends the same bytes.
        const std::string pdu = modbus_bytes({1, 3, 0, 0, 0, 1});
        // UDP frames carry a transaction id, and it stays 1 through the retries: the id is taken
        // per transaction and not per attempt.
        const std::string frame = c->mode == MODBUS_MODE_UDP ? modbus_mbap_frame(1, pdu)
                                                             : modbus_rtu_frame(pdu);
        for (int i = 0; i < 4; i++) script_->expect(frame).time_out();
        EXPECT_EQ(1460, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
        // The total is exactly the sum of the time-outs, so an attempt without an answer adds
        // neither a frame gap nor an error pause.
        EXPECT_EQ(r.waited, elapsed() - start);
        EXPECT_EQ(3, script_->flush_count());
        driver_object_destroy(&ctx_, &modbus_driver);
    }
}

// Each request is one step past a limit, and the empty written() shows that the checks come before
// sending. TCP mode is used first because its data limit is the larger one.
TEST_F(ModbusFakeTest, RequestsBeyondTheLimitsAreRefusedWithoutExchange) {
    modbus_ctx_t *c = open("inet:x", 1);
    // The limits are 125 registers and 1024 coils for a read, and a count of 0 is refused as well.
    modbus_range_t read126{0, 126}, read0{0, 0}, coils1025{0, 1025};
    modbus_block_t block{};
    // 124 is valid for a read but one more than the 123 registers a write can carry.
    block.count = 124;
    modbus_coils_t coils{};
    // Type 8 is one past the last type. The same record serves the read and the write, so both
    // check it.
    modbus_value_t bad_type{0, 0, 8, {}};
    modbus_value_t out{};
    modbus_file_record_t file{1, 1, 125, {}};
    EXPECT_EQ(87, modbus_req<modbus_read_holding_registers_request>(c, &read126, &block));
    EXPECT_EQ(87, modbus_req<modbus_read_input_registers_request>(c, &read0, &block));
    EXPECT_EQ(87, modbus_req<modbus_write_registers_request>(c, &block));
    EXPECT_EQ(87, modbus_req<modbus_read_coils_request>(c, &coils1025, &coils));
    EXPECT_EQ(87, modbus_req<modbus_read_holding_value_request>(c, &bad_type, &out));
    EXPECT_EQ(87, modbus_req<modbus_write_value_request>(c, &bad_type));
    EXPECT_EQ(87, modbus_req<modbus_read_file_record_request>(c, &file, &file));
    EXPECT_EQ(87, modbus_req(c, 22));
    EXPECT_EQ(87, modbus_req(c, 0));
    // One byte more than MODBUS_DATA_MAX, which is 1432.
    std::vector<uint8_t> big(1433);
    uint32_t n = 0;
    modbus_raw_t raw{0x41, big.data(), uint32_t(big.size()), nullptr, &n, 0, 0, 0};
    EXPECT_EQ(87, modbus_req<modbus_transact_request>(c, &raw));
    // A length without data must be refused before the bytes are copied into the frame. A null
    // pointer is fine with length 0, as the requests without data show.
    raw.data = nullptr;
    raw.length = 1;
    EXPECT_EQ(87, modbus_req<modbus_transact_request>(c, &raw));
    EXPECT_EQ("", script_->written());
    // An RTU request takes 252 data bytes, or 1432 with large frames.
    c->mode = MODBUS_MODE_RTU;
    // The mode is switched directly in the context, so the lower RTU limit applies: 253 bytes are
    // one too many without large frames.
    raw.data = big.data();
    raw.length = 253;
    EXPECT_EQ(87, modbus_req<modbus_transact_request>(c, &raw));
    // A context never opened has no mode.
    void *blank = nullptr;
    // driver_object_create leaves the context zeroed, and 0 is none of the MODBUS_MODE values.
    // Both a register read and a raw transaction must report this instead of choosing a mode.
    ASSERT_EQ(0, driver_object_create(&blank, &modbus_driver));
    modbus_range_t one{0, 1};
    EXPECT_EQ(0x20000002, modbus_req<modbus_read_holding_registers_request>(blank, &one, &block));
    // Length 0 is within the limits, so the missing mode is the one reason left for the refusal.
    raw.length = 0;
    EXPECT_EQ(0x20000002, modbus_req<modbus_transact_request>(blank, &raw));
    driver_object_destroy(&blank, &modbus_driver);
}

// Records of other sizes than the request's kind reach no line: each is refused with 87 and
// the script shows nothing written; the same request with its own records then goes out.
TEST_F(ModbusFakeTest, RecordsOfOtherSizesAreRefusedUnsent) {
    modbus_ctx_t *c = open("tcp:x", 1);
    modbus_range_t range{0, 2};
    modbus_block_t block{};
    modbus_value_t value{};
    uint32_t word = 0;
    uint8_t byte = 0;
    struct refused_case {
        const char *what;
        dev_driver_request_t request;
    };
    // Takes a correct request by value, applies one change and returns it. Each case thus differs
    // from a valid request in the changed fields alone, and those must cause the 87.
    auto with = [](dev_driver_request_t r, auto change) {
        change(r);
        return r;
    };
    const refused_case cases[] = {
        // A block where the range goes: its bytes are not a range's.
        {"registers read from a block",
         with(dev_request_make<modbus_read_holding_registers_request>(&range, &block),
              [&](dev_driver_request_t &r) {
                  // param1 and size1 describe the request record, param2 and size2 the answer
                  // record. Pointer and size are changed together, so the request is consistent in
                  // itself but is not the kind's.
                  r.param1 = &block;
                  r.size1 = sizeof block;
              })},
        {"registers read into a short answer",
         with(dev_request_make<modbus_read_input_registers_request>(&range, &block),
              [](dev_driver_request_t &r) { r.size2 = sizeof(modbus_range_t); })},
        {"registers read without an answer",
         with(dev_request_make<modbus_read_holding_registers_request>(&range, &block),
              [](dev_driver_request_t &r) {
                  r.param2 = nullptr;
                  r.size2 = 0;
              })},
        {"a value written from a word", with(dev_request_make<modbus_write_value_request>(&value),
                                             [&](dev_driver_request_t &r) {
                                                 r.param1 = &word;
                                                 r.size1 = sizeof word;
                                             })},
        {"a coil written from a byte", with(dev_request_make<modbus_write_coil_request>(nullptr),
                                            [&](dev_driver_request_t &r) {
                                                // The request is made without a record first, and
                                                // then gets one of 1 byte where a modbus_coil_t is
                                                // larger.
                                                r.param1 = &byte;
                                                r.size1 = sizeof byte;
                                            })},
        {"a time-out from a byte", with(dev_request_make<modbus_set_timeout_request>(&word),
                                        [](dev_driver_request_t &r) { r.size1 = 1; })},
        {"a record made by hand without sizes", with(dev_driver_request_t{},
                                                     [&](dev_driver_request_t &r) {
                                                         // The code and both pointers are right, but the
                                                         // sizes stay 0 from the zeroed record. That alone
                                                         // must lead to a refusal, as the driver cannot tell
                                                         // what the pointers refer to.
                                                         r.code = MODBUS_READ_HOLDING_REGISTERS;
                                                         r.param1 = &range;
                                                         r.param2 = &block;
                                                     })},
    };
    for (const refused_case &rc : cases) {
        SCOPED_TRACE(rc.what);
        // A copy is needed because the table is const and call takes a pointer to a request it may
        // change.
        dev_driver_request_t request = rc.request;
        EXPECT_EQ(87, modbus_driver.call(c, &request));
    }
    EXPECT_EQ("", script_->written());
    // The time-out case pointed at a valid word and had just a wrong size, so this shows that a
    // refused setting leaves the context as it was.
    EXPECT_EQ(0u, c->timeout_override);
    // The frame is expected with id 1, so none of the refused requests used up a transaction id.
    const std::string pdu = modbus_bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x02});
    script_->expect(modbus_mbap_frame(1, pdu))
        .answer(modbus_mbap_frame(1, modbus_bytes({0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x09})));
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
    EXPECT_EQ(7, block.values[0]);
    EXPECT_EQ(9, block.values[1]);
    EXPECT_EQ("", script_->report());
}

// Writes 1.0, which is 0x3F800000 as a single, in the four word orders. Its halves 0x3F80 and
// 0x0000 differ, and so do the two bytes of 0x3F80, so an exchange of words or of bytes shows in
// the frame.
TEST_F(ModbusFakeTest, TypedFloatWriteFollowsTheWordOrder) {
    modbus_ctx_t *c = open("tcp:x", 1);
    struct row {
        uint32_t order;
        std::string regs;
    } rows[] = {
        {0, modbus_bytes({0x3F, 0x80, 0x00, 0x00})},
        {1, modbus_bytes({0x80, 0x3F, 0x00, 0x00})},
        {2, modbus_bytes({0x00, 0x00, 0x3F, 0x80})},
        {3, modbus_bytes({0x00, 0x00, 0x80, 0x3F})},
    };
    uint16_t tid = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.order);
        // Raised before use, as in the driver: one context serves the four rows and its ids run
        // from 1 to 4.
        ++tid;
        // Function 16 at address 0x20 with 2 registers, then a byte count of 4 and the values. The
        // answer repeats the address and the register count alone.
        script_->expect(modbus_mbap_frame(tid, modbus_bytes({1, 16, 0, 0x20, 0, 2, 4}) + r.regs));
        script_->answer(modbus_mbap_frame(tid, modbus_bytes({1, 16, 0, 0x20, 0, 2})));
        modbus_value_t v{0x20, r.order, MODBUS_TYPE_FLOAT, {}};
        v.value.d = 1.0;
        EXPECT_EQ(0, modbus_req<modbus_write_value_request>(c, &v));
    }
    EXPECT_TRUE(script_->done()) << script_->report();
    // The orders end at 3. Order 4 is refused for a two-register type, where the word order
    // decides how the value is split.
    modbus_value_t v{0x20, 4, MODBUS_TYPE_U32, {}};
    EXPECT_EQ(87, modbus_req<modbus_write_value_request>(c, &v));
}

TEST_F(ModbusFakeTest, CoilReadGivesEightStatesPerAnswerByte) {
    modbus_ctx_t *c = open("tcp:x", 1);
    script_->expect(modbus_mbap_frame(1, modbus_bytes({1, 1, 0, 3, 0, 10})));
    // Ten coils need two bytes, lowest bit first. 0x81 sets states 0 and 7; 0x02 sets bit 1 of the
    // second byte, state 9.
    script_->answer(modbus_mbap_frame(1, modbus_bytes({1, 1, 2, 0x81, 0x02})));
    modbus_range_t range{3, 10};
    modbus_coils_t coils{};
    ASSERT_EQ(0, modbus_req<modbus_read_coils_request>(c, &range, &coils));
    EXPECT_EQ(3, coils.start);
    // The count is 8 x 2 bytes = 16 and not the 10 asked for. States 10 to 15 are the filler bits
    // of the last byte.
    EXPECT_EQ(16, coils.count);
    const uint8_t want[16] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(want, coils.states, 16));
}

// Each row breaks one rule of the TCP framing. A wrong field gives 13 at once, while an answer
// that is too short leaves the driver waiting and gives 1460.
TEST_F(ModbusFakeTest, MbapAnswersOutsideTheRulesAreInvalid) {
    // The second length, 0x059C, is 1436; with the 6 bytes before it the frame would need 1442 and
    // the buffer has 1440. "Cut short" gives 10 of 11 bytes, so the last one never comes. The
    // datagram of 3 bytes is shorter than the header and is not taken as an answer.
    struct row {
        const char *what;
        const char *path;
        std::string answer;
        int result;
    } rows[] = {
        {"length below 2", "tcp:x", modbus_bytes({0, 1, 0, 0, 0, 1, 1}), 13},
        {"length beyond the frame", "tcp:x", modbus_bytes({0, 1, 0, 0, 0x05, 0x9C, 1}), 13},
        {"another unit on TCP", "tcp:x", modbus_mbap_frame(1, modbus_bytes({2, 3, 2, 0, 7})), 13},
        {"a later id", "tcp:x", modbus_mbap_frame(2, modbus_bytes({1, 3, 2, 0, 7})), 13},
        {"count not matching", "tcp:x", modbus_mbap_frame(1, modbus_bytes({1, 3, 3, 0, 7})), 13},
        {"exception of two bytes", "tcp:x", modbus_mbap_frame(1, modbus_bytes({1, 0x83, 2, 0})), 13},
        {"cut short", "tcp:x", modbus_mbap_frame(1, modbus_bytes({1, 3, 2, 0, 7})).substr(0, 10), 1460},
        {"short datagram", "udp:x", modbus_bytes({0, 1, 0}), 1460},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        modbus_ctx_t *c = open(r.path, 1);
        // With one attempt the first bad answer decides the result, and one expected request per
        // row is enough.
        uint32_t one = 1;
        ASSERT_EQ(0, modbus_req<modbus_set_attempts_request>(c, &one));
        script_->expect(modbus_mbap_frame(1, modbus_bytes({1, 3, 0, 0, 0, 1})));
        script_->answer(r.answer);
        modbus_range_t range{0, 1};
        modbus_block_t block{};
        EXPECT_EQ(r.result, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
        driver_object_destroy(&ctx_, &modbus_driver);
    }
}

// Over UDP an answer with the right id but another unit is passed over and the wait goes on. The
// same answer over TCP is invalid and gives 13.
TEST_F(ModbusFakeTest, UdpDropsAnswersOfOtherUnits) {
    modbus_ctx_t *c = open("udp:x", 1);
    script_->expect(modbus_mbap_frame(1, modbus_bytes({1, 3, 0, 0, 0, 1})));
    script_->answer(modbus_mbap_frame(1, modbus_bytes({9, 3, 2, 0, 5})));
    script_->answer(modbus_mbap_frame(1, modbus_bytes({1, 3, 2, 0, 6})));
    modbus_range_t range{0, 1};
    modbus_block_t block{};
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
    EXPECT_EQ(6, block.values[0]);
}

// Runs the answer shapes over RTU, where a frame has no length field and the shape alone tells the
// driver where the answer ends.
TEST_F(ModbusFakeTest, RawTransactionShapes) {
    baud(19200);
    modbus_ctx_t *c = open("serial:x", 1);
    // `length` counts the data after the function code, length fields included. For "count16" it
    // is 2 + 3 = 5; for "length at 2" it is the two bytes 0xAA, 2 and the 2 that follow, 4. A
    // count of 253 with its own byte would make 254 data bytes, over the 252 of an RTU frame.
    struct row {
        const char *what;
        uint32_t shape;
        std::string answer; // unit and function included
        int result;
        uint32_t length;
    } rows[] = {
        {"count16", MODBUS_ANS_COUNT16, modbus_bytes({1, 0x41, 0, 3, 7, 8, 9}), 0, 5},
        {"length at 2", MODBUS_ANS_LEN_AT_2, modbus_bytes({1, 0x41, 0xAA, 2, 7, 8}), 0, 4},
        {"exact", 3, modbus_bytes({1, 0x41, 1, 2, 3}), 0, 3},
        {"none", 0, modbus_bytes({1, 0x41}), 0, 0},
        {"until silence", MODBUS_ANS_UNTIL_SILENCE, modbus_bytes({1, 0x41, 5, 6, 7}), 0, 3},
        {"count beyond the frame", MODBUS_ANS_COUNT8, modbus_bytes({1, 0x41, 253}), 13, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        script_->expect(modbus_rtu_frame(modbus_bytes({1, 0x41})));
        script_->answer(modbus_rtu_frame(r.answer));
        uint8_t answer[MODBUS_DATA_MAX];
        // This variable carries the shape in and the length out, so it must be set again for each
        // exchange.
        uint32_t n = r.shape;
        modbus_raw_t raw{0x41, nullptr, 0, answer, &n, MODBUS_EXPECT_ANY, 1, 0};
        EXPECT_EQ(r.result, modbus_req<modbus_transact_request>(c, &raw));
        if (r.result == 0) {
            EXPECT_EQ(r.length, n);
            // substr(2) drops the unit and function bytes, which the driver checks and does not
            // pass on.
            EXPECT_EQ(r.answer.substr(2), std::string(reinterpret_cast<char *>(answer), n));
        }
        // Clears what a refused answer may have left unread. The new script has no line settings
        // and needs none, because the context stays open and keeps the gap computed for the first
        // row.
        fresh();
    }
}

// ---- against the libmodbus slave -------------------------------------------------------------

enum class modbus_link { tcp, udp, rtu };

// Each test in this group runs once per link, against a slave that the driver's authors did not
// write. Everything is rebuilt per test, so slave contents and transaction ids start the same.
class ModbusSlaveTest : public ::testing::TestWithParam<modbus_link> {
  protected:
    // The library is set up once for the suite, before a fixture opens its first real channel, and
    // is cleaned up after the last.
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        // Pauses and gaps pass at once; the channels wait in real time.
        sys_fake_clock_install(10000, 1700000000, 0);
        // Holding registers are 0x100 plus the address and input registers 0x200 plus the address,
        // so a wrong function or an offset by one shows in the value.
        for (int a = 0; a < 20; a++) slave_.set_holding(a, uint16_t(0x100 + a));
        for (int a = 0; a < 20; a++) slave_.set_input(a, uint16_t(0x200 + a));
        std::string path, mode;
        // `path` opens the channel and `mode` is what the driver sees. They differ for UDP: the
        // channel path begins with "inet:", which would put the driver in TCP mode, so it gets
        // "udp:" instead.
        switch (GetParam()) {
        case modbus_link::tcp:
            ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
            path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
            mode = path;
            break;
        case modbus_link::udp:
            ASSERT_EQ(0, slave_.start_udp()) << slave_.error();
            path = "inet:udp/127.0.0.1/" + std::to_string(slave_.port());
            mode = "udp:";
            break;
        case modbus_link::rtu:
            // The slave takes the second end of the pair and the driver the first. The pair must
            // exist before the slave can be started on it.
            pty_ = std::make_unique<vqx_test::pty_pair>();
            ASSERT_TRUE(pty_->ok()) << pty_->error();
            ASSERT_EQ(0, slave_.start_rtu(vqx_test::pty_pair::target(pty_->second())))
                << slave_.error();
            path = "serial:" + pty_->first();
            mode = path;
            break;
        }
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &modbus_driver));
        // Unit 7 must match the address slave_ is built with, or the slave would not be the one
        // addressed.
        dev_driver_open_t o{&dev_, mode.c_str(), modbus_open_param(7)};
        // The driver opens first, so that in TCP mode its handler is installed by the time the
        // channel opens.
        ASSERT_EQ(0, modbus_driver.open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
        // This replaces the mode's own time-out, 10000 ms on TCP and 1000 ms on the others, as the
        // waits here pass in real time.
        uint32_t timeout = 2000;
        ASSERT_EQ(0, modbus_req<modbus_set_timeout_request>(ctx_, &timeout));
    }
    // The master side is closed first and the slave stopped after it, so the channel is gone
    // before its peer.
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &modbus_driver);
        comm_device_destroy(&dev_);
        slave_.stop();
        sys_fake_clock_remove();
    }

    vqx_test::modbus_slave slave_{7};
    std::unique_ptr<vqx_test::pty_pair> pty_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

// Goes through the request kinds with contents checked on the slave's side, including the largest
// register read and write and the largest coil read.
TEST_P(ModbusSlaveTest, ReadsAndWritesEveryFunction) {
    modbus_range_t range{2, 3};
    modbus_block_t block{};
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    EXPECT_EQ((std::vector<uint16_t>{0x102, 0x103, 0x104}),
              std::vector<uint16_t>(block.values, block.values + 3));
    ASSERT_EQ(0, modbus_req<modbus_read_input_registers_request>(ctx_, &range, &block));
    EXPECT_EQ((std::vector<uint16_t>{0x202, 0x203, 0x204}),
              std::vector<uint16_t>(block.values, block.values + 3));
    // The largest read, 125 registers. Address 19 is the last one SetUp filled: 0x100 + 19 =
    // 0x113.
    range = {0, 125};
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    EXPECT_EQ(0x113, block.values[19]);

    // The largest write: 123 registers from 100 end at 222, whose value is 122 x 3 = 366.
    modbus_block_t w{};
    w.start = 100;
    w.count = 123;
    for (int i = 0; i < 123; i++) w.values[i] = uint16_t(i * 3);
    ASSERT_EQ(0, modbus_req<modbus_write_registers_request>(ctx_, &w));
    EXPECT_EQ(0, slave_.holding(100));
    EXPECT_EQ(122 * 3, slave_.holding(222));

    modbus_coil_t coil{5, 1};
    ASSERT_EQ(0, modbus_req<modbus_write_coil_request>(ctx_, &coil));
    EXPECT_TRUE(slave_.coil(5));
    coil = {5, 0};
    // Set on the slave's side, so the read below finds one coil that is on next to coil 5, which
    // the driver has just switched off.
    slave_.set_coil(6, true);
    ASSERT_EQ(0, modbus_req<modbus_write_coil_request>(ctx_, &coil));
    EXPECT_FALSE(slave_.coil(5));
    // Coils 4 to 6 fit in one byte, so 8 states come back; the first three are off, off and on.
    range = {4, 3};
    modbus_coils_t coils{};
    ASSERT_EQ(0, modbus_req<modbus_read_coils_request>(ctx_, &range, &coils));
    EXPECT_EQ(8, coils.count);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1}), std::vector<uint8_t>(coils.states, coils.states + 3));
    range = {0, 1024};
    ASSERT_EQ(0, modbus_req<modbus_read_coils_request>(ctx_, &range, &coils));
    EXPECT_EQ(1024, coils.count);

    slave_.set_device_id("maker", "model", "2.1");
    modbus_device_id_t id{};
    ASSERT_EQ(0, modbus_req<modbus_read_device_id_request>(ctx_, &id));
    EXPECT_STREQ("maker", id.vendor);
    EXPECT_STREQ("model", id.product);
    EXPECT_STREQ("2.1", id.revision);
    // Object 1 is the product name, the second of the three texts. The object comes without a NUL,
    // so the string is built with its length.
    uint8_t object = 1;
    modbus_device_id_object_t obj{};
    ASSERT_EQ(0, modbus_req<modbus_read_device_id_object_request>(ctx_, &object, &obj));
    EXPECT_EQ(1, obj.id);
    EXPECT_EQ("model", std::string(reinterpret_cast<char *>(obj.value), obj.length));

    slave_.set_file_record(4, 9, {0x0102, 0x0304, 0x0506});
    modbus_file_record_t file{4, 9, 3, {}};
    // The same record serves as request and answer, so the driver must have used the three input
    // fields before it fills the record.
    ASSERT_EQ(0, modbus_req<modbus_read_file_record_request>(ctx_, &file, &file));
    EXPECT_EQ(4, file.file);
    EXPECT_EQ(9, file.record);
    EXPECT_EQ(3, file.length);
    EXPECT_EQ(0, memcmp(file.bytes, "\x01\x02\x03\x04\x05\x06", 6));
}

// Typed values: written through the driver, checked in the slave's registers, read back.
TEST_P(ModbusSlaveTest, TypedValuesFollowTypeAndWordOrder) {
    // For 0x12345678, order 1 swaps the bytes within each register (0x3412, 0x7856) and order 2
    // exchanges the registers (0x5678, 0x1234). The I8 value -2 is written sign-extended as
    // 0xFFFE, and its low byte 0xFE reads back as -2.
    struct row {
        uint32_t type, order;
        double value;          // as the type holds it
        uint16_t r0, r1;       // registers the slave holds after the write
    } rows[] = {
        {MODBUS_TYPE_U8, 0, 200, 200, 0},
        {MODBUS_TYPE_I8, 0, -2, 0xFFFE, 0},
        {MODBUS_TYPE_U16, 0, 60000, 60000, 0},
        {MODBUS_TYPE_I16, 0, -300, uint16_t(-300), 0},
        {MODBUS_TYPE_U32, 0, 0x12345678, 0x1234, 0x5678},
        {MODBUS_TYPE_U32, 1, 0x12345678, 0x3412, 0x7856},
        {MODBUS_TYPE_U32, 2, 0x12345678, 0x5678, 0x1234},
        {MODBUS_TYPE_U32, 3, 0x12345678, 0x7856, 0x3412},
        {MODBUS_TYPE_I32, 2, -2, 0xFFFE, 0xFFFF},
        {MODBUS_TYPE_FLOAT, 0, 1.0, 0x3F80, 0},
        {MODBUS_TYPE_FLOAT, 2, -2.5, 0, 0xC020},
        {MODBUS_TYPE_FLOAT, 3, 1.0, 0, 0x803F},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " order " << r.order);
        // Marks both registers first. A one-register type must leave 0xBBBB in register 51, which
        // shows that the write did not reach past its value.
        slave_.set_holding(50, 0xAAAA);
        slave_.set_holding(51, 0xBBBB);
        modbus_value_t v{50, r.order, r.type, {}};
        // The union is filled through the member that belongs to the type. A float goes in as a
        // double.
        switch (r.type) {
        case MODBUS_TYPE_U8: v.value.u8 = uint8_t(r.value); break;
        case MODBUS_TYPE_I8: v.value.i8 = int8_t(r.value); break;
        case MODBUS_TYPE_U16: v.value.u16 = uint16_t(r.value); break;
        case MODBUS_TYPE_I16: v.value.i16 = int16_t(r.value); break;
        case MODBUS_TYPE_U32: v.value.u32 = uint32_t(r.value); break;
        case MODBUS_TYPE_I32: v.value.i32 = int32_t(r.value); break;
        default: v.value.d = r.value; break;
        }
        ASSERT_EQ(0, modbus_req<modbus_write_value_request>(ctx_, &v));
        EXPECT_EQ(r.r0, slave_.holding(50));
        EXPECT_EQ(r.type >= MODBUS_TYPE_U32 ? r.r1 : 0xBBBB, slave_.holding(51));
        // The same registers as input registers read back through request 10.
        slave_.set_input(50, slave_.holding(50));
        // Function 4 reads a separate table in the slave, so the registers are copied there to be
        // read through request 10.
        slave_.set_input(51, slave_.holding(51));
        modbus_value_t in{50, r.order, r.type, {}}, out{};
        ASSERT_EQ(0, modbus_req<modbus_read_input_value_request>(ctx_, &in, &out));
        EXPECT_EQ(50, out.reg);
        EXPECT_EQ(r.type, out.type);
        double got = 0;
        switch (r.type) {
        case MODBUS_TYPE_U8: got = out.value.u8; break;
        case MODBUS_TYPE_I8: got = r.r0 & 0xFF; break; // the low byte of the register
        case MODBUS_TYPE_U16: got = out.value.u16; break;
        case MODBUS_TYPE_I16: got = out.value.i16; break;
        case MODBUS_TYPE_U32: got = out.value.u32; break;
        case MODBUS_TYPE_I32: got = out.value.i32; break;
        default: got = out.value.d; break;
        }
        // An I8 is compared through its own signed member; the other types go through `got` as a
        // double, which holds each value in the table exactly.
        if (r.type == MODBUS_TYPE_I8) EXPECT_EQ(-2, out.value.i8);
        else EXPECT_EQ(r.value, got);
        ASSERT_EQ(0, modbus_req<modbus_read_holding_value_request>(ctx_, &in, &out));
    }
}

TEST_P(ModbusSlaveTest, ExceptionsAndSilence) {
    // libmodbus refuses addresses past its map with exception 2.
    modbus_range_t range{uint16_t(vqx_test::modbus_slave::k_size - 4), 10};
    // The range begins 4 registers before the end of the slave's map and asks for 10, so the last
    // 6 do not exist.
    modbus_block_t block{};
    EXPECT_EQ(MODBUS_E_EXCEPTION,
              modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    uint32_t code = 0;
    ASSERT_EQ(0, modbus_req<modbus_get_exception_request>(ctx_, &code));
    EXPECT_EQ(2u, code);
    // A scripted exception, then the retry that retry-on-exception allows gets the answer.
    uint8_t on = 1;
    // Two attempts are enough for one scripted exception and the answer to the retry. The setting
    // stays in force for the silent requests below.
    uint32_t attempts = 2;
    ASSERT_EQ(0, modbus_req<modbus_set_retry_on_exception_request>(ctx_, &on));
    ASSERT_EQ(0, modbus_req<modbus_set_attempts_request>(ctx_, &attempts));
    slave_.script_exception(6);
    range = {0, 2};
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    EXPECT_EQ(0x101, block.values[1]);
    // One silent request is repeated; two give 1460. Short waits keep the test quick.
    uint32_t timeout = 150;
    ASSERT_EQ(0, modbus_req<modbus_set_timeout_request>(ctx_, &timeout));
    // Empties the slave's record, so that the count of 2 below is the silent request and its
    // repeat.
    slave_.clear_requests();
    slave_.script_silence(1);
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    EXPECT_EQ(2u, slave_.requests().size());
    // Both attempts are left unanswered, so the call runs out of attempts and reports the
    // time-out.
    slave_.script_silence(2);
    EXPECT_EQ(1460, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    // Nothing stays behind: the next request gets its own answer.
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    EXPECT_EQ(0x100, block.values[0]);
}

// Compares the bytes that arrived at the slave, and not those a fake channel recorded, with frames
// built without the driver's code.
TEST_P(ModbusSlaveTest, FramesOnTheWireAreTheProtocolsOwn) {
    slave_.clear_requests();
    modbus_range_t range{0x10, 2};
    modbus_block_t block{};
    ASSERT_EQ(0, modbus_req<modbus_read_input_registers_request>(ctx_, &range, &block));
    auto requests = slave_.requests();
    ASSERT_EQ(1u, requests.size());
    const std::string pdu = modbus_bytes({7, 4, 0, 0x10, 0, 2});
    // The fixture makes a new context for each test, so the first MBAP frame has id 1.
    if (GetParam() == modbus_link::rtu)
        EXPECT_EQ(fake_hex(modbus_rtu_frame(pdu)), fake_hex(requests[0]));
    else
        EXPECT_EQ(fake_hex(modbus_mbap_frame(1, pdu)), fake_hex(requests[0]));
}

// Over UDP the channel's socket is connected to the slave: a datagram from anyone else never
// reaches the driver, not even one that would pass as the answer.
TEST_P(ModbusSlaveTest, UdpIgnoresDatagramsOfOtherSenders) {
    if (GetParam() != modbus_link::udp) GTEST_SKIP() << "UDP only";
    char local[128] = {};
    // The channel's socket has a port chosen at run time, so the test asks for it. The port is
    // what follows the last colon.
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_LOCAL_HOST_PORT, sizeof local, local));
    const char *colon = strrchr(local, ':');
    ASSERT_NE(nullptr, colon);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(atoi(colon + 1)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // It would pass every check: id 1 is the first id the context uses, and unit, function and
    // count fit the request. Its value 0x6666 differs from the slave's 0x100, so reading it would
    // show.
    const std::string forged = modbus_mbap_frame(1, modbus_bytes({7, 3, 2, 0x66, 0x66}));
    // Sent before the request, so that if it were accepted it would be waiting ahead of the
    // slave's answer.
    ASSERT_EQ(ssize_t(forged.size()),
              sendto(fd, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
    ::close(fd);
    modbus_range_t range{0, 1};
    modbus_block_t block{};
    ASSERT_EQ(0, modbus_req<modbus_read_holding_registers_request>(ctx_, &range, &block));
    EXPECT_EQ(0x100, block.values[0]);
}

// The context is opened as TCP and then switched to RTU. It keeps the attempts, time-out and pause
// of a network link and takes a fixed rate for the gap.
TEST_F(ModbusFakeTest, RtuOverNetworkTakes19200BaudWithoutAskingTheChannel) {
    modbus_ctx_t *c = open("inet:x", 2);
    ASSERT_EQ(0, modbus_req<modbus_set_rtu_over_network_request>(c));
    EXPECT_EQ(uint32_t(MODBUS_MODE_RTU), c->mode);
    EXPECT_EQ(1u, c->attempts);
    EXPECT_EQ(10000u, c->timeout);
    EXPECT_EQ(0u, c->error_pause);
    // The answer comes in pieces; the wait between bytes is 1000 ms on a network.
    script_->expect(modbus_rtu_frame(modbus_bytes({2, 3, 0, 1, 0, 1})));
    const std::string answer = modbus_rtu_frame(modbus_bytes({2, 3, 2, 0x12, 0x34}));
    // The silence comes after 3 of 7 bytes and ends the one attempt, so the remaining bytes are
    // not read for this request.
    script_->answer(answer.substr(0, 3)).time_out().answer(answer.substr(3));
    modbus_range_t range{1, 1};
    modbus_block_t block{};
    const uint64_t start = elapsed();
    EXPECT_EQ(1460, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
    // The total leaves no room for a frame gap or the 10000 ms answer time-out: once bytes have
    // begun to come, the wait between bytes applies.
    EXPECT_EQ(1000u, elapsed() - start); // the inter-byte wait ran out once
    EXPECT_TRUE(script_->controls().empty());
    EXPECT_TRUE(c->gap_computed);
    // 19200 baud gives 2006 us, so gap is 1 + 2 = 3.
    EXPECT_EQ(3, c->gap);
}

// Listening serves answers that come without a request. Framing and checks are the same as for a
// normal answer.
TEST_F(ModbusFakeTest, ListenSendsNothingAndTakesTheNextAnswer) {
    modbus_ctx_t *c = open("tcp:x", 1);
    script_->answer(modbus_mbap_frame(1, modbus_bytes({1, 0x41, 9, 8})));
    uint8_t answer[MODBUS_DATA_MAX];
    // The shape is a plain 2, an exact number of data bytes, and matches the expected length in
    // the record.
    uint32_t n = 2;
    modbus_raw_t raw{0x41, nullptr, MODBUS_LEN_LISTEN, answer, &n, 2, 1, 0};
    ASSERT_EQ(0, modbus_req<modbus_transact_request>(c, &raw));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(9, answer[0]);
    EXPECT_EQ("", script_->written());
    // A transaction id is taken although nothing is sent, and the awaited answer must carry it;
    // that is why the script answers with id 1.
    EXPECT_EQ(1, c->transaction_id);
}

// A setting of 0 is accepted and still means one attempt, so a call cannot end without having sent
// its request.
TEST_F(ModbusFakeTest, NoAttemptsSetStillTriesOnce) {
    modbus_ctx_t *c = open("tcp:x", 1);
    uint32_t zero = 0;
    ASSERT_EQ(0, modbus_req<modbus_set_attempts_request>(c, &zero));
    script_->expect(modbus_mbap_frame(1, modbus_bytes({1, 3, 0, 0, 0, 1}))).time_out();
    modbus_range_t range{0, 1};
    modbus_block_t block{};
    EXPECT_EQ(1460, modbus_req<modbus_read_holding_registers_request>(c, &range, &block));
    EXPECT_TRUE(script_->done()) << script_->report();
}

INSTANTIATE_TEST_SUITE_P(Links, ModbusSlaveTest,
                         ::testing::Values(modbus_link::tcp, modbus_link::udp, modbus_link::rtu),
                         [](const ::testing::TestParamInfo<modbus_link> &info) {
                             // The returned text becomes the end of the test's name, so a failure
                             // tells its link; gtest allows only letters, digits and underscores
                             // there.
                             switch (info.param) {
                             case modbus_link::tcp: return std::string("tcp");
                             case modbus_link::udp: return std::string("udp");
                             default: return std::string("rtu");
                             }
                         });

// ---- the gap on a real line -------------------------------------------------------------------

// The driver on one end of a socat pty pair at 115200 baud, a peer on the other end that
// stamps the bytes' arrival: between the peer's answer and the next request there are at least
// 3.5 characters of silence. The stamps bound the gap from below (the pair's own delay only
// adds to it); no upper bound is asserted.
TEST(ModbusRtuLine, RequestFollowsAnAnswerAfterThreeAndAHalfCharacters) {
    // This test stands outside the fixtures, so it sets the library up itself. No fake clock is
    // installed, because the gap has to pass in real time.
    comm_device_library_init();
    comm_register_standard_transports();
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int peer = ::open(vqx_test::pty_pair::target(pty.second()).c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    // Raw mode is needed for binary frames: a terminal in its usual mode may echo, translate or
    // hold back bytes, and the frames hold values such as 0x03 that it would treat as control
    // characters.
    struct termios t {};
    ASSERT_EQ(0, tcgetattr(peer, &t));
    cfmakeraw(&t);
    ASSERT_EQ(0, tcsetattr(peer, TCSANOW, &t));

    constexpr int k_baud = 115200;
    constexpr int k_exchanges = 4;
    const std::string request = modbus_rtu_frame(modbus_bytes({1, 3, 0, 0, 0, 1}));
    const std::string answer = modbus_rtu_frame(modbus_bytes({1, 3, 2, 0x12, 0x34}));
    using clock = std::chrono::steady_clock;
    // Per exchange: when the peer began writing its answer, when the request's first byte
    // came in.
    std::vector<clock::time_point> answered(k_exchanges), arrived(k_exchanges);
    const std::string path = "serial:" + pty.first() + ":" + std::to_string(k_baud);
    comm_device_t dev;
    comm_device_init(&dev);
    void *ctx = nullptr;
    ASSERT_EQ(0, comm_device_create(&dev, path.c_str()));
    ASSERT_EQ(0, driver_object_create(&ctx, &modbus_driver));
    dev_driver_open_t o{&dev, path.c_str(), modbus_open_param(1)};
    ASSERT_EQ(0, modbus_driver.open(ctx, &o));
    ASSERT_EQ(0, comm_device_open(&dev, path.c_str(), 0));
    // The thread writes one slot per exchange in vectors of fixed size, and the main thread reads
    // them after join(), so no lock is needed.
    std::thread slave([&] {
        for (int i = 0; i < k_exchanges; i++) {
            std::string got;
            // Bounded: each read waits at most 5 s, a frame has 8 bytes.
            while (got.size() < request.size()) {
                struct pollfd p = {peer, POLLIN, 0};
                if (poll(&p, 1, 5000) <= 0) return;
                char buf[16];
                ssize_t n = ::read(peer, buf, sizeof buf);
                if (n <= 0) return;
                // A request may arrive in pieces. The first piece alone is stamped, because the
                // silence ends with the first byte.
                if (got.empty()) arrived[i] = clock::now();
                got.append(buf, size_t(n));
            }
            // Stamped before the write, so the driver cannot have received any part of the answer
            // earlier than this.
            answered[i] = clock::now();
            if (::write(peer, answer.data(), answer.size()) != ssize_t(answer.size())) return;
        }
    });

    int done = 0;
    for (; done < k_exchanges; done++) {
        modbus_range_t range{0, 1};
        modbus_block_t block{};
        // A failed exchange leaves the loop and not the function: returning while the thread is
        // still joinable would end the whole program. The count is asserted after the join.
        if (modbus_req<modbus_read_holding_registers_request>(ctx, &range, &block) != 0) break;
        EXPECT_EQ(0x1234, block.values[0]);
    }
    driver_object_destroy(&ctx, &modbus_driver);
    comm_device_destroy(&dev);
    // The thread ends by itself, after its last exchange or when a wait or read gives up, so this
    // join is bounded.
    slave.join();
    ::close(peer);
    comm_device_library_cleanup();
    ASSERT_EQ(k_exchanges, done);

    const double chars_us = 3.5 * 11 * 1e6 / k_baud;
    // Starts at 1 because the first request follows no answer; four exchanges give three gaps,
    // each of at least 334.2 us.
    for (int i = 1; i < k_exchanges; i++) {
        const double gap_us =
            std::chrono::duration<double, std::micro>(arrived[i] - answered[i - 1]).count();
        EXPECT_GE(gap_us, chars_us) << "exchange " << i;
    }
}

} // namespace

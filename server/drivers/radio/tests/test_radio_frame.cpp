// Radio frames of the base stations: header forms and marks, the function-68 request (answer
// wait, time-out, attempts, expected length), every answer check, the per-command decoders, the
// logger page and the base station's configuration block.
#include "radio/radio_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modbus/modbus.h"

namespace {

using bytes = std::vector<uint8_t>;

// The two bytes of each address differ, so a test that compares bytes notices swapped ones: 0x1234
// has to appear as 0x34, 0x12 and 0x0BCD as 0xCD, 0x0B.
constexpr uint16_t k_own = 0x1234;
constexpr uint16_t k_node = 0x0BCD;

// Value-initialisation leaves the fields not set here at zero or false, including the broadcast
// flag and the hop count, so a test sets only what it wants to differ.
radio_addr_t rf_direct(uint8_t mode = 0) {
    radio_addr_t a{};
    a.node = k_node;
    a.own = k_own;
    a.direct = true;
    a.wake_mode = mode;
    return a;
}

// Starts from the direct address, so the node and the base station stay the same in both forms.
// For a relayed address wake_mode carries the relay's mode, which is why it is overwritten here.
radio_addr_t rf_relayed(uint8_t hops, uint8_t relay_mode = 0) {
    radio_addr_t a = rf_direct();
    a.direct = false;
    a.first_relay = 0x0777;
    a.hops = hops;
    a.wake_mode = relay_mode;
    return a;
}

// Sums the first n bytes modulo 256, independently of the driver's own checksum code. n must not
// exceed b.size(). The first header case sums to 534, which gives 534 - 512 = 0x16.
uint8_t rf_sum(const bytes &b, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s += b[i];
    return static_cast<uint8_t>(s);
}

// A function-68 answer as the base station returns it: two lead bytes, the node's frame (in
// the form of `addr`, the node as source), its checksum, then the base station's signal byte.
bytes rf_answer(const radio_addr_t &addr, uint8_t kind_byte, const bytes &payload_rest,
                uint8_t signal = 0x90, uint8_t control = 0x21) {
    bytes f;
    if (addr.direct) {
        // Six header bytes with the destination first: the base station's address, the control
        // byte, then the node as source. Byte 0 is a placeholder until the frame is complete.
        f = {0,       static_cast<uint8_t>(k_own),     static_cast<uint8_t>(k_own >> 8),
             control, static_cast<uint8_t>(addr.node), static_cast<uint8_t>(addr.node >> 8)};
    } else {
        // The long form takes eleven header bytes, five more than the short one. The same payload
        // therefore gives an answer five bytes longer, and the node's address moves from frame
        // byte 4 to frame byte 9.
        f = {0,
             0,
             0,
             control,
             4,
             static_cast<uint8_t>(k_own),
             static_cast<uint8_t>(k_own >> 8),
             0,
             0,
             static_cast<uint8_t>(addr.node),
             static_cast<uint8_t>(addr.node >> 8)};
    }
    f.push_back(kind_byte);
    f.insert(f.end(), payload_rest.begin(), payload_rest.end());
    // The length counts itself and everything up to, but not including, the checksum. It must be
    // written before the sum is taken, because the checksum covers it too.
    f[0] = static_cast<uint8_t>(f.size());
    f.push_back(rf_sum(f, f.size()));
    bytes data = {0xAA, 0xBB};
    data.insert(data.end(), f.begin(), f.end());
    data.push_back(signal);
    return data;
}

// Pads an answer payload to the exact answer length of a direct node.
bytes rf_pad(bytes rest, size_t answer_length) {
    // answer = 2 lead + 6 header + kind + rest + checksum + signal
    rest.resize(answer_length - 2 - 6 - 1 - 1 - 1, 0);
    // The count is for the short form and needs an answer_length of at least 11. For 15 it leaves
    // 4 bytes, so {5, 7} becomes {5, 7, 0, 0}. With a relayed address the same result yields 20
    // bytes.
    return rest;
}

TEST(RadioFrame, SignalStrengthsConvertToDbm) {
    // The raw byte is signed, halved towards zero and lowered by 74. 200 is -56, so -28 - 74 =
    // -102. 255 is -1 and halves to 0, giving -74, where rounding down would give -75. 127 and 128
    // sit on either side of the sign change.
    const struct {
        uint8_t raw;
        int32_t dbm;
    } cases[] = {{0, -74}, {127, -11}, {128, -138}, {255, -74}, {1, -74}, {254, -75}, {200, -102}};
    for (const auto &c : cases)
        EXPECT_EQ(radio_signal_dbm(c.raw), c.dbm) << int{c.raw};
}

TEST(RadioFrame, HeadersCarryAddressesMarksAndChecksum) {
    const uint8_t payload[] = {0x05, 0x07};
    // The pair (mark, marked) selects bits of the control byte. For a direct node (false, false)
    // gives 0x01, (true, true) gives 0x11 and (false, true) gives 0x21.
    struct Case {
        const char *what;
        radio_addr_t addr;
        bool mark, marked;
        bytes expected;
    };
    // The byte before the payload is 0xC0 plus the wake mode shifted left by 4 plus the kind: mode
    // 2 and kind 2 make 0xE2. In the long form the byte after the control byte is twice the hop
    // count, so 2 hops give 4 and 3 hops give 6.
    const Case cases[] = {
        {"direct, unmarked command",
         rf_direct(2),
         false,
         false,
         {9, 0xCD, 0x0B, 0x01, 0x34, 0x12, 0xE2, 0x05, 0x07, 0}},
        {"direct, further requests follow",
         rf_direct(0),
         true,
         true,
         {9, 0xCD, 0x0B, 0x11, 0x34, 0x12, 0xC2, 0x05, 0x07, 0}},
        {"direct, last marked request",
         rf_direct(3),
         false,
         true,
         {9, 0xCD, 0x0B, 0x21, 0x34, 0x12, 0xF2, 0x05, 0x07, 0}},
        {"two hops, first relay and the base station twice",
         rf_relayed(2, 1),
         false,
         true,
         {14, 0x77, 0x07, 0xB1, 4, 0xCD, 0x0B, 0x34, 0x12, 0x34, 0x12, 0xD2, 0x05, 0x07, 0}},
        {"three hops, stay awake",
         rf_relayed(3),
         true,
         true,
         {14, 0x77, 0x07, 0x91, 6, 0xCD, 0x0B, 0x34, 0x12, 0x34, 0x12, 0xC2, 0x05, 0x07, 0}},
    };
    for (const Case &c : cases) {
        bytes want = c.expected;
        // The tables end in a 0 that stands for the checksum. It is filled in over all bytes
        // before it, so the cases need no hand-computed sums.
        want.back() = rf_sum(want, want.size() - 1);
        uint8_t out[64];
        // The literal 2 is the answer kind that ends up in the low bits of the byte before the
        // payload. A refused frame would return 0 and compare as an empty vector, failing the
        // test.
        const size_t n = radio_frame_encode(&c.addr, out, sizeof out, 2, payload, sizeof payload,
                                            c.mark, c.marked);
        EXPECT_EQ(bytes(out, out + n), want) << c.what;
        EXPECT_TRUE(radio_frame_sum_ok(out, n)) << c.what;
    }
}

TEST(RadioFrame, EncodeRefusesFramesThatDoNotFit) {
    const radio_addr_t d = rf_direct();
    const radio_addr_t l = rf_relayed(1);
    uint8_t payload[250] = {};
    uint8_t out[300];
    // The capacity has to include the checksum: 6 header bytes, the kind byte, 2 payload bytes and
    // the checksum make 10. The long form adds five header bytes, hence 15.
    EXPECT_EQ(radio_frame_encode(&d, out, 9, 2, payload, 2, false, false), 0u); // needs 10
    EXPECT_EQ(radio_frame_encode(&d, out, 10, 2, payload, 2, false, false), 10u);
    EXPECT_EQ(radio_frame_encode(&l, out, 14, 2, payload, 2, false, false), 0u); // needs 15
    // The length byte holds at most 255 bytes before the checksum.
    EXPECT_EQ(radio_frame_encode(&d, out, sizeof out, 2, payload, 248, false, false), 256u);
    // The 300-byte buffer has room, so the length byte is what refuses this one: 6 + 1 + 249 = 256
    // does not fit in it, while 248 payload bytes give exactly 255.
    EXPECT_EQ(radio_frame_encode(&d, out, sizeof out, 2, payload, 249, false, false), 0u);
}

TEST(RadioFrame, RequestCarriesWaitTimeoutAttemptsAndLength) {
    // wait and extra are in milliseconds and are added together. wait_byte is that sum in tenths
    // of a second, capped at 255; timeout is the uncapped sum plus 1000 ms. A request to a node
    // gets 2 attempts, one to the base station itself 0.
    struct Case {
        const char *what;
        uint32_t wait, extra;
        bool node, direct;
        uint32_t answer;
        uint8_t wait_byte;
        uint32_t timeout, attempts, expected;
    };
    const uint32_t relay3_node0 = radio_wake_wait_ms(0) + radio_wake_wait_ms(3);
    // For 27000 + 3000 ms the byte would be 300, which wraps to 44 and would cut the wait to 4.4
    // s. It stays at 255 while the time-out still becomes 31000. Behind relays the expected answer
    // grows by the five extra header bytes, so 15 becomes 20; an open length is passed on
    // unchanged.
    const Case cases[] = {
        {"CLEAR_ALARM to a direct node in mode 0", radio_wake_wait_ms(0), 5000, true, true, 15, 80,
         9000, 2, 15},
        {"node in mode 0 behind a relay in mode 3", relay3_node0, 0, true, false, 15, 37, 4700, 2,
         20},
        {"READ_PAGE in mode 2", radio_wake_wait_ms(2), 200, true, true, 52, 22, 3200, 2, 52},
        {"the base station itself", RADIO_WAIT_NO_NODE, 0, false, true, 18, 30, 4000, 0, 18},
        {"25.5 s fits the byte", 25000, 500, true, false, 16, 255, 26500, 2, 21},
        {"30 s saturates instead of wrapping", 27000, 3000, true, true, 16, 255, 31000, 2, 16},
        {"any length stays any length behind relays", 3000, 0, true, false, RADIO_ANSWER_ANY, 30,
         4000, 2, MODBUS_EXPECT_ANY},
    };
    // The behind-a-relay case takes its input from radio_wake_wait_ms itself, so the sum is pinned
    // here to a plain number: the node's wait and the relay's wait add up.
    EXPECT_EQ(relay3_node0, 3700u);
    // A consistent frame of ten bytes: length 9 and checksum 9 + (1 + ... + 8) = 45.
    const uint8_t frame[] = {9, 1, 2, 3, 4, 5, 6, 7, 8, 45};
    for (const Case &c : cases) {
        radio_request_t req{frame, sizeof frame, c.wait, c.extra, c.node, c.direct, c.answer};
        modbus_raw_t raw{};
        uint8_t data[64];
        uint8_t answer[MODBUS_DATA_MAX];
        uint32_t answer_length = 0;
        ASSERT_EQ(radio_request_build(&req, &raw, data, sizeof data, answer, &answer_length), 0)
            << c.what;
        EXPECT_EQ(raw.function, RADIO_FN_TRANSACT) << c.what;
        // Two bytes precede the radio frame in the request data, the wait byte and the frame's
        // length including its checksum, so ten frame bytes make twelve.
        EXPECT_EQ(raw.length, sizeof frame + 2) << c.what;
        EXPECT_EQ(data[0], c.wait_byte) << c.what;
        EXPECT_EQ(data[1], sizeof frame) << c.what;
        EXPECT_EQ(0, std::memcmp(data + 2, frame, sizeof frame)) << c.what;
        EXPECT_EQ(raw.timeout, c.timeout) << c.what;
        EXPECT_EQ(raw.attempts, c.attempts) << c.what;
        EXPECT_EQ(raw.expected, c.expected) << c.what;
        // An open length has two spellings: raw.expected uses MODBUS_EXPECT_ANY, while the
        // returned answer length uses MODBUS_ANS_UNTIL_SILENCE. Known lengths are the same number
        // in both.
        EXPECT_EQ(answer_length,
                  c.expected == MODBUS_EXPECT_ANY ? MODBUS_ANS_UNTIL_SILENCE : c.expected)
            << c.what;
        EXPECT_EQ(raw.answer, answer) << c.what;
    }
    radio_request_t big{frame, sizeof frame, 0, 0, true, true, 15};
    modbus_raw_t raw{};
    // One byte less than the 12 that the ten-byte frame and its two leading bytes need, so
    // building must stop with error 87 instead of writing past the end.
    uint8_t small[11];
    uint32_t len = 0;
    EXPECT_EQ(radio_request_build(&big, &raw, small, sizeof small, nullptr, &len), 87);
}

TEST(RadioFrame, AnswerChecksRefuseEveryFault) {
    const radio_addr_t d = rf_direct();
    const radio_addr_t l = rf_relayed(2);
    // A CLEAR_ALARM acknowledgement: kind 2, echo 5, 7; 15 bytes for a direct node.
    const bytes ack = rf_answer(d, 0xC2, rf_pad({5, 7}, 15));
    ASSERT_EQ(ack.size(), 15u);
    const bytes long_ack = rf_answer(l, 0xC2, rf_pad({5, 7}, 15));
    ASSERT_EQ(long_ack.size(), 20u);
    // Each case pairs an answer with the address the request was sent to. Result 0 accepts the
    // answer, 13 refuses it.
    struct Case {
        const char *what;
        radio_addr_t addr;
        bytes data;
        int result;
    };
    // The last two cases show that the form is taken from the request's address: a correct answer
    // in the other form has its fields at different offsets and is refused.
    std::vector<Case> cases = {
        {"well formed", d, ack, 0},
        {"well formed, long form", l, long_ack, 0},
        {"long-form answer read as short form", d, long_ack, 13},
        {"short-form answer read as long form", l, ack, 13},
    };
    // Takes the answer by value, so ack and long_ack stay intact for the next call. Offsets are
    // written as 2 + n, where n counts within the node's frame after the two lead bytes.
    auto with = [&](const char *what, bytes data, size_t at, uint8_t value, bool resum,
                    const radio_addr_t &a) {
        data[at] = value;
        // Repairs the checksum after the change so that the altered field itself has to cause the
        // refusal. The length byte locates the checksum, so resum must be false when the length
        // byte is what changes.
        if (resum) {
            const size_t n = data[2];
            uint32_t s = 0;
            for (size_t i = 0; i < n; ++i)
                s += data[2 + i];
            data[2 + n] = static_cast<uint8_t>(s);
        }
        cases.push_back({what, a, data, 13});
    };
    with("another node answered", ack, 2 + 4, 0xCE, true, d);
    with("another node answered, long form", long_ack, 2 + 9, 0xCE, true, l);
    with("no answer bit in the control byte", ack, 2 + 3, 0x81, true, d);
    with("another answer kind", ack, 2 + 6, 0xC4, true, d);
    // Frame bytes 7 and 8 echo the request's payload. {5, 2} is the payload of CLEAR_LOGGER, so
    // only the second byte tells the two acknowledgements apart.
    with("another command echoed", ack, 2 + 8, 2, true, d);
    with("checksum", ack, 2 + 11, static_cast<uint8_t>(ack[2 + 11] + 1), false, d);
    // The checksum is looked up at 2 + length. Length 13 points to index 15, just past the 15
    // bytes; length 12 points to index 14, the signal byte. Length 6 would end the frame before
    // the kind byte at frame index 6.
    with("length byte beyond the answer", ack, 2, 13, false, d);
    with("length byte at the answer's end", ack, 2, 12, false, d);
    with("length byte before the kind byte", ack, 2, 6, false, d);
    bytes shortened = ack;
    // Drops the checksum and the signal byte. An answer must be longer than 13 bytes to be
    // examined further.
    shortened.resize(13);
    cases.push_back({"answer not above the minimum", d, shortened, 13});
    for (const Case &c : cases) {
        radio_answer_t a{};
        EXPECT_EQ(radio_answer_check(&c.addr, RADIO_CMD_CLEAR_ALARM, RADIO_FAMILY_ZT516,
                                     c.data.data(), c.data.size(), &a),
                  c.result)
            << c.what;
    }
}

TEST(RadioFrame, AnswerTellsNodeWakeModeAndBaseSignal) {
    radio_addr_t b = rf_direct();
    // With broadcast set, an answer from any node is accepted and the sender is reported in
    // a.node. The request address still names k_node, while the answer comes from 0x4242.
    b.broadcast = true;
    radio_addr_t who = rf_direct();
    who.node = 0x4242;
    // GET_STATUS: kind 0; kind byte 0x80: the node is in wake mode 2.
    const bytes data = rf_answer(who, 0x80, rf_pad({1, 53, 0x39, 0x30, 0x20, 9, 140}, 18), 100);
    radio_answer_t a{};
    ASSERT_EQ(radio_answer_check(&b, RADIO_CMD_GET_STATUS, RADIO_FAMILY_ZT516, data.data(),
                                 data.size(), &a),
              0);
    EXPECT_EQ(a.node, 0x4242);
    EXPECT_EQ(a.wake_mode, 2);
    radio_status_t s{};
    ASSERT_EQ(radio_decode_status(&a, &s), 0);
    EXPECT_EQ(s.sensor_kind, 1);
    EXPECT_EQ(s.firmware, 53);
    EXPECT_EQ(s.identifier, 0x3039);
    EXPECT_EQ(s.flags, 0x20);
    EXPECT_EQ(s.further, 9);
    // The two strengths come from different places: the node's is the last payload byte, 140,
    // which is -116 and gives -58 - 74 = -132. The base station's is the byte appended after the
    // checksum, 100, giving 50 - 74 = -24.
    EXPECT_EQ(s.node_signal, -132);
    EXPECT_EQ(s.base_signal, -24);
    // Without the broadcast the address must match.
    const radio_addr_t d = rf_direct();
    EXPECT_EQ(radio_answer_check(&d, RADIO_CMD_GET_STATUS, RADIO_FAMILY_ZT516, data.data(),
                                 data.size(), &a),
              13);
}

TEST(RadioFrame, FamiliesDifferInReadAllKindAndLength) {
    EXPECT_EQ(radio_command_kind(RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT516), 5);
    EXPECT_EQ(radio_command_kind(RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT529), 7);
    EXPECT_EQ(radio_command_answer_length(RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT516), 47u);
    EXPECT_EQ(radio_command_answer_length(RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT529),
              RADIO_ANSWER_ANY);
    const radio_addr_t d = rf_direct();
    // The same command is answered with kind 5 by one family and kind 7 by the other, so the
    // family has to be passed to the check. Its output pointer may be null when only the verdict
    // is wanted.
    const bytes a5 = rf_answer(d, 0xC5, rf_pad({}, 47));
    const bytes a7 = rf_answer(d, 0xC7, {1, 2, 3});
    EXPECT_EQ(radio_answer_check(&d, RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT516, a5.data(), a5.size(),
                                 nullptr),
              0);
    EXPECT_EQ(radio_answer_check(&d, RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT529, a5.data(), a5.size(),
                                 nullptr),
              13);
    EXPECT_EQ(radio_answer_check(&d, RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT529, a7.data(), a7.size(),
                                 nullptr),
              0);
    // A block answer is 16 bytes longer than the block: 2 lead bytes, 6 header bytes, the kind, 3
    // echoed bytes, 2 trailing payload bytes, the checksum and the signal byte.
    EXPECT_EQ(radio_block_answer_length(11), 27u);
    EXPECT_EQ(radio_block_answer_length(21), 37u);
    EXPECT_EQ(radio_block_answer_length(32), 48u);
}

TEST(RadioFrame, DecodersReadTheirAnswers) {
    const radio_addr_t d = rf_direct();
    radio_answer_t a{};

    // GET_TIME: seconds since 2000, big-endian.
    const bytes t = rf_answer(d, 0xC4, rf_pad({1, 0x12, 0x34, 0x56, 0x78, 0xFE, 0xFF, 3, 20}, 21));
    ASSERT_EQ(
        radio_answer_check(&d, RADIO_CMD_GET_TIME, RADIO_FAMILY_ZT516, t.data(), t.size(), &a), 0);
    radio_time_t tm{};
    ASSERT_EQ(radio_decode_time(&a, &tm), 0);
    // 946684800 is the number of seconds from 1970 to 2000. The clock has its highest byte first,
    // but the word after it is lowest first: 0xFE, 0xFF is 0xFFFE, or -2.
    EXPECT_EQ(tm.clock, 0x12345678u + 946684800u);
    EXPECT_EQ(tm.word, -2);
    EXPECT_EQ(tm.further, 3);
    EXPECT_EQ(tm.node_signal, -64);

    // Block read of 11 bytes: 27 answer bytes; the length must be the one asked for.
    bytes rest = {2, 1, 11};
    for (uint8_t i = 0; i < 11; ++i)
        rest.push_back(static_cast<uint8_t>(0x30 + i));
    rest.push_back(7);
    rest.push_back(10);
    const bytes blk = rf_answer(d, 0xC4, rest);
    ASSERT_EQ(blk.size(), radio_block_answer_length(11));
    ASSERT_EQ(radio_answer_check(&d, RADIO_CMD_READ_BLOCK, RADIO_FAMILY_ZT516, blk.data(),
                                 blk.size(), &a),
              0);
    radio_block_t b{};
    ASSERT_EQ(radio_decode_block(&a, 11, &b), 0);
    EXPECT_EQ(b.bytes[0], 0x30);
    EXPECT_EQ(b.bytes[10], 0x3A);
    EXPECT_EQ(b.further, 7);
    EXPECT_EQ(b.node_signal, -69);
    // The answer is intact and passed the check, yet asking for 12 bytes must fail because it
    // echoes a length of 11. The caller has to hand the decoder the length it requested.
    EXPECT_EQ(radio_decode_block(&a, 12, &b), 13);

    // READ_PAGE part: 32 bytes at payload 2.., 52 answer bytes.
    bytes pr = {3};
    for (uint8_t i = 0; i < 32; ++i)
        pr.push_back(i);
    // The four and two bytes after the data are read lowest first, unlike the clock of GET_TIME.
    // The final 30 is the node's signal: 15 - 74 = -59.
    pr.insert(pr.end(), {1, 2, 3, 4, 5, 6, 8, 30});
    const bytes pg = rf_answer(d, 0xC4, pr);
    ASSERT_EQ(pg.size(), 52u);
    ASSERT_EQ(
        radio_answer_check(&d, RADIO_CMD_READ_PAGE, RADIO_FAMILY_ZT516, pg.data(), pg.size(), &a),
        0);
    radio_page_part_t part{};
    ASSERT_EQ(radio_decode_page_part(&a, &part), 0);
    EXPECT_EQ(part.bytes[31], 31);
    EXPECT_EQ(part.word32, 0x04030201u);
    EXPECT_EQ(part.word16, 0x0605);
    EXPECT_EQ(part.further, 8);
    EXPECT_EQ(part.node_signal, -59);

    // GET_NOISE: the channel echo must be the one asked for.
    const bytes nz = rf_answer(d, 0xC4, rf_pad({0, 9, 200, 20}, 16));
    ASSERT_EQ(
        radio_answer_check(&d, RADIO_CMD_GET_NOISE, RADIO_FAMILY_ZT516, nz.data(), nz.size(), &a),
        0);
    radio_noise_t n{};
    EXPECT_EQ(radio_decode_noise(&a, 9, &n), 0);
    EXPECT_EQ(n.noise, -102);
    EXPECT_EQ(n.further, -64);
    // A wrong channel has its own error code, separate from the 13 used for malformed answers.
    EXPECT_EQ(radio_decode_noise(&a, 8, &n), RADIO_E_CHANNEL);
}

TEST(RadioFrame, PayloadsOfTheCommands) {
    struct Case {
        const char *what;
        bytes got, want;
    };
    uint8_t b[300];
    // Every builder writes to the same buffer, so its bytes are copied out at once. The builder
    // runs first as the argument and returns the count to copy; a refusal returns 0 and gives an
    // empty vector.
    auto take = [&](size_t n) { return bytes(b, b + n); };
    const uint8_t three[] = {7, 8, 9};
    std::vector<Case> cases;
    cases.push_back({"SET_TIME", take(radio_payload_set_time(b, 0x01020304)), {4, 1, 2, 3, 4}});
    cases.push_back({"read block", take(radio_payload_read_block(b, 12, 21)), {2, 12, 21}});
    // 253 + 3 = 256, so the last byte lands on address 255, the highest a one-byte address can
    // name. Starting at 254 would need address 256 and is refused.
    cases.push_back(
        {"write block", take(radio_payload_write_block(b, 253, three, 3)), {6, 253, 3, 7, 8, 9}});
    cases.push_back(
        {"write block past address 255", take(radio_payload_write_block(b, 254, three, 3)), {}});
    // The page number takes two bytes, lowest first: 507 is 0x01FB. SET_TIME above is the
    // exception, with its highest byte first.
    cases.push_back({"READ_PAGE", take(radio_payload_read_page(b, 507, 3)), {3, 0xFB, 0x01, 3}});
    cases.push_back({"SET_CANAL", take(radio_payload_set_canal(b, 6)), {2, 6}});
    cases.push_back({"SET_POWER_SETTINGS", take(radio_payload_set_power(b, 3)), {7, 3}});
    cases.push_back({"SET_SIMULATOR_DATA",
                     take(radio_payload_simulator(b, -1, 2, 0x300)),
                     {8, 0xFF, 0xFF, 2, 0, 0, 3}});
    // The wake mode sits in the top two bits: 3 shifted left by 6 is 192.
    cases.push_back({"SET_WOR", take(radio_payload_set_wor(b, 3)), {1, 192}});
    cases.push_back({"SET_NEXT", take(radio_payload_set_next(b, 0xABCD)), {0, 0xCD, 0xAB}});
    cases.push_back({"listening, silent", take(radio_payload_listening(b, true)), {3, 1}});
    cases.push_back({"GET_NOISE", take(radio_payload_get_noise(b, 15)), {0, 15}});
    cases.push_back({"GET_TIME", take(radio_payload_fixed(b, RADIO_CMD_GET_TIME)), {1}});
    cases.push_back(
        {"GET_LOGGER_STATUS", take(radio_payload_fixed(b, RADIO_CMD_GET_LOGGER_STATUS)), {4}});
    cases.push_back({"CLEAR_ALARM", take(radio_payload_fixed(b, RADIO_CMD_CLEAR_ALARM)), {5, 7}});
    cases.push_back({"CLEAR_LOGGER", take(radio_payload_fixed(b, RADIO_CMD_CLEAR_LOGGER)), {5, 2}});
    cases.push_back({"START_LOGGER", take(radio_payload_fixed(b, RADIO_CMD_START_LOGGER)), {5, 0}});
    cases.push_back({"STOP_LOGGER", take(radio_payload_fixed(b, RADIO_CMD_STOP_LOGGER)), {5, 1}});
    // READ_ALL has no payload, so an empty result is correct here and does not mean a refusal. Its
    // answers are recognised by kind, not by an echo.
    cases.push_back({"READ_ALL", take(radio_payload_fixed(b, RADIO_CMD_READ_ALL)), {}});
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// A page with `count` records of (temperature, humidity) = (i, 500 + i).
bytes rf_page(uint8_t flags, uint8_t c5, uint8_t c6, uint8_t c7, uint32_t minutes = 1000,
              uint8_t interval = 10) {
    // Eight header bytes come before the records. p[5] to p[7] are passed in freely because the
    // two firmware generations use them differently.
    bytes p(RADIO_PAGE_SIZE, 0);
    p[0] = flags;
    p[1] = interval;
    p[2] = static_cast<uint8_t>(minutes);
    p[3] = static_cast<uint8_t>(minutes >> 8);
    p[4] = static_cast<uint8_t>(minutes >> 16);
    p[5] = c5;
    p[6] = c6;
    p[7] = c7;
    const size_t rec = (flags & 1) ? 4 : 2;
    // Fills every whole record that fits, whatever count the header claims, so changing the count
    // bytes does not change the records. 60 records of 2 bytes or 30 of 4 fill the 120 bytes after
    // the header.
    for (size_t i = 0; 8 + (i + 1) * rec <= RADIO_PAGE_SIZE; ++i) {
        p[8 + i * rec] = static_cast<uint8_t>(i);
        if (rec == 4) {
            // 500 and up need two bytes, so a decoder that ignores the high byte of the humidity
            // is caught.
            p[8 + i * rec + 2] = static_cast<uint8_t>(500 + i);
            p[8 + i * rec + 3] = static_cast<uint8_t>((500 + i) >> 8);
        }
    }
    return p;
}

// New firmware keeps a single count in byte 5 and a 16-bit sum, lowest byte first, in bytes 6 and
// 7. sum_delta spoils that sum: 1 changes the low byte, while 256 alters just the high byte and
// catches a comparison of only 8 bits.
bytes rf_new_page(uint8_t flags, uint8_t count, int sum_delta = 0) {
    bytes p = rf_page(flags, count, 0, 0);
    const uint16_t s =
        static_cast<uint16_t>(radio_page_sum(p.data(), count, flags & 1) + sum_delta);
    p[6] = static_cast<uint8_t>(s);
    p[7] = static_cast<uint8_t>(s >> 8);
    return p;
}

TEST(RadioFrame, LoggerPagesCountTheirRecords) {
    struct Case {
        const char *what;
        bytes page;
        bool new_firmware;
        int result;
        uint8_t count;
    };
    // Old firmware stores the count three times and two agreeing copies decide: 5,7,7 gives 7 and
    // 5,5,7 gives 5. The chosen count must also fit the page, so 5,255,255 fails. Flag 0x80 marks
    // a page in use; without it the counts are ignored and the page is empty, which is not an
    // error.
    const Case cases[] = {
        {"old firmware 5,7,7", rf_page(0x80, 5, 7, 7), false, 0, 7},
        {"old firmware 5,5,7", rf_page(0x80, 5, 5, 7), false, 0, 5},
        {"old firmware 0,0,0", rf_page(0x80, 0, 0, 0), false, 0, 0},
        {"old firmware 60 temperatures fill the page", rf_page(0x80, 60, 60, 60), false, 0, 60},
        {"old firmware 61 temperatures do not fit", rf_page(0x80, 61, 61, 61), false, 13, 0},
        {"old firmware 5,255,255", rf_page(0x80, 5, 255, 255), false, 13, 0},
        {"30 records with humidity fill the page", rf_page(0x81, 30, 30, 30), false, 0, 30},
        {"31 records with humidity do not fit", rf_page(0x81, 31, 31, 31), false, 13, 0},
        {"page not in use", rf_page(0x00, 9, 9, 9), false, 0, 0},
        {"new firmware, sum right", rf_new_page(0x80, 12), true, 0, 12},
        {"new firmware with humidity, sum right", rf_new_page(0x81, 30), true, 0, 30},
        {"new firmware, sum wrong", rf_new_page(0x80, 12, 1), true, 13, 0},
        {"new firmware, sum off by 256", rf_new_page(0x80, 12, 256), true, 13, 0},
        {"new firmware, too many records", rf_new_page(0x80, 61), true, 13, 0},
    };
    for (const Case &c : cases) {
        radio_page_t p{};
        EXPECT_EQ(radio_page_decode(c.page.data(), c.new_firmware, &p), c.result) << c.what;
        // The count is compared only after success; the 0 in the failing cases is a filler.
        if (c.result == 0) {
            EXPECT_EQ(p.count, c.count) << c.what;
        }
    }
}

TEST(RadioFrame, PageRecordsAreDatedFromTheFirstRecord) {
    // 0x0ABCDE minutes after 2000 in bytes 2..4, lowest first.
    const bytes page = rf_page(0x81, 3, 3, 3, 0x0ABCDE, 15);
    radio_page_t p{};
    ASSERT_EQ(radio_page_decode(page.data(), false, &p), 0);
    EXPECT_TRUE(p.humidity);
    // 15778080 is 946684800 / 60, the minutes from 1970 to 2000. The two expectations reach the
    // same time by adding the offset in minutes and in seconds.
    EXPECT_EQ(p.first, (0x0ABCDEu + 15778080u) * 60u);
    EXPECT_EQ(p.first, 946684800u + 0x0ABCDEu * 60u);
    uint32_t t = 0;
    int16_t temp = 0, rh = 0;
    // Record 2 starts at byte 8 + 2 * 4 = 16 and lies two intervals of 15 minutes, 1800 s, after
    // the first. Indexes count from 0, so record 0 carries p.first itself.
    radio_page_record(page.data(), &p, 2, &t, &temp, &rh);
    EXPECT_EQ(t, p.first + 2 * 15 * 60);
    EXPECT_EQ(temp, 2);
    EXPECT_EQ(rh, 502);
    // Zero stays zero instead of becoming the start of 2000, so a time that was never set remains
    // recognisable. The first nonzero second is converted normally.
    EXPECT_EQ(radio_status_minutes_to_time(0), 0u);
    EXPECT_EQ(radio_status_seconds_to_time(0), 0u);
    EXPECT_EQ(radio_status_seconds_to_time(1), 946684801u);
}

TEST(RadioFrame, BaseStationConfigurationBlock) {
    uint8_t out[RADIO_CONFIG_SIZE];
    const radio_iface_cfg_t cfg{9, 0x1234, 3};
    radio_config_encode(&cfg, RADIO_FAMILY_ZT516, out);
    const bytes head(out, out + 8);
    // check byte: -(9 + 0x34 + 0x12 + 0 + 3) = -0x52
    EXPECT_EQ(head, (bytes{0x01, 0x80, 9, 0x34, 0x12, 0, 3, 0xAE}));
    for (size_t i = 8; i < RADIO_CONFIG_SIZE; ++i)
        ASSERT_EQ(out[i], 0) << i;
    radio_config_encode(&cfg, RADIO_FAMILY_ZT529, out);
    // This family gets 0 in place of the power setting. The check byte must follow: without the 3
    // the sum is 0x4F and its negative is 0xB1.
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0xB1);

    radio_iface_cfg_t got{};
    uint8_t answer[RADIO_CONFIG_SIZE] = {0x01, 0x80, 15, 0x78, 0x56, 0, 2};
    ASSERT_EQ(radio_config_decode(answer, sizeof answer, &got), 0);
    EXPECT_EQ(got.channel, 15);
    EXPECT_EQ(got.own, 0x5678);
    EXPECT_EQ(got.power, 2);
    // The block is accepted at its full size; a single missing byte is refused.
    EXPECT_EQ(radio_config_decode(answer, sizeof answer - 1, &got), 13);
    // Channels end at 15, the value accepted above, so 16 is the first one refused.
    answer[2] = 16;
    EXPECT_EQ(radio_config_decode(answer, sizeof answer, &got), 13);
}

} // namespace

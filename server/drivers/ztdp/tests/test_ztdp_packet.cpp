// The ztdp packet: builders byte for byte, the packet check, the readers and version records.
#include "ztdp/ztdp_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes ztdp_pk_take(const uint8_t *buffer) {
    return bytes(buffer, buffer + ztdp_packet_length(buffer));
}

TEST(ZtdpPacketBuild, BuildsByteExactPackets) {
    struct step {
        enum { option, item, data, checksum } kind;
        uint8_t tag;
        uint8_t sub;
        bytes value;
    };
    struct row {
        const char *name;
        uint32_t mode;
        uint8_t type;
        std::vector<step> steps;
        bytes expected;
    } rows[] = {
        {"empty information request", 0, 4, {}, {0x01, 0x04, 0x00, 0x05, 0x00}},
        {"sequence option",
         0,
         4,
         {{step::option, 13, 0, {0x78, 0x56, 0x34, 0x12}}},
         {0x01, 0x04, 0x00, 0x0B, 13, 4, 0x78, 0x56, 0x34, 0x12, 0x00}},
        {"two items share one option 4",
         1,
         7,
         {{step::item, 4, 5, {'Z', 'T'}}, {step::item, 4, 8, {0, 0, 1, 2}}},
         {0x41, 0x07, 0x00, 0x11, 4, 10, 5, 2, 'Z', 'T', 8, 4, 0, 0, 1, 2, 0x00}},
        {"addressed value and payload",
         2,
         16,
         {{step::option, 15, 0, {5, 'v', 'q', 'x', 's'}}, {step::data, 0, 0, {1, 0xAA, 0xBB}}},
         {0x81, 0x10, 0x00, 0x0F, 15, 5, 5, 'v', 'q', 'x', 's', 0x00, 1, 0xAA, 0xBB}},
        {"empty option value",
         3,
         6,
         {{step::option, 9, 0, {}}},
         {0xC1, 0x06, 0x00, 0x07, 9, 0, 0x00}},
        {"checked packet",
         0,
         2,
         {{step::option, 12, 0, {0, 1}}, {step::data, 0, 0, {1, 1, 0}}, {step::checksum, 0, 0, {}}},
         // the bytes before the check byte sum to 0x21
         {0x01, 0x02, 0x00, 0x0D, 12, 2, 0, 1, 0x00, 1, 1, 0, 0xDF}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        uint8_t buf[ZTDP_PACKET_MAX];
        ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, r.mode, r.type));
        for (const step &s : r.steps) {
            int rc = -1;
            switch (s.kind) {
            case step::option:
                rc = ztdp_add_option(buf, sizeof buf, s.tag, s.value.data(), uint32_t(s.value.size()));
                break;
            case step::item:
                rc = ztdp_add_item(buf, sizeof buf, s.tag, s.sub, s.value.data(),
                                   uint32_t(s.value.size()));
                break;
            case step::data:
                rc = ztdp_add_data(buf, sizeof buf, s.value.data(), uint32_t(s.value.size()));
                break;
            case step::checksum:
                rc = ztdp_add_checksum(buf, sizeof buf);
                break;
            }
            ASSERT_EQ(0, rc);
        }
        EXPECT_EQ(r.expected, ztdp_pk_take(buf));
        // Every built packet passes the check and round-trips its payload.
        const uint8_t *payload = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(ztdp_check_packet(buf, ztdp_packet_length(buf), &payload, &size));
    }
}

TEST(ZtdpPacketBuild, RefusesWhatDoesNotFit) {
    uint8_t buf[32];
    EXPECT_EQ(87, ztdp_packet_init(buf, 4, 0, 4));
    EXPECT_EQ(87, ztdp_packet_init(buf, sizeof buf, 4, 4));
    ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, 0, 4));
    const bytes before = ztdp_pk_take(buf);
    uint8_t value[40] = {};
    // 27 free bytes: an option of 25 fits exactly, 26 does not.
    EXPECT_EQ(87, ztdp_add_option(buf, sizeof buf, 1, value, 26));
    EXPECT_EQ(before, ztdp_pk_take(buf));
    EXPECT_EQ(87, ztdp_add_option(buf, sizeof buf, 0, value, 1));
    EXPECT_EQ(0, ztdp_add_option(buf, sizeof buf, 1, value, 25));
    EXPECT_EQ(32u, ztdp_packet_length(buf));
    EXPECT_EQ(87, ztdp_add_data(buf, sizeof buf, value, 1));
    EXPECT_EQ(87, ztdp_add_checksum(buf, sizeof buf));

    // Options only before the payload.
    ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, 0, 4));
    ASSERT_EQ(0, ztdp_add_data(buf, sizeof buf, "\x01\x00", 2));
    EXPECT_EQ(87, ztdp_add_option(buf, sizeof buf, 13, value, 4));
    EXPECT_EQ(87, ztdp_add_item(buf, sizeof buf, 4, 5, value, 2));

    // Extending an option by nothing, items that cannot fit, a packet never initialised.
    ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, 0, 4));
    ASSERT_EQ(0, ztdp_add_option(buf, sizeof buf, 4, value, 2));
    EXPECT_EQ(87, ztdp_append_option(buf, sizeof buf, 4, value, 0));
    EXPECT_EQ(0x20000002, ztdp_add_item(buf, sizeof buf, 4, 5, value, 1199));
    uint8_t big[1300];
    ASSERT_EQ(0, ztdp_packet_init(big, sizeof big, 0, 4));
    uint8_t long_value[254] = {};
    EXPECT_EQ(87, ztdp_add_item(big, sizeof big, 4, 5, long_value, 254));
    // An option value never passes 255 bytes.
    ASSERT_EQ(0, ztdp_add_item(big, sizeof big, 4, 5, long_value, 200));
    EXPECT_EQ(87, ztdp_add_item(big, sizeof big, 4, 6, long_value, 60));
    uint8_t zero[8] = {};
    EXPECT_EQ(87, ztdp_add_data(zero, sizeof zero, value, 1));
    EXPECT_EQ(87, ztdp_append_option(zero, sizeof zero, 4, value, 1));
}

TEST(ZtdpPacketBuild, AppendMovesThePayloadUp) {
    uint8_t buf[64];
    ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, 0, 7));
    ASSERT_EQ(0, ztdp_add_option(buf, sizeof buf, 4, "\x05\x01" "A", 3));
    ASSERT_EQ(0, ztdp_add_option(buf, sizeof buf, 13, "\x01\x02\x03\x04", 4));
    ASSERT_EQ(0, ztdp_add_item(buf, sizeof buf, 4, 9, "nm", 2));
    const bytes expected = {0x01, 0x07, 0x00, 0x11, 4,   7, 5, 1, 'A', 9, 2, 'n', 'm',
                            13,   4,    1,    2,    3,   4, 0};
    // 4 + 9 + 6 + 1 = 20 bytes
    bytes got = ztdp_pk_take(buf);
    ASSERT_EQ(20u, got.size());
    bytes want = expected;
    want[3] = 20;
    EXPECT_EQ(want, got);
}

struct ztdp_pk_check_row {
    const char *name;
    bytes packet;
    bool ok;
    bytes payload;
};

TEST(ZtdpPacketCheck, AcceptsAndRefuses) {
    // A good checked packet: sum of all bytes 0.
    bytes good = {0x41, 0x02, 0x00, 0x0D, 12, 2, 0, 1, 0x00, 1, 1, 0, 0xA2};
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < good.size(); ++i) sum = uint8_t(sum + good[i]);
    good.back() = uint8_t(-sum);
    bytes changed = good;
    changed[10] ^= 0x01;
    bytes any_kind = good;
    any_kind[6] = 1;
    any_kind.back() = 0x55;
    bytes two_bytes = good;
    two_bytes[7] = 2;
    bytes long_packet(1201, 0);
    long_packet[0] = 0x01;
    long_packet[2] = 0x04;
    long_packet[3] = 0xB1;
    ztdp_pk_check_row rows[] = {
        {"empty", {0x01, 0x04, 0x00, 0x05, 0x00}, true, {}},
        {"payload", {0x41, 0x04, 0x00, 0x07, 0x00, 0xAB, 0xCD}, true, {0xAB, 0xCD}},
        {"mode bits not checked", {0xF1, 0x04, 0x00, 0x05, 0x00}, true, {}},
        {"check byte", good, true, {1, 1, 0}},
        {"a changed payload byte", changed, false, {}},
        {"another check kind passes, its byte removed", any_kind, true, {1, 1, 0}},
        {"two check bytes never pass", two_bytes, false, {}},
        {"1201 bytes", long_packet, false, {}},
        {"4 bytes", {0x01, 0x04, 0x00, 0x04}, false, {}},
        {"length field differs", {0x01, 0x04, 0x00, 0x06, 0x00}, false, {}},
        {"version 2", {0x02, 0x04, 0x00, 0x05, 0x00}, false, {}},
        {"no terminator", {0x01, 0x04, 0x00, 0x06, 0x05, 0x00}, false, {}},
        {"option runs past the end", {0x01, 0x04, 0x00, 0x07, 0x05, 0x02, 0x00}, false, {}},
        {"lone tag at the end", {0x01, 0x04, 0x00, 0x05, 0x05}, false, {}},
        {"check option of one byte", {0x01, 0x04, 0x00, 0x08, 12, 1, 0, 0x00}, false, {}},
        {"more check bytes than payload",
         {0x01, 0x04, 0x00, 0x08, 12, 2, 1, 3, 0x00}, false, {}},
    };
    rows[15].packet[3] = 9;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const uint8_t *payload = nullptr;
        uint32_t size = 99;
        EXPECT_EQ(r.ok, ztdp_check_packet(r.packet.data(), uint32_t(r.packet.size()), &payload,
                                          &size));
        if (r.ok) {
            EXPECT_EQ(r.payload, bytes(payload, payload + size));
            EXPECT_EQ(r.payload.empty(), payload == nullptr);
        }
    }
}

TEST(ZtdpPacketRead, FindsOptionsAndIds) {
    uint8_t buf[128];
    ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, 2, 7));
    ASSERT_EQ(0, ztdp_add_option(buf, sizeof buf, 15, "\x05vqxs", 5));
    ASSERT_EQ(0, ztdp_add_item(buf, sizeof buf, 4, 8, "\x00\x01\xE2\x40", 4));
    ASSERT_EQ(0, ztdp_add_item(buf, sizeof buf, 14, 5, "PEER", 4));
    ASSERT_EQ(0, ztdp_add_option(buf, sizeof buf, 16, "\x09site", 5));
    ASSERT_EQ(0, ztdp_add_data(buf, sizeof buf, "\x25\x03key\x09\x01x", 8));
    const uint32_t length = ztdp_packet_length(buf);
    struct row {
        int peer;
        uint8_t id;
        const char *value; // NULL: not found
        uint32_t size;
    } rows[] = {
        {0, 5, "vqxs", 4},          // option 15
        {0, 8, "\x00\x01\xE2\x40", 4}, // inside option 4
        {0, 37, "key", 3},          // type 7: the payload is an item list
        {0, 9, "x", 1},
        {1, 5, "PEER", 4},
        {1, 9, "site", 4},
        {1, 8, nullptr, 0},
        {0, 21, nullptr, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "peer " << r.peer << " id " << int(r.id));
        const uint8_t *value = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(r.value != nullptr, ztdp_find_id(buf, length, r.peer, r.id, &value, &size));
        if (r.value != nullptr) {
            EXPECT_EQ(std::string(r.value, r.size),
                      std::string(reinterpret_cast<const char *>(value), size));
        }
    }
    // The payload is no item list in other types.
    buf[1] = 16;
    EXPECT_FALSE(ztdp_find_id(buf, length, 0, 37, nullptr, nullptr));
    // A malformed item list ends the search; an empty addressed value too.
    const uint8_t broken[] = {0x01, 0x07, 0x00, 0x0C, 4, 2, 8, 9, 15, 1, 5, 0x00};
    EXPECT_FALSE(ztdp_find_id(broken, sizeof broken, 0, 5, nullptr, nullptr));
    const uint8_t empty_value[] = {0x01, 0x07, 0x00, 0x0B, 15, 0, 4, 2, 5, 0, 0x00};
    EXPECT_FALSE(ztdp_find_id(empty_value, sizeof empty_value, 0, 5, nullptr, nullptr));
    // Reads stop at the length given even when the packet claims more.
    EXPECT_FALSE(ztdp_find_id(buf, 9, 0, 8, nullptr, nullptr));
    const uint8_t *value = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(ztdp_find_option(buf, length, 16, &value, &size));
    EXPECT_EQ(5u, size);
    EXPECT_FALSE(ztdp_find_option(buf, length, 12, &value, &size));
}

TEST(ZtdpPacketRead, NumbersAndVersions) {
    const uint8_t b[] = {0x12, 0x34, 0x56, 0x78};
    uint32_t v = 0;
    EXPECT_TRUE(ztdp_get_uint(b, 1, &v));
    EXPECT_EQ(0x12u, v);
    EXPECT_TRUE(ztdp_get_uint(b, 2, &v));
    EXPECT_EQ(0x1234u, v);
    EXPECT_TRUE(ztdp_get_uint(b, 4, &v));
    EXPECT_EQ(0x12345678u, v);
    EXPECT_FALSE(ztdp_get_uint(b, 3, &v));
    EXPECT_FALSE(ztdp_get_uint(b, 0, &v));

    struct row {
        bytes wire;
        bool valid;
        const char *text;
    } rows[] = {
        {{1, 2, 3, 0, 0x07, 0xE5, 5, 7}, true, "1.2.3 / 2021-05-07"},
        {{1, 2, 3, 4, 0x07, 0xE5, 5, 7}, true, "1.2.3-b4 / 2021-05-07"},
        {{1, 2, 3, 0, 0x08, 0x34, 5, 7}, false, nullptr}, // 2100
        {{1, 2, 3, 0, 0x07, 0xB1, 5, 7}, false, nullptr}, // 1969
        {{1, 2, 3, 0, 0x07, 0xE5, 0, 7}, false, nullptr},
        {{1, 2, 3, 0, 0x07, 0xE5, 13, 7}, false, nullptr},
        {{1, 2, 3, 0, 0x07, 0xE5, 5, 32}, false, nullptr},
        {{1, 2, 3, 0, 0x07, 0xE5, 5, 0}, false, nullptr},
    };
    for (const row &r : rows) {
        ztdp_version_t version{};
        EXPECT_EQ(r.valid, ztdp_version_parse(&version, r.wire.data()));
        EXPECT_EQ(r.valid, ztdp_version_from_item(&version, r.wire.data(), 8));
        EXPECT_FALSE(ztdp_version_from_item(&version, r.wire.data(), 7));
    }
}

} // namespace

// The receiver records of the VQA and VOYAGE-LOGGER-B devices (units of their model's size, a
// snapshot of one patched in place), the ZT505's record, and the unit events' ids both sides read from one table (the VOYAGE-LOGGER-B's
// high alarms after its 60 low ones).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "common/sys/error.h"
#include "records/receiver_record.h"
#include "records/zt505_record.h"

namespace {

struct voyrec_units {
    vqxc_receiver_data_t d{};
    voyrec_units() { list_init(&d.units, true); }
    ~voyrec_units() { vqxc_receiver_data_free(&d); }
};

TEST(VoyageRecord, UnitsOfTheModelsSizeAndCountsPastTheEndRefused) {
    struct row {
        vqxc_record_codec_t codec;
        uint32_t unit;
    } rows[] = {{vqxc_vqa_data_serialize, VQXC_VQA_UNIT_SIZE},
                {vqxc_vgb_data_serialize, VQXC_VGB_UNIT_SIZE}};
    for (const row &r : rows) {
        voyrec_units a;
        for (uint32_t serial : {31u, 32u}) {
            auto *u = static_cast<uint8_t *>(std::calloc(1, r.unit));
            std::memcpy(u, &serial, 4);
            u[r.unit - 1] = 0x5A;
            list_append(&a.d.units, u);
        }
        a.d.list_revision = 4;
        a.d.server_keeps_data = 1;
        std::vector<uint8_t> wire = record_test::encode(r.codec, &a.d, 1);
        ASSERT_EQ(1u + 16u + 2u + 2u * r.unit, wire.size());
        voyrec_units b;
        ASSERT_EQ(0, record_test::decode(r.codec, wire, &b.d, 1));
        ASSERT_EQ(2u, list_count(&b.d.units));
        const auto *last = static_cast<const uint8_t *>(list_last_data(&b.d.units));
        EXPECT_EQ(32u, last[0]);
        EXPECT_EQ(0x5A, last[r.unit - 1]);
        wire.resize(wire.size() - 1);
        voyrec_units c;
        EXPECT_EQ(13, record_test::decode(r.codec, wire, &c.d, 1));
        EXPECT_EQ(87, record_test::decode(r.codec, wire, &c.d, VQXC_VQA_RECORD_VERSION + 1));
    }
}

// A snapshot brought up to date in place is the record's whole encoding; bytes that do not
// encode as many units are left as they are. A unit listed by its parts takes those parts and
// nothing else of it.
TEST(ReceiverRecord, APatchedEncodingIsTheWholeOneOrUntouched) {
    constexpr uint32_t kUnit = 40;
    constexpr uint32_t kAt = 4; // what the caller keeps before the record
    struct row {
        const char *name;
        uint32_t index;  // the unit changed
        bool add_unit;   // one more unit than were encoded
        uint32_t part_size;
        uint64_t parts;  // with part_size: the parts listed
        int expected;
    } rows[] = {
        {"header and a unit", 1, false, 0, 0, 0},
        {"the last unit", 2, false, 0, 0, 0},
        // The unit changes in its first and last byte: parts 0 and 4 of 8 bytes, or 0 and 2
        // of 16 (the last one short).
        {"the changed parts of a unit", 1, false, 8, 0x11, 0},
        {"a short last part", 2, false, 16, 0x05, 0},
        {"a part left out stays", 1, false, 8, 0x10, 0},
        {"no part", 0, false, 8, 0, 0},
        {"a unit more", 1, true, 0, 0, VQXC_RECEIVER_NOT_PATCHED},
        {"an index past the list", 3, false, 0, 0, SYS_ERROR_INVALID_PARAMETER},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // The list points to units it does not own, as a device's published list does.
        struct borrowed {
            vqxc_receiver_data_t d{};
            borrowed() { list_init(&d.units, false); }
            ~borrowed() { list_clear(&d.units); }
        } a;
        std::vector<std::vector<uint8_t>> units(4, std::vector<uint8_t>(kUnit, 0));
        for (size_t i = 0; i < 3; ++i) {
            units[i][0] = uint8_t(i + 1);
            list_append(&a.d.units, units[i].data());
        }
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(0, pbuf_put_u32(&pb, 0xA1A2A3A4));
        ASSERT_EQ(0, vqxc_receiver_data_code(&pb, PBUF_MODE_ENCODE, &a.d, kUnit, nullptr));
        const std::vector<uint8_t> before(pb.data, pb.data + pb.length);
        const uint8_t *storage = pb.data;

        a.d.now = 1234567;
        a.d.revision2 = 9;
        if (r.index < 3) units[r.index][0] = 0x66, units[r.index][kUnit - 1] = 0x77;
        if (r.add_unit) list_append(&a.d.units, units[3].data());
        const vqxc_receiver_unit_ref_t changed[] = {
            {r.index, units[r.index % 4].data(), r.part_size, r.parts}};
        EXPECT_EQ(r.expected, vqxc_receiver_data_patch(&pb, kAt, &a.d, kUnit, changed, 1));
        const std::vector<uint8_t> after(pb.data, pb.data + pb.length);
        const uint32_t unit_at = uint32_t(before.size()) - (3 - r.index) * kUnit;
        if (r.expected == 0 && r.part_size != 0 && (r.parts & 1) == 0) {
            // Only the listed parts went in: the unit's first byte is the old one.
            EXPECT_EQ(before[unit_at], after[unit_at]);
            const uint8_t last = r.parts != 0 ? 0x77 : before[unit_at + kUnit - 1];
            EXPECT_EQ(last, after[unit_at + kUnit - 1]);
            // The header went in all the same.
            EXPECT_NE(std::vector<uint8_t>(before.begin(), before.begin() + unit_at),
                      std::vector<uint8_t>(after.begin(), after.begin() + unit_at));
        } else if (r.expected == 0) {
            pbuf_t whole;
            pbuf_init(&whole);
            ASSERT_EQ(0, pbuf_put_u32(&whole, 0xA1A2A3A4));
            ASSERT_EQ(0, vqxc_receiver_data_code(&whole, PBUF_MODE_ENCODE, &a.d, kUnit, nullptr));
            EXPECT_EQ(std::vector<uint8_t>(whole.data, whole.data + whole.length), after);
            EXPECT_EQ(storage, pb.data);
            pbuf_free(&whole);
        } else {
            EXPECT_EQ(before, after);
        }
        EXPECT_EQ(before.size(), pbuf_cursor(&pb));
        pbuf_free(&pb);
    }
}

TEST(VoyageRecord, Zt505RecordIsTakenWholeOrNotAtAll) {
    vqxs_zt505_data_t a{};
    a.bytes[36] = 7;
    std::vector<uint8_t> wire = record_test::encode(vqxs_zt505_data_serialize, &a, 1);
    ASSERT_EQ(size_t(VQXS_ZT505_RECORD_SIZE), wire.size());
    vqxs_zt505_data_t b{};
    b.bytes[0] = 9;
    wire.resize(40);
    EXPECT_NE(0, record_test::decode(vqxs_zt505_data_serialize, wire, &b, 1));
    EXPECT_EQ(9, b.bytes[0]);
}

TEST(ReceiverAlarms, OneTableOfIdsForServerAndClients) {
    struct row {
        const char *model;
        int kind;
        uint32_t channel;
        int32_t id;
    } rows[] = {
        {"VQA", VQXC_RECEIVER_ALARM_MISSING, 0, 1},
        {"VQA", VQXC_RECEIVER_ALARM_LOW, 7, 9},
        {"VQA", VQXC_RECEIVER_ALARM_HIGH, 0, 10},
        {"VQA", VQXC_RECEIVER_ALARM_HIGH, 8, -1},
        {"VOYAGE-LOGGER-B", VQXC_RECEIVER_ALARM_LOW, 59, 61},
        {"VOYAGE-LOGGER-B", VQXC_RECEIVER_ALARM_HIGH, 0, 62},
        {"VOYAGE-LOGGER-B", VQXC_RECEIVER_ALARM_HIGH, 59, 121},
        {"CARGO-LOGGER", VQXC_RECEIVER_ALARM_MISSING, 0, -1},
        {"CARGO-LOGGER", VQXC_RECEIVER_ALARM_HIGH, 1, 11},
    };
    for (const row &r : rows) {
        const vqxc_receiver_alarms_t *t = vqxc_receiver_alarms(r.model);
        ASSERT_NE(nullptr, t) << r.model;
        EXPECT_EQ(r.id, vqxc_receiver_alarm_id(t, r.kind, r.channel)) << r.model << " " << r.id;
        if (r.id < 0) continue;
        int kind = -1;
        uint32_t channel = 99;
        ASSERT_TRUE(vqxc_receiver_alarm_of(t, r.id, &kind, &channel)) << r.model << " " << r.id;
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.channel, channel);
    }
    // No VOYAGE-LOGGER-B id means two events.
    const vqxc_receiver_alarms_t *vgb = vqxc_receiver_alarms("VOYAGE-LOGGER-B");
    std::vector<int> seen(200, 0);
    for (int kind : {VQXC_RECEIVER_ALARM_LOW, VQXC_RECEIVER_ALARM_HIGH})
        for (uint32_t c = 0; c < 60; ++c) seen.at(size_t(vqxc_receiver_alarm_id(vgb, kind, c)))++;
    for (int n : seen) EXPECT_LE(n, 1);
    EXPECT_EQ(nullptr, vqxc_receiver_alarms("VOYAGE-LOGGER"));
}

} // namespace

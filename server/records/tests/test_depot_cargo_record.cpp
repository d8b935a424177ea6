// The storage and shipment logger devices' current-data records: the DEPOT-LOGGER's block behind
// server_keeps_data, the receiver record of 248-byte CARGO-LOGGER units with its held list kept
// or emptied by the list revision, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "records/depot_logger_record.h"
#include "records/device_records.h"
#include "records/receiver_record.h"
#include "record_codec.h"

namespace depot_cargo_record_tests {

using record_test::decode;
using record_test::encode;

TEST(depot_record, server_keeps_data_goes_first_then_the_block) {
    // The codec is taken from the model table, so the row's registration is tested along with the
    // record.
    const vqxc_device_model_t *row = vqxc_device_model_find("DEPOT-LOGGER");
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(98u, row->type);
    EXPECT_EQ(4540u, row->size);
    vqxc_depot_data_t d{};
    d.server_keeps_data = 1;
    // The first, the link state and the last byte of the block are marked, so a block shifted or
    // cut by one byte shows.
    d.block[0] = 0x2A;
    d.block[VQXC_DEPOT_LINK_STATE] = 3;
    d.block[VQXC_DEPOT_BLOCK_SIZE - 1] = 0x77;
    std::vector<uint8_t> bytes = encode(row->codec, &d);
    ASSERT_EQ(1u + VQXC_DEPOT_BLOCK_SIZE, bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(0x2A, bytes[1]);
    EXPECT_EQ(3, bytes[1 + VQXC_DEPOT_LINK_STATE]);
    vqxc_depot_data_t back{};
    ASSERT_EQ(0, decode(row->codec, bytes, &back));
    EXPECT_EQ(0, std::memcmp(&d, &back, sizeof d));
    // Missing bytes give 13. The third case has all its bytes and fails on the version alone, with
    // 87.
    struct {
        const char *what;
        size_t length;
        int32_t version;
        int rc;
    } cases[] = {{"cut", bytes.size() - 1, 1, 13}, {"empty", 0, 1, 13}, {"newer", bytes.size(), 2, 87}};
    for (const auto &c : cases) {
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + long(c.length));
        EXPECT_EQ(c.rc, decode(row->codec, b, &back, c.version)) << c.what;
    }
}

// Builds a unit on the heap for a list to hold; the tests never free one themselves. calloc zeroes
// the bytes not set here, so the encoded block is fully defined.
void *cargo_unit(uint32_t serial, const char *name) {
    auto *u = static_cast<uint8_t *>(std::calloc(1, VQXC_CARGO_UNIT_SIZE));
    std::memcpy(u + VQXC_CARGO_U_SERIAL, &serial, 4);
    std::strcpy(reinterpret_cast<char *>(u + VQXC_CARGO_U_NAME), name);
    return u;
}

// Initialises the unit list before anything is appended or decoded into it, and frees the record
// even when an ASSERT ends the test early.
struct holder {
    vqxc_receiver_data_t d{};
    holder() { list_init(&d.units, true); }
    ~holder() { vqxc_receiver_data_free(&d); }
    // Reads the unit's first 4 bytes, so it relies on the serial being at the start of the unit.
    // The index must be below the list's count.
    uint32_t serial(uint32_t i) {
        uint32_t s = 0;
        std::memcpy(&s, list_get_at(&d.units, i), 4);
        return s;
    }
};

TEST(cargo_record, units_travel_as_248_byte_blocks_and_a_new_list_revision_clears_the_list) {
    const vqxc_device_model_t *row = vqxc_device_model_find("CARGO-LOGGER");
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(111u, row->type);
    EXPECT_EQ(sizeof(vqxc_receiver_data_t), row->size);
    holder sent;
    sent.d.server_keeps_data = 1;
    // Four different values, so two fields swapped on the wire would be noticed.
    sent.d.pack_revision = 5, sent.d.list_revision = 2, sent.d.revision2 = 9, sent.d.now = 1000;
    list_append(&sent.d.units, cargo_unit(31, "Fish"));
    list_append(&sent.d.units, cargo_unit(32, "Apples"));
    std::vector<uint8_t> bytes = encode(row->codec, &sent.d);
    // One flag byte, four 4-byte numbers, a 2-byte count and two units: 1 + 16 + 2 + 496 = 515.
    ASSERT_EQ(1u + 16 + 2 + 2 * VQXC_CARGO_UNIT_SIZE, bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(5, bytes[1]);  // pack revision
    EXPECT_EQ(2, bytes[5]);  // list revision
    EXPECT_EQ(9, bytes[9]);  // second revision
    EXPECT_EQ(2, bytes[17]); // unit count

    // Held units: decoded into in order while the list revision stays, dropped when it changes.
    struct {
        const char *what;
        uint32_t held_revision;
        size_t held_units;
        size_t after;
    } cases[] = {
        {"same revision, more held", 2, 3, 3},
        {"new revision", 1, 3, 2},
        {"nothing held", 0, 0, 2},
    };
    for (const auto &c : cases) {
        holder got;
        // The record being decoded carries list revision 2. A holder already at 2 keeps its three
        // units: the first two are overwritten and the third stays. A holder at 1 loses all three
        // and ends with the two that arrive.
        got.d.list_revision = c.held_revision;
        // Serials 90 and up differ from the 31 and 32 sent, so a unit that was not overwritten is
        // recognised.
        for (size_t i = 0; i < c.held_units; ++i)
            list_append(&got.d.units, cargo_unit(uint32_t(90 + i), "old"));
        ASSERT_EQ(0, decode(row->codec, bytes, &got.d)) << c.what;
        ASSERT_EQ(c.after, list_count(&got.d.units)) << c.what;
        EXPECT_EQ(31u, got.serial(0)) << c.what;
        EXPECT_EQ(32u, got.serial(1)) << c.what;
        EXPECT_EQ(1000u, got.d.now) << c.what;
    }
    // A count past the buffer is refused before anything is allocated; a newer version too.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    // One holder serves both refusals. The first record promises two units, 496 bytes, and has 495
    // left; the second is whole but comes with version 2.
    holder h;
    EXPECT_EQ(13, decode(row->codec, cut, &h.d));
    EXPECT_EQ(87, decode(row->codec, bytes, &h.d, 2));
}

} // namespace depot_cargo_record_tests

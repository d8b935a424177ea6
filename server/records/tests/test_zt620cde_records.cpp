// The ZT620C, ZT620D and ZT620E record codecs: sizes, byte-exact round trips, the ZT944 order
// inside the ZT620C state, tolerant current data and strict settings, the device-model rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/device_records.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"

namespace {

// One row describes one codec. record_size is the struct in memory, bytes the encoded length, and
// the two need not agree. last lets the cut-record test work out how many bytes of the final field
// to expect as unchanged.
struct zt620rec_case {
    const char *name;
    vqxc_record_codec_t codec;
    size_t record_size;
    uint32_t bytes; // client form
    bool strict;    // settings: a cut record is refused
    uint32_t last;  // bytes of the last field
};

// The order of the rows matters: the state order test takes entry 1 and the data tail test entry
// 0, so a row inserted before them would hand those tests the wrong codec for their struct.
const zt620rec_case zt620rec_cases[] = {
    {"C data", vqxs_zt620c_data_serialize, sizeof(zt620c_data_t), 116, false, 2},
    {"C state", vqxs_zt620c_state_serialize, sizeof(zt620c_state_t), 93, false, 1},
    {"C settings", vqxs_zt620c_settings_serialize, sizeof(zt620c_settings_t), 76, true, 2},
    {"D data", vqxs_zt620d_data_serialize, sizeof(zt620d_data_t), 58, false, 2},
    {"D state", vqxs_zt620d_state_serialize, sizeof(zt620d_state_t), 39, false, 1},
    {"D settings", vqxs_zt620d_settings_serialize, sizeof(zt620d_settings_t), 65, true, 2},
    {"E data", vqxs_zt620e_data_serialize, sizeof(zt620e_data_t), 214, false, 2},
    {"E state", vqxs_zt620e_state_serialize, sizeof(zt620e_state_t), 195, false, 2},
    {"E settings", vqxs_zt620e_settings_serialize, sizeof(zt620e_settings_t), 128, true, 2},
};

// The multiplier 7 is odd, so no value repeats within 256 bytes, and the longest record here has
// 214; a field read from the wrong place therefore shows. The sum wraps in a byte: w[34] is 0xFF
// and w[35] is 0x06.
std::vector<uint8_t> zt620rec_pattern(uint32_t n) {
    std::vector<uint8_t> w(n);
    for (uint32_t i = 0; i < n; ++i)
        w[i] = uint8_t(0x11 + 7 * i);
    return w;
}

// The record must point to at least c.record_size bytes, because the codec sees only a void
// pointer. The result code is returned unchecked, so that callers can test refusals as well as
// successes.
int zt620rec_decode(const zt620rec_case &c, const std::vector<uint8_t> &bytes, void *record,
                    uint32_t *used = nullptr) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    int rc = c.codec(&pb, PBUF_MODE_DECODE, record, 1, nullptr);
    // Taken before the buffer is freed, and set for a failed decode too.
    if (used != nullptr) *used = pb.cursor;
    pbuf_free(&pb);
    return rc;
}

std::vector<uint8_t> zt620rec_encode(const zt620rec_case &c, void *record) {
    pbuf_t pb;
    pbuf_init(&pb);
    // A non-fatal check, since the fatal ASSERT forms need a function that returns void.
    EXPECT_EQ(c.codec(&pb, PBUF_MODE_ENCODE, record, 1, nullptr), 0);
    // The bytes are copied out first, because pb.data belongs to the buffer that is freed next.
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

TEST(Zt620Records, EveryRecordHasItsSizeAndSurvivesARoundTripByteForByte) {
    for (const auto &c : zt620rec_cases) {
        SCOPED_TRACE(c.name);
        uint32_t size = 0;
        std::vector<uint8_t> record(c.record_size, 0);
        // Size mode runs without a buffer and adds up the length through the last argument, which
        // starts at 0.
        ASSERT_EQ(c.codec(nullptr, PBUF_MODE_SIZE, record.data(), 1, &size), 0);
        EXPECT_EQ(size, c.bytes);
        std::vector<uint8_t> wire = zt620rec_pattern(c.bytes);
        // With one byte more than the record needs, the cursor shows whether the codec stops at
        // its own end or runs on.
        wire.push_back(0xEE); // not part of the record
        uint32_t used = 0;
        ASSERT_EQ(zt620rec_decode(c, wire, record.data(), &used), 0);
        EXPECT_EQ(used, c.bytes);
        wire.pop_back();
        // Comparing encoded bytes, not structs, leaves out padding and members the wire form does
        // not carry.
        EXPECT_EQ(zt620rec_encode(c, record.data()), wire);
    }
}

TEST(Zt620Records, CutRecordsKeepWhatTheyCannotFillOrAreRefusedWhenTheyAreSettings) {
    for (const auto &c : zt620rec_cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> full = zt620rec_pattern(c.bytes);
        // A record of zeros first, then the full one without its last byte over it.
        std::vector<uint8_t> held(c.record_size, 0x5A);
        // The zeros go over a 0x5A fill, so bytes of the struct that the codec does not write
        // remain 0x5A. The comparison with zeroed then covers the whole struct, not just its
        // encoded fields.
        ASSERT_EQ(zt620rec_decode(c, std::vector<uint8_t>(c.bytes, 0x00), held.data()), 0);
        std::vector<uint8_t> zeroed = held;
        // One byte less is enough to make the final field incomplete, even where it is two bytes
        // wide.
        std::vector<uint8_t> cut(full.begin(), full.end() - 1);
        int rc = zt620rec_decode(c, cut, held.data());
        if (c.strict) {
            EXPECT_EQ(rc, 13);
            EXPECT_EQ(held, zeroed) << "a cut settings record changes nothing";
        } else {
            EXPECT_EQ(rc, 0);
            // Every field but the last came through; the last kept its value.
            std::vector<uint8_t> expected(full.begin(), full.end() - c.last);
            // For the C data record, 116 - 2 leaves 114 pattern bytes, then two zeros stand for
            // the last field, which kept the value of the first decode. Half of a two-byte field
            // must not be stored.
            expected.resize(c.bytes, 0x00);
            EXPECT_EQ(zt620rec_encode(c, held.data()), expected);
        }
    }
}

TEST(Zt620Records, TheZt620cStateCarriesItsZt944ReadingInItsOwnOrder) {
    zt620c_state_t s{};
    s.zt944.serial = 0x0102; // value A
    s.zt944.a = 0x11;        // flag 1
    s.zt944.b = 0x22;
    s.zt944.c = 0x33;
    s.zt944.d = 0x44;
    s.zt944.range = 5;
    s.zt944.value = 0x0607;
    s.byte_d = 0x99;
    std::vector<uint8_t> w = zt620rec_encode(zt620rec_cases[1], &s);
    ASSERT_EQ(w.size(), 93u);
    // The serial goes first, low byte first, then b, c, a and d: the member a travels third among
    // the four flags. Range, value and byte_d close the record.
    const std::vector<uint8_t> tail = {0x02, 0x01, 0x22, 0x33, 0x11, 0x44, 5, 0x07, 0x06, 0x99};
    EXPECT_EQ(std::vector<uint8_t>(w.end() - 10, w.end()), tail);
}

TEST(Zt620Records, TheDataRecordsSendTheClassFieldsAfterTheStateAndKeepTheAddressBack) {
    zt620c_data_t c{};
    c.ident.model = 'C';
    c.ident.layout = 2;
    c.auto_log_read = 1;
    c.auto_sync_clock = 2;
    c.log_position = -1;
    c.ext_rh = 655;
    c.ext_t = -12;
    c.address = 7;
    std::vector<uint8_t> w = zt620rec_encode(zt620rec_cases[0], &c);
    ASSERT_EQ(w.size(), 116u);
    EXPECT_EQ(w[7], 'C');
    EXPECT_EQ(w[14], 2);
    // The signed and wide values in little-endian form: -1 is FF FF, 655 is 0x028F and so 8F 02,
    // and -12 is 0xFFF4 and so F4 FF. The address 7 does not follow them; the record ends with
    // ext_t.
    const std::vector<uint8_t> tail = {1, 2, 0xFF, 0xFF, 0x8F, 0x02, 0xF4, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(w.end() - 8, w.end()), tail);
}

TEST(Zt620Records, DeviceModelRowsNameTheCodecs) {
    // The row sizes are larger than the encoded lengths in the codec table, 128 against 116 for
    // the ZT620C, so neither number can replace the other.
    struct {
        const char *name;
        uint32_t type, size;
        vqxc_record_codec_t codec;
    } rows[] = {{"ZT620C", 52, 128, vqxs_zt620c_data_serialize},
                {"ZT620D", 53, 64, vqxs_zt620d_data_serialize},
                {"ZT620E", 54, 224, vqxs_zt620e_data_serialize}};
    for (const auto &r : rows) {
        const vqxc_device_model_t *row = vqxc_device_model_find(r.name);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(row->type, r.type);
        EXPECT_EQ(row->size, r.size);
        EXPECT_EQ(row->codec, r.codec);
        EXPECT_EQ(row->version, 1);
    }
}

} // namespace

// The ZT620A record codecs: sizes of the current data and of the settings by layout, the state's
// older format versions (decoded with their defaults, never encoded), the settings' older forms
// with what they fill in, strict decoding of settings and command records, and the device-model
// rows.
#include "records/zt620a_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/device_records.h"

namespace zt620a_record_test {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

// Codecs with one shared signature are driven through three helpers that measure, encode and
// decode, so a table of function pointers can run the same checks on different records. The
// version passed along selects the wire form: 7 is the current one, and lower numbers select older
// forms that lack some fields. Decoding those forms is checked against preset or distinctive
// values, so that a field filled with a default can be told from one left alone. Cut settings and
// command records must be refused with 13, while the current state form accepts a short stream.
uint32_t sized(codec f, void *record, int32_t version) {
    // The size starts at zero and the return code is not passed on, so a codec that refuses shows
    // up as a size mismatch in the caller.
    uint32_t size = 0;
    f(nullptr, PBUF_MODE_SIZE, record, version, &size);
    return size;
}

int encode(codec f, void *record, int32_t version, std::vector<uint8_t> *out) {
    pbuf_t pb;
    pbuf_init(&pb);
    const int rc = f(&pb, PBUF_MODE_ENCODE, record, version, nullptr);
    // The bytes are copied before the buffer is freed, and the previous content of the vector is
    // replaced even when the codec returns an error.
    out->assign(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return rc;
}

int decode(codec f, const std::vector<uint8_t> &bytes, void *record, int32_t version) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    const int rc = f(&pb, PBUF_MODE_DECODE, record, version, nullptr);
    pbuf_free(&pb);
    return rc;
}

// The values are chosen to differ from what older forms fill in: blk2_b[1] is 77 and not 100,
// blk2_e[3] and blk2_e[6] are unequal, and blk2_j[4] is not zero. Each phase item holds its index
// plus one, so a shifted array shows.
zt620a_settings_t settings(uint8_t layout) {
    zt620a_settings_t s{};
    s.layout = layout;
    s.mark1 = s.mark3 = 0x55;
    s.mark2 = s.mark4 = 0xAA;
    s.hw_f = 0x00A1B2C3;
    s.blk2_b[1] = 77;
    s.blk2_e[3] = 123;
    s.blk2_e[6] = 9;
    s.blk2_j[4] = 5;
    for (int k = 0; k < ZT620A_PHASE_ITEMS; k++) s.phase[k] = uint16_t(k + 1);
    return s;
}

TEST(Zt620aRecord, CurrentDataAndSettingsSizes) {
    zt620a_data_t d{};
    EXPECT_EQ(142u, sized(vqxs_zt620a_data_serialize, &d, VQXS_ZT620A_RECORD_VERSION));
    std::vector<uint8_t> bytes;
    d.state.analog_out = -7;
    d.ext_t = 55;
    ASSERT_EQ(0, encode(vqxs_zt620a_data_serialize, &d, 7, &bytes));
    EXPECT_EQ(142u, bytes.size());
    zt620a_data_t back{};
    EXPECT_EQ(0, decode(vqxs_zt620a_data_serialize, bytes, &back, 7));
    EXPECT_EQ(-7, back.state.analog_out);
    EXPECT_EQ(55, back.ext_t);

    const struct {
        uint8_t layout;
        uint32_t size;
    } rows[] = {{1, 279}, {2, 259}, {3, 268}, {8, 268}};
    for (const auto &r : rows) {
        zt620a_settings_t s = settings(r.layout);
        EXPECT_EQ(r.size, sized(vqxs_zt620a_settings_serialize, &s, 7)) << int(r.layout);
        ASSERT_EQ(0, encode(vqxs_zt620a_settings_serialize, &s, 7, &bytes)) << int(r.layout);
        EXPECT_EQ(r.size, bytes.size());
        zt620a_settings_t t{};
        ASSERT_EQ(0, decode(vqxs_zt620a_settings_serialize, bytes, &t, 7));
        // Encoding the decoded settings again must give the same bytes, which covers every field
        // the layout carries without naming it; fields outside the layout are not compared.
        std::vector<uint8_t> again;
        ASSERT_EQ(0, encode(vqxs_zt620a_settings_serialize, &t, 7, &again));
        EXPECT_EQ(bytes, again) << int(r.layout);
        EXPECT_EQ(s.hw_f, t.hw_f) << int(r.layout);
        // Layout 2 is compared at item 18, which holds 19, and the other layouts at item 26, which
        // holds 27.
        EXPECT_EQ(s.phase[r.layout == 2 ? 18 : 26], t.phase[r.layout == 2 ? 18 : 26]) << int(r.layout);
        // A stream that ends early is refused.
        bytes.pop_back();
        EXPECT_EQ(13, decode(vqxs_zt620a_settings_serialize, bytes, &t, 7)) << int(r.layout);
    }
    // These values lie just outside the range 1 to 8, and the encoder itself must refuse them.
    for (uint8_t bad : {0, 9}) {
        zt620a_settings_t s = settings(bad);
        EXPECT_EQ(13, encode(vqxs_zt620a_settings_serialize, &s, 7, &bytes));
    }
    zt620a_settings_t one = settings(1);
    EXPECT_EQ(13, encode(vqxs_zt620a_settings_serialize, &one, 2, &bytes)); // version 2: layouts 2-8
}

TEST(Zt620aRecord, StateVersions) {
    zt620a_state_t s{};
    for (int32_t v = 1; v <= 6; v++) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(120, encode(vqxs_zt620a_state_serialize, &s, v, &bytes)) << v;
    }
    // The sizes grow with the tail: 109 bytes without it, 111 with analog_out, 115 with the four
    // bytes of count_b and 116 with byte_c.
    const struct {
        int32_t version;
        uint32_t size;
        int16_t analog;
        uint32_t count_b;
        uint8_t byte_c;
    } rows[] = {
        {1, 109, -1, 0, 255}, {2, 111, 0x0102, 0, 0xEE}, {3, 111, 0x0102, 0, 0xEE},
        {4, 115, 0x0102, 0x01020304, 255}, {5, 116, 0x0102, 0x01020304, 9}, {6, 116, 0x0102, 0x01020304, 9},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(r.size, sized(vqxs_zt620a_state_serialize, &s, r.version)) << r.version;
        // The stream: zeros up to the tail, then analog_out, count_b and byte_c as far as the
        // version carries them.
        std::vector<uint8_t> bytes(109, 0);
        bytes[0] = 0x10; // clock
        const uint8_t tail[] = {0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 9};
        // The size decides how much of the tail is sent: nothing for version 1, two bytes for 2
        // and 3, six for 4, and all seven for 5 and 6. Read low byte first, they give 0x0102,
        // 0x01020304 and 9.
        bytes.insert(bytes.end(), tail, tail + (r.size - 109));
        zt620a_state_t t{};
        // The presets separate a default from an untouched field. Versions 2 and 3 leave byte_c at
        // 0xEE, while 1 and 4 set it to 255; count_b must lose its preset in every version,
        // becoming 0 where the stream lacks it.
        t.byte_c = 0xEE;
        t.count_b = 0xDEAD;
        EXPECT_EQ(0, decode(vqxs_zt620a_state_serialize, bytes, &t, r.version)) << r.version;
        EXPECT_EQ(0x10u, t.clock) << r.version;
        EXPECT_EQ(r.analog, t.analog_out) << r.version;
        EXPECT_EQ(r.count_b, t.count_b) << r.version;
        EXPECT_EQ(r.byte_c, t.byte_c) << r.version;
    }
    // The current form is tolerant: a short stream fills what it holds.
    std::vector<uint8_t> bytes = {0x01, 0x02};
    zt620a_state_t t{};
    t.clock = 5;
    EXPECT_EQ(0, decode(vqxs_zt620a_state_serialize, bytes, &t, 7));
    EXPECT_EQ(116u, sized(vqxs_zt620a_state_serialize, &t, 0));
}

TEST(Zt620aRecord, OlderSettingsForms) {
    // Versions 1 to 5 replace blk2_b with 0, 100, 0, 100, so the 77 that was set is lost; version
    // 6 keeps the first pair and fills in only the second.
    const struct {
        int32_t version;
        uint8_t layout;
        std::vector<uint8_t> blk2_b;
        uint8_t decoded_layout;
    } rows[] = {
        {1, 2, {0, 100, 0, 100}, 2}, {2, 2, {0, 100, 0, 100}, 2}, {3, 8, {0, 100, 0, 100}, 8},
        {5, 4, {0, 100, 0, 100}, 4}, {6, 6, {0, 77, 0, 100}, 6},
    };
    for (const auto &r : rows) {
        zt620a_settings_t s = settings(r.layout);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(0, encode(vqxs_zt620a_settings_serialize, &s, r.version, &bytes)) << r.version;
        zt620a_settings_t t{};
        t.blk2_h[2] = 42;
        ASSERT_EQ(0, decode(vqxs_zt620a_settings_serialize, bytes, &t, r.version)) << r.version;
        EXPECT_EQ(r.decoded_layout, t.layout) << r.version;
        EXPECT_EQ(r.blk2_b, std::vector<uint8_t>(t.blk2_b, t.blk2_b + 4)) << r.version;
        // The source held 123 and 9 here, so equality shows that an older form does not carry both
        // values separately.
        EXPECT_EQ(t.blk2_e[3], t.blk2_e[6]) << r.version;
        EXPECT_EQ(0, t.blk2_j[4]) << r.version;
        EXPECT_EQ(s.hw_f, t.hw_f) << r.version;
        EXPECT_EQ(s.phase[18], t.phase[18]) << r.version;
        EXPECT_EQ(0x55, t.mark3) << r.version;
        bytes.resize(bytes.size() - 1);
        EXPECT_EQ(13, decode(vqxs_zt620a_settings_serialize, bytes, &t, r.version)) << r.version;
    }
}

TEST(Zt620aRecord, CommandRecords) {
    zt620a_log_request_t q{1700000000, 0x7FFFFFFF, 2};
    zt620a_tuning_start_t tune{3600, 2};
    zt620a_averages_t avg{{1, 2, 3, 4, 5, 6, 7, 8}, 300};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(0, encode(vqxs_zt620a_tuning_start_serialize, &tune, 7, &bytes));
    // The mode leads on the wire although the struct starts with the duration; 3600 is 0x0E10 and
    // follows as 10 0E 00 00.
    EXPECT_EQ(std::vector<uint8_t>({2, 0x10, 0x0E, 0, 0}), bytes); // mode first
    const struct {
        codec f;
        void *record;
        uint32_t size;
    } rows[] = {
        {vqxs_zt620a_log_request_serialize, &q, 10},
        {vqxs_zt620a_tuning_start_serialize, &tune, 5},
        {vqxs_zt620a_averages_serialize, &avg, 10},
    };
    for (const auto &r : rows) {
        ASSERT_EQ(0, encode(r.f, r.record, 7, &bytes));
        EXPECT_EQ(r.size, bytes.size());
        // A struct can be larger than its wire form because of padding, so the target gets eight
        // bytes beyond the encoded size.
        std::vector<uint8_t> copy(r.size + 8, 0xCC);
        EXPECT_EQ(0, decode(r.f, bytes, copy.data(), 7));
        bytes.pop_back();
        EXPECT_EQ(13, decode(r.f, bytes, copy.data(), 7));
    }
}

TEST(Zt620aRecord, DeviceModelRows) {
    const vqxc_device_model_t *a = vqxc_device_model_find("ZT620A");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(50u, a->type);
    EXPECT_EQ(VQXS_ZT620A_RECORD_VERSION, a->version);
    const vqxc_device_model_t *b = vqxc_device_model_find("ZT620B");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(51u, b->type);
    EXPECT_EQ(448u, b->size);
    // The row exists without a codec, so code that takes a model from the table has to test this
    // pointer before calling through it.
    EXPECT_EQ(nullptr, b->codec);
}

} // namespace zt620a_record_test

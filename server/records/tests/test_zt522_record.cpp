// The ZT522 logger's current-data record in its wire order, and its function records with
// their checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/byteorder.h"
#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt522_record.h"

namespace {

// A current-data record goes through the codec found in the device-model table and is checked at
// computed offsets, then decoded and compared as a whole. The function records are measured by
// encoding them, while their check functions are called directly on structs that each break one
// rule. The wire form has 501 bytes against 512 in memory, so offsets in the encoded bytes must be
// summed from field widths and not taken from the struct.
TEST(zt522_record, fields_go_in_the_records_wire_order_and_round_trip) {
    const vqxc_device_model_t *m = vqxc_device_model_find("ZT522");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(11u, m->type);
    EXPECT_EQ(512u, m->size);
    auto r = std::make_unique<zt522_data_t>();
    // The fill covers padding as well, which the memcmp over the whole struct further down depends
    // on.
    std::memset(r.get(), 0, sizeof *r);
    r->version[0] = 7;
    r->name.bytes[2] = 'N';
    r->serial = 0x3039;
    r->memory_empty = 1;
    r->temperature[0] = 215;
    r->input_state[0] = 1;
    r->device_time = 0x01020304;
    r->low[3] = -40;
    std::strcpy(r->descriptions.temperature[0], "AB");
    std::strcpy(r->descriptions.input[0], "cd");
    r->read_state = 0xFFFF;
    std::vector<uint8_t> w = record_test::encode(m->codec, r.get(), m->version);
    // 3 + 260 + 2 + 4 + 6 + 6 + 7 + 2 + 9 × 2 + 2 + 4 × 6 + 4 + 4 + 6 + 12 + 4 × 6 + 112 + 5
    ASSERT_EQ(501u, w.size());
    EXPECT_EQ(7, w[0]);
    EXPECT_EQ('N', w[3 + 2]);
    // The serial follows the 3 version bytes and the 260-byte name, hence 263.
    EXPECT_EQ(0x3039, vqx::get_le16(w.data() + 263));
    EXPECT_EQ(1, w[269]); // memory empty first of the state flags
    // Channel 1: state, error, flag, alarm, then the temperature.
    const size_t channels = 269 + 6 + 6 + 7 + 2 + 18 + 2;
    EXPECT_EQ(1, w[channels]);
    // The channels start at 310 and each takes six bytes, with the temperature in the last two;
    // the cast restores the sign of values below zero. Four channels make 24 bytes, which puts the
    // device time at 310 + 24 + 4 = 338.
    EXPECT_EQ(215, int16_t(vqx::get_le16(w.data() + channels + 4)));
    EXPECT_EQ(0x01020304u, vqx::get_le32(w.data() + channels + 24 + 4));
    // The descriptions paired byte by byte: 'A' 'c' 'B' 'd'.
    const size_t desc = w.size() - 5 - 112;
    // The descriptions start at 501 - 5 - 112 = 384, where temperature and input texts alternate
    // by character.
    EXPECT_EQ('A', w[desc]);
    EXPECT_EQ('c', w[desc + 1]);
    EXPECT_EQ('B', w[desc + 2]);
    EXPECT_EQ('d', w[desc + 3]);
    auto back = std::make_unique<zt522_data_t>();
    std::memset(back.get(), 0, sizeof *back);
    ASSERT_EQ(0, record_test::decode(m->codec, w, back.get(), m->version));
    EXPECT_EQ(0, std::memcmp(back.get(), r.get(), sizeof *r));
    // A short record leaves the one decoded into as it was.
    w.pop_back();
    auto kept = std::make_unique<zt522_data_t>();
    std::memset(kept.get(), 0x5A, sizeof *kept);
    EXPECT_NE(0, record_test::decode(m->codec, w, kept.get(), m->version));
    // The version is the first field on the wire, so a decoder that wrote fields before finding
    // the record short would have put 7 here.
    EXPECT_EQ(0x5A, kept->version[0]);
}

TEST(zt522_record, function_records_have_their_sizes_and_checks) {
    zt522_settings_rec_t s{};
    // A zeroed record fails the check because of its zero period, so a valid one has to be set
    // first.
    s.measure_period = 10;
    EXPECT_EQ(23u, record_test::encode(zt522_settings_serialize, &s).size());
    EXPECT_EQ(0, zt522_settings_check(s));
    zt522_alarms_rec_t a{};
    EXPECT_EQ(24u, record_test::encode(zt522_alarms_serialize, &a).size());
    zt522_desc_t d{};
    EXPECT_EQ(112u, record_test::encode(zt522_desc_serialize, &d).size());
    zt522_name_t n{};
    EXPECT_EQ(260u, record_test::encode(zt522_name_serialize, &n).size());
    zt522_log_settings_t l{5, 0, 0, 0};
    EXPECT_EQ(4u, record_test::encode(zt522_log_settings_serialize, &l).size());
    zt522_log_request_t q{1, 0, 0};
    EXPECT_EQ(5u, record_test::encode(zt522_log_request_serialize, &q).size());

    // Each rc is computed by a lambda called while the table is built. The flag row sets a valid
    // period so that the flag alone can cause the refusal; the low limit 1 is refused because its
    // high limit is still 0.
    struct row {
        const char *what;
        int rc;
    } rows[] = {
        {"period 0", [] { zt522_settings_rec_t x{}; return zt522_settings_check(x); }()},
        {"flag 2", [] { zt522_settings_rec_t x{}; x.measure_period = 1; x.bold_flags[1] = 2; return zt522_settings_check(x); }()},
        {"low above high", [] { zt522_alarms_rec_t x{}; x.low[2] = 1; return zt522_alarms_check(x); }()},
        {"alarm flag 3", [] { zt522_alarms_rec_t x{}; x.input_alarm_enabled[0] = 3; return zt522_alarms_check(x); }()},
        {"text to its end", [] { zt522_desc_t x{}; std::memset(x.input[3], 'i', 9); return zt522_desc_check(x); }()},
        {"name to its end", [] { zt522_name_t x{}; std::memset(x.bytes + 2, 'n', 258); return zt522_name_check(x); }()},
        {"interval 0", [] { zt522_log_settings_t x{0, 0, 0, 0}; return zt522_log_settings_check(x); }()},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(0, r.rc);
    }
    zt522_name_t full{};
    // Filling 257 bytes from offset 2 ends at 258 and leaves the last byte, 259, as the
    // terminator; one more character, as in the row above, is refused.
    std::memset(full.bytes + 2, 'n', 257); // 257 characters and the terminator fit
    EXPECT_EQ(0, zt522_name_check(full));
}

} // namespace

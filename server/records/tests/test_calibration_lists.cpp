// Command 45's record: what the engine writes the client reads back whole, texts longer than
// their fields are cut when written and refused when read, and answers that end early, run on
// or claim more entries than their bytes hold are refused without leaving entries behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/call_data.h"
#include "records/calibration_lists.h"

namespace {

// Pairs pbuf_init with pbuf_free so that a failing ASSERT, which returns from the middle of a
// test, still releases the buffer.
struct calrec_buffer {
    pbuf_t pb{};
    calrec_buffer() { pbuf_init(&pb); }
    ~calrec_buffer() { pbuf_free(&pb); }
};

// One certificate with every field set, one with the defaults, and one device.
// MalformedAnswersAreRefused patches the encoded sample at fixed offsets, so another device, or a
// new field ahead of the first type text, means those offsets must be worked out again.
vqx_calibration_lists_t calrec_sample() {
    vqx_calibration_lists_t l;
    vqx_calibration_cert_t c;
    c.valid = true;
    c.expiring = true;
    c.date = -5;
    c.expiry = 1700000000;
    c.type = "ZT-405";
    c.serial = "00123";
    c.description = "świadectwo";
    c.months = 12;
    // Top and bottom bit both set, so a flags word that lost either end on the way would differ.
    c.flags = 0x80000001u;
    l.certificates.push_back(c);
    l.certificates.push_back(vqx_calibration_cert_t{}); // empty texts
    vqx_calibration_in_use_t e;
    e.device_id = 7;
    e.device_type = 84;
    e.serial = 0xFFFFFFFFu;
    e.last_touch = 0x80000000u; // the monotonic second travels as it is
    e.expiry = -1;
    e.expiring = true;
    l.in_use.push_back(e);
    return l;
}

// Compares field by field, so a field added to either record has to be added here too or its loss
// goes unnoticed. The size checks are ASSERTs because the loops index both vectors with one
// counter. A failed ASSERT leaves only this helper, which has to return void for it; the calling
// test runs on.
void calrec_expect_same(const vqx_calibration_lists_t &a, const vqx_calibration_lists_t &b) {
    ASSERT_EQ(a.certificates.size(), b.certificates.size());
    for (size_t i = 0; i < a.certificates.size(); ++i) {
        const auto &x = a.certificates[i], &y = b.certificates[i];
        EXPECT_EQ(x.valid, y.valid);
        EXPECT_EQ(x.expiring, y.expiring);
        EXPECT_EQ(x.date, y.date);
        EXPECT_EQ(x.expiry, y.expiry);
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.serial, y.serial);
        EXPECT_EQ(x.description, y.description);
        EXPECT_EQ(x.months, y.months);
        EXPECT_EQ(x.flags, y.flags);
    }
    ASSERT_EQ(a.in_use.size(), b.in_use.size());
    for (size_t i = 0; i < a.in_use.size(); ++i) {
        const auto &x = a.in_use[i], &y = b.in_use[i];
        EXPECT_EQ(x.device_id, y.device_id);
        EXPECT_EQ(x.device_type, y.device_type);
        EXPECT_EQ(x.serial, y.serial);
        EXPECT_EQ(x.last_touch, y.last_touch);
        EXPECT_EQ(x.expiry, y.expiry);
        EXPECT_EQ(x.expiring, y.expiring);
    }
}

TEST(CalibrationListsCodec, RoundTripThroughTheSelfSizedAnswer) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        vqx_calibration_lists_t in = empty ? vqx_calibration_lists_t{} : calrec_sample();
        calrec_buffer b;
        ASSERT_EQ(call_data_encode(&b.pb, vqx_calibration_lists_field, &in), 0);
        uint32_t total = 0;
        // The answer's first 4 bytes state its whole length, those 4 included, which is why the
        // total equals the buffer length with nothing added.
        std::memcpy(&total, b.pb.data, 4);
        EXPECT_EQ(total, b.pb.length);
        if (empty) {
            EXPECT_EQ(total, 12u); // the total and two counts of 0
        }
        pbuf_rewind(&b.pb);
        // Starting from a filled target exposes a decoder that appends: with the full sample it
        // would end with 4 certificates instead of 2.
        vqx_calibration_lists_t out = calrec_sample(); // decoding replaces what was there
        // In the empty case the target holds 3 certificates and a device, and both lists have to
        // come back with no entries.
        if (empty) out.certificates.resize(3);
        ASSERT_EQ(call_data_decode(&b.pb, vqx_calibration_lists_field, &out), 0);
        calrec_expect_same(in, out);
    }
}

TEST(CalibrationListsCodec, LongTextsAreCutWhenWrittenAndRefusedWhenRead) {
    vqx_calibration_lists_t in;
    vqx_calibration_cert_t c;
    c.type = std::string(40, 't');
    // One character more than the 15 that survive, the smallest serial that has to be cut.
    c.serial = std::string(16, 's');
    c.description = std::string(200, 'd');
    in.certificates.push_back(c);
    calrec_buffer b;
    ASSERT_EQ(call_data_encode(&b.pb, vqx_calibration_lists_field, &in), 0);
    pbuf_rewind(&b.pb);
    vqx_calibration_lists_t out;
    ASSERT_EQ(call_data_decode(&b.pb, vqx_calibration_lists_field, &out), 0);
    // The size is asserted first because the lines below index entry 0.
    ASSERT_EQ(out.certificates.size(), 1u);
    EXPECT_EQ(out.certificates[0].type, std::string(31, 't'));
    EXPECT_EQ(out.certificates[0].serial, std::string(15, 's'));
    EXPECT_EQ(out.certificates[0].description, std::string(63, 'd'));

    // A sender that does not cut: the serial's 16 characters do not fit its field.
    calrec_buffer raw;
    // Written by hand in wire order: certificate count, the two flags, date, expiry, three texts,
    // months as a single byte, flags, then a device count of 0. There is no leading total, because
    // the field function is called directly below and not through call_data_decode. Everything but
    // the serial is well formed, so the refusal can only come from that text.
    ASSERT_EQ(pbuf_put_u32(&raw.pb, 1), 0);
    ASSERT_EQ(pbuf_put_bool(&raw.pb, true), 0);
    ASSERT_EQ(pbuf_put_bool(&raw.pb, false), 0);
    ASSERT_EQ(pbuf_put_u32(&raw.pb, 1), 0);
    ASSERT_EQ(pbuf_put_u32(&raw.pb, 2), 0);
    ASSERT_EQ(pbuf_put_string(&raw.pb, "ZT"), 0);
    ASSERT_EQ(pbuf_put_string(&raw.pb, std::string(16, 's').c_str()), 0);
    ASSERT_EQ(pbuf_put_string(&raw.pb, ""), 0);
    ASSERT_EQ(pbuf_put_u8(&raw.pb, 1), 0);
    ASSERT_EQ(pbuf_put_u32(&raw.pb, 0), 0);
    ASSERT_EQ(pbuf_put_u32(&raw.pb, 0), 0);
    pbuf_rewind(&raw.pb);
    EXPECT_EQ(vqx_calibration_lists_field(&raw.pb, PBUF_MODE_DECODE, &out, nullptr), 13);
    // The target still held the certificate decoded above, so an empty list shows that a refused
    // decode also drops the older entries.
    EXPECT_TRUE(out.certificates.empty());
}

TEST(CalibrationListsCodec, MalformedAnswersAreRefused) {
    vqx_calibration_lists_t in = calrec_sample();
    calrec_buffer good;
    ASSERT_EQ(call_data_encode(&good.pb, vqx_calibration_lists_field, &in), 0);
    const std::vector<uint8_t> bytes(good.pb.data, good.pb.data + good.pb.length);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    struct calrec_case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<calrec_case> cases;
    // Lengths 0 and 3 cannot hold the total, 4 holds nothing else, 8 ends after the certificate
    // count, and the last two stop inside the record. Where the total is present it still says n.
    for (uint32_t len : {0u, 3u, 4u, 8u, n / 2, n - 1}) {
        cases.push_back({"cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + len)});
    }
    {
        calrec_case c{"a byte past the stated total", bytes};
        c.bytes.push_back(0);
        // The total is raised along with the length, so the two agree and the leftover byte after
        // the last device is the only thing wrong.
        uint32_t total = n + 1;
        std::memcpy(c.bytes.data(), &total, 4);
        cases.push_back(c);
    }
    {
        calrec_case c{"a total smaller than the record", bytes};
        // The reverse case: all n bytes are there, but the total claims one fewer than the record
        // needs.
        uint32_t total = n - 1;
        std::memcpy(c.bytes.data(), &total, 4);
        cases.push_back(c);
    }
    {
        calrec_case c{"a certificate count beyond the bytes", bytes};
        uint32_t count = 0x7FFFFFFF;
        // The certificate count sits right behind the 4-byte total.
        std::memcpy(c.bytes.data() + 4, &count, 4);
        cases.push_back(c);
    }
    {
        calrec_case c{"a device count beyond the bytes", bytes};
        // A device is five 4-byte numbers and a flag, 21 bytes, so a count of 2 asks for 42 where
        // 21 are left.
        uint32_t count = 2; // the last 25 bytes are the count and one device of 21
        std::memcpy(c.bytes.data() + n - 25, &count, 4);
        cases.push_back(c);
    }
    {
        calrec_case c{"a string length of 0", bytes};
        uint32_t zero = 0; // the first certificate's type text follows 4 + 4 + 2 + 8 bytes
        // Total in bytes 0..3, count in 4..7, the two flags in 8..9, date and expiry in 10..17, so
        // the text's length starts at 18.
        std::memcpy(c.bytes.data() + 18, &zero, 4);
        cases.push_back(c);
    }
    for (const calrec_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The shortened cases share one label; the size tells them apart in a failure message.
        SCOPED_TRACE(c.bytes.size());
        calrec_buffer b;
        // An empty vector's data() may be null, so the zero-length case leaves the buffer as
        // pbuf_init made it.
        if (!c.bytes.empty()) {
            ASSERT_EQ(pbuf_put_bytes(&b.pb, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
                      0);
        }
        pbuf_rewind(&b.pb);
        vqx_calibration_lists_t out;
        EXPECT_NE(call_data_decode(&b.pb, vqx_calibration_lists_field, &out), 0);
    }
}

// A missing record and a mode of 3 both give 87, distinct from the 13 that the overlong serial
// gives above.
TEST(CalibrationListsCodec, BadArguments) {
    calrec_buffer b;
    vqx_calibration_lists_t l;
    uint32_t size = 0;
    EXPECT_EQ(vqx_calibration_lists_field(&b.pb, PBUF_MODE_SIZE, nullptr, &size), 87);
    EXPECT_EQ(vqx_calibration_lists_field(&b.pb, 3, &l, &size), 87);
}

} // namespace

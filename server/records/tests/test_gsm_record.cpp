// The GSM modem device's SMS record on the wire: a text SMS and an 8-bit one decode from the
// bytes a client sends, an 8-bit length above 160 is refused with 87 and never read into the
// record, and the current data travels in the clients' field order.
#include "records/gsm_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string wire_string(const std::string &text) {
    const uint32_t n = uint32_t(text.size() + 1);
    std::string out(4, '\0');
    std::memcpy(out.data(), &n, 4);
    out += text;
    out += '\0';
    return out;
}

int decode_sms(const std::string &wire, vqxc_gsm_sms_t *sms) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(pbuf_assign(&pb, wire.data(), uint32_t(wire.size())), 0);
    const int rc = vqxc_gsm_sms_serialize(&pb, PBUF_MODE_DECODE, sms, 1, nullptr);
    pbuf_free(&pb);
    return rc;
}

TEST(GsmRecord, SmsRecordFromTheWire) {
    const std::string head = wire_string("") + wire_string("+48123");
    struct sms_case {
        const char *name;
        std::string wire;
        int rc;
        uint8_t length; // 8-bit data length decoded
        const char *text;
    };
    const sms_case cases[] = {
        {"text", head + std::string("\x00\x00\xA7", 3) + wire_string("Alarm T1") + "\x01", 0, 0,
         "Alarm T1"},
        {"8-bit data", head + std::string("\x00\x04\x00\x03\x01\x02\x03\x00", 8), 0, 3, ""},
        {"8-bit data of 160 bytes", head + std::string("\x00\x04\x00\xA0", 4) +
                                        std::string(160, 'x') + std::string(1, '\0'),
         0, 160, ""},
        {"8-bit length 161", head + std::string("\x00\x04\x00\xA1", 4) + std::string(161, 'x') +
                                 std::string(1, '\0'),
         VQXC_GSM_E_LENGTH, 0, ""},
        {"8-bit length 255", head + std::string("\x00\x04\x00\xFF", 4) + std::string(255, 'x'),
         VQXC_GSM_E_LENGTH, 0, ""},
        {"text longer than 160", head + std::string(3, '\0') + wire_string(std::string(161, 'a')) +
                                     "\x00",
         -1, 0, ""},
    };
    for (const sms_case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sms = std::make_unique<vqxc_gsm_sms_t>();
        const int rc = decode_sms(c.wire, sms.get());
        if (c.rc < 0) {
            EXPECT_NE(rc, 0);
            continue;
        }
        ASSERT_EQ(rc, c.rc);
        if (rc != 0) continue;
        EXPECT_STREQ(sms->recipient, "+48123");
        EXPECT_EQ(sms->data_length, c.length);
        EXPECT_STREQ(sms->text, c.text);
        // Encoded again, the same bytes.
        pbuf_t out;
        pbuf_init(&out);
        ASSERT_EQ(vqxc_gsm_sms_serialize(&out, PBUF_MODE_ENCODE, sms.get(), 1, nullptr), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data), out.length), c.wire);
        pbuf_free(&out);
    }
}

TEST(GsmRecord, CurrentDataInTheClientsFieldOrder) {
    auto data = std::make_unique<vqxc_gsm_data_t>();
    data->status = 0x600B;
    for (int i = 0; i < VQXC_GSM_TEXTS; ++i) std::snprintf(data->texts[i], 8, "t%d", i);
    data->registration = {5, -73, -1, 2, 0, "Net"};
    data->smsc.word = 145;
    std::snprintf(data->smsc.number, sizeof data->smsc.number, "+48601000310");
    pbuf_t out;
    pbuf_init(&out);
    ASSERT_EQ(vqxc_gsm_data_serialize(&out, PBUF_MODE_ENCODE, data.get(), 1, nullptr), 0);
    std::string want("\x0B\x60\x00\x00", 4);
    for (int i = 0; i < VQXC_GSM_TEXTS; ++i) want += wire_string("t" + std::to_string(i));
    // State, the two signed values, then the second further value before the first.
    want += std::string("\x05\xB7\xFF\x00\x02", 5);
    want += wire_string("Net") + "\x91" + wire_string("+48601000310");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data), out.length), want);
    pbuf_free(&out);
}

} // namespace

// The GSM logger device's function 19 request: one block of 34 bytes, the logger number first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "records/zt514_record.h"

namespace {

TEST(Zt514Record, OperatorCodeRequestIsOneBlockOfThirtyFourBytes) {
    struct code_case {
        std::string wire_code; // the 32 characters as a client sends them
        const char *decoded;
    };
    const code_case cases[] = {
        {std::string("*101#") + std::string(27, '\0'), "*101#"},
        // A code filling its field has no terminator: it is cut, never read past.
        {std::string(32, '7'), "7777777777777777777777777777777"},
    };
    for (const code_case &c : cases) {
        std::string wire = std::string("\x29\x01", 2) + c.wire_code;
        pbuf_t in;
        pbuf_init(&in);
        ASSERT_EQ(pbuf_assign(&in, wire.data(), uint32_t(wire.size())), 0);
        vqxc_zt514_ussd_t r{};
        ASSERT_EQ(vqxc_zt514_ussd_serialize(&in, PBUF_MODE_DECODE, &r, 1, nullptr), 0);
        pbuf_free(&in);
        EXPECT_EQ(r.serial, 0x0129);
        EXPECT_STREQ(r.code, c.decoded);
        uint32_t size = 0;
        ASSERT_EQ(vqxc_zt514_ussd_serialize(nullptr, PBUF_MODE_SIZE, &r, 1, &size), 0);
        EXPECT_EQ(size, uint32_t(VQXC_ZT514_USSD_SIZE));
    }
    std::string shorter(20, '\0');
    pbuf_t in;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, shorter.data(), uint32_t(shorter.size())), 0);
    vqxc_zt514_ussd_t r{};
    EXPECT_NE(vqxc_zt514_ussd_serialize(&in, PBUF_MODE_DECODE, &r, 1, nullptr), 0);
    pbuf_free(&in);
}

} // namespace

namespace {

TEST(Zt514Record, SettingsTravelFieldByFieldAndTextsStayInTheirFields) {
    vqxc_zt514_settings_t s{};
    s.image[VQXC_ZT514_S_SERIAL] = 41;
    s.image[VQXC_ZT514_S_INTERVAL] = 0x58, s.image[VQXC_ZT514_S_INTERVAL + 1] = 2;
    s.image[VQXC_ZT514_S_SWITCHES1 + 3] = 1;
    s.image[VQXC_ZT514_S_LOGGING + 59] = 0xAB;
    s.image[VQXC_ZT514_S_HIGH + 14] = 0x2C;
    std::memcpy(s.image + VQXC_ZT514_S_NAME, "Stacja", 6);
    std::memcpy(s.image + VQXC_ZT514_S_PIN, "1234", 4);
    std::memcpy(s.image + VQXC_ZT514_S_TEXTS + 100, "apnpw", 5);
    s.image[VQXC_ZT514_S_CHANGES + 7] = 1;
    uint32_t size = 0;
    ASSERT_EQ(vqxc_zt514_settings_serialize(nullptr, PBUF_MODE_SIZE, &s, 1, &size), 0);
    pbuf_t out;
    pbuf_init(&out);
    ASSERT_EQ(vqxc_zt514_settings_serialize(&out, PBUF_MODE_ENCODE, &s, 1, nullptr), 0);
    EXPECT_EQ(out.length, size);
    EXPECT_EQ(out.data[0], 41); // the logger number first
    vqxc_zt514_settings_t back;
    std::memset(&back, 0x77, sizeof back);
    pbuf_t in;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, out.data, out.length), 0);
    ASSERT_EQ(vqxc_zt514_settings_serialize(&in, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    EXPECT_EQ(std::memcmp(back.image, s.image, sizeof s.image), 0);
    // Blocks of another length than their fields are refused.
    std::string wire(reinterpret_cast<char *>(out.data), out.length);
    pbuf_free(&in);
    pbuf_free(&out);
    const size_t account = 2 + 2 + 16 + 12 + 60 + 32 + 2 + 1 + 4 + 7 + 1; // after the name
    ASSERT_EQ(static_cast<uint8_t>(wire[account]), 6);
    wire[account] = 7;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, wire.data(), uint32_t(wire.size())), 0);
    EXPECT_NE(vqxc_zt514_settings_serialize(&in, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    pbuf_free(&in);
}

} // namespace

// The current-data record: the model's row, every field of a logger through the wire and back,
// and the held list kept or rebuilt by the revision.
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "records/device_records.h"

namespace {

std::vector<uint8_t> zt514rec_encode(vqxc_zt514_data_t *d) {
    uint32_t size = 0;
    EXPECT_EQ(vqxc_zt514_data_serialize(nullptr, PBUF_MODE_SIZE, d, 1, &size), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxc_zt514_data_serialize(&pb, PBUF_MODE_ENCODE, d, 1, nullptr), 0);
    std::vector<uint8_t> bytes(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    EXPECT_EQ(size, bytes.size());
    return bytes;
}

int zt514rec_decode(const std::vector<uint8_t> &bytes, vqxc_zt514_data_t *d,
                    int32_t version = 1) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    int rc = vqxc_zt514_data_serialize(&pb, PBUF_MODE_DECODE, d, version, nullptr);
    pbuf_free(&pb);
    return rc;
}

vqxc_zt514_logger_t *zt514rec_logger(uint16_t serial) {
    auto *l = static_cast<vqxc_zt514_logger_t *>(std::calloc(1, sizeof(vqxc_zt514_logger_t)));
    // Every byte of the wire part differs, so a field left out or swapped shows.
    auto *bytes = reinterpret_cast<uint8_t *>(l);
    for (size_t i = 0; i < offsetof(vqxc_zt514_logger_t, reserved); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    l->serial = serial;
    // Texts end inside their fields; flags are 0 or 1.
    auto text = [](char *field, size_t n, const char *value) {
        std::memset(field, 0, n);
        std::memcpy(field, value, std::min(std::strlen(value), n - 1));
    };
    text(l->name, sizeof l->name, "Logger 41");
    text(l->current_name, sizeof l->current_name, "Stacja");
    text(l->pin, sizeof l->pin, "****");
    for (auto &t : l->texts) text(t, sizeof t, "internet");
    for (auto &n : l->numbers) text(n, sizeof n, "+48600100200");
    text(l->phone, sizeof l->phone, "+48600100300");
    text(l->proxy_account, sizeof l->proxy_account, "12345");
    text(l->proxy_password, sizeof l->proxy_password, "****");
    for (uint8_t *flag :
         {&l->fw_valid, &l->derived, &l->valid, &l->hidden, &l->fill_unknown, &l->derived_values,
          &l->rename, &l->gsm, &l->phone_valid, &l->proxy_present, &l->new_sms, &l->reading})
        *flag = 1;
    for (auto *flags : {l->alarm_lo, l->alarm_hi, l->latch_lo, l->latch_hi, l->err_meas})
        for (size_t i = 0; i < 8; ++i) flags[i] = uint8_t(i & 1);
    for (auto &f : l->status) f = 1;
    for (auto &f : l->activity) f = 1;
    for (auto &f : l->wake) f = 1;
    for (auto &f : l->errors) f = 1;
    for (auto &f : l->switches1) f = 1;
    for (auto &f : l->switches2) f = 1;
    std::memset(l->reserved, 0, sizeof l->reserved);
    return l;
}

TEST(Zt514Record, CurrentDataCarriesEveryLoggerFieldAndKeepsOrRebuildsTheHeldList) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT514");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 93u);
    // The held record as the Wi-Fi loggers' (a list and the header words).
    EXPECT_EQ(row->size, vqxc_device_model_find("ZT512")->size);
    EXPECT_EQ(row->codec, &vqxc_zt514_data_serialize);
    EXPECT_EQ(sizeof(vqxc_zt514_logger_t), 1612u);

    vqxc_zt514_data_t d{};
    list_init(&d.loggers, true);
    list_append(&d.loggers, zt514rec_logger(41));
    list_append(&d.loggers, zt514rec_logger(42));
    d.revision = 3;
    d.changes = 9;
    d.now = 1790000000;
    d.direct = 1;
    std::vector<uint8_t> bytes = zt514rec_encode(&d);

    vqxc_zt514_data_t back{};
    list_init(&back.loggers, true);
    ASSERT_EQ(zt514rec_decode(bytes, &back), 0);
    EXPECT_EQ(back.revision, 3u);
    EXPECT_EQ(back.changes, 9u);
    EXPECT_EQ(back.now, 1790000000u);
    EXPECT_EQ(back.direct, 1);
    ASSERT_EQ(list_count(&back.loggers), 2u);
    // Every field came back: encoded again the record gives the same bytes (a field the decoder
    // skipped would be 0 there, where the test pattern has almost no zero byte).
    EXPECT_EQ(zt514rec_encode(&back), bytes);
    list_node_t *node = list_first(&back.loggers);
    auto *first = static_cast<vqxc_zt514_logger_t *>(list_next(&back.loggers, &node));
    EXPECT_EQ(first->serial, 41);
    EXPECT_STREQ(first->name, "Logger 41");
    EXPECT_STREQ(first->texts[2], "internet");
    EXPECT_EQ(std::memcmp(first->pending, static_cast<vqxc_zt514_logger_t *>(
                                              list_first(&d.loggers)->data)->pending,
                          VQXC_ZT514_PENDING_SIZE),
              0);
    // The header, then the first logger's number.
    EXPECT_EQ(bytes[19] | bytes[20] << 8, 2);
    EXPECT_EQ(bytes[21] | bytes[22] << 8, 41);

    // The same revision with one logger: the held records stay (the second as it was); a new
    // revision empties the list first.
    vqxc_zt514_data_t one{};
    list_init(&one.loggers, true);
    list_append(&one.loggers, zt514rec_logger(43));
    one.revision = 3;
    ASSERT_EQ(zt514rec_decode(zt514rec_encode(&one), &back), 0);
    EXPECT_EQ(list_count(&back.loggers), 2u);
    one.revision = 4;
    ASSERT_EQ(zt514rec_decode(zt514rec_encode(&one), &back), 0);
    ASSERT_EQ(list_count(&back.loggers), 1u);
    node = list_first(&back.loggers);
    EXPECT_EQ(static_cast<vqxc_zt514_logger_t *>(list_next(&back.loggers, &node))->serial, 43);

    // A cut record, a count past the rest and a later version are refused.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_NE(zt514rec_decode(cut, &back), 0);
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 21);
    header[19] = 0xFF;
    header[20] = 0xFF;
    EXPECT_EQ(zt514rec_decode(header, &back), 13);
    EXPECT_EQ(zt514rec_decode(bytes, &back, 2), 87);

    vqxc_zt514_data_free(&d);
    vqxc_zt514_data_free(&back);
    vqxc_zt514_data_free(&one);
}

} // namespace

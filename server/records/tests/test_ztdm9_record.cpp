// The ZTDM9 modules' current-data record, its accessors and the records of its functions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/ztdm9_record.h"

namespace {

// Both model rows must give the same size, version and byte layout; only the type number differs.
TEST(ztdm9_record, both_models_carry_the_raw_block_and_short_records_are_refused) {
    struct row {
        const char *model;
        uint32_t type;
    } rows[] = {{"ZT424", 40}, {"ZT438", 46}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.model);
        const vqxc_device_model_t *m = vqxc_device_model_find(r.model);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(r.type, m->type);
        EXPECT_EQ(11812u, m->size);
        EXPECT_EQ(1, m->version);
        // The record is over 11 KB, so each copy is put on the heap. make_unique also zeroes it,
        // which the check on the refused record depends on.
        auto data = std::make_unique<vqxs_ztdm9_data_t>();
        // The + 1 makes byte 0 equal to 1, so a refused decode that had already stored data would
        // be seen in kept->bytes[0].
        for (size_t i = 0; i < sizeof data->bytes; ++i) data->bytes[i] = uint8_t(i * 7 + 1);
        std::vector<uint8_t> bytes = record_test::encode(m->codec, data.get(), m->version);
        ASSERT_EQ(11812u, bytes.size());
        EXPECT_EQ(0, std::memcmp(bytes.data(), data->bytes, bytes.size()));
        auto back = std::make_unique<vqxs_ztdm9_data_t>();
        ASSERT_EQ(0, record_test::decode(m->codec, bytes, back.get(), m->version));
        EXPECT_EQ(bytes, record_test::encode(m->codec, back.get(), m->version));

        auto kept = std::make_unique<vqxs_ztdm9_data_t>();
        bytes.pop_back();
        EXPECT_NE(0, record_test::decode(m->codec, bytes, kept.get(), m->version));
        EXPECT_EQ(0, kept->bytes[0]);
    }
}

TEST(ztdm9_record, accessors_reach_the_views_fields_and_texts_stay_inside_their_field) {
    auto r = std::make_unique<vqxs_ztdm9_data_t>();
    std::memset(r.get(), 0, sizeof *r);
    ztdm9_rec_put_u32(r.get(), ZTDM9_R_SERIAL, 0x01020304u);
    EXPECT_EQ(0x04, r->bytes[12]); // little-endian at 12
    EXPECT_EQ(0x01, r->bytes[15]);
    ztdm9_rec_put_u16(r.get(), ZTDM9_R_PROGRESS, 1000);
    // 1000 is 0x03E8: E8 lies at 11810 and 03 at 11811, the last two bytes of the 11812-byte
    // record.
    EXPECT_EQ(1000, r->bytes[11810] | r->bytes[11811] << 8);
    EXPECT_FALSE(ztdm9_rec_warning(r.get()));
    // The warning follows the program word: 0 gives none, 2 raises it.
    ztdm9_rec_put_u32(r.get(), ZTDM9_R_PROGRAM, 2);
    EXPECT_TRUE(ztdm9_rec_warning(r.get()));
    // The places of the repeated parts as the views read them.
    EXPECT_EQ(2956u + 116u * 3, ztdm9_rec_entry(3));
    EXPECT_EQ(8592u + 17u * 15, ztdm9_rec_input_name(15));
    EXPECT_EQ(9576u + 372u * 5, ztdm9_rec_port(5));
    // Channel names begin 24 bytes into a port and are 17 bytes apart, so port 2, channel 1 is at
    // 9600 + 744 + 17 = 10361.
    EXPECT_EQ(9600u + 372u * 2 + 17u * 1, ztdm9_rec_port_channel(2, 1));

    // A name longer than its field is cut and terminated inside it; the next field is left.
    r->bytes[ztdm9_rec_input_name(1)] = 'x';
    ztdm9_rec_put_text(r.get(), ztdm9_rec_input_name(0), ZTDM9_R_NAME_SIZE,
                       "a name far longer than seventeen");
    // Of the 17 bytes, 16 hold characters and the last the terminator. The 'x' just behind the
    // field proves that the write did not run over.
    EXPECT_EQ(0, r->bytes[ztdm9_rec_input_name(0) + 16]);
    EXPECT_EQ('x', r->bytes[ztdm9_rec_input_name(1)]);
    char text[32];
    ztdm9_rec_text(r.get(), ztdm9_rec_input_name(0), ZTDM9_R_NAME_SIZE, text);
    EXPECT_STREQ("a name far longe", text);
    // A field the module left unterminated is read cut to its field.
    std::memset(r->bytes + ztdm9_rec_input_name(2), 'q', 17);
    ztdm9_rec_text(r.get(), ztdm9_rec_input_name(2), ZTDM9_R_NAME_SIZE, text);
    EXPECT_EQ(16u, std::strlen(text));
}

TEST(ztdm9_record, sms_request_and_answer_have_their_wire_places) {
    vqxs_ztdm9_sms_t sms;
    // Both texts are too long on purpose: the recipient has 24 characters and keeps 20, the
    // message has 200 and keeps 160.
    vqxs_ztdm9_sms_init(&sms, "+48123456789012345678999", std::string(200, 'm').c_str(), 7);
    EXPECT_EQ(255, sms.state);
    EXPECT_EQ(20u, std::strlen(sms.recipient));
    EXPECT_EQ(160u, std::strlen(sms.text));
    std::vector<uint8_t> bytes = record_test::encode(vqxs_ztdm9_sms_serialize, &sms);
    // The state is byte 0, the recipient with its end fits in 1 to 21, the text begins at 22, and
    // the two words take the last eight bytes.
    ASSERT_EQ(192u, bytes.size());
    EXPECT_EQ(255, bytes[0]);
    EXPECT_EQ('+', bytes[1]);
    EXPECT_EQ('m', bytes[22]);
    // The 60 comes from the init function, as does the state 255; the caller passes only the
    // recipient, the text and the 7.
    EXPECT_EQ(60u, vqx::get_le32(bytes.data() + 184));
    EXPECT_EQ(7u, vqx::get_le32(bytes.data() + 188));
    vqxs_ztdm9_sms_t back{};
    ASSERT_EQ(0, record_test::decode(vqxs_ztdm9_sms_serialize, bytes, &back));
    EXPECT_EQ(bytes, record_test::encode(vqxs_ztdm9_sms_serialize, &back));

    ztdm9_sms_reply_t reply{ZTDM9_SMS_SENT, 29};
    bytes = record_test::encode(ztdm9_sms_reply_serialize, &reply);
    ASSERT_EQ(8u, bytes.size());
    // ZTDM9_SMS_SENT travels as a four-byte 3, followed by the second member.
    EXPECT_EQ(3u, vqx::get_le32(bytes.data()));
    EXPECT_EQ(29u, vqx::get_le32(bytes.data() + 4));
}

} // namespace

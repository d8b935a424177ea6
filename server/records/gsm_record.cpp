// The GSM modem device's records.
#include "records/gsm_record.h"

#include <cstdio>
#include <cstring>

#include "common/byteorder.h"

namespace {

// A text field of cap bytes; decoding leaves it terminated inside its field.
int gsmrec_string(pbuf_t *pb, int mode, char *buf, uint32_t cap, uint32_t *size) {
    if (mode != PBUF_MODE_DECODE) buf[cap - 1] = '\0';
    uint32_t room = cap;
    return pbuf_field_string(pb, mode, buf, &room, size);
}

} // namespace

int vqxc_gsm_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<vqxc_gsm_data_t *>(record);
    vqxc_gsm_registration_t &g = r->registration;
    int rc = pbuf_field_u32(pb, mode, &r->status, size);
    for (int i = 0; i < VQXC_GSM_TEXTS && rc == 0; ++i)
        rc = gsmrec_string(pb, mode, r->texts[i], VQXC_GSM_TEXT, size);
    if (rc == 0) rc = pbuf_field_u8(pb, mode, &g.state, size);
    if (rc == 0) rc = pbuf_field_i8(pb, mode, &g.level, size);
    if (rc == 0) rc = pbuf_field_i8(pb, mode, &g.bit_errors, size);
    // The second further value travels before the first: the clients read them so.
    if (rc == 0) rc = pbuf_field_u8(pb, mode, &g.format, size);
    if (rc == 0) rc = pbuf_field_u8(pb, mode, &g.mode, size);
    if (rc == 0) rc = gsmrec_string(pb, mode, g.name, sizeof g.name, size);
    if (rc == 0) rc = pbuf_field_u8(pb, mode, &r->smsc.word, size);
    if (rc == 0) rc = gsmrec_string(pb, mode, r->smsc.number, sizeof r->smsc.number, size);
    return rc;
}

int vqxc_gsm_sms_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *s = static_cast<vqxc_gsm_sms_t *>(record);
    int rc = gsmrec_string(pb, mode, s->smsc, sizeof s->smsc, size);
    if (rc == 0) rc = gsmrec_string(pb, mode, s->recipient, sizeof s->recipient, size);
    if (rc == 0) rc = pbuf_field_u8(pb, mode, &s->parameter, size);
    if (rc == 0) rc = pbuf_field_u8(pb, mode, &s->flags, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->param_byte, size);
    if (rc != 0) return rc;
    if ((s->flags & VQXC_GSM_FLAG_8BIT) != 0) {
        // The length byte may say up to 255; the record holds 160 bytes.
        if (mode != PBUF_MODE_DECODE && s->data_length > VQXC_GSM_SMS_DATA)
            return VQXC_GSM_E_LENGTH;
        rc = pbuf_field_u8b(pb, mode, &s->data_length, size);
        if (rc == 0 && s->data_length > VQXC_GSM_SMS_DATA) return VQXC_GSM_E_LENGTH;
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, s->data, s->data_length, size);
    } else {
        rc = gsmrec_string(pb, mode, s->text, sizeof s->text, size);
    }
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->record, size);
    return rc;
}

int vqxc_gsm_puk_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *p = static_cast<vqxc_gsm_puk_t *>(record);
    int rc = gsmrec_string(pb, mode, p->puk, sizeof p->puk, size);
    if (rc == 0) rc = gsmrec_string(pb, mode, p->pin, sizeof p->pin, size);
    return rc;
}

int vqxc_gsm_status_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *word = static_cast<uint32_t *>(record);
    uint8_t raw[4];
    vqx::put_le32(raw, *word);
    int rc = pbuf_field_bytes(pb, mode, raw, sizeof raw, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) *word = vqx::get_le32(raw);
    return rc;
}

void vqxc_gsm_sent_encode(const vqxc_gsm_sent_t *sent, uint8_t out[VQXC_GSM_SENT_SIZE]) {
    std::memset(out, 0, VQXC_GSM_SENT_SIZE);
    vqx::put_le32(out + 0, uint32_t(sent->begun));
    vqx::put_le32(out + 4, uint32_t(sent->sent));
    vqx::put_le32(out + 8, uint32_t(sent->result));
    vqx::put_le32(out + 12, sent->device_id);
    std::memcpy(out + 16, sent->recipient, strnlen(sent->recipient, VQXC_GSM_NUMBER - 1));
    std::memcpy(out + 37, sent->text, strnlen(sent->text, VQXC_GSM_SMS_TEXT - 1));
}

void vqxc_gsm_sent_decode(const uint8_t in[VQXC_GSM_SENT_SIZE], vqxc_gsm_sent_t *sent) {
    *sent = vqxc_gsm_sent_t{};
    sent->begun = int32_t(vqx::get_le32(in + 0));
    sent->sent = int32_t(vqx::get_le32(in + 4));
    sent->result = int32_t(vqx::get_le32(in + 8));
    sent->device_id = vqx::get_le32(in + 12);
    std::memcpy(sent->recipient, in + 16, VQXC_GSM_NUMBER - 1);
    std::memcpy(sent->text, in + 37, VQXC_GSM_SMS_TEXT - 1);
}

int32_t vqxc_gsm_status_result(uint32_t word) {
    if (word == 0) return 0;
    return int32_t(((word >> 12) & 3u) << 28 | (word & 0xFFFu));
}

const char *vqxc_gsm_class_name(uint32_t word) {
    switch (word & 0x3000u) {
    case VQXC_GSM_CLASS_GENERIC: return "generic";
    case VQXC_GSM_CLASS_CME: return "CME";
    case VQXC_GSM_CLASS_CMS: return "CMS";
    default: return "?";
    }
}

static_assert(16 + VQXC_GSM_NUMBER + VQXC_GSM_SMS_TEXT == VQXC_GSM_SENT_SIZE,
              "the sent-SMS record ends with its text field");

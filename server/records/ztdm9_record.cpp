// The ZTDM9 modules' current-data record.
#include "records/ztdm9_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

#include <cstdio>

// Moves the module records between memory and a packet buffer and handles the text fields inside
// the current-data record. The blocks of fixed layout pass raw, while the SMS request and its
// reply go field by field and stop at the first field that fails. The asserts tie the offsets to
// each other at compile time, so moving one of these sections alone stops the build.
static_assert(sizeof(vqxs_ztdm9_data_t) == VQXS_ZTDM9_RECORD_SIZE);
static_assert(ZTDM9_R_ENTRIES + ZTDM9_R_ENTRY_SIZE * ZTDM9_R_ENTRY_COUNT == ZTDM9_R_NAMES);
static_assert(ZTDM9_R_NAMES + ZTDM9_R_NAMES_SIZE == ZTDM9_R_PORT_COUNT);
static_assert(ZTDM9_R_PORT_DESC + ZTDM9_R_PORT_DESC_SIZE * ZTDM9_MAX_RECORD_PORTS == ZTDM9_R_AUTO_READ);
// Entry 16 starts at 2956 + 116 * 16 = 4812.
static_assert(ZTDM9_R_PORT_ENTRIES == ZTDM9_R_ENTRIES + ZTDM9_R_ENTRY_SIZE * 16);
static_assert(ZTDM9_R_FURTHER_ENTRIES == ZTDM9_R_ENTRIES + ZTDM9_R_ENTRY_SIZE * 22);

int vqxs_ztdm9_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZTDM9_RECORD_SIZE, size);
}

void ztdm9_rec_put_text(vqxs_ztdm9_data_t *r, uint32_t at, uint32_t size, const char *text) {
    // A size of 0 has to leave here, because size - 1 below would wrap to the largest uint32_t.
    if (size == 0 || at + size > VQXS_ZTDM9_RECORD_SIZE) return;
    // Clearing the whole field removes the rest of a longer old text and supplies the terminator,
    // since at most size - 1 bytes are copied. A null text leaves the field empty.
    std::memset(r->bytes + at, 0, size);
    if (text == nullptr) return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(r->bytes + at, text, n);
}

void ztdm9_rec_text(const vqxs_ztdm9_data_t *r, uint32_t at, uint32_t size, char *out) {
    if (size == 0) return;
    // Set before the range check, so that a field outside the record reads as an empty string. The
    // caller's buffer needs room for size bytes.
    out[0] = 0;
    if (at + size > VQXS_ZTDM9_RECORD_SIZE) return;
    size_t n = strnlen(reinterpret_cast<const char *>(r->bytes + at), size - 1);
    std::memcpy(out, r->bytes + at, n);
    out[n] = 0;
}

int vqxs_ztdm9_sms_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxs_ztdm9_sms_t *>(record);
    // State, recipient and text take 1 + 21 + 161 = 183 bytes; this byte brings the time-out to
    // offset 184. A decoded value is dropped.
    uint8_t pad = 0;
    int rc = pbuf_field_u8b(pb, mode, &r->state, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, r->recipient, sizeof r->recipient, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, r->text, sizeof r->text, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &pad, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->timeout_s, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->flag, size);
    return rc;
}

void vqxs_ztdm9_sms_init(vqxs_ztdm9_sms_t *sms, const char *recipient, const char *text,
                         uint32_t flag) {
    // The text fields are serialized at full length, and snprintf leaves the bytes after its
    // terminator alone, so they are zero only because of this.
    std::memset(sms, 0, sizeof *sms);
    sms->state = VQXS_ZTDM9_SMS_PENDING;
    std::snprintf(sms->recipient, sizeof sms->recipient, "%.20s", recipient ? recipient : "");
    std::snprintf(sms->text, sizeof sms->text, "%.160s", text ? text : "");
    sms->timeout_s = VQXS_ZTDM9_SMS_TIMEOUT_S;
    sms->flag = flag;
}

int ztdm9_sms_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<ztdm9_sms_reply_t *>(record);
    int rc = pbuf_field_u32(pb, mode, &r->status, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->modem, size);
    return rc;
}

int ztdm9_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZTDM9_SETUP_SIZE, size);
}

int ztdm9_vstr_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZTDM9_VSTR_SIZE, size);
}

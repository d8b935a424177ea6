// The ZT684 weather station's records.
#include "records/zt684_record.h"

#include <cstring>
#include <iterator>

#include "common/byteorder.h"
#include "common/sys/error.h"

namespace {

// Carries a list of single bytes in the order of the pointers and stops at the first failure,
// whose code it returns. An empty list gives 0.
int zt684rec_bytes(pbuf_t *pb, int mode, uint8_t *const *fields, size_t count, uint32_t *size) {
    int rc = 0;
    for (size_t i = 0; i < count && rc == 0; ++i)
        rc = pbuf_field_u8b(pb, mode, fields[i], size);
    return rc;
}

// A text of n bytes, carried whole; decoded, it must end inside its field.
template <size_t N>
int zt684rec_text(pbuf_t *pb, int mode, char (&text)[N], uint32_t *size) {
    // The bytes are stored before the terminator is looked for, so a refused text is already in
    // the record and the caller must go by the return code. Encoding and sizing do not look for a
    // terminator.
    int rc = pbuf_field_bytes(pb, mode, text, N, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE && memchr(text, 0, N) == nullptr)
        rc = SYS_ERROR_INVALID_DATA;
    return rc;
}

} // namespace

namespace {

// The current-data record's fields in their wire order (little-endian numbers, the station
// identifier as its 9 bytes, each module block as its type and 144 raw bytes), walked by one
// of the field sets below: the layout is written once for sizing, decoding and encoding.
template <typename Fields>
int zt684rec_data_walk(Fields &f, zt684_device_data_t *r) {
    // The lambdas test this shared rc before each field, so after the first failure the rest of
    // the walk does nothing and the failing code is returned. Calls made on f directly need the
    // same test written out.
    int rc = 0;
    auto u8 = [&](uint8_t *v) {
        if (rc == 0) rc = f.u8(v);
    };
    auto u16 = [&](uint16_t *v) {
        if (rc == 0) rc = f.u16(v);
    };
    auto u32 = [&](uint32_t *v) {
        if (rc == 0) rc = f.u32(v);
    };
    for (uint8_t *b : {&r->station_ok, &r->level, &r->rom_major, &r->rom_minor, &r->rom_day,
                       &r->rom_month})
        u8(b);
    u16(&r->rom_year);
    for (uint8_t *b :
         {&r->flash_major, &r->flash_minor, &r->flash_patch, &r->flash_day, &r->flash_month})
        u8(b);
    u16(&r->flash_year);
    u16(&r->serial);
    if (rc == 0) rc = f.text(r->station_id, sizeof r->station_id);
    u8(&r->housing_open);
    for (uint32_t *w : {&r->station_time, &r->newest_record, &r->next_log_time, &r->log_count,
                        &r->log_bytes, &r->log_size, &r->record_size, &r->log_first, &r->log_last})
        u32(w);
    for (uint8_t *b : {&r->mains_voltage, &r->solar_voltage, &r->battery_voltage, &r->internal_t,
                       &r->battery_t, &r->status_last})
        u8(b);
    u32(&r->results_time);
    // Each module adds 148 bytes, 4 for the type and 144 raw, whatever its type is.
    for (zt684_module_t &m : r->module) {
        u32(&m.type);
        if (rc == 0) rc = f.bytes(m.field, sizeof m.field);
    }
    u8(&r->auto_read);
    u8(&r->auto_clock);
    u16(&r->read_progress);
    return rc;
}

// Sizing and decoding through the buffer's field functions.
struct zt684rec_buffer_fields {
    // The pointers are borrowed from the caller. pb is null when zt684rec_data_size uses this set,
    // which is possible because that walk only counts.
    pbuf_t *pb;
    int mode;
    uint32_t *size;
    int u8(uint8_t *v) { return pbuf_field_u8b(pb, mode, v, size); }
    int u16(uint16_t *v) { return pbuf_field_u16(pb, mode, v, size); }
    int u32(uint32_t *v) { return pbuf_field_u32(pb, mode, v, size); }
    int bytes(void *v, uint32_t n) { return pbuf_field_bytes(pb, mode, v, n, size); }
    // A text of n bytes, carried whole; decoded, it must end inside its field.
    int text(char *v, uint32_t n) {
        int rc = pbuf_field_bytes(pb, mode, v, n, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE && memchr(v, 0, n) == nullptr)
            rc = SYS_ERROR_INVALID_DATA;
        return rc;
    }
};

// Encoding into a block of the record's wire size, put into the buffer at once.
struct zt684rec_block_fields {
    // The write cursor, moved on by the width of each field. It has no end to check against, so
    // the block must hold the full wire size before the walk starts.
    uint8_t *at;
    int u8(const uint8_t *v) {
        *at++ = *v;
        return 0;
    }
    int u16(const uint16_t *v) {
        // Puts the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
        vqx::put_le16(at, *v);
        at += 2;
        return 0;
    }
    int u32(const uint32_t *v) {
        vqx::put_le32(at, *v);
        at += 4;
        return 0;
    }
    int bytes(const void *v, uint32_t n) {
        std::memcpy(at, v, n);
        at += n;
        return 0;
    }
    // Copies the whole field, including whatever follows the terminator, since the wire form has a
    // fixed length.
    int text(const char *v, uint32_t n) { return bytes(v, n); }
};

// The record's wire size (it has no parts of varying size).
uint32_t zt684rec_data_size() {
    // Computed once, on the first call, by walking an empty record in size mode; C++ makes the
    // initialization of a local static thread-safe. Using the same walk keeps the size in step
    // with the field list. A failed walk gives 0, which turns off both shortcuts in
    // vqxs_zt684_data_serialize.
    static const uint32_t size = [] {
        zt684_device_data_t none{};
        uint32_t n = 0;
        zt684rec_buffer_fields sizing{nullptr, PBUF_MODE_SIZE, &n};
        return zt684rec_data_walk(sizing, &none) == 0 ? n : 0;
    }();
    return size;
}

} // namespace

// Takes one of three ways: sizing adds the stored wire size, encoding builds the record in a local
// block and puts it at once, and everything else goes field by field through the buffer. All rest
// on the same walk, so they agree on the layout.
int vqxs_zt684_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt684_device_data_t *>(record);
    const uint32_t wire = zt684rec_data_size();
    // Adds to *size instead of setting it, so a count the caller has already begun is kept.
    if (mode == PBUF_MODE_SIZE && wire != 0 && size != nullptr) {
        *size += wire;
        return 0;
    }
    // The block is dimensioned by the struct, as the wire size is known only at run time. The last
    // test keeps the unchecked cursor inside it; a larger wire size would go field by field.
    if (mode == PBUF_MODE_ENCODE && pb != nullptr && wire != 0 && wire <= sizeof *r) {
        uint8_t block[sizeof *r];
        zt684rec_block_fields encoding{block};
        // The result can be dropped because every method of the block field set returns 0.
        zt684rec_data_walk(encoding, r);
        // Only the first wire bytes were filled; the rest of the block is uninitialized and must
        // not be sent.
        return pbuf_put_bytes(pb, block, wire);
    }
    // Decoding writes directly into the caller's record, so an error leaves the fields before it
    // already replaced.
    zt684rec_buffer_fields fields{pb, mode, size};
    return zt684rec_data_walk(fields, r);
}

// Tells whether each of the twelve texts ends inside its own array. These are the texts
// vqxs_zt684_settings_serialize tests when decoding; it encodes them untested, so a record filled
// in some other way needs this call to learn the same.
bool vqxs_zt684_settings_terminated(const zt684_settings_t &s) {
    // Taking the array by reference keeps its type, so sizeof is the field's length and not a
    // pointer's.
    auto ends = [](const auto &text) { return memchr(text, 0, sizeof text) != nullptr; };
    return ends(s.station_id) && ends(s.gsm_pin) && ends(s.smsc) && ends(s.base_number) &&
           ends(s.service_number) && ends(s.data_password) && ends(s.settings_password) &&
           ends(s.gprs_apn) && ends(s.gprs_user) && ends(s.gprs_password) && ends(s.target_ip) &&
           ends(s.target_port);
}

// Texts and numbers alternate on the wire, so the calls stand in exactly that order, each skipped
// once rc is nonzero. An unterminated text therefore also ends the decode, with the later fields
// left unread.
int vqxs_zt684_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *s = static_cast<zt684_settings_t *>(record);
    int rc = zt684rec_text(pb, mode, s->station_id, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &s->log_period, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->flag, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gsm_pin, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->smsc, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->base_number, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->service_number, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->data_password, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->settings_password, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &s->option_word, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &s->rain_calibration, size);
    // These eight bytes are consecutive on the wire. option117 cannot join them, because the
    // 16-bit snow_height comes between.
    uint8_t *const bytes[] = {&s->option108,  &s->switch_on_advance, &s->switch_off_delay,
                              &s->option111,  &s->option112,         &s->utc_offset,
                              &s->registration_mode, &s->snow_present};
    if (rc == 0) rc = zt684rec_bytes(pb, mode, bytes, std::size(bytes), size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &s->snow_height, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->option117, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gprs_apn, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gprs_user, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gprs_password, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->target_ip, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->target_port, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->modem_port_mode, size);
    return rc;
}

int vqxs_zt684_st62_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *c = static_cast<zt684_calibration_t *>(record);
    // Only value is coded as a number; head and tail pass as raw bytes around it, and all three
    // must keep this order.
    int rc = pbuf_field_bytes(pb, mode, c->head, sizeof c->head, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &c->value, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, c->tail, sizeof c->tail, size);
    return rc;
}

int vqxs_zt684_st62_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                          uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *c = static_cast<zt684_st62_calibration_t *>(record);
    // The block is not interpreted here, so any content is accepted.
    return pbuf_field_bytes(pb, mode, c->bytes, sizeof c->bytes, size);
}

int vqxs_zt684_serial_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt684_value_t *>(record);
    // Only 16 bits travel: 70000 would otherwise be sent as 4464. The test covers sizing as well
    // as encoding, and a decoded word cannot exceed the limit.
    if (mode != PBUF_MODE_DECODE && r->value > 0xFFFF) return SYS_ERROR_INVALID_PARAMETER;
    uint16_t w = uint16_t(r->value);
    int rc = pbuf_field_u16(pb, mode, &w, size);
    // The upper half of value becomes 0, as w is widened from 16 bits.
    if (rc == 0 && mode == PBUF_MODE_DECODE) r->value = w;
    return rc;
}

int vqxs_zt684_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The full 32 bits travel, so no range test is needed, unlike for the serial number.
    return pbuf_field_u32(pb, mode, &static_cast<zt684_value_t *>(record)->value, size);
}

int vqxs_zt684_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt684_memory_read_t *>(record);
    int rc = 0;
    for (uint32_t &f : r->field)
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &f, size);
    return rc;
}

// Recognizes a request by comparing all five words with two fixed patterns: 1 for the first, 0 for
// the second, -1 for anything else. As 0 is a valid kind, callers must test for a negative result.
int vqxs_zt684_memory_read_kind(const zt684_memory_read_t &r) {
    static const uint32_t direct[5] = {0, 0, 0, 2147483647u, 0};
    static const uint32_t into_db[5] = {1, 0, 1, 0, 0};
    // The match is exact: {0, 0, 0, 2147483647, 0} gives 1, but with 5 as the fourth word the
    // result is -1. Comparing bytes is enough, since uint32_t arrays have no padding.
    if (memcmp(r.field, direct, sizeof direct) == 0) return 1;
    if (memcmp(r.field, into_db, sizeof into_db) == 0) return 0;
    return -1;
}

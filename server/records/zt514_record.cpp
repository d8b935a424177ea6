// The ZT514 GSM logger device's current-data record and request records.
#include "records/zt514_record.h"

#include <cstdlib>
#include <cstring>

#include "common/sys/error.h"
#include "records/ztlog_data_list.h"

namespace {

// Moves fields between the packet buffer and a byte image addressed by offset. The first failure
// is kept in rc and turns the later calls into no-ops, so a caller can list its fields and look at
// rc once at the end. Offsets aren't checked here: at plus the field's length must lie within the
// image.
struct zt514rec_io {
    pbuf_t *pb;
    int mode;
    uint32_t *size;
    uint8_t *image;
    int rc = 0;

    void flags(size_t at, size_t n) {
        for (size_t i = 0; i < n && rc == 0; ++i)
            rc = pbuf_field_bool_byte(pb, mode, image + at + i, size);
    }
    void byte(size_t at) {
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, image + at, size);
    }
    void u16(size_t at) {
        if (rc != 0) return;
        // The value is put together from bytes, low byte first, and stored back the same way: 34
        // 12 in the image is 0x1234. That makes the image little-endian on any host and lets a
        // field start at an odd offset.
        uint16_t v = uint16_t(image[at] | (image[at + 1] << 8));
        rc = pbuf_field_u16(pb, mode, &v, size);
        image[at] = uint8_t(v);
        image[at + 1] = uint8_t(v >> 8);
    }
    void raw(size_t at, uint32_t n) {
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, image + at, n, size);
    }
    // A fixed block behind its u32 length; decoding takes exactly the block's size and keeps
    // a text in it terminated (its last byte is 0).
    void block(size_t at, uint32_t n) {
        if (rc != 0) return;
        uint32_t len = n;
        rc = pbuf_field_blob(pb, mode, image + at, &len, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE) {
            if (len != n) rc = SYS_ERROR_INVALID_DATA;
            // Done even when the length was wrong. A 6-byte field thus yields at most five
            // characters after decoding.
            image[at + n - 1] = 0;
        }
    }
    void text(size_t at, uint32_t cap) {
        if (rc != 0) return;
        // The text goes through a local copy, so encoding doesn't alter the image even where the
        // terminator cuts a full field. cap must be between 1 and 64, the size of this buffer.
        char buf[64] = {};
        std::memcpy(buf, image + at, cap);
        buf[cap - 1] = '\0';
        uint32_t c = cap;
        rc = pbuf_field_string(pb, mode, buf, &c, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE) {
            // The field is cleared first so that nothing of a longer earlier text stays behind the
            // new one. With a cap of 32, at most 31 characters are copied and the last byte stays
            // 0.
            std::memset(image + at, 0, cap);
            std::memcpy(image + at, buf, strnlen(buf, cap - 1));
        }
    }
};

// The fields of the current-data record, one packet-buffer field each; the first failure
// stops the rest.
struct zt514rec_fields {
    pbuf_t *pb;
    int mode;
    uint32_t *size;
    int rc = 0;

    void u8(uint8_t &v) {
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &v, size);
    }
    void u8s(uint8_t *v, size_t n) {
        // No rc test is needed in the loop, as u8() makes it; i16s() calls the buffer directly and
        // so tests rc itself.
        for (size_t i = 0; i < n; ++i) u8(v[i]);
    }
    void b(uint8_t &v) {
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &v, size);
    }
    void bs(uint8_t *v, size_t n) {
        for (size_t i = 0; i < n; ++i) b(v[i]);
    }
    void u16(uint16_t &v) {
        if (rc == 0) rc = pbuf_field_u16(pb, mode, &v, size);
    }
    void i16s(int16_t *v, size_t n) {
        for (size_t i = 0; i < n && rc == 0; ++i) rc = pbuf_field_i16(pb, mode, &v[i], size);
    }
    void u32(uint32_t &v) {
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &v, size);
    }
    void raw(void *v, uint32_t n) {
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, v, n, size);
    }
    // A fixed block behind its u32 length; decoding takes exactly the block's size and keeps
    // the text in it terminated.
    void block(char *v, uint32_t n) {
        if (rc != 0) return;
        uint32_t len = n;
        rc = pbuf_field_blob(pb, mode, v, &len, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE) {
            if (len != n) rc = SYS_ERROR_INVALID_DATA;
            v[n - 1] = '\0';
        }
    }
    // A text field with its capacity; kept terminated both ways.
    void text(char *v, uint32_t cap) {
        if (rc != 0) return;
        // Unlike the image version above, this cuts the caller's own buffer, also when only
        // sizing.
        if (mode != PBUF_MODE_DECODE) v[cap - 1] = '\0';
        uint32_t c = cap;
        rc = pbuf_field_string(pb, mode, v, &c, size);
        // Runs whether or not the call succeeded, so a failed read doesn't leave the buffer
        // without an end.
        if (mode == PBUF_MODE_DECODE) v[cap - 1] = '\0';
    }
};

// The order of the calls is the wire format, used both for the loggers in the list and for a
// single logger. Inserting or moving a field shifts all that follow for a peer with the old order.
void zt514rec_logger(zt514rec_fields &io, vqxc_zt514_logger_t &l) {
    io.u16(l.serial);
    io.u8(l.fw_major);
    io.u8(l.fw_minor);
    io.u8(l.fw_build);
    io.u8(l.fw_beta);
    io.u16(l.fw_year);
    io.u8(l.fw_month);
    io.u8(l.fw_day);
    io.u16(l.fw_spare);
    io.b(l.fw_valid);
    // The eight-element arrays travel whole; values_per_set doesn't shorten them.
    io.u8s(l.kinds, 8);
    io.u8(l.values_per_set);
    io.bs(l.alarm_lo, 8);
    io.bs(l.alarm_hi, 8);
    io.bs(l.latch_lo, 8);
    io.bs(l.latch_hi, 8);
    // sizeof equals the element count only because these are byte arrays. It also ties the wire to
    // the struct: resizing such an array changes the format.
    io.bs(l.status, sizeof l.status);
    io.u8(l.battery_state);
    io.bs(l.activity, sizeof l.activity);
    io.bs(l.err_meas, 8);
    io.bs(l.wake, sizeof l.wake);
    io.bs(l.errors, sizeof l.errors);
    // i16s() counts elements, and sizeof of an int16_t array would be twice that, so the count is
    // written out.
    io.i16s(l.values, 8);
    io.u8(l.battery_main);
    io.u8(l.battery_internal);
    io.u16(l.interval);
    io.bs(l.switches1, sizeof l.switches1);
    io.bs(l.switches2, sizeof l.switches2);
    io.raw(l.logging, sizeof l.logging);
    io.i16s(l.low, 8);
    io.i16s(l.high, 8);
    io.u8(l.alarm_delay);
    io.u8(l.power_alarm_delay);
    io.u32(l.last_rec_time);
    io.u16(l.page_address);
    io.u16(l.page_record);
    io.u8(l.gsm_time);
    io.u8(l.gprs_time);
    io.u8(l.server_time);
    io.u8(l.module_time);
    io.u8(l.failed_gsm);
    io.u8(l.failed_gprs);
    io.u8(l.failed_server);
    io.u8(l.failed_sms);
    io.u8(l.link_level);
    io.u8(l.config_version);
    io.b(l.derived);
    io.b(l.valid);
    io.raw(l.pending, sizeof l.pending);
    io.u32(l.commands_sent);
    io.u32(l.comm_errors);
    io.b(l.hidden);
    io.u8(l.state);
    io.b(l.fill_unknown);
    io.b(l.derived_values);
    io.u16(l.mem_fill);
    // name travels with its own length, whereas current_name below takes its full field size each
    // time.
    io.text(l.name, sizeof l.name);
    io.b(l.rename);
    io.block(l.current_name, sizeof l.current_name);
    io.b(l.gsm);
    io.block(l.pin, sizeof l.pin);
    // The reference keeps the array type, so sizeof is the size of one text; a copy by auto would
    // decay to a pointer.
    for (auto &t : l.texts) io.block(t, sizeof t);
    for (auto &n : l.numbers) io.block(n, sizeof n);
    io.block(l.phone, sizeof l.phone);
    io.b(l.phone_valid);
    io.raw(l.sms_test, sizeof l.sms_test);
    io.raw(l.operator_, sizeof l.operator_);
    io.b(l.proxy_present);
    io.block(l.proxy_account, sizeof l.proxy_account);
    io.block(l.proxy_password, sizeof l.proxy_password);
    io.u32(l.last_contact);
    io.u32(l.spare1);
    io.u16(l.interval2);
    io.u8(l.last_error);
    io.u16(l.spare2);
    io.b(l.new_sms);
    io.u16(l.reading_done);
    io.u16(l.reading_total);
    io.b(l.reading);
    io.u32(l.spare3);
}

} // namespace

int vqxc_zt514_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr || version < 1 || version > VQXC_ZT514_RECORD_VERSION)
        return SYS_ERROR_INVALID_PARAMETER;
    if (mode != PBUF_MODE_SIZE && mode != PBUF_MODE_ENCODE && mode != PBUF_MODE_DECODE)
        return SYS_ERROR_INVALID_PARAMETER;
    return ztlog_record::data_list(pb, mode, static_cast<vqxc_zt514_data_t *>(record), size,
                                   zt514rec_logger);
}

int vqxc_zt514_logger_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    zt514rec_fields io{pb, mode, size};
    zt514rec_logger(io, *static_cast<vqxc_zt514_logger_t *>(record));
    return io.rc;
}

void vqxc_zt514_data_free(vqxc_zt514_data_t *data) {
    if (data == nullptr) return;
    data->loggers.owns = 1;
    list_clear(&data->loggers);
}

int vqxc_zt514_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t *image = static_cast<vqxc_zt514_settings_t *>(record)->image;
    // Image bytes that no field below covers, and fields not reached after a failure, end up as 0
    // and not as leftovers of an earlier record.
    if (mode == PBUF_MODE_DECODE) std::memset(image, 0, VQXC_ZT514_SETTINGS_SIZE);
    zt514rec_io io{pb, mode, size, image};
    io.u16(VQXC_ZT514_S_SERIAL);
    io.u16(VQXC_ZT514_S_INTERVAL);
    io.flags(VQXC_ZT514_S_SWITCHES1, 16);
    io.flags(VQXC_ZT514_S_SWITCHES2, 12);
    io.raw(VQXC_ZT514_S_LOGGING, 60);
    // The wire alternates low and high for each index, while the image keeps two separate runs: i
    // = 3 moves S_LOW + 6, then S_HIGH + 6. The logger record differs, sending all its lows before
    // its highs.
    for (size_t i = 0; i < 8; ++i) {
        io.u16(VQXC_ZT514_S_LOW + 2 * i);
        io.u16(VQXC_ZT514_S_HIGH + 2 * i);
    }
    io.byte(VQXC_ZT514_S_DELAYS);
    io.byte(VQXC_ZT514_S_DELAYS + 1);
    io.flags(VQXC_ZT514_S_RENAME, 1);
    io.text(VQXC_ZT514_S_NAME, 32);
    io.flags(VQXC_ZT514_S_PROXY, 1);
    io.block(VQXC_ZT514_S_ACCOUNT, 6);
    io.block(VQXC_ZT514_S_PASSWORD, 24);
    io.flags(VQXC_ZT514_S_GSM, 1);
    io.block(VQXC_ZT514_S_PIN, 6);
    // Five slots of 50 bytes: the last starts at 200 and ends at 249 from S_TEXTS. The numbers
    // likewise fill 80 bytes in steps of 16.
    for (size_t i = 0; i < 5; ++i) io.block(VQXC_ZT514_S_TEXTS + 50 * i, 50);
    for (size_t i = 0; i < 5; ++i) io.block(VQXC_ZT514_S_NUMBERS + 16 * i, 16);
    io.flags(VQXC_ZT514_S_CHANGES, 8);
    return io.rc;
}

int vqxc_zt514_ussd_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt514_ussd_t *>(record);
    // The request is assembled in a local block with the serial's low byte first, so 0x0102 goes
    // out as 02 01. Decoding fills the same block, and the record is changed only after the read
    // has succeeded.
    uint8_t block[VQXC_ZT514_USSD_SIZE] = {};
    block[0] = uint8_t(r->serial);
    block[1] = uint8_t(r->serial >> 8);
    std::memcpy(block + 2, r->code, VQXC_ZT514_USSD_CODE);
    int rc = pbuf_field_bytes(pb, mode, block, sizeof block, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) {
        r->serial = uint16_t(block[0] | (block[1] << 8));
        std::memcpy(r->code, block + 2, VQXC_ZT514_USSD_CODE);
        // A code that fills its field has no terminator: it is cut, never read past.
        r->code[VQXC_ZT514_USSD_CODE - 1] = '\0';
    }
    return rc;
}

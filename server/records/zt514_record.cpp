// The ZT514 GSM logger device's request records.
#include "records/zt514_record.h"

#include <cstring>

namespace {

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
            if (len != n) rc = 13;
            image[at + n - 1] = 0;
        }
    }
    void text(size_t at, uint32_t cap) {
        if (rc != 0) return;
        char buf[64] = {};
        std::memcpy(buf, image + at, cap);
        buf[cap - 1] = '\0';
        uint32_t c = cap;
        rc = pbuf_field_string(pb, mode, buf, &c, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE) {
            std::memset(image + at, 0, cap);
            std::memcpy(image + at, buf, strnlen(buf, cap - 1));
        }
    }
};

} // namespace

int vqxc_zt514_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return 87;
    uint8_t *image = static_cast<vqxc_zt514_settings_t *>(record)->image;
    if (mode == PBUF_MODE_DECODE) std::memset(image, 0, VQXC_ZT514_SETTINGS_SIZE);
    zt514rec_io io{pb, mode, size, image};
    io.u16(VQXC_ZT514_S_SERIAL);
    io.u16(VQXC_ZT514_S_INTERVAL);
    io.flags(VQXC_ZT514_S_SWITCHES1, 16);
    io.flags(VQXC_ZT514_S_SWITCHES2, 12);
    io.raw(VQXC_ZT514_S_LOGGING, 60);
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
    for (size_t i = 0; i < 5; ++i) io.block(VQXC_ZT514_S_TEXTS + 50 * i, 50);
    for (size_t i = 0; i < 5; ++i) io.block(VQXC_ZT514_S_NUMBERS + 16 * i, 16);
    io.flags(VQXC_ZT514_S_CHANGES, 8);
    return io.rc;
}

int vqxc_zt514_ussd_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return 87;
    auto *r = static_cast<vqxc_zt514_ussd_t *>(record);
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

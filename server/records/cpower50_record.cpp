// The road-weather display device's records.
#include "records/cpower50_record.h"

#include <cstring>

#include "common/byteorder.h"

// Moves the display's two records between their structs and a packet buffer, each as one raw block
// of fixed size. One function per record serves both directions: in decode mode it changes the
// record only after the bytes have been read or checked, otherwise it builds them first.
const char *const vqxc_cpower50_keys[VQXC_CPOWER50_NAMES] = {"t_air", "t_road", "wind", "snow",
                                                             "slippery"};

int vqxc_cpower50_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<vqxc_cpower50_data_t *>(record);
    // Bytes 9-15 and 31 are not assigned below, so this zeroing is what sends them as zero.
    uint8_t raw[VQXC_CPOWER50_RECORD_SIZE] = {};
    if (mode != PBUF_MODE_DECODE) {
        uint64_t bits;
        // The double's bits pass through an integer so that put_le64 sets the byte order, whatever
        // the host's.
        std::memcpy(&bits, &r->air, sizeof bits);
        vqx::put_le64(raw + 0, bits);
        raw[8] = r->air_valid;
        std::memcpy(&bits, &r->road, sizeof bits);
        vqx::put_le64(raw + 16, bits);
        raw[24] = r->road_valid;
        raw[25] = r->wind;
        raw[26] = r->wind_valid;
        raw[27] = r->snow;
        raw[28] = r->snow_valid;
        raw[29] = r->slippery;
        raw[30] = r->slippery_valid;
    }
    int rc = pbuf_field_bytes(pb, mode, raw, sizeof raw, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) {
        uint64_t bits = vqx::get_le64(raw + 0);
        std::memcpy(&r->air, &bits, sizeof bits);
        r->air_valid = raw[8];
        bits = vqx::get_le64(raw + 16);
        std::memcpy(&r->road, &bits, sizeof bits);
        r->road_valid = raw[24];
        r->wind = raw[25];
        r->wind_valid = raw[26];
        r->snow = raw[27];
        r->snow_valid = raw[28];
        r->slippery = raw[29];
        r->slippery_valid = raw[30];
    }
    return rc;
}

int vqxc_cpower50_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    auto *s = static_cast<vqxc_cpower50_settings_t *>(record);
    if (mode == PBUF_MODE_DECODE) {
        // The whole record first: nothing of a short or broken one is taken.
        if (pb == nullptr || pb->cursor > pb->length ||
            pb->length - pb->cursor < VQXC_CPOWER50_SETTINGS_SIZE)
            return VQXC_CPOWER50_E_SETTINGS;
        // This looks ahead without moving the cursor, so the field call below still starts at the
        // first name. For i = 2 the scan covers bytes 512 to 767.
        const uint8_t *at = pb->data + pb->cursor;
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
            if (std::memchr(at + i * VQXC_CPOWER50_NAME, 0, VQXC_CPOWER50_NAME) == nullptr)
                return VQXC_CPOWER50_E_SETTINGS;
        return pbuf_field_bytes(pb, mode, s->names, VQXC_CPOWER50_SETTINGS_SIZE, size);
    }
    uint8_t raw[VQXC_CPOWER50_SETTINGS_SIZE] = {};
    // At most 255 bytes are copied per name, so the last byte of each field stays zero and the
    // decode check finds a terminator.
    for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
        std::memcpy(raw + i * VQXC_CPOWER50_NAME, s->names[i],
                    strnlen(s->names[i], VQXC_CPOWER50_NAME - 1));
    return pbuf_field_bytes(pb, mode, raw, sizeof raw, size);
}

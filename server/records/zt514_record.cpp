// The ZT514 GSM logger device's request records.
#include "records/zt514_record.h"

#include <cstring>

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

// Identification of the maker's Modbus instruments.
#include "modbus_instruments/identity.h"

#include <cstring>

#include "common/driver_object.h"
#include "modbus/modbus.h"

namespace {
constexpr int k_instr_identity = 0x20000007;
}

bool instr_revision_number(const char *text, uint32_t *number) {
    uint32_t parts[3] = {};
    const char *p = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && *p++ != '.') return false;
        int digits = 0;
        uint32_t v = 0;
        while (*p >= '0' && *p <= '9' && digits < 3) {
            v = v * 10 + static_cast<uint32_t>(*p - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || v > 99) return false;
        parts[i] = v;
    }
    if (*p != '\0') return false;
    *number = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return true;
}

int instr_identify(void *modbus, const char *vendor, const char *product, uint16_t model,
                   instr_identity_t *out, instr_id_fault_t *fault) {
    modbus_device_id_t id{};
    int rc = dev_request_run<modbus_read_device_id_request>(modbus_driver, modbus, &id);
    if (rc != 0) {
        *fault = INSTR_ID_READ_ID;
        return rc;
    }
    if (std::strcmp(id.vendor, vendor) != 0 || std::strcmp(id.product, product) != 0) {
        *fault = INSTR_ID_DEV_ID;
        return k_instr_identity;
    }
    uint32_t version = 0;
    if (!instr_revision_number(id.revision, &version)) {
        *fault = INSTR_ID_REVISION;
        return k_instr_identity;
    }
    modbus_range_t range{0, 4};
    modbus_block_t block{};
    rc =
        dev_request_run<modbus_read_input_registers_request>(modbus_driver, modbus, &range, &block);
    if (rc != 0) {
        *fault = INSTR_ID_READ_BLOCK;
        return rc;
    }
    if (block.values[0] != model) {
        *fault = INSTR_ID_INVALID;
        return k_instr_identity;
    }
    *out = {block.values[1], block.values[2], block.values[3]};
    if (out->firmware < out->protocol) {
        *fault = INSTR_ID_PROTOCOL;
        return k_instr_identity;
    }
    if (out->firmware != version) {
        *fault = INSTR_ID_FIRMWARE;
        return k_instr_identity;
    }
    *fault = INSTR_ID_OK;
    return 0;
}

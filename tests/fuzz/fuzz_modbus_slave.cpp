// The Modbus/TCP slave's request handling (vqxs_mbs_request_rest, vqxs_mbs_handle) on what a
// master sends over its connection.
//
// Input: the connection's bytes: requests (a 7-byte header, then the rest its length field
// announces) one after another, as the request loop reads them, until the loop would close the
// connection or the input ends. The register map has a float at 100, a type-1 entry at 102
// (the variable "t", valid), a type-3 entry at 103 and a type-0 entry at 65534 whose variable
// is missing.
//
// Checked: the rest is 1 to 1433 bytes or the connection closes; an answer copies the ids,
// its length field counts what follows it; function 4 answers its byte count and two bytes per
// register, or exception 2 under 0x84; every other function f answers f + 0x80 with exception 1;
// only a malformed function 4 is closed on.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/cfg.h"
#include "core/modbus_slave.h"
#include "core/vars.h"
#include "fuzz.h"

namespace {

struct fuzz_mbs_world {
    vqxs_vars_t vars;
    vqxs_mbs_map_t map;
    fuzz_mbs_world() {
        vqxs_vars_init(&vars, nullptr);
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {0xD7, 0x00};
        vqxs_var_lock(&vars);
        vqxs_var_set(&vars, nullptr, 0, "t", nullptr, 0, "x3.1||||4|0|0|7fff|7fff|4", cell, true,
                     VQXS_VAR_KIND_USER);
        vqxs_var_unlock(&vars);
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_string_at(&tree, VQXS_MBS_SECTION, "100:f", "t");
        cfg_set_string_at(&tree, VQXS_MBS_SECTION, "102:1", "t");
        cfg_set_string_at(&tree, VQXS_MBS_SECTION, "103:3", "t");
        cfg_set_string_at(&tree, VQXS_MBS_SECTION, "65534:0", "missing");
        vqxs_mbs_load_map(&tree, &map);
        cfg_destroy(&tree);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_mbs_world world;
    size_t at = 0;
    std::vector<uint8_t> answer;
    while (size - at >= VQXS_MBS_HEADER_SIZE) {
        const uint8_t *header = data + at;
        at += VQXS_MBS_HEADER_SIZE;
        uint32_t rest = vqxs_mbs_request_rest(header);
        uint16_t length = vqx::get_be16(header + 4);
        FUZZ_CHECK((rest == 0) == (length <= 1 || length > VQXS_MBS_LENGTH_MAX));
        if (rest == 0) break;
        FUZZ_CHECK(rest == length - 1u);
        if (size - at < rest) break;
        // A copy of exactly its size, so that a read past it is seen.
        std::vector<uint8_t> pdu(data + at, data + at + rest);
        at += rest;
        int action = vqxs_mbs_handle(&world.map, &world.vars, header, pdu.data(), rest, &answer);
        uint8_t function = pdu[0];
        if (action != VQXS_MBS_SEND) {
            FUZZ_CHECK(function == 4);
            FUZZ_CHECK((action == VQXS_MBS_CLOSE_LOGGED) == (rest != 5));
            break;
        }
        FUZZ_CHECK(answer.size() >= VQXS_MBS_HEADER_SIZE + 2);
        FUZZ_CHECK(std::memcmp(answer.data(), header, 4) == 0 && answer[6] == header[6]);
        FUZZ_CHECK(vqx::get_be16(answer.data() + 4) == answer.size() - 6);
        const uint8_t *a = answer.data() + VQXS_MBS_HEADER_SIZE;
        if (function != 4) {
            FUZZ_CHECK(a[0] == static_cast<uint8_t>(function | 0x80));
            FUZZ_CHECK(answer.size() == VQXS_MBS_HEADER_SIZE + 2 && a[1] == 1);
            continue;
        }
        FUZZ_CHECK(rest == 5);
        uint16_t quantity = vqx::get_be16(pdu.data() + 3);
        FUZZ_CHECK(quantity >= 1 && quantity <= VQXS_MBS_QUANTITY_MAX);
        if (a[0] == 0x84) {
            FUZZ_CHECK(answer.size() == VQXS_MBS_HEADER_SIZE + 2 && a[1] == 2);
        } else {
            FUZZ_CHECK(a[0] == 4 && a[1] == quantity * 2);
            FUZZ_CHECK(answer.size() == VQXS_MBS_HEADER_SIZE + 2 + size_t(quantity) * 2);
        }
    }
    return 0;
}

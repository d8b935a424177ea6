// The client's readers of a server's site data: the answer of command 9 (state, lease, alarm,
// warning and watering sections, device entries) and the variables answer of command 10, on any
// bytes, twice in a row so that the second answer meets the revisions the first one left.
//
// Input: one byte choosing the reader (even: site data, odd: variables), then the answer.
//
// Checked: every answer either decodes or is refused with one of the decoders' codes; a
// decoded variables table holds each entry's value width from its info string; a site-data
// state without fields (below 0x80, 254) is taken only as a one-byte answer, and a variables
// answer only when it was read to its end.
#include <cstdint>
#include <cstring>

#include "client/last_error.h"
#include "client/site_data.h"
#include "client/site_tables.h"
#include "fuzz.h"
#include "records/command_records.h"

namespace {

bool fuzz_site_data_code(int rc) {
    return rc == 0 || rc == VQXC_E_INVALID_DATA || rc == VQXC_E_SHUTDOWN ||
           rc == VQXC_E_COPY_MEMORY;
}

// Device records of one u16 each.
int fuzz_site_data_device(void *, uint32_t, uint32_t, uint32_t, uint32_t, pbuf_t *reply) {
    uint16_t v = 0;
    return pbuf_get_u16(reply, &v) == 0 ? 0 : VQXC_E_INVALID_DATA;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 1000000) return 0;
    const bool site = (data[0] & 1) == 0;
    vqxc_site_tables_t t;
    if (vqxc_site_tables_create(&t) != 0) return 0;
    vqxc_site_data_t d;
    vqxc_site_data_create(&d);
    d.device_update = fuzz_site_data_device;
    for (int round = 0; round < 2; ++round) {
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_assign(&pb, data + 1, static_cast<uint32_t>(size - 1));
        int rc;
        if (site) {
            rc = vqxc_site_data_decode(&d, &t, &pb);
        } else {
            vqxc_vars_lock(&t.vars);
            rc = vqxc_vars_decode(&t.vars, &pb, "site");
            for (const auto &[name, v] : t.vars.vars)
                FUZZ_CHECK(v->width == vqxc_var_width(v->info.c_str()));
            vqxc_vars_unlock(&t.vars);
        }
        FUZZ_CHECK(fuzz_site_data_code(rc));
        FUZZ_CHECK(pbuf_cursor(&pb) <= pb.length);
        if (site && size > 2 && !vqx_site_data_is_full(data[1]))
            FUZZ_CHECK(rc == VQXC_E_INVALID_DATA);
        if (!site && rc == 0) FUZZ_CHECK(pbuf_cursor(&pb) == pb.length);
        pbuf_free(&pb);
    }
    vqxc_site_data_destroy(&d);
    vqxc_site_tables_destroy(&t);
    return 0;
}

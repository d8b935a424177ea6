// The ZT620A, ZT620C and ZT620D data views' presenters and the debug view's over current-data
// records from a server.
//
// Input: byte 0 the model (0 ZT620A, 1 ZT620C, 2 ZT620D, taken modulo 3), byte 1 bit 0 whether
// the device state is OK and the other bits the decimal separator's choice (',' or '.'); the
// rest one serialized current-data record of the model, decoded by its codec (the tolerant
// decoders fill what the bytes reach).
//
// Checked: a refresh that changes the cells names each cell of the view once and no other; a
// view that is not filled disables every cell; the status line is the view's own only for a
// missing or wrong program, in the error colour; the debug view agrees with the program state.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "climate/zt620_data_views.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"

namespace {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

template <typename T> void decode(codec c, const uint8_t *data, size_t size, T &record, int32_t version) {
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    (void)c(&in, PBUF_MODE_DECODE, &record, version, nullptr);
    pbuf_free(&in);
}

void check(const zt620_view_update_t &u, const std::vector<int> &ids, uint8_t program_state, bool ok) {
    if (u.cells_changed) {
        FUZZ_CHECK(u.cells.size() == ids.size());
        std::set<int> seen;
        for (const zt620_cell_t &c : u.cells) {
            FUZZ_CHECK(seen.insert(c.id).second);
            bool known = false;
            for (int id : ids) known = known || id == c.id;
            FUZZ_CHECK(known);
            if (!ok || program_state != 0) FUZZ_CHECK(!c.enabled);
            if (c.fill == zt620_cell_t::FILL_TEXT || c.fill == zt620_cell_t::FILL_OUTPUT)
                FUZZ_CHECK(c.text.size() < 300);
        }
    } else {
        FUZZ_CHECK(ok && program_state >= 3);
    }
    const bool own = ok && (program_state == 1 || program_state == 2);
    FUZZ_CHECK(u.status.has_value() == own);
    FUZZ_CHECK(u.status_error == own);

    const zt620_view_update_t d = Zt620DebugViewUpdate(program_state, ok);
    FUZZ_CHECK(d.cells_changed == (!ok || program_state <= 2));
    for (const zt620_cell_t &c : d.cells) FUZZ_CHECK(c.enabled == (ok && program_state == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int model = data[0] % 3;
    const bool ok = (data[1] & 1) != 0;
    const char separator = (data[1] & 2) != 0 ? ',' : '.';
    data += 2;
    size -= 2;
    if (model == 0) {
        zt620a_data_t r;
        decode(vqxs_zt620a_data_serialize, data, size, r, VQXS_ZT620A_RECORD_VERSION);
        check(Zt620AViewUpdate(&r, ok, separator), Zt620AViewCellIds(), r.ident.app_state, ok);
    } else if (model == 1) {
        zt620c_data_t r;
        decode(vqxs_zt620c_data_serialize, data, size, r, VQXS_ZT620C_RECORD_VERSION);
        check(Zt620CViewUpdate(&r, ok, separator), Zt620CViewCellIds(), r.ident.app_state, ok);
    } else {
        zt620d_data_t r;
        decode(vqxs_zt620d_data_serialize, data, size, r, VQXS_ZT620D_RECORD_VERSION);
        check(Zt620DViewUpdate(&r, ok, separator), Zt620DViewCellIds(), r.ident.app_state, ok);
    }
    return 0;
}

// The site overviews' column presenters (ZT620A, ZT620C, ZT622 and ZT622S) over current-data
// records from a server.
//
// Input: byte 0 chooses the model (bit 0 clear: ZT620A; set: ZT620C, or with bit 2 the ZT622
// and with bits 2 and 3 the ZT622S) and whether the device state is ok (bit 1); the rest is the
// record as the server sends it, decoded by the model's tolerant codec (the ZT622's raw block
// padded with zeros to its size or cut). With bit 4 set, byte 1 picks a controller type of the
// CO2/O2 overview and the rest is its record: the values and both rows' looks are checked
// (nothing is written while the controller is not ok; an outside-air row has no set values). Checked: one look per cell; a controller that is not ok writes no text and enables no
// cell; the pre-heater and pre-cooler rows are enabled only with their presence bits; an enabled
// measurement or level cell has a text; a level's colour is one of the four.
#include <cstdint>
#include <cstring>
#include <vector>

#include "climate/zt620a_site_view.h"
#include "climate/zt620c_site_view.h"
#include "climate/zt622_site_view.h"
#include "climate/co2_site_view.h"
#include "records/zt622_layout.h"
#include "common/pbuf.h"
#include "fuzz.h"

namespace {

template <class T>
bool decode(const uint8_t *data, size_t size,
            int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *), int32_t version, T *out)
{
    std::memset(static_cast<void *>(out), 0, sizeof *out);
    pbuf_t pb;
    pbuf_init(&pb);
    const bool put = size == 0 || pbuf_put_bytes(&pb, data, static_cast<uint32_t>(size)) == 0;
    pbuf_rewind(&pb);
    if (put)
        codec(&pb, PBUF_MODE_DECODE, out, version, nullptr);
    pbuf_free(&pb);
    return put;
}

void check_not_ok(const std::vector<site_cell_t> &cells)
{
    for (const site_cell_t &c : cells)
        FUZZ_CHECK(!c.enabled && !c.set_text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    if ((data[0] & 16) != 0 && size >= 2) {
        const int types[] = {50, 51, 55, 56, 57, 58, 52};
        const int type = types[data[1] % 7];
        std::vector<uint8_t> record(data + 2, data + size);
        zt620a_data_t a;
        if (type == 50) {
            if (!decode(data + 2, size - 2, vqxs_zt620a_data_serialize, VQXS_ZT620A_RECORD_VERSION, &a))
                return 0;
            record.assign(reinterpret_cast<const uint8_t *>(&a), reinterpret_cast<const uint8_t *>(&a) + sizeof a);
        }
        const co2_site_values_t v =
            Co2SiteValuesOf(type, record.empty() ? nullptr : record.data(), record.size(), (data[0] & 2) != 0);
        for (bool outside_row : {false, true}) {
            const auto cells = Co2SiteRowCells(v, outside_row);
            for (const site_cell_t &c : cells) {
                if (!v.ok)
                    FUZZ_CHECK(!c.enabled && !c.set_text);
                if (c.enabled)
                    FUZZ_CHECK(c.set_text && !c.text.empty());
            }
            if (outside_row)
                FUZZ_CHECK(!cells[CO2_SITE_CO2_SET].enabled && !cells[CO2_SITE_O2_SET].enabled);
        }
        return 0;
    }
    const bool zt620c = (data[0] & 1) != 0;
    const bool state_ok = (data[0] & 2) != 0;
    if (!zt620c) {
        zt620a_data_t d;
        if (!decode(data + 1, size - 1, vqxs_zt620a_data_serialize, VQXS_ZT620A_RECORD_VERSION, &d))
            return 0;
        const std::vector<site_cell_t> cells = Zt620ASiteCells(&d, state_ok);
        FUZZ_CHECK(cells.size() == static_cast<size_t>(ZT620A_SITE_CELLS));
        FUZZ_CHECK(cells.size() == Zt620ASiteCellPlaces().size());
        if (!state_ok || d.ident.app_state != 0) {
            check_not_ok(cells);
            return 0;
        }
        const uint32_t modes = d.state.count_a;
        const size_t preheat = ZT620A_SITE_OUTPUTS + 2 * ZT620A_OUT_PREHEAT;
        const size_t precool = ZT620A_SITE_OUTPUTS + 2 * ZT620A_OUT_PRECOOL;
        FUZZ_CHECK(cells[preheat].enabled == ((modes >> 20 & 1u) != 0));
        FUZZ_CHECK(cells[precool].enabled == ((modes >> 10 & 1u) != 0));
        for (size_t i = ZT620A_SITE_PHASE; i < ZT620A_SITE_PRIORITY; ++i) {
            if (!cells[i].enabled)
                continue;
            FUZZ_CHECK(cells[i].set_text && !cells[i].text.empty());
        }
        for (int o = 0; o < ZT620A_OUT_COUNT; ++o) {
            const site_cell_t &level = cells[static_cast<size_t>(ZT620A_SITE_OUTPUTS + 2 * o)];
            if (!level.enabled)
                continue;
            FUZZ_CHECK(level.text_colour == kValueCellYellow || level.text_colour == kZt620OutputFault ||
                       level.text_colour == kZt620OutputWarning);
        }
        FUZZ_CHECK(cells[ZT620A_SITE_PRIORITY].enabled == (d.state.byte_c != 255));
        return 0;
    }
    if ((data[0] & 4) != 0) {
        std::vector<uint8_t> record(ZT622_D_SIZE, 0);
        std::memcpy(record.data(), data + 1, size - 1 < record.size() ? size - 1 : record.size());
        const bool s = (data[0] & 8) != 0;
        const std::vector<site_cell_t> cells =
            s ? Zt622SSiteCells(record.data(), state_ok) : Zt622SiteCells(record.data(), state_ok);
        FUZZ_CHECK(cells.size() == (s ? Zt622SSiteCellPlaces() : Zt622SiteCellPlaces()).size());
        const bool ok = state_ok && zt62x_u32(record.data(), ZT622_D_PROGRAM_FAULT) == 0;
        if (!ok) {
            check_not_ok(cells);
            return 0;
        }
        for (size_t i = 1; i < cells.size(); ++i)
            FUZZ_CHECK(!cells[i].enabled || (cells[i].set_text && !cells[i].text.empty()));
        return 0;
    }
    zt620c_data_t d;
    if (!decode(data + 1, size - 1, vqxs_zt620c_data_serialize, VQXS_ZT620C_RECORD_VERSION, &d))
        return 0;
    const std::vector<site_cell_t> cells = Zt620CSiteCells(&d, state_ok);
    FUZZ_CHECK(cells.size() == static_cast<size_t>(ZT620C_SITE_CELLS));
    FUZZ_CHECK(cells.size() == Zt620CSiteCellPlaces().size());
    if (!state_ok || d.ident.app_state != 0) {
        check_not_ok(cells);
        return 0;
    }
    for (size_t i = ZT620C_SITE_PHASE; i < cells.size(); ++i)
        FUZZ_CHECK(cells[i].enabled && cells[i].set_text && !cells[i].text.empty());
    return 0;
}

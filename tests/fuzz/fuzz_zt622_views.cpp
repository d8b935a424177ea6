// The ZT622 live windows' presenters over current-data records from a server.
//
// Input: a current-data record (shorter ones are padded with zeros to its 1216 bytes, longer
// ones cut). Checked for the data, ZT622S data, outputs and picture views: with the device state
// not OK every cell is disabled and the base view writes the status line; the outside-air
// percentages are "---" or a non-negative whole number; texts stay short.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "climate/zt622_view_model.h"
#include "fuzz.h"
#include "records/zt622_layout.h"

namespace {

bool percent_text(const std::string &t)
{
    if (t == "---")
        return true;
    if (t.size() < 2 || t.back() != ' ')
        return false;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

void check(const zt622_panel &ok, const zt622_panel &lost, bool effect_cells)
{
    for (const auto &[id, cell] : lost.cells)
        FUZZ_CHECK(!cell.enabled);
    FUZZ_CHECK(!lost.own_status);
    for (const auto &[id, cell] : ok.cells)
        FUZZ_CHECK(cell.text.size() < 200);
    if (!effect_cells)
        return;
    for (int id : {2545, 2546}) {
        const auto it = ok.cells.find(id);
        if (it != ok.cells.end() && it->second.enabled)
            FUZZ_CHECK(percent_text(it->second.text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> record(ZT622_D_SIZE, 0);
    std::memcpy(record.data(), data, size < record.size() ? size : record.size());
    const zt622_view_fields f = zt622_view_fields_of_record(record.data(), record.size());
    check(zt622_data_panel(f, true), zt622_data_panel(f, false), true);
    check(zt622s_data_panel(f, true), zt622s_data_panel(f, false), true);
    check(zt622_io_panel(f, true), zt622_io_panel(f, false), false);
    check(zt622_screen_panel(f, true), zt622_screen_panel(f, false), false);
    const zt622_effect e = zt622_outside_effect(f.room_rh, f.room_temp, f.outdoor_rh, f.outdoor_temp);
    if (e.valid)
        FUZZ_CHECK(percent_text(e.rh_percent) && percent_text(e.t_percent));
    FUZZ_CHECK(zt622_duration_text(f.phase_time).size() < 40);
    return 0;
}

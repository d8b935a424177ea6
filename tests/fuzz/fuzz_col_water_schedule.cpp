// The watering schedule's lists over server data: the site's watering block (as the site data's
// decoder keeps it) shown in the planned list, grouped and apart, and in the hour grid, and the
// rows of table 30 "Zakonczone podlewanie" in the finished list.
//
// Input: byte 0 the length of the watering block (times 4), that block, then the table rows,
// each a length byte (0..255, the record's 100 bytes when 100) and its bytes.
//
// Checked: every row of the planned list has its record, holds its entry's section (0..3) and
// was shown from an entry (no more rows than entries); a second refresh of the same state keeps
// the rows; the grid's cells lie in its 24 hours and its rows; the finished list has no more
// rows than records of the table's size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/site_tables.h"
#include "climate/col_water_schedule.h"
#include "common/pbuf.h"
#include "controls/report_model.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::reader in(data, size);
    std::vector<uint8_t> block(size_t(in.u8()) * 4);
    in.bytes(block.data(), block.size());

    col_water_snapshot s;
    vqxc_site_tables_t tables;
    if (vqxc_site_tables_create(&tables) != 0)
        return 0;
    {
        pbuf_t pb;
        pbuf_init(&pb);
        if (pbuf_assign(&pb, block.data(), uint32_t(block.size())) == 0) {
            pbuf_rewind(&pb);
            if (vqxc_col_water_decode(&tables.water, &pb) == 0) {
                s.state = tables.water.state;
                s.running = tables.water.current_count != 0;
                s.entry = tables.water.running;
                std::memcpy(s.block, tables.water.block, sizeof s.block);
                s.revision = tables.water.revision;
                s.planned = tables.water.planned;
            }
        }
        pbuf_free(&pb);
    }
    vqxc_site_tables_destroy(&tables);

    const col_water_name_fn names = [](uint32_t id, QString *name) {
        if (id % 3 == 0)
            return false;
        *name = QStringLiteral("c%1").arg(id);
        return true;
    };
    for (bool group : {true, false}) {
        CReportModel list;
        for (int c = 0; c < kColWaterColumns; ++c) {
            CReportModel::structSUBITEM column;
            list.DefineColumn(c, column);
            list.ActivateColumn(c, c);
        }
        CColWaterPlannedList rows(list);
        rows.Refresh(s, group, size % 2 ? QStringLiteral("C1") : QString(), names, QLatin1Char(','));
        const int count = list.GetItemCount();
        FUZZ_CHECK(size_t(count) <= s.planned.size() + (s.running ? 1 : 0));
        for (int item = 0; item < count; ++item) {
            const col_water_row *r = rows.RowOf(item);
            FUZZ_CHECK(r != nullptr);
            FUZZ_CHECK(r->entry.section_nr < kColWaterSections);
            FUZZ_CHECK(r->entry.status != 1 && r->entry.status != 3);
        }
        rows.Refresh(s, group, size % 2 ? QStringLiteral("C1") : QString(), names, QLatin1Char(','));
        FUZZ_CHECK(list.GetItemCount() == count);
        (void)ColWaterButtons(rows.Selected());
    }

    const std::vector<uint32_t> devices{1, 2, 3};
    const int64_t built = s.planned.empty() ? 0 : s.planned.front().t;
    for (const col_water_grid_cell &cell : ColWaterGrid(
             s.planned, devices, built, int(size % 24), [](int64_t t) { return int((t / 3600) % 24 + 24) % 24; })) {
        FUZZ_CHECK(cell.column >= 1 && cell.column <= 24);
        FUZZ_CHECK(cell.row >= 0 && size_t(cell.row) < devices.size());
    }

    std::vector<std::vector<uint8_t>> records;
    while (in.left() > 0) {
        std::vector<uint8_t> row(in.u8());
        in.bytes(row.data(), row.size());
        records.push_back(std::move(row));
    }
    size_t whole = 0;
    for (const auto &r : records)
        whole += r.size() >= kColWaterDoneRecord ? 1 : 0;
    FUZZ_CHECK(ColWaterDoneRows(records, QString(), QLatin1Char(',')).size() <= whole);
    return 0;
}

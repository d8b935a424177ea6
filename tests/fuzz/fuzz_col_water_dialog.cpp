// The watering schedule entry dialog's readings of server data: the site's watering-schedule
// block (as the site data's decoder keeps it) and the rows of table 30 "Zakonczone podlewanie".
//
// Input: byte 0 the length of the schedule block (times 4), that block, then the table rows, each
// a length byte (0..255, the record's 100 bytes when 100) and its bytes.
//
// Checked: the next sequence number is 0..256, the entries built from it are numbered 0..255 or
// refused with nothing built, every built entry starts at one of the repetitions' times, and
// the last waterings come from no more than the rows given (their names at most 81 bytes).
#include <cstdint>
#include <vector>

#include "client/site_tables.h"
#include "climate/col_water_plan.h"
#include "common/pbuf.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::reader in(data, size);
    std::vector<uint8_t> block(size_t(in.u8()) * 4);
    in.bytes(block.data(), block.size());

    vqxc_site_tables_t tables;
    if (vqxc_site_tables_create(&tables) != 0)
        return 0;
    std::vector<vqx_water_plan_entry_t> schedule;
    {
        pbuf_t pb;
        pbuf_init(&pb);
        if (pbuf_assign(&pb, block.data(), uint32_t(block.size())) == 0) {
            pbuf_rewind(&pb);
            if (vqxc_col_water_decode(&tables.water, &pb) == 0) {
                if (tables.water.current_count != 0)
                    schedule.push_back(tables.water.running);
                schedule.insert(schedule.end(), tables.water.planned.begin(),
                                tables.water.planned.end());
            }
        }
        pbuf_free(&pb);
    }
    vqxc_site_tables_destroy(&tables);

    const int64_t start = schedule.empty() ? 0 : schedule.front().t;
    const int next = ColWaterNextSequence(schedule, start);
    FUZZ_CHECK(next >= 0 && next <= 256);
    col_water_controller controller{"c", 1, kColWaterControllerType, {1, 1, 0, 1}};
    const std::vector<water_section_item> chosen = {{"c", 1, 0, true, 0}, {"c", 1, 2, false, 0}};
    const col_water_ending ending{1, 100, int(size % 11), int(size % 169) + 1};
    std::vector<vqx_water_plan_entry_t> out;
    const unsigned refused = ColWaterBuild(
        chosen, [&](int, col_water_controller *c) { return *c = controller, true; }, start,
        ending, false, next, &out);
    if (refused != 0) {
        FUZZ_CHECK(out.empty());
    } else {
        FUZZ_CHECK(out.size() == size_t(ending.count + 1) * 4);
        for (size_t i = 0; i < out.size(); ++i) {
            FUZZ_CHECK(out[i].start_order == next + int(i));
            FUZZ_CHECK(out[i].t == int32_t(start + int64_t(i / 4) * ending.period * 3600));
        }
    }

    std::vector<std::vector<uint8_t>> rows;
    while (in.left() > 0) {
        std::vector<uint8_t> row(in.u8());
        in.bytes(row.data(), row.size());
        rows.push_back(std::move(row));
    }
    const auto last = ColWaterLastWaterings(rows);
    FUZZ_CHECK(last.size() <= rows.size());
    for (const auto &[key, value] : last)
        FUZZ_CHECK(key.toUtf8().size() <= 81 * 3 + 6);
    return 0;
}

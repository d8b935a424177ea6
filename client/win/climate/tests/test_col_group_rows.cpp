// The group overviews' rows from ZT622 current data: the watering cells by the watering block
// (configured, running, from the plan or by hand, time or water, the pump), the floor
// humidification cells by the floor group's record, and what a lost controller, a ZT622S, a
// program that is not usable and a short record leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "climate/col_group_rows.h"
#include "controls/format.h"
#include "records/zt622_layout.h"

namespace {

using act = col_group_cell::act;

// One cell as "what:text:colour" ("-" kept, "x" disabled).
std::string cgr_cell(const col_group_cell &c)
{
    // Each outcome gets its own mark, so a kept cell and a disabled one can't pass for each other
    // in a comparison.
    switch (c.what) {
    case act::keep: return "-";
    case act::disable: return "x";
    // Text and colour share one string, so an expectation such as "ON:1" checks both at once.
    case act::show: return c.text.toStdString() + ":" + std::to_string(c.color);
    }
    // Reached only by a value outside the three cases; it matches no expected cell, so the
    // comparison fails.
    return "?";
}

// A template because the two overviews return different row types; it needs only an iterable cells
// member. Comparing whole vectors also catches a wrong number of cells.
template <class Row> std::vector<std::string> cgr_cells(const Row &row)
{
    std::vector<std::string> out;
    for (const col_group_cell &c : row.cells)
        out.push_back(cgr_cell(c));
    return out;
}

// Builds a full-size record that is zero except for the fields set here, so the program fault
// stays 0 unless cgr_no_program sets it.
std::vector<uint8_t> cgr_watering(uint8_t capable, uint32_t phase, uint32_t mode, uint8_t section,
                                  uint32_t kind, uint16_t done, uint8_t progress, uint8_t pump,
                                  uint8_t pump_on)
{
    std::vector<uint8_t> r(ZT622_D_SIZE, 0);
    zt62x_put_u8(r.data(), ZT622_D_WATER_CAPABLE, capable);
    zt62x_put_u32(r.data(), ZT622_D_WATER_PHASE, phase);
    zt62x_put_u32(r.data(), ZT622_D_WATER_MODE, mode);
    zt62x_put_u8(r.data(), ZT622_D_WATER_SECTION, section);
    zt62x_put_u32(r.data(), ZT622_D_WATER_AMOUNT_TYPE, kind);
    // The same amount in every record, unlike any done value used: a row that showed it in place
    // of the done count would fail.
    zt62x_put_u16(r.data(), ZT622_D_WATER_AMOUNT, 9999);
    zt62x_put_u16(r.data(), ZT622_D_WATER_DONE, done);
    zt62x_put_u8(r.data(), ZT622_D_WATER_PROGRESS, progress);
    zt62x_put_u8(r.data(), ZT622_D_WATER_PUMP_PRESENT, pump);
    zt62x_put_u8(r.data(), ZT622_D_WATER_PUMP_ON, pump_on);
    return r;
}

// As for watering, all other bytes stay zero. A request of 0 stands for a group not in service,
// and the valve decides between ON and OFF.
std::vector<uint8_t> cgr_floor(uint8_t request, uint8_t valve, uint8_t set, uint8_t share,
                               uint8_t fulfilment, uint32_t on, uint32_t off)
{
    std::vector<uint8_t> r(ZT622_D_SIZE, 0);
    zt62x_put_u8(r.data(), ZT622_D_FLOOR_HUM_REQUEST, request);
    zt62x_put_u8(r.data(), ZT622_D_FLOOR_HUM_VALVE, valve);
    zt62x_put_u8(r.data(), ZT622_D_FLOOR_HUM_SET, set);
    zt62x_put_u8(r.data(), ZT622_D_FLOOR_HUM_SHARE, share);
    zt62x_put_u8(r.data(), ZT622_D_FLOOR_HUM_FULFILMENT, fulfilment);
    zt62x_put_u32(r.data(), ZT622_D_FLOOR_HUM_ON_TIME, on);
    zt62x_put_u32(r.data(), ZT622_D_FLOOR_HUM_OFF_TIME, off);
    return r;
}

// Takes the record by value, so the caller's shared record keeps its fault of 0 for the other
// cases.
std::vector<uint8_t> cgr_no_program(std::vector<uint8_t> r)
{
    zt62x_put_u32(r.data(), ZT622_D_PROGRAM_FAULT, 1);
    return r;
}

} // namespace

TEST(ColGroupRows, WateringCells)
{
    char water[FORMAT_BUFFER_SIZE];
    // The expected text comes from the formatter itself, fed with the same raw 1250 that by_amount
    // carries as its done count.
    FormatFixedValue(water, 1250, 2, "", 0);
    struct watering_case {
        const char *name;
        int type;
        bool ok;
        std::vector<uint8_t> record;
        std::vector<std::string> cells; // mode, section, time, water, progress, pump
    };
    // Kind 1 puts 1250 in the water cell and disables time; kind 0 does the reverse. The section
    // is stored from zero, so 2 shows as "3". The cases below reuse this record, so only type,
    // connection or fault differs.
    const std::vector<uint8_t> by_amount = cgr_watering(1, 2, 1, 2, 1, 1250, 40, 1, 1);
    const watering_case cases[] = {
        {"water from the plan, pump on", 55, true, by_amount,
         {"PROGRAM:1", "3:0", "x", std::string(water) + ":0", "40:0", "ON:1"}},
        {"time by hand, pump off", 55, true, cgr_watering(1, 1, 0, 0, 0, 75, 5, 1, 0),
         {"RĘCZNY:1", "1:0", "75:0", "x", "5:0", "OFF:2"}},
        {"configured, not running, no pump", 55, true, cgr_watering(1, 0, 0, 0, 0, 0, 0, 0, 1),
         {"OFF:2", "x", "x", "x", "x", "x"}},
        {"not configured", 55, true, cgr_watering(0, 2, 1, 0, 0, 0, 0, 0, 0),
         {"x", "x", "x", "x", "x", "x"}},
        {"lost controller greyed with its texts", 55, false, by_amount,
         {"x", "x", "x", "x", "x", "x"}},
        {"ZT622S keeps its empty cells", 56, true, by_amount, {"-", "-", "-", "-", "-", "-"}},
        {"program not usable", 55, true, cgr_no_program(by_amount), {"-", "-", "-", "-", "-", "-"}},
        {"short record", 55, true, std::vector<uint8_t>(100, 1), {"-", "-", "-", "-", "-", "-"}},
    };
    for (const watering_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cgr_cells(ColWateringRow(c.type, c.ok, c.record.data(), c.record.size())), c.cells);
    }
    // No record at all must leave every cell as it was, just like a short one.
    EXPECT_EQ(cgr_cells(ColWateringRow(55, true, nullptr, 0)),
              (std::vector<std::string>(kColWateringCells, "-")));
}

// Unlike watering, type 56 fills these cells too, and an unusable program disables them instead of
// keeping them.
TEST(ColGroupRows, FloorHumidificationCells)
{
    struct floor_case {
        const char *name;
        int type;
        bool ok;
        std::vector<uint8_t> record;
        std::vector<std::string> cells; // set, obtained, needs met, on-off, state
    };
    // Share 35 and fulfilment 87 differ so that swapped cells would show; 120 and 600 join into
    // "120 - 600".
    const std::vector<uint8_t> on = cgr_floor(1, 1, 40, 35, 87, 120, 600);
    // The off time 4294967295 is the largest 32-bit value and would turn negative if formatted as
    // a signed int. The case with request 0 keeps its valve at 1, so the request must win over it.
    const floor_case cases[] = {
        {"on", 55, true, on, {"40:0", "35:0", "87:0", "120 - 600:0", "ON:1"}},
        {"ZT622S off", 56, true, cgr_floor(1, 0, 10, 0, 0, 0, 4294967295u),
         {"10:0", "0:0", "0:0", "0 - 4294967295:0", "OFF:2"}},
        {"not in service", 55, true, cgr_floor(0, 1, 40, 35, 87, 120, 600), {"x", "x", "x", "x", "x"}},
        {"lost controller", 55, false, on, {"x", "x", "x", "x", "x"}},
        {"program not usable", 55, true, cgr_no_program(on), {"x", "x", "x", "x", "x"}},
        {"other type", 57, true, on, {"-", "-", "-", "-", "-"}},
    };
    for (const floor_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cgr_cells(ColFloorHumRow(c.type, c.ok, c.record.data(), c.record.size())), c.cells);
    }
}

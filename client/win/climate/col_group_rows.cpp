/*
 * Turns a controller's record into instructions for the cells of one table row, without touching a
 * widget. Both row functions first settle whether the type, state and record allow reading, then
 * mark each cell through col_group_show or col_group_disable. A row returned before any marking
 * keeps its cells as constructed, which differs from a disabled row.
 */
#include "climate/col_group_rows.h"

#include "controls/format.h"
#include "records/zt622_layout.h"

namespace {

void col_group_show(col_group_cell &cell, const QString &text, int color = 0)
{
    cell.what = col_group_cell::act::show;
    cell.text = text;
    cell.color = color;
}

void col_group_disable(col_group_cell &cell) { cell.what = col_group_cell::act::disable; }

constexpr int kColGroupShowGreen = 1, kColGroupShowRed = 2;

// Must hold before any zt62x read: it rules out a null record and one shorter than the full
// layout.
bool col_group_readable(int type, const uint8_t *record, size_t size)
{
    return (type == kColGroupZT622 || type == kColGroupZT622S) && record != nullptr &&
           size >= ZT622_D_SIZE;
}

} // namespace

// Three early results: another type, an unreadable record or a program fault leaves the row
// unmarked, while a controller that is not ok gets every cell disabled. That last case is settled
// before the record is looked at, so the record may then be null.
col_watering_row ColWateringRow(int type, bool ok, const uint8_t *record, size_t size)
{
    col_watering_row row;
    if (type != kColGroupZT622)
        return row;
    if (!ok) {
        // Values of a controller out of reach are not current: the row is greyed, its texts
        // stay.
        for (col_group_cell &cell : row.cells)
            col_group_disable(cell);
        return row;
    }
    if (!col_group_readable(type, record, size) || zt62x_u32(record, ZT622_D_PROGRAM_FAULT) != 0)
        return row;
    col_group_cell &mode = row.cells[0], &section = row.cells[1], &time = row.cells[2],
                   &water = row.cells[3], &progress = row.cells[4], &pump = row.cells[5];
    // The pump cell depends only on the pump fields, so it is filled even when watering is not
    // configured or not running.
    if (zt62x_u8(record, ZT622_D_WATER_PUMP_PRESENT) != 0) {
        const bool on = zt62x_u8(record, ZT622_D_WATER_PUMP_ON) != 0;
        col_group_show(pump, on ? QStringLiteral("ON") : QStringLiteral("OFF"), on ? kColGroupShowGreen : kColGroupShowRed);
    } else {
        col_group_disable(pump);
    }
    const bool configured = zt62x_u8(record, ZT622_D_WATER_CAPABLE) != 0;
    const bool running = zt62x_u32(record, ZT622_D_WATER_PHASE) != 0;
    if (configured) {
        if (running)
            col_group_show(mode,
                           zt62x_u32(record, ZT622_D_WATER_MODE) != 0
                               ? QStringLiteral("PROGRAM")
                               : QString::fromUtf8(u8"RĘCZNY"),
                           kColGroupShowGreen);
        else
            col_group_show(mode, QStringLiteral("OFF"), kColGroupShowRed);
    } else {
        col_group_disable(mode);
    }
    if (configured && running) {
        // The section is stored from zero and shown from one: 0 appears as "1".
        col_group_show(section, QString::number(zt62x_u8(record, ZT622_D_WATER_SECTION) + 1u));
        const uint16_t amount = zt62x_u16(record, ZT622_D_WATER_DONE);
        // One amount field serves two columns. A type of 0 puts it under time, so 90 shows as "90"
        // there and water is disabled; any other type formats it for water and disables time.
        if (zt62x_u32(record, ZT622_D_WATER_AMOUNT_TYPE) != 0) {
            char buffer[FORMAT_BUFFER_SIZE];
            FormatFixedValue(buffer, amount, 2, "", 0);
            col_group_disable(time);
            col_group_show(water, QString::fromUtf8(buffer));
        } else {
            col_group_show(time, QString::number(amount));
            col_group_disable(water);
        }
        col_group_show(progress, QString::number(zt62x_u8(record, ZT622_D_WATER_PROGRESS)));
        return row;
    }
    col_group_disable(section);
    col_group_disable(time);
    col_group_disable(water);
    col_group_disable(progress);
    return row;
}

// Unlike ColWateringRow it accepts both types and has no unmarked result for them: a bad state, an
// unreadable record, a program fault or a missing request all disable the five cells.
col_floor_hum_row ColFloorHumRow(int type, bool ok, const uint8_t *record, size_t size)
{
    col_floor_hum_row row;
    if (type != kColGroupZT622 && type != kColGroupZT622S)
        return row;
    // The order matters: the readability test stops the chain before the two reads of the record.
    const bool valid = ok && col_group_readable(type, record, size) &&
                       zt62x_u32(record, ZT622_D_PROGRAM_FAULT) == 0 &&
                       zt62x_u8(record, ZT622_D_FLOOR_HUM_REQUEST) != 0;
    if (!valid) {
        for (col_group_cell &cell : row.cells)
            col_group_disable(cell);
        return row;
    }
    col_group_show(row.cells[0], QString::number(zt62x_u8(record, ZT622_D_FLOOR_HUM_SET)));
    col_group_show(row.cells[1], QString::number(zt62x_u8(record, ZT622_D_FLOOR_HUM_SHARE)));
    col_group_show(row.cells[2], QString::number(zt62x_u8(record, ZT622_D_FLOOR_HUM_FULFILMENT)));
    // Both times share one cell: 30 and 90 give "30 - 90".
    col_group_show(row.cells[3], QStringLiteral("%1 - %2")
                                     .arg(zt62x_u32(record, ZT622_D_FLOOR_HUM_ON_TIME))
                                     .arg(zt62x_u32(record, ZT622_D_FLOOR_HUM_OFF_TIME)));
    const bool on = zt62x_u8(record, ZT622_D_FLOOR_HUM_VALVE) != 0;
    col_group_show(row.cells[4], on ? QStringLiteral("ON") : QStringLiteral("OFF"), on ? kColGroupShowGreen : kColGroupShowRed);
    return row;
}

// The rows of the site's watering and floor humidification group overviews without widgets:
// what each value cell of one controller's row shows, from the controller's current data (read
// through the ZT622 field list) and its state.
//
// A row whose values cannot be read keeps its texts: the cells of a controller that lost its
// communication are disabled (they keep their last texts), a ZT622S in the watering overview
// and a controller whose program is not usable keep what they show.
//
// Pure functions.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The controllers the overviews show (ZT622M, ZT622S).
inline constexpr int kColGroupZT622 = 55, kColGroupZT622S = 56;

// What one value cell does at a refresh.
struct col_group_cell {
    enum class act { keep, disable, show };
    act what = act::keep;
    QString text;
    // 0 the cell's normal look (yellow on black), 1 green on black, 2 red on black.
    int color = 0;
};

// The watering overview's cells: mode, section, time, water, progress, pump.
inline constexpr int kColWateringCells = 6;
struct col_watering_row {
    col_group_cell cells[kColWateringCells];
};
// record: the current data (null or short: nothing read); ok: the device state is OK.
// The water amount is a fixed-point value with two decimals in the client's number format.
col_watering_row ColWateringRow(int type, bool ok, const uint8_t *record, size_t size);

// The floor humidification overview's cells: set value, obtained, needs met, on-off time,
// state.
inline constexpr int kColFloorHumCells = 5;
struct col_floor_hum_row {
    col_group_cell cells[kColFloorHumCells];
};
col_floor_hum_row ColFloorHumRow(int type, bool ok, const uint8_t *record, size_t size);

// The device-type table that engine and desktop client share: every kind of device by the
// number alarm configurations, calibration marks, GPRS frames and the client's records carry,
// and by its type keyword. A type's number is written in its row, never taken from its position,
// so no insertion can shift the numbers of the others; numbers once given are never reused.
//
// A new type is one row at the end with the next free number. The build checks the rows: numbers
// from 1 ascending, none twice, every keyword given and none twice. Numbers without a row (56)
// are unassigned. The device-model table (records/device_records.cpp) takes its type numbers
// from here, and the engine's lookups by number and by keyword (devices/registry.h) read these
// rows. Constant; no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// One row.
typedef struct vqx_device_type_row_t {
    uint32_t number;     // the type number (1 and up)
    const char *keyword; // the type keyword the configuration names the device by
} vqx_device_type_row_t;

inline constexpr vqx_device_type_row_t vqx_device_types[] = {
    {1, "DOV2IDI"},
    {2, "GSM"},
    {3, "K480"},
    {4, "ZT230"},
    {5, "ZT236"},
    {6, "ZT310"},
    {7, "ZT412D"},
    {8, "ZT414_K480"},
    {9, "ZT418_K480"},
    {10, "ZT516"},
    {11, "ZT522"},
    {12, "ZT643_K480"},
    {13, "ZT643"},
    {14, "ZT652"},
    {15, "ZT652A"},
    {16, "ZT652AT"},
    {17, "ZT652T"},
    {18, "ZT652E"},
    {19, "ZT654"},
    {20, "ZT658"},
    {21, "ZT658T"},
    {22, "ZT661"},
    {23, "ZT663"},
    {24, "ZT686"},
    {25, "ZT691-K480"},
    {26, "ZT695"},
    {27, "ZT698"},
    {28, "ZT820-K480"},
    {29, "ZT824-K480"},
    {30, "ZT940"},
    {31, "ZT941"},
    {32, "ZT944"},
    {33, "ZT946"},
    {34, "ZT948"},
    {35, "ZT949"},
    {36, "ZT952-K480"},
    {37, "ZT416"},
    {38, "ZT418"},
    {39, "ZT420"},
    {40, "ZT424"},
    {41, "ZT426"},
    {42, "ZT428"},
    {43, "ZT432"},
    {44, "ZT434"},
    {45, "ZT436"},
    {46, "ZT438"},
    {47, "ZT681"},
    {48, "ZT684"},
    {49, "ZT691"},
    {50, "ZT620A"},
    {51, "ZT620B"},
    {52, "ZT620C"},
    {53, "ZT620D"},
    {54, "ZT620E"},
    {55, "ZT622"},
    {56, "ZT622S"},
    {57, "ZT624"},
    {58, "ZT626"},
    {59, "I7188E"},
    {60, "MODBUS_UNIVERSAL"},
    {61, "PLANET_ICA102"},
    {62, "ZT645"},
    {63, "ZT647"},
    {64, "ZT647GPRS"},
    {65, "ZT674"},
    {66, "ADAM4017"},
    {67, "MPP04"},
    {68, "SEMLDA"},
    {69, "PCC50"},
    {70, "ZT702SER"},
    {71, "ZT820"},
    {72, "ZT821"},
    {73, "ZT824"},
    {74, "ZT826"},
    {75, "GPS"},
    {76, "ASC105"},
    {77, "CUMULATIVE"},
    {78, "VIV2UDO"},
    {79, "SR50A"},
    {80, "ZT667"},
    {81, "DWK"},
    {82, "CS450"},
    {83, "ZT702"},
    {84, "WXT520"},
    {85, "ODE2"},
    {86, "CAL_AERO"},
    {87, "ZT548SER"},
    {88, "ZT827"},
    {89, "CO2A"},
    {90, "ZT512"},
    {91, "MA500"},
    {92, "MML16R"},
    {93, "ZT514"},
    {94, "ZT140"},
    {95, "ZT145"},
    {96, "VQA"},
    {97, "ZT527"},
    {98, "DEPOT-LOGGER"},
    {99, "ZT529"},
    {100, "ZT704SER"},
    {101, "ZT704"},
    {102, "VOYAGE-LOGGER-B"},
    {103, "MEMMERT"},
    {104, "ZT643v3"},
    {105, "RX-K31"},
    {106, "RX-K32"},
    {107, "ZT640"},
    {108, "ZT693"},
    {109, "ZT665"},
    {110, "ZT505"},
    {111, "CARGO-LOGGER"},
    {112, "ZT952"},
    {113, "CAMERA"},
    {114, "HERACELL240"},
    {115, "WSH"},
    {116, "ZT656"},
    {117, "FLOW"},
    {118, "ZT318"},
    {119, "ZT633"},
    {120, "BACNET"},
    {121, "ZT672"},
    {122, "CPOWER50"},
};

inline constexpr size_t vqx_device_type_count = std::size(vqx_device_types);

// Whether two keywords are equal (exact, case-sensitive); usable at compile time.
constexpr bool vqx_device_type_keyword_equal(const char *a, const char *b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Whether rows make a type table: numbers from 1 strictly ascending (so none is given twice),
// every keyword present, non-empty and unlike every other row's.
constexpr bool vqx_device_type_rows_valid(const vqx_device_type_row_t *rows, size_t count) {
    uint32_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].number <= last || rows[i].keyword == nullptr || rows[i].keyword[0] == '\0')
            return false;
        last = rows[i].number;
        for (size_t j = 0; j < i; ++j)
            if (vqx_device_type_keyword_equal(rows[i].keyword, rows[j].keyword)) return false;
    }
    return true;
}

static_assert(vqx_device_type_rows_valid(vqx_device_types, vqx_device_type_count),
              "device types: numbers ascend from 1 without repeats, keywords are unique");

// The highest type number given.
inline constexpr uint32_t vqx_device_type_max = vqx_device_types[vqx_device_type_count - 1].number;

// The number of a keyword (exact), 0 when no row has it; usable at compile time.
constexpr uint32_t vqx_device_type_find(const char *keyword) {
    if (keyword == nullptr) return 0;
    for (const vqx_device_type_row_t &row : vqx_device_types)
        if (vqx_device_type_keyword_equal(row.keyword, keyword)) return row.number;
    return 0;
}

// The number of a keyword written in code: a keyword the table does not have stops the build.
consteval uint32_t vqx_device_type_of(const char *keyword) {
    uint32_t number = vqx_device_type_find(keyword);
    if (number == 0) throw "no device type has this keyword";
    return number;
}

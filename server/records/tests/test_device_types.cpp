// The device-type table: the build's check of its rows (a table of row sets it must accept or
// refuse), the numbers every keyword has had since the numbers were first written down, and
// the lookups by keyword.
#include "records/device_types.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct rows_case {
    const char *what;
    vqx_device_type_row_t rows[3];
    size_t count;
    bool valid;
};

constexpr rows_case kRowCases[] = {
    {"ascending with gaps", {{1, "A"}, {3, "B"}, {7, "C"}}, 3, true},
    {"a number out of order", {{1, "A"}, {5, "B"}, {4, "C"}}, 3, false},
    {"a number twice", {{1, "A"}, {2, "B"}, {2, "C"}}, 3, false},
    {"number 0", {{0, "A"}, {1, "B"}}, 2, false},
    {"a keyword twice", {{1, "A"}, {2, "B"}, {3, "A"}}, 3, false},
    {"keywords that differ in case only", {{1, "ZT643v3"}, {2, "ZT643V3"}}, 2, true},
    {"a keyword that begins another", {{1, "ZT652A"}, {2, "ZT652"}}, 2, true},
    {"a row without keyword", {{1, "A"}, {2, nullptr}}, 2, false},
    {"an empty keyword", {{1, ""}}, 1, false},
};

constexpr bool row_cases_hold() {
    for (const rows_case &c : kRowCases)
        if (vqx_device_type_rows_valid(c.rows, c.count) != c.valid) return false;
    return true;
}

// The check the build makes of the table refuses what it must, at compile time as well.
static_assert(row_cases_hold());

TEST(DeviceTypes, RowCheckRefusesShiftedOrRepeatedRows) {
    for (const rows_case &c : kRowCases)
        EXPECT_EQ(vqx_device_type_rows_valid(c.rows, c.count), c.valid) << c.what;
}

// Every type's number as the table held it when its numbers were written into the rows
// (generated once from the positional table that came before): these numbers are on the wire,
// in stored calibration marks and alarm configurations, so they never change. Numbers up to
// the last one here without a row (56) stay unassigned; new types come after 122.
struct golden_type {
    uint32_t number;
    const char *keyword;
};

// clang-format off
const golden_type kGoldenTypes[] = {
    {1, "DOV2IDI"}, {2, "GSM"}, {3, "K480"}, {4, "ZT230"}, {5, "ZT236"}, {6, "ZT310"},
    {7, "ZT412D"}, {8, "ZT414_K480"}, {9, "ZT418_K480"}, {10, "ZT516"}, {11, "ZT522"},
    {12, "ZT643_K480"}, {13, "ZT643"}, {14, "ZT652"}, {15, "ZT652A"}, {16, "ZT652AT"},
    {17, "ZT652T"}, {18, "ZT652E"}, {19, "ZT654"}, {20, "ZT658"}, {21, "ZT658T"}, {22, "ZT661"},
    {23, "ZT663"}, {24, "ZT686"}, {25, "ZT691-K480"}, {26, "ZT695"}, {27, "ZT698"},
    {28, "ZT820-K480"}, {29, "ZT824-K480"}, {30, "ZT940"}, {31, "ZT941"}, {32, "ZT944"},
    {33, "ZT946"}, {34, "ZT948"}, {35, "ZT949"}, {36, "ZT952-K480"}, {37, "ZT416"}, {38, "ZT418"},
    {39, "ZT420"}, {40, "ZT424"}, {41, "ZT426"}, {42, "ZT428"}, {43, "ZT432"}, {44, "ZT434"},
    {45, "ZT436"}, {46, "ZT438"}, {47, "ZT681"}, {48, "ZT684"}, {49, "ZT691"}, {50, "ZT620A"},
    {51, "ZT620B"}, {52, "ZT620C"}, {53, "ZT620D"}, {54, "ZT620E"}, {55, "ZT622"}, {56, "ZT622S"}, {57, "ZT624"},
    {58, "ZT626"}, {59, "I7188E"}, {60, "MODBUS_UNIVERSAL"}, {61, "PLANET_ICA102"}, {62, "ZT645"},
    {63, "ZT647"}, {64, "ZT647GPRS"}, {65, "ZT674"}, {66, "ADAM4017"}, {67, "MPP04"},
    {68, "SEMLDA"}, {69, "PCC50"}, {70, "ZT702SER"}, {71, "ZT820"}, {72, "ZT821"}, {73, "ZT824"},
    {74, "ZT826"}, {75, "GPS"}, {76, "ASC105"}, {77, "CUMULATIVE"}, {78, "VIV2UDO"}, {79, "SR50A"},
    {80, "ZT667"}, {81, "DWK"}, {82, "CS450"}, {83, "ZT702"}, {84, "WXT520"}, {85, "ODE2"},
    {86, "CAL_AERO"}, {87, "ZT548SER"}, {88, "ZT827"}, {89, "CO2A"}, {90, "ZT512"}, {91, "MA500"},
    {92, "MML16R"}, {93, "ZT514"}, {94, "ZT140"}, {95, "ZT145"}, {96, "VQA"}, {97, "ZT527"},
    {98, "DEPOT-LOGGER"}, {99, "ZT529"}, {100, "ZT704SER"}, {101, "ZT704"},
    {102, "VOYAGE-LOGGER-B"}, {103, "MEMMERT"}, {104, "ZT643v3"}, {105, "RX-K31"}, {106, "RX-K32"},
    {107, "ZT640"}, {108, "ZT693"}, {109, "ZT665"}, {110, "ZT505"}, {111, "CARGO-LOGGER"},
    {112, "ZT952"}, {113, "CAMERA"}, {114, "HERACELL240"}, {115, "WSH"}, {116, "ZT656"},
    {117, "FLOW"}, {118, "ZT318"}, {119, "ZT633"}, {120, "BACNET"}, {121, "ZT672"},
    {122, "CPOWER50"},
};
// clang-format on

TEST(DeviceTypes, EveryKeywordKeepsItsNumber) {
    std::set<uint32_t> golden_numbers;
    for (const golden_type &g : kGoldenTypes) {
        EXPECT_EQ(vqx_device_type_find(g.keyword), g.number) << g.keyword;
        golden_numbers.insert(g.number);
    }
    const uint32_t last_golden = kGoldenTypes[std::size(kGoldenTypes) - 1].number;
    size_t old_rows = 0;
    for (const vqx_device_type_row_t &row : vqx_device_types) {
        if (row.number > last_golden) continue; // a type added since
        ++old_rows;
        EXPECT_TRUE(golden_numbers.count(row.number) != 0)
            << row.number << " " << row.keyword << " took an unassigned number";
    }
    EXPECT_EQ(old_rows, std::size(kGoldenTypes));
    EXPECT_EQ(vqx_device_types[0].number, 1u);
    EXPECT_GE(vqx_device_type_max, last_golden);
}

TEST(DeviceTypes, KeywordLookupIsExact) {
    struct find_case {
        const char *keyword;
        uint32_t number;
    };
    const find_case cases[] = {
        {"ZT652", 14}, {"ZT652A", 15},     {"ZT652AT", 16}, {"ZT65", 0},       {"ZT652AX", 0},
        {"zt652", 0},  {"ZT643v3", 104},   {"ZT643V3", 0},  {"", 0},           {nullptr, 0},
        {"ZT691", 49}, {"ZT691-K480", 25}, {"K480", 3},     {"CPOWER50", 122},
    };
    for (const find_case &c : cases)
        EXPECT_EQ(vqx_device_type_find(c.keyword), c.number) << (c.keyword ? c.keyword : "NULL");
    static_assert(vqx_device_type_of("ZT652AT") == 16);
}

} // namespace

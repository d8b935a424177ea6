// The ZT622 set-up sheet (zt622_setup_sheet.h).
#include "climate/zt622_setup_sheet.h"

#include <QComboBox>
#include <QLabel>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "climate/climate_string_ids.h"
#include "controls/format.h"
#include "controls/ipv4_edit.h"
#include "device/device_generic.h"
#include "records/zt622_layout.h"
#include "ui/strings.h"
#include "ui_zt622_setup_ac.h"
#include "ui_zt622_setup_bmp.h"
#include "ui_zt622_setup_col_water.h"
#include "ui_zt622_setup_gas.h"
#include "ui_zt622_setup_generic.h"
#include "ui_zt622_setup_hall.h"
#include "ui_zt622_setup_heat_pump.h"
#include "ui_zt622_setup_inputs.h"
#include "ui_zt622_setup_inputs_old.h"
#include "ui_zt622_setup_net.h"
#include "ui_zt622_setup_ocact.h"
#include "ui_zt622_setup_relays.h"
#include "ui_zt622_setup_vout.h"
#include "ui_zt622_setup_xio_inputs.h"
#include "ui_zt622_setup_xio_vout.h"

namespace zt622_setup {

// The bits are tested in order of priority: without 0x01 nothing else counts, then 0x02 beats
// 0x04, and 0x04 beats 0x10. So 0x05 gives 1, 0x11 gives 2, 0x03 gives 4 and a bare 0x01 gives 3.
// A mixed code such as 0x07 gives 4, which AuxExchangerCode turns into 0x03.
int AuxExchangerChoice(uint8_t code)
{
    if ((code & 0x01) == 0)
        return 0;
    if ((code & 0x02) != 0)
        return 4;
    if ((code & 0x04) != 0)
        return 1;
    if ((code & 0x10) != 0)
        return 2;
    return 3;
}

// Inverse of AuxExchangerChoice for the five choices: each table entry, decoded again, gives back
// its own position. A choice outside 0 to 4, such as -1 for no radio, yields 0x00.
uint8_t AuxExchangerCode(int choice)
{
    static constexpr uint8_t codes[] = {0x00, 0x05, 0x11, 0x01, 0x03};
    return choice >= 0 && choice < 5 ? codes[choice] : 0x00;
}

// The meter radios: 0 FUJI, 1 TELAIRE, 2 EE80, 3 IGM, 4 TOVRAN 0-10 V, 5 K480 #1, 6 K480 #2,
// 7 other 0-10 V.
void MeterChoice(int32_t code, int *meter, int *calibration) { zt62x_co2_meter_choice(code, meter, calibration); }

int32_t MeterCode(int meter, int calibration) { return zt62x_co2_meter_code(meter, calibration); }

namespace {
// Each of these four lists holds the codes one kind of input may take, in the order of the items
// in its combo box. All start with 0, so item 0 is the switched-off input and also the fallback of
// InputItem.
constexpr uint8_t kPsychrometerCodes[] = {0, 1, 3};
constexpr uint8_t kAcCodes[] = {0, 5, 6, 9, 7, 13, 10, 12};
constexpr uint8_t kPlainCodes[] = {0, 10, 12};
constexpr uint8_t kAnemometerCodes[] = {0, 11, 10, 12};

// Codes 1 and 13 share one text: 1 occurs in the psychrometer list and 13 in the air-conditioning
// list. The text therefore cannot be turned back into a code; the item position has to be used.
// Codes without a case, the pair codes 2 and 4 among them, read as switched off.
QString InputText(uint8_t code)
{
    switch (code) {
    case 1:
    case 13:
        return QString::fromUtf8(u8"hala");
    case 3:
        return QString::fromUtf8(u8"dolot");
    case 5:
        return QString::fromUtf8(u8"nagrzewnica");
    case 6:
        return QString::fromUtf8(u8"chłodnica");
    case 7:
        return QString::fromUtf8(u8"nagrz./chł. wstępna na wlocie");
    case 9:
        return QString::fromUtf8(u8"chł.wst./dod.wym. w tunelu klim.");
    case 10:
        return QString::fromUtf8(u8"podłoże");
    case 11:
        return QString::fromUtf8(u8"anemometr");
    case 12:
        return QString::fromUtf8(u8"dodatkowy");
    default:
        return QString::fromUtf8(u8"wyłączony");
    }
}

struct function_entry {
    const char8_t *text;
    // The lowest device version for which the function is offered.
    int32_t version;
};
// The position in this table is the code stored in the record, so an entry inserted or moved would
// change the meaning of saved settings. The versions must also never fall from one entry to the
// next, because FunctionCount relies on it. Positions 22 to 29 hold the opening and closing
// functions of the four open-close actuators in pairs.
constexpr function_entry kRelayFunctions[] = {
    {u8"wyłączony", 0}, {u8"nawilżanie", 0}, {u8"osuszanie", 0}, {u8"nagrzewnica", 0},
    {u8"chłodnica", 0}, {u8"nagrz./chł. wstępna na wlocie", 0},
    {u8"chł.wst./dod.wym. w tunelu klim.", 0}, {u8"para", 0}, {u8"światło", 0}, {u8"alarm", 0},
    {u8"pomiar CO2/O2 - hala", 0}, {u8"pomiar CO2/O2 - zewn.", 0}, {u8"pompa obiegowa grz.", 0},
    {u8"pompa ciepła - grz.", 0}, {u8"pompa ciepła - chł.", 0}, {u8"pompa obiegowa nagrz.wst.", 7},
    {u8"dopływ pow. z rekuperatora", 10}, {u8"dopływ pow. zewnętrznego", 20},
    {u8"pompa obiegowa chł.", 22}, {u8"chłodnica z podziałem mocy", 23},
    {u8"wentylacja główna", 23}, {u8"centralne nawilżanie posadzkowe", 24},
    {u8"siłownik otwórz-zamknij #1 - otwieranie", 26}, {u8"siłownik otwórz-zamknij #1 - zamykanie", 26},
    {u8"siłownik otwórz-zamknij #2 - otwieranie", 26}, {u8"siłownik otwórz-zamknij #2 - zamykanie", 26},
    {u8"siłownik otwórz-zamknij #3 - otwieranie", 26}, {u8"siłownik otwórz-zamknij #3 - zamykanie", 26},
    {u8"siłownik otwórz-zamknij #4 - otwieranie", 26}, {u8"siłownik otwórz-zamknij #4 - zamykanie", 26},
    {u8"Centralne podlewanie - pompa wody", 27}, {u8"Centralne podlewanie - sekcja 1", 27},
    {u8"Centralne podlewanie - sekcja 2", 27}, {u8"Centralne podlewanie - sekcja 3", 27},
    {u8"Centralne podlewanie - sekcja 4", 27}, {u8"Włączenie wentylacji pow. progu", 33},
};
// Same rules as kRelayFunctions, but with separate codes: 8 is a light here neither in text nor in
// use, it is the outside air supply. The 20 entries fit the six bits that VoutWord reserves for a
// function.
constexpr function_entry kOutputFunctions[] = {
    {u8"wyłączony", 0}, {u8"nawilżanie", 0}, {u8"osuszanie", 0}, {u8"nagrzewnica", 0},
    {u8"chłodnica", 0}, {u8"nagrz./chł. wstępna na wlocie", 0},
    {u8"chł.wst./dod.wym. w tunelu klim.", 0}, {u8"para", 0}, {u8"dopływ powietrza zewn.", 0},
    {u8"wentylacja główna", 0}, {u8"wentylacja wyciągowa", 0}, {u8"dod.dopływ św.pow.", 0},
    {u8"pompa obiegowa grz.", 0}, {u8"wentylacja zbiorcza", 6}, {u8"pompa obiegowa nagrz.wst.", 7},
    {u8"nawilżanie parowe", 12}, {u8"nawilżanie posadzkowe", 20}, {u8"pompa obiegowa chł.", 22},
    {u8"chłodnica z podziałem mocy", 23}, {u8"dopływ powietrza recyrk.", 28},
};

// Counts the entries a version offers. The callers use the count as the length of a list starting
// at code 0, which is right only because the entries are sorted by version. For the relays,
// version 20 gives 18, so codes 0 to 17 are offered.
template <size_t N> int FunctionCount(const function_entry (&list)[N], int32_t version)
{
    int n = 0;
    for (const function_entry &f : list)
        if (f.version <= version)
            ++n;
    return n;
}
} // namespace

// StoreInputs and SetupInputLists both go through this function, which keeps the combo box items
// and the stored codes in step.
std::span<const uint8_t> InputCodes(input_kind kind)
{
    switch (kind) {
    case input_kind::psychrometer:
        return kPsychrometerCodes;
    case input_kind::ac:
        return kAcCodes;
    case input_kind::anemometer:
        return kAnemometerCodes;
    case input_kind::plain:
        break;
    }
    return kPlainCodes;
}

// For an air-conditioning input, code 7 is found at item 4. A code the kind does not list, such as
// 7 on a plain input, falls back to item 0.
int InputItem(input_kind kind, uint8_t code)
{
    const std::span<const uint8_t> codes = InputCodes(kind);
    const auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? 0 : int(it - codes.begin());
}

// A psychrometer takes two neighbouring inputs. The second one gets its own code, derived from the
// first: 1 goes with 2, 3 goes with 4, and anything else switches the second input off as well.
uint8_t PairCode(uint8_t psychrometer)
{
    return psychrometer == 1 ? 2 : psychrometer == 3 ? 4 : 0;
}

int RelayFunctionCount(int32_t version) { return FunctionCount(kRelayFunctions, version); }
int OutputFunctionCount(int32_t version) { return FunctionCount(kOutputFunctions, version); }

// Returns an empty string for a code outside the table, so a stray code cannot index past its end.
QString RelayFunctionText(int code)
{
    return code >= 0 && code < int(std::size(kRelayFunctions)) ? QString::fromUtf8(kRelayFunctions[code].text)
                                                               : QString();
}

QString OutputFunctionText(int code)
{
    return code >= 0 && code < int(std::size(kOutputFunctions)) ? QString::fromUtf8(kOutputFunctions[code].text)
                                                                : QString();
}

// Packs one output's settings: bits 0-5 hold the function, 0x40 is set when feedback is off, and
// 0x80 marks the 2-10 range. Function 9 with feedback and 2-10 gives 0x89; function 3 without
// feedback on 0-10 gives 0x43. The feedback bit is inverted, so a word of 0 means feedback on.
int32_t VoutWord(int function, bool feedback, bool range_2_10)
{
    return (function & 0x3F) | (feedback ? 0 : 0x40) | (range_2_10 ? 0x80 : 0);
}

// The result is the relay's number counted from 1, leaving 0 free for "none". With the relays {0,
// 22, 22} and function 22 it is 2, since the first match wins.
int FirstRelayWith(std::span<const int32_t> relays, int32_t function)
{
    for (size_t i = 0; i < relays.size(); ++i)
        if (relays[i] == function)
            return int(i) + 1;
    return 0;
}

// An actuator with function 0 is off and needs no relays. Each other one must have a relay for
// opening as well as one for closing; a single missing relay makes the result true.
bool ActuatorsLackRelays(std::span<const int32_t> actuators, std::span<const int32_t> relays)
{
    for (size_t k = 0; k < actuators.size(); ++k)
        if (actuators[k] != 0 && (FirstRelayWith(relays, OpenRelayFunction(int(k))) == 0 ||
                                  FirstRelayWith(relays, CloseRelayFunction(int(k))) == 0))
            return true;
    return false;
}

// The rise must be strict: 10, 20, 20 fails on the equal pair. A list with fewer than two speeds
// passes, as there is nothing to compare.
bool SpeedsRise(std::span<const int32_t> speeds)
{
    for (size_t i = 1; i < speeds.size(); ++i)
        if (speeds[i] <= speeds[i - 1])
            return false;
    return true;
}

namespace {
using T = zt62x_type;

// The row tables tie a control id to its field in the record. Ids are unique only within a page:
// 1291 is the exchanger power in kAcRows and the barometer range in kInputsRows. A row is
// therefore meaningful only together with the page it belongs to.
constexpr zt62x_row kGenericRows[] = {
    {1287, ZT622_S_LOG_PERIOD, T::u16, 0, 1, 3600},
    {1288, ZT622_S_COLLECTIVE_FAN_CONTROLLER, T::u8, 0, 0, 99},
};
constexpr zt62x_row kNetRows[] = {
    {3157, ZT622_S_IPV6_PREFIX_LENGTH, T::u8, 0, 0, 128},
    {3163, ZT622_S_SYSLOG_PORT, T::u16, 0, 0, 65535},
};
constexpr zt62x_row kAcRows[] = {
    {1291, ZT622_S_AUX_EXCHANGER_POWER, T::u8, 0, 0, 100},
    {1294, ZT622_S_COOLING_LOWER_THRESHOLD, T::i16, 1, -400, 1000, 20},
    {1295, ZT622_S_HEATING_UPPER_THRESHOLD, T::i16, 1, -400, 1000, 20},
    {1292, ZT622_S_PRECOOLER_ON_DEVIATION, T::u8, 1, 0, 100},
    {1293, ZT622_S_MAIN_COOLER_DELAY_DEVIATION, T::u8, 1, 0, 100},
    {1296, ZT622_S_FLOOR_HUMID_POWER, T::u8, 0, 0, 100, 20},
};
constexpr zt62x_row kInputsRows[] = {
    {1291, ZT622_S_BAROMETER_RANGE, T::i16, 1, 0, 10000, 32},
    {1289, ZT622_S_RH_AVERAGING, T::u16, 0, 0, 1200, 9},
    {1290, ZT622_S_T_AVERAGING, T::u8, 0, 0, 30, 9},
};
// The same two averaging fields as in kInputsRows. Only one of the two measuring pages may store
// them, which PageTakesPart sees to.
constexpr zt62x_row kInputsOldRows[] = {
    {1289, ZT622_S_RH_AVERAGING, T::u16, 0, 0, 1200, 9},
    {1290, ZT622_S_T_AVERAGING, T::u8, 0, 0, 30, 9},
};
constexpr zt62x_row kRelaysRows[] = {
    {1194, ZT622_S_PWM_PERIOD_HUMIDIFIER, T::u16, 0, 10, 60000},
    {1204, ZT622_S_PWM_PERIOD_DRIER, T::u16, 0, 10, 60000},
    {1205, ZT622_S_PWM_PERIOD_HEATER, T::u16, 0, 10, 60000},
    {1206, ZT622_S_PWM_PERIOD_COOLER, T::u16, 0, 10, 60000},
    {1207, ZT622_S_PWM_PERIOD_STEAM, T::u16, 0, 10, 60000},
    {1208, ZT622_S_PWM_PERIOD_PREHEAT, T::u16, 0, 10, 60000},
    {2580, ZT622_S_PWM_PERIOD_AUX_EXCHANGER, T::u16, 0, 10, 60000},
    {1871, ZT622_S_PWM_PERIOD_FAN, T::u16, 0, 10, 60000},
    {3736, ZT622_S_COMPRESSOR_MIN_TIME, T::u16, 0, 1, 60000},
};

// An analog output row's controls.
struct vout_ids {
    // A feedback id of 0 means that the row has no feedback check box; Fill, Store and
    // OnInitDialog test for it before touching the control.
    unsigned list, range_0_10, range_2_10, min, max, backlash, feedback;
};
// Shared by the built-in outputs, which use all ten rows, and the extension module's page, which
// uses the first eight. Only the last two rows lack feedback, so the module's page does not meet a
// 0.
constexpr vout_ids kVoutIds[10] = {
    {1246, 1247, 1248, 3083, 3084, 3103, 3494}, {1249, 1250, 1251, 3085, 3086, 3104, 3495},
    {1252, 1253, 1254, 3087, 3088, 3105, 3496}, {1255, 1256, 1257, 3089, 3090, 3106, 3497},
    {1258, 1259, 1260, 3091, 3092, 3107, 3498}, {1262, 1263, 1264, 3093, 3094, 3108, 3499},
    {1265, 1266, 1267, 3095, 3096, 3109, 3500}, {1268, 1269, 1270, 3097, 3098, 3110, 3501},
    {1271, 1272, 1273, 3099, 3100, 3111, 0},    {1274, 1275, 1276, 3101, 3102, 3112, 0},
};

// Builds three rows per output: minimum, maximum and backlash. The ranges are byte pairs and the
// backlashes single bytes, so output 3 uses range + 6, range + 7 and backlash + 3. N must not
// exceed the ten entries of kVoutIds.
template <size_t N> constexpr std::array<zt62x_row, 3 * N> VoutRows(uint32_t range, uint32_t backlash)
{
    std::array<zt62x_row, 3 * N> rows{};
    for (size_t r = 0; r < N; ++r) {
        rows[3 * r] = {kVoutIds[r].min, uint32_t(range + 2 * r), T::u8, 0, 0, 100, 9};
        rows[3 * r + 1] = {kVoutIds[r].max, uint32_t(range + 2 * r + 1), T::u8, 0, 0, 100, 9};
        rows[3 * r + 2] = {kVoutIds[r].backlash, uint32_t(backlash + r), T::u8, 0, 0, 100, 28};
    }
    return rows;
}
constexpr auto kVoutRows = VoutRows<10>(ZT622_S_VOUT_RANGE, ZT622_S_VOUT_BACKLASH);
constexpr auto kXioVoutRows = VoutRows<8>(ZT622_S_XIO_VOUT_RANGE, ZT622_S_XIO_VOUT_BACKLASH);

// The position in these three arrays is the actuator's index, counted from 0, and also the index
// given to OpenRelayFunction and CloseRelayFunction.
constexpr unsigned kOcLists[4] = {3770, 3771, 3772, 3773};
constexpr unsigned kOcOpen[4] = {3779, 3781, 3782, 3783};
constexpr unsigned kOcClose[4] = {3784, 3785, 3786, 3787};
// The travel times are 16-bit fields side by side, hence the step of 2.
constexpr zt62x_row kOcRows[] = {
    {3774, ZT622_S_OC_ACTUATOR_TIME, T::u16, 0, 0, 60000},
    {3775, ZT622_S_OC_ACTUATOR_TIME + 2, T::u16, 0, 0, 60000},
    {3776, ZT622_S_OC_ACTUATOR_TIME + 4, T::u16, 0, 0, 60000},
    {3777, ZT622_S_OC_ACTUATOR_TIME + 6, T::u16, 0, 0, 60000},
};

// The bus actuators: entry 0 the PP actuator, 1..8 the MP ones.
constexpr unsigned kBusLists[9] = {2548, 2550, 2558, 2559, 2560, 2561, 2562, 2563, 2564};
// Only the ids of the minimum edits are listed; the maximum is the next id, and both BusRows and
// UpdateEnabling rely on that. Entry 0 has the last id pair, 3099 and 3100, and the others start
// at 3083.
constexpr unsigned kBusMin[9] = {3099, 3083, 3085, 3087, 3089, 3091, 3093, 3095, 3097};
// Entry j takes two rows and two bytes: entry 2 gets the edits 3085 and 3086 at offsets 4 and 5 of
// the range table.
constexpr std::array<zt62x_row, 18> BusRows()
{
    std::array<zt62x_row, 18> rows{};
    for (uint32_t j = 0; j < 9; ++j) {
        rows[2 * j] = {kBusMin[j], ZT622_S_BUS_ACTUATOR_RANGE + 2 * j, T::u8, 0, 0, 100, 9};
        rows[2 * j + 1] = {kBusMin[j] + 1, ZT622_S_BUS_ACTUATOR_RANGE + 2 * j + 1, T::u8, 0, 0, 100, 9};
    }
    return rows;
}
constexpr auto kBusRows = BusRows();

constexpr zt62x_row kGasRows[] = {
    {1212, ZT622_S_CO2_SOURCE, T::u8, 0, 1, 99},
    {1213, ZT622_S_CO2_MEASURE_TIME, T::u16, 0, 0, 60000},
    {1214, ZT622_S_CO2_EXT_SOURCE, T::u8, 0, 0, 99},
};

// The order is that of the speeds in the record and the order in which OnApply demands that they
// rise. The first id stands apart from the rest, so the ids cannot be computed.
constexpr unsigned kSpeedEdits[10] = {2582, 2587, 2588, 2589, 2590, 2591, 2592, 2593, 2594, 2595};
// The ten speeds fill rows 0 to 9 as consecutive 16-bit fields, and three single values follow.
// The array size of 13 has to change along with the rows.
constexpr std::array<zt62x_row, 13> HallRows()
{
    std::array<zt62x_row, 13> rows{};
    for (uint32_t k = 0; k < 10; ++k)
        rows[k] = {kSpeedEdits[k], ZT622_S_AIR_SPEED + 2 * k, T::u16, 2, 0, 10000};
    rows[10] = {2583, ZT622_S_AIR_INLET_AREA, T::u16, 3, 0, 10000};
    // The low byte of the 16-bit field (the store writes the whole field: EvaporationStored).
    rows[11] = {2596, ZT622_S_EVAPORATION_EFFICIENCY, T::u8, 0, 0, 100};
    rows[12] = {2597, ZT622_S_CROP_SIZE, T::u16, 0, 0, 30000};
    return rows;
}
constexpr auto kHallRows = HallRows();

constexpr zt62x_row kHeatPumpRows[] = {
    {1288, ZT622_S_HEAT_PUMP_T_DEVIATION, T::i16, 1, 0, 999},
    {1289, ZT622_S_HEAT_PUMP_DURATION, T::u16, 0, 0, 30000},
};

// A watering section's controls; its entry is 16 bytes at ZT622_S_WATERING_SECTION + 16 k.
struct section_ids {
    unsigned check, area, by_time, by_water, time, water;
};
// The position is the section's index k. All code that handles the sections takes both the
// controls and the offset from it, so the order must match the record.
constexpr section_ids kSections[4] = {
    {2532, 3793, 3796, 3797, 3795, 3798}, {2533, 3799, 3801, 3802, 3800, 3803},
    {2534, 3804, 3806, 3807, 3805, 3808}, {2535, 3809, 3811, 3812, 3810, 3813},
};
// Byte offsets inside one section entry. The criterion is a 32-bit value at 4 to 7, and area, time
// and water follow as 16-bit values.
constexpr uint32_t kSectionEnabled = 0, kSectionCriterion = 4, kSectionArea = 8, kSectionTime = 10,
                   kSectionWater = 12;
// Row 0 is the common start delay, and section k fills rows 1 + 3 k to 3 + 3 k. Section 2 starts
// at byte 32 and puts its area at 40, its time at 42 and its water at 44 in rows 7, 8 and 9.
constexpr std::array<zt62x_row, 13> ColWaterRows()
{
    std::array<zt62x_row, 13> rows{};
    rows[0] = {3794, ZT622_S_WATERING_START_DELAY, T::u16, 0, 0, 60000};
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t at = ZT622_S_WATERING_SECTION + 16 * k;
        rows[1 + 3 * k] = {kSections[k].area, at + kSectionArea, T::u16, 0, 0, 10000};
        rows[2 + 3 * k] = {kSections[k].time, at + kSectionTime, T::u16, 0, 0, 60000};
        rows[3 + 3 * k] = {kSections[k].water, at + kSectionWater, T::u16, 2, 0, 50000};
    }
    return rows;
}
constexpr auto kColWaterRows = ColWaterRows();
} // namespace

// Gives the shared Fill and Store of the page base their table. A new page with value edits needs
// a case here, or its edits are neither loaded nor saved by the base.
std::span<const zt62x_row> Rows(int page)
{
    switch (page) {
    case CDialogZT622Setup::PAGE_GENERIC:
        return kGenericRows;
    case CDialogZT622Setup::PAGE_NET:
        return kNetRows;
    case CDialogZT622Setup::PAGE_AC:
        return kAcRows;
    case CDialogZT622Setup::PAGE_INPUTS:
        return kInputsRows;
    case CDialogZT622Setup::PAGE_INPUTS_OLD:
        return kInputsOldRows;
    case CDialogZT622Setup::PAGE_RELAYS:
        return kRelaysRows;
    case CDialogZT622Setup::PAGE_VOUT:
        return kVoutRows;
    case CDialogZT622Setup::PAGE_XIO_VOUT:
        return kXioVoutRows;
    case CDialogZT622Setup::PAGE_OC_ACT:
        return kOcRows;
    case CDialogZT622Setup::PAGE_BMP:
        return kBusRows;
    case CDialogZT622Setup::PAGE_GAS:
        return kGasRows;
    case CDialogZT622Setup::PAGE_HALL:
        return kHallRows;
    case CDialogZT622Setup::PAGE_HEAT_PUMP:
        return kHeatPumpRows;
    case CDialogZT622Setup::PAGE_COL_WATER:
        return kColWaterRows;
    // A page without a table, such as PAGE_XIO_INPUTS, gets an empty span.
    default:
        return {};
    }
}

} // namespace zt622_setup

namespace zs = zt622_setup;
using namespace zt622_setup;

namespace {

// Bits of the 64-bit option word.
bool Flag(const uint8_t *r, unsigned bit) { return zt62x_bit(r, ZT622_S_FLAGS, bit); }
// The helper takes the word as two 32-bit halves, low mask first. Bit 36 becomes bit 4 of the high
// half. The split is needed because shifting a 32-bit value by 32 or more is undefined in C++.
void SetFlag(uint8_t *r, unsigned bit, bool on)
{
    if (bit < 32)
        SetFlagBits64(r, ZT622_S_FLAGS, 1u << bit, 0, on);
    else
        SetFlagBits64(r, ZT622_S_FLAGS, 0, 1u << (bit - 32), on);
}
bool Bit32(const uint8_t *r, uint32_t at, unsigned bit) { return ((zt62x_u32(r, at) >> bit) & 1u) != 0; }
// Changes one bit and writes the others back as they were, which matters because several inputs,
// and even two pages, share one word. The bit must be below 32.
void SetBit32(uint8_t *r, uint32_t at, unsigned bit, bool on)
{
    const uint32_t v = zt62x_u32(r, at);
    zt62x_put_u32(r, at, on ? (v | (1u << bit)) : (v & ~(1u << bit)));
}

// A radio group's index into a 32-bit field (a byte's: zt62x_store_choice); with none chosen
// the field stays as it was.
void StoreChoiceI32(const CClimatePage &page, std::initializer_list<unsigned> ids, uint8_t *r, uint32_t at)
{
    const int i = page.RadioIndex(ids);
    if (i >= 0)
        zt62x_put_i32(r, at, i);
}

// A radio pair on one bit: index 1 when set (or index 0 when set, set_is_first).
void FillBitPair(CClimatePage &page, unsigned first, unsigned second, bool on, bool set_is_first = false)
{
    page.SetRadioIndex({first, second}, (on != set_is_first) ? 1 : 0);
}
// The bit from the pair; false with none chosen (then keep tells to leave the bit).
bool PairBit(const CClimatePage &page, unsigned first, unsigned second, bool set_is_first, bool *keep)
{
    const int i = page.RadioIndex({first, second});
    *keep = i < 0;
    return set_is_first ? i == 0 : i == 1;
}

QComboBox *List(const CClimatePage &page, unsigned id) { return page.Control<QComboBox>(id); }

// Item k gets the text of code k, so the current index can be stored directly as a code. On a list
// without a selection Qt selects the first item added, so item 0 ends up selected, not none.
void FillList(QComboBox *list, int count, QString (*text)(int))
{
    list->clear();
    for (int k = 0; k < count; ++k)
        list->addItem(text(k));
}

// A function code into its list: no item for a code the list does not offer.
void ShowCode(QComboBox *list, int32_t code)
{
    // Blocks the change signal, so loading a record does not run the pages' update slots once for
    // each row while the rest is still half loaded.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(code >= 0 && code < list->count() ? int(code) : -1);
}

// Addresses are kept with the most significant byte first: the bytes 192, 168, 0, 1 give
// 0xC0A80001. The casts come before the shifts because a byte of 128 or more, promoted to int,
// would be shifted into the sign bit.
uint32_t Be32(const uint8_t *r, uint32_t at)
{
    return uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 | r[at + 3];
}
void PutBe32(uint8_t *r, uint32_t at, uint32_t v)
{
    r[at] = uint8_t(v >> 24);
    r[at + 1] = uint8_t(v >> 16);
    r[at + 2] = uint8_t(v >> 8);
    r[at + 3] = uint8_t(v);
}

// Sixteen zero bytes stand for "no address" and are shown as blank text. ParseIPv6Address does the
// reverse, so an unset address survives loading and saving.
QString IPv6Text(const uint8_t *bytes)
{
    static constexpr uint8_t zero[16] = {};
    if (std::memcmp(bytes, zero, 16) == 0)
        return QString();
    char buffer[64];
    FormatIPv6Address(buffer, bytes, 255, false);
    return QString::fromLatin1(buffer);
}

} // namespace

// ---- Page base ------------------------------------------------------------------------------

CZT622SetupPage::CZT622SetupPage(unsigned template_id, int32_t version, int page, QWidget *parent)
    : CClimatePage(template_id, parent), version_(version), page_(page)
{
}

// Loads the plain value edits through the page's table. Derived pages call this first and then add
// the radios, checks and lists that the table does not cover.
void CZT622SetupPage::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, zs::Rows(page_), record, version_);
}

// The counterpart of Fill. It writes into a record that already holds data, so fields without a
// row or extra code in the derived page keep their values.
void CZT622SetupPage::Store(uint8_t *record) const
{
    zt62x_store_page(*this, zs::Rows(page_), record, version_);
}

// Enabling is judged relative to the page. An edit inside a disabled row widget counts as
// disabled, while a disabled window around the page makes no difference. When loading, every edit
// is exchanged, whatever its state.
void CZT622SetupPage::DoDataExchange(vqxw::data_exchange &dx)
{
    // A disabled edit keeps the value it was given: the user cannot correct it, so its limits
    // do not hold the page.
    for (CZT620ValueEdit *edit : findChildren<CZT620ValueEdit *>())
        if (!dx.saving() || edit->isEnabledTo(this))
            DDX_ValueEdit(dx, edit);
}

// ---- "Ogólne" -------------------------------------------------------------------------------

CDialogZT622SetupGeneric::CDialogZT622SetupGeneric(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_GENERIC, parent),
      form_(new Ui::CDialogZT622SetupGeneric)
{
    form_->setupUi(this);
}

CDialogZT622SetupGeneric::~CDialogZT622SetupGeneric() = default;

void CDialogZT622SetupGeneric::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    SetRadioIndex({2561, 2562}, zt62x_i32(r, ZT622_S_DISPLAY_LANGUAGE));
    SetRadioIndex({2558, 2559, 2560}, zt62x_i32(r, ZT622_S_DISPLAY_EXTRA));
    // The radios follow the bit: clear selects the first, set the second.
    SetRadioIndex({2575, 2576}, Flag(r, 27) ? 1 : 0);
}

void CDialogZT622SetupGeneric::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    StoreChoiceI32(*this, {2561, 2562}, r, ZT622_S_DISPLAY_LANGUAGE);
    StoreChoiceI32(*this, {2558, 2559, 2560}, r, ZT622_S_DISPLAY_EXTRA);
    const int range = RadioIndex({2575, 2576});
    // With neither radio chosen the bit is left alone, in line with what StoreChoiceI32 does for
    // the two fields above.
    if (range >= 0)
        SetFlag(r, 27, range != 0);
}

void CDialogZT622SetupGeneric::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // The additional display choices depend on the version: the first ones open at 3 and the radio
    // 2560 only at 18.
    EnableControls({2901, 2558, 2559}, version_ >= 3);
    EnableControls({2560}, version_ >= 18);
}

// ---- "Sieć" ---------------------------------------------------------------------------------

CDialogZT622SetupNet::CDialogZT622SetupNet(int32_t version, uint8_t *record, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_NET, parent), record_(record),
      form_(new Ui::CDialogZT622SetupNet)
{
    form_->setupUi(this);
}

CDialogZT622SetupNet::~CDialogZT622SetupNet() = default;

// Blank text is accepted and means "no address", stored as 16 zero bytes. Otherwise inet_pton
// decides: "::1" gives fifteen zero bytes and a 1.
bool CDialogZT622SetupNet::ParseIPv6Address(const QString &text, uint8_t out[16])
{
    const QByteArray trimmed = text.trimmed().toUtf8();
    if (trimmed.isEmpty()) {
        std::memset(out, 0, 16);
        return true;
    }
    // A NUL inside the text would end it early for inet_pton: such a text is no address.
    uint8_t bytes[16];
    if (trimmed.contains('\0') || inet_pton(AF_INET6, trimmed.constData(), bytes) != 1)
        return false;
    // The result is built in a local buffer and copied only on success, so a refused text leaves
    // the caller's field as it was.
    std::memcpy(out, bytes, 16);
    return true;
}

// In both radio groups index 0 is the choice with manually entered addresses, so only then do the
// address edits open. The two peer edits follow their own check boxes.
void CDialogZT622SetupNet::UpdateControls(CClimatePage &page)
{
    page.EnableControls({3180, 3181, 3182}, page.RadioIndex({3158, 3159, 3160}) == 0);
    page.EnableControls({3156, 3157, 3183}, page.RadioIndex({2385, 2387, 2393}) == 0);
    page.EnableControls({3184}, page.IsChecked(3161));
    page.EnableControls({3185}, page.IsChecked(3162));
}

// Reads straight from record_, the sheet's working copy, so that copy must be filled before this
// page is initialised. The controls get their values first; only then are the edits enabled to
// match and the click handlers attached.
void CDialogZT622SetupNet::OnInitDialog()
{
    const uint8_t *r = record_;
    const int32_t v4 = zt62x_i32(r, ZT622_S_IPV4_MODE);
    // Mode values other than 1 and 2 are shown as index 0.
    SetRadioIndex({3158, 3159, 3160}, v4 == 1 ? 1 : v4 == 2 ? 2 : 0);
    form_->id3180->SetAddress(Be32(r, ZT622_S_IPV4_ADDRESS));
    form_->id3181->SetAddress(Be32(r, ZT622_S_IPV4_NETMASK));
    form_->id3182->SetAddress(Be32(r, ZT622_S_IPV4_GATEWAY));
    const int32_t v6 = zt62x_i32(r, ZT622_S_IPV6_MODE);
    // Mode and radio index differ here: mode 0 is index 1, mode 2 is index 2, and the rest, 1
    // included, show as index 0. OnKillActive holds the reverse mapping, and the two must be
    // changed together.
    SetRadioIndex({2385, 2387, 2393}, v6 == 0 ? 1 : v6 == 2 ? 2 : 0);
    form_->id3156->setText(IPv6Text(r + ZT622_S_IPV6_ADDRESS));
    form_->id3183->setText(IPv6Text(r + ZT622_S_IPV6_ROUTER));
    zt62x_fill_page(*this, zs::Rows(page_), r, version_);
    // The record has no separate switch for the allowed peer: a nonzero address means the
    // restriction is on. The check box is derived from it, and OnKillActive writes zero when the
    // box is cleared.
    const uint32_t peer = Be32(r, ZT622_S_IPV4_ALLOWED_PEER);
    SetChecked(3161, peer != 0);
    form_->id3184->SetAddress(peer);
    const QString peer6 = IPv6Text(r + ZT622_S_IPV6_ALLOWED_PEER);
    SetChecked(3162, !peer6.isEmpty());
    form_->id3185->setText(peer6);
    form_->id3166->SetAddress(Be32(r, ZT622_S_SYSLOG_ADDRESS));
    CClimatePage::OnInitDialog();
    UpdateControls(*this);
    OnClicks({3158, 3159, 3160, 2385, 2387, 2393, 3161, 3162}, [this] { UpdateControls(*this); });
}

// Runs when the page is left and writes into the sheet's working copy; the caller's record changes
// only when the sheet's Store copies it out. Returning false keeps the user on the page. The
// values are validated first, so the GetValue calls below find checked edits.
bool CDialogZT622SetupNet::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    uint8_t *r = record_;
    StoreChoiceI32(*this, {3158, 3159, 3160}, r, ZT622_S_IPV4_MODE);
    const std::pair<vqxw::ipv4_edit *, uint32_t> addresses[] = {
        {form_->id3180, ZT622_S_IPV4_ADDRESS},
        {form_->id3181, ZT622_S_IPV4_NETMASK},
        {form_->id3182, ZT622_S_IPV4_GATEWAY},
    };
    // All three addresses must be complete whichever mode is chosen, as nothing here looks at the
    // mode radio.
    for (const auto &[edit, at] : addresses) {
        const vqxw::ipv4_value a = edit->Address();
        if (!a.valid || a.empty)
            return Refuse(vqxw::IDS_ZT622_SETUP_ADDRESSES);
        PutBe32(r, at, a.address);
    }
    if (!IsChecked(3161)) {
        zt62x_put_u32(r, ZT622_S_IPV4_ALLOWED_PEER, 0);
    } else {
        const vqxw::ipv4_value a = form_->id3184->Address();
        if (!a.valid || a.empty)
            return Refuse(vqxw::IDS_ZT622_SETUP_ADDRESSES);
        PutBe32(r, ZT622_S_IPV4_ALLOWED_PEER, a.address);
    }
    const int v6 = RadioIndex({2385, 2387, 2393});
    // Undoes the mapping of OnInitDialog: index 0 stores 1, index 1 stores 0 and index 2 stores 2.
    // With no radio chosen the field stays.
    if (v6 >= 0)
        zt62x_put_i32(r, ZT622_S_IPV6_MODE, v6 == 0 ? 1 : v6 == 1 ? 0 : 2);
    // The row's limit of 128 fits a byte, so the cast loses nothing; the port's limit of 65535
    // fits its 16 bits in the same way.
    zt62x_put_u8(r, ZT622_S_IPV6_PREFIX_LENGTH, uint8_t(Edit(3157)->GetValue()));
    if (!ParseIPv6Address(form_->id3156->text(), r + ZT622_S_IPV6_ADDRESS))
        return Refuse(vqxw::IDS_ZT622_SETUP_BAD_IPV6);
    if (!ParseIPv6Address(form_->id3183->text(), r + ZT622_S_IPV6_ROUTER))
        return Refuse(vqxw::IDS_ZT622_SETUP_BAD_ROUTER);
    if (!IsChecked(3162))
        std::memset(r + ZT622_S_IPV6_ALLOWED_PEER, 0, 16);
    else if (!ParseIPv6Address(form_->id3185->text(), r + ZT622_S_IPV6_ALLOWED_PEER))
        return Refuse(vqxw::IDS_ZT622_SETUP_BAD_PEER6);
    const vqxw::ipv4_value syslog = form_->id3166->Address();
    if (!syslog.valid || syslog.empty)
        return Refuse(vqxw::IDS_ZT622_SETUP_ADDRESSES);
    PutBe32(r, ZT622_S_SYSLOG_ADDRESS, syslog.address);
    zt62x_put_u16(r, ZT622_S_SYSLOG_PORT, uint16_t(Edit(3163)->GetValue()));
    return true;
}

// ---- "Klimatyzacja" -------------------------------------------------------------------------

CDialogZT622SetupAC::CDialogZT622SetupAC(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_AC, parent), form_(new Ui::CDialogZT622SetupAC)
{
    form_->setupUi(this);
}

CDialogZT622SetupAC::~CDialogZT622SetupAC() = default;

// The radio ids are not in numerical order: their order is that of the choices from
// AuxExchangerChoice, so 2573 is choice 1 and 2572 choice 2. Store and UpdateEnabling must list
// them in the same way.
void CDialogZT622SetupAC::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    SetRadioIndex({2571, 2573, 2572, 2574, 2575}, zs::AuxExchangerChoice(zt62x_u8(r, ZT622_S_AUX_EXCHANGER_MODE)));
    FillBitPair(*this, 1195, 1196, Flag(r, 29));
    SetChecked(1286, Flag(r, 16));
    FillBitPair(*this, 1193, 1194, Flag(r, 17));
    SetChecked(1287, Flag(r, 36));
}

// Radio groups are written only when something is chosen, while a check box always has a state and
// is always written.
void CDialogZT622SetupAC::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    const int aux = RadioIndex({2571, 2573, 2572, 2574, 2575});
    if (aux >= 0)
        zt62x_put_u8(r, ZT622_S_AUX_EXCHANGER_MODE, zs::AuxExchangerCode(aux));
    bool keep = false;
    bool on = PairBit(*this, 1195, 1196, false, &keep);
    // keep is set anew by each PairBit call, so it has to be tested before the next pair is read.
    if (!keep)
        SetFlag(r, 29, on);
    SetFlag(r, 16, IsChecked(1286));
    on = PairBit(*this, 1193, 1194, false, &keep);
    if (!keep)
        SetFlag(r, 17, on);
    SetFlag(r, 36, IsChecked(1287));
}

void CDialogZT622SetupAC::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    UpdateEnabling();
    // Only controls that UpdateEnabling reads need a handler, so 1286, 1193 and 1194 are absent;
    // 2575 is both read and enabled there.
    OnClicks({2571, 2572, 2573, 2574, 2575, 1195, 1196, 1287}, [this] { UpdateEnabling(); });
}

// Recomputes the whole state from the radios and the version, so it can run at any time and in any
// order of clicks.
void CDialogZT622SetupAC::UpdateEnabling()
{
    const int aux = RadioIndex({2571, 2573, 2572, 2574, 2575});
    const bool precooling = aux == 2;
    EnableControls({2575, 1287}, version_ >= 20);
    // The two thresholds belong to choice 4 alone, the one stored as 0x03.
    const bool thresholds = version_ >= 20 && aux == 4;
    form_->row1294->setEnabled(thresholds);
    form_->row1295->setEnabled(thresholds);
    EnableControls({1197}, precooling);
    EnableControls({1195, 1196}, precooling && version_ > 10);
    // The deviations need three things at once: precooling, a version above 10 and the second
    // radio of the pair. On version 10 precooling still enables 1197, but the pair and both
    // deviations stay disabled.
    const bool deviations = precooling && version_ > 10 && RadioIndex({1195, 1196}) == 1;
    form_->row1292->setEnabled(deviations);
    form_->row1293->setEnabled(deviations);
    form_->row1296->setEnabled(version_ >= 20 && IsChecked(1287));
}

// ---- Measuring inputs -----------------------------------------------------------------------

namespace {

using K = zs::input_kind;
// Each row gives the list, the TK and TN radios, the input's index and its kind. A psychrometer
// occupies its index and the next one, which is why the indexes go 0, 2, 4 and then by ones.
constexpr zt622_setup_input kInputs[] = {
    {3461, 2561, 3441, 0, K::psychrometer}, {3462, 2563, 3442, 2, K::psychrometer},
    {3463, 2564, 3443, 4, K::ac},           {3464, 2565, 3444, 5, K::ac},
    {3465, 2566, 3445, 6, K::ac},           {3466, 2567, 3446, 7, K::ac},
    {3467, 2568, 3447, 8, K::plain},        {3468, 2569, 3448, 9, K::plain},
    {3469, 2570, 3449, 10, K::plain},       {3470, 2571, 3450, 11, K::plain},
    {3471, 2572, 3451, 12, K::plain},       {3472, 2573, 3452, 13, K::plain},
    {3460, 2574, 3453, 14, K::plain},
};
// The radio ids repeat those of kInputs, since these are controls of another page. Inputs 4 to 7
// offer the anemometer list here in place of the air-conditioning one.
constexpr zt622_setup_input kXioInputs[] = {
    {3481, 2561, 3441, 0, K::psychrometer}, {3485, 2563, 3442, 2, K::psychrometer},
    {3477, 2564, 3443, 4, K::anemometer},   {3482, 2565, 3444, 5, K::anemometer},
    {3483, 2566, 3445, 6, K::anemometer},   {3484, 2567, 3446, 7, K::anemometer},
    {3460, 2568, 3447, 8, K::plain},        {3469, 2569, 3448, 9, K::plain},
    {3470, 2570, 3449, 10, K::plain},       {3471, 2571, 3450, 11, K::plain},
    {3472, 2572, 3451, 12, K::plain},       {3473, 2573, 3452, 13, K::plain},
    {3474, 2574, 3453, 14, K::plain},       {3475, 2575, 3454, 15, K::plain},
};

// Adds the items in the order of InputCodes, which lets an item position serve as an index into
// the codes.
void SetupInputLists(CClimatePage &page, std::span<const zt622_setup_input> inputs)
{
    for (const zt622_setup_input &in : inputs) {
        QComboBox *list = List(page, in.list);
        list->clear();
        for (uint8_t code : zs::InputCodes(in.kind))
            list->addItem(zs::InputText(code));
    }
}

// A psychrometer is read from its first input only; the second is derived again on storing. The
// probe bit is inverted against the usual pairs: a set bit selects TK, the first radio.
void FillInputs(CClimatePage &page, std::span<const zt622_setup_input> inputs, const uint8_t *r, uint32_t modes,
                unsigned first_bit)
{
    for (const zt622_setup_input &in : inputs) {
        QComboBox *list = List(page, in.list);
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(zs::InputItem(in.kind, zt62x_u8(r, modes + uint32_t(in.input))));
        FillBitPair(page, in.tk, in.tn, Bit32(r, ZT622_S_PROBE_TYPE, first_bit + unsigned(in.input)), true);
    }
}

// Writes mode and probe type for each row. Item 2 of the psychrometer at input 2 is code 3, so
// input 2 gets 3 and input 3 gets 4, and both inputs get the same probe bit.
void StoreInputs(const CClimatePage &page, std::span<const zt622_setup_input> inputs, uint8_t *r, uint32_t modes,
                 unsigned first_bit)
{
    for (const zt622_setup_input &in : inputs) {
        const std::span<const uint8_t> codes = zs::InputCodes(in.kind);
        const int item = List(page, in.list)->currentIndex();
        // With no item selected the input is stored as switched off.
        const uint8_t code = item >= 0 && size_t(item) < codes.size() ? codes[size_t(item)] : 0;
        zt62x_put_u8(r, modes + uint32_t(in.input), code);
        if (in.kind == K::psychrometer)
            zt62x_put_u8(r, modes + uint32_t(in.input) + 1, zs::PairCode(code));
        bool keep = false;
        const bool tk = PairBit(page, in.tk, in.tn, true, &keep);
        // Only the probe type is skipped here; the mode has already been written above.
        if (keep)
            continue;
        SetBit32(r, ZT622_S_PROBE_TYPE, first_bit + unsigned(in.input), tk);
        if (in.kind == K::psychrometer)
            SetBit32(r, ZT622_S_PROBE_TYPE, first_bit + unsigned(in.input) + 1, tk);
    }
}

void EnableProbeTypes(CClimatePage &page, std::span<const zt622_setup_input> inputs, bool on)
{
    for (const zt622_setup_input &in : inputs)
        page.EnableControls({in.tk, in.tn}, on);
}

} // namespace

CDialogZT622SetupInputs::CDialogZT622SetupInputs(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_INPUTS, parent),
      form_(new Ui::CDialogZT622SetupInputs)
{
    form_->setupUi(this);
    // The lists are filled in the constructor because Fill selects items in them and would find
    // nothing to select in an empty list.
    SetupInputLists(*this, kInputs);
}

CDialogZT622SetupInputs::~CDialogZT622SetupInputs() = default;

void CDialogZT622SetupInputs::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    // The probe bits of these inputs start at bit 0 and reach bit 14; the extension page starts at
    // 15 and reaches 30. Both share the word ZT622_S_PROBE_TYPE without overlapping.
    FillInputs(*this, kInputs, r, ZT622_S_INPUT_MODE, 0);
    SetRadioIndex({2558, 2559, 2560, 2562}, zt62x_u8(r, ZT622_S_ANALOG_INPUT_MODE));
    SetChecked(2548, Bit32(r, ZT622_S_PROBE_CONFIG, 14));
    SetChecked(2547, Bit32(r, ZT622_S_PROBE_CONFIG, 15));
    // The bit is inverted: the box is ticked when bit 19 is clear. Store inverts it back.
    SetChecked(1292, !Flag(r, 19));
}

void CDialogZT622SetupInputs::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    StoreInputs(*this, kInputs, r, ZT622_S_INPUT_MODE, 0);
    zt62x_store_choice(*this, {2558, 2559, 2560, 2562}, r, ZT622_S_ANALOG_INPUT_MODE);
    SetBit32(r, ZT622_S_PROBE_CONFIG, 14, IsChecked(2548));
    SetBit32(r, ZT622_S_PROBE_CONFIG, 15, IsChecked(2547));
    SetFlag(r, 19, !IsChecked(1292));
}

void CDialogZT622SetupInputs::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    EnableControls({1292}, version_ >= 9);
    EnableProbeTypes(*this, kInputs, version_ >= 19);
}

// Applies the version 32 limits after each exchange, once the base has handled the edits. The
// barometer range is only ever disabled here, never enabled.
void CDialogZT622SetupInputs::DoDataExchange(vqxw::data_exchange &dx)
{
    CZT622SetupPage::DoDataExchange(dx);
    EnableControls({2562}, version_ >= 32);
    if (version_ < 32)
        EnableControls({1291}, false);
}

CDialogZT622SetupXIOInputs::CDialogZT622SetupXIOInputs(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_XIO_INPUTS, parent),
      form_(new Ui::CDialogZT622SetupXIOInputs)
{
    form_->setupUi(this);
    SetupInputLists(*this, kXioInputs);
}

CDialogZT622SetupXIOInputs::~CDialogZT622SetupXIOInputs() = default;

// There are no value edits on this page, so the base is not called. The 15 is the first probe bit,
// just past those of the built-in inputs.
void CDialogZT622SetupXIOInputs::Fill(const uint8_t *r) { FillInputs(*this, kXioInputs, r, ZT622_S_XIO_INPUT_MODE, 15); }

void CDialogZT622SetupXIOInputs::Store(uint8_t *r) const
{
    StoreInputs(*this, kXioInputs, r, ZT622_S_XIO_INPUT_MODE, 15);
}

namespace {
// The old page's probes: presence check and "TK"/"TN" radios; bit i of both words.
struct old_probe {
    unsigned check, tk, tn;
};
constexpr old_probe kOldProbes[13] = {
    {2534, 2561, 3441}, {2535, 2563, 3442}, {2542, 2564, 3443}, {2543, 2565, 3444}, {2544, 2566, 3445},
    {2545, 2567, 3446}, {2536, 2568, 3447}, {2537, 2569, 3448}, {2538, 2570, 3449}, {2539, 2571, 3450},
    {2540, 2572, 3451}, {2541, 2573, 3452}, {2546, 2574, 3453},
};
} // namespace

CDialogZT622SetupInputsOld::CDialogZT622SetupInputsOld(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_INPUTS_OLD, parent),
      form_(new Ui::CDialogZT622SetupInputsOld)
{
    form_->setupUi(this);
    // Neither Fill nor Store touches 1191, so its tick reflects no field of the record.
    SetChecked(1191, true);
}

CDialogZT622SetupInputsOld::~CDialogZT622SetupInputsOld() = default;

// Here the presence of each probe is one bit of ZT622_S_PROBE_CONFIG, where the newer page uses a
// mode byte per input. Bits 13 and 14 are not covered by this page, and Store leaves them as they
// are.
void CDialogZT622SetupInputsOld::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    for (unsigned i = 0; i < 13; ++i) {
        SetChecked(kOldProbes[i].check, Bit32(r, ZT622_S_PROBE_CONFIG, i));
        FillBitPair(*this, kOldProbes[i].tk, kOldProbes[i].tn, Bit32(r, ZT622_S_PROBE_TYPE, i), true);
    }
    SetRadioIndex({2558, 2559, 2560}, zt62x_u8(r, ZT622_S_ANALOG_INPUT_MODE));
    SetChecked(2547, Bit32(r, ZT622_S_PROBE_CONFIG, 15));
    SetRadioIndex({2556, 2557}, zt62x_u8(r, ZT622_S_PSYCHROMETER2_LOCATION));
    SetChecked(1292, !Flag(r, 19));
}

// Writes fields that the newer input page also writes, among them the averaging times, the analog
// mode and option bit 19. The sheet must therefore store only one of the two pages.
void CDialogZT622SetupInputsOld::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    for (unsigned i = 0; i < 13; ++i) {
        SetBit32(r, ZT622_S_PROBE_CONFIG, i, IsChecked(kOldProbes[i].check));
        bool keep = false;
        const bool tk = PairBit(*this, kOldProbes[i].tk, kOldProbes[i].tn, true, &keep);
        if (!keep)
            SetBit32(r, ZT622_S_PROBE_TYPE, i, tk);
    }
    zt62x_store_choice(*this, {2558, 2559, 2560}, r, ZT622_S_ANALOG_INPUT_MODE);
    SetBit32(r, ZT622_S_PROBE_CONFIG, 15, IsChecked(2547));
    zt62x_store_choice(*this, {2556, 2557}, r, ZT622_S_PSYCHROMETER2_LOCATION);
    SetFlag(r, 19, !IsChecked(1292));
}

void CDialogZT622SetupInputsOld::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    EnableControls({1292}, version_ >= 9);
    for (const old_probe &p : kOldProbes)
        EnableControls({p.tk, p.tn}, version_ >= 19);
}

// ---- "Przekaźniki" --------------------------------------------------------------------------

namespace {
struct period_edit {
    unsigned edit, label, unit;
    // The relay functions that make the period relevant. The cooler has two, 4 and 19, the plain
    // one and the one with split power; the others fill the second place with -1.
    int32_t f1, f2;
};
constexpr period_edit kPeriods[] = {
    {1194, 1511, 1512, 1, -1}, {1204, 1513, 1514, 2, -1}, {1205, 1515, 1516, 3, -1},
    {1206, 1517, 1518, 4, 19}, {1207, 1519, 1520, 7, -1}, {1208, 1521, 1522, 5, -1},
    {2580, 3737, 2581, 6, -1}, {1871, 1527, 1528, 20, -1},
};
// The relay lists have consecutive ids, so relay 0 is 2533 and relay 4 is 2537.
constexpr unsigned RelayList(int k) { return 2533u + unsigned(k); }
} // namespace

CDialogZT622SetupRelays::CDialogZT622SetupRelays(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_RELAYS, parent),
      form_(new Ui::CDialogZT622SetupRelays)
{
    form_->setupUi(this);
    const int count = zs::RelayFunctionCount(version);
    for (int k = 0; k < kRelays; ++k) {
        QComboBox *list = List(*this, RelayList(k));
        FillList(list, count, &zs::RelayFunctionText);
        // Filling the list selected its first item, which would look like a relay that is switched
        // off. The selection is cleared before the signal is connected, so no update runs during
        // construction.
        list->setCurrentIndex(-1);
        connect(list, &QComboBox::currentIndexChanged, this, [this](int) { UpdatePeriodEdits(); });
    }
}

CDialogZT622SetupRelays::~CDialogZT622SetupRelays() = default;

// Codes beyond the list show no item, but stay in read_. On version 20 the list ends at 17, so a
// stored 22 leaves the list blank and Functions still reports 22.
void CDialogZT622SetupRelays::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    for (int k = 0; k < kRelays; ++k) {
        read_[size_t(k)] = zt62x_i32(r, ZT622_S_RELAY_MODE + 4 * uint32_t(k));
        ShowCode(List(*this, RelayList(k)), read_[size_t(k)]);
    }
    SetChecked(2132, Flag(r, 9));
}

void CDialogZT622SetupRelays::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    for (int k = 0; k < kRelays; ++k) {
        const int item = List(*this, RelayList(k))->currentIndex();
        // A relay without a selected item keeps its stored code, so a function this version does
        // not offer is not overwritten.
        if (item >= 0)
            zt62x_put_i32(r, ZT622_S_RELAY_MODE + 4 * uint32_t(k), item);
    }
    SetFlag(r, 9, IsChecked(2132));
}

// What the relays are set to right now, including changes the user has not stored yet. The
// open-close actuator page calls this to look up its relays.
std::array<int32_t, CDialogZT622SetupRelays::kRelays> CDialogZT622SetupRelays::Functions() const
{
    std::array<int32_t, kRelays> f{};
    for (int k = 0; k < kRelays; ++k) {
        const int item = List(*this, RelayList(k))->currentIndex();
        f[size_t(k)] = item >= 0 ? item : read_[size_t(k)];
    }
    return f;
}

// A period is editable only while at least one relay has a function using it. An edit disabled
// here also drops out of the limit check in DoDataExchange.
void CDialogZT622SetupRelays::UpdatePeriodEdits()
{
    const std::array<int32_t, kRelays> f = Functions();
    for (const period_edit &p : kPeriods) {
        const bool used = std::any_of(f.begin(), f.end(), [&p](int32_t c) { return c == p.f1 || c == p.f2; });
        EnableControls({p.edit, p.label, p.unit}, used);
    }
}

void CDialogZT622SetupRelays::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // Needed because ShowCode blocks the signals that would otherwise have updated the edits while
    // loading.
    UpdatePeriodEdits();
}

// ---- Analog outputs -------------------------------------------------------------------------

CDialogZT622SetupVout::CDialogZT622SetupVout(unsigned template_id, int32_t version, int page, int rows,
                                             uint32_t modes, QWidget *parent)
    : CZT622SetupPage(template_id, version, page, parent), rows_(rows), modes_(modes)
{
}

CDialogZT622SetupVout::CDialogZT622SetupVout(int32_t version, QWidget *parent)
    : CDialogZT622SetupVout(IDD, version, CDialogZT622Setup::PAGE_VOUT, 10, ZT622_S_VOUT_MODE, parent)
{
    // Set in the body because a delegating constructor cannot initialise members itself. The
    // extension page uses the other constructor and has a form_ of its own, so this one is not set
    // for it.
    form_.reset(new Ui::CDialogZT622SetupVout);
    form_->setupUi(this);
    for (int r = 0; r < rows_; ++r)
        FillList(List(*this, kVoutIds[r].list), zs::OutputFunctionCount(version), &zs::OutputFunctionText);
}

CDialogZT622SetupVout::~CDialogZT622SetupVout() = default;

// Splits the word that VoutWord builds: 0x8A shows function 10, feedback on and the 2-10 range.
// modes_ and rows_ let the same code serve both output pages.
void CDialogZT622SetupVout::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    for (int k = 0; k < rows_; ++k) {
        const vout_ids &ids = kVoutIds[k];
        const int32_t word = zt62x_i32(r, modes_ + 4 * uint32_t(k));
        read_[size_t(k)] = word;
        ShowCode(List(*this, ids.list), word & 0x3F);
        SetRadioIndex({ids.range_0_10, ids.range_2_10}, (word & 0x80) != 0 ? 1 : 0);
        if (ids.feedback != 0)
            SetChecked(ids.feedback, (word & 0x40) == 0);
    }
}

void CDialogZT622SetupVout::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    for (int k = 0; k < rows_; ++k) {
        const vout_ids &ids = kVoutIds[k];
        // The word still in the record supplies whatever the controls cannot: the function when no
        // item is selected, the range when no radio is chosen, and the feedback bit for a row
        // without a check box.
        const int32_t read = zt62x_i32(r, modes_ + 4 * uint32_t(k));
        const int item = List(*this, ids.list)->currentIndex();
        const int function = item >= 0 ? item : (read & 0x3F);
        const bool feedback = ids.feedback != 0 ? IsChecked(ids.feedback) : (read & 0x40) == 0;
        const int range = RadioIndex({ids.range_0_10, ids.range_2_10});
        const bool range_2_10 = range >= 0 ? range == 1 : (read & 0x80) != 0;
        // The word is put together from these three parts alone, so bits above 0x80 come out as 0.
        zt62x_put_i32(r, modes_ + 4 * uint32_t(k), zs::VoutWord(function, feedback, range_2_10));
    }
}

void CDialogZT622SetupVout::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    for (int k = 0; k < rows_; ++k)
        if (kVoutIds[k].feedback != 0)
            EnableControls({kVoutIds[k].feedback}, version_ >= 22);
}

// Reuses Fill, Store and OnInitDialog of the base with eight rows and another mode table. Its form
// has to offer the same control ids as kVoutIds.
CDialogZT622SetupXIOVout::CDialogZT622SetupXIOVout(int32_t version, QWidget *parent)
    : CDialogZT622SetupVout(IDD, version, CDialogZT622Setup::PAGE_XIO_VOUT, 8, ZT622_S_XIO_VOUT_MODE, parent),
      form_(new Ui::CDialogZT622SetupXIOVout)
{
    form_->setupUi(this);
    for (int r = 0; r < rows_; ++r)
        FillList(List(*this, kVoutIds[r].list), zs::OutputFunctionCount(version), &zs::OutputFunctionText);
}

CDialogZT622SetupXIOVout::~CDialogZT622SetupXIOVout() = default;

// ---- "Siłowniki typu otwórz-zamknij" --------------------------------------------------------

CDialogZT622SetupOCAct::CDialogZT622SetupOCAct(int32_t version, const CDialogZT622SetupRelays *relays,
                                               QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_OC_ACT, parent), relays_(relays),
      form_(new Ui::CDialogZT622SetupOCAct)
{
    form_->setupUi(this);
    form_->id3780->setStyleSheet(QStringLiteral("color: red; background-color: white;"));
    for (unsigned id : kOcLists) {
        QComboBox *list = List(*this, id);
        FillList(list, zs::OutputFunctionCount(version), &zs::OutputFunctionText);
        // Connected after the list is filled, so adding items does not call the slot, which reads
        // the relays page and the other lists.
        connect(list, &QComboBox::currentIndexChanged, this, [this](int) { UpdateRelayColumns(); });
    }
}

CDialogZT622SetupOCAct::~CDialogZT622SetupOCAct() = default;

// Only the six function bits are shown, while read_ keeps the whole word.
void CDialogZT622SetupOCAct::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    for (size_t k = 0; k < 4; ++k) {
        read_[k] = zt62x_i32(r, ZT622_S_OC_ACTUATOR_MODE + 4 * uint32_t(k));
        ShowCode(List(*this, kOcLists[k]), read_[k] & 0x3F);
    }
}

void CDialogZT622SetupOCAct::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    for (size_t k = 0; k < 4; ++k) {
        const int item = List(*this, kOcLists[k])->currentIndex();
        // Choosing an item replaces the whole word, so bits above the function become 0. With no
        // item the word stays untouched.
        if (item >= 0)
            zt62x_put_i32(r, ZT622_S_OC_ACTUATOR_MODE + 4 * uint32_t(k), item & 0x3F);
    }
}

std::array<int32_t, 4> CDialogZT622SetupOCAct::Functions() const
{
    std::array<int32_t, 4> f{};
    for (size_t k = 0; k < 4; ++k) {
        const int item = List(*this, kOcLists[k])->currentIndex();
        f[k] = item >= 0 ? item : (read_[k] & 0x3F);
    }
    return f;
}

// Shows for each actuator the first relay that opens and the first that closes it, as "#3" or,
// with none, "-". The warning appears as soon as an actuator in use lacks one of them.
void CDialogZT622SetupOCAct::UpdateRelayColumns()
{
    const auto relays = relays_->Functions();
    const auto show = [this, &relays](unsigned id, int32_t function) {
        const int n = zs::FirstRelayWith(relays, function);
        Control<QLabel>(id)->setText(n == 0 ? QStringLiteral("-") : QStringLiteral("#%1").arg(n));
    };
    for (int k = 0; k < 4; ++k) {
        show(kOcOpen[k], zs::OpenRelayFunction(k));
        show(kOcClose[k], zs::CloseRelayFunction(k));
    }
    const auto actuators = Functions();
    form_->id3780->setText(zs::ActuatorsLackRelays(actuators, relays)
                               ? vqxw::load_string(vqxw::IDS_ZT622_SETUP_OC_RELAYS)
                               : QString());
}

void CDialogZT622SetupOCAct::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    UpdateRelayColumns();
}

bool CDialogZT622SetupOCAct::OnSetActive()
{
    // The relays page may have changed since this page was last shown.
    UpdateRelayColumns();
    return CClimatePage::OnSetActive();
}

// ---- "Siłowniki BELIMO MP" ------------------------------------------------------------------

CDialogZT622SetupBMP::CDialogZT622SetupBMP(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_BMP, parent), form_(new Ui::CDialogZT622SetupBMP)
{
    form_->setupUi(this);
    for (unsigned id : kBusLists)
        FillList(List(*this, id), zs::OutputFunctionCount(version), &zs::OutputFunctionText);
}

CDialogZT622SetupBMP::~CDialogZT622SetupBMP() = default;

void CDialogZT622SetupBMP::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    for (size_t j = 0; j < 9; ++j) {
        read_[j] = zt62x_i32(r, ZT622_S_BUS_ACTUATOR_MODE + 4 * uint32_t(j));
        ShowCode(List(*this, kBusLists[j]), read_[j]);
    }
    // There is no field for the bus mode: a nonzero code in entry 0 means the PP actuator, and
    // zero means the MP ones. Store keeps to this by writing 0 there when MP is chosen.
    SetRadioIndex({2547, 2549}, read_[0] != 0 ? 0 : 1);
}

void CDialogZT622SetupBMP::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    const int mode = RadioIndex({2547, 2549});
    if (mode == 1) {
        zt62x_put_i32(r, ZT622_S_BUS_ACTUATOR_MODE, 0);
    } else if (mode == 0) {
        // A blank list means that the stored code is not offered here, so it is left in the
        // record.
        const int pp = List(*this, kBusLists[0])->currentIndex();
        if (pp >= 0)
            zt62x_put_i32(r, ZT622_S_BUS_ACTUATOR_MODE, pp);
    }
    // The MP entries are written in either mode, so switching to the PP actuator does not erase
    // their settings.
    for (size_t j = 1; j < 9; ++j) {
        const int item = List(*this, kBusLists[j])->currentIndex();
        if (item >= 0)
            zt62x_put_i32(r, ZT622_S_BUS_ACTUATOR_MODE + 4 * uint32_t(j), item);
    }
}

void CDialogZT622SetupBMP::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    UpdateEnabling();
    OnClicks({2547, 2549}, [this] { UpdateEnabling(); });
}

// Only one bus mode is open at a time, and with no radio chosen both stay closed. The range edits
// also need version 9, while the function lists do not.
void CDialogZT622SetupBMP::UpdateEnabling()
{
    const bool pp = RadioIndex({2547, 2549}) == 0;
    const bool mp = RadioIndex({2547, 2549}) == 1;
    EnableControls({kBusLists[0]}, pp);
    EnableControls({kBusMin[0], kBusMin[0] + 1}, pp && version_ >= 9);
    for (size_t j = 1; j < 9; ++j) {
        EnableControls({kBusLists[j]}, mp);
        EnableControls({kBusMin[j], kBusMin[j] + 1}, mp && version_ >= 9);
    }
}

// ---- "Pomiar CO2/O2" ------------------------------------------------------------------------

namespace {
// The position in this list is the meter number, so the ids are deliberately out of numerical
// order: 1371 is meter 0 and 1368 is meter 1. Fill, Store and UpdateEnabling share it as a macro
// so the order cannot diverge.
#define ZT622_METER_RADIOS {1371, 1368, 1370, 1369, 1372, 1373, 1374, 1375}
#define ZT622_CAL_RADIOS {2233, 2234}
} // namespace

CDialogZT622SetupGas::CDialogZT622SetupGas(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_GAS, parent), form_(new Ui::CDialogZT622SetupGas)
{
    form_->setupUi(this);
    connect(form_->id2219, &QAbstractButton::clicked, this, [this] { OnCalibrate(); });
}

CDialogZT622SetupGas::~CDialogZT622SetupGas() = default;

void CDialogZT622SetupGas::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    SetRadioIndex({1207, 1208, 1209}, zt62x_u8(r, ZT622_S_CO2_MODE));
    SetRadioIndex({1382, 1383}, zt62x_u8(r, ZT622_S_CO2_DIR));
    SetRadioIndex({1210, 1211, 1215}, zt62x_u8(r, ZT622_S_O2_MODE));
    SetRadioIndex({1384, 1385}, zt62x_u8(r, ZT622_S_O2_DIR));
    int meter = 0, calibration = 0;
    zs::MeterChoice(zt62x_i32(r, ZT622_S_CO2_METER), &meter, &calibration);
    SetRadioIndex(ZT622_METER_RADIOS, meter);
    SetRadioIndex(ZT622_CAL_RADIOS, calibration);
    // The calibration pair has no edit on the page. It waits in these members, and Store writes it
    // back even when the calibration dialog was never opened.
    m_cal_a = zt62x_i16(r, ZT622_S_CO2_CAL_A);
    m_cal_b = zt62x_i16(r, ZT622_S_CO2_CAL_B);
}

void CDialogZT622SetupGas::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    zt62x_store_choice(*this, {1207, 1208, 1209}, r, ZT622_S_CO2_MODE);
    zt62x_store_choice(*this, {1382, 1383}, r, ZT622_S_CO2_DIR);
    zt62x_store_choice(*this, {1210, 1211, 1215}, r, ZT622_S_O2_MODE);
    zt62x_store_choice(*this, {1384, 1385}, r, ZT622_S_O2_DIR);
    const int meter = RadioIndex(ZT622_METER_RADIOS);
    const int calibration = RadioIndex(ZT622_CAL_RADIOS);
    // Meter and calibration share one field, so without a chosen meter no code is formed and the
    // field stays as it was.
    if (meter >= 0)
        zt62x_put_i32(r, ZT622_S_CO2_METER, zs::MeterCode(meter, calibration));
    zt62x_put_i16(r, ZT622_S_CO2_CAL_A, int16_t(m_cal_a));
    zt62x_put_i16(r, ZT622_S_CO2_CAL_B, int16_t(m_cal_b));
}

void CDialogZT622SetupGas::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    UpdateEnabling();
    OnClicks({1207, 1208, 1209, 1382, 1383, 1210, 1211, 1215, 1384, 1385, 1371, 1368, 1370, 1369, 1372, 1373, 1374,
              1375, 2233, 2234},
             [this] { UpdateEnabling(); });
}

void CDialogZT622SetupGas::UpdateEnabling()
{
    EnableControls({3384, 1507, 1210, 1211, 1215, 1384, 1385}, version_ >= 18);
    // Either gas set to its third mode opens the controls for the source and the measuring time,
    // since CO2 and O2 share them.
    const bool system = RadioIndex({1207, 1208, 1209}) == 2 || RadioIndex({1210, 1211, 1215}) == 2;
    EnableControls({3380, 3381, 3382, 3383, 1212, 1213, 1214}, system);
    const int meter = RadioIndex(ZT622_METER_RADIOS);
    // Meter 7 always uses the second calibration choice, so it is set and locked. Meters 1 to 4
    // leave the choice to the user. Meters 0, 5 and 6, and no meter at all, are locked to the
    // first choice.
    if (meter == 7) {
        SetRadioIndex(ZT622_CAL_RADIOS, 1);
        EnableControls(ZT622_CAL_RADIOS, false);
    } else if (meter >= 1 && meter <= 4) {
        EnableControls(ZT622_CAL_RADIOS, true);
    } else {
        SetRadioIndex(ZT622_CAL_RADIOS, 0);
        EnableControls(ZT622_CAL_RADIOS, false);
    }
    // Has to come last: 2234 is the second calibration radio, which the branches above may just
    // have changed. Meter 7 therefore enables the button and meter 0 disables it.
    EnableControls({IDC_CALIBRATE}, IsChecked(2234));
}

void CDialogZT622SetupGas::OnCalibrate() { RunCO2Calibration(this); }

#undef ZT622_METER_RADIOS
#undef ZT622_CAL_RADIOS

// ---- "Parametry hali" -----------------------------------------------------------------------

CDialogZT622SetupHall::CDialogZT622SetupHall(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_HALL, parent), form_(new Ui::CDialogZT622SetupHall)
{
    form_->setupUi(this);
}

CDialogZT622SetupHall::~CDialogZT622SetupHall() = default;

void CDialogZT622SetupHall::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    const uint8_t unit = zt62x_u8(r, ZT622_S_CROP_UNIT);
    // The list has three units; a larger value selects nothing, and Store then leaves the byte
    // alone.
    List(*this, 2585)->setCurrentIndex(unit < 3 ? unit : -1);
}

void CDialogZT622SetupHall::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    // The efficiency is shown from the field's low byte and stored as the whole field.
    zt62x_put_u16(r, ZT622_S_EVAPORATION_EFFICIENCY, uint16_t(Edit(2596)->GetValue()));
    const int unit = List(*this, 2585)->currentIndex();
    if (unit >= 0)
        zt62x_put_u8(r, ZT622_S_CROP_UNIT, uint8_t(unit));
}

// The order of the speeds is checked only on applying, as each edit alone cannot see its
// neighbours. Two equal speeds are refused too, and the base is not reached in that case.
bool CDialogZT622SetupHall::OnApply()
{
    std::array<int32_t, 10> speeds{};
    for (size_t k = 0; k < speeds.size(); ++k)
        speeds[k] = Edit(kSpeedEdits[k])->GetValue();
    if (!zs::SpeedsRise(speeds))
        return Refuse(vqxw::IDS_ZT622_SETUP_SPEEDS);
    return CClimatePage::OnApply();
}

// ---- "Pompa ciepła" -------------------------------------------------------------------------

CDialogZT622SetupHeatPump::CDialogZT622SetupHeatPump(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_HEAT_PUMP, parent),
      form_(new Ui::CDialogZT622SetupHeatPump)
{
    form_->setupUi(this);
}

CDialogZT622SetupHeatPump::~CDialogZT622SetupHeatPump() = default;

void CDialogZT622SetupHeatPump::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    const uint8_t mode = zt62x_u8(r, ZT622_S_HEAT_PUMP_MODE);
    // Bits 0-1 holding 3 choose no radio, and are kept by the store.
    SetRadioIndex({2655, 2656, 2657}, mode & 0x03);
    SetChecked(2649, (mode & 0x04) != 0);
    SetChecked(2650, (mode & 0x08) != 0);
}

// Rebuilds the byte from the radios and two check boxes: index 2 with 2649 ticked gives 0x06. A
// stored 0x07 shows no radio, and its low bits 3 are taken from the record again, giving 0x07
// back. Bits above 0x08 become 0.
void CDialogZT622SetupHeatPump::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    const int index = RadioIndex({2655, 2656, 2657});
    const uint8_t low = index >= 0 ? uint8_t(index) : uint8_t(zt62x_u8(r, ZT622_S_HEAT_PUMP_MODE) & 0x03);
    zt62x_put_u8(r, ZT622_S_HEAT_PUMP_MODE,
                 uint8_t(low | (IsChecked(2649) ? 0x04 : 0) | (IsChecked(2650) ? 0x08 : 0)));
}

// ---- "Centralne podlewanie" -----------------------------------------------------------------

CDialogZT622SetupColWater::CDialogZT622SetupColWater(int32_t version, QWidget *parent)
    : CZT622SetupPage(IDD, version, CDialogZT622Setup::PAGE_COL_WATER, parent),
      form_(new Ui::CDialogZT622SetupColWater)
{
    form_->setupUi(this);
}

CDialogZT622SetupColWater::~CDialogZT622SetupColWater() = default;

void CDialogZT622SetupColWater::Fill(const uint8_t *r)
{
    CZT622SetupPage::Fill(r);
    SetChecked(3814, Flag(r, 38));
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t at = ZT622_S_WATERING_SECTION + 16 * k;
        // Any nonzero byte counts as enabled, while Store writes exactly 1 or 0.
        SetChecked(kSections[k].check, zt62x_u8(r, at + kSectionEnabled) != 0);
        SetRadioIndex({kSections[k].by_time, kSections[k].by_water}, zt62x_i32(r, at + kSectionCriterion));
    }
}

void CDialogZT622SetupColWater::Store(uint8_t *r) const
{
    CZT622SetupPage::Store(r);
    SetFlag(r, 38, IsChecked(3814));
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t at = ZT622_S_WATERING_SECTION + 16 * k;
        zt62x_put_u8(r, at + kSectionEnabled, IsChecked(kSections[k].check) ? 1 : 0);
        StoreChoiceI32(*this, {kSections[k].by_time, kSections[k].by_water}, r, at + kSectionCriterion);
    }
}

void CDialogZT622SetupColWater::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    UpdateEnabling();
    // The handler refreshes all four sections, whichever one was clicked, so it needs no section
    // index.
    for (const section_ids &s : kSections)
        OnClicks({s.check, s.by_time, s.by_water}, [this] { UpdateEnabling(); });
}

// A section switched off closes its area, criterion and amounts, leaving its own check box usable.
// When on, only the amount of the chosen criterion is open: time for index 0, water for index 1.
void CDialogZT622SetupColWater::UpdateEnabling()
{
    for (const section_ids &s : kSections) {
        const bool on = IsChecked(s.check);
        const int criterion = RadioIndex({s.by_time, s.by_water});
        EnableControls({s.area, s.by_time, s.by_water}, on);
        EnableControls({s.time}, on && criterion == 0);
        EnableControls({s.water}, on && criterion == 1);
    }
}

// ---- The sheet ------------------------------------------------------------------------------

std::vector<int> CDialogZT622Setup::PagesShown(int32_t version, bool io_module)
{
    std::vector<int> pages = {PAGE_GENERIC, PAGE_NET, PAGE_AC};
    if (version >= 21) {
        pages.push_back(PAGE_INPUTS);
        if (io_module)
            pages.push_back(PAGE_XIO_INPUTS);
    } else {
        pages.push_back(PAGE_INPUTS_OLD);
    }
    pages.push_back(PAGE_RELAYS);
    pages.push_back(PAGE_VOUT);
    if (version >= 26)
        pages.push_back(PAGE_OC_ACT);
    if (version >= 21 && io_module)
        pages.push_back(PAGE_XIO_VOUT);
    for (int p : {PAGE_BMP, PAGE_GAS, PAGE_HALL, PAGE_HEAT_PUMP})
        pages.push_back(p);
    if (version >= 28)
        pages.push_back(PAGE_COL_WATER);
    return pages;
}

CDialogZT622Setup::CDialogZT622Setup(CDeviceGeneric *device, int32_t version, bool io_module, QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT622_SETUP_TITLE, vqxw::load_string(vqxw::IDS_ZT622_SETUP_TITLE), parent),
      device_(device), version_(version), shown_(PagesShown(version, io_module))
{
    // Kept in a typed variable because the open-close actuator page below needs a pointer to this
    // very page, so it must be created first.
    auto *relays = new CDialogZT622SetupRelays(version);
    auto *gas = new CDialogZT622SetupGas(version);
    pages_[PAGE_GENERIC] = new CDialogZT622SetupGeneric(version);
    // The page keeps this pointer and later reads and writes through it, so work_ may be refilled
    // in place but must not move.
    pages_[PAGE_NET] = new CDialogZT622SetupNet(version, work_.data());
    pages_[PAGE_AC] = new CDialogZT622SetupAC(version);
    pages_[PAGE_INPUTS] = new CDialogZT622SetupInputs(version);
    pages_[PAGE_XIO_INPUTS] = new CDialogZT622SetupXIOInputs(version);
    pages_[PAGE_INPUTS_OLD] = new CDialogZT622SetupInputsOld(version);
    pages_[PAGE_RELAYS] = relays;
    pages_[PAGE_VOUT] = new CDialogZT622SetupVout(version);
    pages_[PAGE_OC_ACT] = new CDialogZT622SetupOCAct(version, relays);
    pages_[PAGE_XIO_VOUT] = new CDialogZT622SetupXIOVout(version);
    pages_[PAGE_BMP] = new CDialogZT622SetupBMP(version);
    pages_[PAGE_GAS] = gas;
    pages_[PAGE_HALL] = new CDialogZT622SetupHall(version);
    pages_[PAGE_HEAT_PUMP] = new CDialogZT622SetupHeatPump(version);
    pages_[PAGE_COL_WATER] = new CDialogZT622SetupColWater(version);
    if (device != nullptr) {
        // The engine's current data of the ZT622 carries no CO2 input signal: the calibration
        // dialog's signals are typed in.
        gas->m_name = device->GetDisplayName();
    }
    // All pages are created, shown or not, so that pages_ has no gaps for Fill and Store. Those
    // without a tab go to hidden_, because AddPage does not receive them.
    for (int p = 0; p < PAGE_COUNT; ++p)
        if (std::find(shown_.begin(), shown_.end(), p) == shown_.end())
            hidden_.emplace_back(pages_[size_t(p)]);
    for (int p : shown_)
        AddPage(pages_[size_t(p)]);
}

CDialogZT622Setup::~CDialogZT622Setup() = default;

// Turns a page constant into its tab position, or -1 for a page that has no tab. The two differ as
// soon as a page before it is left out.
int CDialogZT622Setup::TabOf(int page) const
{
    const auto it = std::find(shown_.begin(), shown_.end(), page);
    return it == shown_.end() ? -1 : int(it - shown_.begin());
}

namespace {
// The measuring inputs travel by the version: the old page below 21, the two others from 21.
bool PageTakesPart(int page, int32_t version)
{
    if (page == CDialogZT622Setup::PAGE_INPUTS_OLD)
        return version < 21;
    if (page == CDialogZT622Setup::PAGE_INPUTS || page == CDialogZT622Setup::PAGE_XIO_INPUTS)
        return version >= 21;
    return true;
}
} // namespace

// The whole record is copied first, so fields no page shows travel through the sheet unchanged.
// Pages without a tab are filled as well, as long as PageTakesPart admits them.
void CDialogZT622Setup::Fill(const zt622_settings_t &record)
{
    std::memcpy(work_.data(), record.bytes, work_.size());
    for (int p = 0; p < PAGE_COUNT; ++p)
        if (PageTakesPart(p, version_))
            pages_[size_t(p)]->Fill(work_.data());
}

// The pages write over the working copy, which already holds what the network page put there on
// being left. Only the finished copy goes to the caller's record.
void CDialogZT622Setup::Store(zt622_settings_t &record)
{
    for (int p = 0; p < PAGE_COUNT; ++p)
        if (PageTakesPart(p, version_))
            pages_[size_t(p)]->Store(work_.data());
    std::memcpy(record.bytes, work_.data(), work_.size());
}

// The version that decides the tabs, lists and enabled controls is read from the record being
// edited, so the record must already be loaded from the device or a file when this is called.
bool RunZT622SetupSheet(CDeviceGeneric &device, zt622_settings_t &record, bool io_module)
{
    return ClimateRunSheet<CDialogZT622Setup>(device, record, &device, zt62x_i32(record.bytes, ZT622_S_VERSION),
                                              io_module);
}

#include "moc_zt622_setup_sheet.cpp"

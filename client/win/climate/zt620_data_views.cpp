// The ZT620A-D current-data views and the ZT620 debug view: presenters and views.
#include "climate/zt620_data_views.h"

#include <QGroupBox>
#include <QLabel>

#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "common/log.h"
#include "common/units.h"
#include "controls/child_frame.h"
#include "controls/error_box.h"
#include "controls/format.h"
#include "controls/wnd_attr.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/view_helpers.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/strings.h"
#include "ui_zt620a_data_view.h"
#include "ui_zt620b_data_view.h"
#include "ui_zt620c_data_view.h"
#include "ui_zt620d_data_view.h"
#include "ui_zt620_debug_view.h"

namespace {

using namespace vqxw;

// Turns the records of the four ZT620 models into lists of cell updates and puts those on the
// widgets of the views. The work is split in two: the presenter functions (Zt620AViewUpdate and
// its siblings) build a zt620_view_update_t without touching a widget, and CViewZT620Base::Apply
// writes that list to the controls. For models A, C and D, UpdateView goes through ApplyRecord,
// which copies the device's record, calls the presenter and applies its result; the ZT620B and the
// debug view call their presenters directly. Cells are known by number throughout, and the same
// number forms the widget's object name, so a form, its id list and its presenter have to agree. A
// constructor must set up its form before it calls Bind.
const char kZt620ViewLog[] = "zt620view";
// The reading that stands for "no value": the ZT620D cells show dashes for it, and the outside-air
// line of the ZT620A gives up its comparison when one of its four inputs holds it.
constexpr int16_t kZt620NoValue = -32768;

// The dialog templates of the views.
constexpr unsigned kZt620ADialog = 180;
constexpr unsigned kZt620BDialog = 329;
constexpr unsigned kZt620CDialog = 312;
constexpr unsigned kZt620DDialog = 497;
constexpr unsigned kZt620DebugDialog = 190;

// The range test comes before the shift because shifting a 64-bit word by a negative count or by
// 64 and more is undefined. A bit number out of range reads as clear. For example, word 6 (binary
// 110) gives true for n = 1 and n = 2 and false for n = 0.
bool zt620v_bit(uint64_t word, int n) { return n >= 0 && n < 64 && (word >> n & 1u) != 0; }

// One cell filled with a text.
zt620_cell_t zt620v_text_cell(int id, const QString &text, bool alarm = false)
{
    zt620_cell_t c;
    c.id = id;
    c.enabled = true;
    c.fill = zt620_cell_t::FILL_TEXT;
    c.text = text;
    c.alarm = alarm;
    return c;
}

// Carries the raw number and its validity instead of a finished text; Apply hands both to
// SetMeasurement, so the formatting is left to the widget.
zt620_cell_t zt620v_measurement_cell(int id, int16_t value, bool valid, zt620_measure_kind kind, bool alarm)
{
    zt620_cell_t c;
    c.id = id;
    c.enabled = true;
    c.fill = zt620_cell_t::FILL_MEASUREMENT;
    c.value = value;
    c.valid = valid;
    c.kind = kind;
    c.alarm = alarm;
    return c;
}

// For readings that come without a validity flag: validity is derived from the value itself, by
// comparing it with kZt620NoValue. The fill kind then makes Apply use SetValueOrDash where the
// widget is a CDeviceZT620DDisplay; on other cells it falls back to SetMeasurement, which needs
// the valid flag set here.
zt620_cell_t zt620v_dashed_cell(int id, int16_t value, zt620_measure_kind kind, bool alarm)
{
    zt620_cell_t c = zt620v_measurement_cell(id, value, value != kZt620NoValue, kind, alarm);
    c.fill = zt620_cell_t::FILL_DASHED;
    return c;
}

zt620_cell_t zt620v_mode_cell(int id, bool automatic)
{
    zt620_cell_t c;
    c.id = id;
    c.enabled = true;
    c.fill = zt620_cell_t::FILL_MODE;
    c.automatic = automatic;
    return c;
}

// The level goes in as a ready text, since Apply shows output cells with SetText and then sets the
// colour given here. A level of 45 becomes "45 ".
zt620_cell_t zt620v_output_cell(int id, uint8_t level, uint32_t colour)
{
    zt620_cell_t c;
    c.id = id;
    c.enabled = true;
    c.fill = zt620_cell_t::FILL_OUTPUT;
    c.text = QString::asprintf("%u ", unsigned(level));
    c.colour = colour;
    return c;
}

// Sets the id and nothing else, so it relies on the defaults of zt620_cell_t meaning "disabled"
// and "nothing to fill". Changing those defaults changes what each view shows without a usable
// record.
zt620_cell_t zt620v_disabled_cell(int id)
{
    zt620_cell_t c;
    c.id = id;
    return c;
}

// Every cell of the list disabled, nothing filled.
void zt620v_disable_all(zt620_view_update_t &u, const std::vector<int> &ids)
{
    u.cells.clear();
    for (int id : ids)
        u.cells.push_back(zt620v_disabled_cell(id));
}

// The format must hold exactly one %s, which receives the formatted time; the callers use it to
// place a space before or after the text.
QString zt620v_date_text(uint32_t time, const char *format)
{
    std::string text;
    FormatDateTime(text, time);
    return QString::asprintf(format, text.c_str());
}

// A float with three significant digits ("%#4.3g "), or "---- " when not valid.
QString zt620v_derived_text(double value, bool valid)
{
    // The finite test backs up the flag: a NaN or an infinity in the record shows dashes even when
    // it is marked valid.
    if (!valid || !std::isfinite(value))
        return QStringLiteral("---- ");
    // The # keeps trailing zeros, so the number of digits stays constant: 7.5 gives "7.50 " and
    // 12.345 gives "12.3 ". From 1000 on, %g with three digits changes to exponent form.
    return QString::asprintf("%#4.3g ", value);
}

QString zt620v_phase_text_a(uint32_t phase)
{
    switch (phase) {
    case 0: return load_string(IDS_ZT620_PHASE_OFF);
    case 1: return load_string(IDS_ZT620_PHASE_GROWTH);
    case 2: return load_string(IDS_ZT620_PHASE_SHOCK);
    case 3: return load_string(IDS_ZT620_PHASE_CROPPING);
    case 4: return load_string(IDS_ZT620_PHASE_COOKING);
    default: return QStringLiteral(" ? ");
    }
}

// The same subphase number has two meanings, so the phase has to be looked at first: subphase 1 is
// "holding" in phase 4 and "drying" in the others. Phase numbers that zt620v_phase_text_a does not
// know also use the second table.
QString zt620v_subphase_text_a(uint32_t phase, uint32_t subphase)
{
    if (phase == 4) {
        switch (subphase) {
        case 0: return load_string(IDS_ZT620_SUBPHASE_HEATING_UP);
        case 1: return load_string(IDS_ZT620_SUBPHASE_HOLDING);
        case 2: return load_string(IDS_ZT620_SUBPHASE_COOLING);
        case 3: return load_string(IDS_ZT620_SUBPHASE_STOP);
        default: return QStringLiteral(" ? ");
        }
    }
    switch (subphase) {
    case 0: return load_string(IDS_ZT620_SUBPHASE_NONE);
    case 1: return load_string(IDS_ZT620_SUBPHASE_DRYING);
    case 2: return load_string(IDS_ZT620_SUBPHASE_GASSING);
    default: return QStringLiteral(" ? ");
    }
}

// State 5 gives the plain state caption, the same one zt620v_program_gate sets when the cells are
// not filled; numbers above 5 fall back to the general tuning caption.
QString zt620v_tuning_caption(uint8_t state)
{
    switch (state) {
    case 0: return load_string(IDS_ZT620_CAPTION_TUNING_HEAT);
    case 1: return load_string(IDS_ZT620_CAPTION_TUNING_COOL);
    case 2: return load_string(IDS_ZT620_CAPTION_TUNING_HUMIDIFY);
    case 3: return load_string(IDS_ZT620_CAPTION_TUNING_DRY);
    case 4: return load_string(IDS_ZT620_CAPTION_TUNING_CO2);
    case 5: return load_string(IDS_ZT620_CAPTION_STATE);
    default: return load_string(IDS_ZT620_CAPTION_TUNING);
    }
}

// The four memory cells the ZT620A, C and D share.
void zt620v_memory_cells(zt620_view_update_t &u, uint16_t capacity, uint16_t used, uint32_t first,
                  uint32_t last, uint16_t read, char separator)
{
    // Mind the order: this function takes capacity before used, while Zt620MemoryFillText takes
    // used first. Both are uint16_t, so a swap compiles and merely shows a wrong share.
    u.cells.push_back(zt620v_text_cell(1895, Zt620MemoryFillText(used, capacity, separator)));
    // With nothing used, both times are shown as "- " and the time fields of the record are not
    // looked at.
    u.cells.push_back(zt620v_text_cell(1636, Zt620LogTimeText(first, used == 0)));
    u.cells.push_back(zt620v_text_cell(1637, Zt620LogTimeText(last, used == 0)));
    u.cells.push_back(zt620v_text_cell(1896, Zt620ReadShareText(read, used, separator)));
}

// The share in per mille, rounded, of part over whole (whole not 0), in 64 bits.
uint64_t zt620v_per_mille(uint64_t part, uint64_t whole) { return (part * 10000u / whole + 5u) / 10u; }

// p is in per mille, so its last digit becomes the decimal: 2 of 3 gives p = 667 and the text
// "66.7% (2/3) ". Splitting by / and % lets the caller's separator go in without locale
// formatting.
QString zt620v_share_text(uint64_t p, unsigned part, unsigned whole, char separator)
{
    return QString::asprintf("%llu%c%llu%% (%u/%u) ", static_cast<unsigned long long>(p / 10),
                             separator, static_cast<unsigned long long>(p % 10), part, whole);
}

// The program-state handling every data view shares: true when the view is to fill its cells.
bool zt620v_program_gate(zt620_view_update_t &u, bool device_ok, bool have_record, uint8_t program_state,
                  const std::vector<int> &ids, bool state_caption)
{
    // Program states 1 and 2 are treated like a missing link or record: every cell is disabled.
    // The tests of the link and the record come first because the callers pass state 0 when they
    // have no record, and 0 would otherwise mean "go on and fill".
    if (!device_ok || !have_record || program_state == 1 || program_state == 2) {
        zt620v_disable_all(u, ids);
        // The link and the record are both there, so the program state caused the refusal and it
        // gets an error line. Without a link or record no status is set here, which makes
        // ApplyRecord return false.
        if (device_ok && have_record) {
            u.status = load_string(program_state == 1 ? IDS_ZT620_VIEW_NO_PROGRAM
                                                      : IDS_ZT620_VIEW_WRONG_PROGRAM);
            u.status_error = true;
        } else if (state_caption) {
            u.caption = load_string(IDS_ZT620_CAPTION_STATE);
        }
        return false;
    }
    // States from 3 up say nothing certain about the cells, so they are left as last shown:
    // cells_changed = false makes Apply skip cells and labels, while the caption is still set.
    if (program_state >= 3) {
        u.cells_changed = false;
        if (state_caption)
            u.caption = load_string(IDS_ZT620_CAPTION_STATE);
        return false;
    }
    // Reached with a link, a record and program state 0 only. The callers may dereference their
    // data pointer after this result and not before.
    return true;
}

} // namespace

// Returns the first cell with the id, or null when the update has none. The pointer goes into the
// cells vector, so it is good only until that vector changes.
const zt620_cell_t *zt620_view_update_t::Cell(int id) const
{
    for (const zt620_cell_t &c : cells)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Seconds are cut off, not rounded, and days are not padded: 93784 s is 1 day, 2 h, 3 min and 4 s
// and gives "1:02:03".
QString Zt620PhaseTimeText(uint32_t seconds)
{
    return QString::asprintf("%u:%02u:%02u", seconds / 86400u, seconds / 3600u % 24u,
                             seconds / 60u % 60u);
}

QString Zt620MemoryFillText(uint16_t used, uint16_t capacity, char separator)
{
    // A memory without capacity has no share; leaving here also keeps the zero out of the division
    // in zt620v_per_mille.
    if (capacity == 0)
        return QStringLiteral("-");
    return zt620v_share_text(zt620v_per_mille(used, capacity), used, capacity, separator);
}

QString Zt620ReadShareText(uint16_t read, uint16_t used, char separator)
{
    // 0xFFFF is a marker and not a count, so it is taken out before the share is computed;
    // otherwise 65535 would appear as the number of records read.
    if (read == 0xFFFF)
        return QString::fromUtf8(u8"< odczyt ręczny > ");
    // An empty memory counts as completely read, and the zero does not reach the division: read 0
    // of used 0 gives "100.0% (0/0) ". With 50 of 200 the share is 250 per mille, shown as 25.0%.
    const uint64_t p = used == 0 ? 1000u : zt620v_per_mille(read, used);
    return zt620v_share_text(p, read, used, separator);
}

QString Zt620LogTimeText(uint32_t time, bool empty)
{
    if (empty)
        return QStringLiteral("- ");
    return zt620v_date_text(time, "%s ");
}

// The outside value's distance from the room value, in per cent of the room value. The difference
// is taken as absolute, so the result does not tell which side is higher; Zt620OutsideAirText
// expresses that with its choice of words.
std::optional<int> Zt620OutsideDeviation(double outside, double room)
{
    // A room value of zero cannot divide. The empty result is shown as "---" by the caller.
    if (!std::isfinite(outside) || !std::isfinite(room) || room == 0.0)
        return std::nullopt;
    // Adding 0.5 before the cast cuts off the fraction rounds a positive result to the nearest
    // whole: outside 8 against room 10 gives 20.5 and so 20.
    const double d = std::fabs(outside - room) / room * 100.0 + 0.5;
    // A room value close to zero can push the quotient to infinity, and casting that to int is
    // undefined, so it counts as "no deviation" too.
    if (!std::isfinite(d))
        return std::nullopt;
    // Caps the number at three digits and keeps the later cast within int's range: outside 12
    // against room 1 would be 1100 and shows as 999.
    if (d >= 999.0)
        return 999;
    if (d <= -999.0)
        return -999;
    return static_cast<int>(d);
}

QString Zt620OutsideAirText(int16_t outside_t, int16_t outside_rh, int16_t rh, int16_t t_dry,
                            double moisture, double enthalpy)
{
    // One missing input replaces the whole line. rh and t_dry are used for this test only; the
    // room side of the comparison comes from moisture and enthalpy, which the caller takes from
    // the record.
    if (outside_t == kZt620NoValue || outside_rh == kZt620NoValue || rh == kZt620NoValue || t_dry == kZt620NoValue)
        return load_string(IDS_ZT620_OUTSIDE_NONE);
    // humidity_derived_values fills all three results; the dew point is needed for the call but
    // not shown.
    int dew = 0;
    double mo = 0, ho = 0;
    humidity_derived_values(outside_t, outside_rh, &dew, &mo, &ho);
    const auto number = [](std::optional<int> d) {
        return d ? QString::number(*d) : QStringLiteral("---");
    };
    // The deviations go in as texts: "---" where the room's value cannot divide.
    QString format = load_string(IDS_ZT620_OUTSIDE_LINE);
    format.replace(QStringLiteral("%d"), QStringLiteral("%s"));
    // The arguments have to follow the slots of the loaded string: moisture word, moisture
    // deviation, enthalpy word, enthalpy deviation. The words compare room with outside: with room
    // moisture 10 and outside 8 the outside air dries, by 20. Equal values take the "humidifies"
    // or "heats" word.
    return format_text(format,
                       load_string(moisture > mo ? IDS_ZT620_OUTSIDE_DRIES : IDS_ZT620_OUTSIDE_HUMIDIFIES),
                       number(Zt620OutsideDeviation(mo, moisture)),
                       load_string(enthalpy > ho ? IDS_ZT620_OUTSIDE_COOLS : IDS_ZT620_OUTSIDE_HEATS),
                       number(Zt620OutsideDeviation(ho, enthalpy)));
}

// The list serves two ends: the gate disables these cells when there is nothing to show, and Bind
// keeps them for EnableCells after a failed read. A cell filled by Zt620AViewUpdate but left out
// here would stay enabled with its old value in both cases.
const std::vector<int> &Zt620AViewCellIds()
{
    static const std::vector<int> ids = {
        1149, 1150, 1184, 1185, 1895, 1636, 1637, 1896, 1168, 1171, 1183, 1179,
        1165, 1170, 1157, 1290, 1291, 1292, 1166, 1158, 1159, 1160, 1161, 1162,
        1163, 1164, 1504, 1152, 1156, 1153, 1169, 1154, 1173, 1155, 1174, 1188,
        1189, 1186, 1191, 1167, 1182, 1177, 1175, 1180, 1178};
    return ids;
}

const std::vector<int> &Zt620BViewCellIds()
{
    static const std::vector<int> ids = {
        1149, 1150, 1184, 1185, 1635, 1168, 1171, 1183, 1179, 1165, 1170, 1157, 1290,
        1291, 1292, 1166, 1158, 1159, 1160, 1161, 1162, 1163, 1164, 1152, 1156, 1153,
        1169, 1154, 1173, 1155, 1174, 1167, 1182, 1177, 1175, 1180, 1178};
    return ids;
}

const std::vector<int> &Zt620CViewCellIds()
{
    static const std::vector<int> ids = {1149, 1150, 1185, 1895, 1636, 1637, 1896, 1171, 1870,
                                         1868, 1871, 1872, 1869, 1873, 1874, 1892, 1161, 1162,
                                         1163, 1164, 1867, 1177, 1175, 1180, 1178};
    return ids;
}

const std::vector<int> &Zt620DViewCellIds()
{
    static const std::vector<int> ids = {1149, 1895, 1636, 1637, 1896, 1152, 1156, 1165,
                                         1170, 1157, 1158, 1159, 1161, 1162, 1163, 1164};
    return ids;
}

// The rows' ids are the twenty odd numbers from 1313 to 1351, built once on the first call. The
// returned reference stays good for the rest of the program.
const std::vector<int> &Zt620DebugViewCellIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (int i = 0; i < 20; ++i)
            v.push_back(1313 + 2 * i);
        return v;
    }();
    return ids;
}

zt620_view_update_t Zt620AViewUpdate(const zt620a_data_t *data, bool device_ok, char separator)
{
    zt620_view_update_t u;
    // The arguments are evaluated before the gate runs, hence the null test around app_state. The
    // 0 used in its place does no harm, as have_record is false then and the gate refuses.
    if (!zt620v_program_gate(u, device_ok, data != nullptr, data != nullptr ? data->ident.app_state : 0,
                      Zt620AViewCellIds(), true))
        return u;
    const zt620a_state_t &s = data->state;
    // Decides whether the heater, cooler and fourth compost sensors are shown; below 4 their cells
    // and captions are disabled instead.
    const bool gen4 = data->ident.rom_major >= 4;
    // count_a is read as a word of mode bits and count_b as a word of output alarm bits; the bit
    // numbers in the outputs table below refer to these two.
    const uint32_t modes = s.count_a;
    const uint32_t out_alarms = s.count_b;
    // The cast limits the word to 16 bits, so a sign bit cannot spread into the upper bits when
    // zt620v_bit widens it to 64.
    const uint16_t meas_alarms = static_cast<uint16_t>(s.alarms);

    u.cells.push_back(zt620v_text_cell(1149, zt620v_date_text(s.clock, " %s")));
    u.cells.push_back(zt620v_text_cell(1150, zt620v_phase_text_a(s.byte_a)));
    u.cells.push_back(zt620v_text_cell(1184, zt620v_subphase_text_a(s.byte_a, s.byte_b)));
    u.cells.push_back(zt620v_text_cell(1185, Zt620PhaseTimeText(s.elapsed)));
    // Here log_first goes in as the capacity, log_last as the used count, and time_a and
    // log_newest as the first and last time. The position of the last read comes from data itself,
    // outside the state block.
    zt620v_memory_cells(u, static_cast<uint16_t>(s.log_first), static_cast<uint16_t>(s.log_last), s.time_a,
                 s.log_newest, static_cast<uint16_t>(data->log_position), separator);

    // Set values: RH, air, substrate, CO2.
    u.cells.push_back(zt620v_measurement_cell(1168, s.extra[0], s.extra_valid[0] != 0, ZT620_MEASURE_HUMIDITY, false));
    u.cells.push_back(zt620v_measurement_cell(1171, s.extra[1], s.extra_valid[1] != 0, ZT620_MEASURE_TEMPERATURE, false));
    u.cells.push_back(zt620v_measurement_cell(1183, s.extra[2], s.extra_valid[2] != 0, ZT620_MEASURE_TEMPERATURE, false));
    // Read as unsigned, so that a set value above 32767 is not printed as negative: the stored
    // 16-bit value -25536 appears as 40000.
    u.cells.push_back(zt620v_text_cell(1179, s.extra_valid[3] != 0
                                          ? QString::asprintf("%u ", unsigned(static_cast<uint16_t>(s.extra[3])))
                                          : QStringLiteral("---- ")));

    // Measurements.
    const auto meas = [&](int id, int index, zt620_measure_kind kind, int alarm_bit) {
        // One index picks the value and its valid flag, but the alarm bit is given separately
        // because the bits have their own numbering, as with bits 8 and 9 for heater and cooler.
        u.cells.push_back(zt620v_measurement_cell(id, s.values[index], s.valid[index] != 0, kind,
                                           zt620v_bit(meas_alarms, alarm_bit)));
    };
    meas(1165, ZT620A_RH, ZT620_MEASURE_HUMIDITY, 0);
    meas(1170, ZT620A_T_AIR, ZT620_MEASURE_TEMPERATURE, 1);
    meas(1157, ZT620A_T_WET, ZT620_MEASURE_TEMPERATURE, 2);
    u.cells.push_back(zt620v_measurement_cell(1290, s.dew_point, s.derived_valid[0] != 0, ZT620_MEASURE_TEMPERATURE, false));
    u.cells.push_back(zt620v_text_cell(1291, zt620v_derived_text(s.mixing_ratio, s.derived_valid[1] != 0)));
    u.cells.push_back(zt620v_text_cell(1292, zt620v_derived_text(s.enthalpy, s.derived_valid[2] != 0)));
    u.cells.push_back(zt620v_text_cell(1166, s.valid[ZT620A_CO2] != 0
                                          ? QString::asprintf("%u ", unsigned(static_cast<uint16_t>(s.values[ZT620A_CO2])))
                                          : QStringLiteral(" ---- "),
                                zt620v_bit(meas_alarms, 10)));
    if (gen4) {
        meas(1158, ZT620A_T_HEATER, ZT620_MEASURE_TEMPERATURE, 8);
        meas(1159, ZT620A_T_COOLER, ZT620_MEASURE_TEMPERATURE, 9);
    } else {
        // The cells are listed as disabled and not simply left out: Apply touches only widgets in
        // the list, so an omitted cell would keep whatever state it had before.
        u.cells.push_back(zt620v_disabled_cell(1158));
        u.cells.push_back(zt620v_disabled_cell(1159));
    }
    meas(1160, ZT620A_T_COMPOST, ZT620_MEASURE_TEMPERATURE, 3);
    meas(1161, ZT620A_T_COMPOST1, ZT620_MEASURE_TEMPERATURE, 4);
    meas(1162, ZT620A_T_COMPOST2, ZT620_MEASURE_TEMPERATURE, 5);
    meas(1163, ZT620A_T_COMPOST3, ZT620_MEASURE_TEMPERATURE, 6);
    if (gen4)
        meas(1164, ZT620A_T_COMPOST4, ZT620_MEASURE_TEMPERATURE, 7);
    else
        u.cells.push_back(zt620v_disabled_cell(1164));
    // The captions and unit labels of the three sensors that depend on gen4, greyed together with
    // their cells.
    for (int id : {1429, 1430, 1431, 1432, 1433, 1434})
        u.labels.emplace_back(id, gen4);
    u.cells.push_back(zt620v_text_cell(1504, Zt620OutsideAirText(data->ext_t, data->ext_rh, s.values[ZT620A_RH],
                                                          s.values[ZT620A_T_AIR], s.mixing_ratio,
                                                          s.enthalpy)));

    // Outputs: level cell, mode cell, mode bit, warning and fault bits.
    struct output_row {
        // One row of the table below. mode_bit and present_bit are bits of modes; warnings and
        // faults are bits of out_alarms. Mixing up the two words would still compile.
        int level_id, mode_id;
        uint8_t level;
        int mode_bit;
        std::initializer_list<int> warnings, faults;
        int present_bit; // -1: always there
    };
    const output_row outputs[] = {
        {1152, 1156, s.humidifying, 0, {0, 1}, {}, -1},
        {1153, 1169, s.drying, 1, {2, 3}, {}, -1},
        {1154, 1173, s.heating, 2, {8, 9}, {}, -1},
        {1155, 1174, s.cooling, 3, {10, 11}, {19, 20}, -1},
        {1188, 1189, s.output_x, 21, {14, 15}, {}, 20},
        {1186, 1191, s.output_y, 11, {21, 22}, {23}, 10},
        {1167, 1182, s.steam, 4, {12, 13}, {}, -1},
        {1177, 1175, s.ventilation, 5, {4, 5}, {16}, -1},
        {1180, 1178, s.fresh_air, 6, {6, 7}, {17, 18}, -1},
    };
    for (const output_row &o : outputs) {
        const bool automatic = zt620v_bit(modes, o.mode_bit);
        // The colour depends on the mode as well as on the row's warning and fault bits, so the
        // mode bit has to be read first.
        zt620_cell_t level = zt620v_output_cell(o.level_id, o.level,
                                         Zt620OutputColour(automatic, out_alarms, o.warnings, o.faults));
        zt620_cell_t mode = zt620v_mode_cell(o.mode_id, automatic);
        // Only the rows for output_x and output_y can be absent. For output_x, modes = 0x300000
        // has bits 20 and 21 set: present and automatic. With 0x200000 it is automatic but absent,
        // so its text is still written and both cells are greyed.
        if (o.present_bit >= 0) {
            const bool present = zt620v_bit(modes, o.present_bit);
            level.enabled = mode.enabled = present;
        }
        u.cells.push_back(level);
        u.cells.push_back(mode);
    }
    // These labels belong to the two optional outputs and repeat their present bits, 20 and 10; a
    // change to present_bit in the table has to be made here too.
    u.labels.emplace_back(2394, zt620v_bit(modes, 20));
    u.labels.emplace_back(2395, zt620v_bit(modes, 20));
    u.labels.emplace_back(2243, zt620v_bit(modes, 10));
    u.labels.emplace_back(2244, zt620v_bit(modes, 10));
    u.caption = zt620v_tuning_caption(data->tuning_state);
    return u;
}

zt620_view_update_t Zt620BViewUpdate(bool device_ok)
{
    // The engine never fills the ZT620B's record: nothing in it is a reading.
    zt620_view_update_t u;
    // All cells are disabled whether or not the device answers; the link only decides between the
    // "waiting" and the "no link" line.
    zt620v_disable_all(u, Zt620BViewCellIds());
    u.status = load_string(device_ok ? IDS_DEVICE_VIEW_WAITING : IDS_DEVICE_STATE_NO_LINK);
    return u;
}

QString Zt620TenthsText(int16_t value, bool valid, char separator)
{
    if (!valid)
        return QStringLiteral("---- ");
    // Works on the magnitude in int, where even -32768 can be negated.
    const int magnitude = value < 0 ? -int(value) : int(value);
    // The sign is printed on its own because integer division loses it for small values: -5 has
    // the whole part 0 and must give "-0.5", not "0.5".
    return QString::asprintf(" %s%d%c%d ", value < 0 ? "-" : "", magnitude / 10, separator,
                             magnitude % 10);
}

zt620_view_update_t Zt620CViewUpdate(const zt620c_data_t *data, bool device_ok, char separator)
{
    zt620_view_update_t u;
    // The last argument is false because this view has no state group: its constructor binds group
    // 0, so a caption would have nowhere to go.
    if (!zt620v_program_gate(u, device_ok, data != nullptr, data != nullptr ? data->ident.app_state : 0,
                      Zt620CViewCellIds(), false))
        return u;
    const zt620c_state_t &s = data->state;
    const uint16_t alarms = static_cast<uint16_t>(s.alarms);
    u.cells.push_back(zt620v_text_cell(1149, zt620v_date_text(s.clock, "%s ")));
    QString phase;
    // This model numbers its phases in its own way, so zt620v_phase_text_a cannot be used: 1 and 2
    // are the two fermentation phases here.
    switch (s.byte_a) {
    case 0: phase = load_string(IDS_ZT620_PHASE_OFF); break;
    case 1: phase = load_string(IDS_ZT620C_PHASE_FERMENT_1); break;
    case 2: phase = load_string(IDS_ZT620C_PHASE_FERMENT_2); break;
    default: phase = QStringLiteral(" ? "); break;
    }
    u.cells.push_back(zt620v_text_cell(1150, phase));
    u.cells.push_back(zt620v_text_cell(1185, Zt620PhaseTimeText(s.elapsed)));
    zt620v_memory_cells(u, static_cast<uint16_t>(s.log_first), static_cast<uint16_t>(s.log_last), s.time_a,
                 s.log_newest, static_cast<uint16_t>(data->log_position), separator);
    // valid[] follows t_outlet1 .. value_13.
    const auto meas = [&](int id, int16_t value, int index, int alarm_bit) {
        u.cells.push_back(zt620v_measurement_cell(id, value, s.valid[index] != 0, ZT620_MEASURE_TEMPERATURE,
                                           zt620v_bit(alarms, alarm_bit)));
    };
    // Set values have their validity in set_valid, apart from the valid array that the
    // measurements use, and carry no alarm.
    u.cells.push_back(zt620v_measurement_cell(1171, s.t_set, s.set_valid[0] != 0, ZT620_MEASURE_TEMPERATURE, false));
    // The index must be the field's place in valid[], not the order on the form, and the alarm
    // bits follow yet another order: t_inlet1 has index 3 and bit 1, t_outlet has index 2 and bit
    // 4. A wrong index would show a value under another sensor's validity.
    meas(1868, s.t_inlet, 5, 5);
    meas(1871, s.t_inlet1, 3, 1);
    meas(1872, s.t_inlet2, 4, 3);
    meas(1869, s.t_outlet, 2, 4);
    meas(1873, s.t_outlet1, 0, 0);
    meas(1874, s.t_outlet2, 1, 2);
    meas(1892, s.t_compost, 10, 6);
    meas(1161, s.t_compost1, 6, 7);
    meas(1162, s.t_compost2, 7, 8);
    meas(1163, s.t_compost3, 8, 9);
    meas(1164, s.t_compost4, 9, 10);
    // Oxygen in tenths of a per cent as it comes (no preferred unit converts it).
    u.cells.push_back(zt620v_text_cell(1867, Zt620TenthsText(s.o2, s.valid[11] != 0, separator), zt620v_bit(alarms, 11)));
    u.cells.push_back(zt620v_text_cell(1870, Zt620TenthsText(s.o2_set, s.set_valid[1] != 0, separator)));
    // The levels go in as plain texts, without the colour that the ZT620A derives from output
    // alarms.
    u.cells.push_back(zt620v_text_cell(1177, QString::asprintf("%u ", unsigned(s.ventilation))));
    // Bit 0 of byte_b gives the mode of the ventilation and bit 1 that of the air; a set bit means
    // automatic.
    u.cells.push_back(zt620v_mode_cell(1175, zt620v_bit(s.byte_b, 0)));
    u.cells.push_back(zt620v_text_cell(1180, QString::asprintf("%u ", unsigned(s.air))));
    u.cells.push_back(zt620v_mode_cell(1178, zt620v_bit(s.byte_b, 1)));
    return u;
}

zt620_view_update_t Zt620DViewUpdate(const zt620d_data_t *data, bool device_ok, char separator)
{
    zt620_view_update_t u;
    if (!zt620v_program_gate(u, device_ok, data != nullptr, data != nullptr ? data->ident.app_state : 0,
                      Zt620DViewCellIds(), false))
        return u;
    const zt620d_state_t &s = data->state;
    const uint16_t alarms = static_cast<uint16_t>(s.alarms);
    u.cells.push_back(zt620v_text_cell(1149, zt620v_date_text(s.clock, "%s ")));
    zt620v_memory_cells(u, static_cast<uint16_t>(s.log_first), static_cast<uint16_t>(s.log_last), s.time_a,
                 s.log_newest, static_cast<uint16_t>(data->log_position), separator);
    u.cells.push_back(zt620v_text_cell(1152, QString::asprintf("%u ", unsigned(s.humidifying))));
    u.cells.push_back(zt620v_mode_cell(1156, zt620v_bit(s.byte_a, 0)));
    // The readings of this model are used without valid flags, so each one goes through
    // zt620v_dashed_cell, where -32768 means "no value". value_x is the one among them that gets
    // no alarm bit.
    u.cells.push_back(zt620v_dashed_cell(1165, s.rh, ZT620_MEASURE_HUMIDITY, zt620v_bit(alarms, 0)));
    u.cells.push_back(zt620v_dashed_cell(1170, s.t_air, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 1)));
    u.cells.push_back(zt620v_dashed_cell(1157, s.value_x, ZT620_MEASURE_TEMPERATURE, false));
    u.cells.push_back(zt620v_dashed_cell(1158, s.t_heater, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 2)));
    u.cells.push_back(zt620v_dashed_cell(1159, s.t_cooler, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 3)));
    u.cells.push_back(zt620v_dashed_cell(1161, s.t_aux1, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 4)));
    u.cells.push_back(zt620v_dashed_cell(1162, s.t_aux2, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 5)));
    u.cells.push_back(zt620v_dashed_cell(1163, s.t_aux3, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 6)));
    u.cells.push_back(zt620v_dashed_cell(1164, s.t_aux4, ZT620_MEASURE_TEMPERATURE, zt620v_bit(alarms, 7)));
    return u;
}

zt620_view_update_t Zt620DebugViewUpdate(std::optional<uint8_t> program_state, bool device_ok)
{
    zt620_view_update_t u;
    // Lists every row with the same enabling and leaves the fill alone, so Apply changes the state
    // of the rows but not their texts.
    const auto all = [&u](bool enabled) {
        for (int id : Zt620DebugViewCellIds()) {
            zt620_cell_t c = zt620v_disabled_cell(id);
            c.enabled = enabled;
            u.cells.push_back(c);
        }
    };
    // The link is tested before the program state, because a state copied from the record may
    // still be there after the link is lost.
    if (!device_ok) {
        all(false);
        u.status = load_string(IDS_DEVICE_STATE_NO_LINK);
        return u;
    }
    if (!program_state || *program_state > 2) {
        // Nothing known of the program: the rows and the line stay as they are.
        u.cells_changed = false;
        return u;
    }
    // Only state 0 enables the rows; states 1 and 2 grey them and name the reason in the status
    // line.
    all(*program_state == 0);
    u.status = load_string(*program_state == 0   ? IDS_DEVICE_STATE_OK
                           : *program_state == 1 ? IDS_ZT620_VIEW_NO_PROGRAM
                                                 : IDS_ZT620_VIEW_WRONG_PROGRAM);
    return u;
}

// --- the cells -----------------------------------------------------------------------------

void CDeviceZT620DDisplay::SetValueOrDash(int16_t value, zt620_measure_kind kind, bool alarm)
{
    if (value == kZt620NoValue)
        SetText(QStringLiteral(" ---- "));
    else if (kind == ZT620_MEASURE_TEMPERATURE)
        SetValue(value, 1, 0, unit_celsius, false);
    else
        SetValue(value, 1, 2, unit_percent, false);
    // Runs after both branches, so a cell showing dashes can be marked as an alarm as well, and an
    // earlier alarm mark is replaced on each fill.
    SetAlarm(alarm);
}

// --- the common view -----------------------------------------------------------------------

CViewZT620Base::CViewZT620Base(CDocDevice &document, unsigned dialog_id)
    : CViewDeviceData(document, dialog_id)
{
}

// Widgets are found by object name: control 1149 must be called "id1149" in the form. The result
// is null when the form has no such name.
QWidget *CViewZT620Base::Control(int id) const
{
    return findChild<QWidget *>(QStringLiteral("id%1").arg(id));
}

// Call it after setupUi: the group boxes are looked up here, and before that the form has no
// children to find.
void CViewZT620Base::Bind(const std::vector<int> &cell_ids, int state_group,
                          std::initializer_list<int> bold_groups, std::initializer_list<int> unit_labels)
{
    cell_ids_ = cell_ids;
    unit_labels_.assign(unit_labels.begin(), unit_labels.end());
    // Group 0 means that the view shows no state caption; the null pointer then makes Apply skip
    // captions.
    state_group_ = state_group != 0 ? qobject_cast<QGroupBox *>(Control(state_group)) : nullptr;
    for (int id : bold_groups) {
        CWndAttr attr;
        attr.AttachControl(Control(id));
        attr.SetBold(true);
    }
}

// Copies the start of the device's record into out, which must be a plain data type because it is
// filled by memcpy. False, with out untouched, when there is no device, no record or a record
// shorter than T.
template <class T> bool CViewZT620Base::RecordCopy(T *out) const
{
    CDeviceGeneric *device = Device();
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    // A longer record is accepted on purpose of the size test: the debug view reads just the
    // leading zt62x_ident_t of whichever record is there.
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(T))
        return false;
    std::memcpy(static_cast<void *>(out), d->record(), sizeof(T));
    return true;
}

bool CViewZT620Base::TitleFromDevice()
{
    const QString title = Device()->GetDisplayName();
    Document().set_title(title);
    setWindowTitle(title);
    if (Frame() != nullptr)
        Frame()->setWindowTitle(title);
    return true;
}

// Common refresh of the models with a readable record. A failed copy is passed on as a null
// pointer, so that the presenter decides what an absent record looks like. Returns whether the
// presenter set a status line.
template <class T>
bool CViewZT620Base::ApplyRecord(bool device_ok,
                                 zt620_view_update_t (*update)(const T *, bool device_ok, char separator))
{
    auto data = std::make_unique<T>();
    const bool have = RecordCopy(data.get());
    const zt620_view_update_t u = update(have ? data.get() : nullptr, device_ok, FormatDecimalSeparator());
    Apply(u);
    return u.status.has_value();
}

// Changes the enabling only and leaves the texts standing. The two widget families have different
// calls for it, hence the two casts; other widgets are passed over.
void CViewZT620Base::EnableCells(bool enable)
{
    for (int id : cell_ids_) {
        QWidget *w = Control(id);
        if (auto *cell = qobject_cast<CStaticTextDisplay *>(w))
            cell->SetEnabled(enable, false);
        else if (auto *display = qobject_cast<CDeviceDisplay *>(w))
            display->Enable(enable, true);
    }
}

void CViewZT620Base::Apply(const zt620_view_update_t &update)
{
    // Done before the test of cells_changed, so the unit labels are renewed on every update,
    // including those that leave the cells alone.
    const QString unit = QString::fromUtf8(GetTempUnitName(unit_celsius));
    for (int id : unit_labels_)
        if (auto *label = qobject_cast<QLabel *>(Control(id)))
            label->setText(unit);
    // False means "keep what is shown": cells and labels stay as they are, while caption and
    // status below are still handled.
    if (update.cells_changed) {
        for (const zt620_cell_t &c : update.cells) {
            QWidget *w = Control(c.id);
            // Widgets of this class take nothing but a text, so the presenter must give them a
            // cell that carries one. A FILL_MEASUREMENT cell has its number in value and none in
            // text, and would blank the display.
            if (auto *display = qobject_cast<CDeviceDisplay *>(w)) {
                display->Enable(c.enabled, true);
                if (c.fill != zt620_cell_t::FILL_KEEP)
                    display->setText(c.text);
                continue;
            }
            auto *cell = qobject_cast<CDeviceZT620ADisplay *>(w);
            if (cell == nullptr)
                continue;
            cell->SetEnabled(c.enabled, false);
            switch (c.fill) {
            case zt620_cell_t::FILL_KEEP:
                break;
            case zt620_cell_t::FILL_TEXT:
                cell->SetText(c.text);
                cell->SetAlarm(c.alarm);
                break;
            case zt620_cell_t::FILL_MEASUREMENT:
                cell->SetMeasurement(c.value, c.valid, c.kind, c.alarm);
                break;
            case zt620_cell_t::FILL_DASHED:
                // Only the ZT620D cell class can derive the dashes from the value; for other cells
                // the valid flag from zt620v_dashed_cell does the same job.
                if (auto *d = dynamic_cast<CDeviceZT620DDisplay *>(w))
                    d->SetValueOrDash(c.value, c.kind, c.alarm);
                else
                    cell->SetMeasurement(c.value, c.valid, c.kind, c.alarm);
                break;
            case zt620_cell_t::FILL_MODE:
                cell->SetMode(c.automatic);
                break;
            case zt620_cell_t::FILL_OUTPUT:
                cell->SetText(c.text);
                cell->SetColors(c.colour, kValueCellBlack);
                break;
            }
        }
        for (const auto &[id, enabled] : update.labels)
            if (QWidget *label = Control(id))
                label->setEnabled(enabled);
    }
    if (update.caption && state_group_ != nullptr)
        state_group_->setTitle(*update.caption);
    // Without a status in the update, the line already in the frame is left as it is.
    if (update.status && Frame() != nullptr)
        Frame()->SetStatusLine(*update.status, update.status_error);
}

intptr_t CViewZT620Base::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    // WM_DATA_CHANGED is the one message handled here; the rest goes on to the base class.
    if (msg != WM_DATA_CHANGED)
        return CViewDeviceData::on_message(msg, wparam, lparam);
    // Only std::system_error is turned into a message; other exceptions pass through to the
    // caller.
    try {
        OnUpdate();
    } catch (const std::system_error &e) {
        // The record could not be read: nothing shown may pass for current.
        EnableCells(false);
        sys_log_print(nullptr, SYS_LOG_ERROR, kZt620ViewLog, "ZT620 view not refreshed: %s", e.what());
        ShowErrorMessageText(static_cast<uint32_t>(e.code().value()), QString(), this);
    }
    // Returned after a failed refresh too, since the failure has been reported by then and the
    // message counts as handled.
    return 0;
}

// --- ZT620A --------------------------------------------------------------------------------

CViewZT620AData::CViewZT620AData(CDocDevice &document)
    : CViewZT620Base(document, kZt620ADialog), form_(std::make_unique<Ui::CViewZT620AForm>())
{
    viewParam = DEVICE_CMD_DATA;
    // Creates the widgets that Bind looks up by name, so it has to come first.
    form_->setupUi(this);
    // Group 1190 appears twice: as the state group whose title Apply replaces with the tuning
    // caption, and among the groups set in bold.
    Bind(Zt620AViewCellIds(), 1190, {1190, 1181, 1172, 1176, 1187},
         {2323, 2324, 2326, 2327, 2328, 1430, 1432, 2332, 2333, 2334, 2335, 1434});
}

// Defaulted here and not in the class because destroying the unique_ptr needs the complete form
// type, which the included ui header supplies. The same holds for the other views.
CViewZT620AData::~CViewZT620AData() = default;

bool CViewZT620AData::InitView() { return TitleFromDevice(); }

bool CViewZT620AData::UpdateView(bool device_ok)
{
    return ApplyRecord<zt620a_data_t>(device_ok, Zt620AViewUpdate);
}

// --- ZT620B --------------------------------------------------------------------------------

CViewZT620BData::CViewZT620BData(CDocDevice &document)
    : CViewZT620Base(document, kZt620BDialog), form_(std::make_unique<Ui::CViewZT620BForm>())
{
    viewParam = ZT620B_CMD_DATA;
    form_->setupUi(this);
    // No state group and no unit labels: the presenter sets no caption.
    Bind(Zt620BViewCellIds(), 0, {1181, 1172, 1176}, {});
}

CViewZT620BData::~CViewZT620BData() = default;

bool CViewZT620BData::InitView()
{
    form_->id1149->SetTips(load_string(IDS_ZT620B_TIME_TIP));
    return false;
}

bool CViewZT620BData::UpdateView(bool device_ok)
{
    const zt620_view_update_t u = Zt620BViewUpdate(device_ok);
    Apply(u);
    // Zt620BViewUpdate sets a status line in every case, so the result does not depend on the
    // update.
    return true;
}

// --- ZT620C --------------------------------------------------------------------------------

CViewZT620CData::CViewZT620CData(CDocDevice &document)
    : CViewZT620Base(document, kZt620CDialog), form_(std::make_unique<Ui::CViewZT620CForm>())
{
    viewParam = DEVICE_CMD_DATA;
    form_->setupUi(this);
    // Group 1190 is set in bold but not bound as the state group, so its title stays as the form
    // has it.
    Bind(Zt620CViewCellIds(), 0, {1190, 1181, 1172, 1176, 1187},
         {2337, 1436, 1438, 2338, 1440, 1442, 2332, 2333, 2334, 2336, 1434, 2324});
}

CViewZT620CData::~CViewZT620CData() = default;

bool CViewZT620CData::InitView() { return false; }

bool CViewZT620CData::UpdateView(bool device_ok)
{
    return ApplyRecord<zt620c_data_t>(device_ok, Zt620CViewUpdate);
}

// --- ZT620D --------------------------------------------------------------------------------

CViewZT620DData::CViewZT620DData(CDocDevice &document)
    : CViewZT620Base(document, kZt620DDialog), form_(std::make_unique<Ui::CViewZT620DForm>())
{
    viewParam = DEVICE_CMD_DATA;
    form_->setupUi(this);
    Bind(Zt620DViewCellIds(), 0, {1450, 2377, 2376}, {2326, 2327, 1430, 1432, 2333, 2334, 2335, 2359});
}

CViewZT620DData::~CViewZT620DData() = default;

bool CViewZT620DData::InitView() { return TitleFromDevice(); }

bool CViewZT620DData::UpdateView(bool device_ok)
{
    return ApplyRecord<zt620d_data_t>(device_ok, Zt620DViewUpdate);
}

// --- the debug view ------------------------------------------------------------------------

CViewZT620Debug::CViewZT620Debug(CDocDevice &document)
    : CViewZT620Base(document, kZt620DebugDialog), form_(std::make_unique<Ui::CViewZT620DebugForm>())
{
    form_->setupUi(this);
    // The rows are all there is to bind; without unit labels or a state group, Apply is left with
    // rows and status.
    Bind(Zt620DebugViewCellIds(), 0, {}, {});
}

CViewZT620Debug::~CViewZT620Debug() = default;

bool CViewZT620Debug::InitView()
{
    // The command of the model that opens the view, for the window profiles.
    CDeviceGeneric *device = Device();
    // Tests the concrete class of the device, since the four models share this view but have
    // separate debug commands. A device of another class leaves viewParam unchanged.
    if (dynamic_cast<CDeviceZT620A *>(device) != nullptr)
        viewParam = ZT620A_CMD_DEBUG;
    else if (dynamic_cast<CDeviceZT620B *>(device) != nullptr)
        viewParam = ZT620B_CMD_DEBUG;
    else if (dynamic_cast<CDeviceZT620C *>(device) != nullptr)
        viewParam = ZT620C_CMD_DEBUG;
    else if (dynamic_cast<CDeviceZT620D *>(device) != nullptr)
        viewParam = ZT620D_CMD_DEBUG;
    return false;
}

bool CViewZT620Debug::UpdateView(bool device_ok)
{
    // Every model's record opens with the identification, but the ZT620B's is never filled.
    std::optional<uint8_t> program_state;
    zt62x_ident_t ident{};
    // The class test comes first, so the ZT620B's record is not even copied. If it fails, or the
    // copy does, program_state stays empty and the presenter leaves the rows as they are.
    if (dynamic_cast<CDeviceZT620B *>(Device()) == nullptr && RecordCopy(&ident))
        program_state = ident.app_state;
    const zt620_view_update_t u = Zt620DebugViewUpdate(program_state, device_ok);
    Apply(u);
    // True even when the presenter set no status, unlike in ApplyRecord, where the result follows
    // the update.
    return true;
}

// --- registration --------------------------------------------------------------------------

void Zt620RegisterDataViews(vqxw::doc_template_registry &templates)
{
    // Ties a view's factory to the document template of that name. The name has to match the
    // registered one exactly: a template that is not found is skipped without a message, and its
    // view is then not connected.
    const auto add = [&templates](const char *name, device_view_maker_t make) {
        if (vqxw::doc_template *tpl = templates.find_template(QString::fromLatin1(name)))
            DeviceViewSetTemplate(*tpl, std::move(make));
    };
    add("CViewZT620AData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620AData(doc); });
    add("CViewZT620BData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620BData(doc); });
    add("CViewZT620CData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620CData(doc); });
    add("CViewZT620DData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620DData(doc); });
    add("CViewZT620Debug", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620Debug(doc); });
}

#include "moc_zt620_data_views.cpp"

// The ZT622 current-data windows' logic: record fields, cell texts, colours and rows.
#include "climate/zt622_view_model.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt622_setup_sheet.h"
#include "common/convert.h"
#include "common/units.h"
#include "records/zt622_layout.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

// The string goes through QString, so the cell texts are held as UTF-8.
std::string text_of(unsigned id) { return load_string(id).toStdString(); }

// The prototype stands apart because GCC takes the format attribute on a declaration, not on a
// definition. With it the compiler checks the arguments of each call against the format string.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    // vsnprintf cuts longer output at 255 characters and still ends it with a null, so this suits
    // short numeric texts. Names from the string table are joined with + in table_text and do not
    // pass through this buffer.
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// A mask the record lacks reads as false for each bit, just like a clear bit. Callers that must
// tell "not carried" from "off" test the optional itself first, as output_rows does before writing
// the mode. n must stay below the width of the mask, since a larger shift is undefined.
bool bit64(const std::optional<uint64_t> &mask, unsigned n) { return mask && ((*mask >> n) & 1u); }
bool bit32(const std::optional<uint32_t> &mask, unsigned n) { return mask && ((*mask >> n) & 1u); }
// A negative n means the value has no alarm of its own; that is the default in value, value_cell
// and value_row.
bool alarm_bit(const zt622_view_fields &f, int n) { return n >= 0 && ((f.alarms >> n) & 1u); }

// A condition on a presence mask; a mask the record does not carry counts as met while the
// value is there.
bool present_in(const std::optional<uint32_t> &mask, unsigned n, int16_t value)
{
    // With a mask its bit decides alone: a set bit counts as present even when the value is
    // kZt622NoValue, and the cell then shows "---- ". A clear bit hides a value that is there.
    return mask ? bit32(mask, n) : value != kZt622NoValue;
}

// A name from a list of string ids, the number when the index is beyond it; "---- " when the
// record does not carry the field. blank: 1 before, 2 after.
std::string table_text(std::initializer_list<unsigned> ids, int64_t index, int blank)
{
    // The absent marker is tested before the range check below; otherwise it would be printed as a
    // plain number.
    if (index == kZt622Absent)
        return "---- ";
    const char *before = blank == 1 ? " " : "";
    const char *after = blank == 2 ? " " : "";
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // huge. With the three names of kSubphases, index 2 gives the third name, while 3 falls
    // through and is shown as the number 3.
    if (index >= 0 && size_t(index) < ids.size())
        return before + text_of(ids.begin()[index]) + after;
    return format("%s%lld%s", before, static_cast<long long>(index), after);
}

// The position in the list is the phase number, so entries may be appended but not reordered.
// Number 4 is the cooking phase, on which both data views switch from kSubphases to a list of
// stages.
const std::initializer_list<unsigned> kPhases = {
    IDS_ZT620_PHASE_OFF,     IDS_ZT620_PHASE_GROWTH,  IDS_ZT620_PHASE_SHOCK,
    IDS_ZT620_PHASE_CROPPING, IDS_ZT620_PHASE_COOKING, IDS_ZT620_PHASE_THAWING,
    IDS_ZT622_PHASE_SHIITAKE};
const std::initializer_list<unsigned> kSubphases = {
    IDS_ZT620_SUBPHASE_NONE, IDS_ZT620_SUBPHASE_DRYING, IDS_ZT620_SUBPHASE_GASSING};
// Stages 4, 5 and 6 share one name. The repeats are needed, because a number past the end of the
// list would be shown as digits.
const std::initializer_list<unsigned> kStages = {
    IDS_ZT622V_STAGE_HEATING, IDS_ZT622V_STAGE_HOLDING, IDS_ZT622V_STAGE_COOLING,
    IDS_ZT622V_STAGE_STOP,    IDS_ZT622V_STAGE_INIT,    IDS_ZT622V_STAGE_INIT,
    IDS_ZT622V_STAGE_INIT};
// The shorter list used by zt622s_data_panel: stages from 4 up appear there as numbers.
const std::initializer_list<unsigned> kStagesS = {
    IDS_ZT622V_STAGE_HEATING, IDS_ZT622V_STAGE_HOLDING, IDS_ZT622V_STAGE_COOLING,
    IDS_ZT622V_STAGE_STOP};
const std::initializer_list<unsigned> kInletControl = {
    IDS_ZT622V_INLET_CTL_CO2,   IDS_ZT622V_INLET_CTL_RH,   IDS_ZT622V_INLET_CTL_T,
    IDS_ZT622V_INLET_CTL_CO2_RH, IDS_ZT622V_INLET_CTL_CO2_T, IDS_ZT622V_INLET_CTL_CO2_RH_T};

// Fills a panel, cell by cell.
class panel_writer {
public:
    // Keeps a reference to the fields for the alarm lookups, so the fields must outlive the
    // writer. The panel functions build the writer on their stack and return a copy of its panel.
    explicit panel_writer(const zt622_view_fields &f) : f_(f) {}

    zt622_cell &cell(int id) { return panel.cells[id]; }

    // Writing a text also enables the cell and sets or clears its alarm, so a text written after
    // disable() brings the cell back. Visibility and own colours are left as they were.
    void text(int id, const std::string &t, bool alarm = false)
    {
        zt622_cell &c = cell(id);
        c.set_text = true;
        c.text = t;
        c.enabled = true;
        c.alarm = alarm;
    }
    void coloured(int id, const std::string &t, uint32_t colour)
    {
        text(id, t);
        zt622_cell &c = cell(id);
        c.own_colours = true;
        c.text_colour = colour;
    }
    // Changes the enabled flag alone: text, set_text and visibility stay. Use clear_disabled where
    // an earlier text must not remain in the cell.
    void disable(int id) { cell(id).enabled = false; }
    // Sets set_text with an empty string, so the text is replaced by nothing instead of being left
    // untouched.
    void clear_disabled(int id)
    {
        zt622_cell &c = cell(id);
        c.set_text = true;
        c.text.clear();
        c.enabled = false;
    }
    // A missing value still yields an enabled cell, reading "---- " from zt622_value_text.
    void value(int id, int16_t v, int decimals, int alarm = -1)
    {
        text(id, zt622_value_text(v, decimals), alarm_bit(f_, alarm));
    }
    // A "cell": always visible, enabled and filled while its condition holds.
    void value_cell(int id, bool condition, int16_t v, int decimals, int alarm = -1)
    {
        if (condition)
            value(id, v, decimals, alarm);
        else
            disable(id);
    }
    // A "row": shown with its caption and unit while its condition holds or its alarm is set.
    void value_row(int id, bool condition, int16_t v, int decimals, int alarm = -1)
    {
        // An alarm overrides the condition: a probe reported as not fitted still appears when its
        // alarm bit is set, so that the alarm can be seen.
        const bool shown = condition || alarm_bit(f_, alarm);
        show(id, shown);
        if (shown)
            value(id, v, decimals, alarm);
        else
            disable(id);
    }
    void probe_row(int id, const zt622_probe &p, int decimals, int alarm)
    {
        // The probe's own fitted flag wins when the record carries it, even if it contradicts the
        // value. Without the flag, a probe counts as fitted when it has a value. The row may still
        // be shown by its alarm, see value_row.
        value_row(id, p.fitted ? *p.fitted : p.value != kZt622NoValue, p.value, decimals, alarm);
    }
    void show(int id, bool shown)
    {
        cell(id).visible = shown;
        // The negated cell id is the key for whatever accompanies the cell, while positive keys
        // name labels by their own id. next_phase_rows takes both kinds.
        panel.label_visible[-id] = shown; // the caption and unit of the cell (see zt622_views)
    }
    void label(int id, const std::string &t) { panel.labels[id] = t; }

    zt622_panel panel;

private:
    const zt622_view_fields &f_;
};

// The derived values of one column: dew point, mixing ratio and enthalpy.
struct derived_ids {
    int dew, mixing, enthalpy;
};
// Writes the three cells from one pair of readings. If either reading is missing, the three show
// dashes but stay enabled. Note the order, rh before t: both are int16_t, so swapped arguments
// would compile without a warning.
void derived(panel_writer &w, const derived_ids &ids, int16_t rh, int16_t t, int enthalpy_decimals)
{
    if (rh == kZt622NoValue || t == kZt622NoValue) {
        for (int id : {ids.dew, ids.mixing, ids.enthalpy})
            w.text(id, "---- ");
        return;
    }
    int dew = 0;
    double mixing = 0, enthalpy = 0;
    // This function takes the temperature first, the reverse of the parameter order here.
    humidity_derived_values(t, rh, &dew, &mixing, &enthalpy);
    const auto scaled = [](double v, int decimals) -> std::string {
        // Scales to a whole number of the last decimal shown and adds a half so that the cast
        // rounds: a mixing ratio of 7.846 with 2 decimals gives 784.6 + 0.5 = 785.1, cast to 785.
        const double s = v * std::pow(10.0, decimals) + 0.5;
        // The range is checked on the double, before the cast, because converting NaN, infinity or
        // a number beyond int32_t to an integer is undefined.
        if (!std::isfinite(s) || s <= double(std::numeric_limits<int32_t>::min()) ||
            s >= double(std::numeric_limits<int32_t>::max()))
            return "---- ";
        return zt622_value_text(int32_t(s), decimals);
    };
    w.text(ids.dew, zt622_value_text(dew, 1));
    w.text(ids.mixing, scaled(mixing, 2));
    w.text(ids.enthalpy, scaled(enthalpy, enthalpy_decimals));
}

// Compares the given outside pair with the room and writes two texts and two percentages. The
// caller picks the pair: zt622_data_panel passes outdoor_rh and outdoor_temp, zt622s_data_panel
// the outside_sent values.
void effect(panel_writer &w, const zt622_view_fields &f, int16_t outside_rh, int16_t outside_t)
{
    const zt622_effect e = zt622_outside_effect(f.room_rh, f.room_temp, outside_rh, outside_t);
    if (!e.valid) {
        // One missing reading out of the four blanks the whole comparison, since both parts need
        // temperature and humidity together.
        for (int id : {2543, 2545, 2544, 2546})
            w.disable(id);
        return;
    }
    w.text(2543, e.rh_text);
    w.text(2545, e.rh_percent);
    w.text(2544, e.t_text);
    w.text(2546, e.t_percent);
}

// One output row of the data views.
struct output_row {
    int level, mode;
    zt622_output output;
    int present_bit; // -1: always
    int auto_bit;
    std::initializer_list<int> blue, red;
};

void output_rows(panel_writer &w, const zt622_view_fields &f, std::initializer_list<output_row> rows)
{
    for (const output_row &r : rows) {
        // A record without the installed-equipment mask: every output as installed.
        const bool present = r.present_bit < 0 || !f.outputs_present || bit32(f.outputs_present, unsigned(r.present_bit));
        // Shown or hidden in both cases, and the captions follow through show(). A row that is not
        // installed is also disabled, and nothing is written to it.
        w.show(r.level, present);
        w.show(r.mode, present);
        if (!present) {
            w.disable(r.level);
            w.disable(r.mode);
            continue;
        }
        const int level = f.out[r.output];
        // False as well when the record has no automatic mask. Red then cannot appear, because it
        // needs automatic; blue still can.
        const bool automatic = bit64(f.output_auto, unsigned(r.auto_bit));
        uint32_t colour = 0x00FFFF;
        bool red = false, blue = false;
        for (int b : r.red)
            red = red || bit64(f.output_state, unsigned(b));
        for (int b : r.blue)
            blue = blue || bit64(f.output_state, unsigned(b));
        // Red takes precedence over blue and applies in automatic mode alone. For the heater row
        // (auto bit 2, blue 8 and 9, red 35), bits 2 and 35 set give a red level and a green "A".
        // With bit 2 clear and state bit 8 set, the level is light blue and the mode a red "R".
        if (automatic && red)
            colour = kZt622Red;
        else if (blue)
            colour = kZt622LightBlue;
        // A negative level means unknown; zt622_view_fields_of_record stores -1 for a raw 255.
        w.coloured(r.level, level < 0 ? std::string("---- ") : format("%u ", unsigned(level)), colour);
        if (!f.output_auto)
            w.text(r.mode, "---- ");
        else
            w.coloured(r.mode, automatic ? "A" : "R", automatic ? kZt622Green : kZt622Red);
    }
}

// The status line of a view whose data cannot be shown (nothing when the device state is not
// OK: the base writes it). Later writes replace earlier ones.
void status_line(zt622_panel &p, const zt622_view_fields &f, bool device_ok, unsigned no_program,
                 unsigned bad_version, bool data_valid)
{
    // Returning before own_status is set leaves the status line entirely to the base.
    if (!device_ok)
        return;
    p.own_status = true;
    p.base_status = true;
    // States 1 and 2 replace the base's text with an error. The two message ids come from the
    // caller because the views word them differently.
    if (f.program_state == 1) {
        p.base_status = false;
        p.status = text_of(no_program);
        p.status_error = true;
    } else if (f.program_state == 2) {
        p.base_status = false;
        p.status = text_of(bad_version);
        p.status_error = true;
    }
    // Must come last: invalid data drops the program message set above and hands the line back to
    // the base, so state 1 with invalid data shows no program error. zt622_io_panel decides the
    // other way round, program state first.
    if (!data_valid) {
        p.base_status = true;
        p.status.clear();
        p.status_error = false;
    }
}

// The value cells of the data view (form 574).
const std::vector<int> &data_cells()
{
    static const std::vector<int> ids = {
        2537, 2538, 2547, 1151, 1187, 2539, 1196, 1162, 1161, 1163, 3495,
        1152, 1156, 1153, 1169, 1154, 1173, 1155, 1174, 1188, 1189, 2572, 2573, 1167, 1182,
        1177, 1175, 1180, 1178, 1186, 1191, 1185, 1194, 1195, 1197, 1157, 1158, 1159, 1160,
        3321, 3323, 2579, 2577, 3320, 2919, 2578, 2576, 3325, 3331, 3329, 3356, 3324, 3330,
        3327, 3326, 3332, 3328, 2570, 3342, 3339, 3343, 3340, 2472, 2914, 2471, 1200, 2470,
        1192, 1193, 1198, 2417, 3068, 3069, 3341, 2913, 1888, 2505, 2479, 2485,
        2543, 2545, 2544, 2546,
        3333, 3334, 3335, 3337, 3338, 3336, 3358, 3359, 3357, 3361, 3362, 3360, 3363, 3364,
        2473, 2474, 2475, 2476, 2477, 2478, 2480, 2482, 2483, 2484, 1199,
        2481, 2490, 2491, 2492, 2493, 2494, 2495, 2496, 2497, 2498, 2499, 2500,
        2501, 2502, 2503, 2504};
    return ids;
}

// The same list for zt622s_data_panel. It is kept apart because that view fills fewer cells and
// uses some ids, such as 2479 and 2481, for other values.
const std::vector<int> &data_s_cells()
{
    static const std::vector<int> ids = {
        1161, 2537, 2538, 1151, 1187, 2539, 1196, 1152, 1156, 1153, 1169, 1154, 1173, 1155,
        1174, 1177, 1175, 1180, 1178, 3321, 3320, 3323, 2919, 3324, 3325, 3326, 3356, 2579,
        2578, 3330, 3331, 3332, 2543, 2545, 2544, 2546, 2472, 2473, 2474, 2475, 2476, 2477,
        2478, 2480, 2482, 2483, 2484, 1199, 3333, 3334, 3335, 3337, 3338, 3336, 2417, 3068,
        2479, 2481};
    return ids;
}

// Works on the panel directly and changes nothing but the enabled flag; texts, captions and
// visibility are not touched.
void disable_all(zt622_panel &p, const std::vector<int> &ids)
{
    for (int id : ids)
        p.cells[id].enabled = false;
}

// The ordered next phase and the time left to it; the labels given are shown only while a
// change is ordered.
void next_phase_rows(panel_writer &w, const zt622_view_fields &f, std::initializer_list<int> labels)
{
    // The time alone tells whether a change is ordered; the phase number is not looked at until
    // then.
    const bool change = f.next_phase_in != kZt622NoTime;
    for (int id : labels)
        w.panel.label_enabled[id] = change;
    if (change) {
        w.text(1151, table_text(kPhases, f.next_phase, 1));
        w.text(1187, zt622_duration_text(f.next_phase_in));
    } else {
        // The phase cell is merely disabled, while the time is also emptied so that no old
        // countdown stays in it.
        w.disable(1151);
        w.clear_disabled(1187);
    }
}

// The time left to the subphase's end; its label is shown only while there is one.
void subphase_end_row(panel_writer &w, const zt622_view_fields &f, int label)
{
    const bool sub_end = f.subphase_end_in != kZt622NoTime;
    w.panel.label_enabled[label] = sub_end;
    if (sub_end)
        w.text(1196, zt622_duration_text(f.subphase_end_in));
    else
        w.clear_disabled(1196);
}

} // namespace

// --- texts ---------------------------------------------------------------------------------

std::string zt622_duration_text(uint32_t s)
{
    if (s < 60)
        return format("%u s ", s);
    if (s < 3600)
        return format("%u m %02u s ", s / 60, s % 60);
    // Days are tested before the hours form below, which would otherwise also take times of a day
    // and more.
    if (s >= 86400)
        return format("%u d %02u h %02u m %02u s ", s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
    return format("%u h %02u m %02u s ", s / 3600, s / 60 % 60, s % 60);
}

// value is a whole number of the last decimal, so 215 with one decimal stands for 21.5. The
// missing marker is compared before formatting and would otherwise be shown as a reading.
std::string zt622_value_text(int32_t value, int decimals)
{
    if (value == kZt622NoValue)
        return "---- ";
    char buffer[64];
    format_number(buffer, sizeof buffer, value, decimals, "",
                  format_flag_lead_blank | format_flag_trail_blank);
    return buffer;
}

// With a reading missing, the result is returned with valid still unset and no texts. Humidity is
// judged by the mixing ratios and temperature by the enthalpies, so each verdict depends on both
// readings of each side.
zt622_effect zt622_outside_effect(int16_t room_rh, int16_t room_temp, int16_t outside_rh,
                                  int16_t outside_temp)
{
    zt622_effect e;
    if (room_rh == kZt622NoValue || room_temp == kZt622NoValue || outside_rh == kZt622NoValue ||
        outside_temp == kZt622NoValue)
        return e;
    e.valid = true;
    // The call demands a place for the dew point; it is overwritten by the second call and not
    // used.
    int dew = 0;
    double room_x = 0, room_h = 0, out_x = 0, out_h = 0;
    humidity_derived_values(room_temp, room_rh, &dew, &room_x, &room_h);
    humidity_derived_values(outside_temp, outside_rh, &dew, &out_x, &out_h);
    // Equal values fall to the second text in both lines, humidifies and heats, with a share of 0.
    e.rh_text = text_of(room_x > out_x ? IDS_ZT622V_OUTSIDE_DRIES : IDS_ZT622V_OUTSIDE_HUMIDIFIES);
    e.t_text = text_of(room_h > out_h ? IDS_ZT622V_OUTSIDE_COOLS : IDS_ZT622V_OUTSIDE_HEATS);
    // A share of the room's value: none when that is zero or not finite, or the share does
    // not fit the number shown.
    const auto percent = [](double outside, double room) -> std::string {
        if (!std::isfinite(room) || !std::isfinite(outside) || room == 0)
            return "---";
        // The difference is taken without its sign, since the text beside it gives the direction.
        // Room 8 and outside 6 give 2 / 8 * 100 + 0.5 = 25.5, shown as "25 ".
        const double p = std::fabs(outside - room) / std::fabs(room) * 100 + 0.5;
        if (!std::isfinite(p) || p >= double(std::numeric_limits<int>::max()))
            return "---";
        return format("%d ", int(p));
    };
    e.rh_percent = percent(out_x, room_x);
    e.t_percent = percent(out_h, room_h);
    return e;
}

// --- the record ----------------------------------------------------------------------------

zt622_view_fields zt622_view_fields_of_record(const uint8_t *r, size_t size)
{
    zt622_view_fields f;
    // The size is checked once against the whole layout, which lets the reads below use fixed
    // offsets without further checks. A null or short record yields the default fields.
    if (r == nullptr || size < ZT622_D_SIZE)
        return f;
    f.program_state = zt62x_u32(r, ZT622_D_PROGRAM_FAULT);
    f.data_valid = zt62x_u8(r, ZT622_D_STATUS_PRESENT) != 0;
    f.generation = zt62x_u8(r, ZT622_D_LEVEL);
    f.io_valid = zt62x_u8(r, ZT622_D_IO_PRESENT) != 0;
    f.xio_present = zt62x_u8(r, ZT622_D_XIO_PRESENT) != 0;
    const uint8_t phase = zt62x_u8(r, ZT622_D_PHASE);
    // The byte 255 stands for "no phase" and is turned into the marker that table_text shows as
    // dashes.
    f.phase = phase == 255 ? kZt622Absent : phase;
    f.phase_time = zt62x_u32(r, ZT622_D_PHASE_TIME);
    f.cycle_time = zt62x_u32(r, ZT622_D_CYCLE_TIME);
    f.alarms = zt62x_u64(r, ZT622_D_ALARM_BITS);
    // Outputs use the same 255 for "unknown"; here it becomes -1, which output_rows tests as a
    // negative level.
    const auto level = [&](uint32_t at) {
        const uint8_t v = zt62x_u8(r, at);
        return v == 255 ? -1 : int(v);
    };
    f.out[zt622_out_preheater] = level(ZT622_D_OUT_PREHEATER);
    f.out[zt622_out_aux_heat_exch] = level(ZT622_D_OUT_AUX_EXCH);
    f.out[zt622_out_heater] = level(ZT622_D_OUT_HEATER);
    f.out[zt622_out_cooler] = level(ZT622_D_OUT_COOLER);
    f.out[zt622_out_humidifier] = level(ZT622_D_OUT_HUMIDIFIER);
    f.out[zt622_out_drier] = level(ZT622_D_OUT_DRIER);
    f.out[zt622_out_steam] = level(ZT622_D_OUT_STEAM);
    f.out[zt622_out_air_flow] = level(ZT622_D_OUT_AIR_FLOW);
    f.out[zt622_out_air_inlet] = level(ZT622_D_OUT_AIR_INLET);
    f.room_rh_set = zt62x_i16(r, ZT622_D_ROOM_RH_SET);
    f.room_temp_set = zt62x_i16(r, ZT622_D_ROOM_T_SET);
    f.compost_temp_set = zt62x_i16(r, ZT622_D_COMPOST_T_SET);
    f.co2_set = zt62x_i16(r, ZT622_D_CO2_SET);
    f.room_rh = zt62x_i16(r, ZT622_D_ROOM_RH);
    f.room_temp = zt62x_i16(r, ZT622_D_ROOM_T);
    f.heater_temp = zt62x_i16(r, ZT622_D_HEATER_T);
    f.cooler_temp = zt62x_i16(r, ZT622_D_COOLER_T);
    f.aux_heat_exch_temp = zt62x_i16(r, ZT622_D_AUX_EXCH_T);
    f.preheater_temp = zt62x_i16(r, ZT622_D_PREHEATER_T);
    f.compost_temp = zt62x_i16(r, ZT622_D_COMPOST_T);
    f.co2 = zt62x_i16(r, ZT622_D_CO2);
    f.o2 = zt62x_i16(r, ZT622_D_ROOM_O2);
    f.outdoor_rh = zt62x_i16(r, ZT622_D_OUTSIDE_RH);
    f.outdoor_temp = zt62x_i16(r, ZT622_D_OUTSIDE_T);
    f.outside_sent_rh = zt62x_i16(r, ZT622_D_OUTSIDE_SENT_RH);
    f.outside_sent_temp = zt62x_i16(r, ZT622_D_OUTSIDE_SENT_T);
    // Without valid IO data the functions keep their defaults. The extension's eight channels go
    // to act[8] to act[15], matching the second block of actuator rows in zt622_io_panel. Of each
    // relay and channel just the function is read here.
    if (f.io_valid) {
        for (unsigned i = 0; i < 8; ++i) {
            f.relays[i].function = zt62x_u8(r, ZT622_D_RELAY_FUNCTIONS + i);
            f.act[i].function = zt62x_u8(r, ZT622_D_ACT_CHANNELS + ZT622_D_CHANNEL_STEP * i);
            if (f.xio_present)
                f.act[8 + i].function =
                    zt62x_u8(r, ZT622_D_XIO_ACT_CHANNELS + ZT622_D_CHANNEL_STEP * i);
        }
    }
    return f;
}

// --- the data view -------------------------------------------------------------------------

zt622_panel zt622_data_panel(const zt622_view_fields &f, bool device_ok)
{
    panel_writer w(f);
    zt622_panel &p = w.panel;
    // Each of the three conditions blocks the whole view. The cells are disabled first, then
    // status_line decides what to say about it.
    if (!device_ok || f.program_state != 0 || !f.data_valid) {
        disable_all(p, data_cells());
        p.label_enabled[2660] = false;
        p.label_enabled[2585] = false;
        status_line(p, f, device_ok, IDS_ZT622V_NO_PROGRAM, IDS_ZT622V_VERSION_NEWER, f.data_valid);
        return p;
    }
    p.label_enabled[2660] = true;
    p.label_enabled[2585] = true;

    // State.
    if (f.generation >= 29) {
        if (!f.status_flags)
            w.text(1162, "---- ");
        else if (bit32(f.status_flags, 5))
            w.text(1162, text_of(IDS_ZT622V_BATTERY_LOW) + " ", true);
        else
            w.coloured(1162, "OK ", kZt622Green);
    } else {
        w.disable(1162);
    }
    // Absent shows dashes, zero is the good state, and a non-zero value is one general alarm.
    // zt622_io_panel reads the single bits of the same field for its actuators.
    if (!f.failure)
        w.text(1161, "---- ");
    else if (*f.failure != 0)
        w.text(1161, text_of(IDS_ZT622V_FAILURE) + " ", true);
    else
        w.coloured(1161, "OK ", kZt622Green);
    w.text(1163, table_text(kInletControl, f.air_inlet_control, 2));
    // As with the battery cell, the generation is tested first, so an older device gets a disabled
    // cell and not a "no".
    if (f.generation < 22)
        w.disable(3495);
    else if (!f.output_state)
        w.text(3495, "---- ");
    else if (bit64(f.output_state, 40))
        w.coloured(3495, text_of(IDS_ZT622V_YES) + " ", kZt622Green);
    else
        w.coloured(3495, text_of(IDS_ZT622V_NO) + " ", kZt622Red);

    // Phase.
    const auto time_or_dash = [](uint32_t s) {
        return s == kZt622NoTime ? std::string("- ") : zt622_duration_text(s);
    };
    w.text(2537, table_text(kPhases, f.phase, 1));
    w.text(2538, time_or_dash(f.phase_time));
    const bool cycle = f.generation >= 28;
    p.label_enabled[-2547] = cycle;
    if (cycle)
        w.text(2547, time_or_dash(f.cycle_time));
    else
        w.disable(2547);
    next_phase_rows(w, f, {-1151, -1187});
    // In phase 4 the subphase number is looked up in the list of stages, and the two labels below
    // change with it. Number 1 thus reads as holding in that phase and as drying in the others.
    const bool stage = f.phase == 4;
    w.text(2539, table_text(stage ? kStages : kSubphases, f.subphase, 1));
    subphase_end_row(w, f, 3880);
    // An empty text: the form's own.
    w.label(3879, stage ? text_of(IDS_ZT622V_STAGE_LABEL) : std::string());
    w.label(3880, stage ? text_of(IDS_ZT622V_STAGE_END_LABEL) : std::string());

    // Outputs.
    output_rows(w, f,
                {{1152, 1156, zt622_out_humidifier, -1, 0, {0, 1}, {}},
                 {1153, 1169, zt622_out_drier, -1, 1, {2, 3}, {}},
                 {1154, 1173, zt622_out_heater, -1, 2, {8, 9}, {35}},
                 {1155, 1174, zt622_out_cooler, -1, 3, {10, 11}, {19, 20}},
                 {1188, 1189, zt622_out_preheater, 4, 21, {14, 15}, {}},
                 {2572, 2573, zt622_out_aux_heat_exch, 5, 8, {21, 22}, {23}},
                 {1167, 1182, zt622_out_steam, 6, 4, {12, 13}, {}},
                 {1177, 1175, zt622_out_air_flow, 8, 5, {4, 5}, {16, 48}},
                 {1180, 1178, zt622_out_air_inlet, 7, 6, {6, 7}, {17, 18, 30, 31, 39}},
                 {1186, 1191, zt622_out_fresh_air, 10, 10, {26, 27}, {}},
                 {1185, 1194, zt622_out_exhaust_fan, 9, 24, {24, 25}, {}},
                 {1195, 1197, zt622_out_collective_fan, 11, 26, {28, 29}, {}},
                 {1157, 1158, zt622_out_steam_humidifier, 21, 31, {32, 33}, {}},
                 {1159, 1160, zt622_out_floor_humidifier, 23, 37, {36, 37}, {}}});

    // Pre-treatment and exchanger labels, the heater, cooler and exchanger temperatures.
    if (!bit64(f.output_auto, 20)) {
        w.label(2831, text_of(IDS_ZT622V_INLET_BOTH));
        w.label(2821, text_of(IDS_ZT622V_INLET_T_BOTH));
    } else if (!bit64(f.output_auto, 42)) {
        w.label(2831, text_of(IDS_ZT622V_INLET_HEATER));
        w.label(2821, text_of(IDS_ZT622V_INLET_T_HEATER));
    } else {
        w.label(2831, text_of(IDS_ZT622V_INLET_COOLER));
        w.label(2821, text_of(IDS_ZT622V_INLET_T_COOLER));
    }
    const int64_t aux = f.aux_heat_exch_config;
    // The exchanger counts as heat recovery when its setting is absent, 255, or has bit 0 clear.
    // Bit 2 is considered only with bit 0 set: 1 gives the precooler, 5 the auxiliary heater, and
    // 4 is still heat recovery. Testing 255 first matters, since it has both bits set.
    const bool recovery = aux == kZt622Absent || aux == 255 || (aux & 1) == 0;
    const bool swap = !recovery && (aux & 4) != 0;
    if (recovery) {
        w.label(2832, text_of(IDS_ZT622V_OUT_HEAT_RECOVERY));
        w.label(2822, text_of(IDS_ZT622V_T_HEAT_RECOVERY));
        w.label(2739, text_of(IDS_ZT622V_T_COOLER));
    } else if (!swap) {
        w.label(2832, text_of(IDS_ZT622V_OUT_PRECOOLER));
        w.label(2822, text_of(IDS_ZT622V_T_PRECOOLER));
        w.label(2739, text_of(IDS_ZT622V_T_COOLER));
    } else {
        // In this arrangement the labels 2822 and 2739 trade places, and the readings in rows 2470
        // and 1192 are traded to match further down. Both parts must change together.
        w.label(2832, text_of(IDS_ZT622V_OUT_AUX_HEATER));
        w.label(2822, text_of(IDS_ZT622V_T_COOLER));
        w.label(2739, text_of(IDS_ZT622V_T_AUX_HEATER));
    }
    w.label(1436, text_of(IDS_ZT622V_T_HEATER));
    w.label(2660, text_of(IDS_ZT622V_ROOM));
    w.value_row(2471, present_in(f.sensors_present, 5, f.preheater_temp), f.preheater_temp, 1, 27);
    // The setpoint is shown from generation 4 on. If the automatic mask is there, its bit 25
    // decides; if not, having a value is enough. Row 1198 follows the same pattern with generation
    // 15 and bit 32.
    w.value_row(1200,
                f.generation >= 4 && (f.output_auto ? bit64(f.output_auto, 25)
                                                    : f.preheater_temp_set != kZt622NoValue),
                f.preheater_temp_set, 1);
    if (!swap) {
        w.value_row(2470, present_in(f.sensors_present, 7, f.aux_heat_exch_temp),
                    f.aux_heat_exch_temp, 1, 26);
        w.value_row(1192, present_in(f.sensors_present, 4, f.cooler_temp), f.cooler_temp, 1, 25);
    } else {
        // The presence bit and the alarm number move with the reading: the cooler keeps bit 4 and
        // alarm 25 and the exchanger bit 7 and alarm 26, whichever row they are in.
        w.value_row(2470, present_in(f.sensors_present, 4, f.cooler_temp), f.cooler_temp, 1, 25);
        w.value_row(1192, present_in(f.sensors_present, 7, f.aux_heat_exch_temp),
                    f.aux_heat_exch_temp, 1, 26);
    }
    w.value_row(1193, present_in(f.sensors_present, 3, f.heater_temp), f.heater_temp, 1, 24);
    w.value_row(1198,
                f.generation >= 15 && (f.output_auto ? bit64(f.output_auto, 32)
                                                     : f.heater_temp_set != kZt622NoValue),
                f.heater_temp_set, 1);

    // Room values and their derived values.
    w.value(3321, f.room_temp, 1, 3);
    w.value(3323, f.room_temp_set, 1);
    w.value(3320, f.room_rh, 1, 0);
    w.value(2919, f.room_rh_set, 1);
    derived(w, {3324, 3325, 3326}, f.room_rh, f.room_temp, 1);
    w.value(2570, f.water_deficit, 2);
    w.value(3339, f.evaporation, 2);
    w.value(3340, f.heat_emission, 2);
    // One setpoint serves three rows, chosen by the humidity mode, so at most one of them is
    // visible. In other modes the three are hidden.
    w.value_row(3356, f.humidity_mode == 3, f.humidity_set, 2);
    w.value_row(3342, f.humidity_mode == 2, f.humidity_set, 2);
    w.value_row(3343, f.humidity_mode == 1, f.humidity_set, 2);

    // Psychrometers 1 and 2, the thermohygrometer, substrate and TC probes.
    static const int psych_ids[4][3] = {
        {3333, 3334, 3335}, {3337, 3338, 3336}, {3358, 3359, 3357}, {3361, 3362, 3360}};
    static const int psych_alarms[4][3] = {{1, 4, 6}, {2, 5, 7}, {48, 32, 33}, {49, 34, 35}};
    static const int psych_captions[4] = {3475, 3476, 3473, 3474};
    const auto psychrometer = [&](int k) {
        bool any = false;
        for (int j = 0; j < 3; ++j) {
            w.probe_row(psych_ids[k][j], f.psych[k][j], 1, psych_alarms[k][j]);
            // Read back after probe_row, so that a probe shown just for its alarm also brings up
            // the caption of its group.
            any = any || p.cells[psych_ids[k][j]].visible;
        }
        p.label_visible[psych_captions[k]] = any;
    };
    psychrometer(0);
    psychrometer(1);
    w.probe_row(3363, f.thermohygro_rh, 1, -1);
    w.probe_row(3364, f.thermohygro_temp, 1, -1);
    p.label_visible[3477] = p.cells[3363].visible || p.cells[3364].visible;
    w.value_cell(2472, present_in(f.sensors_present, 2, f.compost_temp), f.compost_temp, 1, 12);
    w.value_row(2914, f.compost_temp_set != kZt622NoValue, f.compost_temp_set, 1);
    for (int i = 0; i < 6; ++i)
        w.probe_row(2473 + i, f.tc[size_t(i)], 1, 13 + i);
    for (int i = 0; i < 4; ++i)
        w.probe_row(i == 0 ? 2480 : 2481 + i, f.tac[size_t(i)], 1, 8 + i);

    // Inlet values and their derived values.
    const bool inlet = present_in(f.sensors_present, 1, f.inlet_temp != kZt622NoValue ? f.inlet_temp : f.inlet_rh);
    w.value_row(2577, inlet, f.inlet_temp, 1, 23);
    w.value_row(2576, inlet, f.inlet_rh, 1, 22);
    for (int id : {3329, 3327, 3328})
        w.show(id, inlet);
    // The derived cells are written only for a present inlet; if one reading is then missing,
    // derived shows dashes instead of disabling them.
    if (inlet)
        derived(w, {3327, 3329, 3328}, f.inlet_rh, f.inlet_temp, 1);
    else
        for (int id : {3329, 3327, 3328})
            w.disable(id);

    // CO2, O2, pressure.
    const bool co2 = present_in(f.gas_sensors, 4, f.co2);
    const bool o2 = present_in(f.gas_sensors, 5, f.o2);
    // A setpoint belongs to one control mode, 1 for CO2 and 2 for O2. If the record does not carry
    // the mode, the setpoint is shown when it has a value. The callers also require the sensor
    // itself.
    const auto gas_mode = [&](int mode, int16_t set) {
        return f.gas_mode == kZt622Absent ? set != kZt622NoValue : f.gas_mode == mode;
    };
    w.value_row(2417, co2, f.co2, 0, 20);
    w.value_row(3068, co2 && gas_mode(1, f.co2_set), f.co2_set, 0);
    w.value_row(3069, co2 && gas_mode(1, f.co2_outdoor), f.co2_outdoor, 0);
    w.value_row(3341, co2, f.co2_emission, 2);
    w.value_row(2913, o2, f.o2, 1, 21);
    w.value_row(1888, o2 && gas_mode(2, f.o2_set), f.o2_set, 1);
    const bool pressure = present_in(f.sensors_present, 9, f.pressure);
    w.value_row(2479, pressure, f.pressure, 1, 55);
    // The setpoint follows the pressure sensor's presence, not its own value, so it can read "----
    // " beside a measured pressure.
    w.value_row(2485, pressure, f.pressure_set, 1);

    // Outside values, their derived values and the effect on the room.
    w.value(2579, f.outdoor_temp, 1);
    w.value(2578, f.outdoor_rh, 1);
    derived(w, {3330, 3331, 3332}, f.outdoor_rh, f.outdoor_temp, 1);
    effect(w, f, f.outdoor_rh, f.outdoor_temp);

    // Psychrometers 3 and 4, TX, TAN and AN probes, the air speed.
    psychrometer(2);
    psychrometer(3);
    static const int tx_ids[8] = {2481, 2490, 2491, 2492, 2493, 2494, 2495, 2496};
    for (int i = 0; i < 8; ++i)
        w.probe_row(tx_ids[i], f.tx[size_t(i)], 1, 40 + i);
    for (int i = 0; i < 4; ++i) {
        // Two groups of four share the loop: cells 2497 to 2500 with alarms 36 to 39, and cells
        // 2501 to 2504 with alarms 50 to 53.
        w.probe_row(2497 + i, f.tan[size_t(i)], 2, 36 + i);
        w.probe_row(2501 + i, f.an[size_t(i)], 2, 50 + i);
    }
    w.value_row(2505, present_in(f.sensors_present, 10, f.air_speed), f.air_speed, 2, 54);

    // T AUX and the crop unit.
    w.probe_row(1199, f.t_aux, 1, 19);
    static const char *const units[] = {"1m2", "1m3", "100kg"};
    // The range test also catches an absent or unknown unit, which becomes "?" instead of an index
    // outside the table.
    const char *unit = f.crop_unit >= 0 && f.crop_unit < 3 ? units[f.crop_unit] : "?";
    QString crop = load_string(IDS_ZT622V_CROP_UNIT);
    // The placeholder is replaced as plain text. The translated string is not used as a format, so
    // a translation without it does no harm.
    crop.replace(QStringLiteral("%s"), QString::fromLatin1(unit));
    w.label(2585, crop.toStdString());
    return p;
}

// --- the ZT622S data view ------------------------------------------------------------------

zt622_panel zt622s_data_panel(const zt622_view_fields &f, bool device_ok)
{
    panel_writer w(f);
    zt622_panel &p = w.panel;
    if (!device_ok || f.program_state != 0 || !f.data_valid) {
        disable_all(p, data_s_cells());
        status_line(p, f, device_ok, IDS_ZT622V_S_NO_PROGRAM, IDS_ZT622V_S_BAD_PROGRAM,
                    f.data_valid);
        return p;
    }
    if (!f.failure)
        w.text(1161, "---- ");
    else if (*f.failure != 0)
        w.text(1161, text_of(IDS_ZT622V_FAILURE), true);
    else
        w.coloured(1161, "OK ", kZt622Green);

    const auto time_or_empty = [](uint32_t s) {
        // An unknown time gives an empty but enabled cell here, where the other data view writes a
        // dash.
        return s == kZt622NoTime ? std::string() : zt622_duration_text(s);
    };
    w.text(2537, table_text(kPhases, f.phase, 1));
    w.text(2538, time_or_empty(f.phase_time));
    next_phase_rows(w, f, {2540, 2541});
    w.text(2539, table_text(f.phase == 4 ? kStagesS : kSubphases, f.subphase, 1));
    subphase_end_row(w, f, 2542);

    // The same columns as in zt622_data_panel, with six outputs. The air flow row reacts to red
    // bit 16 alone.
    output_rows(w, f,
                {{1152, 1156, zt622_out_humidifier, -1, 0, {0, 1}, {}},
                 {1153, 1169, zt622_out_drier, -1, 1, {2, 3}, {}},
                 {1154, 1173, zt622_out_heater, -1, 2, {8, 9}, {35}},
                 {1155, 1174, zt622_out_cooler, -1, 3, {10, 11}, {19, 20}},
                 {1177, 1175, zt622_out_air_flow, 8, 5, {4, 5}, {16}},
                 {1180, 1178, zt622_out_air_inlet, 7, 6, {6, 7}, {17, 18, 30, 31, 39}}});

    for (int i = 0; i < 4; ++i)
        w.probe_row(i == 0 ? 2480 : 2481 + i, f.tac[size_t(i)], 1, 8 + i);

    w.value(3321, f.room_temp, 1, 3);
    w.value(3320, f.room_rh, 1, 0);
    w.value(3323, f.room_temp_set, 1);
    w.value(2919, f.room_rh_set, 1);
    derived(w, {3324, 3325, 3326}, f.room_rh, f.room_temp, 2);
    w.value_row(3356, f.humidity_mode == 3, f.humidity_set, 2);

    static const int psych_ids[2][3] = {{3333, 3334, 3335}, {3337, 3338, 3336}};
    static const int psych_alarms[2][3] = {{1, 4, 6}, {2, 5, 7}};
    for (int k = 0; k < 2; ++k) {
        bool any = false;
        for (int j = 0; j < 3; ++j) {
            w.probe_row(psych_ids[k][j], f.psych[size_t(k)][size_t(j)], 1, psych_alarms[k][j]);
            any = any || p.cells[psych_ids[k][j]].visible;
        }
        p.label_visible[k == 0 ? 3475 : 3476] = any;
    }
    w.value_cell(2472, present_in(f.sensors_present, 2, f.compost_temp), f.compost_temp, 1, 12);
    for (int i = 0; i < 6; ++i)
        w.probe_row(2473 + i, f.tc[size_t(i)], 1, 13 + i);

    const bool co2 = present_in(f.gas_sensors, 4, f.co2);
    w.value_row(2417, co2, f.co2, 0, 20);
    w.value_row(3068,
                co2 && (f.gas_mode == kZt622Absent ? f.co2_set != kZt622NoValue : f.gas_mode == 1),
                f.co2_set, 0);

    // The ZT622S takes its outside values from the pair the server sends it.
    w.value(2579, f.outside_sent_temp, 1);
    w.value(2578, f.outside_sent_rh, 1);
    derived(w, {3330, 3331, 3332}, f.outside_sent_rh, f.outside_sent_temp, 2);
    effect(w, f, f.outside_sent_rh, f.outside_sent_temp);

    w.probe_row(1199, f.t_aux, 1, 19);
    // Written without a look at the fitted flag, so the cells stay enabled and show dashes when
    // there is no reading.
    w.value(2479, f.thermohygro_temp.value, 1);
    w.value(2481, f.thermohygro_rh.value, 1);
    return p;
}

// --- the outputs view ----------------------------------------------------------------------

zt622_panel zt622_io_panel(const zt622_view_fields &f, bool device_ok)
{
    panel_writer w(f);
    zt622_panel &p = w.panel;
    // Cells by row: relays (function, set, PWM, state), actuators (function, set, actual),
    // GIO (function, set), OCA, PP and MP (function, set, actual, serial).
    std::vector<std::vector<int>> relay_rows, act_rows, gio_rows, oca_rows, mp_rows;
    // The relay cells interleave in threes from 2616 and the set cells follow in one run from
    // 2640: relay 0 has 2616, 2640, 2617 and 2618, relay 7 has 2637, 2647, 2638 and 2639. The
    // order within a row is what the code below relies on for ids[0] to ids[3].
    for (int i = 0; i < 8; ++i)
        relay_rows.push_back({2616 + 3 * i, 2640 + i, 2617 + 3 * i, 2618 + 3 * i});
    for (int i = 0; i < 8; ++i)
        act_rows.push_back({2552 + 3 * i, 2553 + 3 * i, 2554 + 3 * i});
    // The second eight rows belong to the extension and continue the index, so act_rows[8] goes
    // with f.act[8].
    for (int i = 0; i < 8; ++i)
        act_rows.push_back({2648 + 3 * i, 2649 + 3 * i, 2650 + 3 * i});
    gio_rows = {{2576, 2577}, {2578, 2579}};
    oca_rows = {{3770, 2673, 2674}, {3771, 2676, 2677}, {3772, 2679, 2680}, {3773, 2682, 2683}};
    // Nine rows of four cells, 2580 to 2615, which end just before the first relay cell.
    for (int i = 0; i < 9; ++i)
        mp_rows.push_back({2580 + 4 * i, 2581 + 4 * i, 2582 + 4 * i, 2583 + 4 * i});
    const auto disable_rows = [&](const std::vector<std::vector<int>> &rows) {
        for (const auto &row : rows)
            for (int id : row)
                w.disable(id);
    };
    // Here the IO flag is what counts, not data_valid, so this view can be filled while the data
    // views are not. The rows are disabled before the reason is looked at, which covers the three
    // returns below.
    if (!device_ok || f.program_state != 0 || !f.io_valid) {
        for (const auto *rows : {&relay_rows, &act_rows, &gio_rows, &oca_rows, &mp_rows})
            disable_rows(*rows);
        if (!device_ok)
            return p;
        // The program state is examined before the IO flag, so its error is shown even when the IO
        // data is missing as well.
        if (f.program_state == 1 || f.program_state == 2) {
            p.own_status = true;
            p.status = text_of(f.program_state == 1 ? IDS_ZT622V_NO_PROGRAM : IDS_ZT622V_BAD_FIRMWARE);
            p.status_error = true;
            return p;
        }
        if (!f.io_valid) {
            p.own_status = true;
            p.base_status = true;
            return p;
        }
    }
    const auto percent = [](int64_t v) {
        return v == kZt622Absent ? std::string("---- ") : format("%u %% ", unsigned(v));
    };
    for (size_t i = 0; i < 8; ++i) {
        const auto &r = f.relays[i];
        const auto &ids = relay_rows[i];
        // Function 0 marks an unused relay and is treated like one the record does not carry: the
        // whole row is disabled.
        if (r.function == 0 || r.function == kZt622Absent) {
            disable_rows({ids});
            continue;
        }
        const QString name = RelayFunctionText(int(r.function));
        // A function above 35 or without a name is shown by its number, so a newer function can
        // still be told apart.
        w.text(ids[0], r.function <= 35 && !name.isEmpty() ? " " + name.toStdString()
                                                          : format(" %u", unsigned(r.function)));
        if (r.on == kZt622Absent)
            w.text(ids[3], "---- ");
        else
            w.coloured(ids[3], r.on != 0 ? "ON" : "OFF", r.on != 0 ? kZt622Green : kZt622Red);
        // Three cases: a period not carried gives dashes, a non-zero period shows the level and
        // the period, and a period of 0 means no PWM, so both cells are disabled.
        if (r.pwm_period == kZt622Absent) {
            w.text(ids[1], "---- ");
            w.text(ids[2], "---- ");
        } else if (r.pwm_period != 0) {
            w.text(ids[1], percent(r.level));
            w.text(ids[2], format("%u s ", unsigned(r.pwm_period)));
        } else {
            w.disable(ids[1]);
            w.disable(ids[2]);
        }
    }
    // Fills one row and tells whether the actuator is in use; the loop over f.mp needs that answer
    // for its fourth cell. The row may have two or more ids, and ids past the third are not
    // touched, not even when the row is disabled.
    const auto actuator = [&](const zt622_view_fields::actuator &a, const std::vector<int> &ids,
                              int alarm_index) {
        if (a.function == 0 || a.function == kZt622Absent) {
            disable_rows({ids});
            return false;
        }
        const QString name = OutputFunctionText(int(a.function));
        w.text(ids[0], a.function <= 19 && !name.isEmpty() ? " " + name.toStdString()
                                                          : format(" %u", unsigned(a.function)));
        w.text(ids[1], percent(a.set));
        // The GIO rows have no cell for the actual position, so ids[2] must not be read for them.
        if (ids.size() > 2) {
            // 255 is tested before percent(), which would print it as "255 % ".
            if (a.actual == 255)
                w.disable(ids[2]);
            else
                w.text(ids[2], percent(a.actual),
                       alarm_index >= 0 && bit32(f.failure, unsigned(alarm_index)));
        }
        return true;
    };
    for (size_t i = 0; i < 16; ++i) {
        // Rows 8 to 15 are used only with the extension present; without it they are disabled
        // whatever f.act holds.
        if (i >= 8 && !f.xio_present)
            disable_rows({act_rows[i]});
        else
            actuator(f.act[i], act_rows[i], int(i));
    }
    for (size_t i = 0; i < 2; ++i)
        actuator(f.gio[i], gio_rows[i], -1);
    for (size_t i = 0; i < 4; ++i)
        actuator(f.oca[i], oca_rows[i], -1);
    for (size_t i = 0; i < 9; ++i) {
        const std::vector<int> &ids = mp_rows[i];
        // Three ids are handed over, so an unused actuator leaves the serial cell untouched and it
        // is disabled here.
        if (!actuator(f.mp[i], {ids[0], ids[1], ids[2]}, -1)) {
            w.disable(ids[3]);
            continue;
        }
        const auto &s = f.mp_serial[i];
        // An actual position of 255 means that no actuator answers. It is tested before the serial
        // number, which is then not shown even if the record carries one.
        if (f.mp[i].actual == 255)
            w.text(ids[3], " " + text_of(IDS_ZT622V_NO_ACTUATOR), true);
        else if (!s.carried)
            w.text(ids[3], "---- ");
        else
            w.text(ids[3], format(" %05u-%05u-%03u-%03u", s.a, s.b, s.c, s.d));
    }
    return p;
}

// --- the picture view ----------------------------------------------------------------------

zt622_panel zt622_screen_panel(const zt622_view_fields &f, bool device_ok)
{
    panel_writer w(f);
    zt622_panel &p = w.panel;
    // The same three conditions as in the data views. The two room values use the same cell ids
    // and alarm numbers as there, 0 for humidity and 3 for temperature.
    if (device_ok && f.program_state == 0 && f.data_valid) {
        w.value(3320, f.room_rh, 1, 0);
        w.value(3321, f.room_temp, 1, 3);
        return p;
    }
    w.disable(3320);
    w.disable(3321);
    status_line(p, f, device_ok, IDS_ZT622V_NO_PROGRAM, IDS_ZT622V_VERSION_NEWER, f.data_valid);
    return p;
}

// The ZT622 and ZT622S site overviews (zt622_site_view.h).
#include "climate/zt622_site_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "climate/climate_string_ids.h"
#include "common/units.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "records/zt622_layout.h"
#include "ui/doc_template.h"
#include "ui/strings.h"
#include "ui_zt622_site_view.h"
#include "ui_zt622s_site_view.h"

namespace {

// Turns a controller's current data record into the cell looks of the two site overviews, one
// column per controller. Each view's PresentColumn fetches the record and hands it, or null, to
// its cell builder; the builder gives up early on a bad state or a program fault, and otherwise
// fills a vector through the small formatting helpers. Cells and places are matched by position,
// so the cell enum, the place list and the builder of a view must change together. The views share
// no mutable state, only the constant place lists, which are built on first use.
// Zt622SiteSetTemplates connects both views to their document templates.
constexpr int kZt622Type = 55;
constexpr int kZt622SType = 56;
constexpr int16_t kZt622SiteNoValue = -32768;
// Ends in a blank like the counts and levels printed with "%u ".
const char kZt622Dashes[] = "---- ";

// Places of the output levels in ZT622_D_OUTPUT_LEVELS.
enum { kLvPreheater, kLvAuxExch, kLvHeater, kLvCooler, kLvHumidifier, kLvDrier, kLvSteam, kLvAirFlow, kLvAirInlet, kLvNone };

// Indexed directly by the stored phase code, so the order of the entries is the code order. The
// seven entries cover codes 0 to 6.
const unsigned kZt622Phases[] = {vqxw::IDS_ZT620_PHASE_OFF,      vqxw::IDS_ZT620_PHASE_GROWTH,
                                 vqxw::IDS_ZT620_PHASE_SHOCK,    vqxw::IDS_ZT620_PHASE_CROPPING,
                                 vqxw::IDS_ZT620_PHASE_COOKING,  vqxw::IDS_ZT620_PHASE_THAWING,
                                 vqxw::IDS_ZT622_PHASE_SHIITAKE};

// value(d, bit): 0x8000 shows the dashes; else the value with d decimals, no conversion; the
// alarm from a bit of the alarm word (bit < 0: cleared).
site_cell_t zt622_site_value(int16_t value, int decimals, uint64_t alarms, int bit)
{
    std::string text = kZt622Dashes;
    if (value != kZt622SiteNoValue) {
        // The dashes are dropped first, so the result does not depend on whether FormatValue
        // replaces or extends the text.
        text.clear();
        CStaticTextDisplayState::FormatValue(text, value, static_cast<uint8_t>(decimals), 6, 0, false);
    }
    site_cell_t c = site_cell_t::Text(text);
    // Set even without an alarm bit, so that a cell with bit -1 explicitly carries a cleared
    // alarm.
    c.set_alarm = true;
    // The test for a negative bit must come first, since shifting by a negative count is
    // undefined. The word has to stay 64 bits wide because the pressure cell uses bit 55.
    c.alarm = bit >= 0 && (alarms >> bit & 1u) != 0;
    return c;
}

// count(bit): "%u " of the 16-bit value or the dashes; the alarm when a bit is given.
site_cell_t zt622_site_count(int16_t value, uint64_t alarms, int bit)
{
    char buffer[16];
    // The value arrives as signed 16 bits but counts as unsigned: 40000 is read as -25536 and the
    // cast brings 40000 back. Only 32768, the no-value pattern, cannot be shown as a number.
    std::snprintf(buffer, sizeof buffer, "%u ", unsigned(static_cast<uint16_t>(value)));
    site_cell_t c = site_cell_t::Text(value == kZt622SiteNoValue ? kZt622Dashes : buffer);
    // Unlike zt622_site_value, a negative bit leaves the alarm fields of the cell at their
    // defaults.
    if (bit >= 0) {
        c.set_alarm = true;
        c.alarm = (alarms >> bit & 1u) != 0;
    }
    return c;
}

// An output's level (yellow on black: the record carries no state bits) and its mode cell,
// blank (the record carries no automatic bits).
void zt622_site_output(const uint8_t *d, int level_place, site_cell_t &level, site_cell_t &mode)
{
    // kLvNone is a marker, not a place in the record. It must be caught before the address is
    // formed, or the byte behind the named levels would be shown as a level.
    if (level_place == kLvNone) {
        level = site_cell_t::Text(kZt622Dashes);
    } else {
        char buffer[8];
        // The level is one byte, so the longest text is "255 ", which fits the buffer with its
        // terminator.
        std::snprintf(buffer, sizeof buffer, "%u ", unsigned(zt62x_u8(d, ZT622_D_OUTPUT_LEVELS + level_place)));
        level = site_cell_t::Text(buffer);
    }
    level.set_colors = true;
    level.text_colour = kValueCellYellow;
    level.background = kValueCellBlack;
    mode.enabled = false;
}

// A code past the name table is shown as its number, for example 7 as "7", so an unknown phase
// stays visible. The ZT622 column asks for the leading blank, the ZT622S column does not.
std::string zt622_site_phase(const uint8_t *d, bool blank_in_front)
{
    const unsigned phase = zt62x_u8(d, ZT622_D_PHASE);
    std::string text = blank_in_front ? " " : "";
    if (phase < std::size(kZt622Phases)) {
        text += vqxw::load_string(kZt622Phases[phase]).toStdString();
    } else {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%u", phase);
        text += buffer;
    }
    return text;
}

bool zt622_site_ok(const uint8_t *d, bool state_ok)
{
    // The order matters: the null test guards the read of the fault word. Any non-zero fault word
    // suppresses the whole column, even when the record itself was read.
    return state_ok && d != nullptr && zt62x_u32(d, ZT622_D_PROGRAM_FAULT) == 0;
}

// The absolute humidity from the room's temperature and RH: g/kg in hundredths, shown with two
// decimals; no value when an input is missing or the result is not a finite 16-bit number.
site_cell_t zt622_site_absolute(int16_t t, int16_t rh)
{
    if (t == kZt622SiteNoValue || rh == kZt622SiteNoValue)
        return site_cell_t::Text(kZt622Dashes);
    int dew = 0;
    double mixing = 0, enthalpy = 0;
    humidity_derived_values(t, rh, &dew, &mixing, &enthalpy);
    // The added half makes the later truncating cast round to the nearest hundredth for values
    // from zero up: a mixing ratio of 7.856 gives 786.1, is cut to 786 and is shown as 7.86.
    const double scaled = mixing * 100.0 + 0.5;
    // Checked before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(scaled) || scaled < -32767.0 || scaled > 32767.0)
        return site_cell_t::Text(kZt622Dashes);
    std::string text;
    CStaticTextDisplayState::FormatValue(text, static_cast<int32_t>(scaled), 2, 6, 0, false);
    return site_cell_t::Text(text);
}

site_cell_t zt622_site_blank()
{
    site_cell_t c;
    c.enabled = false;
    return c;
}

} // namespace

CDeviceZT622ResultDisplay::~CDeviceZT622ResultDisplay() = default;

// One place per cell, in the order of zt622_site_cell: head, phase, the 22 single rows from
// humidity to pressure, 11 output rows with two places each, then the last two rows. That makes 2
// + 22 + 22 + 2 = 48, equal to ZT622_SITE_CELLS. The list is static, so the returned reference
// stays valid for later calls.
const std::vector<site_cell_place> &Zt622SiteCellPlaces()
{
    static const std::vector<site_cell_place> places = [] {
        std::vector<site_cell_place> s;
        s.push_back({5, 20, 2, false, site_cell_part::head});
        s.push_back({25, 10, 0, true, site_cell_part::full});
        for (int top : {37, 47, 57, 67, 77, 87, 97, 107, 119, 129, 139, 149, 161, 171, 181, 191, 203, 213, 223, 235, 245, 257})
            s.push_back({top, 10, 2, true, site_cell_part::full});
        // The tops 269 to 369 in steps of 10 give the 11 output rows. Level and mode are pushed as
        // a pair, because the builder addresses them as neighbours.
        for (int top = 269; top <= 369; top += 10) {
            s.push_back({top, 10, 2, true, site_cell_part::level});
            s.push_back({top, 10, 1, true, site_cell_part::mode});
        }
        s.push_back({381, 10, 2, true, site_cell_part::full});
        s.push_back({391, 10, 2, true, site_cell_part::full});
        return s;
    }();
    return places;
}

// Same scheme in the order of zt622s_site_cell: the head, 8 single rows, 6 output rows of two
// places and the actuators row, 1 + 8 + 12 + 1 = 22 cells.
const std::vector<site_cell_place> &Zt622SSiteCellPlaces()
{
    static const std::vector<site_cell_place> places = [] {
        std::vector<site_cell_place> s;
        s.push_back({5, 20, 2, false, site_cell_part::head});
        for (int top : {25, 37, 47, 59, 69, 79, 91, 101})
            s.push_back({top, 10, 2, true, site_cell_part::full});
        for (int top = 113; top <= 163; top += 10) {
            s.push_back({top, 10, 2, true, site_cell_part::level});
            s.push_back({top, 10, 1, true, site_cell_part::mode});
        }
        s.push_back({173, 10, 2, true, site_cell_part::full});
        return s;
    }();
    return places;
}

std::vector<site_cell_t> Zt622SiteCells(const uint8_t *d, bool state_ok)
{
    // Sized in full before the check, so a column without usable data still returns one default
    // cell per place. The head cell is not filled here in either case.
    std::vector<site_cell_t> c(ZT622_SITE_CELLS);
    if (!zt622_site_ok(d, state_ok))
        return c;
    const uint64_t alarms = zt62x_u64(d, ZT622_D_ALARM_BITS);
    c[ZT622_SITE_PHASE] = site_cell_t::Text(zt622_site_phase(d, true));
    c[ZT622_SITE_RH] = zt622_site_value(zt62x_i16(d, ZT622_D_ROOM_RH), 1, alarms, 0);
    c[ZT622_SITE_RH_SET] = zt622_site_value(zt62x_i16(d, ZT622_D_RH_SET), 1, alarms, -1);
    // Derived from the room readings and not read from the record, so it shows dashes as soon as
    // one of the two is missing.
    c[ZT622_SITE_AH] = zt622_site_absolute(zt62x_i16(d, ZT622_D_ROOM_T), zt62x_i16(d, ZT622_D_ROOM_RH));
    c[ZT622_SITE_AH_SET] = zt622_site_blank();
    c[ZT622_SITE_DEFICIT] = site_cell_t::Text(kZt622Dashes);
    c[ZT622_SITE_DEFICIT_SET] = zt622_site_blank();
    c[ZT622_SITE_EVAPORATION] = site_cell_t::Text(kZt622Dashes);
    c[ZT622_SITE_EVAPORATION_SET] = zt622_site_blank();
    c[ZT622_SITE_T_AIR] = zt622_site_value(zt62x_i16(d, ZT622_D_ROOM_T), 1, alarms, 3);
    c[ZT622_SITE_T_AIR_SET] = zt622_site_value(zt62x_i16(d, ZT622_D_T_SET), 1, alarms, -1);
    c[ZT622_SITE_T_SUBSTRATE] = zt622_site_value(zt62x_i16(d, ZT622_D_COMPOST_T), 1, alarms, 12);
    c[ZT622_SITE_T_SUBSTRATE_SET] = zt622_site_value(zt62x_i16(d, ZT622_D_COMPOST_T_SET), 1, alarms, -1);
    c[ZT622_SITE_T_PREHEATER] = zt622_site_value(zt62x_i16(d, ZT622_D_PREHEATER_T), 1, alarms, 27);
    c[ZT622_SITE_T_AUX_EXCH] = zt622_site_value(zt62x_i16(d, ZT622_D_AUX_EXCH_T), 1, alarms, 26);
    c[ZT622_SITE_T_COOLER] = zt622_site_value(zt62x_i16(d, ZT622_D_COOLER_T), 1, alarms, 25);
    c[ZT622_SITE_T_HEATER] = zt622_site_value(zt62x_i16(d, ZT622_D_HEATER_T), 1, alarms, 24);
    // The engine's record carries no inlet readings and no pressure: their cells show the dash
    // and their alarm bits.
    c[ZT622_SITE_INLET_RH] = zt622_site_value(kZt622SiteNoValue, 1, alarms, 22);
    c[ZT622_SITE_INLET_RH_SET] = zt622_site_blank();
    c[ZT622_SITE_INLET_T] = zt622_site_value(kZt622SiteNoValue, 1, alarms, 23);
    c[ZT622_SITE_CO2] = zt622_site_count(zt62x_i16(d, ZT622_D_CO2), alarms, 20);
    c[ZT622_SITE_CO2_SET] = zt622_site_count(zt62x_i16(d, ZT622_D_CO2_SET), alarms, -1);
    c[ZT622_SITE_PRESSURE] = zt622_site_value(kZt622SiteNoValue, 1, alarms, 55);
    // One entry per output row, top to bottom. Row o fills cells ZT622_SITE_OUTPUTS + 2 * o and
    // the one after it: the steam humidification row, o = 2, takes offsets 4 and 5 and shows
    // dashes because its entry is kLvNone.
    const int levels[11] = {kLvDrier,  kLvHumidifier, kLvNone,  kLvNone,  kLvPreheater, kLvAuxExch,
                            kLvCooler, kLvHeater,     kLvSteam, kLvAirInlet, kLvAirFlow};
    for (int o = 0; o < 11; ++o)
        zt622_site_output(d, levels[o], c[static_cast<size_t>(ZT622_SITE_OUTPUTS + 2 * o)],
                          c[static_cast<size_t>(ZT622_SITE_OUTPUTS + 2 * o + 1)]);
    c[ZT622_SITE_AIR_CONTROL] = site_cell_t::Text(kZt622Dashes);
    c[ZT622_SITE_ACTUATORS] = site_cell_t::Text(kZt622Dashes);
    return c;
}

std::vector<site_cell_t> Zt622SSiteCells(const uint8_t *d, bool state_ok)
{
    std::vector<site_cell_t> c(ZT622S_SITE_CELLS);
    if (!zt622_site_ok(d, state_ok))
        return c;
    const uint64_t alarms = zt62x_u64(d, ZT622_D_ALARM_BITS);
    c[ZT622S_SITE_PHASE] = site_cell_t::Text(zt622_site_phase(d, false));
    c[ZT622S_SITE_RH] = zt622_site_value(zt62x_i16(d, ZT622_D_ROOM_RH), 1, alarms, 0);
    c[ZT622S_SITE_RH_SET] = zt622_site_value(zt62x_i16(d, ZT622_D_RH_SET), 1, alarms, -1);
    c[ZT622S_SITE_T_AIR] = zt622_site_value(zt62x_i16(d, ZT622_D_ROOM_T), 1, alarms, 3);
    c[ZT622S_SITE_T_AIR_SET] = zt622_site_value(zt62x_i16(d, ZT622_D_T_SET), 1, alarms, -1);
    c[ZT622S_SITE_T_SUBSTRATE] = zt622_site_value(zt62x_i16(d, ZT622_D_COMPOST_T), 1, alarms, 12);
    c[ZT622S_SITE_CO2] = zt622_site_count(zt62x_i16(d, ZT622_D_CO2), alarms, 20);
    c[ZT622S_SITE_CO2_SET] = zt622_site_count(zt62x_i16(d, ZT622_D_CO2_SET), alarms, -1);
    // The last two rows stand in the opposite order to the ZT622 column: main ventilation comes
    // before the air inflow.
    const int levels[6] = {kLvDrier, kLvHumidifier, kLvCooler, kLvHeater, kLvAirFlow, kLvAirInlet};
    for (int o = 0; o < 6; ++o)
        zt622_site_output(d, levels[o], c[static_cast<size_t>(ZT622S_SITE_OUTPUTS + 2 * o)],
                          c[static_cast<size_t>(ZT622S_SITE_OUTPUTS + 2 * o + 1)]);
    c[ZT622S_SITE_ACTUATORS] = site_cell_t::Text(kZt622Dashes);
    return c;
}

namespace {

// The current data of a column's controller (empty: none of the full size).
std::vector<uint8_t> zt622_site_record(CDeviceGeneric &device)
{
    // The buffer has the full record size before the read, and is emptied on failure so that
    // callers can tell by empty() that nothing usable came back.
    std::vector<uint8_t> out(ZT622_D_SIZE);
    if (!SiteDeviceRecord(device, out.data(), out.size()))
        out.clear();
    return out;
}

} // namespace

CViewZT622Site::CViewZT622Site(CDocDevice &document)
    : CViewSiteColumns(document, 587, kZt622Type, 105, vqxw::IDS_SITE_ZT622_TITLE,
                       site_overview_geometry{105, 32, 30, 414, 406}, Zt622SiteCellPlaces())
{
    setObjectName(QLatin1String(kViewClass));
}

CViewZT622Site::~CViewZT622Site() = default;

void CViewZT622Site::SetupForm(QWidget *canvas)
{
    // The form object only holds pointers to the widgets; setupUi parents them to the canvas, so
    // they outlive this local.
    Ui::CViewZT622SiteForm form;
    form.setupUi(canvas);
}

std::vector<site_cell_t> CViewZT622Site::PresentColumn(CDeviceGeneric &device, bool state_ok)
{
    const std::vector<uint8_t> d = zt622_site_record(device);
    // An empty vector's data() need not be null, so emptiness is translated into the null that the
    // builder tests for.
    return Zt622SiteCells(d.empty() ? nullptr : d.data(), state_ok);
}

CStaticTextDisplay *CViewZT622Site::MakeCell(const site_cell_place &place, const QRect &du_rect, int id)
{
    // Both overviews create the same cell class, so a change to CDeviceZT622ResultDisplay affects
    // the ZT622S view as well.
    return NewCell<CDeviceZT622ResultDisplay>(place, du_rect, id);
}

CViewZT622SSite::CViewZT622SSite(CDocDevice &document)
    : CViewSiteColumns(document, 3205, kZt622SType, 106, vqxw::IDS_SITE_ZT622S_TITLE,
                       site_overview_geometry{105, 32, 30, 200, 188}, Zt622SSiteCellPlaces())
{
    setObjectName(QLatin1String(kViewClass));
}

CViewZT622SSite::~CViewZT622SSite() = default;

void CViewZT622SSite::SetupForm(QWidget *canvas)
{
    Ui::CViewZT622SSiteForm form;
    form.setupUi(canvas);
}

std::vector<site_cell_t> CViewZT622SSite::PresentColumn(CDeviceGeneric &device, bool state_ok)
{
    const std::vector<uint8_t> d = zt622_site_record(device);
    return Zt622SSiteCells(d.empty() ? nullptr : d.data(), state_ok);
}

CStaticTextDisplay *CViewZT622SSite::MakeCell(const site_cell_place &place, const QRect &du_rect, int id)
{
    return NewCell<CDeviceZT622ResultDisplay>(place, du_rect, id);
}

void Zt622SiteSetTemplates(vqxw::doc_template_registry &templates)
{
    // Each template is looked up by the view's class name, the same string the view takes as its
    // object name. A template that is not registered is skipped without affecting the other.
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewZT622Site::kViewClass)))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT622Site(doc); });
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewZT622SSite::kViewClass)))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT622SSite(doc); });
}

#include "moc_zt622_site_view.cpp"

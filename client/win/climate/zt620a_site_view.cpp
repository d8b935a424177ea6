// The ZT620A site overview (zt620a_site_view.h).
#include "climate/zt620a_site_view.h"


#include <cstdio>
#include <cstring>
#include <string>

#include "climate/climate_string_ids.h"
#include "common/units.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "device/view_helpers.h"
#include "ui/doc_template.h"
#include "ui/strings.h"
#include "ui_zt620a_site_view.h"

namespace {

// Turns one controller's current data record into the texts, alarm flags and colours of one column
// of the site overview. PresentColumn copies the record out of the device and hands it, or null,
// to Zt620ASiteCells, which reads it through zt620a_site_fields and fills a vector indexed by
// zt620a_site_cell. Zt620ASiteCellPlaces lists the geometry in that same order, so the enum, the
// places and the filling code have to change together.
constexpr int kZt620aType = 50;

// The fields of the ZT620A current data the overview reads, by the names of the controller's
// current data: the engine keeps them in its state record under the block's own names.
struct zt620a_site_fields {
    // Keeps only a reference, so the record must outlive this object.
    explicit zt620a_site_fields(const zt620a_data_t &d) : d_(d) {}
    uint32_t phase() const { return d_.state.byte_a; }
    uint32_t output_modes() const { return d_.state.count_a; }
    uint32_t output_alarms() const { return d_.state.count_b; }
    // Narrowed to 16 bits; the highest alarm bit the overview tests is bit 10, so the cast drops
    // nothing it needs.
    uint16_t meas_alarms() const { return static_cast<uint16_t>(d_.state.alarms); }
    uint8_t air_priority() const { return d_.state.byte_c; }
    int16_t value(int index) const { return d_.state.values[index]; }
    bool valid(int index) const { return d_.state.valid[index] != 0; }
    // set_rh, set_t_air, set_t_substrate, set_co2
    int16_t set_value(int index) const { return d_.state.extra[index]; }
    bool set_valid(int index) const { return d_.state.extra_valid[index] != 0; }
    // The default covers ZT620A_OUT_AIR and every other number, so a newly added output needs its
    // own case or it shows the fresh-air level.
    uint8_t level(int output) const
    {
        switch (output) {
        case ZT620A_OUT_HUMIDIFY: return d_.state.humidifying;
        case ZT620A_OUT_DRY: return d_.state.drying;
        case ZT620A_OUT_HEAT: return d_.state.heating;
        case ZT620A_OUT_COOL: return d_.state.cooling;
        case ZT620A_OUT_PREHEAT: return d_.state.output_x;
        case ZT620A_OUT_PRECOOL: return d_.state.output_y;
        case ZT620A_OUT_STEAM: return d_.state.steam;
        case ZT620A_OUT_VENT: return d_.state.ventilation;
        default: return d_.state.fresh_air;
        }
    }
    bool program_ok() const { return d_.ident.app_state == 0; }

private:
    const zt620a_data_t &d_;
};

enum { kZt620aSetRh, kZt620aSetTAir, kZt620aSetTSubstrate, kZt620aSetCo2 };

// Mode bit, warning and fault bits of output_alarms, and the presence bit (-1: always) of
// each output, in the column's order.
struct zt620a_output_row {
    int mode_bit;
    // Copying a row copies only the reference to the list's elements, whose storage lives as long
    // as the static table below.
    std::initializer_list<int> warning;
    std::initializer_list<int> fault;
    int present_bit;
};
// Indexed by zt620a_site_output. Example, the pre-heater {21, {14, 15}, {}, 20}: output modes
// 0x300000 have bits 20 and 21 set, so it is fitted and automatic; 0x100000 means fitted and
// manual; with bit 20 clear both its cells are disabled.
const zt620a_output_row kZt620aSiteOutputs[ZT620A_OUT_COUNT] = {
    {0, {0, 1}, {}, -1},      {1, {2, 3}, {}, -1},       {2, {8, 9}, {}, -1},
    {3, {10, 11}, {19, 20}, -1}, {21, {14, 15}, {}, 20}, {11, {21, 22}, {23}, 10},
    {4, {12, 13}, {}, -1},    {5, {4, 5}, {16}, -1},     {6, {6, 7}, {17, 18}, -1},
};

std::string zt620a_site_measurement_text(int16_t value, bool valid, bool temperature)
{
    // The stored number is not looked at when the validity flag is clear, so a leftover value
    // cannot appear as a measurement.
    if (!valid)
        return "---- ";
    std::string out;
    CStaticTextDisplayState::FormatValue(out, value, 1, temperature ? 0 : 2,
                                         temperature ? unit_celsius : unit_percent, false);
    return out;
}

// With ok false the cell goes back disabled and without a text or alarm, so what it showed before
// stays.
site_cell_t zt620a_site_measurement(int16_t value, bool valid, bool temperature, bool alarm, bool ok)
{
    site_cell_t c;
    c.enabled = ok;
    if (!ok)
        return c;
    c.set_text = true;
    c.text = zt620a_site_measurement_text(value, valid, temperature);
    // The alarm is set even when it is false, which clears one shown earlier.
    c.set_alarm = true;
    c.alarm = alarm;
    return c;
}

std::string zt620a_site_text(unsigned id) { return vqxw::load_string(id).toStdString(); }

std::string zt620a_site_number(unsigned value)
{
    // Room for the ten digits of a 32-bit value, the space and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u ", value);
    return buffer;
}

} // namespace

CDeviceZT620AResultDisplay::~CDeviceZT620AResultDisplay() = default;

const std::vector<site_cell_place> &Zt620ASiteCellPlaces()
{
    // Built once, on the first call; the returned reference stays valid for the life of the
    // program.
    static const std::vector<site_cell_place> places = [] {
        std::vector<site_cell_place> s;
        s.push_back({5, 20, 2, false, site_cell_part::head});
        // The eleven full cells from the phase to the CO2 set value. A step of 12 instead of 10
        // starts a new group, as from 47 (RH set value) to 59 (air temperature).
        for (int top : {25, 37, 47, 59, 69, 79, 89, 101, 111, 123, 133})
            s.push_back({top, 10, 2, true, site_cell_part::full});
        // Level goes in before mode for each output, which puts output o at 12 + 2 * o and 13 + 2
        // * o. Steam, output 6, takes cells 24 and 25; Zt620ASiteCells computes the same indexes.
        for (int top : {145, 155, 165, 175, 185, 195, 207, 217, 227}) {
            s.push_back({top, 10, 2, true, site_cell_part::level});
            s.push_back({top, 10, 1, true, site_cell_part::mode});
        }
        s.push_back({239, 10, 2, true, site_cell_part::full});
        return s;
    }();
    return places;
}

std::vector<site_cell_t> Zt620ASiteCells(const zt620a_data_t *data, bool state_ok)
{
    std::vector<site_cell_t> cells(ZT620A_SITE_CELLS);
    // The null test has to come before the record is read; program_ok would otherwise dereference
    // a null pointer.
    const bool ok = state_ok && data != nullptr && zt620a_site_fields(*data).program_ok();
    if (!ok) {
        for (site_cell_t &c : cells)
            c.enabled = false;
        return cells;
    }
    const zt620a_site_fields f(*data);
    // Indexed by the phase code, 0 to 4, so the order of the strings is the order of the codes.
    static const unsigned kPhases[] = {vqxw::IDS_SITE_ZT620A_PHASE_OFF,
                                       vqxw::IDS_SITE_ZT620A_PHASE_GROWTH,
                                       vqxw::IDS_SITE_ZT620A_PHASE_SHOCK,
                                       vqxw::IDS_SITE_ZT620A_PHASE_CROPPING,
                                       vqxw::IDS_SITE_ZT620A_PHASE_COOKING};
    // The phase is unsigned, so the upper bound is the whole range check; code 5 and above give
    // the question mark.
    cells[ZT620A_SITE_PHASE] = site_cell_t::Text(f.phase() < 5 ? zt620a_site_text(kPhases[f.phase()]) : " ? ");
    const uint16_t alarms = f.meas_alarms();
    // The alarm bits do not follow the order of the cells: 0 is RH, 1 air, 3 substrate, 8 heater,
    // 9 cooler and 10 CO2. Alarms 0x0402 therefore mark air temperature and CO2.
    const auto bit = [alarms](int b) { return (alarms >> b & 1u) != 0; };
    cells[ZT620A_SITE_RH] = zt620a_site_measurement(f.value(ZT620A_RH), f.valid(ZT620A_RH), false, bit(0), ok);
    // Set values have no alarm bit of their own and pass false.
    cells[ZT620A_SITE_RH_SET] =
        zt620a_site_measurement(f.set_value(kZt620aSetRh), f.set_valid(kZt620aSetRh), false, false, ok);
    cells[ZT620A_SITE_T_AIR] =
        zt620a_site_measurement(f.value(ZT620A_T_AIR), f.valid(ZT620A_T_AIR), true, bit(1), ok);
    cells[ZT620A_SITE_T_AIR_SET] =
        zt620a_site_measurement(f.set_value(kZt620aSetTAir), f.set_valid(kZt620aSetTAir), true, false, ok);
    cells[ZT620A_SITE_T_SUBSTRATE] =
        zt620a_site_measurement(f.value(ZT620A_T_COMPOST), f.valid(ZT620A_T_COMPOST), true, bit(3), ok);
    cells[ZT620A_SITE_T_SUBSTRATE_SET] =
        zt620a_site_measurement(f.set_value(kZt620aSetTSubstrate), f.set_valid(kZt620aSetTSubstrate), true, false, ok);
    cells[ZT620A_SITE_T_HEATER] =
        zt620a_site_measurement(f.value(ZT620A_T_HEATER), f.valid(ZT620A_T_HEATER), true, bit(8), ok);
    cells[ZT620A_SITE_T_COOLER] =
        zt620a_site_measurement(f.value(ZT620A_T_COOLER), f.valid(ZT620A_T_COOLER), true, bit(9), ok);
    // CO2 is a whole number, so it bypasses the formatter with one decimal. The cast through
    // uint16_t keeps readings above 32767 positive: a stored -25536 shows as 40000.
    cells[ZT620A_SITE_CO2] = site_cell_t::Text(
        f.valid(ZT620A_CO2) ? zt620a_site_number(static_cast<uint16_t>(f.value(ZT620A_CO2))) : "---- ");
    cells[ZT620A_SITE_CO2].set_alarm = true;
    cells[ZT620A_SITE_CO2].alarm = bit(10);
    cells[ZT620A_SITE_CO2_SET] = site_cell_t::Text(
        f.set_valid(kZt620aSetCo2) ? zt620a_site_number(static_cast<uint16_t>(f.set_value(kZt620aSetCo2))) : "---- ");

    const uint32_t modes = f.output_modes();
    for (int o = 0; o < ZT620A_OUT_COUNT; ++o) {
        const zt620a_output_row &row = kZt620aSiteOutputs[o];
        // A negative present_bit is tested first, since shifting by it would be undefined.
        const bool present = row.present_bit < 0 || (modes >> row.present_bit & 1u) != 0;
        const bool automatic = (modes >> row.mode_bit & 1u) != 0;
        site_cell_t &level = cells[static_cast<size_t>(ZT620A_SITE_OUTPUTS + 2 * o)];
        site_cell_t &mode = cells[static_cast<size_t>(ZT620A_SITE_OUTPUTS + 2 * o + 1)];
        // Set before the skip, so an output that is not fitted has both of its cells disabled and
        // gets no text or colours.
        level.enabled = mode.enabled = present;
        if (!present)
            continue;
        // Text replaces the whole cell, so the colours must be set after it.
        level = site_cell_t::Text(zt620a_site_number(f.level(o)));
        level.set_colors = true;
        // The colour depends on the mode and on this row's warning and fault bits, looked up in
        // the alarm word shared by all outputs.
        level.text_colour = Zt620OutputColour(automatic, f.output_alarms(), row.warning, row.fault);
        level.background = kValueCellBlack;
        mode = site_cell_t::Text(automatic ? "A" : "R");
        mode.set_colors = true;
        mode.text_colour = automatic ? kZt620ModeAuto : kZt620ModeManual;
        mode.background = kValueCellBlack;
    }

    site_cell_t &priority = cells[ZT620A_SITE_PRIORITY];
    switch (f.air_priority()) {
    case 0: priority = site_cell_t::Text(zt620a_site_text(vqxw::IDS_SITE_AIR_CO2)); break;
    case 1: priority = site_cell_t::Text(zt620a_site_text(vqxw::IDS_SITE_AIR_RH)); break;
    case 2: priority = site_cell_t::Text(zt620a_site_text(vqxw::IDS_SITE_AIR_T)); break;
    // 255 disables the cell, while any other unknown code stays visible as a question mark.
    case 255: priority.enabled = false; break;
    default: priority = site_cell_t::Text(" ? "); break;
    }
    return cells;
}

CViewZT620ASite::CViewZT620ASite(CDocDevice &document)
    : CViewSiteColumns(document, 163, kZt620aType, 102, vqxw::IDS_SITE_ZT620A_TITLE,
                       site_overview_geometry{80, 32, 30, 262, 254}, Zt620ASiteCellPlaces())
{
    // The object name is the same string Zt620ASiteSetTemplate uses to find the template.
    setObjectName(QLatin1String(kViewClass));
}

CViewZT620ASite::~CViewZT620ASite() = default;

void CViewZT620ASite::SetupForm(QWidget *canvas)
{
    // The form object holds only pointers; the widgets setupUi creates belong to the canvas and
    // outlive it.
    Ui::CViewZT620ASiteForm form;
    form.setupUi(canvas);
}

std::vector<site_cell_t> CViewZT620ASite::PresentColumn(CDeviceGeneric &device, bool state_ok)
{
    zt620a_data_t data;
    // The buffer has meaningful content only when this returns true, so a failure is passed on as
    // null and disables the column.
    const bool has = SiteDeviceRecord(device, &data, sizeof data);
    return Zt620ASiteCells(has ? &data : nullptr, state_ok);
}

CStaticTextDisplay *CViewZT620ASite::MakeCell(const site_cell_place &place, const QRect &du_rect,
                                              int id)
{
    return NewCell<CDeviceZT620AResultDisplay>(place, du_rect, id);
}

void CViewZT620ASite::UpdateLabels()
{
    SetTempUnitLabels({2339, 2340, 2341, 2324, 2342, 2343});
}

void Zt620ASiteSetTemplate(vqxw::doc_template_registry &templates)
{
    // If no template is registered under this name, nothing is done. The factory captures nothing,
    // so it can be kept beyond this call.
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewZT620ASite::kViewClass)))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT620ASite(doc);
        });
}

#include "moc_zt620a_site_view.cpp"

// The ZT620C site overview (zt620c_site_view.h).
#include "climate/zt620c_site_view.h"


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
#include "ui_zt620c_site_view.h"

namespace {

constexpr int kZt620cType = 52;

// Places of the averages and the oxygen in the state's list of valid flags (outlets 1, 2 and
// average, inlets 1, 2 and average, compost 1-4 and average, O2, one more).
constexpr int kZt620cValidOutlet = 2;
// Indexes count from 0 in the order given above: outlets take 0 to 2, inlets 3 to 5, compost 6 to
// 10, which puts O2 at 11. A change in that list's layout has to be followed here.
constexpr int kZt620cValidInlet = 5;
constexpr int kZt620cValidCompost = 10;
constexpr int kZt620cValidO2 = 11;

// An invalid reading keeps the dashes and its number is never formatted, so a leftover value can't
// pass for a measurement. The alarm flag is copied either way, so a dashed cell can still carry an
// alarm.
site_cell_t zt620c_site_value(int16_t value, bool valid, bool temperature, bool alarm)
{
    std::string text = "----";
    if (valid) {
        text.clear();
        CStaticTextDisplayState::FormatValue(text, value, 1, temperature ? 0 : 2,
                                             temperature ? unit_celsius : unit_percent, false);
    }
    site_cell_t c = site_cell_t::Text(text);
    c.set_alarm = true;
    c.alarm = alarm;
    return c;
}

std::string zt620c_site_number(unsigned value)
{
    // Room for the ten digits of the largest 32-bit unsigned value and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return buffer;
}

} // namespace

CZT620CResultDisplay::~CZT620CResultDisplay() = default;

// Built once on first use and shared from then on. The entries must stay in the order of
// zt620c_site_cell: one head plus nine value rows make the ten of ZT620C_SITE_CELLS.
const std::vector<site_cell_place> &Zt620CSiteCellPlaces()
{
    static const std::vector<site_cell_place> places = [] {
        std::vector<site_cell_place> s;
        s.push_back({5, 20, 1, false, site_cell_part::head});
        // Steps of 10 keep related rows together and steps of 15 start a new group: 40, 50 are
        // inlet and outlet, 65, 75 compost and its set value, 90, 100 O2 and its set value.
        for (int top : {25, 40, 50, 65, 75, 90, 100, 115, 125})
            s.push_back({top, 10, 1, true, site_cell_part::full});
        return s;
    }();
    return places;
}

std::vector<site_cell_t> Zt620CSiteCells(const zt620c_data_t *data, bool state_ok)
{
    std::vector<site_cell_t> cells(ZT620C_SITE_CELLS);
    // A nonzero app_state counts as having no data, even when a record is present.
    if (!state_ok || data == nullptr || data->ident.app_state != 0)
        return cells; // all disabled, texts unchanged
    const zt620c_state_t &s = data->state;
    // The bit numbers used below address this 16-bit word. For example, 0x0820 has bits 5 and 11
    // set, which raises the alarm on the inlet temperature and O2 cells only.
    const uint16_t alarms = static_cast<uint16_t>(s.alarms);
    const auto bit = [alarms](int b) { return (alarms >> b & 1u) != 0; };
    switch (s.byte_a) {
    case 0: cells[ZT620C_SITE_PHASE] = site_cell_t::Text(vqxw::load_string(vqxw::IDS_SITE_ZT620A_PHASE_OFF).toStdString()); break;
    case 1: cells[ZT620C_SITE_PHASE] = site_cell_t::Text("1"); break;
    case 2: cells[ZT620C_SITE_PHASE] = site_cell_t::Text("2"); break;
    default: cells[ZT620C_SITE_PHASE] = site_cell_t::Text(" ? "); break;
    }
    cells[ZT620C_SITE_T_INLET] = zt620c_site_value(s.t_inlet, s.valid[kZt620cValidInlet] != 0, true, bit(5));
    cells[ZT620C_SITE_T_OUTLET] = zt620c_site_value(s.t_outlet, s.valid[kZt620cValidOutlet] != 0, true, bit(4));
    cells[ZT620C_SITE_T_COMPOST] =
        zt620c_site_value(s.t_compost, s.valid[kZt620cValidCompost] != 0, true, bit(6));
    // Set values have their own validity list, 0 for temperature and 1 for O2, and never show an
    // alarm.
    cells[ZT620C_SITE_T_SET] = zt620c_site_value(s.t_set, s.set_valid[0] != 0, true, false);
    cells[ZT620C_SITE_O2] = zt620c_site_value(s.o2, s.valid[kZt620cValidO2] != 0, false, bit(11));
    cells[ZT620C_SITE_O2_SET] = zt620c_site_value(s.o2_set, s.set_valid[1] != 0, false, false);
    // The two output levels have no validity check here, so a number always appears once the
    // record is accepted.
    cells[ZT620C_SITE_VENT] = site_cell_t::Text(zt620c_site_number(s.ventilation));
    cells[ZT620C_SITE_AIR] = site_cell_t::Text(zt620c_site_number(s.air));
    return cells;
}

CViewZT620CSite::CViewZT620CSite(CDocDevice &document)
    : CViewSiteColumns(document, 323, kZt620cType, 104, vqxw::IDS_SITE_ZT620C_TITLE,
                       site_overview_geometry{80, 35, 30, 170, 140}, Zt620CSiteCellPlaces())
{
    setObjectName(QLatin1String(kViewClass));
}

CViewZT620CSite::~CViewZT620CSite() = default;

void CViewZT620CSite::SetupForm(QWidget *canvas)
{
    Ui::CViewZT620CSiteForm form;
    form.setupUi(canvas);
}

std::vector<site_cell_t> CViewZT620CSite::PresentColumn(CDeviceGeneric &device, bool state_ok)
{
    // Left uninitialised on purpose of the check below: it is read only when the copy succeeded,
    // otherwise a null pointer goes on and yields the disabled column.
    zt620c_data_t data;
    const bool has = SiteDeviceRecord(device, &data, sizeof data);
    return Zt620CSiteCells(has ? &data : nullptr, state_ok);
}

CStaticTextDisplay *CViewZT620CSite::MakeCell(const site_cell_place &place, const QRect &du_rect,
                                              int id)
{
    return NewCell<CZT620CResultDisplay>(place, du_rect, id);
}

void CViewZT620CSite::UpdateLabels()
{
    SetTempUnitLabels({2353, 2354, 2341, 2340});
}

void Zt620CSiteSetTemplate(vqxw::doc_template_registry &templates)
{
    // Without a registered template of this class name the call does nothing.
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewZT620CSite::kViewClass)))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT620CSite(doc);
        });
}

#include "moc_zt620c_site_view.cpp"

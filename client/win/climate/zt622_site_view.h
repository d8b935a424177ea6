// CViewZT622Site and CViewZT622SSite: every ZT622 (type 55) or ZT622S (type 56) controller of a
// site side by side (commands 105 and 106 of the site's pseudo device): per controller its
// name, phase, humidity, temperature, CO2 and pressure values and the output levels. The
// column mechanism is the site overviews' (site_overview.h). Values are shown as the controller
// stores them, without unit conversion.
//
// The columns read the controller's current data only through the named places of
// records/zt622_layout.h. The engine's record does not carry the outputs' automatic bits and
// state bits, the installed outputs and sensors, the humidity regulation's mode and set value,
// the water deficit, the evaporation, the steam and floor humidification levels, the air-inlet
// control or the actuators' failure bits: those cells show no value ("---- ", or blank where
// a row exists only in one regulation mode or a mode cell would stand), every row is shown.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "climate/site_overview.h"

// The ZT622 overviews' value cell (created at run time in the view's canvas).
class CDeviceZT622ResultDisplay : public CSiteResultDisplay<CStaticTextDisplay> {
    Q_OBJECT
public:
    explicit CDeviceZT622ResultDisplay(QWidget *parent = nullptr)
        : CSiteResultDisplay<CStaticTextDisplay>(parent)
    {
    }
    ~CDeviceZT622ResultDisplay() override;
};

// The cells of a ZT622 column, top to bottom (the outputs as level and mode, in the order
// drying, humidification, steam humidification, floor humidification, inlet pre-treatment,
// tunnel pre-cooling/additional exchanger, cooling, heating, steam, outside-air inflow, main
// ventilation).
enum zt622_site_cell : int {
    ZT622_SITE_HEAD,
    ZT622_SITE_PHASE,
    ZT622_SITE_RH,
    ZT622_SITE_RH_SET,
    ZT622_SITE_AH,
    ZT622_SITE_AH_SET,
    ZT622_SITE_DEFICIT,
    ZT622_SITE_DEFICIT_SET,
    ZT622_SITE_EVAPORATION,
    ZT622_SITE_EVAPORATION_SET,
    ZT622_SITE_T_AIR,
    ZT622_SITE_T_AIR_SET,
    ZT622_SITE_T_SUBSTRATE,
    ZT622_SITE_T_SUBSTRATE_SET,
    ZT622_SITE_T_PREHEATER,
    ZT622_SITE_T_AUX_EXCH,
    ZT622_SITE_T_COOLER,
    ZT622_SITE_T_HEATER,
    ZT622_SITE_INLET_RH,
    ZT622_SITE_INLET_RH_SET,
    ZT622_SITE_INLET_T,
    ZT622_SITE_CO2,
    ZT622_SITE_CO2_SET,
    ZT622_SITE_PRESSURE,
    ZT622_SITE_OUTPUTS, // 11 outputs, level and mode
    ZT622_SITE_AIR_CONTROL = ZT622_SITE_OUTPUTS + 22,
    ZT622_SITE_ACTUATORS,
    ZT622_SITE_CELLS,
};
// The cells of a ZT622S column (the outputs: drying, humidification, cooling, heating, main
// ventilation, air inflow).
enum zt622s_site_cell : int {
    ZT622S_SITE_HEAD,
    ZT622S_SITE_PHASE,
    ZT622S_SITE_RH,
    ZT622S_SITE_RH_SET,
    ZT622S_SITE_T_AIR,
    ZT622S_SITE_T_AIR_SET,
    ZT622S_SITE_T_SUBSTRATE,
    ZT622S_SITE_CO2,
    ZT622S_SITE_CO2_SET,
    ZT622S_SITE_OUTPUTS, // 6 outputs, level and mode
    ZT622S_SITE_ACTUATORS = ZT622S_SITE_OUTPUTS + 12,
    ZT622S_SITE_CELLS,
};

const std::vector<site_cell_place> &Zt622SiteCellPlaces();
const std::vector<site_cell_place> &Zt622SSiteCellPlaces();
// The looks of one column's cells from the controller's current data (ZT622_D_SIZE bytes, null:
// no record) and its device state (state_ok: code 0).
std::vector<site_cell_t> Zt622SiteCells(const uint8_t *data, bool state_ok);
std::vector<site_cell_t> Zt622SSiteCells(const uint8_t *data, bool state_ok);

class CViewZT622Site : public CViewSiteColumns {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewZT622Site";
    explicit CViewZT622Site(CDocDevice &document);
    ~CViewZT622Site() override;

protected:
    std::vector<site_cell_t> PresentColumn(CDeviceGeneric &device, bool state_ok) override;
    CStaticTextDisplay *MakeCell(const site_cell_place &place, const QRect &du_rect,
                                 int id) override;
    void SetupForm(QWidget *canvas) override;
};

class CViewZT622SSite : public CViewSiteColumns {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewZT622SSite";
    explicit CViewZT622SSite(CDocDevice &document);
    ~CViewZT622SSite() override;

protected:
    std::vector<site_cell_t> PresentColumn(CDeviceGeneric &device, bool state_ok) override;
    CStaticTextDisplay *MakeCell(const site_cell_place &place, const QRect &du_rect,
                                 int id) override;
    void SetupForm(QWidget *canvas) override;
};

void Zt622SiteSetTemplates(vqxw::doc_template_registry &templates);

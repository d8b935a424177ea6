// CViewZT620ASite: every ZT620A climate controller of a site side by side (command 102 of the
// site's pseudo device): per controller its name, growing phase, measured and set values, the
// nine control outputs with their automatic or manual mode, and the air-control priority. The
// column mechanism is the site overviews' (site_overview.h); the presenter below turns one
// controller's current data into the looks of its column's cells.
//
// Threads: user-interface thread only.
#pragma once

#include <vector>

#include "climate/site_overview.h"
#include "climate/zt620a_display.h"
#include "records/zt620a_record.h"

// The ZT620A overview's value cell (created at run time in the view's canvas).
class CDeviceZT620AResultDisplay : public CSiteResultDisplay<CDeviceZT620ADisplay> {
    Q_OBJECT
public:
    explicit CDeviceZT620AResultDisplay(QWidget *parent = nullptr)
        : CSiteResultDisplay<CDeviceZT620ADisplay>(parent)
    {
    }
    ~CDeviceZT620AResultDisplay() override;
};

// The cells of a ZT620A column, top to bottom: the head, phase, RH and its set value, air
// temperature and its set value, substrate temperature and its set value, heater and cooler
// temperatures, CO2 and its set value, the nine outputs as level and mode (humidification,
// drying, heating, cooling, pre-heater, pre-cooler, steam, ventilation, air), the priority.
enum zt620a_site_cell : int {
    ZT620A_SITE_HEAD = 0,
    ZT620A_SITE_PHASE = 1,
    ZT620A_SITE_RH = 2,
    ZT620A_SITE_RH_SET = 3,
    ZT620A_SITE_T_AIR = 4,
    ZT620A_SITE_T_AIR_SET = 5,
    ZT620A_SITE_T_SUBSTRATE = 6,
    ZT620A_SITE_T_SUBSTRATE_SET = 7,
    ZT620A_SITE_T_HEATER = 8,
    ZT620A_SITE_T_COOLER = 9,
    ZT620A_SITE_CO2 = 10,
    ZT620A_SITE_CO2_SET = 11,
    ZT620A_SITE_OUTPUTS = 12, // level, mode of each output in the order above
    ZT620A_SITE_PRIORITY = 30,
    ZT620A_SITE_CELLS = 31,
};
// The outputs in the column's order.
enum zt620a_site_output : int {
    ZT620A_OUT_HUMIDIFY,
    ZT620A_OUT_DRY,
    ZT620A_OUT_HEAT,
    ZT620A_OUT_COOL,
    ZT620A_OUT_PREHEAT,
    ZT620A_OUT_PRECOOL,
    ZT620A_OUT_STEAM,
    ZT620A_OUT_VENT,
    ZT620A_OUT_AIR,
    ZT620A_OUT_COUNT,
};

const std::vector<site_cell_place> &Zt620ASiteCellPlaces();
// The looks of one column's cells from the controller's current data (null: no record) and
// its device state (state_ok: code 0). A controller that is not ok (state, no record or its
// program not running) gets every value cell disabled with its text unchanged.
std::vector<site_cell_t> Zt620ASiteCells(const zt620a_data_t *data, bool state_ok);

class CViewZT620ASite : public CViewSiteColumns {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewZT620ASite";
    explicit CViewZT620ASite(CDocDevice &document);
    ~CViewZT620ASite() override;

protected:
    std::vector<site_cell_t> PresentColumn(CDeviceGeneric &device, bool state_ok) override;
    CStaticTextDisplay *MakeCell(const site_cell_place &place, const QRect &du_rect,
                                 int id) override;
    void UpdateLabels() override;
    void SetupForm(QWidget *canvas) override;
};

// The view's template gets its factories (the folder's registration).
void Zt620ASiteSetTemplate(vqxw::doc_template_registry &templates);

// CViewZT620CSite: every ZT620C composting controller of a site side by side (command 104 of
// the site's pseudo device): per controller its name, phase, inlet, outlet and compost
// temperatures, the temperature set value, O2 and its set value, the ventilation and air
// levels. The column mechanism is the site overviews' (site_overview.h).
//
// Threads: user-interface thread only.
#pragma once

#include <vector>

#include "climate/site_overview.h"
#include "records/zt620c_record.h"

// The ZT620C overview's value cell (created at run time in the view's canvas).
class CZT620CResultDisplay : public CSiteResultDisplay<CStaticTextDisplay> {
    Q_OBJECT
public:
    explicit CZT620CResultDisplay(QWidget *parent = nullptr)
        : CSiteResultDisplay<CStaticTextDisplay>(parent)
    {
    }
    ~CZT620CResultDisplay() override;
};

// The cells of a ZT620C column, top to bottom.
enum zt620c_site_cell : int {
    ZT620C_SITE_HEAD,
    ZT620C_SITE_PHASE,
    ZT620C_SITE_T_INLET,
    ZT620C_SITE_T_OUTLET,
    ZT620C_SITE_T_COMPOST,
    ZT620C_SITE_T_SET,
    ZT620C_SITE_O2,
    ZT620C_SITE_O2_SET,
    ZT620C_SITE_VENT,
    ZT620C_SITE_AIR,
    ZT620C_SITE_CELLS,
};

const std::vector<site_cell_place> &Zt620CSiteCellPlaces();
// The looks of one column's cells from the controller's current data (null: no record) and
// its device state (state_ok: code 0).
std::vector<site_cell_t> Zt620CSiteCells(const zt620c_data_t *data, bool state_ok);

class CViewZT620CSite : public CViewSiteColumns {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewZT620CSite";
    explicit CViewZT620CSite(CDocDevice &document);
    ~CViewZT620CSite() override;

protected:
    std::vector<site_cell_t> PresentColumn(CDeviceGeneric &device, bool state_ok) override;
    CStaticTextDisplay *MakeCell(const site_cell_place &place, const QRect &du_rect,
                                 int id) override;
    void UpdateLabels() override;
    void SetupForm(QWidget *canvas) override;
};

void Zt620CSiteSetTemplate(vqxw::doc_template_registry &templates);

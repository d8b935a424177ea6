// CViewCO2Site: the gas measurement of every climate controller of a site in one table
// (command 107 of the site's pseudo device): a row per controller with its measured and set CO2,
// its measured and set O2, the time of the current measurement and its source, and below them
// a row for each outside-air inlet through which a controller samples the outside air (decided
// once, when the rows are built).
//
// Rows keep their controller's device number and find the object again at every refresh (a
// device list rebuilt while the view is open leaves no dangling pointer; a row whose controller
// is gone shows nothing more). The engine's records carry no outside-air CO2 of a ZT622, no O2
// set value or outside-air O2 of a ZT622, and no gas values of a ZT624 or ZT626: those cells
// show "----" (a ZT624 or ZT626 row also has no time and no outside-air row).
//
// Threads: user-interface thread only; each row's record is read under its device lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "climate/site_overview.h"

// The gas values of one controller, as the overview shows them.
struct co2_site_values_t {
    bool ok = false;        // state code 0 and the program runs
    bool o2_shown = false;  // the O2 cells are there
    bool co2_valid = false;
    unsigned co2 = 0;
    bool co2_alarm = false;
    bool co2_set_valid = false;
    unsigned co2_set = 0;
    bool outdoor_valid = false;
    unsigned outdoor = 0;
    bool o2_valid = false, o2_set_valid = false, o2_outdoor_valid = false;
    int16_t o2 = 0, o2_set = 0, o2_outdoor = 0;
    bool outside = false;    // the shared analyser samples this controller's outside-air inlet
    bool time_known = false; // the measurement-time flag
    unsigned time = 0;
    unsigned mark = 0;       // the second time (0: none)
    unsigned source = 0;
    unsigned ext_inlet = 0;  // not 0: the controller has an outside-air row
};

// The controller types the table lists.
inline constexpr int kCo2SiteTypes[] = {50, 51, 55, 56, 57, 58};

// The values from a controller's current data (bytes of record_size; null: none) and its device
// state; a type the table does not list gives a controller that is not ok.
co2_site_values_t Co2SiteValuesOf(int type, const void *record, size_t record_size, bool state_ok);

// The looks of a row's cells from its controller's values: CO2 measured, CO2 set, O2 measured,
// O2 set, time, source (the place cell is made once). An outside-air row has no set cells.
enum co2_site_cell : int {
    CO2_SITE_PLACE,
    CO2_SITE_CO2,
    CO2_SITE_CO2_SET,
    CO2_SITE_O2,
    CO2_SITE_O2_SET,
    CO2_SITE_TIME,
    CO2_SITE_SOURCE,
    CO2_SITE_CELLS,
};
// The time cell's blue (RGB(0, 0, 255), 0x00BBGGRR) on the button face.
inline constexpr uint32_t kCo2SiteBlue = 0xFF0000;
std::array<site_cell_t, CO2_SITE_CELLS> Co2SiteRowCells(const co2_site_values_t &v, bool outside_row);

// The CO2/O2 overview's value cell.
class CZT620CO2ResultDisplay : public CSiteResultDisplay<CStaticTextDisplay> {
    Q_OBJECT
public:
    explicit CZT620CO2ResultDisplay(QWidget *parent = nullptr)
        : CSiteResultDisplay<CStaticTextDisplay>(parent)
    {
    }
    ~CZT620CO2ResultDisplay() override;
};

class CViewCO2Site : public CViewDeviceData {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewCO2Site";
    struct row_t {
        int kind = 0; // 0 controller, 1 outside air
        int device = 0;
        std::array<CStaticTextDisplay *, CO2_SITE_CELLS> cells{};
    };

    explicit CViewCO2Site(CDocDevice &document);
    ~CViewCO2Site() override;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const row_t &Row(int r) const { return rows_[static_cast<size_t>(r)]; }
    const vqxw::dialog_units &Units() const { return units_; }
    QWidget *Canvas() const { return canvas_; }
    QSize sizeHint() const override;
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    void BuildRows();
    void RefreshRows();
    // The values of a controller under its device lock (not ok when it is gone).
    co2_site_values_t Read(int device);

    vqxw::dialog_units units_;
    QWidget *canvas_ = nullptr;
    std::vector<row_t> rows_;
    bool lock_failed_ = false; // a failure logged, no refresh without one since
    bool pass_failed_ = false;
};

void Co2SiteSetTemplate(vqxw::doc_template_registry &templates);

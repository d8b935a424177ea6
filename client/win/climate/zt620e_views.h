// The ZT620E chamber controller's two data views over its current-data record (zt620e_data_t):
//
// - CViewZT620EDataStatus (form 507, command 1701): time, logging memory, run phase, the loops'
//   sources, set and controlled values, output levels, on/off states and the automatic/manual
//   mode of each loop;
// - CViewZT620EDataResults (form 135, command 1702): the dry and wet temperatures and RH of the
//   ZT652 and the two psychrometers with the dew point, enthalpy and mixing ratio derived from
//   them, and the four media temperatures.
//
// The engine carries the controller's state block by number (zt620e_state_t); the places the
// views read are named once in Zt620EViewFieldsOf. What a refresh writes into the cells is made
// by the presenters Zt620EStatusCells and Zt620EResultsCells (pure: headless tests and the fuzz
// target run them over decoded records); the views only push their cells into the form.
//
// A capacity of 0 shows the memory fill as "-"; a derived value whose dry temperature or RH is
// missing (0x8000) shows as " ---- ". Every share is computed in 64 bits and shown whole.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/value_cell.h"
#include "device/view_device_data.h"
#include "records/zt620e_record.h"

class QMdiArea;
class CDeviceZT620ADisplay;
namespace Ui {
class CViewZT620EStatusForm;
class CViewZT620EResultsForm;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

// The value cell of the ZT620E views: a CStaticTextDisplay (yellow on black) with the views'
// fillers.
class CDeviceZT620EDisplay : public CStaticTextDisplay {
    Q_OBJECT
public:
    explicit CDeviceZT620EDisplay(QWidget *parent = nullptr) : CStaticTextDisplay(parent) {}

    // Tenths of °C in the user's temperature unit, one decimal, no unit name; 0x8000 " ---- ".
    void SetMeasurement(int16_t value, bool alarm);
    // "%#.4g " of a value.
    void SetDouble(double value);
    // "ON" green or "OFF" red, on black.
    void SetOnOff(bool on);

    // The texts of the fillers.
    static QString MeasurementText(int16_t value);
    static QString DoubleText(double value);
};

// The fields of the current data the views read, by their meaning.
struct zt620e_view_fields_t {
    uint8_t program_state = 0;
    uint32_t time = 0;
    uint16_t log_capacity = 0, log_used = 0;
    uint32_t log_first = 0, log_last = 0;
    uint8_t config_flags = 0;
    int16_t zt652_temp = 0, zt652_rh = 0, humidifier_temp = 0, exchanger_temp = 0,
            thermostat_temp = 0, aux_temp = 0, psych_in_dry = 0, psych_in_wet = 0,
            psych_in_rh = 0, psych_out_dry = 0, psych_out_wet = 0, psych_out_rh = 0,
            rh_predicted = 0;
    uint8_t auto_flags = 0, run_phase = 0, temp_source = 0, rh_source = 0;
    int16_t rh_set_point = 0, temp_set_point = 0, exchanger_temp_set_point = 0,
            thermostat_temp_set_point = 0, temp_controlled = 0, rh_controlled = 0;
    uint8_t out_cooling_alt = 0, out_heating = 0, out_cooling = 0, out_humidifying = 0,
            out_drying = 0, out_humidifier_heating = 0;
    uint8_t cooling_bypass = 0, cooling_loop = 0, loop_closing = 0, drying_loop = 0,
            humidifying_loop = 0, compressor = 0;
    uint16_t log_period = 0;
    int16_t humidifier_temp_set_point = 0;
    uint16_t log_read = 0;
};
zt620e_view_fields_t Zt620EViewFieldsOf(const zt620e_data_t &data);

// One cell of a refresh: its text and colour (kept: the cell keeps the text it has), enabled.
struct zt620e_cell_t {
    enum kind_t { TEXT, KEEP };
    int id = 0;
    kind_t kind = TEXT;
    QString text;
    uint32_t colour = kValueCellYellow; // on black
    bool enabled = true;
};

// "%u%c%u%% (%u/%u) " of part over whole in per mille rounded (the client's decimal separator);
// a whole of 0 gives "-" (when whole_zero_full is false) or 100.0% (the records read of an empty
// memory).
QString Zt620EShareText(uint32_t part, uint32_t whole, bool whole_zero_full, char separator);

// The status view's cells of a record (program_state 0), the results view's.
std::vector<zt620e_cell_t> Zt620EStatusCells(const zt620e_view_fields_t &f, char separator);
std::vector<zt620e_cell_t> Zt620EResultsCells(const zt620e_view_fields_t &f);

// What a refresh does with the program state: fill the cells, leave them as they are, or disable
// them with the status line's text (empty: the device does not work, the base's line).
struct zt620e_refresh_t {
    enum action_t { FILL, LEAVE, DISABLE };
    action_t action = DISABLE;
    unsigned status_text = 0; // 1413 or 1414
};
zt620e_refresh_t Zt620ERefreshOf(bool device_ok, bool has_record, uint8_t program_state);

// The two views' common refresh over a form's cells.
class CViewZT620EData : public CViewDeviceData {
    Q_OBJECT
public:
    CViewZT620EData(CDocDevice &document, unsigned dialog_id, int view_id);

    // The cell of a control id (null: none).
    CStaticTextDisplay *Cell(int id) const;

    // A refresh whose device lock fails disables the cells, writes one log line and shows the
    // error as every device view does.
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    virtual std::vector<zt620e_cell_t> CellsOf(const zt620e_view_fields_t &f) const = 0;
    // Every cell of the form.
    std::vector<CStaticTextDisplay *> cells_;
};

class CViewZT620EDataStatus : public CViewZT620EData {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 507;
    explicit CViewZT620EDataStatus(CDocDevice &document);
    ~CViewZT620EDataStatus() override;

protected:
    std::vector<zt620e_cell_t> CellsOf(const zt620e_view_fields_t &f) const override;

private:
    std::unique_ptr<Ui::CViewZT620EStatusForm> form_;
};

class CViewZT620EDataResults : public CViewZT620EData {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 135;
    explicit CViewZT620EDataResults(CDocDevice &document);
    ~CViewZT620EDataResults() override;

protected:
    std::vector<zt620e_cell_t> CellsOf(const zt620e_view_fields_t &f) const override;

private:
    std::unique_ptr<Ui::CViewZT620EResultsForm> form_;
};

// The two views' templates in templates get their factories; area: their frames' MDI area
// (empty: the main frame's).
void Zt620ERegisterDataViews(vqxw::doc_template_registry &templates,
                             std::function<QMdiArea *()> area = {});

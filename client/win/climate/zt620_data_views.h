// The current-data views of the ZT620A, ZT620B, ZT620C and ZT620D controllers and the debug view
// every ZT620 model opens with its debug command.
//
// Each view is a CViewDeviceData over its form (zt620*_data_view.ui, zt620_debug_view.ui). What a
// refresh shows is decided by a presenter without widgets (Zt620AViewUpdate ...): from the
// decoded current-data record (records/zt620*_record.h), the device state and the client's
// decimal separator it gives, per cell, whether it is enabled and what it is filled with; the view
// only pushes that into its cells, labels, group caption and status line.
//
// The engine's records keep the controllers' state blocks under neutral names; the views read
// them as the controllers fill them:
//   ZT620A  log_first/log_last: records the memory holds and has used; time_a/log_newest: time
//           of the oldest and newest logged record; byte_a phase, byte_b sub-phase, elapsed the
//           phase's running time; count_a the outputs' mode bits, count_b their alarm bits,
//           alarms the measurements' alarm bits; output_x/output_y the pre-heater and pre-cooler
//           levels; values[]/valid[] the thirteen measurements (value 11 the outdoor CO2),
//           mixing_ratio/enthalpy the room air's moisture content and enthalpy; extra[]/
//           extra_valid[] the set values of RH, air, substrate and CO2; log_position the records
//           the engine has read (-1: read by hand); ext_t/ext_rh the outside air.
//   ZT620C  byte_a phase, byte_b the outputs' mode bits, t_set/o2_set the set values.
//   ZT620D  byte_a the humidification output's mode bit, value_x the wet bulb, t_aux the four
//           additional temperatures.
// The generation of a controller is the first byte of its identification (the ROM's major
// version), its program state the application state.
//
// The ZT620B's record is never filled by the engine: its view shows its cells blank with the
// waiting text, and the debug view of a ZT620B reads no record (its program state is unknown).
//
// Threads: user-interface thread; the refresh runs under the device lock the base takes.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "climate/zt620a_display.h"
#include "device/device_display.h"
#include "device/view_device_data.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"

class QGroupBox;
class QLabel;
namespace Ui {
class CViewZT620AForm;
class CViewZT620BForm;
class CViewZT620CForm;
class CViewZT620DForm;
class CViewZT620DebugForm;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

// The cells of the ZT620C and ZT620D views (the helpers of CDeviceZT620ADisplay).
class CDeviceZT620CDisplay : public CDeviceZT620ADisplay {
public:
    using CDeviceZT620ADisplay::CDeviceZT620ADisplay;
};
class CDeviceZT620COutModeDisplay : public CDeviceZT620ADisplay {
public:
    using CDeviceZT620ADisplay::CDeviceZT620ADisplay;
};
class CDeviceZT620DDisplay : public CDeviceZT620ADisplay {
public:
    using CDeviceZT620ADisplay::CDeviceZT620ADisplay;
    // A value in tenths: " ---- " for -32768, else in the user's unit; then the alarm state.
    void SetValueOrDash(int16_t value, zt620_measure_kind kind, bool alarm);
};
// The cells of the ZT620B view.
class CDeviceZT620BDisplay : public CDeviceDisplay {
public:
    using CDeviceDisplay::CDeviceDisplay;
};
class CDeviceZT620BOutModeDisplay : public CDeviceZT620BDisplay {
public:
    using CDeviceZT620BDisplay::CDeviceZT620BDisplay;
};

// What one cell shows after a refresh.
struct zt620_cell_t {
    enum fill_t : uint8_t {
        FILL_KEEP,        // its text stays
        FILL_TEXT,        // text in the default colours, alarm off
        FILL_MEASUREMENT, // value in tenths (valid, quantity, alarm)
        FILL_DASHED,      // value in tenths, -32768 " ---- " (alarm)
        FILL_MODE,        // "A" or "R" (automatic)
        FILL_OUTPUT,      // text in the colour given, on black
    };
    int id = 0;
    bool enabled = false;
    fill_t fill = FILL_KEEP;
    QString text;
    int16_t value = 0;
    bool valid = false;
    zt620_measure_kind kind = ZT620_MEASURE_TEMPERATURE;
    bool alarm = false;
    bool automatic = false;
    uint32_t colour = kValueCellYellow;
};

// A refresh of a data view.
struct zt620_view_update_t {
    // Program state 3 and above: no cell changes.
    bool cells_changed = true;
    std::vector<zt620_cell_t> cells;
    // Labels enabled or not (their ids).
    std::vector<std::pair<int, bool>> labels;
    // The caption of the group "Stan" (none: it stays).
    std::optional<QString> caption;
    // The status line the view writes itself (none: the base writes the device state).
    std::optional<QString> status;
    bool status_error = false;

    const zt620_cell_t *Cell(int id) const;
};

// The texts the views share.
// Seconds as "days:hh:mm".
QString Zt620PhaseTimeText(uint32_t seconds);
// The memory fill (format "%u%c%u%% (%u/%u) "): used of capacity in per mille, rounded; "-"
// when the capacity is 0.
QString Zt620MemoryFillText(uint16_t used, uint16_t capacity, char separator);
// The records read of those used: "< odczyt ręczny > " for 0xFFFF; with nothing used the share
// is 100 % over 0.
QString Zt620ReadShareText(uint16_t read, uint16_t used, char separator);
// "%s " of a time's date-time text, or "- " when the memory is empty.
QString Zt620LogTimeText(uint32_t time, bool empty);
// A deviation |outside - room| / room in per cent, rounded and limited to -999..999; none when
// the room's value is 0 or either is not finite.
std::optional<int> Zt620OutsideDeviation(double outside, double room);
// A value in tenths with one decimal and no unit (" 18,7 "), or "---- " when not valid.
QString Zt620TenthsText(int16_t value, bool valid, char separator);
// The outside-air comparison line of the ZT620A (cell 1504).
QString Zt620OutsideAirText(int16_t outside_t, int16_t outside_rh, int16_t rh, int16_t t_dry,
                            double moisture, double enthalpy);

// The presenters: record null when the device has no record of the model's size.
zt620_view_update_t Zt620AViewUpdate(const zt620a_data_t *data, bool device_ok, char separator);
zt620_view_update_t Zt620BViewUpdate(bool device_ok);
zt620_view_update_t Zt620CViewUpdate(const zt620c_data_t *data, bool device_ok, char separator);
zt620_view_update_t Zt620DViewUpdate(const zt620d_data_t *data, bool device_ok, char separator);
// The debug view: program state none when it is not known (a ZT620B, no record).
zt620_view_update_t Zt620DebugViewUpdate(std::optional<uint8_t> program_state, bool device_ok);

// The ids of the views' cells, in the forms' order.
const std::vector<int> &Zt620AViewCellIds();
const std::vector<int> &Zt620BViewCellIds();
const std::vector<int> &Zt620CViewCellIds();
const std::vector<int> &Zt620DViewCellIds();
const std::vector<int> &Zt620DebugViewCellIds();

// The common part of the five views: the cells found by their ids, the update pushed into
// them, a lock failure during a refresh caught (cells disabled, one log line).
class CViewZT620Base : public CViewDeviceData {
    Q_OBJECT
public:
    CViewZT620Base(CDocDevice &document, unsigned dialog_id);

    QWidget *Control(int id) const;
    // The group box whose caption a refresh sets (null: none).
    QGroupBox *StateGroup() const { return state_group_; }
    // Every cell enabled or disabled (disabled cells are emptied).
    void EnableCells(bool enable);
    void Apply(const zt620_view_update_t &update);

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    // The form is set up: the cells of these ids, the state group, the bold group boxes and the
    // temperature-unit labels.
    void Bind(const std::vector<int> &cell_ids, int state_group, std::initializer_list<int> bold_groups,
              std::initializer_list<int> unit_labels);
    // The record of the model, copied under the lock the caller holds (false: none of that size).
    template <class T> bool RecordCopy(T *out) const;
    // The window and document titled with the device's name (the views that show it).
    bool TitleFromDevice();
    // The model's record (or none) through its refresh, applied; true when it gave a state.
    template <class T>
    bool ApplyRecord(bool device_ok, zt620_view_update_t (*update)(const T *, bool device_ok, char separator));

    std::vector<int> cell_ids_;
    std::vector<int> unit_labels_;
    QGroupBox *state_group_ = nullptr;
};

class CViewZT620AData : public CViewZT620Base {
    Q_OBJECT
public:
    explicit CViewZT620AData(CDocDevice &document);
    ~CViewZT620AData() override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::unique_ptr<Ui::CViewZT620AForm> form_;
};

class CViewZT620BData : public CViewZT620Base {
    Q_OBJECT
public:
    explicit CViewZT620BData(CDocDevice &document);
    ~CViewZT620BData() override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::unique_ptr<Ui::CViewZT620BForm> form_;
};

class CViewZT620CData : public CViewZT620Base {
    Q_OBJECT
public:
    explicit CViewZT620CData(CDocDevice &document);
    ~CViewZT620CData() override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::unique_ptr<Ui::CViewZT620CForm> form_;
};

class CViewZT620DData : public CViewZT620Base {
    Q_OBJECT
public:
    explicit CViewZT620DData(CDocDevice &document);
    ~CViewZT620DData() override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::unique_ptr<Ui::CViewZT620DForm> form_;
};

class CViewZT620Debug : public CViewZT620Base {
    Q_OBJECT
public:
    explicit CViewZT620Debug(CDocDevice &document);
    ~CViewZT620Debug() override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::unique_ptr<Ui::CViewZT620DebugForm> form_;
};

// Gives the five views' templates their factories.
void Zt620RegisterDataViews(vqxw::doc_template_registry &templates);

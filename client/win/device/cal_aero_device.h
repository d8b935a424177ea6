// The air-flow calibration station (CAL_AERO): its data view and the routines its view, its
// calibration pages and its tab control run, one device function each (1001-1021, all with
// the cancel button and the write title). The station's values the routines and the tab
// control go by are read from the current-data record under the device lock (CalAeroStationOf).
//
// Two sequence counters of the class go with the flow mode (1002) and the calibration mode of
// the transmitter (1009): each request carries one more than the larger of the class's counter
// and the one the station reports, which then becomes the class's counter.
//
// After a successful manual flow (1020) the class watches, on a timer of the user-interface
// thread, until the station reports the new value: a comparison every 500 ms, given up after
// 15,000 ms; nothing waits on the thread (the routine answers at once, the watch ends on its
// own and then calls the routine's callback).
//
// Value dialogs are the set-value dialog of another folder (slot below; empty: the routines
// that need it refuse).
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "device/cal_aero_tab_ctrl.h"
#include "device/io_module_device.h"
#include "records/cal_aero_record.h"
#include "ui/slot.h"

// The set-value dialog: the value in the record's units (hundredths or tenths, as decimals
// says), within min..max when ranged. true on OK (value holds the result).
struct cal_aero_value_form_t {
    QString title;
    bool ranged = false;
    int32_t min = 0, max = 0;
    int decimals = 2;
    int32_t value = 0;
};
extern vqxw::slot<bool(QWidget *parent, cal_aero_value_form_t &form)> cal_aero_value_dialog;

// What the routines read of the station (the tab control reads its own flags of the record,
// cal_aero_tab_ctrl.h).
struct cal_aero_station_t {
    int mode = 0;           // flow mode: 1 Pitot tube, 2 throttle, 3 nozzle, 4 set value
    bool zeroed[3] = {};    // the pressure of modes 1-3 has its zero
    bool busy = false;      // the fan is missing or does not answer
    int16_t fan = 0;        // 0.1 Hz
    int32_t set_value[3] = {}; // ambient pressure (Pa), K factor (x 100), manual flow (0.01 m/s)
    uint32_t flow_sequence = 0;     // of the flow mode (1002)
    uint32_t calibration_sequence = 0; // of the transmitter's calibration mode (1009)
};
cal_aero_station_t CalAeroStationOf(const cal_aero_data_t &data);

// The wait after a manual flow.
constexpr int CAL_AERO_WAIT_STEP_MS = 500;
constexpr int CAL_AERO_WAIT_LIMIT_MS = 15000;

// The station is the calibration tab control's station: the tab control sends the mode of the
// tab chosen through SetCalibrationMode and follows the station's reported mode against the
// class's 1009 counter.
class CDeviceCalAero : public CDeviceModelBase, public CCalAeroTabStation {
public:
    CDeviceCalAero(vqxc::device *device, CSite *site);

    CDeviceGeneric &StationDevice() override { return *this; }
    uint32_t ModeCounter() const override { return calibration_sequence_; }
    void SetModeCounter(uint32_t counter) override { calibration_sequence_ = counter; }

    // The station's values under the device lock (all clear without a record).
    cal_aero_station_t Station() const;

    // 1001 (zeroed), the view's add point.
    bool AddPoint();
    // 1002: the flow mode 1-4.
    bool SetFlowMode(int mode);
    // 1003, 1006, 1015: the Pitot tube's, throttle's and nozzle's pressure zeroed.
    bool ZeroPitot() { return Plain(1003); }
    bool ZeroThrottle() { return Plain(1006); }
    bool ZeroNozzle() { return Plain(1015); }
    // 1004, 1005: a point removed, all removed.
    bool RemovePoint(uint8_t index) { return WithByte(1004, index, false); }
    bool ClearPoints() { return Plain(1005); }
    // 1007 (zeroed), 1008: a calibration point 1 or 2 added, all removed.
    bool AddCalibrationPoint(uint8_t point) { return WithByte(1007, point, true); }
    bool ClearCalibration() { return Plain(1008); }
    // 1009: the transmitter's calibration mode 1-4 (the tab control's).
    bool SetCalibrationMode(int mode) override;
    // 1010: the coefficients computed and written (the 6-byte reply into reply when not null).
    bool Calibrate(QByteArray *reply = nullptr);
    // 1011, 1012, 1013: the ambient pressure, the K factor and the fan speed through the value
    // dialog (the fan only while not busy, refused without a message).
    bool ChangePressure();
    bool ChangeKFactor();
    bool ChangeFanSpeed();
    // 1014 (not busy): the fan reset, started, stopped.
    bool FanMode(uint8_t mode);
    // 1016 (zeroed), 1017, 1018, 1019: the matrix's first or next point, all removed, one
    // removed, computed and written.
    bool AddMatrixPoint(uint8_t first) { return WithByte(1016, first, true); }
    bool ClearMatrix() { return Plain(1017); }
    bool RemoveMatrixPoint(uint8_t index) { return WithByte(1018, index, false); }
    bool CalculateMatrix(uint8_t save, QByteArray *reply = nullptr);
    // 1020 (mode 4): the manual flow through the value dialog. *cancelled: the dialog was
    // cancelled or the mode is not 4 (nothing sent; true answered). After the write the watch
    // for the new value runs; done (may be empty) is called when it ends.
    bool ChangeManualFlow(bool *cancelled, std::function<void()> done = {});
    // 1021: the 104-byte table written (the 6-byte reply into reply when not null).
    bool WriteTable(const QByteArray &table, QByteArray *reply = nullptr);

    uint32_t FlowSequence() const { return flow_sequence_; }
    // The view's: the station has taken over the selection it reports.
    void SetFlowSequence(uint32_t sequence) { flow_sequence_ = sequence; }
    uint32_t CalibrationSequence() const { return calibration_sequence_; }

    // The watch after a manual flow: running, and one step of it (the timer's; tests step it
    // by hand as a fake clock). A step compares the reported value and ends the watch when it
    // matches or the limit has passed.
    bool Watching() const { return watch_ != nullptr && watch_->isActive(); }
    void WatchStep();

private:
    bool Begin(bool need_zeroed);
    bool Plain(int function);
    bool WithByte(int function, uint8_t value, bool need_zeroed);
    bool Send(int function, const QByteArray &request, QByteArray *reply = nullptr);
    bool AskValue(int32_t current, bool ranged, int32_t min, int32_t max, int decimals,
                  int32_t *value);
    void EndWatch();

    uint32_t flow_sequence_ = 0;
    uint32_t calibration_sequence_ = 0;
    // Made by the first watch, on the user-interface thread (the object itself may be made on
    // the site's poll thread).
    std::unique_ptr<QTimer> watch_;
    int watch_elapsed_ = 0;
    int32_t watch_value_ = 0;
    std::function<void()> watch_done_;
};

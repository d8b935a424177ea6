// The air-flow transmitters: the ZT702 and ZT704 on the K480 bus (CDeviceK480 members whose
// velocity the engine compensates for air pressure) and their service variants ZT702SER and
// ZT704SER of the calibration stand (plain device classes with service, calibration and
// air-flow commands).
//
// A ZT702/ZT704 object reads two keys of its node of the site's cached server configuration
// when it is made: "compensation" (the table gains the compensation settings command and
// command 1 opens the compensation data view) and "settings_done" (the compensation view's
// notice while it is 0; set once this object has written the settings). Its table is built on
// first use and kept: a later change of "compensation" reaches it when the site makes its
// devices again.
//
// The dialogs are other folders' windows, reached through the slots below; while one is empty
// its command is disabled and the routine refuses.
//
// Threads: user-interface thread (as CDeviceGeneric); GetPressureFlag from any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

#include "device/k480_device.h"
#include "records/flow_records.h"
#include "records/k480_record.h"
#include "ui/slot.h"

// Command numbers of the family.
enum : int {
    ZT702_CMD_COMPENSATION = 102,
    ZT704_CMD_COMPENSATION = 103,
    ZT702SER_CMD_DATA = 5302,
    ZT702SER_CMD_SERVICE = 5303,
    ZT702SER_CMD_CALIBRATION = 5304,
    ZT702SER_CMD_AIR_FLOW = 5305,
    ZT704SER_CMD_DATA = 7402,
    ZT704SER_CMD_SERVICE = 7403,
    ZT704SER_CMD_CALIBRATION = 7404,
    ZT704SER_CMD_AIR_FLOW = 7405,
};

// The compensation settings dialog's form: the values of the device's configuration node in,
// the edited ones out (the calibration pressure is the ZT702's only).
struct flow_compensation_form_t {
    QString title;
    class CSite *site = nullptr;
    QString variable;              // "calibration_var"
    int32_t calibration_pressure = 10132; // 0.1 hPa
    int32_t use_variable = 1;      // "calibration_var_enable"
    int32_t default_pressure = 10132;
};
// A value entered in a range with a number of decimals (the value in its smallest units).
struct flow_set_value_form_t {
    QString title;
    int32_t minimum = 0, maximum = 0;
    int decimals = 0;
    int32_t value = 0;
};
// The service and calibration dialogs of the SER classes, on the records they edit or show.
template <class Record> struct flow_record_form_t {
    QString title;
    class CDeviceGeneric *device = nullptr;
    Record record{};
    uint16_t value = 0; // ZT702SER calibration: the current-data record's protocol version
};
using zt702ser_service_form_t = flow_record_form_t<zt702ser_service_t>;
using zt704ser_service_form_t = flow_record_form_t<zt704ser_service_t>;
using zt702ser_calibration_form_t = flow_record_form_t<zt702ser_memory_t>;
using zt704ser_calibration_form_t = flow_record_form_t<zt704ser_memory_t>;

// true: OK, the form holds the edited values.
extern vqxw::slot<bool(QWidget *parent, flow_compensation_form_t &form)> zt702_compensation_dialog;
extern vqxw::slot<bool(QWidget *parent, flow_compensation_form_t &form)> zt704_compensation_dialog;
extern vqxw::slot<bool(QWidget *parent, flow_set_value_form_t &form)> flow_set_value_dialog;
extern vqxw::slot<bool(QWidget *parent, zt702ser_service_form_t &form)> zt702ser_service_dialog;
extern vqxw::slot<bool(QWidget *parent, zt704ser_service_form_t &form)> zt704ser_service_dialog;
extern vqxw::slot<bool(QWidget *parent, zt702ser_calibration_form_t &form)>
    zt702ser_calibration_dialog;
extern vqxw::slot<bool(QWidget *parent, zt704ser_calibration_form_t &form)>
    zt704ser_calibration_dialog;

// The K480-bus transmitter; CDeviceZT704 differs by its command number, view classes and
// compensation record.
class CDeviceZT702 : public CDeviceK480 {
public:
    CDeviceZT702(vqxc::device *device, CSite *site);

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    const char *const *GetVariableNames(int variant) const override;

    int32_t GetCompensation() const { return compensation_; }
    int32_t GetSettingsDone() const { return settings_done_; }
    // The current-data record's pressure-from-variable byte, read under the device lock (0
    // without a compensated reading).
    int GetPressureFlag();
    // The compensation settings (102, ZT704 103): the node's values through the dialog, then
    // written with 1005 (1007). False on any failure or Cancel.
    virtual bool EditCompensation();
    // The fixed pressure (1004, ZT704 1006), 700.0-1100.0 hPa, from the record's current one.
    bool SetCompensationPressure();

protected:
    // "compensation" and "settings_done" of the device's node (both 0 without one).
    void ReadConfigFlags();
    virtual int CompensationCommand() const { return ZT702_CMD_COMPENSATION; }
    virtual const char *ViewClass(bool compensated) const;
    virtual bool WritePressure(const k480_pressure_t &pressure);
    // The view template of the class (null: none); enabled: it has its factories.
    vqxw::doc_template *ViewTemplate(bool *enabled) const;
    // The node's values for the dialog; false without a configuration or node.
    bool ReadCompensationForm(flow_compensation_form_t *form);

    void BuildTable() const;

    mutable std::once_flag table_once_;
    mutable std::vector<site_command_row_t> table_;
    int32_t compensation_ = 0;
    int32_t settings_done_ = 0;
};

class CDeviceZT704 : public CDeviceZT702 {
public:
    using CDeviceZT702::CDeviceZT702;
    bool EditCompensation() override;

protected:
    int CompensationCommand() const override { return ZT704_CMD_COMPENSATION; }
    const char *ViewClass(bool compensated) const override;
    bool WritePressure(const k480_pressure_t &pressure) override;
};

// The service variants; CDeviceZT704Ser has the 74xx commands and the wider records.
class CDeviceZT702Ser : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(Base() + 2, 0, 0); }

    // Function 2 read, the dialog, function 3 written back on OK.
    virtual bool EditService();
    // Function 5 read and shown; true when the dialog ends with OK.
    virtual bool ShowCalibration();
    // Function 4: every service flag 0 but flow-on, set when the record's flow-on flag is clear
    // and its valid flag set (the air flow switched the other way).
    bool SetAirFlow();

protected:
    // 5300 (ZT704SER 7400).
    virtual int Base() const { return 5300; }
    virtual const char *ViewClass() const { return "CViewZT702SerData"; }
    vqxw::doc_template *ViewTemplate() const;
    // The start of a record routine: with the dialog there and the device answering, the
    // record read by function kind ReadKind into the form, which gets the title and the device.
    template <class ReadKind, class Form>
    bool ReadRecordForm(const vqxw::slot<bool(QWidget *, Form &)> &dialog, Form &form);
};

class CDeviceZT704Ser : public CDeviceZT702Ser {
public:
    using CDeviceZT702Ser::CDeviceZT702Ser;
    const site_command_row_t *GetCommandTable() const override;
    bool EditService() override;
    bool ShowCalibration() override;

protected:
    int Base() const override { return 7400; }
    const char *ViewClass() const override { return "CViewZT704SerData"; }
};

// The factory rows' constructors of the family (type codes 70, 83, 100, 101), and taking them
// back.
void DeviceRegisterFlow();
void DeviceUnregisterFlow();

// CDeviceDepotLogger: the client's object of a DEPOT-LOGGER storage logger (type 98): one logger
// of 15 sensors ("Rejestrator") of 6 inputs each, 90 inputs, whose current-data record
// (records/depot_logger_record.h) carries the inputs' kinds, switches, alarm and error flags,
// values, the sensors' names and the communication state. The class gives the alarm table of
// the enabled inputs (with "Nr %lu: brak urządzenia" rows for alarms asked about that the table
// does not hold, dropped when their input is back), the static command table, the input names,
// the contact and remark texts and the state image its views show, and the recorded data per
// sensor.
//
// The texts that need no device are free functions (Depot...) over the record's block, so that
// the tests and the fuzz target drive them over records made with the shared codec.
//
// Threads: the user-interface thread, except OnDataChanged (the poll thread). The record is
// read under the device lock; the alarm table and the remembered pairs are guarded by the
// class's own lock, and a table handed out stays valid until the next build after it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/device_generic.h"
#include "records/depot_logger_record.h"

namespace vqxw {
class doc_template_registry;
}
class QMdiArea;

enum : int {
    DEPOT_CMD_DATA = 7201,
    DEPOT_CMD_STATUS = 7202,
};

// Input i (0..89): the lower-threshold alarm i + 1, the upper one i + 91.
enum : uint16_t {
    DEPOT_ALARM_LOW = 1,
    DEPOT_ALARM_HIGH = 91,
};

// The link states of the record.
enum : uint8_t {
    DEPOT_LINK_COMMUNICATING = 2,
    DEPOT_LINK_UNSUPPORTED = 3,
};

// ---- the record's fields (block of vqxc_depot_data_t) ----
uint32_t DepotSerial(const vqxc_depot_data_t &r);
uint8_t DepotInputKind(const vqxc_depot_data_t &r, int input);
bool DepotInputEnabled(const vqxc_depot_data_t *r, int input);
bool DepotAlarmLow(const vqxc_depot_data_t &r, int input);
bool DepotAlarmHigh(const vqxc_depot_data_t &r, int input);
bool DepotMeasureError(const vqxc_depot_data_t &r, int input);
uint16_t DepotRawValue(const vqxc_depot_data_t &r, int input);
uint32_t DepotLastContact(const vqxc_depot_data_t &r);
uint32_t DepotNow(const vqxc_depot_data_t &r);
uint32_t DepotAlarmRevision(const vqxc_depot_data_t &r);
uint32_t DepotConfigRevision(const vqxc_depot_data_t &r);
// The sensor's name as stored ("" when the names were not read).
QString DepotSensorName(const vqxc_depot_data_t &r, int sensor);

// ---- texts without a device ----
// The name of an input: with_logger puts the sensor's name (or "Rejestrator <n>") and " - "
// before it; short_form the kind's short name ("T", "RH" ...) instead of its long one; the
// input's ordinal among its sensor's inputs of its kind group follows when there are two or
// more of them; lower_first lowers the first letter of a long name whose second is lower case.
QString DepotInputName(const vqxc_depot_data_t &r, int input, bool with_logger, bool short_form,
                       bool lower_first);
// "poprzednie <age>, następne <remaining>" at the record's server time; empty without a
// contact. A contact later than the server's time counts as age 1 s.
QString DepotContactText(const vqxc_depot_data_t *r);
// The value of an input as the data view shows it ("" for a kind without a value format).
QString DepotValueText(const vqxc_depot_data_t &r, int input);
// The data view's row of a sensor: "<short name>: <value>" of its enabled inputs with a
// value format, two blanks between them; "-" for a measurement error.
QString DepotRowValuesText(const vqxc_depot_data_t &r, int sensor);
// A raw value of the input in its kind's value format, or with threshold in its threshold's
// (a door's in seconds with the unit); "" for a kind without a value format.
QString DepotFormatValue(const vqxc_depot_data_t &r, int input, uint16_t raw, bool threshold);
// Whether a sensor has an enabled input, and one in low or high alarm.
bool DepotSensorShown(const vqxc_depot_data_t &r, int sensor);
bool DepotSensorInAlarm(const vqxc_depot_data_t &r, int sensor);

class CDeviceDepotLogger : public CDeviceGeneric {
public:
    CDeviceDepotLogger(vqxc::device *device, CSite *site);
    ~CDeviceDepotLogger() override;

    // --- CDeviceGeneric ---
    const device_alarm_entry_t *GetAlarmTable() const override;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(DEPOT_CMD_DATA, 0, 0); }
    // key, when given, points to the alarm id (int) looked for with param (the logger's serial).
    const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const override;

    // The entry of the alarm id and serial (id above 0); a pair the table does not hold is
    // remembered once and listed from the next build until its input is back. Then, as the
    // base does, the entry at index (null past the end).
    const device_alarm_entry_t *FindAlarm(int index, int alarm_id, int param) const;
    std::vector<std::pair<uint16_t, int32_t>> RememberedAlarms() const;

    // A copy of the record (false: none).
    bool CopyRecord(vqxc_depot_data_t *out) const;
    QString GetDepotName(const vqxc_depot_data_t *r) const;
    bool IsCommunicating(const vqxc_depot_data_t *r) const;
    bool IsUnsupported(const vqxc_depot_data_t *r) const;
    // The remark lines (CR LF between them, blanks in compact form) and their count.
    int GetDepotRemarks(const vqxc_depot_data_t *r, QString *text, bool compact) const;
    bool HasDepotRemarks(const vqxc_depot_data_t *r) const;
    // 0 no logger or no contact, 1 in order, 2 unsupported or with remarks.
    int GetStateImage(const vqxc_depot_data_t *r) const;

    // The tables of the recorded data: "<site>/<device>/<sensor>/" per named sensor, else the
    // device's "<site>/<device>/".
    std::vector<std::string> DataTables() const;
    bool ReadDepotMemory(int *size, QByteArray *image);
    bool OpenData(int kind, int argument);

private:
    mutable std::mutex alarm_lock_;
    mutable std::shared_ptr<std::vector<device_alarm_entry_t>> alarms_, alarms_before_;
    mutable uint32_t alarm_revision_ = 0;
    mutable bool alarms_built_ = false;
    mutable std::vector<std::pair<uint16_t, int32_t>> remembered_;
};

void LoggersRegisterDepot();
void LoggersUnregisterDepot();
void LoggersRegisterDepotViews(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area = {});

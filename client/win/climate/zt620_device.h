// The client's objects of the ZT620 climate controllers (type codes 50-54: ZT620A, ZT620B,
// ZT620C, ZT620D, ZT620E) over CDeviceGeneric: their alarm and command tables, the event texts
// of their functions, the enabling of their commands by the controller's state and program, the
// command dispatch, and the operations the commands run: the settings commands (the controller
// checked, the record read, the sheet of climate_sheets.h run, the controller checked again and
// the record written back), the information dialog, the clock, the logging memory, the end of a
// cycle, the factory settings, the logged data by variable group, the services of the ZT620A's
// views and the upload of a program file (".ovl").
//
// The current data is the client library's decoded record of the model (records/zt620*_record.h):
// its identification block (ROM and program versions, program state, variant letter, protocol)
// and the fields the commands read, copied under the device lock. The ZT620B's record is never
// filled by the server: its byte 18 is the program flag (0: the program runs).
//
// The views the commands open are other folders' windows, opened by their class names: a view
// without a registered template leaves its command disabled, as a settings command is while its
// sheet's slot is empty.
//
// Threads: user-interface thread; the requests run on the wait dialog's worker (the upload's
// progress hook too). No lock is held across a sheet, a dialog or a request.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "climate/climate_device_common.h"
#include "site/progress_dialog.h"
#include "site/progress_record.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"
#include "ui/slot.h"


// Command ids of the family (beside the framework's generic ones, device_generic.h).
enum : int {
    ZT620A_CMD_DEBUG = 1300,
    ZT620A_CMD_SETTINGS = 1301,
    ZT620A_CMD_ADVANCED = 1302,
    ZT620A_CMD_SETUP = 1303,
    ZT620A_CMD_COMM = 1304,
    ZT620A_CMD_CLOCK = 1305,
    ZT620A_CMD_FACTORY = 1306,
    ZT620A_CMD_ERASE = 1307,
    ZT620A_CMD_FIRMWARE = 1308,
    ZT620A_CMD_TUNING = 1309,
    ZT620A_CMD_SAVE_FILE = 1310,
    ZT620A_CMD_LOAD_FILE = 1311,
    ZT620B_CMD_DATA = 1401,
    ZT620B_CMD_DEBUG = 1402,
    ZT620C_CMD_DEBUG = 1500,
    ZT620C_CMD_SETTINGS = 1501,
    ZT620C_CMD_SETUP = 1502,
    ZT620C_CMD_COMM = 1503,
    ZT620C_CMD_CLOCK = 1504,
    ZT620C_CMD_ERASE = 1505,
    ZT620C_CMD_FIRMWARE = 1506,
    ZT620D_CMD_DEBUG = 1600,
    ZT620D_CMD_SETTINGS = 1601,
    ZT620D_CMD_COMM = 1602,
    ZT620D_CMD_CLOCK = 1603,
    ZT620D_CMD_FACTORY = 1604,
    ZT620D_CMD_ERASE = 1605,
    ZT620D_CMD_FIRMWARE = 1606,
    ZT620E_CMD_STATUS = 1701,
    ZT620E_CMD_DATA = 1702,
    ZT620E_CMD_SETTINGS = 1705,
    ZT620E_CMD_PID = 1706,
    ZT620E_CMD_COMM = 1707,
    ZT620E_CMD_CLOCK = 1708,
    ZT620E_CMD_ERASE = 1710,
    ZT620E_CMD_FIRMWARE = 1711,
    ZT620E_CMD_SAVE_FILE = 1712,
    ZT620E_CMD_LOAD_FILE = 1713,
    ZT620E_CMD_SCHEDULER = 1714,
};

// Device functions of the family as the server's models answer them.
enum : int {
    ZT620_FN_FIRMWARE = 5,
    ZT620_FN_VERSION = 6,
    ZT620_FN_SETTINGS_READ = 8,
    ZT620_FN_SETTINGS_WRITE = 9, // ZT620A/B, C, D
    ZT620E_FN_SETTINGS_WRITE = 8,
    ZT620A_FN_AVERAGES = 1000,
    ZT620A_FN_TUNING_BEGIN = 1001,
    ZT620A_FN_TUNING_END = 1002,
};

// The access code the factory settings ask for.
inline constexpr const char *ZT620_FACTORY_CODE = "8206";

// The password prompt of the factory settings: true on OK with the text typed. Set by the
// folder's registration (the masked dialog); tests give their own. Empty: the factory commands
// are disabled.
extern vqxw::slot<bool(QString &typed)> zt620_password_prompt;

// What the family's commands need to know of one variant: the layout of its current data.
struct zt620_variant_t {
    char letter;
    int clock_function;
    int log_function;
    int erase_function;
    int factory_function; // 0: none
};

// The ROM key of a version block (ROM major * 16 + minor, modulo 256) and the image type byte
// a program image for that key carries.
uint8_t Zt620RomKey(uint8_t rom_major, uint8_t rom_minor);
uint8_t Zt620ExpectedImageType(uint8_t rom_key);

// The four texts of the information dialog from a version block: controller type, ROM
// version, program version and protocol.
struct zt620_info_texts_t {
    QString type, rom, program, protocol;
};
zt620_info_texts_t Zt620InfoTexts(const zt62x_ident_t &ident);

// The name the save dialog offers for a ZT620E settings record: "T_<t>_RH_<rh>.set" with its
// bytes 8-9 and 6-7 in tenths.
QString Zt620ESettingsFileName(const zt620e_settings_t &record);

// The text of the offered program's question (message 2036) for an image that passed the
// check.
QString Zt620FirmwareQuestion(const uint8_t *image);

// The ZT620E settings record from the current data's settings block.
zt620e_settings_t Zt620ESettingsOf(const zt620e_data_t &data);

class CDeviceZT620 : public CDeviceClimate {
public:
    CDeviceZT620(vqxc::device *device, CSite *site, const zt620_variant_t &variant);

    void GetFunctionText(int function, QString &text) const override;

    // The controller communicates and runs its program.
    bool IsProgramRunning() const override;

    // The identification block of the current data (false: no record).
    bool CopyIdent(zt62x_ident_t *out) const;

    // --- operations of the commands ---
    bool ShowInfo();
    bool SetClock();
    // The logging memory's image for the data viewer: size -1 when the server's data is to
    // open instead.
    bool ReadLoggingMemory(int *size, QByteArray *image) override;
    bool SyncLoggingMemory() override;
    bool EraseLoggingMemory();
    bool RestoreFactorySettings();
    bool OpenLoggedData(int kind, int group) override;
    bool UploadFirmware();
    // The image check of the program file (65536 bytes).
    static bool CheckFirmwareImage(const uint8_t *image, uint8_t rom_key);

protected:
    // The server-logging flag, the clock-synchronisation flag and the two logging counters of
    // the current data (false: no record).
    struct log_fields_t {
        bool server_logging = false;
        bool auto_sync = false;
        uint16_t controller_counter = 0;
        uint16_t server_counter = 0;
    };
    virtual bool CopyLogFields(log_fields_t *out) const = 0;
    // CopyLogFields of a variant whose current data is a record of type Data with the fields
    // auto_log_read, auto_sync_clock, state.log_last and log_position.
    template <class Data> bool CopyLogFieldsOf(log_fields_t *out) const;
    // The variable names of a group (false: the group has none), each "<variable>".
    virtual bool GroupVariables(int group, std::vector<const char *> *names) const;
    // An empty memory ends the read with message 1354 (else it is handed on as empty).
    virtual bool EmptyMemoryEnds() const { return true; }
    // Dispatch of the commands every variant shares (handled: *result set).
    bool ExecuteShared(int command, int variant, int *result);

    zt620_variant_t variant_;
};

class CDeviceZT620A : public CDeviceZT620 {
public:
    CDeviceZT620A(vqxc::device *device, CSite *site);
    const device_alarm_entry_t *GetAlarmTable() const override;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;

    bool EditSettings();
    bool EditAdvancedSettings();
    bool EditSetup();

    // The raw CO2 input of the controller (thousandths of a volt), under the device lock; the
    // reader the set-up sheet hands the CO2 calibration dialog.
    static uint16_t GetRawCO2(void *device);

    // Services of the ZT620A's tuning view: the averages, the start and the end of a
    // self-tuning run.
    bool ReadAverages(uint32_t request, zt620a_averages_t *reply);
    bool BeginSelfTuning(const zt620a_tuning_start_t &request, zt620a_tuning_answer_t *reply);
    bool EndSelfTuning();

    // Services of the ZT620A's site and tuning views over the settings record (read with
    // function 8; the setters write the whole record back with function 9).
    // The CO2 regulation's mode and its transmitter's range.
    bool GetCO2Mode(uint8_t *mode, uint16_t *tx);
    // A loop's manual output (0 heating, 1 cooling, 2 humidifying, 3 drying, 4 fresh air),
    // clamped to 0..100; coupled: cooling and drying move together.
    bool SetManualOutput(int loop, int value, bool coupled);
    // The outputs' manual flags and values, in the order heater, cooler, humidifier, drier,
    // steam, fan, air inflow, preheater; scope 0 all of them, any other only the fan and the
    // air inflow.
    bool SetOutputModes(int scope, const int manual[8], const int values[8]);
    // A loop's PID terms (Kp as a factor: stored in hundredths; loop 4 only Kp), each rounded
    // to a 16-bit word; a term outside 0..65535 or not finite is refused with a message and
    // nothing is read or written.
    bool StorePidSettings(int loop, double kp, double ti, double td);

    // The settings record saved to a text dump ("*.zts") the user chooses; a dump's record
    // written to the controller after the user's confirmation.
    bool SaveSettingsFile();
    bool LoadSettingsFile();

protected:
    bool CopyLogFields(log_fields_t *out) const override;
    bool GroupVariables(int group, std::vector<const char *> *names) const override;

private:
    bool CopyData(zt620a_data_t *out) const;
    // The controller checked, the record read, patched and written back.
    bool PatchSettings(const std::function<void(zt620a_settings_t &)> &patch);
};

class CDeviceZT620B : public CDeviceZT620 {
public:
    CDeviceZT620B(vqxc::device *device, CSite *site);
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT620B_CMD_DATA, 0, 0); }
    bool IsProgramRunning() const override;

protected:
    bool CopyLogFields(log_fields_t *out) const override;
};

class CDeviceZT620C : public CDeviceZT620 {
public:
    CDeviceZT620C(vqxc::device *device, CSite *site);
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;

    bool EditSettings();
    bool EditSetup();

protected:
    bool CopyLogFields(log_fields_t *out) const override;
    bool GroupVariables(int group, std::vector<const char *> *names) const override;
    bool EmptyMemoryEnds() const override { return false; }
};

class CDeviceZT620D : public CDeviceZT620 {
public:
    CDeviceZT620D(vqxc::device *device, CSite *site);
    const device_alarm_entry_t *GetAlarmTable() const override;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;

    bool EditSettings();

protected:
    bool CopyLogFields(log_fields_t *out) const override;
    bool GroupVariables(int group, std::vector<const char *> *names) const override;
};

class CDeviceZT620E : public CDeviceZT620 {
public:
    CDeviceZT620E(vqxc::device *device, CSite *site);
    const device_alarm_entry_t *GetAlarmTable() const override;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;

    // The settings record from the last poll (false: no record).
    bool GetSettings(zt620e_settings_t *out) const;
    // The settings of the last poll saved to a "*.set" file the user chooses; a file's settings
    // written to the controller (path empty: the user chooses it).
    bool SaveSettingsFile();
    bool LoadSettingsFile(const QString &path = QString());
    bool EditSettings();
    bool EditPidSettings();

protected:
    bool CopyLogFields(log_fields_t *out) const override;
    bool GroupVariables(int, std::vector<const char *> *names) const override
    {
        names->clear();
        return true;
    }

private:
    bool EditWith(bool pid);
};

// The upload's wait dialog: the server's progress codes 7620-7634 as its status line (7628:
// the bar at the event's 32-bit value, the line as it was); every other record as the site's
// dialog shows it.
progress_show_t Zt620FirmwareStep(const progress_record_t &record);

class CProgressZT620 : public CSiteProgress {
public:
    explicit CProgressZT620(QWidget *parent);

protected:
    void OnProgressUpdate() override;
};

// The factory rows of type codes 50-54; and taken back.
void ClimateRegisterZT620();
void ClimateUnregisterZT620();

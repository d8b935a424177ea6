// The client's objects of the ZT622 climate controllers (type codes 55 and 56: variants M and
// S) over CDeviceGeneric: their command table (one for both variants), the enabling of their
// commands by the device state and the controller's program, the command dispatch, the error
// texts of a rejected firmware file, the software components the controller reports, and the
// operations the commands run: the logging memory (read by the server or as an image the client
// reads itself), its erasing, the clock, the end of a growing cycle, the firmware upload, the
// controller state, and the settings, advanced, set-up and floor-humidification editors of
// zt62x_sheets.h over the 1080-byte settings record (checked, read, edited, checked again,
// written; after a settings write that succeeded, the forced start of a new growing cycle the
// phase page asked for).
//
// The current data is the driver's raw record (records/zt622_record.h); its fields are read
// through records/zt622_layout.h under the device lock, only for the length of a copy.
//
// Threads: user-interface thread; the requests run on the wait dialog's worker. No lock is held
// across a sheet, a dialog or a request.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "climate/climate_device_common.h"
#include "records/zt622_layout.h"

// Command ids of the ZT622 (beside the framework's generic ones, device_generic.h).
enum : int {
    ZT622_CMD_STATUS = 3401,
    ZT622_CMD_DATA = 3402,
    ZT622_CMD_IO = 3403,
    ZT622_CMD_FIRMWARE = 3404,
    ZT622_CMD_CLOCK = 3405,
    ZT622_CMD_SETTINGS = 3406,
    ZT622_CMD_ADVANCED = 3407,
    ZT622_CMD_SETUP = 3408,
    ZT622_CMD_ERASE = 3409,
    ZT622_CMD_FLOOR_HUM = 3410,
    ZT622_CMD_STATE = 3411,
    ZT622_CMD_SCREEN = 3412,
};

// Device functions of the ZT622 as the server's model answers them.
enum : int {
    ZT622_FN_FIRMWARE = 2,
    ZT622_FN_FIRMWARE_ALL = 3,
    ZT622_FN_CLOCK = 6,
    ZT622_FN_SETTINGS_READ = 7,
    ZT622_FN_SETTINGS_WRITE = 8,
    ZT622_FN_LOG = 10,
    ZT622_FN_ERASE = 11,
    ZT622_FN_NEW_CYCLE = 23,
};

// Device errors of a rejected firmware file.
constexpr int ZT622_ERR_BAD_FIRMWARE = 1006;
constexpr int ZT622_ERR_NO_MODULE = 0x20000007;

// The largest firmware file the client sends: the largest request data the server takes from
// a client; a larger file is refused before it is read.
constexpr int64_t ZT62X_FIRMWARE_FILE_MAX = 64ll * 1024 * 1024;

// The exception bits that never count as a state to show (34 and 40-45).
constexpr uint64_t ZT622_EXCEPTION_MASKED = (uint64_t(1) << 34) | (uint64_t(0x3F) << 40);

// The controller state's three words: alarm bits of the inputs, exception bits, actuator
// positioning errors. Zt622StateWords reads them from the current data, which carries the alarm
// bits only.
struct zt622_state_words_t {
    uint64_t alarms = 0;
    uint64_t exceptions = 0;
    uint32_t actuators = 0;
};
zt622_state_words_t Zt622StateWords(const uint8_t *data);
// The floor humidification state the dialog shows, from the floor pre-humidification group's
// record in the current data: running while the group holds the valve open, waiting while the
// controller takes part, else off.
constexpr uint8_t ZT622_FLOOR_HUM_OFF = 0, ZT622_FLOOR_HUM_WAITING = 1, ZT622_FLOOR_HUM_RUNNING = 3;
uint8_t Zt622FloorHumState(const uint8_t *data);
// Anything for the state dialog to list (the masked exception bits do not count).
bool Zt622HasState(const zt622_state_words_t &words);

// The version text of an 8-byte version record of the current data ("1.2.3 / 2021-05-07",
// "1.2.3-b4 / 2021-05-07"), at most 29 characters.
QString Zt622VersionText(const uint8_t *record);

// The components a ZT622's current data reports: "Firmware" when the device state code is 0
// and the program allows settings operations, then "LCD" and "XIO" when present.
std::vector<CDeviceComponentVersion> Zt622ComponentVersions(const uint8_t *data, int state_code);

// A firmware file as the device objects send it: the file chosen ("*.fw"), read whole in binary
// mode. False (the message shown) on cancel, an open or read failure, an empty file (1189) or a
// file larger than ZT62X_FIRMWARE_FILE_MAX (1181); nothing is sent then. path: the file chosen.
bool Zt62xReadFirmwareFile(QByteArray *bytes, QString *path);

// The shared logging-memory, clock and end-of-cycle roads of the ZT622, ZT624 and ZT626: the
// model's device functions and the places of its current-data fields.
struct zt62x_model_t {
    int log_function;
    int erase_function;
    int clock_function;
    uint32_t data_size;
    uint32_t program_fault_at;
    uint32_t program_fault_width; // 1 or 4 bytes
    uint32_t auto_read_at, auto_sync_at, progress_at;
};

class CDeviceZT62x : public CDeviceClimate {
public:
    CDeviceZT62x(vqxc::device *device, CSite *site, const zt62x_model_t &model);

    // The device state code is 0 and the program allows settings operations.
    bool IsProgramRunning() const override;

    bool SyncLoggingMemory() override;
    // The image for the data viewer: size -1 when the server's data is to open.
    bool ReadLoggingMemory(int *size, QByteArray *image) override;
    bool OpenLoggedData(int kind, int list) override;
    bool EraseLoggingMemory();
    using CDeviceClimate::EndCycle;
    bool EndCycle();
    bool SetClock();

    // The current-data record (false: none of the model's size).
    bool CopyData(std::vector<uint8_t> *out) const;

protected:
    // The variable names of a list of the logged-data commands (false: no such list).
    virtual bool ListVariables(int list, std::vector<const char *> *names) const = 0;
    // Dispatch of the logged-data, logging-memory and end-of-cycle commands (handled: *result).
    bool ExecuteShared(int command, int variant, int *result);

    zt62x_model_t model_;
};

class CDeviceZT622 : public CDeviceZT62x {
public:
    // variant: 0 the M variant, 1 the S variant.
    CDeviceZT622(vqxc::device *device, CSite *site, int variant);

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT622_CMD_DATA, 0, 0); }
    bool GetErrorText(int code, QString &text) const override;
    std::vector<CDeviceComponentVersion> GetComponentVersions() const override;

    int Variant() const { return variant_; }

    bool UploadFirmware();
    bool EditSettings();
    bool EditAdvancedSettings();
    bool EditSetup();
    bool EditFloorHumidification();
    bool ShowControllerState();

    // The state dialog's opener; tests give their own. Null: CDialogZT622Cond.
    std::function<void(CDeviceZT622 &device)> open_state_dialog;

protected:
    bool ListVariables(int list, std::vector<const char *> *names) const override;
    // The variant's own commands (handled: *result).
    virtual bool ExecuteVariant(int command, int *result) = 0;

private:
    // The settings record checked, read, run through edit, checked again and written.
    bool EditSettingsRecord(const std::function<bool(zt622_settings_t &record)> &edit);

    int variant_;
};

class CDeviceZT622M : public CDeviceZT622 {
public:
    CDeviceZT622M(vqxc::device *device, CSite *site) : CDeviceZT622(device, site, 0) {}

protected:
    bool ExecuteVariant(int command, int *result) override;
};

class CDeviceZT622S : public CDeviceZT622 {
public:
    CDeviceZT622S(vqxc::device *device, CSite *site) : CDeviceZT622(device, site, 1) {}

protected:
    bool ExecuteVariant(int command, int *result) override;
};

// The first page of the ZT622 settings sheet: M phase + 2; S 2 in phase 6, else 1.
int Zt622SettingsFirstPage(int variant, uint32_t phase);

// The factory rows of type codes 55-58 (the ZT624 and ZT626 of zt624_device.h too); and taken
// back.
void ClimateRegisterZT62x();
void ClimateUnregisterZT62x();

// The ZT420 eight-input logger: CDeviceZT420. Besides the identity, the logging and
// communication settings and the logged data (read from the logging memory directly, or the
// site's cached data while the server reads the memory itself), it edits the alarms (4/5),
// the input types (6/7) and the logging-memory settings (13/14), sets the clock (9), erases
// the memory (15), clears alarms for its data view (16, 17) and dumps the device's state to a
// text file: the memory image and configuration words of the diagnostic read (18).
//
// The state file is written whole or not at all (a file beside the chosen one, put in its
// place only when the read and every section succeeded): a failed read leaves no file.
//
// Dialogs of other folders through the slots below (empty: the command is disabled).
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "device/zt416_device.h"
#include "records/zt420_record.h"

struct zt420_alarms_form_t {
    QString title;
    zt420_alarm_mode_t alarms{};
    // Per input: its reading kind, its contact-input byte, and whether it is a kind-11 input
    // with its option set.
    uint32_t input_type[VQXC_ZT420_INPUTS] = {};
    uint8_t leading[VQXC_ZT420_INPUTS] = {};
    bool special[VQXC_ZT420_INPUTS] = {};
};
struct zt420_input_types_form_t {
    QString title;
    zt420_input_types_t types{};
};
struct zt420_log_settings_form_t {
    QString title;
    zt420_log_settings_t settings{};
};

extern vqxw::slot<bool(QWidget *parent, const zt_panel_info_form_t &form)> zt420_info_dialog;
extern vqxw::slot<bool(QWidget *parent, zt420_alarms_form_t &form)> zt420_alarms_dialog;
extern vqxw::slot<bool(QWidget *parent, zt420_input_types_form_t &form)> zt420_input_types_dialog;
extern vqxw::slot<bool(QWidget *parent, zt420_log_settings_form_t &form)> zt420_log_settings_dialog;

enum : int {
    ZT420_CMD_COMM = 3101,
    ZT420_CMD_DATA = 3102,
    ZT420_CMD_INFO = 3103,
    ZT420_CMD_ALARMS = 3104,
    ZT420_CMD_LOG_SETTINGS = 3105,
    ZT420_CMD_CLOCK = 3106,
    ZT420_CMD_INPUT_TYPES = 3108,
    ZT420_CMD_STATE_FILE = 3109,
    ZT420_CMD_ERASE = 707,
};

// The logging-memory read request of function 10 on the wire: the flag, the first and the
// second word (little-endian).
QByteArray Zt420LogReadRequest(uint16_t first, uint16_t second);

// The state file's text: for each 4096-byte block of the image its header
// "# ZT-420/<major>.<minor>/<serial> File #<n>" and 512 lines of eight "0xHH" bytes; then the
// "Almconf (<version>)" and "Regconf (<version>)" sections with four words a line, each word
// "0xHH 0xHH" (high byte, low byte). Lines end with "\n".
std::string Zt420StateFileText(const zt420_diagnostic_t &diagnostic, unsigned major,
                               unsigned minor, unsigned serial, const std::string &version);
// The client's version text of the file: "vqx/<major>.<minor>.<build>", with "b<beta>" after
// it when the beta number is not 0.
std::string Zt420ClientVersionText(unsigned major, unsigned minor, unsigned build, unsigned beta);

class CDeviceZT420 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    const device_alarm_entry_t *GetAlarmTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void GetFunctionText(int function, QString &text) const override;
    void OpenDefaultView() override { ExecuteCommand(ZT420_CMD_DATA, 0, 0); }

    int ShowInfo();
    bool EditAlarms();
    bool EditInputTypes();
    bool EditLogSettings();
    bool SetClock();
    bool EraseMemory();
    // Asks the server to go on reading the memory from the record's position when it reads it
    // itself (nothing without a position); false when the device does not work or the request
    // failed.
    bool ReadLoggingMemoryNow();
    bool SaveStateFile();
    bool ClearAllAlarms();
    bool ClearAlarm(int alarm);
    int OpenData(int kind, int variant, int argument);
    // How the logging memory is read (the record's memory-read-by-server byte).
    device_log_memory_t LogMemory();
};

void DeviceRegisterZT420();
void DeviceUnregisterZT420();

// The ZT-681 sixteen-input data concentrator: CDeviceZT681. Besides its data view and the
// information read from the current-data record, it sets the clock (3, asked as the
// communication settings' automatic synchronisation says), edits the logging mode (1002/1003)
// and the alarm settings (1000/1001, the outputs of the extension inputs shifted by 4), reads
// its logging memory directly (1005), erases it (5) and acknowledges the alarm output (25)
// where the hardware can.
//
// The logged data: the communication settings say whether the server reads the memory
// automatically; then a running reading (the record's reading count not 0xFFFF) is asked about
// (1023) before the memory is read directly, and an idle one opens the site's cached data. The
// engine serves the memory's image as function 1005 and reads the memory into its own
// database as 1004 (no answer): the direct read is 1005.
//
// Dialogs of other folders through the slots below (empty: the command is disabled).
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>

#include "device/device_generic.h"
#include "records/zt681_record.h"

// The information dialog's values: the identification of the current-data record.
struct zt681_info_form_t {
    QString title;
    uint8_t input_count = 0;
    uint8_t fw_major = 0, fw_minor = 0, fw_sub = 0;
    bool has_extra = false;
    uint16_t extra = 0;
    int32_t current_time = 0;
};
// The logging mode of each input, the period and the memory-full mode.
struct zt681_log_mode_form_t {
    QString title;
    uint8_t mode[VQXS_ZT681_CHANNELS] = {};
    uint8_t period = 0;
    uint8_t full_mode = 0;
};
// The alarm settings as the dialog shows them (the extension inputs' outputs already shifted).
struct zt681_alarm_input_form_t {
    uint8_t output[2] = {};
    int16_t threshold[2] = {};
    uint8_t value = 0;
};
struct zt681_alarm_form_t {
    QString title;
    zt681_alarm_input_form_t input[VQXS_ZT681_CHANNELS];
    uint8_t setting = 0;
    uint8_t output_mode = 0;
    uint8_t ack_supported = 0;
    uint16_t field[6] = {};
    bool extension = false;
    uint8_t extension_count = 0;
};

extern vqxw::slot<bool(QWidget *parent, const zt681_info_form_t &form)> zt681_info_dialog;
extern vqxw::slot<bool(QWidget *parent, zt681_log_mode_form_t &form)> zt681_log_mode_dialog;
extern vqxw::slot<bool(QWidget *parent, zt681_alarm_form_t &form)> zt681_alarm_dialog;

enum : int {
    ZT681_CMD_COMM = 1101,
    ZT681_CMD_DATA = 1102,
    ZT681_CMD_INFO = 1103,
    ZT681_CMD_CLOCK = 1104,
    ZT681_CMD_LOG_MODE = 1105,
    ZT681_CMD_ALARMS = 1106,
    ZT681_CMD_DIRECT_READ = 1108,
    ZT681_CMD_ERASE = 1109,
    ZT681_CMD_ACK_OUTPUT = 1110,
};

// The output selection of input entry n as the dialog shows it, and as it is written back: on
// the extension inputs (the flag set, n below their number) the device counts the outputs
// from 5, so a selection above 4 is shown less 4 and any selection but 0 written plus 4.
uint8_t Zt681OutputShown(uint8_t selection, int n, bool extension, int extension_count);
uint8_t Zt681OutputWritten(uint8_t selection, int n, bool extension, int extension_count);

class CDeviceZT681 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    const device_alarm_entry_t *GetAlarmTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void GetFunctionText(int function, QString &text) const override;
    void OpenDefaultView() override { ExecuteCommand(ZT681_CMD_DATA, 0, 0); }

    bool ShowInfo();
    bool SetClock();
    bool EditLogMode();
    bool EditAlarms();
    bool ReadMemoryDirect();
    bool EraseMemory();
    bool AcknowledgeOutput();
    int OpenData(int kind, int variant, int argument);
    // The direct read of the memory, who reads it decided by the communication settings'
    // automatic-reading flag (auto_read) and the record's reading count.
    device_log_memory_t LogMemory(bool auto_read) const;
};

void DeviceRegisterZT681();
void DeviceUnregisterZT681();

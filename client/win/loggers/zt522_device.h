// CDeviceZT522: the client's object of a ZT522 temperature logger with printer (type 11). Its
// current-data record is records/zt522_record.h's zt522_data_t. The class gives the command
// table and its enabling by the logging state (1 memory empty and nothing pending, 2 data or a
// logging pending, 3 a logging running), the event texts of the device's functions, and the
// commands: the data view, the settings writes (alarms, descriptions, settings: asked before
// when a logging runs, refused while it runs, the memory erased first when it holds data), the
// name, the clock, starting and stopping a logging, erasing, and the logging memory for the
// data viewer.
//
// The five settings dialogs belong to another folder: typed openers (below) that it sets; while
// one is empty its command is disabled.
//
// Threads: user-interface thread; the record is read under the device lock, never across a
// dialog or a request.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "device/device_generic.h"
#include "records/zt522_record.h"
#include "ui/slot.h"

namespace vqxw {
class doc_template_registry;
}
class QMdiArea;

enum : int {
    ZT522_CMD_DATA = 6201,
    ZT522_CMD_SERVICE = 6202,
    ZT522_CMD_ALARMS = 6203,
    ZT522_CMD_NAME = 6206,
    ZT522_CMD_CLOCK = 6207,
    ZT522_CMD_SETTINGS = 6208,
    ZT522_CMD_START = 6209,
    ZT522_CMD_STOP = 6210,
    ZT522_CMD_ERASE = 6211,
    ZT522_CMD_ERASE_NAME = 6212,
    ZT522_CMD_DESCRIPTIONS = 6213,
};

enum : int {
    ZT522_FN_CLOCK = 4,
    ZT522_FN_SETTINGS = 5,
    ZT522_FN_ALARMS = 6,
    ZT522_FN_DESCRIPTIONS = 7,
    ZT522_FN_READ_LOG = 10,
    ZT522_FN_ERASE = 11,
    ZT522_FN_START = 12,
    ZT522_FN_STOP = 13,
    ZT522_FN_NAME_READ = 14,
    ZT522_FN_NAME_WRITE = 15,
};

// The logging states.
enum : int {
    ZT522_LOG_EMPTY = 1,
    ZT522_LOG_DATA = 2,
    ZT522_LOG_RUNNING = 3,
};

class CDeviceZT522;

// The name dialog's form: the type text, the serial number, the name and its limit.
struct zt522_name_form_t {
    QString type;
    unsigned serial = 0;
    QString name;
    int limit = 254;
};
// Each answers true on OK (the record edited in place); the caption prefix is the device name.
extern vqxw::slot<bool(CDeviceZT522 &device, zt522_alarms_rec_t &record)> zt522_alarms_dialog;
extern vqxw::slot<bool(CDeviceZT522 &device, zt522_desc_t &record)> zt522_descriptions_dialog;
extern vqxw::slot<bool(CDeviceZT522 &device, zt522_name_form_t &form)> zt522_name_dialog;
extern vqxw::slot<bool(CDeviceZT522 &device, zt522_settings_rec_t &record)> zt522_settings_dialog;
extern vqxw::slot<bool(CDeviceZT522 &device, zt522_log_settings_t &record)>
    zt522_log_settings_dialog;

// The logging state of a record (above).
int Zt522LoggingState(const zt522_data_t &r);
// The records the settings commands build from the current data.
zt522_settings_rec_t Zt522SettingsOf(const zt522_data_t &r);
zt522_alarms_rec_t Zt522AlarmsOf(const zt522_data_t &r);
zt522_log_settings_t Zt522LogSettingsOf(const zt522_data_t &r);

class CDeviceZT522 : public CDeviceGeneric {
public:
    CDeviceZT522(vqxc::device *device, CSite *site);

    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT522_CMD_DATA, 0, 0); }
    void ReadLoggingMemory() override { (void)ReadLoggingMemoryNow(); }

    // A copy of the record under the lock (false: none).
    bool CopyRecord(zt522_data_t *out) const;
    // The logging state (0 without a record) and whether a logging runs or waits.
    int GetLoggingState() const;
    bool IsLoggingActive() const;
    bool ConfirmSettingsChange();

    bool EditAlarms();
    bool EditDescriptions();
    bool EditName();
    bool EditSettings();
    bool StartLogging();
    bool StopLogging();
    bool SetClock();
    bool EraseLoggingMemory();
    bool EraseName();
    // The server's reading of the memory started (true without a request when it does not read
    // it itself or has nothing to read).
    bool ReadLoggingMemoryNow();
    bool ReadLogImage(int *size, QByteArray *image);
    bool OpenData(int kind, int argument);

    // The computer's time the commands compare and set (seconds); tests give their own.
    std::function<uint32_t()> now;

private:
    bool Ask(unsigned text, unsigned icon_and_default);
    void Refuse(unsigned text, unsigned icon = 0x10);
    bool EraseFirst(const zt522_data_t &r);
    template <class T>
    bool WriteWithDialog(const vqxw::slot<bool(CDeviceZT522 &, T &)> &dialog, T record,
                         unsigned question, int function, CDeviceCodec codec);
};

// The factory row of type 11 and the data view's template factory; and taken back.
void LoggersRegisterZT522();
void LoggersUnregisterZT522();
void LoggersRegisterZT522Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area = {});

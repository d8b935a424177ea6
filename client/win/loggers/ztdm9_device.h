// The client's objects of the ZTDM9 data-acquisition modules: CDeviceZT424 (type 40) and
// CDeviceZT438 (type 46) on their common base CDeviceZTDM9. The current-data record is the raw
// 11812-byte image of records/ztdm9_record.h, read only through its offsets and accessors.
//
// What the classes give: the variant's command table and enabling (the SMS command only when one
// of the first three ports is a GSM modem), the commands (views, setup and alarms through the
// module dialogs, firmware, clock, SMS, erasing the logging memory), the logging memory for the
// data viewer (read directly, or completed by the server into its cache), the firmware version
// of the software-versions report, the channel names and the fault-bit texts.
//
// The setup, alarms and SMS dialogs and the memory-card import belong to another folder: typed
// openers (below) that it sets; while one is empty its command is disabled.
//
// Firmware: a file that is empty or larger than the module's firmware area (what the module's
// driver accepts) is refused after it was chosen; nothing is sent.
//
// Threads: user-interface thread; the record is read under the device lock (a copy is taken),
// never across a dialog or a request.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "device/device_generic.h"
// The module's driver headers name members "slots", which Qt's keyword macro would replace.
#pragma push_macro("slots")
#undef slots
#include "records/ztdm9_record.h"
#pragma pop_macro("slots")
#include "ui/slot.h"

namespace vqxw {
class doc_template_registry;
}
class QMdiArea;

// The device functions the classes call.
enum : int {
    ZTDM9_FN_FIRMWARE = 3,
    ZTDM9_FN_CLOCK = 5,
    ZTDM9_FN_ERASE = 7,
    ZTDM9_FN_SETUP_READ = 10,
    ZTDM9_FN_SETUP_WRITE = 11,
    ZTDM9_FN_AUX_READ = 12,
    ZTDM9_FN_COMPLETE_READ = 1000,
    ZTDM9_FN_DIRECT_READ = 1001,
    ZTDM9_FN_SMS = 1003,
};

// The commands of one variant (0: the variant has none).
struct ztdm9_commands_t {
    int status, data, inputs, setup, alarms, firmware, clock, sms, erase, spare, direct, card;
};
extern const ztdm9_commands_t kZt424Commands;
extern const ztdm9_commands_t kZt438Commands;

class CDeviceZTDM9;

// The forms of the module dialogs: what the device hands over and, after OK, what it writes.
struct ztdm9_setup_form_t {
    uint8_t level = 0;   // the agreed protocol level (record offset 66)
    uint32_t serial = 0; // record offset 12
    bool state_flag = false; // bit 4 of the state word (offset 76)
    ztdm9_setup_t setup{};
};
struct ztdm9_alarms_form_t {
    uint8_t level = 0;
    ztdm9_setup_t setup{};
    ztdm9_vstr_t aux{}; // read only
};
struct ztdm9_sms_form_t {
    QString recipient, text;
};
// Each answers true on OK (the form edited in place).
extern vqxw::slot<bool(CDeviceZTDM9 &device, ztdm9_setup_form_t &form)> ztdm9_setup_dialog;
extern vqxw::slot<bool(CDeviceZTDM9 &device, ztdm9_alarms_form_t &form)> ztdm9_alarms_dialog;
extern vqxw::slot<bool(CDeviceZTDM9 &device, ztdm9_sms_form_t &form)> ztdm9_sms_dialog;
// The memory-card import of the module: true when the streaming ran.
extern vqxw::slot<bool(CDeviceZTDM9 &device)> ztdm9_memory_card_import;

// ---- look-ups of the module dialogs and views ----
QString GetZTDM9SensorName(uint32_t kind);
QString GetZTDM9SensorUnit(uint32_t kind);
unsigned GetZTDM9SmsStatusTextId(uint32_t status);
bool IsZTDM9InputModeSupported(uint32_t revision, uint32_t mode);

class CDeviceZTDM9 : public CDeviceGeneric {
public:
    CDeviceZTDM9(vqxc::device *device, CSite *site, const ztdm9_commands_t &commands);

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(commands_.data, 0, 0); }
    std::vector<CDeviceComponentVersion> GetComponentVersions() const override;

    // The text of fault index (0 "OK", n: bit n - 1 of the fault word; empty past the table).
    virtual QString GetFaultBitText(int index) const = 0;
    // The name of a channel index, copied under the device lock; none when the device does
    // not communicate or the index names nothing.
    virtual std::optional<QString> GetChannelName(int index) = 0;

    // kind 0 database, 1 graph, 2 report; argument -1 opens nothing.
    bool OpenData(int kind, int argument);
    bool EditSetup();
    bool EditAlarms();
    bool LoadFirmware();
    bool SetClock();
    bool SendSms();
    bool EraseLoggingMemory();
    // The logging memory: size -1 and no image (the site's cached data), or the direct read.
    bool ReadLogImage(int *size, QByteArray *image);

    const ztdm9_commands_t &Commands() const { return commands_; }
    // A copy of the record taken under the lock (false: none).
    bool CopyRecord(vqxs_ztdm9_data_t *out) const;

protected:
    // A name field of the copied record (at most 16 bytes, UTF-8).
    static QString RecordName(const vqxs_ztdm9_data_t &r, uint32_t at);
    std::optional<QString> PortChannelName(const vqxs_ztdm9_data_t &r, int b) const;

private:
    bool HasSmsPort() const;

    const ztdm9_commands_t &commands_;
    std::vector<site_command_row_t> table_;
};

class CDeviceZT424 : public CDeviceZTDM9 {
public:
    CDeviceZT424(vqxc::device *device, CSite *site);
    QString GetFaultBitText(int index) const override;
    std::optional<QString> GetChannelName(int index) override;

private:
    QString internal_;
};

class CDeviceZT438 : public CDeviceZTDM9 {
public:
    CDeviceZT438(vqxc::device *device, CSite *site);
    QString GetFaultBitText(int index) const override;
    std::optional<QString> GetChannelName(int index) override;

private:
    QString internal_, battery_;
};

// The factory rows of types 40 and 46; and taken back.
void LoggersRegisterZTDM9();
void LoggersUnregisterZTDM9();

// The communication devices of a site: the GSM modem the server sends SMS and calls through
// (CDeviceGSM), the GSM-to-serial gateway that reports collisions of its users (CDeviceVIV2UDO)
// and the I-7188E serial-to-Ethernet server (CDeviceI7188E). Their commands: the modem's status
// view, the SMS sheet and the SIM unlock by PUK; the gateway's data view, its collision
// information and their clearing; the serial server's identification and network settings.
//
// The modem's status words have texts of their own (GetErrorText): the +CME and +CMS answers
// and the modem class's own states, any other word "status: <number>".
//
// The dialogs are other folders' windows, reached through the slots below; while one is empty
// its command is disabled and the routine refuses. The PUK and the new PIN live only in the
// form the dialog fills and in the request record; both are wiped once the request has run
// (whatever its result) and neither is ever written to a log.
//
// DeviceRegisterGsm gives the factory rows of the three classes their constructors.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>

#include "device/device_generic.h"
#include "records/gsm_record.h"
#include "records/instrument_records.h"
#include "records/viv2udo_record.h"
#include "ui/slot.h"

// Command numbers of the three classes.
enum : int {
    GSM_CMD_STATUS = 1,
    GSM_CMD_UNLOCK_PUK = 101,
    GSM_CMD_SEND_SMS = 102,
    VIV2UDO_CMD_DATA = 4301,
    VIV2UDO_CMD_COLLISIONS = 4302,
    VIV2UDO_CMD_CLEAR_COLLISIONS = 4303,
    I7188E_CMD_INFO = 401,
};

// The modem status word of a SIM that waits for its PUK.
constexpr uint32_t GSM_STATUS_PUK_REQUIRED = 0x600c;
// The longest PUK and new PIN the unlock dialog takes.
constexpr int GSM_PUK_MAX = 8;
constexpr int GSM_PIN_MAX = 4;

// The forms of the dialogs.
struct gsm_puk_form_t {
    QString title;
    // Filled by the dialog: at most GSM_PUK_MAX and GSM_PIN_MAX characters, NUL-terminated.
    vqxc_gsm_puk_t codes{};
};
struct gsm_sms_form_t {
    QString title;
    // The SMS centre of the modem's current data, and the one the SMS goes through (edited).
    QString current_centre, centre;
    QString recipient;
    QString text;
    uint8_t protocol_id = 0;
    uint8_t coding = 0; // 0, 240, 241, 242 or 243
    uint8_t validity = 0;
    uint8_t message_ref = 0;
};
struct viv2udo_collision_form_t {
    QString title;
    bool has_data = false; // record is what the gateway sent; else no collisions
    vqxc_viv2udo_collisions_t record{};
};
struct i7188e_info_form_t {
    QString title;
    vqxs_i7188e_info_t info{};
    vqxs_i7188e_net_t net{};
};
// true: OK (the form holds the edited values).
extern vqxw::slot<bool(QWidget *parent, gsm_puk_form_t &form)> gsm_puk_dialog;
extern vqxw::slot<bool(QWidget *parent, gsm_sms_form_t &form)> gsm_send_sms_sheet;
extern vqxw::slot<bool(QWidget *parent, const viv2udo_collision_form_t &form)>
    viv2udo_collision_dialog;
extern vqxw::slot<bool(QWidget *parent, const i7188e_info_form_t &form)> i7188e_info_dialog;

// The text of a modem status word: its row of the status table, else "status: <word>".
QString GsmStatusText(uint32_t word);
// The status table's rows in order ({code, string id}), ended by {-1, 0}.
struct gsm_status_row_t {
    int32_t code;
    unsigned text_id;
};
const gsm_status_row_t *GsmStatusRows();

class CDeviceGSM : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;

    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    bool GetErrorText(int code, QString &text) const override;

    // Command 101: the SIM unlocked by its PUK, with a new PIN.
    int UnlockPuk();
    // Command 102: an SMS through the modem.
    int SendSms();

private:
    // The modem status word of the current data (under the device lock).
    uint32_t ModemStatus() const;
};

class CDeviceVIV2UDO : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;

    // Command 4302: the collision information (read only when there are collisions).
    int ShowCollisions();
    // Command 4303: the collision information cleared.
    int ClearCollisions();

private:
    // Either collision counter of the current data is above 0 (under the device lock).
    bool HasCollisions() const;
};

class CDeviceI7188E : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;

    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;

    // Command 401: the identification and network settings shown.
    int ShowInfo();
};

// The factory rows' constructors of the three classes, and taking them back.
void DeviceRegisterGsm();
void DeviceUnregisterGsm();

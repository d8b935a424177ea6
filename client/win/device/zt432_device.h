// The network concentrator ZT432 and the four-input converter ZT434: CDeviceZT432 and
// CDeviceZT434, and what the network devices of zt436_device.h share with them (the Ethernet
// and port lists, the password reply, the clearing of secrets).
//
// The ZT432 shows its data and status views, edits its configuration (a sheet fed from the
// current-data record, the input names and units, 18/19, and the scaling, 14, written back as
// the 228-byte record of function 7, then the scaling, 15, when that changed and the module
// took the password), its sixteen
// input alarms (16/17), calibrates its inputs (10/11, the dialog reading 9 and computing 12),
// sets the clock (8), erases the logging memory (6), loads firmware (2) and reads its logging
// memory (1000/1001). The ZT434 edits its 64-byte configuration (4) and calibrates its inputs
// (6/7, the dialog reading 5 and computing 8). "Version" below is the record format byte of
// the current-data record's head, the format the module's data and the records follow.
//
// The dialogs are other folders' windows reached through the slots below; while one is empty
// its command is disabled and the routine refuses. The passwords typed into a configuration
// dialog are cleared from the form and from the request record once the request is made; no
// request trace or log line carries them.
//
// Threads: user-interface thread (as CDeviceGeneric); the record is read under the device
// lock, never across a dialog or a request.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include "device/device_generic.h"
#include "records/zt432_record.h"
#include "ui/slot.h"

// --- shared by the network devices ---------------------------------------------------------

// The Ethernet mode byte as the sheets' list index: 0 "auto" (bit 0 clear), else 1 + (bit 1 ?
// 2 : 0) + (bit 2 ? 1 : 0): 1 "10 Mbit/s", 2 "10 Mbit/s full-duplex", 3 "100 Mbit/s", 4 "100
// Mbit/s full-duplex"; and back (indexes 0..4 as bytes 0, 1, 5, 3, 7; others 0).
int ZtNetEthernetIndex(uint8_t mode);
uint8_t ZtNetEthernetByte(int index);
// An IPv4 address of four bytes, the most significant first, as a number and back.
uint32_t ZtNetAddress(const uint8_t bytes[4]);
void ZtNetPutAddress(uint32_t address, uint8_t bytes[4]);
// A text of a fixed-width field (up to its first zero) and a text into one: at most max_bytes
// bytes of its UTF-8 (never a character cut in two), the rest of the field zero.
QString ZtNetText(const char *field, size_t width);
void ZtNetPutText(char *field, size_t width, const QString &text, size_t max_bytes);
// The password fields of a configuration record: the password as typed and, when set_new, the
// new password, else the password again (each at most max_bytes bytes and its zero).
void ZtNetPutPasswords(char *password, char *new_password, size_t width, size_t max_bytes,
                       const QString &typed, const QString &typed_new, bool set_new);
// Overwrites memory the compiler may not leave out, and a text's characters before it is
// emptied.
void ZtNetWipe(void *bytes, size_t size);
void ZtNetWipe(QString &text);
// The configuration write's answer: 0 (the password was refused) shows message 1317. Either
// way the command is done.
void ZtNetPasswordReply(uint8_t reply);

// The password page the configuration sheets share.
struct zt_net_password_form_t {
    bool protected_by_password = false; // the device asks for a password
    QString password;
    bool set_new_password = false; // "Ustaw nowe hasło"
    QString new_password;
};
// The password flag and the network page of a sheet from a record with the named network
// fields (password_set, eth_mode, ip_mode, ip, mask, gateway), and the page back into the
// record written.
template <class Form, class Data> void ZtNetNetworkForm(Form &form, const Data &data)
{
    form.password.protected_by_password = data.password_set != 0;
    form.ethernet = ZtNetEthernetIndex(data.eth_mode);
    form.ip_config = data.ip_mode;
    form.address[0] = ZtNetAddress(data.ip);
    form.address[1] = ZtNetAddress(data.mask);
    form.address[2] = ZtNetAddress(data.gateway);
}
template <class Form, class Config> void ZtNetNetworkConfig(const Form &form, Config &config)
{
    config.eth_mode = ZtNetEthernetByte(form.ethernet);
    config.ip_mode = static_cast<uint8_t>(form.ip_config);
    ZtNetPutAddress(form.address[0], config.ip);
    ZtNetPutAddress(form.address[1], config.mask);
    ZtNetPutAddress(form.address[2], config.gateway);
}

// Both typed passwords of the page overwritten and emptied.
void ZtNetWipe(zt_net_password_form_t &password);

// The configuration write of these devices: the block (passwords in it) sent by the function
// and codec, its one-byte answer read and shown (ZtNetPasswordReply); the block is cleared
// either way. False when the request fails.
bool ZtNetWriteConfig(CDeviceGeneric &device, int function, CDeviceCodec codec, void *block,
                      uint32_t size);
// The same request with its answer byte given back and nothing shown: false when the request
// fails (the block is cleared either way).
bool ZtNetWriteConfigAnswer(CDeviceGeneric &device, int function, CDeviceCodec codec, void *block,
                            uint32_t size, uint8_t *reply);

// --- ZT432 ---------------------------------------------------------------------------------

// The configuration sheet (caption 2240; pages "Hasło", "Ogólne", "Sieć", "Porty", "Wejścia"
// and, with scaling_page, "Skalowanie").
struct zt432_config_form_t {
    QString title;
    int version = 0;
    bool scaling_page = false; // version above 3
    zt_net_password_form_t password;
    int ethernet = 0;  // ZtNetEthernetIndex
    int ip_config = 0; // 0 static, 1 BOOTP, 2 DHCP
    uint32_t address[4] = {}; // address, mask, gateway, permitted peer
    uint8_t modbus_address = 0;
    int port[2] = {}; // 0 off, 1..16 the codes 3..18
    uint8_t input_type[ZT432_INPUTS] = {};
    bool above_1 = false, above_3 = false;
    QString name;
    uint16_t log_period = 0;
    uint8_t log_mode = 0;
    QString input_name[ZT432_INPUTS];
    QString input_unit[ZT432_INPUTS];
    zt432_scaling_record_t scaling{};
};
// The alarms dialog (580 "Alarmy"): the sixteen rules and the eight inputs of the record.
struct zt432_alarms_form_t {
    QString title;
    zt432_alarm_t alarms{};
    zt432_input_t inputs[ZT432_INPUTS] = {};
};
// The calibration dialog (565 "ZT-432 - kalibracja"): the record it edits and per input
// whether its type code is 1. It reads the inputs and computes entries through the device.
struct zt432_cal_form_t {
    QString title;
    zt432_cal_t cal{};
    bool voltage_input[ZT432_INPUTS] = {};
};

extern vqxw::slot<bool(QWidget *parent, zt432_config_form_t &form)> zt432_config_dialog;
extern vqxw::slot<bool(QWidget *parent, zt432_alarms_form_t &form)> zt432_alarms_dialog;
extern vqxw::slot<bool(QWidget *parent, class CDeviceZT432 &device, zt432_cal_form_t &form)>
    zt432_cal_dialog;

enum : int {
    ZT432_CMD_DATA = 801,
    ZT432_CMD_STATUS = 802,
    ZT432_CMD_CONFIG = 803,
    ZT432_CMD_CLOCK = 804,
    ZT432_CMD_FIRMWARE = 806,
    ZT432_CMD_ERASE = 809,
    ZT432_CMD_CALIBRATE = 810,
    ZT432_CMD_ALARMS = 811,
};

// The logging-memory functions of the ZT432, ZT436 and ZT826: the server's read (no data) and
// the direct read (the image as the reply).
enum : int {
    ZT_NET_FN_LOG_SERVER_READ = 1000,
    ZT_NET_FN_LOG_DIRECT_READ = 1001,
};
// How these three read their logging memory from the mode byte and the read-state word of
// the current-data record: directly when the byte is 0; otherwise the server reads it, asked
// to (function 1000 behind a wait titled 1099) when the word is not 1000.
device_log_memory_t ZtNetLogMemory(uint8_t (*mode)(const uint8_t *record, uint32_t size),
                                   uint16_t (*state)(const uint8_t *record, uint32_t size));

class CDeviceZT432 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT432_CMD_DATA, 0, 0); }

    // The record format byte of the current-data record (0 without one).
    int GetVersion() const;

    bool EditConfig();
    bool EditAlarms();
    bool Calibrate();
    bool SetClock();
    bool EraseMemory();
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory() const;
    // For the calibration dialog: the input readings (9) and one entry's factors (12).
    bool ReadInputLevels(zt432_readings_t *readings);
    bool ComputeCalibration(const zt432_calibration_t &entry, zt432_cal_factors_t *factors);
};

// --- ZT434 ---------------------------------------------------------------------------------

// The configuration dialog (508 "konfiguracja").
struct zt434_config_form_t {
    QString title;
    zt_net_password_form_t password; // the box is "Zmiana hasła dostępu do zmiany ustawień"
    int ethernet = 0;
    int ip_config = 0;
    uint32_t address[4] = {};
    uint8_t modbus_address = 0;
    int port[2] = {}; // 0 "wyłączony", 1 "MODBUS", 2 "port zdalny"
    bool above_1 = false;
    QString name;
};
// The calibration dialog (566 "ZT-434 - kalibracja").
struct zt434_cal_form_t {
    QString title;
    zt434_cal_t cal{};
};

extern vqxw::slot<bool(QWidget *parent, zt434_config_form_t &form)> zt434_config_dialog;
extern vqxw::slot<bool(QWidget *parent, class CDeviceZT434 &device, zt434_cal_form_t &form)>
    zt434_cal_dialog;

enum : int {
    ZT434_CMD_DATA = 901,
    ZT434_CMD_STATUS = 902,
    ZT434_CMD_CONFIG = 903,
    ZT434_CMD_FIRMWARE = 905,
    ZT434_CMD_LOGGING = 906,
    ZT434_CMD_CALIBRATE = 907,
};

// The ZT434's port codes as its dialog's index (3 MODBUS 1, 4 remote port 2, else 0) and back.
int Zt434PortIndex(uint8_t code);
uint8_t Zt434PortCode(int index);

class CDeviceZT434 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT434_CMD_DATA, 0, 0); }

    bool EditConfig();
    bool Calibrate();
    bool ReadInputLevels(zt434_readings_t *readings);
    bool ComputeCalibration(const zt434_cal_input_t &input, zt434_calibration_t *entry);
};

// The factory rows of the ZT432 and ZT434 (types 43, 44) and takes them back.
void DeviceRegisterZT432();
void DeviceUnregisterZT432();

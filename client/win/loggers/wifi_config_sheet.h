// The Wi-Fi module's configuration sheet of a ZT512 panel (CDialogZT512Config): the module's
// addresses and its data server with the selected logger's relay account (the network page),
// the access point it joins (the access-point page) and its firmware version (the information
// page). The device class reads the module block and the logger's settings before the sheet and
// writes what changed after OK (CDeviceZT512::EditWifiConfig through the slot
// zt512_wifi_config_sheet); the sheet's "Zastosuj" writes both at once without closing.
//
// The module block is the raw 452-byte record of functions 2 and 3; the pages read and write
// its fields at their offsets (wifi_block_* below) and leave every other byte as read.
// Addresses are words with the first octet most significant. The passwords are edited masked;
// a relay password the engine replaced with its placeholder goes back as that placeholder,
// which the engine keeps as "unchanged".
//
// The user-interface thread only.
#pragma once

#include <QPushButton>
#include <QString>

#include <cstdint>
#include <memory>

#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogZT512ConfigNet;
class CDialogZT512ConfigWlan;
class CDialogZT512ConfigInfo;
}

// The fields of the module block.
enum : size_t {
    WIFI_IP = 0,
    WIFI_MASK = 4,
    WIFI_GATEWAY = 8,
    WIFI_DNS = 12,
    WIFI_SERVER_IP = 16,
    WIFI_SERVER_NAME = 20, // 256 bytes
    WIFI_SERVER_PORT = 276,
    WIFI_DHCP = 278,
    WIFI_SSID = 280,     // 64 bytes
    WIFI_PASSWORD = 344, // 65 bytes
    WIFI_CHANNEL = 409,
    WIFI_ANTENNA = 410,
    WIFI_SPEED = 411,
    WIFI_VERSION = 426,
    WIFI_MAC = 428, // 20 bytes of text
    WIFI_MAC_VALID = 448,
};
uint32_t wifi_block_u32(const vqxc_zt512_wifi_t &w, size_t at);
void wifi_block_set_u32(vqxc_zt512_wifi_t &w, size_t at, uint32_t v);
uint16_t wifi_block_u16(const vqxc_zt512_wifi_t &w, size_t at);
void wifi_block_set_u16(vqxc_zt512_wifi_t &w, size_t at, uint16_t v);
QString wifi_block_text(const vqxc_zt512_wifi_t &w, size_t at, size_t size);
// The text's UTF-8 into the field of size bytes, zero-filled (the caller checked it fits).
void wifi_block_set_text(vqxc_zt512_wifi_t &w, size_t at, size_t size, const QString &text);

// The host name the relay button puts in the server field, and the relay's port.
extern const char *const kWifiRelayHost;
constexpr int kWifiRelayPort = 19522;

// The relay fields of the selected logger's settings the network page edits (the ZT512's
// settings record or the ZT527's block): the data-present and connection-on flags, the account
// (6 bytes) and the password (24 bytes), together the 32 bytes cleared when the relay is off.
struct wifi_relay_fields_t {
    uint8_t *present = nullptr;
    uint8_t *on = nullptr;
    char *account = nullptr;
    char *password = nullptr;
};
wifi_relay_fields_t WifiRelayFields(vqxc_zt512_settings_t &s);
wifi_relay_fields_t WifiRelayFields(vqxc_zt527_settings_t &s);

// The network page (ZT512 form 777; the ZT527's 919 with its own group caption).
class CDialogZT512ConfigNet : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 777;
    static constexpr unsigned IDC_DHCP = 3305;
    static constexpr unsigned IDC_IP = 3262;
    static constexpr unsigned IDC_MASK = 3263;
    static constexpr unsigned IDC_GATEWAY = 3264;
    static constexpr unsigned IDC_DNS = 3267;
    static constexpr unsigned IDC_SERVER = 3306;
    static constexpr unsigned IDC_PORT = 3266;
    static constexpr unsigned IDC_MAC = 3309;
    static constexpr unsigned IDC_RELAY = 2920;
    static constexpr unsigned IDC_ACCOUNT = 3308;
    static constexpr unsigned IDC_RELAY_PASSWORD = 3307;
    static constexpr unsigned IDC_RELAY_SERVER = 3310;

    CDialogZT512ConfigNet(vqxc_zt512_wifi_t *block, wifi_relay_fields_t relay, unsigned template_id = IDD,
                          const QString &group_caption = QString(), QWidget *parent = nullptr);
    ~CDialogZT512ConfigNet() override;
    // The checks and the values written back (the sheet's Apply runs it too).
    bool OnKillActive() override;

protected:
    void OnInitDialog() override;

private:
    void Enable();

    std::unique_ptr<Ui::CDialogZT512ConfigNet> form_;
    vqxc_zt512_wifi_t *block_;
    wifi_relay_fields_t relay_;
};

// The access-point page.
class CDialogZT512ConfigWlan : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 785;
    static constexpr unsigned IDC_PASSWORD = 3267;
    static constexpr unsigned IDC_SSID = 3270;
    static constexpr unsigned IDC_SHOW = 3309;
    static constexpr unsigned IDC_CHANNEL = 2805;
    static constexpr unsigned IDC_BUILT_IN = 3311;
    static constexpr unsigned IDC_EXTERNAL = 3312;
    static constexpr unsigned IDC_1MB = 3313;
    static constexpr unsigned IDC_24MB = 3314;

    explicit CDialogZT512ConfigWlan(vqxc_zt512_wifi_t *block, QWidget *parent = nullptr);
    ~CDialogZT512ConfigWlan() override;
    bool OnKillActive() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT512ConfigWlan> form_;
    vqxc_zt512_wifi_t *block_;
};

// The information page.
class CDialogZT512ConfigInfo : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3173;
    static constexpr unsigned IDC_VERSION = 3673;

    explicit CDialogZT512ConfigInfo(const vqxc_zt512_wifi_t *block, unsigned template_id = IDD,
                                    QWidget *parent = nullptr);
    ~CDialogZT512ConfigInfo() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT512ConfigInfo> form_;
    const vqxc_zt512_wifi_t *block_;
};

class CDialogZT512Config : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 637;

    CDialogZT512Config(CDeviceZT512 &device, const zt512_wifi_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT512Config() override;

    // After IDOK: the edited block and settings into the form.
    void TakeResult(zt512_wifi_form_t &form) const;

protected:
    void OnInitDialog() override;
    // The network and access-point pages' checks, then the changed settings and the block
    // written; a failure ends with the sheet's error box.
    void OnApplyNow() override;

private:
    CDeviceZT512 &device_;
    vqxc_zt512_wifi_t block_;
    vqxc_zt512_settings_t settings_;
    vqxc_zt512_settings_t unedited_;
    vqxc_zt512_logger_t logger_;
    CDialogZT512ConfigNet *net_ = nullptr;
    CDialogZT512ConfigWlan *wlan_ = nullptr;
};

// The slot's sheet: runs CDialogZT512Config on the form; true on OK.
bool Zt512RunWifiConfigSheet(CDeviceGeneric &device, zt512_wifi_form_t &form);

// The ZT527's sheet: the same pages (its network page form 919, its information page 3176)
// over the ZT527's settings block (relay fields at 99..130, change flags at 131..133).
class CDialogZT527Config : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3388;
    static constexpr unsigned IDD_NET = 919;
    static constexpr unsigned IDD_INFO = 3176;

    CDialogZT527Config(CDeviceZT527 &device, const zt527_wifi_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT527Config() override;
    void TakeResult(zt527_wifi_form_t &form) const;

protected:
    void OnInitDialog() override;
    void OnApplyNow() override;

private:
    CDeviceZT527 &device_;
    vqxc_zt512_wifi_t block_;
    vqxc_zt527_settings_t settings_;
    vqxc_zt527_settings_t unedited_;
    vqxc_zt527_logger_t logger_;
    CDialogZT512ConfigNet *net_ = nullptr;
    CDialogZT512ConfigWlan *wlan_ = nullptr;
};

bool Zt527RunWifiConfigSheet(CDeviceGeneric &device, zt527_wifi_form_t &form);

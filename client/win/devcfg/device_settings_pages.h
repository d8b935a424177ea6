// The model settings pages of the device sheet: for most of the maker's other models, and for
// MEMMERT appliances, the model page edits a handful of keys of the device key set: a bus
// address, a controller number, a time interpretation, a protocol, a pressure compensation,
// access data or a communication time-out. Each page is a form (Load from the key set, Validate
// giving the refusal's message and field, Apply into the key set in the engine's order) under a
// thin view on the device page base; several kinds share one page class and several classes
// one form, as the table of DeviceRegisterSettingsPages says.
//
// Control ids: the address (controller number, panel serial number) 1500 with its group 1501;
// the time radio buttons 1510 (UTC) and 1511 (local time); the GPRS time-out 1512 and the six
// measured inputs 1520..1525; the ZT424's serial number 1530, channel 1531, user name 1532,
// password 1533 (also the access pages'), read period 1534, answer time-out 1535, repeats 1536,
// device log 1537 and dew point 1538; the ZT505 identifier 1540; the ZT512 repeats 1541; the
// ZT691 protocol radio buttons 1550..1552; the pressure compensation 1560.
#pragma once

#include <QString>
#include <array>
#include <string>

#include "devcfg/device_model_pages.h"
#include "devcfg/device_page.h"

class CConfigTree;
class CSiteConfig;

// A bus address in the page's range ("address", default 1).
struct device_address_form_t {
    unsigned min = 1, max = 247;
    unsigned address = 1;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// The ZT620 family's controller number ("address", 1..99). A device without a stored number
// gets the one after that of the last ZT620 device (kinds "ZT620*") in configuration order;
// a device whose name is that of such a section with a number above 0 gets its number.
struct zt620_form_t {
    int number = 1;
    void Load(const CConfigTree &keys, const CSiteConfig *config, const std::string &name);
    bool Apply(CConfigTree &keys) const;
};

// The devices' time interpretation ("time_utc": 0 UTC, 1 local time; default 1).
struct device_time_form_t {
    int time_utc = 1;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// ZT647 GPRS panel: the time interpretation, "gprs_timeout_min" 10..720 (120), the panel's
// serial number "address" 1..65535 (0 for a new device, which must be given one) and the six
// measured inputs "temp1", "temp2", "dp", "rh", "wb", "press" (each 1 by default).
struct zt647gprs_form_t {
    static constexpr const char *kInputKeys[6] = {"temp1", "temp2", "dp", "rh", "wb", "press"};
    int time_utc = 1;
    int timeout = 120;
    int serial = 0;
    std::array<bool, 6> inputs{true, true, true, true, true, true};
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// ZT424 and ZT438: the address (0..247), the relay proxy's serial number "sn" and "channel",
// the access data, the read period, answer time-out and repeats, the device log and the dew
// point logging.
struct zt424_form_t {
    unsigned address = 0;
    QString sn, channel, username, password;
    int poll_period = 0, timeout = 0, retries = 0;
    bool syslog = false, dew_point = false;
    void Load(const CConfigTree &keys);
    // Writes "address" first; with a "proxy:" path the serial number must be above 0 (else
    // message set to its box, false, "address" written) and is written as "sn", with any other
    // path "sn" is deleted; then the other keys.
    bool Apply(CConfigTree &keys, const std::string &path, unsigned &message) const;
};

// ZT505: the 8-character identifier "sn".
struct zt505_form_t {
    QString id;
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// ZT512: "timeout_factor" 1..10 (4), a plain edit read as a decimal integer.
struct zt512_form_t {
    QString factor = QStringLiteral("4");
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// ZT672 ("password") and MEMMERT ("username" then "password"), written as typed.
struct device_access_form_t {
    bool with_user = false;
    QString username, password;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// ZT691: "protocol" by the radio index (0 "P691", 1 "MODBUS", 2 "K480"), "address" 0..247 (1).
struct zt691_form_t {
    int protocol = 1;
    unsigned address = 1;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// ZT702 and ZT704: "compensation" 1 or 0 (0).
struct device_compensation_form_t {
    bool compensation = false;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// ---- Pages ----------------------------------------------------------------------------------

// The address pages; the range is the page's (by its form id).
class CDialogConfigDeviceAddress : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    CDialogConfigDeviceAddress(unsigned form_id, CDialogConfigDevice &sheet, unsigned min, unsigned max);
    bool Apply() override;
    device_address_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};
class CDialogConfigDeviceZT432 : public CDialogConfigDeviceAddress {
public:
    static constexpr unsigned IDD = 550;
    explicit CDialogConfigDeviceZT432(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT824 : public CDialogConfigDeviceAddress {
public:
    static constexpr unsigned IDD = 718;
    explicit CDialogConfigDeviceZT824(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT820 : public CDialogConfigDeviceAddress {
public:
    static constexpr unsigned IDD = 564;
    explicit CDialogConfigDeviceZT820(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT667 : public CDialogConfigDeviceAddress {
public:
    static constexpr unsigned IDD = 731;
    explicit CDialogConfigDeviceZT667(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT827 : public CDialogConfigDeviceAddress {
public:
    static constexpr unsigned IDD = 796;
    explicit CDialogConfigDeviceZT827(CDialogConfigDevice &sheet);
};

class CDialogConfigDeviceZT620 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 278;
    explicit CDialogConfigDeviceZT620(CDialogConfigDevice &sheet);
    bool Apply() override;
    zt620_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};

// The time interpretation pages.
class CDialogConfigDeviceTime : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    CDialogConfigDeviceTime(unsigned form_id, CDialogConfigDevice &sheet);
    bool Apply() override;
    device_time_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};
class CDialogConfigDeviceZT643v3 : public CDialogConfigDeviceTime {
public:
    static constexpr unsigned IDD = 3155;
    explicit CDialogConfigDeviceZT643v3(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT645 : public CDialogConfigDeviceTime {
public:
    static constexpr unsigned IDD = 561;
    explicit CDialogConfigDeviceZT645(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT647 : public CDialogConfigDeviceTime {
public:
    static constexpr unsigned IDD = 562;
    explicit CDialogConfigDeviceZT647(CDialogConfigDevice &sheet);
};

class CDialogConfigDeviceZT647GPRS : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 643;
    explicit CDialogConfigDeviceZT647GPRS(CDialogConfigDevice &sheet);
    bool Apply() override;
    zt647gprs_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};

class CDialogConfigDeviceZT424 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 782;
    explicit CDialogConfigDeviceZT424(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceZT424() override;
    bool Apply() override;
    zt424_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnSetActive() override;
};

class CDialogConfigDeviceZT505 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4608;
    explicit CDialogConfigDeviceZT505(CDialogConfigDevice &sheet);
    bool Apply() override;
    zt505_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};

class CDialogConfigDeviceZT512 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3179;
    explicit CDialogConfigDeviceZT512(CDialogConfigDevice &sheet);
    bool Apply() override;
    zt512_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};

// The access data pages.
class CDialogConfigDeviceAccess : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    CDialogConfigDeviceAccess(unsigned form_id, CDialogConfigDevice &sheet, bool with_user);
    ~CDialogConfigDeviceAccess() override;
    bool Apply() override;
    device_access_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};
class CDialogConfigDeviceZT672 : public CDialogConfigDeviceAccess {
public:
    static constexpr unsigned IDD = 5452;
    explicit CDialogConfigDeviceZT672(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceMemmert : public CDialogConfigDeviceAccess {
public:
    static constexpr unsigned IDD = 3152;
    explicit CDialogConfigDeviceMemmert(CDialogConfigDevice &sheet);
};

class CDialogConfigDeviceZT691 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 534;
    explicit CDialogConfigDeviceZT691(CDialogConfigDevice &sheet);
    bool Apply() override;
    zt691_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};

// The pressure compensation pages.
class CDialogConfigDeviceCompensation : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    CDialogConfigDeviceCompensation(unsigned form_id, CDialogConfigDevice &sheet);
    bool Apply() override;
    device_compensation_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
};
class CDialogConfigDeviceZT702 : public CDialogConfigDeviceCompensation {
public:
    static constexpr unsigned IDD = 899;
    explicit CDialogConfigDeviceZT702(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT704 : public CDialogConfigDeviceCompensation {
public:
    static constexpr unsigned IDD = 949;
    explicit CDialogConfigDeviceZT704(CDialogConfigDevice &sheet);
};

// The pages' registration with the device sheet (devcfg_register.cpp).
void DeviceRegisterSettingsPages();

// The small model pages of the device sheet, each on the device page base: the network camera,
// the analog CO2 meter, the depth gauge, the character display, the Ethernet/serial converter,
// the GSM modem, the frequency inverter, the ultrasonic distance sensor, the wind/solar hybrid
// controller and the weather transmitter. Each page is a form (its fields, without widgets:
// Load from the device key set, Validate giving the refusal's message and field, Apply into the
// key set) under a thin view: the page's data exchange moves the fields to and from its
// controls (with the numeric ranges of the fields that have them), its Apply runs the form's.
// A page reads the key set each time it is made and writes it when the user goes forward or
// finishes.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "devcfg/device_page.h"

class CConfigTree;

// A form's refusal: the message (0: none) and the control it concerns.
struct device_form_check_t {
    unsigned message = 0;
    unsigned field = 0;
    bool ok() const { return message == 0; }
};

// Network camera ("CAMERA"): "model", "ref" ("-": none), "username", "password", "image_period".
struct camera_form_t {
    int model = 0;
    std::string ref = "-";
    std::string username, password;
    int image_period = 0;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// Analog CO2 meter ("CO2A"): "meter_type" by the choice's position in the value list.
struct co2a_form_t {
    int choice = -1;
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// Depth gauge ("CS450"): "zero" in millimetres, -20000..20000.
struct cs450_form_t {
    QString zero = QStringLiteral("0");
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// Character display ("DWK"): "dev_type" 0 one line, 1 two lines.
struct dwk_form_t {
    int dev_type = -1;
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// Ethernet/serial converter ("DOV2IDI"): "model" and "port<n>" = "tcp:<number>" or
// "udp:<number>" for the ports in use (1..8).
struct dov2idi_form_t {
    struct port_t {
        bool on = false;
        bool udp = false;
        unsigned number = 0;
        bool enabled = true; // its box may be ticked (converter type 0)
    };
    int model = 0;
    std::array<port_t, 8> ports{};
    void Load(const CConfigTree &keys);
    // The ports the converter type offers: on load (changed false) the loaded ports stay; a
    // change of type by the user resets them.
    void ApplyAvailability(bool changed);
    bool Apply(CConfigTree &keys) const;
};

// GSM modem ("GSM"): "pin", "smsc", "alarm_device", "power", "modem_type".
struct gsm_form_t {
    QString pin, smsc;
    int power = 0;      // 0 "none", 1 "dtr"
    int modem_type = 0; // 0 "wavecom", 1 "telit", 2 "other"
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// Frequency inverter ("ODE2"): "ode2_speed_limit" in tenths of a hertz, "ode2_speed_limit_var".
struct ode2_form_t {
    bool limited = false;
    QString speed;
    std::string var;
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// Ultrasonic distance sensor ("SR50A"): "address", "zero", "period".
struct sr50a_form_t {
    QString address = QStringLiteral("33");
    int zero = 0;
    int period = 60;
    void Load(const CConfigTree &keys);
    bool Apply(CConfigTree &keys) const;
};

// Wind/solar hybrid controller ("WSH"): "power_level" and "voltage_level" from their lists.
struct wsh_form_t {
    int power = -1, voltage = -1; // positions in the lists
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// Weather transmitter ("WXT520"): "address", the address character's code.
struct wxt520_form_t {
    QString address = QStringLiteral("0");
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// The pages' registration with the device sheet (devcfg_register.cpp).
void DeviceRegisterModelPages();

// One class per page over its form; the form is public for the tests.
namespace Ui {
class CDialogConfigDeviceCamera;
}
class CDialogConfigDeviceCamera : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3200;
    explicit CDialogConfigDeviceCamera(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceCamera() override;
    bool Apply() override;
    camera_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceCamera> form_;
    std::vector<std::string> m_devices; // the names of the "Obserwowany obiekt" list after "-"
};

namespace Ui {
class CDialogConfigDeviceCO2A;
}
class CDialogConfigDeviceCO2A : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 802;
    explicit CDialogConfigDeviceCO2A(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceCO2A() override;
    bool Apply() override;
    co2a_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceCO2A> form_;
};

namespace Ui {
class CDialogConfigDeviceCS450;
}
class CDialogConfigDeviceCS450 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 738;
    explicit CDialogConfigDeviceCS450(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceCS450() override;
    bool Apply() override;
    cs450_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceCS450> form_;
};

namespace Ui {
class CDialogConfigDeviceDWK;
}
class CDialogConfigDeviceDWK : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4629;
    explicit CDialogConfigDeviceDWK(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceDWK() override;
    bool Apply() override;
    dwk_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceDWK> form_;
};

namespace Ui {
class CDialogConfigDeviceDov2idi;
}
class CDialogConfigDeviceDov2idi : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 418;
    explicit CDialogConfigDeviceDov2idi(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceDov2idi() override;
    bool Apply() override;
    dov2idi_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceDov2idi> form_;
    void OnTypeChanged();
    void EnableRows();
};

namespace Ui {
class CDialogConfigDeviceModemGSM;
}
class CDialogConfigDeviceModemGSM : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 359;
    explicit CDialogConfigDeviceModemGSM(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceModemGSM() override;
    bool Apply() override;
    gsm_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceModemGSM> form_;
};

namespace Ui {
class CDialogConfigDeviceODE2;
}
class CDialogConfigDeviceODE2 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 840;
    explicit CDialogConfigDeviceODE2(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceODE2() override;
    bool Apply() override;
    ode2_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceODE2> form_;
    std::vector<std::string> m_vars; // the variables of the list, by name
};

namespace Ui {
class CDialogConfigDeviceSR50A;
}
class CDialogConfigDeviceSR50A : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 717;
    explicit CDialogConfigDeviceSR50A(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceSR50A() override;
    bool Apply() override;
    sr50a_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceSR50A> form_;
};

namespace Ui {
class CDialogConfigDeviceWSH;
}
class CDialogConfigDeviceWSH : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4599;
    explicit CDialogConfigDeviceWSH(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceWSH() override;
    bool Apply() override;
    wsh_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceWSH> form_;
};

namespace Ui {
class CDialogConfigDeviceWXT520;
}
class CDialogConfigDeviceWXT520 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 766;
    explicit CDialogConfigDeviceWXT520(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceWXT520() override;
    bool Apply() override;
    wxt520_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceWXT520> form_;
};

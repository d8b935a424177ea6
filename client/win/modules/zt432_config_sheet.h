// CDialogZT432Config: the configuration sheet of a ZT432 I/O module, run by the device's
// "Konfiguracja" command (CDeviceZT432::EditConfig through the slot zt432_config_dialog) on
// the form the device filled from its records. Its pages: "Hasło" (the password the change
// needs, a new one), "Ogólne" (device name, logging period and mode), "Sieć" (Ethernet mode,
// addressing, the permitted peer), "Porty" (Modbus address, the serial ports' functions),
// "Wejścia" (each input's name and mode) and, from record format 4, "Skalowanie" (each scaled
// input's coefficients A and B and its unit, with the calculator CDialogZT432ConfigCalcHelp).
//
// What a page offers follows the record format ("version"): the name from 2, port functions
// 4-10, input modes 8-10, the logging mode and the scaling page from 4, input names from 6,
// port functions 11-13 from 8 and 14-16 from 9; the coefficients keep decimals from 7 (before,
// the module takes whole numbers). A value the page cannot show (a mode the list
// of that format lacks, an addressing code other than 0..2) goes back as it was read.
//
// The sheet works on its own copy of the form and gives it back only after OK; the typed
// passwords are cleared from the pages when they go.
//
// The user-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "device/zt432_device.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogZT432ConfigPassword;
class CDialogZT432ConfigGeneric;
class CDialogZT432ConfigNet;
class CDialogZT432ConfigPorts;
class CDialogZT432ConfigInputs;
class CDialogZT432ConfigCalc;
class CDialogZT432ConfigCalcHelp;
}

// ---- The rules of the pages, without widgets ----------------------------------------------

// The port functions offered by a record format (4, 11, 14 or 17 list entries) and the input
// modes (8 or 11).
int Zt432PortFunctions(int version);
int Zt432InputModes(int version);
// The input modes whose result the scaling page scales: 8 pulses, 9 and 10 the scaled 0-10 V
// and 0-20 mA.
bool Zt432ScaledMode(int mode);

// A coefficient as typed on the scaling page: ',' taken as the decimal point, the whole text a
// decimal number (an empty text is 0); nullopt for anything else.
std::optional<double> Zt432ParseCoefficient(const QString &text);
// A and B into a scaling entry: each within -10000..10000, stored in thousandths, hundredths,
// tenths or units, whichever holds the larger of |B| and |A + B| (at most a million
// thousandths), each rounded half away from zero. False (entry untouched) when they do not fit.
// max_decimals below 3 caps the decimals chosen: a module of a record format before 7 takes no
// decimals (its coefficients are whole numbers), so its entries are stored with none.
bool Zt432ScaleEntry(double a, double b, zt432_scale_entry_t *entry, int max_decimals = 3);
// The most decimals a module of that record format keeps in its scaling entries.
int Zt432ScalingDecimals(int version);
// The entry's coefficients as the page shows them (the client's decimal separator).
QString Zt432CoefficientText(int16_t value, uint8_t decimals);

// The calculator's number: a text read as far as it forms a number (',' as the point), 0 when
// it does not begin with one.
double Zt432CalcNumber(const QString &text);
// A and B mapping the measurement range onto the result range for an input mode (9: volts,
// divided by 10; 10: milliamperes, divided by 20; others as typed). False when the measurement
// ends are equal.
bool Zt432CalcCoefficients(int mode, double measure_from, double measure_to, double result_from,
                           double result_to, double *a, double *b);

// ---- The pages ----------------------------------------------------------------------------

// "Hasło": the current password (asked only when the module has one), and a new one typed
// twice when "Ustaw nowe hasło" is ticked (an empty one removes the password).
class CDialogZT432ConfigPassword : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 336;
    static constexpr unsigned IDC_STATE = 1009, IDC_LABEL = 2240, IDC_PASSWORD = 1780,
                              IDC_SET_NEW = 1005, IDC_NEW = 1006, IDC_REPEAT = 1007;
    explicit CDialogZT432ConfigPassword(zt_net_password_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT432ConfigPassword() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void OnSetNew();
    zt_net_password_form_t &form_;
    QString repeated_;
    std::unique_ptr<Ui::CDialogZT432ConfigPassword> ui_;
};

// "Ogólne": the device name (from format 2), the logging period in seconds and the logging
// mode (from format 4).
class CDialogZT432ConfigGeneric : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 529;
    static constexpr unsigned IDC_NAME = 1782, IDC_PERIOD = 1364, IDC_MODE_GROUP = 2622,
                              IDC_SAMPLE = 2277, IDC_AVERAGE = 2278;
    explicit CDialogZT432ConfigGeneric(zt432_config_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT432ConfigGeneric() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    zt432_config_form_t &form_;
    std::unique_ptr<Ui::CDialogZT432ConfigGeneric> ui_;
};

// "Sieć": the Ethernet mode, static/BOOTP/DHCP addressing with the address, mask and gateway
// (all three always complete), and the one peer the module may talk to (0 when unrestricted).
class CDialogZT432ConfigNet : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 337;
    static constexpr unsigned IDC_ETHERNET = 1822, IDC_STATIC = 2384, IDC_BOOTP = 2386,
                              IDC_DHCP = 2392, IDC_IP = 1818, IDC_MASK = 1819, IDC_GATEWAY = 1820,
                              IDC_RESTRICT = 2390, IDC_PEER = 1826;
    explicit CDialogZT432ConfigNet(zt432_config_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT432ConfigNet() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void Enable();
    zt432_config_form_t &form_;
    std::unique_ptr<Ui::CDialogZT432ConfigNet> ui_;
};

// "Porty": the Modbus address (1..247) and both serial ports' functions.
class CDialogZT432ConfigPorts : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 339;
    static constexpr unsigned IDC_ADDRESS = 1830, IDC_PORT1 = 1831, IDC_PORT2 = 1832;
    explicit CDialogZT432ConfigPorts(zt432_config_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT432ConfigPorts() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    zt432_config_form_t &form_;
    std::unique_ptr<Ui::CDialogZT432ConfigPorts> ui_;
};

// "Wejścia": each input's name (editable from format 6) and mode.
class CDialogZT432ConfigInputs : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 512;
    static constexpr unsigned kNames[ZT432_INPUTS] = {2285, 2286, 2287, 2288,
                                                      2289, 2290, 2291, 2292};
    static constexpr unsigned kModes[ZT432_INPUTS] = {2393, 2401, 2402, 2403,
                                                      2404, 2405, 2406, 2407};
    explicit CDialogZT432ConfigInputs(zt432_config_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT432ConfigInputs() override;
    // The mode an input has on the page now (its list when the page was made, else the form's).
    int ModeOf(int input) const;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    zt432_config_form_t &form_;
    std::unique_ptr<Ui::CDialogZT432ConfigInputs> ui_;
};

// "Skalowanie": per input the coefficients A and B of its scaled result and the result's
// unit; a row is editable while its input is in a scaled mode (8-10), and every row is
// converted and checked when the page is left.
class CDialogZT432ConfigCalc : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 579;
    static constexpr unsigned kA[ZT432_INPUTS] = {2482, 2485, 2487, 2489, 2491, 2493, 2495, 2497};
    static constexpr unsigned kB[ZT432_INPUTS] = {2484, 2486, 2488, 2490, 2492, 2494, 2496, 2498};
    static constexpr unsigned kUnit[ZT432_INPUTS] = {2665, 2666, 2667, 2668,
                                                     2669, 2670, 2671, 2672};
    static constexpr unsigned kCompute[ZT432_INPUTS] = {2640, 2641, 2642, 2643,
                                                        2644, 2645, 2646, 2647};
    // mode_of: the mode of an input as the sheet's inputs page has it.
    CDialogZT432ConfigCalc(zt432_config_form_t &form, std::function<int(int)> mode_of,
                           QWidget *parent = nullptr);
    ~CDialogZT432ConfigCalc() override;
    // "Oblicz AB" of a row.
    void OnCompute(int row);

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    void Enable();
    zt432_config_form_t &form_;
    std::function<int(int)> mode_of_;
    QString a_[ZT432_INPUTS], b_[ZT432_INPUTS];
    std::unique_ptr<Ui::CDialogZT432ConfigCalc> ui_;
};

// The calculator: A and B from a measurement range (volts or milliamperes for the scaled
// analog modes, the normalised 0..1 otherwise) and the result range.
class CDialogZT432ConfigCalcHelp : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 605;
    static constexpr unsigned IDC_MEASURE_FROM = 2641, IDC_MEASURE_TO = 2642,
                              IDC_RESULT_FROM = 2643, IDC_RESULT_TO = 2644, IDC_HINT = 2776;
    explicit CDialogZT432ConfigCalcHelp(QWidget *parent = nullptr);
    ~CDialogZT432ConfigCalcHelp() override;
    int m_mode = 0;
    double m_a = 0, m_b = 0;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    QString text_[4];
    std::unique_ptr<Ui::CDialogZT432ConfigCalcHelp> ui_;
};

// ---- The sheet ----------------------------------------------------------------------------

class CDialogZT432Config : public vqxw::property_sheet {
    Q_OBJECT
public:
    enum { PAGE_PASSWORD, PAGE_GENERIC, PAGE_NET, PAGE_PORTS, PAGE_INPUTS, PAGE_SCALING };
    explicit CDialogZT432Config(const zt432_config_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT432Config() override;
    // After IDOK: the edited form (the typed passwords in it).
    void TakeResult(zt432_config_form_t &form) const { form = form_; }

private:
    zt432_config_form_t form_;
    CDialogZT432ConfigInputs *inputs_ = nullptr;
};

// The slot's sheet: runs CDialogZT432Config on the form; true on OK (the form edited).
bool RunZT432ConfigSheet(QWidget *parent, zt432_config_form_t &form);

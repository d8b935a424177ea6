// The ZT420 logger's settings dialogs and the information dialog it shares with the ZT416,
// opened by CDeviceZT420 and CDeviceZT416 through the slots of zt420_device.h and
// zt416_device.h (the folder's registration sets them):
// - the logging settings (535) with one page per sensor type (537-542, 548, 906), each page
//   editing one input's part of the record: which channels are logged, how each is
//   aggregated over the interval, the temperature resolution;
// - the alarms (546) with the per-input grid of up to eight parameter columns (473);
// - the input types (543);
// - the identity (301 for the ZT416, 544 for the ZT420; the same controls).
// Every dialog works on a copy the caller hands in and takes back after IDOK; none talks to
// the server. The caption is "<device's display name> - <form's caption>".
//
// The rules are the free functions below, tested without widgets; the classes move values
// between the record and the form. Values are checked at their full parsed width before they
// are narrowed to the record's fields: an alarm threshold beyond a 32-bit float's range, or a
// tenths value (hysteresis, delays, postponement) outside 0..6553.5, is refused with the
// range box instead of wrapping around.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "controls/wnd_attr.h"
#include "device/zt416_device.h"
#include "device/zt420_device.h"
#include "records/zt420_record.h"
#include "ui/dialog.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSpinBox;

// ---- the rules ----

// A number as the standard text-to-number conversion reads it: blanks, an optional sign,
// digits, an optional fraction and exponent; the number ends at the first other character,
// and a text without one counts as 0. None when the number does not fit a double.
std::optional<double> Zt420LeadingNumber(const QString &text);
// An integer the same way (the hours and minutes edits), saturated to int.
int Zt420LeadingInt(const QString &text);
// The interval edits' clamps: hours to 0..24, minutes to 0..59.
int Zt420ClampHours(int hours);
int Zt420ClampMinutes(int minutes);
// The logging interval the main dialog stores: 0 with logging off, else hours * 60 + minutes,
// which must lie in 1..1440 (none otherwise).
std::optional<uint16_t> Zt420LogInterval(bool logging, int hours, int minutes);
// A channel's radio index (0..5) for its stored mode, -1 for any other mode; the mode a radio
// index stands for (no radio: 0, one sample).
int Zt420RadioOfMode(uint8_t mode);
uint8_t Zt420ModeOfRadio(int radio);
// The logging dialog's list item of an input (0..7: ZT652, ZT652T, ZT654, ZT661, ZT663,
// ZT686, ZT946, binary), -1 for a kind the list does not know.
int Zt420LogItemOf(uint8_t kind, uint8_t binary);
// The alarm dialog's list item (0..7: ZT652, ZT652T, ZT654, ZT661, ZT663, ZT663[Pa], ZT686,
// binary), -1 for a kind it does not know (0, 21 and the rest); such an input's list stays
// open to the user's choice.
int Zt420AlarmItemOf(uint32_t kind, bool binary, bool pa_unit);
// Parameters of an alarm sensor type 0..7 (columns of the grid), 0 for another type.
int Zt420AlarmParamCount(int type);
// A threshold edit: "," read as ".", the leading number; none beyond a 32-bit float's range.
std::optional<float> Zt420ParseThreshold(const QString &text);
// A tenths edit (no "," accepted: the number ends there): value × 10 truncated toward zero;
// none outside 0..65535.
std::optional<uint16_t> Zt420ParseTenths(const QString &text);
// The input-type dialog's item (0..8) of an input's three bytes, -1 for an unknown kind; the
// bytes an item stands for (-1 counts as 0, automatic detection).
int Zt420InputTypeItemOf(uint8_t kind, uint8_t binary, uint8_t pa_unit);
void Zt420InputTypeOfItem(int item, uint8_t &kind, uint8_t &binary, uint8_t &pa_unit);

// ---- the logging settings ----

class CDialogZT420LogDataSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 535;
    static constexpr unsigned IDC_LOGGING = 1026, IDC_BLOCK = 1024, IDC_HOURS = 1028,
                              IDC_MINUTES = 1029, IDC_HOURS_SPIN = 1031, IDC_MINUTES_SPIN = 1032;
    static constexpr unsigned IDC_LABEL[VQXC_ZT420_INPUTS] = {2405, 2426, 2408, 2411,
                                                              2414, 2417, 2420, 2423};
    static constexpr unsigned IDC_LIST[VQXC_ZT420_INPUTS] = {2406, 2427, 2409, 2412,
                                                             2415, 2418, 2421, 2424};
    static constexpr unsigned IDC_CONFIG[VQXC_ZT420_INPUTS] = {2407, 2428, 2410, 2413,
                                                               2416, 2419, 2422, 2425};

    explicit CDialogZT420LogDataSettings(QWidget *parent = nullptr);
    ~CDialogZT420LogDataSettings() override;

    QString m_prefix;
    zt420_log_settings_t m_settings{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnLoggingToggled();
    void OnIntervalEdit(bool hours);
    void OnConfigure(int input);
    QLineEdit *hours_ = nullptr, *minutes_ = nullptr;
    QSpinBox *hours_spin_ = nullptr, *minutes_spin_ = nullptr;
    int m_hours = 0, m_minutes = 0;
};

// One page of the logging settings: the input's channel rows and resolutions. The page
// classes below differ in their form and in which channels and resolution bytes they show.
class CDialogZT420LogPage : public vqxw::dialog {
    Q_OBJECT
public:
    enum page_kind { ZT652, ZT652T, ZT654, ZT661, ZT663, ZT686, ZT946, BINARY };
    // The page of a logging-dialog list item (0..7), or null.
    static std::unique_ptr<CDialogZT420LogPage> Make(int item, QWidget *parent);

    zt420_log_settings_input_t m_input{};
    // The binary page's pulse counter can be switched on only on input 8.
    bool m_input8 = false;

    page_kind Kind() const { return kind_; }

protected:
    CDialogZT420LogPage(unsigned idd, page_kind kind, QWidget *parent);
    // The subclass's form is set up: the rows' radio groups and handlers.
    void Bind();
    void OnInitDialog() override;
    void OnOK() override;

private:
    struct row_t {
        unsigned check;
        int channel;
        int modes; // radios: 6, 2 (direction) or 0 (pulse counter)
    };
    const row_t *Rows(int *count) const;
    uint8_t *Resolution(int index);
    int ResolutionCount() const;
    void FollowRow(int row);
    page_kind kind_;
    std::array<QButtonGroup *, 8> groups_{};
    std::array<QButtonGroup *, 8> resolutions_{};
};

#define VQX_ZT420_LOG_PAGE(Name)                                                              \
    class CDialogZT420LogDataSettings##Name : public CDialogZT420LogPage {                     \
    public:                                                                                    \
        explicit CDialogZT420LogDataSettings##Name(QWidget *parent = nullptr);                 \
    };
VQX_ZT420_LOG_PAGE(ZT652)
VQX_ZT420_LOG_PAGE(ZT652T)
VQX_ZT420_LOG_PAGE(ZT654)
VQX_ZT420_LOG_PAGE(ZT661)
VQX_ZT420_LOG_PAGE(ZT663)
VQX_ZT420_LOG_PAGE(ZT686)
VQX_ZT420_LOG_PAGE(ZT946)
VQX_ZT420_LOG_PAGE(Binary)
#undef VQX_ZT420_LOG_PAGE

// ---- the alarms ----

class CDialogZT420AlarmMode : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 546;
    static constexpr unsigned IDC_ENABLED = 2403;

    explicit CDialogZT420AlarmMode(QWidget *parent = nullptr);
    ~CDialogZT420AlarmMode() override;

    // Input n's kind and binary flag, and its Pa-unit flag (n above 7 ignored).
    void SetInputType(int n, uint32_t kind, bool binary);
    void SetPaUnit(int n, bool pa_unit);

    QString m_prefix;
    zt420_alarm_mode_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnEnabledToggled();
    void OnConfigure(int input);
    uint32_t kind_[VQXC_ZT420_INPUTS] = {};
    bool binary_[VQXC_ZT420_INPUTS] = {};
    bool pa_[VQXC_ZT420_INPUTS] = {};
};

class CDialogZT420AlarmInput : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 473;
    // The controls of column n (0..7) in the form's order: heading, low box, low edit, high
    // box, high edit, hysteresis, postponement, external delay, internal delay, latch,
    // internal signaller, external signaller, status alarm.
    enum column_control { HEADING, LOW_ON, LOW, HIGH_ON, HIGH, HYSTERESIS, POSTPONE,
                          EXTERNAL_DELAY, INTERNAL_DELAY, LATCH, INTERNAL, EXTERNAL, STATUS };
    static unsigned ControlId(int column, column_control control);

    explicit CDialogZT420AlarmInput(QWidget *parent = nullptr);
    ~CDialogZT420AlarmInput() override;

    // The sensor type 0..7: the parameter count and the columns' availability.
    void SetType(int type);
    int Type() const { return type_; }
    int Count() const { return count_; }
    bool Available(int column) const { return column >= 0 && column < 8 && available_[column]; }

    zt420_alarm_input_t m_input{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Follow(int column);
    int type_ = 0;
    int count_ = 0;
    bool available_[8] = {true, true, true, true, true, true, true, true};
};

// ---- the input types ----

class CDialogZT420InputType : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 543;
    explicit CDialogZT420InputType(QWidget *parent = nullptr);
    ~CDialogZT420InputType() override;

    QString m_prefix;
    zt420_input_types_t m_types{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
};

// ---- the identity ----

class CDialogZTPanelInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_TYPE = 1813, IDC_SERIAL = 1815, IDC_COMPAT = 1816,
                              IDC_VERSION = 1814, IDC_ADDRESS = 1803;
    ~CDialogZTPanelInfo() override;
    zt_panel_info_form_t m_info;

protected:
    CDialogZTPanelInfo(unsigned idd, QWidget *parent);
    void OnInitDialog() override;

private:
};

class CDialogZT416Info : public CDialogZTPanelInfo {
public:
    static constexpr unsigned IDD = 301;
    explicit CDialogZT416Info(QWidget *parent = nullptr) : CDialogZTPanelInfo(IDD, parent) {}
};

class CDialogZT420Info : public CDialogZTPanelInfo {
public:
    static constexpr unsigned IDD = 544;
    explicit CDialogZT420Info(QWidget *parent = nullptr) : CDialogZTPanelInfo(IDD, parent) {}
};

// ---- the ZT416's alarm signalling ----

// The buzzer's and the relay's mode: off, on with postponement, on without. A record value
// outside 0..2 opens with no choice in its group, and OK is refused until both groups have
// one (the device would be sent 255).
class CDialogZT416AlarmMode : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 302;
    static constexpr unsigned IDC_BUZZER_GROUP = 1997, IDC_RELAY_GROUP = 1998;
    static constexpr unsigned IDC_BUZZER[3] = {1127, 1128, 1131};
    static constexpr unsigned IDC_RELAY[3] = {1129, 1130, 1132};

    explicit CDialogZT416AlarmMode(QWidget *parent = nullptr);
    ~CDialogZT416AlarmMode() override;

    QString m_prefix;
    int m_buzzer = -1, m_relay = -1;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QButtonGroup *buzzer_ = nullptr, *relay_ = nullptr;
    CWndAttr buzzer_bold_, relay_bold_;
};

// The slots of zt420_device.h and zt416_device.h set to these dialogs (the folder's
// registration calls it).
void ModulesSetZT420Dialogs();

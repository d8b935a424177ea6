// The ZT645 and ZT647 panel recorders' small settings dialogs and the information dialog of the
// panel recorders, opened by the device objects of device/zt645_device.h and
// device/zt643_device.h through their slots (set by ModulesSetZT645PanelDialogs):
// - the panel display flags (CDialogZT645DisplayInfo / CDialogZT647DisplayInfo), the default
//   pressure (CDialogZT645PressDefault / CDialogZT647PressDefault), the automatic switch-off
//   time (CDialogZT645SwitchOffTime / CDialogZT647SwitchOffTime), the ZT647's low-battery alarm
//   (CDialogZT647Battery) and power-loss alarm (CDialogZT647PowerInfo);
// - the information of the ZT645 and ZT647 (CDialogZT645Info / CDialogZT647Info) and of the
//   ZT643 and ZT643v3 (CDialogZT643Info, CDialogZT643v3Info), one form of seven label and value
//   pairs.
//
// Each dialog edits the record its device object has read and hands it back after OK; none
// talks to the server. The title is the device's display name, " - " and the form's caption
// (the battery dialog keeps its caption). The values the user types are checked whole before
// they are narrowed to the record's field: a delay of 65537 minutes is refused, not taken as 1.
// Versions in hundredths show their minor part with two digits (105 is "1.05").
//
// The rules are the free functions below, tested without widgets.
//
// Threads: user-interface thread.
#pragma once

#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device/zt643_device.h"
#include "device/zt645_device.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT645DisplayInfo;
class CDialogZT645PressDefault;
class CDialogZT645SwitchOffTime;
class CDialogZT647Battery;
class CDialogZT647PowerInfo;
class CDialogPanelInfo;
} // namespace Ui

// ---- the rules ----

// The leading integer of a text (blanks, a sign, digits; what follows is ignored), the way the
// panels' edits are read: none without digits. Saturates far beyond any field's range.
std::optional<int64_t> PanelLeadingInt(const QString &text);
// "<title> - <caption>", or the caption alone without a title.
QString PanelDialogTitle(const QString &title, const QString &caption);
// A version in hundredths: "<v / 100>.<v mod 100, two digits>".
QString PanelVersionText(uint32_t version);

// The radios of the display record, one per group (control ids), and the record of the radios
// ticked (0: none in the group).
struct zt645_display_choice_t {
    unsigned unit = 0, resolution = 0, field3 = 0, field4 = 0;
};
zt645_display_choice_t Zt645DisplayChoice(const zt645_display_t &record);
zt645_display_t Zt645DisplayFromChoice(const zt645_display_choice_t &choice);

// The default pressure's limits (hPa) and the value stored for an entry (limited to them).
constexpr int kZt645PressureMin = 690, kZt645PressureMax = 1200;
uint16_t Zt645PressureFromEntry(const QString &text);
// What the edit shows when the focus leaves it: the entry limited to the range, or the text as
// it is when it is within.
QString Zt645PressureOnLeave(const QString &text);

// The switch-off time: the picker's time of the stored seconds and the seconds of a picked
// time (at most 251).
constexpr int kZt645SwitchOffMax = 251;
QTime Zt645SwitchOffTime(uint8_t seconds);
uint8_t Zt645SwitchOffSeconds(const QTime &time);

// The power-loss alarm of the radios and the delay's text: none when alarming is on and the
// delay is not a number of 0..60.
constexpr int kZt647PowerDelayMax = 60;
std::optional<zt647_power_alarm_t> Zt647PowerFromEntry(bool on, const QString &delay);

// What the information dialog shows: per row the label's control and text (empty: the form's
// text stays) and the value's control and text.
struct panel_info_row_t {
    unsigned label_id = 0;
    QString label;
    unsigned value_id = 0;
    QString value;
};
std::vector<panel_info_row_t> Zt645InfoRows(const zt645_info_form_t &form);
std::vector<panel_info_row_t> Zt643InfoRows(const zt643_info_form_t &form);
std::vector<panel_info_row_t> Zt643v3InfoRows(const zt643v3_info_form_t &form);

// ---- the dialogs ----

class CDialogZT645DisplayInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 441;
    explicit CDialogZT645DisplayInfo(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645DisplayInfo() override;

    QString m_title;
    zt645_display_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645DisplayInfo> form_;
};

class CDialogZT647DisplayInfo : public CDialogZT645DisplayInfo {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 450;
    explicit CDialogZT647DisplayInfo(QWidget *parent = nullptr)
        : CDialogZT645DisplayInfo(parent, IDD)
    {
    }
};

class CDialogZT645PressDefault : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 143;
    static constexpr unsigned IDC_PRESSURE = 1092;
    explicit CDialogZT645PressDefault(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645PressDefault() override;

    QString m_title;
    zt645_pressure_t m_record{};

    void OnKillFocusPressure();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645PressDefault> form_;
};

class CDialogZT647PressDefault : public CDialogZT645PressDefault {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 451;
    explicit CDialogZT647PressDefault(QWidget *parent = nullptr)
        : CDialogZT645PressDefault(parent, IDD)
    {
    }
};

class CDialogZT645SwitchOffTime : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 141;
    static constexpr unsigned IDC_TIME = 2024;
    explicit CDialogZT645SwitchOffTime(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645SwitchOffTime() override;

    QString m_title;
    zt645_byte_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645SwitchOffTime> form_;
};

class CDialogZT647SwitchOffTime : public CDialogZT645SwitchOffTime {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 452;
    explicit CDialogZT647SwitchOffTime(QWidget *parent = nullptr)
        : CDialogZT645SwitchOffTime(parent, IDD)
    {
    }
};

class CDialogZT647Battery : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 155;
    explicit CDialogZT647Battery(QWidget *parent = nullptr);
    ~CDialogZT647Battery() override;

    QString m_title; // not shown: the dialog keeps its caption
    zt645_byte_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT647Battery> form_;
};

class CDialogZT647PowerInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 156;
    static constexpr unsigned IDC_ON = 1134, IDC_OFF = 1135, IDC_DELAY = 1137;
    explicit CDialogZT647PowerInfo(QWidget *parent = nullptr);
    ~CDialogZT647PowerInfo() override;

    QString m_title;
    zt647_power_alarm_t m_record{};

    void OnAlarmRadio();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT647PowerInfo> form_;
};

// The information form: seven bold labels and their values, filled from the rows.
class CDialogPanelInfo : public vqxw::dialog {
    Q_OBJECT
public:
    CDialogPanelInfo(unsigned template_id, QWidget *parent = nullptr);
    ~CDialogPanelInfo() override;

    QString m_title;
    std::vector<panel_info_row_t> m_rows;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogPanelInfo> form_;
};

class CDialogZT645Info : public CDialogPanelInfo {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 437;
    explicit CDialogZT645Info(QWidget *parent = nullptr, unsigned template_id = IDD)
        : CDialogPanelInfo(template_id, parent)
    {
    }
};

class CDialogZT647Info : public CDialogZT645Info {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 448;
    explicit CDialogZT647Info(QWidget *parent = nullptr) : CDialogZT645Info(parent, IDD) {}
};

// The ZT643's form has no panel serial row.
class CDialogZT643Info : public CDialogPanelInfo {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 479;
    explicit CDialogZT643Info(QWidget *parent = nullptr);
};

class CDialogZT643v3Info : public CDialogPanelInfo {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3158;
    explicit CDialogZT643v3Info(QWidget *parent = nullptr) : CDialogPanelInfo(IDD, parent) {}
};

// Sets the slots of zt645_device.h and zt643_device.h that these dialogs serve.
void ModulesSetZT645PanelDialogs();

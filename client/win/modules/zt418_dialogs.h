// The ZT418 panel controller's dialogs, opened by CDeviceZT418's commands through the slots of
// device/zt416_device.h (set by ModulesSetZT418Dialogs): the measuring track (633), the manual
// output (639), the second display's source (706), the panel information (637), the two-position
// control parameters (635), the regulator parameters (636), the PID terms (640), the set values
// (641) and the default pressure (642). The device object reads the record, fills the form and
// writes after OK; the dialogs never talk to the server. Each caption is "<display name> - <the
// form's caption>".
//
// The rules (parsing, range checks, what goes where in the records) are the free functions
// below, tested without widgets. Every range check runs on the whole typed value before it is
// narrowed to the record's 32 or 16 bits, and a text that is not a number is refused with the
// field's message rather than taken as 0.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "device/zt416_device.h"
#include "records/zt418_record.h"
#include "ui/dialog.h"

class QAbstractButton;
class QLineEdit;

namespace Ui {
class CDialogZT418Canal;
class CDialogZT418CV;
class CDialogZT418Display2;
class CDialogZT418Info;
class CDialogZT418ParamB;
class CDialogZT418ParamT;
class CDialogZT418PID;
class CDialogZT418SPValue;
class CDialogZT418PressDefault;
} // namespace Ui

// ---- the rules ----

// A decimal number typed in an edit, scaled by 10^decimals and truncated toward zero, exactly
// (no binary rounding: "550.01" is 55001 hundredths). Blanks around are ignored, a sign is
// allowed; with comma a "," is read as the decimal point. None for anything else, and for a
// value beyond +-10^15.
std::optional<int64_t> Zt418ParseScaled(const QString &text, int decimals, bool comma);
// The text of a scaled value: "%.01f" of tenths, "%.02f" of hundredths, "%d" of integers
// (printed from the integer: exact for every value).
QString Zt418ScaledText(int64_t value, int decimals);

// The first refused field of a dialog: its control and message; control 0: all accepted.
struct zt418_refusal_t {
    unsigned control = 0;
    unsigned message = 0;
    bool ok() const { return control == 0; }
};

// What the two-position parameters dialog holds: the radio index of each group (-1: none) and
// the edits' texts (set value, offsets h1/h0 and of the second program, alarm thresholds).
struct zt418_param_b_entry_t {
    int input = -1, output = -1, alarms = -1, logic = -1;
    QString set_value, on_offset_1, off_offset_1, on_offset_2, off_offset_2, alarm_low,
        alarm_high;
};
// Checks the entry in the dialog's order and stores the track's values into the record; the
// record keeps the values of the fields before the first refused one.
zt418_refusal_t Zt418StoreParamB(const zt418_param_b_entry_t &entry, int track,
                                 zt418_param_b_t &record);

// The regulator parameters dialog's texts: the six common edits, then the track's two rows
// (track A: alarm_dt and alarm_hyst in tenths; track B: tm_per and tm_pulse, integers).
struct zt418_param_t_entry_t {
    QString tm_open, tm_close, tm_ctlgap, tm_ctlrev, tm_minon, cv_ctlgap, row1, row2;
};
zt418_refusal_t Zt418StoreParamT(const zt418_param_t_entry_t &entry, int track,
                                 zt418_control_t &record);

struct zt418_pid_entry_t {
    QString kp, ti, td, ta;
};
zt418_refusal_t Zt418StorePid(const zt418_pid_entry_t &entry, int track, zt418_control_t &record);

// The two set values in degrees (hundredths in the record, -200.00..550.00).
zt418_refusal_t Zt418StoreSetValues(const QString &first, const QString &second, zt418_sp_t &record);

// The manual output of the track: CV in percent (-100..100) and its lock.
zt418_refusal_t Zt418StoreCv(const QString &text, bool locked, int track, zt418_cv_form_t &form);

// The default pressure the edit's text stands for, limited to 690..1200 hPa; a text that is
// not a whole number stands for 0 (and so 690).
uint16_t Zt418ClampPressure(const QString &text);

// The panel's identification as the information dialog shows it; the values the current-data
// record does not carry stay unknown and show "----".
struct zt418_panel_info_t {
    std::optional<int> serial;
    int type = 0; // 0 ZT418P, 1 ZT418C, 2 temperature controller, 3 ZT418A
    int32_t version = 0; // hundredths
    bool probe_error = false;
    std::optional<int> probe_serial, calibration_month, calibration_year;
};
// From the device's form: the kind byte (12) and the firmware of the identification block.
zt418_panel_info_t Zt418PanelInfo(const zt418_info_form_t &form);
// The information text, every line ended by "\n"; the version "%d.%02d" of hundredths, after
// "A." for type 0 and "B." for type 1.
QString Zt418InfoText(const zt418_panel_info_t &info);

// ---- the dialogs ----

class CDialogZT418Canal : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 633;
    static constexpr unsigned IDC_TRACK_A = 1076, IDC_TRACK_B = 1077;
    explicit CDialogZT418Canal(QWidget *parent = nullptr);
    ~CDialogZT418Canal() override;
    int m_track = 0; // 0 A, 1 B

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418Canal> form_;
};

class CDialogZT418CV : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 639;
    static constexpr unsigned IDC_CV = 1028, IDC_LOCK = 1064;
    explicit CDialogZT418CV(QWidget *parent = nullptr);
    ~CDialogZT418CV() override;
    QString m_prefix;
    zt418_cv_form_t m_form;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418CV> form_;
};

class CDialogZT418Display2 : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 706;
    static constexpr unsigned IDC_SOURCE[5] = {2987, 2988, 2923, 2989, 2990};
    explicit CDialogZT418Display2(QWidget *parent = nullptr);
    ~CDialogZT418Display2() override;
    QString m_prefix;
    uint16_t m_source = 0;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418Display2> form_;
};

class CDialogZT418Info : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 637;
    static constexpr unsigned IDC_TEXT = 1783;
    explicit CDialogZT418Info(QWidget *parent = nullptr);
    ~CDialogZT418Info() override;
    QString m_prefix;
    zt418_panel_info_t m_info;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT418Info> form_;
};

// The regulator dialogs that edit one track's record: the title's prefix, the track (0 A, 1 B)
// and the record, their edits found by control id.
template <class Record> class CDialogZT418Track : public vqxw::dialog {
public:
    CDialogZT418Track(unsigned template_id, QWidget *parent) : vqxw::dialog(template_id, parent) {}
    QString m_prefix;
    int m_track = 0;
    Record m_record{};

protected:
    QLineEdit *Edit(unsigned id) const { return Control<QLineEdit>(id); }
};

class CDialogZT418ParamB : public CDialogZT418Track<zt418_param_b_t> {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 635;
    static constexpr unsigned IDC_INPUT[5] = {1089, 1090, 1091, 1092, 1102};
    static constexpr unsigned IDC_OUTPUT[3] = {1093, 1094, 1095};
    static constexpr unsigned IDC_ALARMS[4] = {1096, 1098, 1097, 1099};
    static constexpr unsigned IDC_LOGIC[2] = {1100, 1101};
    static constexpr unsigned IDC_SET_VALUE = 1007, IDC_ON_1 = 1088, IDC_OFF_1 = 1015,
                              IDC_ON_2 = 1018, IDC_OFF_2 = 1019, IDC_LOW = 1020, IDC_HIGH = 1021;
    static constexpr unsigned IDC_LABEL_ON_1 = 1087, IDC_LABEL_OFF_1 = 1026,
                              IDC_LABEL_ON_2 = 1027, IDC_LABEL_OFF_2 = 1028;
    explicit CDialogZT418ParamB(QWidget *parent = nullptr);
    ~CDialogZT418ParamB() override;
    bool m_difference = true; // whether "Różnica temperatur" may be chosen

    void OnOutputClick(int index);
    void OnAlarmsClick(int index);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QAbstractButton *Button(unsigned id) const;
    int Checked(const unsigned *ids, int count) const;
    std::unique_ptr<Ui::CDialogZT418ParamB> form_;
};

class CDialogZT418ParamT : public CDialogZT418Track<zt418_control_t> {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 636;
    static constexpr unsigned IDC_TM_OPEN = 1030, IDC_TM_CLOSE = 1012, IDC_TM_CTLGAP = 1013,
                              IDC_CV_CTLGAP = 1014, IDC_TM_CTLREV = 1016, IDC_TM_MINON = 1017;
    static constexpr unsigned IDC_ALARM_DT = 1066, IDC_ALARM_HYST = 1068, IDC_TM_PER = 1070,
                              IDC_TM_PULSE = 1072;
    static constexpr unsigned IDC_LABEL_DT = 1064, IDC_LABEL_HYST = 1067, IDC_LABEL_PER = 1069,
                              IDC_LABEL_PULSE = 1071;
    explicit CDialogZT418ParamT(QWidget *parent = nullptr);
    ~CDialogZT418ParamT() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418ParamT> form_;
};

class CDialogZT418PID : public CDialogZT418Track<zt418_control_t> {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 640;
    static constexpr unsigned IDC_KP = 1007, IDC_TI = 1008, IDC_TD = 1009, IDC_TA = 1010;
    explicit CDialogZT418PID(QWidget *parent = nullptr);
    ~CDialogZT418PID() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418PID> form_;
};

class CDialogZT418SPValue : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 641;
    static constexpr unsigned IDC_SP1 = 1007, IDC_SP2 = 1008;
    explicit CDialogZT418SPValue(QWidget *parent = nullptr);
    ~CDialogZT418SPValue() override;
    QString m_prefix;
    zt418_sp_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418SPValue> form_;
};

class CDialogZT418PressDefault : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 642;
    static constexpr unsigned IDC_PRESSURE = 1092;
    static constexpr int kLowest = 690, kHighest = 1200;
    explicit CDialogZT418PressDefault(QWidget *parent = nullptr);
    ~CDialogZT418PressDefault() override;
    QString m_prefix;
    uint16_t m_pressure = 0;

    // The focus-loss rule: a number beyond the limits becomes the limit's text.
    void OnKillFocusPressure();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT418PressDefault> form_;
};

// Sets the ZT418's dialog slots (the folder's registration).
void ModulesSetZT418Dialogs();

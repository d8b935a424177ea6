// The settings dialogs of the ZT645 and ZT647 panel recorders that edit what the recorder logs,
// what its panel shows as history, its alarm thresholds and its GSM modem: each a form
// (zt645_*.ui, objectNames "id<control id>") on vqxw::dialog, the ZT647's twin a subclass of the
// ZT645's with its own template id (the twins behave alike; the ZT647's modem dialog adds the
// backup server, the attempt count and the GPRS permission).
//
// - CDialogZT645LogDataSettings / CDialogZT647LogDataSettings (templates 133 / 449): the logging
//   interval as days, hours and minutes and the flag word of zt645_log_settings_t.
// - CDialogZT645History / CDialogZT647History (template 442): the history record's five flags.
// - CDialogZT645Alarm / CDialogZT647Alarm (445 / 447): the exceedance thresholds in tenths and
//   the signalling postponement.
// - CDialogZT645ModemAlarm / CDialogZT647ModemAlarm (140 / 454): the modem's thresholds,
//   hystereses and repetition time.
// - CDialogZT645ModemInfo / CDialogZT647ModemInfo (453 / 456): the modem settings block
//   (zt645_modem_block.h).
// - CDialogZT645Pin / CDialogZT647Pin (438) and CDialogZT645PAP / CDialogZT647PAP (149 / 455):
//   the write-only SIM PIN and PAP password; the typed text is cleared once taken, never traced.
//
// A value edit that loses the focus is brought into its limits (Zt645Limit); OK brings every
// edit into them as its focus loss would, so a value confirmed with Enter is clamped too.
//
// The openers Run... are what the device objects' slots run (set in modules_register.cpp).
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/zt645_device.h"
#include "modules/zt645_modem_block.h"
#include "ui/dialog.h"

class QLineEdit;
class QSpinBox;

namespace Ui {
class CDialogZT645LogDataSettings;
class CDialogZT645History;
class CDialogZT645Alarm;
class CDialogZT645ModemAlarm;
class CDialogZT645ModemInfo;
class CDialogZT645Pin;
class CDialogZT645PAP;
}

// --- the rules without widgets ---------------------------------------------------------------

// The leading decimal number of a text ("," taken as "."; blanks before it skipped); 0 when
// there is none.
double Zt645ParseNumber(const QString &text);
// A value in tenths: the number times 10 truncated toward zero, kept within 32 bits.
int32_t Zt645ParseTenths(const QString &text);
// "%.01f" of tenths.
QString Zt645TenthsText(int32_t tenths);
// The leading whole number of a text (no comma replacement); 0 when there is none; kept within
// 64 bits.
int64_t Zt645ParseWhole(const QString &text);

// The limits of one edit: the value above max becomes max_text, below min min_text.
struct zt645_limit_t {
    unsigned id;
    double min, max;
};
// The limits of an edit of the threshold dialogs (thresholds, hystereses, postponement, hours),
// or null.
const zt645_limit_t *Zt645Limit(unsigned id);
// The edit's text after its focus loss: the text unchanged while within the limits, else the
// limit ("%.01f", or "%d" for the whole-number edits).
QString Zt645Limited(const zt645_limit_t &limit, const QString &text);
// The repetition minutes rounded: 1..9 to 10, else down to a multiple of ten, within 0..50.
int Zt645RoundMinutes(int64_t minutes);

// The logging interval split into days, hours and minutes, and joined again.
struct zt645_interval_parts_t {
    int days = 0, hours = 0, minutes = 0;
};
zt645_interval_parts_t Zt645SplitInterval(uint16_t interval);
constexpr int64_t kZt645IntervalMax = 64799;

// A PIN as typed: 0 with the number, or the string id of the refusal (not four digits; a
// leading zero, which a 32-bit number would lose).
unsigned Zt645CheckPin(const QString &text, uint32_t *pin);
// An SMS number (leading blanks removed): "+" and digits, "+" only first, at most 16.
bool Zt645SmsNumberValid(const QString &text);

// --- the dialogs -----------------------------------------------------------------------------

class CDialogZT645LogDataSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 133;
    static constexpr unsigned IDC_LOG = 1026, IDC_DAYS = 1027, IDC_HOURS = 1028,
                              IDC_MINUTES = 1029, IDC_T1 = 1009, IDC_RH = 1008, IDC_DEW = 1049,
                              IDC_T2 = 1047, IDC_PRESSURE = 1007, IDC_VAPOUR = 1013,
                              IDC_RANGE_AUTO = 1010, IDC_RANGE_85 = 1011, IDC_RANGE_550 = 1012,
                              IDC_RES_AUTO = 1021, IDC_RES_01 = 1022, IDC_RES_001 = 1023,
                              IDC_OVERWRITE = 1024;

    explicit CDialogZT645LogDataSettings(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645LogDataSettings() override;

    QString m_name;
    zt645_log_settings_t m_record{};
    int32_t m_version = 0;
    int m_days = 0, m_hours = 0, m_minutes = 0;

    // The edit's change and focus-loss rules (0: days, 1: hours, 2: minutes).
    void OnIntervalChange(int which);
    void OnIntervalKillFocus(int which);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    virtual unsigned IntervalMessage() const;

private:
    void EnableInterval();
    void EnableDerived();
    QLineEdit *IntervalEdit(int which) const;

    std::unique_ptr<Ui::CDialogZT645LogDataSettings> form_;
    QSpinBox *spins_[3] = {};
};

class CDialogZT647LogDataSettings : public CDialogZT645LogDataSettings {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 449;
    explicit CDialogZT647LogDataSettings(QWidget *parent = nullptr)
        : CDialogZT645LogDataSettings(parent, IDD)
    {
    }

protected:
    unsigned IntervalMessage() const override;
};

class CDialogZT645History : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 442;
    static constexpr unsigned IDC_AUTOMATIC = 1121, IDC_T1 = 1046, IDC_T2 = 1047, IDC_RH = 1008,
                              IDC_PRESSURE = 1007;

    explicit CDialogZT645History(QWidget *parent = nullptr);
    ~CDialogZT645History() override;

    QString m_name;
    zt645_history_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void EnableChannels();
    std::unique_ptr<Ui::CDialogZT645History> form_;
};

class CDialogZT647History : public CDialogZT645History {
    Q_OBJECT
public:
    using CDialogZT645History::CDialogZT645History;
};

// The threshold edits and check boxes of both threshold dialogs, in the records' order (low
// T1, high T1, low T2, high T2, low RH, high RH, low P, high P).
extern const unsigned kZt645ThresholdEdits[8];
extern const unsigned kZt645ThresholdChecks[8];
extern const unsigned kZt645HysteresisEdits[4];

class CDialogZT645Alarm : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 445;
    static constexpr unsigned IDC_DELAY = 1029;

    explicit CDialogZT645Alarm(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645Alarm() override;

    QString m_name;
    zt645_alarm_t m_record{};

    // What leaving an edit does (its limits).
    void OnKillFocus(unsigned id);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645Alarm> form_;
};

class CDialogZT647Alarm : public CDialogZT645Alarm {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 447;
    explicit CDialogZT647Alarm(QWidget *parent = nullptr) : CDialogZT645Alarm(parent, IDD) {}
};

class CDialogZT645ModemAlarm : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 140;
    static constexpr unsigned IDC_HOURS = 1028, IDC_MINUTES = 1029;

    explicit CDialogZT645ModemAlarm(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645ModemAlarm() override;

    QString m_name;
    zt645_modem_alarm_t m_record{};

    void OnKillFocus(unsigned id);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT645ModemAlarm> form_;
};

class CDialogZT647ModemAlarm : public CDialogZT645ModemAlarm {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 454;
    explicit CDialogZT647ModemAlarm(QWidget *parent = nullptr) : CDialogZT645ModemAlarm(parent, IDD)
    {
    }
};

class CDialogZT645ModemInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 453;
    static constexpr unsigned IDC_NETWORK = 1060, IDC_SMS = 1059, IDC_MODEM = 1057,
                              IDC_MEMORY = 1056, IDC_BOTH = 1058, IDC_UDP = 1062, IDC_TCP = 1061,
                              IDC_CONTINUOUS = 1064, IDC_DISCONNECTED = 1063, IDC_IP = 1065,
                              IDC_PORT = 1071, IDC_APN = 1072, IDC_LOGIN = 1073,
                              IDC_STATION = 1066, IDC_GPRS = 1138, IDC_GPRS_NOTE = 1139,
                              IDC_BACKUP_ON = 1140, IDC_BACKUP_IP = 1076, IDC_BACKUP_PORT = 1077,
                              IDC_ATTEMPTS = 1142;
    static constexpr unsigned kSmsEdits[kZt647SmsCount] = {1067, 1068, 1069, 1070, 1074, 1075};
    static constexpr int32_t kBackupVersion = 208;

    explicit CDialogZT645ModemInfo(QWidget *parent = nullptr, unsigned template_id = IDD,
                                   bool zt647 = false);
    ~CDialogZT645ModemInfo() override;

    QString m_name;
    zt645_modem_fields_t m_fields;
    int32_t m_version = 0; // ZT647

    void OnTextKillFocus(unsigned id);
    void OnGprsClicked();
    void OnBackupClicked();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    bool Refuse(unsigned message, unsigned focus);
    bool zt647_;
    std::unique_ptr<Ui::CDialogZT645ModemInfo> form_;
};

class CDialogZT647ModemInfo : public CDialogZT645ModemInfo {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 456;
    explicit CDialogZT647ModemInfo(QWidget *parent = nullptr)
        : CDialogZT645ModemInfo(parent, IDD, true)
    {
    }
};

class CDialogZT645Pin : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 438;
    static constexpr unsigned IDC_PIN = 1109;

    explicit CDialogZT645Pin(QWidget *parent = nullptr);
    ~CDialogZT645Pin() override;

    uint32_t m_pin = 0;
    QString m_name;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogZT645Pin> form_;
};

class CDialogZT647Pin : public CDialogZT645Pin {
    Q_OBJECT
public:
    using CDialogZT645Pin::CDialogZT645Pin;
};

class CDialogZT645PAP : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 149;
    static constexpr unsigned IDC_PASSWORD = 1114;
    static constexpr int kWidth = 33;

    explicit CDialogZT645PAP(QWidget *parent = nullptr, unsigned template_id = IDD);
    ~CDialogZT645PAP() override;

    QString m_name;
    // The 33 bytes of the record (its two texts and its byte, in wire order).
    zt645_pap_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogZT645PAP> form_;
};

class CDialogZT647PAP : public CDialogZT645PAP {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 455;
    explicit CDialogZT647PAP(QWidget *parent = nullptr) : CDialogZT645PAP(parent, IDD) {}
};

// The PAP text as the 33 bytes of the record: the text followed by spaces, over the user, the
// password and the byte in that order.
void Zt645StorePap(const QString &text, zt645_pap_t *record);

// --- the openers the device objects' slots run ---------------------------------------------

bool RunZT645LogSettingsDialog(QWidget *parent, panel_settings_form_t<zt645_log_settings_t> &f);
bool RunZT647LogSettingsDialog(QWidget *parent, panel_settings_form_t<zt645_log_settings_t> &f);
bool RunZT645HistoryDialog(QWidget *parent, panel_settings_form_t<zt645_history_t> &f);
bool RunZT647HistoryDialog(QWidget *parent, panel_settings_form_t<zt645_history_t> &f);
bool RunZT645AlarmDialog(QWidget *parent, panel_settings_form_t<zt645_alarm_t> &f);
bool RunZT647AlarmDialog(QWidget *parent, panel_settings_form_t<zt645_alarm_t> &f);
bool RunZT645ModemAlarmDialog(QWidget *parent, panel_settings_form_t<zt645_modem_alarm_t> &f);
bool RunZT647ModemAlarmDialog(QWidget *parent, panel_settings_form_t<zt645_modem_alarm_t> &f);
bool RunZT645ModemDialog(QWidget *parent, panel_block_form_t &f);
bool RunZT647ModemDialog(QWidget *parent, panel_block_form_t &f);
bool RunZT645PinDialog(QWidget *parent, panel_settings_form_t<zt645_pin_t> &f);
bool RunZT647PinDialog(QWidget *parent, panel_settings_form_t<zt645_pin_t> &f);
bool RunZT645PapDialog(QWidget *parent, panel_settings_form_t<zt645_pap_t> &f);
bool RunZT647PapDialog(QWidget *parent, panel_settings_form_t<zt645_pap_t> &f);

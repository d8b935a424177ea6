// The ZT633's logging setting (CDialogZT633Settings, opened by CDeviceZT633 through the slot of
// device/k480_device.h) and the logging settings of the ZT643 and ZT643v3 panel recorders
// (CDialogZT643LogDataSettings, CDialogZT643v3LogDataSettings, through the slots of
// device/zt643_device.h); ModulesSetZT643Dialogs sets the slots. Their information dialogs are
// those of zt645_panel_dialogs.h.
//
// The logging interval is edited as days, hours and minutes, each an edit with its up-down;
// every change limits the edit to its range at once, and leaving it writes "0" into an empty or
// non-numeric edit. OK refuses an interval out of the model's range (ZT643 1..2390 minutes,
// ZT643v3 1..64799) while logging is ticked and writes 0 while it is not. The ZT643v3's flag
// word is rebuilt from its controls, its unused bits cleared. A group's radios are one choice:
// a record with both a fixed and the automatic resolution (or range) shows the automatic one.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/k480_device.h"
#include "device/zt643_device.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT633Settings;
class CDialogZT643LogDataSettings;
} // namespace Ui

// ---- the rules ----

struct panel_interval_parts_t {
    int days = 0, hours = 0, minutes = 0;
};
panel_interval_parts_t PanelIntervalParts(int minutes);
int PanelIntervalMinutes(const panel_interval_parts_t &parts);
// An interval edit's text after a change (leaving false) or when the focus leaves it: within
// 0..max; leaving, a value of 0, a text without a number or an empty one becomes "0". The text
// itself when nothing is to change.
QString PanelIntervalEditText(const QString &text, int max, bool leaving);

// The ZT643v3's flag controls (ticked) of a flag word, and the flag word of the controls.
struct zt643v3_flag_controls_t {
    bool t_logged = false, rh_logged = false, overwrite = false;
    unsigned range = 0;      // 1010 Auto, 1011 -40...+85, 1012 -200...+550
    unsigned resolution = 0; // 1021 Auto, 1022 0.1, 1023 0.01
};
zt643v3_flag_controls_t Zt643v3FlagControls(uint16_t flags);
uint16_t Zt643v3Flags(const zt643v3_flag_controls_t &controls);

constexpr int kZt643IntervalMax = 2390;
constexpr int kZt643v3IntervalMax = 64799;

// ---- the dialogs ----

class CDialogZT633Settings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4618;
    static constexpr unsigned IDC_LOGGING = 1363;
    explicit CDialogZT633Settings(QWidget *parent = nullptr);
    ~CDialogZT633Settings() override;

    QString m_title;
    bool m_logging_on = false;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT633Settings> form_;
};

class CDialogZT643LogDataSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 481;
    static constexpr unsigned IDC_LOGGING = 1026;
    static constexpr unsigned IDC_DAYS = 1027, IDC_HOURS = 1028, IDC_MINUTES = 1029;
    explicit CDialogZT643LogDataSettings(QWidget *parent = nullptr);
    ~CDialogZT643LogDataSettings() override;

    QString m_title;
    uint16_t m_interval = 0;

    void OnLoggingClicked();
    void OnIntervalChange(unsigned edit, bool leaving);

protected:
    CDialogZT643LogDataSettings(unsigned template_id, int max_days, QWidget *parent);
    void OnInitDialog() override;
    void OnOK() override;
    // The interval of the edits, or none (the message shown) when it is out of range.
    bool TakeInterval(int max, unsigned message, uint16_t *interval);
    std::unique_ptr<Ui::CDialogZT643LogDataSettings> form_;

private:
    int max_days_;
};

class CDialogZT643v3LogDataSettings : public CDialogZT643LogDataSettings {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3157;
    explicit CDialogZT643v3LogDataSettings(QWidget *parent = nullptr);

    zt645_log_settings_t m_record{};
    int m_days = 0, m_hours = 0, m_minutes = 0;

protected:
    void OnInitDialog() override;
    void OnOK() override;
};

// Sets the slots of k480_device.h and zt643_device.h that these dialogs serve.
void ModulesSetZT643Dialogs();

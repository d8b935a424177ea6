// CDialogZT516Settings: a radio logger's configuration (form 618): its name, the alarm
// thresholds of its temperature or of its 0-10 V input (shown and read through the input's
// scale), of its humidity, its measurement period (seconds, or minutes for the loggers whose
// version counts it so) and the lock of the bad-battery signal. The caller fills the members
// from the logger's entry and settings record before DoModal and reads them back after IDOK.
//
// Zt516RunSettings is the whole command of the selected logger: the settings read (function 1),
// the name from the entry or read (function 16), the dialog, then on OK the name written
// (function 17) and, only when that succeeded, the settings (function 2).
//
// User-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "records/radio_logger_records.h"
#include "ui/dialog.h"

class CDeviceZT516;

// What the dialog shows and reads, without its widgets: the logger's kind, the texts of the
// four thresholds and of the period, the lock and the name.
struct zt516_settings_form_t {
    bool has_humidity = false;
    bool has_temperature = false;
    bool has_input = false;
    bool external_probe = false;
    bool minutes = false;
    QString min, max, rh_min, rh_max, period;
    bool battery_lock = false;
    QString name;
};
// The texts of a settings record (the thresholds through the input's scale for an input
// logger); the fields the logger does not have stay empty.
void Zt516LoadSettingsForm(const vqxc_zt516_settings_t &settings, zt516_settings_form_t *form);
// The first field refused: its control id and message; control 0 when all passed.
struct zt516_settings_refusal_t {
    unsigned control = 0;
    unsigned message = 0;
};
// The form's values written over a copy of the record read (the bytes the form does not own
// kept); *settings and *name change only when nothing is refused.
zt516_settings_refusal_t Zt516StoreSettingsForm(const zt516_settings_form_t &form,
                                               vqxc_zt516_settings_t *settings, QString *name);

namespace Ui {
class CDialogZT516Settings;
}

class CDialogZT516Settings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 618;
    static constexpr unsigned IDC_NAME_GROUP = 2328;
    static constexpr unsigned IDC_NAME_LEFT = 2329;
    static constexpr unsigned IDC_NAME = 2330;
    static constexpr unsigned IDC_THRESHOLDS = 3619;
    static constexpr unsigned IDC_MIN = 1820;
    static constexpr unsigned IDC_MAX = 1821;
    static constexpr unsigned IDC_MIN_UNIT = 2336;
    static constexpr unsigned IDC_MAX_UNIT = 2337;
    static constexpr unsigned IDC_RH_MIN = 1822;
    static constexpr unsigned IDC_RH_MAX = 1823;
    static constexpr unsigned IDC_PERIOD_TEXT = 3089;
    static constexpr unsigned IDC_PERIOD = 1824;
    static constexpr unsigned IDC_BATTERY_LOCK = 3623;
    // The name's limits: characters, and bytes of its UTF-8 form (the name record's field).
    static constexpr int kNameLimitInput = 235;
    static constexpr int kNameLimit = 245;
    static constexpr int kNameBytes = VQXC_ZT516_NAME_SIZE - 1;

    explicit CDialogZT516Settings(QWidget *parent = nullptr);
    ~CDialogZT516Settings() override;

    bool m_hasHumidity = false;
    bool m_hasTemperature = false;
    bool m_hasInput = false;
    bool m_externalProbe = false;
    uint16_t m_address = 0;
    bool m_minutesMode = false;
    QString m_name;
    int m_nameLimit = kNameLimit;
    QString m_deviceName;
    vqxc_zt516_settings_t m_settings{};

    // EN_CHANGE of the name: the text kept within its limits, the counter of what is left.
    void OnNameChange();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // The logger's kind from the members.
    zt516_settings_form_t Form() const;
    std::unique_ptr<Ui::CDialogZT516Settings> form_;
};

// The longest head of a name within the character limit and the bytes of the name record's
// field (its UTF-8 form), cut between characters.
QString Zt516FitName(const QString &text, int characters);

// The configuration command of the selected logger: the result of the settings write (0 when
// cancelled, refused or a request failed).
int Zt516RunSettings(CDeviceZT516 &device);

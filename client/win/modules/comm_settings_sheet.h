// The communication settings sheet most device models share (CDialogDeviceSettingsComm): the
// "Podstawowe" page with the logging memory's background reading, the storing of a manual read
// and the clock synchronisation (each also "as the server's global setting"), and, for the
// models whose polling period can be set, the "Zaawansowane" page with the period. The device
// object (CDeviceGeneric::EditCommSettings) reads the settings (function 100), maps the device's
// -1 to the groups' last index, runs the sheet through device_comm_settings_dialog and writes
// what OK left (function 101).
//
// The user-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "device/device_generic.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogDeviceSettingsCommGeneral;
class CDialogDeviceSettingsCommAdvanced;
}

// The polling period range of the "Zaawansowane" page, in ms (0: the device's default).
constexpr uint32_t DEVICE_COMM_PERIOD_MIN = 100;
constexpr uint32_t DEVICE_COMM_PERIOD_MAX = 60000;

// The period the page takes: 0 with "Domyślny okres odpytywania" ticked, else the typed whole
// number within 100..60000 (checked on the full number: nothing wraps); nullopt: refused.
std::optional<uint32_t> DeviceCommPeriodOf(bool default_ticked, const QString &text);

class CDialogDeviceSettingsCommGeneral : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 188;
    // The first radio of each group (the others follow in index order, the clock's "według
    // głosowania" 1136 third, "zgodnie z globalnymi ustawieniami serwera" 1135 last).
    static constexpr unsigned IDC_LOG_READ = 1127;
    static constexpr unsigned IDC_LOG_ARCHIVE = 1130;
    static constexpr unsigned IDC_CLOCK_OFF = 1133;
    static constexpr unsigned IDC_CLOCK_PC = 1134;
    static constexpr unsigned IDC_CLOCK_SERVER = 1135;
    static constexpr unsigned IDC_CLOCK_VOTE = 1136;

    explicit CDialogDeviceSettingsCommGeneral(QWidget *parent = nullptr);
    ~CDialogDeviceSettingsCommGeneral() override;

    // Indices of the groups: 0, 1, 2 (the clock 0..3, 3 the server's setting).
    int m_log_read = 0;
    int m_log_archive = 0;
    int m_sync_clock = 0;
    // Cleared: both logging groups follow the server's setting and cannot be changed.
    bool m_enabled = true;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    // The radio of a group's index (the clock's in its own order), the index of the ticked
    // one (-1: none).
    static unsigned ClockId(int index);
    int Ticked(unsigned first, int count, bool clock) const;

    std::unique_ptr<Ui::CDialogDeviceSettingsCommGeneral> form_;
};

class CDialogDeviceSettingsCommAdvanced : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 199;
    static constexpr unsigned IDC_DEFAULT = 2805;
    static constexpr unsigned IDC_PERIOD = 1821;

    explicit CDialogDeviceSettingsCommAdvanced(QWidget *parent = nullptr);
    ~CDialogDeviceSettingsCommAdvanced() override;

    uint32_t m_period = 0;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void Enable();

    std::unique_ptr<Ui::CDialogDeviceSettingsCommAdvanced> form_;
};

class CDialogDeviceSettingsComm : public vqxw::property_sheet {
    Q_OBJECT
public:
    // The sheet is named by its caption's string.
    static constexpr unsigned IDD = 1405;

    // The pages made from the form's values (the second only when the form asks for it).
    explicit CDialogDeviceSettingsComm(const device_comm_settings_form_t &form,
                                       QWidget *parent = nullptr);
    ~CDialogDeviceSettingsComm() override;

    CDialogDeviceSettingsCommGeneral *General() const { return general_; }
    CDialogDeviceSettingsCommAdvanced *Advanced() const { return advanced_; }
    // What OK left, into the form.
    void TakeResult(device_comm_settings_form_t &form) const;

private:
    CDialogDeviceSettingsCommGeneral *general_ = nullptr;
    CDialogDeviceSettingsCommAdvanced *advanced_ = nullptr;
};

// The opener of device_comm_settings_dialog: true on OK, the form holding the edited values.
bool RunDeviceCommSettingsSheet(QWidget *parent, device_comm_settings_form_t &form);

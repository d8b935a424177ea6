// CDialogZT620DSettings: the settings sheet of a ZT620D humidification controller (command
// "Ustawienia" of its device object, reached through the slot zt620d_settings_sheet of
// climate_sheets.h). Its pages, always all three: "Wilgotność" (manual or automatic
// humidification, the manual output, the switch-on and switch-off humidities), "Alarmy" (the
// thresholds and alarm times) and "Konfiguracja" (logging period, the output's limits, voltage
// range and duty-cycle period, the temperature probes fitted).
//
// The sheet edits a copy of the record: Fill before the run, Store after OK. `control_mode`
// and `t_config` are rebuilt from the pages (their unshown bits written as 0); every other
// field the sheet does not show passes through. A range radio pair shown with a stored value
// other than 0 or 1 selects neither radio and, left so, gives that value back. The caption is
// the device's display name, " - " and "Ustawienia".
//
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>

#include "climate/zt620_fields.h"
#include "climate/climate_page.h"
#include "ui/property_sheet.h"

class CDeviceGeneric;

namespace Ui {
class CDialogZT620DSettingsRH;
class CDialogZT620DSettingsAlarms;
class CDialogZT620DSettingsSetup;
} // namespace Ui

class CDialogZT620DSettingsRH : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 498;
    static constexpr unsigned IDC_MANUAL = 2362, IDC_AUTOMATIC = 2363;
    explicit CDialogZT620DSettingsRH(QWidget *parent = nullptr);
    ~CDialogZT620DSettingsRH() override;

private:
    std::unique_ptr<Ui::CDialogZT620DSettingsRH> form_;
};

class CDialogZT620DSettingsAlarms : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 499;
    explicit CDialogZT620DSettingsAlarms(QWidget *parent = nullptr);
    ~CDialogZT620DSettingsAlarms() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT620DSettingsAlarms> form_;
};

class CDialogZT620DSettingsSetup : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 500;
    static constexpr unsigned IDC_RANGE_0_10 = 1247, IDC_RANGE_2_10 = 1248;
    explicit CDialogZT620DSettingsSetup(QWidget *parent = nullptr);
    ~CDialogZT620DSettingsSetup() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT620DSettingsSetup> form_;
};

class CDialogZT620DSettings : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1488; // the caption's string
    // protocol: the controller's protocol version (current data).
    explicit CDialogZT620DSettings(uint8_t protocol, QWidget *parent = nullptr);
    ~CDialogZT620DSettings() override;

    void Fill(const zt620d_settings_t &record);
    void Store(zt620d_settings_t &record);

    uint8_t Protocol() const { return protocol_; }

private:
    uint8_t protocol_;
    CDialogZT620DSettingsRH *rh_;
    CDialogZT620DSettingsAlarms *alarms_;
    CDialogZT620DSettingsSetup *setup_;
};

// The run of the slot zt620d_settings_sheet: true after OK, the record then holding the edits.
bool Zt620dRunSettingsSheet(CDeviceGeneric &device, zt620d_settings_t &record, uint8_t protocol);

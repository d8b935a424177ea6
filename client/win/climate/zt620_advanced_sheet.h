// CDialogZT620SettingsAdvanced: the advanced settings sheet of a ZT620A controller (command
// "Ustawienia zaawansowane" of its device object, reached through the slot zt620_advanced_sheet
// of climate_sheets.h): the operating mode of each output and its manual level, the outputs'
// working ranges, the alarm deviations and times, and, for the current record layouts, the
// regulation (PID) parameters and the air handling; records of layout version 1 get the pages
// of zt620_advanced_old_pages.h instead of the last two.
//
// The sheet edits a copy of the record: Fill puts the record's fields into the pages' controls
// before the run, Store copies them back after OK in the pages' order (mode, range, alarms,
// then the version-1 pages or regulation and air) and always sets bit 7 of `control_mode`;
// bits no page owns and bytes no page shows are written back as read. The caption is the
// device's display name, " - " and "Ustawienia zaawansowane".
//
// Everything here runs on the user-interface thread.
#pragma once

#include <QString>

#include <memory>

#include "climate/zt620_fields.h"
#include "climate/climate_page.h"
#include "ui/property_sheet.h"

class CDeviceGeneric;
class CDialogZT620SettingsAirOld;
class CDialogZT620SettingsRHOld;
class CDialogZT620SettingsTOld;
class CDialogZT620SettingsCO2Old;

namespace Ui {
class CDialogZT620SettingsMode;
class CDialogZT620SettingsRange;
class CDialogZT620SettingsAlarm;
class CDialogZT620SettingsReg;
class CDialogZT620SettingsAir;
} // namespace Ui

// "Tryb pracy": per output a manual/automatic radio pair and the manual level.
class CDialogZT620SettingsMode : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 114;
    explicit CDialogZT620SettingsMode(unsigned record_version, QWidget *parent = nullptr);
    ~CDialogZT620SettingsMode() override;

    void Fill(const zt620a_settings_t &record);
    // Sets or clears the page's bits in mode and stores the manual levels.
    void Store(zt620a_settings_t &record, uint32_t &mode);

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    unsigned version_;
    std::unique_ptr<Ui::CDialogZT620SettingsMode> form_;
};

// "Zakres wyjść": the minimum and maximum of each output.
class CDialogZT620SettingsRange : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 189;
    explicit CDialogZT620SettingsRange(unsigned record_version, QWidget *parent = nullptr);
    ~CDialogZT620SettingsRange() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    unsigned version_;
    std::unique_ptr<Ui::CDialogZT620SettingsRange> form_;
};

// "Alarmy": the alarm deviations and the alarm times.
class CDialogZT620SettingsAlarm : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 108;
    explicit CDialogZT620SettingsAlarm(QWidget *parent = nullptr);
    ~CDialogZT620SettingsAlarm() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT620SettingsAlarm> form_;
};

// "Regulacja": the PID parameters of the current layouts and their defaults. A record of
// version 2 keeps a regulation block of its own layout: for it the page shows the block as the
// current layout reads it, read-only (no defaults), and the block is written back as read.
class CDialogZT620SettingsReg : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 109;
    static constexpr unsigned IDC_DEFAULTS = 2234;
    static constexpr unsigned IDC_THR_TIME = 2093;
    explicit CDialogZT620SettingsReg(unsigned record_version, QWidget *parent = nullptr);
    ~CDialogZT620SettingsReg() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

protected:
    void OnInitDialog() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    bool Editable() const { return version_ != 2; }
    void OnDefaults();
    unsigned version_;
    std::unique_ptr<Ui::CDialogZT620SettingsReg> form_;
};

// "Powietrze": fresh air, the pre-heater and the air-conditioning protections.
class CDialogZT620SettingsAir : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 124;
    static constexpr unsigned IDC_ONLY_WITHIN = 1843;
    explicit CDialogZT620SettingsAir(unsigned record_version, QWidget *parent = nullptr);
    ~CDialogZT620SettingsAir() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record, uint32_t &mode);

protected:
    void OnInitDialog() override;
    bool Check() override;

private:
    void UpdateEnabling();
    unsigned version_;
    bool preheater_ = false, precooler_ = false, freon_ = false;
    std::unique_ptr<Ui::CDialogZT620SettingsAir> form_;
};

class CDialogZT620SettingsAdvanced : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1486; // the caption's string
    explicit CDialogZT620SettingsAdvanced(unsigned record_version, QWidget *parent = nullptr);
    ~CDialogZT620SettingsAdvanced() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

    unsigned RecordVersion() const { return version_; }

private:
    unsigned version_;
    CDialogZT620SettingsMode *mode_;
    CDialogZT620SettingsRange *range_;
    CDialogZT620SettingsAlarm *alarm_;
    CDialogZT620SettingsAirOld *air_old_ = nullptr;
    CDialogZT620SettingsRHOld *rh_old_ = nullptr;
    CDialogZT620SettingsTOld *t_old_ = nullptr;
    CDialogZT620SettingsCO2Old *co2_old_ = nullptr;
    CDialogZT620SettingsAir *air_ = nullptr;
    CDialogZT620SettingsReg *reg_ = nullptr;
};

// The run of the slot zt620_advanced_sheet: the sheet for the device's record, filled, run
// from its first page and, on OK, stored into the record; true after OK.
bool Zt620RunAdvancedSheet(CDeviceGeneric &device, zt620a_settings_t &record);

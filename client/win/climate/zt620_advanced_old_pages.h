// The pages of the ZT620 advanced settings sheet (zt620_advanced_sheet.h) for records of layout
// version 1, shown after "Tryb pracy", "Zakres wyjść" and "Alarmy" instead of "Powietrze" and
// "Regulacja": the older air page and the humidity, temperature and CO2 regulators with their
// P, I, D and td parameters. The sheet fills and stores them as it does its other pages; the
// air page's pre-heater box is stored after "Tryb pracy", so it decides bit 21 of
// `control_mode`.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>

#include "climate/zt620_fields.h"
#include "climate/climate_page.h"

namespace Ui {
class CDialogZT620SettingsAirOld;
class CDialogZT620SettingsRHOld;
class CDialogZT620SettingsTOld;
class CDialogZT620SettingsCO2Old;
} // namespace Ui

class CDialogZT620SettingsAirOld : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 462;
    static constexpr unsigned IDC_PREHEATER = 1842;
    explicit CDialogZT620SettingsAirOld(QWidget *parent = nullptr);
    ~CDialogZT620SettingsAirOld() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record, uint32_t &mode);

protected:
    void OnInitDialog() override;
    bool Check() override;

private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT620SettingsAirOld> form_;
};

class CDialogZT620SettingsRHOld : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 122;
    explicit CDialogZT620SettingsRHOld(QWidget *parent = nullptr);
    ~CDialogZT620SettingsRHOld() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

private:
    std::unique_ptr<Ui::CDialogZT620SettingsRHOld> form_;
};

class CDialogZT620SettingsTOld : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 123;
    explicit CDialogZT620SettingsTOld(QWidget *parent = nullptr);
    ~CDialogZT620SettingsTOld() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

private:
    std::unique_ptr<Ui::CDialogZT620SettingsTOld> form_;
};

class CDialogZT620SettingsCO2Old : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 464;
    static constexpr unsigned IDC_P = 1234; // the group's first edit
    explicit CDialogZT620SettingsCO2Old(QWidget *parent = nullptr);
    ~CDialogZT620SettingsCO2Old() override;

    void Fill(const zt620a_settings_t &record);
    void Store(zt620a_settings_t &record);

private:
    std::unique_ptr<Ui::CDialogZT620SettingsCO2Old> form_;
};

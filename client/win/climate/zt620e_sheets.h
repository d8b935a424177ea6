// The two sheets of a ZT620E chamber controller's settings record, reached through the slots
// zt620e_settings_sheet and zt620e_pid_sheet of climate_sheets.h (commands "Ustawienia" and
// "Nastawy PID" of its device object).
//
// CDialogZT620ESettings, caption "Ustawienia", always all seven pages: "Ogólne" (phase, logging
// period, set values), "RH", "T", "Nawilżacz", "Wymiennik" (manual or automatic control, manual
// outputs, circuits, automatic parameters), "Konfiguracja sprzętowa" (exchanger type, drying
// valve, the "Pomiar CO2" relay, PWM periods) and "Wyjścia analogowe" (five outputs: function,
// voltage range, working range and backlash). CDialogZT620ESettingsPID, caption "Nastawy PID":
// the regulators of temperature, humidity and the humidifier's heating.
//
// Each sheet edits a copy of the record: Fill before the run, Store after OK; a sheet writes
// only its own fields, every other byte passes through. `control_mode` and `circuits` are
// rebuilt from their controls (their unshown bits written as 0), `hw_config` keeps its other
// bits. A radio group shown with a stored value it has no button for selects none and, left
// so, gives that value back; so does an output's function list. The two reversal times are kept
// in tenths of a second in the record and edited in whole seconds; left unchanged, the stored
// tenths stay as they were; they are edited up to 6553 s, what the word holds. The window title
// is the caption alone.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>

#include "climate/climate_page.h"
#include "zt620/zt620e.h"

class CDeviceGeneric;

namespace Ui {
class CDialogZT620ESettings1;
class CDialogZT620ESettings3;
class CDialogZT620ESettings2;
class CDialogZT620ESettings4;
class CDialogZT620ESettingsCooler;
class CDialogZT620ESettingsHardware;
class CDialogZT620ESettingsVout;
class CDialogZT620ESettingsPIDTemp;
class CDialogZT620ESettingsPIDRh;
class CDialogZT620ESettingsPIDWh;
} // namespace Ui

class CDialogZT620ESettings1 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 103;
    explicit CDialogZT620ESettings1(QWidget *parent = nullptr);
    ~CDialogZT620ESettings1() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettings1> form_;
};

class CDialogZT620ESettings3 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 105;
    explicit CDialogZT620ESettings3(QWidget *parent = nullptr);
    ~CDialogZT620ESettings3() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettings3> form_;
};

class CDialogZT620ESettings2 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 104;
    explicit CDialogZT620ESettings2(QWidget *parent = nullptr);
    ~CDialogZT620ESettings2() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettings2> form_;
};

class CDialogZT620ESettings4 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 506;
    explicit CDialogZT620ESettings4(QWidget *parent = nullptr);
    ~CDialogZT620ESettings4() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettings4> form_;
};

class CDialogZT620ESettingsCooler : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 503;
    explicit CDialogZT620ESettingsCooler(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsCooler() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettingsCooler> form_;
};

class CDialogZT620ESettingsHardware : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 758;
    explicit CDialogZT620ESettingsHardware(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsHardware() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettingsHardware> form_;
};

// Output n (0 to 4): list ZT620E_VOUT_LIST + 3n, radios + 1 and + 2 of it ("0-10V", "2-10V"),
// edits 1053 + n, 3078 + n, 3083 + n.
constexpr int ZT620E_VOUT_COUNT = 5;
constexpr unsigned ZT620E_VOUT_LIST = 1246;

class CDialogZT620ESettingsVout : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 759;
    explicit CDialogZT620ESettingsVout(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsVout() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettingsVout> form_;
};

class CDialogZT620ESettingsPIDTemp : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 505;
    explicit CDialogZT620ESettingsPIDTemp(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsPIDTemp() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettingsPIDTemp> form_;
};

class CDialogZT620ESettingsPIDRh : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 504;
    explicit CDialogZT620ESettingsPIDRh(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsPIDRh() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettingsPIDRh> form_;
};

class CDialogZT620ESettingsPIDWh : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 110;
    explicit CDialogZT620ESettingsPIDWh(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsPIDWh() override;

  private:
    std::unique_ptr<Ui::CDialogZT620ESettingsPIDWh> form_;
};

class CDialogZT620ESettings : public vqxw::property_sheet {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 2222; // the caption's string
    enum { PAGE_GENERAL, PAGE_RH, PAGE_T, PAGE_HUMIDIFIER, PAGE_COOLER, PAGE_HARDWARE, PAGE_VOUT, PAGE_COUNT };
    explicit CDialogZT620ESettings(QWidget *parent = nullptr);
    ~CDialogZT620ESettings() override;

    CClimatePage *Page(int index) const;
    void Fill(const zt620e_settings_t &record);
    void Store(zt620e_settings_t &record) const;
};

class CDialogZT620ESettingsPID : public vqxw::property_sheet {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 2221; // the caption's string
    enum { PAGE_T, PAGE_RH, PAGE_WH, PAGE_COUNT };
    explicit CDialogZT620ESettingsPID(QWidget *parent = nullptr);
    ~CDialogZT620ESettingsPID() override;

    CClimatePage *Page(int index) const;
    void Fill(const zt620e_settings_t &record);
    void Store(zt620e_settings_t &record) const;
};

// The runs of the slots: true after OK, the record then holding the edits.
bool Zt620eRunSettingsSheet(CDeviceGeneric &device, zt620e_settings_t &record);
bool Zt620eRunPidSheet(CDeviceGeneric &device, zt620e_settings_t &record);

// The ZT620C composting controller's two sheets over its one settings record: the settings
// sheet CDialogZT620CSettings "Ustawienia" (phase change, phase 0, phase 1 fermentation,
// operating mode, output ranges, alarms, PID) and the set-up sheet CDialogZT620CSetup
// "Ustawienia sprzętowe" (logging and analog outputs, temperature probes, O2 meter). Each sheet
// edits its own fields; the other sheet's, and the two words neither shows, pass through.
//
// Fill*/Store* put the record into a sheet's pages and take them back after OK; the Run*
// functions are the modal edits the device's commands run (climate_sheets.h). The settings
// sheet opens on the page of the current phase (phase + 1).
#pragma once

#include <memory>

#include "climate/climate_page.h"
#include "climate/zt620_phase_change.h"
#include "zt620/zt620c.h"

class CDeviceGeneric;

namespace Ui {
class CDialogZT620CSettingsPhase;
class CDialogZT620CSettingsPhaseOff;
class CDialogZT620CSettingsPhase1;
class CDialogZT620CSettingsMode;
class CDialogZT620CSettingsRange;
class CDialogZT620CSettingsAlarm;
class CDialogZT620CSettingsControl;
class CDialogZT620CSetupGeneric;
class CDialogZT620CSetupInputs;
class CDialogZT620CSetupCO2;
}

class CDialogZT620CSettingsPhase : public CClimatePhasePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 316;
    explicit CDialogZT620CSettingsPhase(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsPhase() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSettingsPhase> form_;
};

class CDialogZT620CSettingsPhaseOff : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 319;
    explicit CDialogZT620CSettingsPhaseOff(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsPhaseOff() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSettingsPhaseOff> form_;
};

// "Faza 1: fermentacja": with "Zmieniaj temperaturę kompostu w czasie" cleared the daily change
// is 0 and the final temperature the set one.
class CDialogZT620CSettingsPhase1 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 320;
    static constexpr unsigned IDC_CHANGING = 1893;
    static constexpr unsigned IDC_T_SET = 1884;
    static constexpr unsigned IDC_T_STEP = 1885;
    static constexpr unsigned IDC_T_STOP = 1886;
    explicit CDialogZT620CSettingsPhase1(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsPhase1() override;

  protected:
    void OnInitDialog() override;

  private:
    void FollowChanging(bool take_set_value);
    std::unique_ptr<Ui::CDialogZT620CSettingsPhase1> form_;
};

// "Tryb pracy": manual or automatic ventilation and air inflow, and their manual outputs.
class CDialogZT620CSettingsMode : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 318;
    explicit CDialogZT620CSettingsMode(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsMode() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSettingsMode> form_;
};

// "Zakres wyjść": the working ranges of the two outputs.
class CDialogZT620CSettingsRange : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 321;
    explicit CDialogZT620CSettingsRange(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsRange() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSettingsRange> form_;
};

// "Alarmy": the alarm deviations and the alarm delays.
class CDialogZT620CSettingsAlarm : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 317;
    explicit CDialogZT620CSettingsAlarm(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsAlarm() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSettingsAlarm> form_;
};

// "PID": the O2 and temperature regulators.
class CDialogZT620CSettingsControl : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 322;
    explicit CDialogZT620CSettingsControl(QWidget *parent = nullptr);
    ~CDialogZT620CSettingsControl() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSettingsControl> form_;
};

// "Ogólne": logging period, the fan's duty-cycle period, the outputs' voltage ranges.
class CDialogZT620CSetupGeneric : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 314;
    explicit CDialogZT620CSetupGeneric(QWidget *parent = nullptr);
    ~CDialogZT620CSetupGeneric() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSetupGeneric> form_;
};

// "Wejścia pomiarowe": the temperature probes present.
class CDialogZT620CSetupInputs : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 315;
    explicit CDialogZT620CSetupInputs(QWidget *parent = nullptr);
    ~CDialogZT620CSetupInputs() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620CSetupInputs> form_;
};

// "Pomiar O2": the mode, the system mode's controllers, the meter type and the calibration of an
// analog meter (O2 at 0 V and at 10 V, in %). A controller of protocol 1 keeps its meter.
class CDialogZT620CSetupCO2 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 313;
    static constexpr unsigned IDC_CAL_ZERO = 1215;
    static constexpr unsigned IDC_CAL_TEN = 1217;
    explicit CDialogZT620CSetupCO2(QWidget *parent = nullptr);
    ~CDialogZT620CSetupCO2() override;
    uint8_t m_protocol = 0;
    double m_zero = 0;
    double m_ten = 0;

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT620CSetupCO2> form_;
};

class CDialogZT620CSettings : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_PHASE, PAGE_PHASE_0, PAGE_PHASE_1, PAGE_MODE, PAGE_RANGE, PAGE_ALARM, PAGE_PID };
    explicit CDialogZT620CSettings(uint8_t variant, QWidget *parent = nullptr);
    ~CDialogZT620CSettings() override;
    void SetVariant(uint8_t variant) { variant_ = variant; }
    uint8_t Variant() const { return variant_; }
    CClimatePage *Page(int index) const;
    CDialogZT620CSettingsPhase *PhasePage() const { return phase_; }

  private:
    uint8_t variant_;
    CDialogZT620CSettingsPhase *phase_;
};

class CDialogZT620CSetup : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_GENERIC, PAGE_INPUTS, PAGE_O2 };
    explicit CDialogZT620CSetup(QWidget *parent = nullptr);
    ~CDialogZT620CSetup() override;
    // The ROM's major version and the protocol version of the controller.
    void SetVersions(uint8_t rom_major, uint8_t protocol);
    uint8_t RomMajor() const { return rom_major_; }
    CClimatePage *Page(int index) const;
    CDialogZT620CSetupCO2 *O2Page() const { return o2_; }

  private:
    uint8_t rom_major_ = 0;
    CDialogZT620CSetupCO2 *o2_;
};

void FillZT620CSettings(CDialogZT620CSettings &sheet, const zt620c_settings_t &record);
void StoreZT620CSettings(const CDialogZT620CSettings &sheet, zt620c_settings_t &record);
void FillZT620CSetup(CDialogZT620CSetup &sheet, const zt620c_settings_t &record);
void StoreZT620CSetup(const CDialogZT620CSetup &sheet, zt620c_settings_t &record);
// The page the settings sheet opens on: the page of the controller's phase (0 or 1, index
// phase + 1); a phase without a page of its own opens the phase-change page.
int ZT620CSettingsStartPage(uint8_t phase);
bool RunZT620CSettingsSheet(CDeviceGeneric &device, zt620c_settings_t &record, uint8_t variant);
bool RunZT620CSetupSheet(CDeviceGeneric &device, zt620c_settings_t &record, uint8_t rom_major,
                         uint8_t protocol);

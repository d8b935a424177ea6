// CDialogZT620Setup: the set-up sheet "Ustawienia sprzętowe" of a ZT620A controller, the
// controller's hardware configuration in its settings record: the air sensor and the humidity
// stabilisation, the logging period, the heating and cooling devices, the temperature probes
// fitted, the function of each of the seven relays with the duty-cycle period of each relay
// function, the function and voltage range of the five analog outputs, and the CO2 measurement.
//
// Its pages: "Ogólne", "Wejścia pomiarowe", "Przekaźniki", "Wyjścia analogowe" and one
// "Pomiar CO2" page: the old layouts' page (meter range) for a record of version 1 or 2 opened
// with a device, the current layouts' page (meter type, own calibration) otherwise. What a page
// offers follows the controller's ROM major version, the record version and the loaded
// program's version (major * 256 + minor).
//
// FillZT620Setup puts the record's set-up fields into the pages, StoreZT620Setup takes them back
// into the same record after OK (every other field as it was); RunZT620SetupSheet is the modal
// edit the device's set-up command runs (climate_sheets.h). Threads: user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "climate/climate_co2_page.h"
#include "climate/climate_page.h"
#include "zt620/zt620a.h"

class CDeviceGeneric;

namespace Ui {
class CDialogZT620SetupGeneric;
class CDialogZT620SetupInputs;
class CDialogZT620SetupRelays;
class CDialogZT620SetupVout;
class CDialogZT620SetupCO2;
class CDialogZT620SetupCO2Old;
}

// The controller's identity as the pages see it.
struct zt620a_setup_versions {
    unsigned rom_major = 0;
    unsigned record_version = 0;
    unsigned program_version = 0;
};

// "Ogólne": air sensor, humidity stabilisation, logging period, heating and cooling devices, the
// least on/off time. Drying by cooling and averaging are kept hidden (their bits pass through).
class CDialogZT620SetupGeneric : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 184;
    static constexpr unsigned IDC_FREON = 2132;
    explicit CDialogZT620SetupGeneric(const zt620a_setup_versions &versions, QWidget *parent = nullptr);
    ~CDialogZT620SetupGeneric() override;

  protected:
    void OnInitDialog() override;

  private:
    const zt620a_setup_versions &versions_;
    std::unique_ptr<Ui::CDialogZT620SetupGeneric> form_;
};

// "Wejścia pomiarowe": the temperature probes fitted.
class CDialogZT620SetupInputs : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 198;
    explicit CDialogZT620SetupInputs(const zt620a_setup_versions &versions, QWidget *parent = nullptr);
    ~CDialogZT620SetupInputs() override;

  protected:
    void OnInitDialog() override;

  private:
    const zt620a_setup_versions &versions_;
    std::unique_ptr<Ui::CDialogZT620SetupInputs> form_;
};

// "Przekaźniki": each relay's function (its list's position is the code; the program version
// decides how many of the functions are offered) and the duty-cycle period of each relay
// function, enabled while a relay that counts has that function.
class CDialogZT620SetupRelays : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 132;
    static constexpr int kRelays = 7;
    static constexpr unsigned kLists[kRelays] = {1244, 1249, 1250, 1251, 1252, 1253, 1254};
    static constexpr unsigned IDC_COOLER_NOTE = 1525;
    // The freon cooling choice of the sheet's "Ogólne" page.
    CDialogZT620SetupRelays(const zt620a_setup_versions &versions, std::function<bool()> freon,
                            QWidget *parent = nullptr);
    ~CDialogZT620SetupRelays() override;
    // The relay function codes (a code the list does not offer is kept as it was).
    uint32_t m_mode[kRelays] = {};
    // The functions offered by a program version.
    static int OfferedFunctions(unsigned program_version);

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnSetActive() override;

  private:
    bool RelayCounts(int relay) const;
    void UpdatePeriods();
    const zt620a_setup_versions &versions_;
    std::function<bool()> freon_;
    bool ready_ = false;
    bool loading_ = false;
    std::unique_ptr<Ui::CDialogZT620SetupRelays> form_;
};

// "Wyjścia analogowe": each output's function and voltage range (0 = 0-10 V, 1 = 2-10 V).
class CDialogZT620SetupVout : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 154;
    static constexpr int kOutputs = 5;
    struct output_ids {
        unsigned list, label, range_0_10, range_2_10;
    };
    static constexpr output_ids kIds[kOutputs] = {
        {1246, 0, 1247, 1248}, {1249, 1507, 1250, 1251}, {1252, 1508, 1253, 1254},
        {1255, 1509, 1256, 1257}, {1258, 1510, 1259, 1260}};
    explicit CDialogZT620SetupVout(const zt620a_setup_versions &versions, QWidget *parent = nullptr);
    ~CDialogZT620SetupVout() override;
    // The output function codes (a code outside the list is kept as it was).
    uint32_t m_mode[kOutputs] = {};

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

  private:
    const zt620a_setup_versions &versions_;
    std::unique_ptr<Ui::CDialogZT620SetupVout> form_;
};

// "Pomiar CO2" of the current layouts: mode, direction, the system mode's controllers, the
// meter and its calibration; "Procedura kalibracyjna" runs the two-point calibration
// (CDialogZT620CO2Cal) for the own calibration's coefficients.
class CDialogZT620SetupCO2 : public CClimatePage, public climate_co2_calibration {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 159;
    static constexpr unsigned IDC_CALIBRATE = 2219;
    // The meter radios in the order of their index (FUJI first) and the calibration pair.
    static constexpr unsigned IDC_METER_FUJI = 1371, IDC_METER_TELAIRE = 1368, IDC_METER_EE80 = 1370,
                              IDC_METER_IGM = 1369, IDC_CAL_DEFAULT = 2233, IDC_CAL_OWN = 2234;
    CDialogZT620SetupCO2(const zt620a_setup_versions &versions, QWidget *parent = nullptr);
    ~CDialogZT620SetupCO2() override;

    void OnCalibrate();
    // The meter code shown (the meter's radio index and the calibration's) and back.
    static void MeterChoice(uint8_t code, int *meter, int *calibration);
    static uint8_t MeterCode(int meter, int calibration);

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    const zt620a_setup_versions &versions_;
    std::unique_ptr<Ui::CDialogZT620SetupCO2> form_;
};

// "Pomiar CO2" of the old layouts: mode, direction, the system mode's controllers and the
// meter: FUJI (range word 0xFFFF) or another meter of a range in ppm.
class CDialogZT620SetupCO2Old : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 478;
    static constexpr unsigned IDC_FUJI = 1368, IDC_OTHER = 1369, IDC_RANGE = 1210;
    static constexpr uint16_t kFuji = 0xFFFF;
    CDialogZT620SetupCO2Old(const zt620a_setup_versions &versions, QWidget *parent = nullptr);
    ~CDialogZT620SetupCO2Old() override;
    // The range word as read; after OK on a page shown, the word to write.
    uint16_t m_meter_range = kFuji;
    void SetMeterRange(uint16_t range);

  protected:
    void OnInitDialog() override;
    bool OnApply() override;

  private:
    void UpdateEnabling();
    const zt620a_setup_versions &versions_;
    std::unique_ptr<Ui::CDialogZT620SetupCO2Old> form_;
};

class CDialogZT620Setup : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_GENERIC, PAGE_INPUTS, PAGE_RELAYS, PAGE_VOUT, PAGE_CO2 };
    // device: the opener (may be absent: then the current layouts' CO2 page).
    CDialogZT620Setup(CDeviceGeneric *device, unsigned rom_major, unsigned record_version,
                      unsigned program_version, QWidget *parent = nullptr);
    ~CDialogZT620Setup() override;

    const zt620a_setup_versions &Versions() const { return versions_; }
    CDeviceGeneric *Device() const { return device_; }
    bool OldCO2() const { return co2_old_ != nullptr; }
    CClimatePage *Page(int index) const;
    CDialogZT620SetupRelays *RelaysPage() const { return relays_; }
    CDialogZT620SetupVout *VoutPage() const { return vout_; }
    CDialogZT620SetupCO2 *CO2Page() const { return co2_; }
    CDialogZT620SetupCO2Old *CO2OldPage() const { return co2_old_; }

  private:
    CDeviceGeneric *device_;
    zt620a_setup_versions versions_;
    CDialogZT620SetupGeneric *generic_;
    CDialogZT620SetupRelays *relays_;
    CDialogZT620SetupVout *vout_;
    CDialogZT620SetupCO2 *co2_ = nullptr;
    CDialogZT620SetupCO2Old *co2_old_ = nullptr;
};

void FillZT620Setup(CDialogZT620Setup &sheet, const zt620a_settings_t &record);
void StoreZT620Setup(const CDialogZT620Setup &sheet, zt620a_settings_t &record);
bool RunZT620SetupSheet(CDeviceGeneric &device, zt620a_settings_t &record, unsigned rom_major,
                        unsigned program_version);

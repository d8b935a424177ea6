// The ZT624 and ZT626 chamber controllers' editors: the settings sheets CDialogZT624Settings
// (phase change, phase 0 off, phase 1 fermentation, phase 2 incubation, operating mode, output
// ranges, alarms, fermentation PID, air-conditioning PID) and CDialogZT626Settings (phase
// change, phase 0 off, phase 1 work, operating mode, output ranges, alarms, protections,
// air-conditioning PID), and the set-up sheets CDialogZT624Setup and CDialogZT626Setup
// "Ustawienia sprzętowe" (general, probe inputs, relays, analog outputs, BELIMO actuators, the
// ZT624's O2 meter, the CO2 meter).
//
// Every sheet works on the raw record its device object read (zt624_layout.h names the
// places): Fill puts the record into the pages, Store takes them back after OK and leaves every
// byte no page edits as it was read. The value edits are the rows of each page's table
// (zt62x_binding.h); what a row cannot say (radio groups, bit words, function codes, the phase
// change) is done by the small functions beside the tables. A stored function code that no
// list offers is shown as no choice and written back unchanged.
//
// Everything here runs on the user-interface thread; the rules and tables are pure.
#pragma once

#include <cstdint>
#include <span>

#include "climate/climate_co2_page.h"
#include "climate/zt62x_binding.h"
#include "ui/property_sheet.h"
#include "zt624/zt624_records.h"

class CClimatePage;
class CDeviceGeneric;

// ---- The phase change of both settings sheets -------------------------------------------------

// The record's phase, its ordered change (-1: none) and the page's choices.
struct zt62x_phase_change {
    int32_t phase = 0;
    int32_t change = 0;
    int32_t change_time = -1;
    bool requested = false; // "Zmień fazę"
    int chosen = -1;        // the list position (-1: none)
    int when = 0;           // 0 "teraz", 1 "o zadanym czasie"
    int64_t picked = 0;     // the pickers' moment, seconds since 1970

    // The page's state when it opens; now is the present moment for the pickers.
    void Open(int64_t now);
    bool ChoicesEnabled() const { return requested; }
    bool PickersEnabled() const { return requested && when == 1; }
    // OK on a page that was shown. A change asked for with no list position keeps the phase (or
    // the ordered target) it had.
    void Confirm();
};

// The pickers' range: what a signed 32-bit time of the controllers can hold.
constexpr int64_t zt62x_time_first = 0;
constexpr int64_t zt62x_time_last = 2147483647;

// ---- The set-up sheets' function lists (code = index) and codes ---------------------------------

inline constexpr const char *zt624_input_function_list[] = {
    "wyłączony",   "psychrometr - suchy", "psychrometr - mokry",
    "powietrze w hali", "kompost",       "wlot powietrza",
    "wylot powietrza", "nagrzewnica",    "chłodnica"};
inline constexpr const char *zt624_relay_function_list[] = {
    "wyłączony", "nagrzewnica wstępna", "nagrzewnica", "chłodnica", "nawilżanie",
    "światło",   "alarm",               "pomiar O2",   "pomiar O2 zewn.",
    "pomiar CO2/O2 - hala", "pomiar CO2/O2 - zewn."};
inline constexpr const char *zt624_output_function_list[] = {
    "wyłączony",   "dopływ powietrza zewn.", "wentylacja główna", "nagrzewnica wstępna",
    "nagrzewnica", "chłodnica",              "nawilżanie"};
inline constexpr const char *zt626_input_function_list[] = {
    "wyłączony",       "psychr. suchy wewnątrz", "psychr. mokry wewnątrz",
    "psychr. suchy wlot pow.", "psychr. mokry wlot pow.", "klimatyzacja 1",
    "klimatyzacja 2",  "klimatyzacja 3",         "klimatyzacja 4",
    "produkt",         "dodatkowy"};
inline constexpr const char *zt626_relay_function_list[] = {
    "wyłączony", "chłodnica", "nagrzewnica", "nawilżanie", "światło", "alarm",
    "pomiar CO2/O2 - hala", "pomiar CO2/O2 - zewn.", "przewietrzanie",
    "dopływ powietrza - otwieranie", "dopływ powietrza - zamykanie"};
inline constexpr const char *zt626_output_function_list[] = {
    "wyłączony", "wentylacja główna", "dopływ powietrza zewn.", "chłodnica",
    "nagrzewnica", "nawilżanie"};

// An analog output's word: bits 0-5 the function, bits 6-7 the range (either set: 2-10 V).
inline int zt62x_vout_function(int32_t word) { return int(uint32_t(word) & 0x3Fu); }
inline bool zt62x_vout_two_to_ten(int32_t word) { return (uint32_t(word) & 0xC0u) != 0; }
// The word written back: the chosen function (-1: none, the stored one kept) and range, 128 for
// 2-10 V; a word whose function no list offers and whose range was left alone is kept whole.
int32_t zt62x_vout_store(int32_t stored, int function, bool two_to_ten);

// The CO2 meter code and the page's two radio groups: zt62x_co2_meter_choice and
// zt62x_co2_meter_code (climate_co2_page.h), shared with the ZT622.

// ---- The pages' value rows ------------------------------------------------------------------

std::span<const zt62x_row> zt624_settings_rows(int page);
std::span<const zt62x_row> zt626_settings_rows(int page);
std::span<const zt62x_row> zt624_setup_rows(int page);
std::span<const zt62x_row> zt626_setup_rows(int page);

// ---- The sheets -----------------------------------------------------------------------------

class CDialogZT624Settings : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_PHASE, PAGE_PHASE_0, PAGE_PHASE_1, PAGE_PHASE_2, PAGE_MODE, PAGE_RANGE,
           PAGE_ALARM, PAGE_CONTROL, PAGE_PID, PAGE_COUNT };
    explicit CDialogZT624Settings(QWidget *parent = nullptr);
    ~CDialogZT624Settings() override;
    CClimatePage *Page(int index) const;
    zt62x_phase_change &PhaseChange() const;
    // The page of the record's phase (phase + 1; the first page for a phase the sheet does
    // not know).
    static int StartPage(const zt624_settings_t &record);
    void Fill(const zt624_settings_t &record);
    void Store(zt624_settings_t &record) const;
};

class CDialogZT626Settings : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_PHASE, PAGE_PHASE_0, PAGE_PHASE_1, PAGE_MODE, PAGE_RANGE, PAGE_ALARM,
           PAGE_SAFETY, PAGE_PID, PAGE_COUNT };
    explicit CDialogZT626Settings(QWidget *parent = nullptr);
    ~CDialogZT626Settings() override;
    CClimatePage *Page(int index) const;
    zt62x_phase_change &PhaseChange() const;
    static int StartPage(const zt626_settings_t &record);
    void Fill(const zt626_settings_t &record);
    void Store(zt626_settings_t &record) const;
};

class CDialogZT624Setup : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_GENERIC, PAGE_INPUTS, PAGE_RELAYS, PAGE_VOUT, PAGE_BMP, PAGE_O2, PAGE_CO2,
           PAGE_COUNT };
    CDialogZT624Setup(CDeviceGeneric *device, uint32_t version, QWidget *parent = nullptr);
    ~CDialogZT624Setup() override;
    CClimatePage *Page(int index) const;
    uint32_t Version() const { return version_; }
    // The CO2 page's calibration coefficients (co2_cal_a, co2_cal_b) as the page holds them.
    int CalibrationA() const;
    int CalibrationB() const;
    void SetCalibration(int a, int b);
    // The reader of the controller's raw CO2 input that the calibration dialog runs (the device
    // object's; none: the dialog reads nothing).
    void SetCO2Reader(uint16_t (*reader)(void *argument), void *argument);
    void Fill(const zt624_setup_t &record);
    void Store(zt624_setup_t &record) const;

  private:
    CDeviceGeneric *device_;
    uint32_t version_;
};

class CDialogZT626Setup : public vqxw::property_sheet {
    Q_OBJECT
  public:
    enum { PAGE_GENERIC, PAGE_INPUTS, PAGE_RELAYS, PAGE_VOUT, PAGE_BMP, PAGE_CO2, PAGE_COUNT };
    CDialogZT626Setup(CDeviceGeneric *device, uint32_t version, QWidget *parent = nullptr);
    ~CDialogZT626Setup() override;
    CClimatePage *Page(int index) const;
    uint32_t Version() const { return version_; }
    void Fill(const zt626_setup_t &record);
    void Store(zt626_setup_t &record) const;

  private:
    CDeviceGeneric *device_;
    uint32_t version_;
};

// The modal edits the device objects run (zt62x_sheets.h): true when OK took the sheet back
// into the record.
bool RunZT624SettingsSheet(CDeviceGeneric &device, zt624_settings_t &record);
bool RunZT626SettingsSheet(CDeviceGeneric &device, zt626_settings_t &record);
bool RunZT624SetupSheet(CDeviceGeneric &device, zt624_setup_t &record, uint32_t version);
bool RunZT626SetupSheet(CDeviceGeneric &device, zt626_setup_t &record, uint32_t version);

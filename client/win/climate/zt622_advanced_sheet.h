// CDialogZT622Adv: the advanced settings sheet of a ZT622 controller (its device object's
// advanced-settings command, reached through the slot zt622_advanced_sheet of zt62x_sheets.h):
// how each output is driven ("Wyjścia"), the alarm deviations and times ("Alarmy"), the fresh
// air and the outside-air pre-heater/pre-cooler ("Powietrze"), the air-conditioning safety
// functions ("Zabezpieczenia"), then the regulation pages of zt622_regulation_pages.h.
//
// The sheet edits the whole 1080-byte settings record that the settings and set-up sheets edit
// too: Fill loads every page from it before the run, Store copies every page back after OK,
// visited or not, enabled or not. Only the fields of the pages' tables and the `flags` bits the
// pages own change (each bit set or cleared on its own), bit 7 is always set; every other byte
// goes back as read. The value edits are rows of zt62x_binding.h; the rules a row cannot say
// (bit packing, enabling, order checks) are the small functions below. The caption is the
// device's display name, " - " and "Ustawienia zaawansowane".
//
// Everything here runs on the user-interface thread but the record rules, which are pure.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "climate/climate_page.h"
#include "climate/zt62x_binding.h"
#include "records/zt622_layout.h"
#include "ui/property_sheet.h"
#include "zt622/zt622_settings.h"

class CDeviceGeneric;
class CDialogZT622AdvRegTemp;
class CDialogZT622AdvRegRH;
class CDialogZT622AdvRegOld;
class CDialogZT622AdvRegGas;
class CDialogZT622AdvRegPressure;

namespace Ui {
class CDialogZT622AdvMode;
class CDialogZT622AdvAlarm;
class CDialogZT622AdvAir;
class CDialogZT622AdvSafety;
} // namespace Ui

// ---- Record rules (pure) ----

// Bit n (0..63) of the record's option word, read and set through SetFlagBits64.
inline bool zt622_flag(const uint8_t *record, unsigned n) { return zt62x_bit(record, ZT622_S_FLAGS, n); }
inline void zt622_set_flag(uint8_t *record, unsigned n, bool on)
{
    SetFlagBits64(record, ZT622_S_FLAGS, n < 32 ? 1u << n : 0u, n >= 32 ? 1u << (n - 32) : 0u, on);
}
inline int32_t zt622_version(const uint8_t *record) { return zt62x_i32(record, ZT622_S_VERSION); }

// The bit every store of the advanced sheet sets.
constexpr unsigned ZT622_FLAG_ADV_STORED = 7;
// The cooling output drives a freon unit (the set-up sheet's bit, only read here).
constexpr unsigned ZT622_FLAG_FREON_UNIT = 9;

// The form ids of the sheet's pages for a record version, in their order.
std::vector<unsigned> zt622_adv_page_ids(int32_t version);

// One output row of "Wyjścia": its radio pair (manual, automatic) over one `flags` bit, its
// manual-value edit and working-range edits (0: none), the installed-equipment bit that shows
// it (0: always) and the first version that shows it.
struct zt622_output_row {
    unsigned manual, automatic;
    unsigned flag;
    unsigned value, min, max;
    uint32_t equipment;
    int32_t from_version;
};
std::span<const zt622_output_row> zt622_output_rows();
bool zt622_output_shown(const zt622_output_row &row, uint32_t equipment, int32_t version);
// The main ventilation's "Próg minimum" (1187), shown with its row from version 33.
constexpr unsigned ZT622_IDC_MAIN_FAN_THRESHOLD = 1187;
// The air-intake selection's manual radios "Wył." and "Wł." over `air_intake_manual`.
constexpr unsigned ZT622_IDC_AIR_INTAKE_OFF = 1201, ZT622_IDC_AIR_INTAKE_ON = 1202;

// The outside-air unit as the radio index of "wyłączona" (0), "nagrzewnica wstępna" (1) and
// "chłodnica wstępna" (2) from bits 20 and 42, and back ("wyłączona" leaves bit 42).
int zt622_preheater_mode(const uint8_t *record);
void zt622_set_preheater_mode(uint8_t *record, int index);
// What the "Powietrze" page may use at a version (the opener's four flags).
struct zt622_air_gates {
    bool outside_control, setpoint_behind, safety_position, enthalpy;
};
zt622_air_gates zt622_air_gates_for(int32_t version);

// ---- "Wyjścia" ----
class CDialogZT622AdvMode : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 591;
    explicit CDialogZT622AdvMode(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvMode() override;
    static std::span<const zt62x_row> Rows();

    // The installed-equipment mask that shows the rows (a copy of the moment of opening).
    void SetEquipment(uint32_t equipment) { equipment_ = equipment; }
    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    int32_t version_;
    uint32_t equipment_ = 0;
    std::unique_ptr<Ui::CDialogZT622AdvMode> form_;
};

// ---- "Alarmy" ----
class CDialogZT622AdvAlarm : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 592;
    explicit CDialogZT622AdvAlarm(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvAlarm() override;
    static std::span<const zt62x_row> Rows();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    int32_t version_;
    std::unique_ptr<Ui::CDialogZT622AdvAlarm> form_;
};

// ---- "Powietrze" ----
class CDialogZT622AdvAir : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 593;
    static constexpr unsigned IDC_ONLY_WITHIN = 1843;
    explicit CDialogZT622AdvAir(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvAir() override;
    static std::span<const zt62x_row> Rows();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;
    bool Check() override;

private:
    void UpdateEnabling();
    int32_t version_;
    zt622_air_gates gates_;
    std::unique_ptr<Ui::CDialogZT622AdvAir> form_;
};

// ---- "Zabezpieczenia" ----
class CDialogZT622AdvSafety : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 594;
    explicit CDialogZT622AdvSafety(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvSafety() override;
    static std::span<const zt62x_row> Rows();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;
    bool Check() override;

private:
    void UpdateEnabling();
    int32_t version_;
    bool freon_unit_ = false;
    std::unique_ptr<Ui::CDialogZT622AdvSafety> form_;
};

// ---- The sheet ----
class CDialogZT622Adv : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1486; // the caption's string
    explicit CDialogZT622Adv(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622Adv() override;

    // The installed-equipment mask of the current data (the "Wyjścia" rows), before Fill.
    void SetEquipment(uint32_t equipment) { equipment_ = equipment; }
    void Fill(const zt622_settings_t &record);
    void Store(zt622_settings_t &record) const;

    int32_t Version() const { return version_; }

private:
    int32_t version_;
    uint32_t equipment_ = 0;
    CDialogZT622AdvMode *mode_;
    CDialogZT622AdvAlarm *alarm_;
    CDialogZT622AdvAir *air_;
    CDialogZT622AdvSafety *safety_;
    CDialogZT622AdvRegTemp *reg_temp_ = nullptr;
    CDialogZT622AdvRegRH *reg_rh_ = nullptr;
    CDialogZT622AdvRegOld *reg_old_ = nullptr;
    CDialogZT622AdvRegGas *reg_gas_;
    CDialogZT622AdvRegPressure *reg_pressure_;
};

// Every installed-equipment bit the "Wyjścia" rows know. The engine's current data carries no
// equipment mask, so the device's sheet shows every row the record's version has.
constexpr uint32_t ZT622_EQUIPMENT_ALL = 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 |
                                         0x800 | 0x100000 | 0x200000 | 0x800000;
// The run of the slot zt622_advanced_sheet: the sheet for the record's version with every
// output as installed, filled, run from its first page and, on OK, stored into the record; true
// after OK.
bool Zt622RunAdvancedSheet(CDeviceGeneric &device, zt622_settings_t &record);
// The same with the equipment mask given (the tests' and the fuzzer's road).
bool Zt622RunAdvancedSheetWith(CDeviceGeneric &device, zt622_settings_t &record, uint32_t equipment);

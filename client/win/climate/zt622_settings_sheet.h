// CDialogZT622Settings: the basic settings sheet of a ZT622 mushroom-growing controller (command
// "Ustawienia podstawowe" of its device object, reached through the slot zt622_settings_sheet of
// zt62x_sheets.h). The M variant shows "Zmiana fazy", "Zmiana podfazy", "Faza 0: wyłączenie", the
// four growing-phase pages, "Faza 5: rozmrażanie" (program version 13 on) and "Wspólne"; the S
// variant "Zmiana fazy", "Faza 0: wyłączenie" and "Faza 6: Shiitake". The sheet opens on the page
// of the running phase.
//
// The sheet edits the raw 1080-byte settings record (zt622_layout.h) through one table of rows
// per page (zt62x_binding.h): Fill before the run, Store after OK, over every page whether the
// variant shows it or not, so the members of unshown pages go back as they were read. Bytes that
// are rebuilt from check boxes and radios (the option bytes of phases 0-3 and 6, the gas bytes,
// the humidity modes, the phase-2 change bits) are written whole from their controls; every
// other byte of the record passes through. Times are signed 32-bit seconds, -1 for none.
//
// The phase page also asks for the forced start of a new growing cycle: after a successful
// write the device object sends it (ForcedStart).
//
// Everything here runs on the user-interface thread; the rules (zt622_phase_change,
// zt622_subphase_change, the page set and the phase list) are pure.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "climate/climate_page.h"
#include "climate/zt62x_binding.h"
#include "climate/zt62x_sheets.h"
#include "ui/property_sheet.h"

class CDeviceGeneric;
class QComboBox;
class QDateTimeEdit;

namespace Ui {
class CDialogZT622SettingsPhase;
class CDialogZT622SettingsSubphase;
class CDialogZT622SettingsPhaseOff;
class CDialogZT622SettingsPhase1;
class CDialogZT622SettingsPhase2;
class CDialogZT622SettingsPhase3;
class CDialogZT622SettingsPhase4;
class CDialogZT622SettingsPhase5;
class CDialogZT622SettingsPhaseShiitake;
class CDialogZT622SettingsCommon;
} // namespace Ui

// ---- The rules, without widgets ------------------------------------------------------------

// The pages' form ids in tab order for the variant and program version.
std::vector<unsigned> ZT622SettingsPages(bool variant_s, int32_t version);
// The tab the sheet opens on for the record's phase: M the phase + 2 (a phase without a page
// of its own opens the phase page), S the Shiitake page in phase 6, else phase 0's page.
int ZT622SettingsStartPage(bool variant_s, int32_t version, int32_t phase);
// The phases the phase list offers, item by item.
std::vector<int32_t> ZT622PhaseItems(bool variant_s, int32_t version);
// The item of a phase in that list (-1 when it has none).
int ZT622PhaseItem(std::span<const int32_t> items, int32_t phase);

// The phase change and the forced start of a new growing cycle. Times -1: none.
struct zt622_phase_change {
    // From the record.
    int32_t phase = 0;
    int32_t change = 0;
    int32_t change_time = -1;
    // The page: "Zmień fazę", the list item's phase (-1: none chosen), 0 now / 1 at the time,
    // the picked moment; the forced start, 0 now / 1 at a past moment, that moment.
    bool requested = false;
    int32_t chosen = -1;
    int when = 0;
    int64_t picked = 0;
    bool start_requested = false;
    int start_when = 0;
    int64_t start_picked = 0;

    // The page's state when it opens; now is the present moment for the pickers.
    void Open(int64_t now);
    bool ChoicesEnabled() const { return requested; }
    bool PickersEnabled() const { return requested && when == 1; }
    bool StartChoicesEnabled() const { return start_requested; }
    bool StartPickersEnabled() const { return start_requested && start_when == 1; }
    // Leaving the page: the record's values from the choices, 0 when they hold, else the id of
    // the message that refuses them (a change time already past, a start in the future).
    unsigned Confirm(int64_t now);
    // What the device object sends after the write.
    zt622_forced_start ForcedStart() const;
};

// The subphase change (0 none, 1 drying after watering, 2 gassing).
struct zt622_subphase_change {
    int32_t subphase = 0;
    int32_t off_time = -1;
    bool requested = false;
    int chosen = 0;
    int64_t picked = 0;

    void Open(int64_t now);
    bool ChoicesEnabled() const { return requested; }
    bool PickersEnabled() const { return requested && chosen != 0; }
    bool DryingEnabled() const { return requested && chosen == 1; }
    bool GassingEnabled() const { return requested && chosen == 2; }
    // 0 when the choices hold, else the message id (an end already past).
    unsigned Confirm(int64_t now);
};

// The humidity set value's limits and decimals by the humidity mode (a mode above 3 as 0).
struct zt622_rh_scale {
    int32_t min, max;
    uint8_t decimals;
};
zt622_rh_scale ZT622RhScale(int32_t mode);

// The rows of each page (control, field, width, limits, versions), for the tests and the
// fuzz target as for the sheet.
std::span<const zt62x_row> ZT622SubphaseRows();
std::span<const zt62x_row> ZT622PhaseOffRows();
std::span<const zt62x_row> ZT622Phase1Rows();
std::span<const zt62x_row> ZT622Phase2Rows();
std::span<const zt62x_row> ZT622Phase3Rows();
std::span<const zt62x_row> ZT622Phase4Rows();
std::span<const zt62x_row> ZT622Phase5Rows();
std::span<const zt62x_row> ZT622ShiitakeRows();
std::span<const zt62x_row> ZT622CommonRows();

// One change program of phase 2: its "Zmień" box, its radios, its rows (set, end and per-day
// values; the hours edit over the duration in seconds) and its bit of `phase_2_change`.
struct zt622_change_program {
    unsigned change_box;
    unsigned per_day_radio, duration_radio;
    zt62x_row set, end, per_day, hours;
    unsigned bit;
    int32_t from_version; // the box is usable from this version
};
std::span<const zt622_change_program> ZT622Phase2Programs();
// The hours shown for a duration in seconds, and the seconds stored for shown hours.
inline int32_t ZT622DurationHours(int32_t seconds) { return seconds / 3600; }
inline int32_t ZT622DurationSeconds(int32_t hours) { return hours * 3600; }
// Whether the pair opens on "Przez czas:" (a duration, or no change per day).
inline bool ZT622OpensOnDuration(int32_t seconds, int32_t per_day) { return seconds != 0 || per_day == 0; }

// ---- The pages -----------------------------------------------------------------------------

// The base of the sheet's pages: the variant and version the sheet was made with.
class CZT622SettingsPage : public CClimatePage {
    Q_OBJECT
  public:
    CZT622SettingsPage(unsigned template_id, bool variant_s, int32_t version);
    bool VariantS() const { return variant_s_; }
    int32_t Version() const { return version_; }

  protected:
    // The date pickers' range: the moments a signed 32-bit time holds.
    static void LimitPickers(std::initializer_list<QDateTimeEdit *> pickers);

  private:
    bool variant_s_;
    int32_t version_;
};

class CDialogZT622SettingsPhase : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 872;
    CDialogZT622SettingsPhase(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhase() override;
    zt622_phase_change m_change;

  protected:
    void OnInitDialog() override;
    bool Check() override;

  private:
    void TakeControls();
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT622SettingsPhase> form_;
    std::vector<int32_t> items_;
};

class CDialogZT622SettingsSubphase : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 866;
    CDialogZT622SettingsSubphase(bool variant_s, int32_t version);
    ~CDialogZT622SettingsSubphase() override;
    zt622_subphase_change m_change;

  protected:
    void OnInitDialog() override;
    bool Check() override;

  private:
    void TakeControls();
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT622SettingsSubphase> form_;
};

class CDialogZT622SettingsPhaseOff : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 874;
    CDialogZT622SettingsPhaseOff(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhaseOff() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsPhaseOff> form_;
};

// The climate pages of phases 1 to 3 share their rules; each names its controls.
struct zt622_climate_ids {
    unsigned rh_set, rh_min, rh_max;
    unsigned measure, co2_set, co2_dev, o2_set;
    unsigned phase; // 1, 2 or 3
};

class CZT622ClimatePage : public CZT622SettingsPage {
    Q_OBJECT
  public:
    CZT622ClimatePage(unsigned template_id, bool variant_s, int32_t version, const zt622_climate_ids &ids);
    // The humidity edits' limits and unit texts by the chosen mode.
    void ApplyRhScale();

  protected:
    void OnInitDialog() override;
    virtual void UpdateEnabling();
    const zt622_climate_ids ids_;
};

class CDialogZT622SettingsPhase1 : public CZT622ClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 871;
    CDialogZT622SettingsPhase1(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhase1() override;

  protected:
    void UpdateEnabling() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsPhase1> form_;
};

class CDialogZT622SettingsPhase2 : public CZT622ClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 870;
    CDialogZT622SettingsPhase2(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhase2() override;

  protected:
    void UpdateEnabling() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsPhase2> form_;
};

class CDialogZT622SettingsPhase3 : public CZT622ClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 869;
    static constexpr unsigned IDC_BY_AIR = 2659, IDC_TRACK = 2663;
    CDialogZT622SettingsPhase3(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhase3() override;

  protected:
    void UpdateEnabling() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsPhase3> form_;
};

class CDialogZT622SettingsPhase4 : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 868;
    CDialogZT622SettingsPhase4(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhase4() override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT622SettingsPhase4> form_;
};

class CDialogZT622SettingsPhase5 : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 867;
    CDialogZT622SettingsPhase5(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhase5() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsPhase5> form_;
};

class CDialogZT622SettingsPhaseShiitake : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 3203;
    CDialogZT622SettingsPhaseShiitake(bool variant_s, int32_t version);
    ~CDialogZT622SettingsPhaseShiitake() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsPhaseShiitake> form_;
};

class CDialogZT622SettingsCommon : public CZT622SettingsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 873;
    CDialogZT622SettingsCommon(bool variant_s, int32_t version);
    ~CDialogZT622SettingsCommon() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SettingsCommon> form_;
};

// ---- The sheet -----------------------------------------------------------------------------

class CDialogZT622Settings : public vqxw::property_sheet {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 1485; // the caption's string
    CDialogZT622Settings(bool variant_s, int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622Settings() override;

    // The record's fields into every page, and back (the record is the 1080-byte block).
    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;
    void Fill(const zt622_settings_t &record) { Fill(record.bytes); }
    void Store(zt622_settings_t &record) const { Store(record.bytes); }

    bool VariantS() const { return variant_s_; }
    int32_t Version() const { return version_; }
    CDialogZT622SettingsPhase &PhasePage() const { return *phase_; }
    CDialogZT622SettingsSubphase &SubphasePage() const { return *subphase_; }

  private:
    bool variant_s_;
    int32_t version_;
    // Every page, made whether the variant shows it or not (owned here; the shown ones are
    // added to the sheet, which then owns them).
    std::vector<CZT622SettingsPage *> unshown_;
    CDialogZT622SettingsPhase *phase_;
    CDialogZT622SettingsSubphase *subphase_;
    CDialogZT622SettingsPhaseOff *off_;
    CDialogZT622SettingsPhase1 *p1_;
    CDialogZT622SettingsPhase2 *p2_;
    CDialogZT622SettingsPhase3 *p3_;
    CDialogZT622SettingsPhase4 *p4_;
    CDialogZT622SettingsPhase5 *p5_;
    CDialogZT622SettingsPhaseShiitake *p6_;
    CDialogZT622SettingsCommon *common_;
};

// The run of the slot zt622_settings_sheet: true after OK, the record then holding the edits and
// start the forced start the phase page asked for.
bool RunZT622SettingsSheet(CDeviceGeneric &device, zt622_settings_t &record, bool variant_s,
                           zt622_forced_start &start);

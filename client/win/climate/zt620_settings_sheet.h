// CDialogZT620Settings: the basic settings sheet "Ustawienia podstawowe" of a ZT620A controller.
// Its pages: the phase change, the subphase change, one page of parameters per phase (0 room
// off, 1 mycelium growth, 2 shock, 3 cropping, 4 cooking) and the corrections common to every
// phase (a record of version 1 has its own common page, with the cooler's frost protection).
// Page index = phase + 2 for phases 0 to 4.
//
// The sheet only edits its pages: FillZT620Settings puts the record's fields into them,
// StoreZT620Settings takes them back into the same record after OK (every other byte of the
// record as it was), and RunZT620SettingsSheet is the whole modal edit the device's settings
// command runs (climate_sheets.h). The phase and the subphase change only when their page was
// shown.
#pragma once

#include <memory>

#include "climate/climate_page.h"
#include "climate/zt620_phase_change.h"
#include "zt620/zt620a.h"

class CDeviceGeneric;

namespace Ui {
class CDialogZT620SettingsPhase;
class CDialogZT620SettingsSubphase;
class CDialogZT620SettingsPhaseOff;
class CDialogZT620SettingsPhaseA1;
class CDialogZT620SettingsPhaseA2;
class CDialogZT620SettingsPhaseA3;
class CDialogZT620SettingsPhaseA4;
class CDialogZT620SettingsCommon;
class CDialogZT620SettingsCommonOld;
}

// "Zmiana fazy": the current phase, and a change at once or at a set moment.
class CDialogZT620SettingsPhase : public CClimatePhasePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 186;
    explicit CDialogZT620SettingsPhase(QWidget *parent = nullptr);
    ~CDialogZT620SettingsPhase() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620SettingsPhase> form_;
};

// "Zmiana podfazy": the current subphase, a change with its end, and the set-value changes of
// the drying after watering.
class CDialogZT620SettingsSubphase : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 191;
    static constexpr unsigned IDC_RH_DELTA = 1334;
    static constexpr unsigned IDC_T_DELTA = 1335;
    static constexpr unsigned IDC_FAN = 1336;
    explicit CDialogZT620SettingsSubphase(QWidget *parent = nullptr);
    ~CDialogZT620SettingsSubphase() override;
    zt620_subphase_change m_change;

  protected:
    void OnInitDialog() override;
    bool OnApply() override;

  private:
    void TakeControls();
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT620SettingsSubphase> form_;
};

class CDialogZT620SettingsPhaseOff : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 115;
    explicit CDialogZT620SettingsPhaseOff(QWidget *parent = nullptr);
    ~CDialogZT620SettingsPhaseOff() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620SettingsPhaseOff> form_;
};

class CDialogZT620SettingsPhaseA1 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 181;
    explicit CDialogZT620SettingsPhaseA1(QWidget *parent = nullptr);
    ~CDialogZT620SettingsPhaseA1() override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT620SettingsPhaseA1> form_;
};

class CDialogZT620SettingsPhaseA2 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 117;
    explicit CDialogZT620SettingsPhaseA2(QWidget *parent = nullptr);
    ~CDialogZT620SettingsPhaseA2() override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT620SettingsPhaseA2> form_;
};

class CDialogZT620SettingsPhaseA3 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 185;
    static constexpr unsigned IDC_BY_AIR = 2659;
    static constexpr unsigned IDC_TRACK = 2663;
    explicit CDialogZT620SettingsPhaseA3(QWidget *parent = nullptr);
    ~CDialogZT620SettingsPhaseA3() override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT620SettingsPhaseA3> form_;
};

class CDialogZT620SettingsPhaseA4 : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 187;
    explicit CDialogZT620SettingsPhaseA4(QWidget *parent = nullptr);
    ~CDialogZT620SettingsPhaseA4() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620SettingsPhaseA4> form_;
};

// "Wspólne" of records of version 2 on.
class CDialogZT620SettingsCommon : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 118;
    explicit CDialogZT620SettingsCommon(QWidget *parent = nullptr);
    ~CDialogZT620SettingsCommon() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620SettingsCommon> form_;
};

// "Wspólne" of records of version 1, with the cooler's frost protection.
class CDialogZT620SettingsCommonOld : public CClimatePage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 465;
    static constexpr unsigned IDC_FROST = 1849;
    static constexpr unsigned IDC_COOLER_T = 1069;
    explicit CDialogZT620SettingsCommonOld(QWidget *parent = nullptr);
    ~CDialogZT620SettingsCommonOld() override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT620SettingsCommonOld> form_;
};

class CDialogZT620Settings : public vqxw::property_sheet {
    Q_OBJECT
  public:
    // Page indexes.
    enum { PAGE_PHASE, PAGE_SUBPHASE, PAGE_PHASE_0, PAGE_COMMON = PAGE_PHASE_0 + 5 };

    explicit CDialogZT620Settings(unsigned record_version, QWidget *parent = nullptr);
    ~CDialogZT620Settings() override;

    unsigned RecordVersion() const { return record_version_; }
    // The page of that index as the class it is (null for another index).
    CClimatePage *Page(int index) const;
    CDialogZT620SettingsPhase *PhasePage() const { return phase_; }
    CDialogZT620SettingsSubphase *SubphasePage() const { return subphase_; }

  private:
    unsigned record_version_;
    CDialogZT620SettingsPhase *phase_;
    CDialogZT620SettingsSubphase *subphase_;
};

// The start page for a phase: its page for 0 to 4, the phase change page for any other.
int ZT620SettingsStartPage(uint32_t phase);
void FillZT620Settings(CDialogZT620Settings &sheet, const zt620a_settings_t &record);
void StoreZT620Settings(const CDialogZT620Settings &sheet, zt620a_settings_t &record);
// The modal edit of the device's record: true after OK (the record then holds the edits).
bool RunZT620SettingsSheet(CDeviceGeneric &device, zt620a_settings_t &record);

// The ZT620A basic settings sheet (zt620_settings_sheet.h).
#include "climate/zt620_settings_sheet.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>

#include <iterator>

#include "climate/climate_string_ids.h"
#include "climate/zt620_fields.h"
#include "device/device_generic.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt620_settings_common.h"
#include "ui_zt620_settings_common_old.h"
#include "ui_zt620_settings_phase.h"
#include "ui_zt620_settings_phase_a1.h"
#include "ui_zt620_settings_phase_a2.h"
#include "ui_zt620_settings_phase_a3.h"
#include "ui_zt620_settings_phase_a4.h"
#include "ui_zt620_settings_phase_off.h"
#include "ui_zt620_settings_subphase.h"

namespace {

// The name of a phase or subphase number from a table of string ids; "?" past its end.
QString zt620_basic_name(const unsigned *ids, size_t count, uint32_t number)
{
    return number < count ? vqxw::load_string(ids[number]) : QStringLiteral("?");
}

constexpr unsigned zt620_basic_phase_names[] = {vqxw::IDS_ZT620_PHASE_OFF, vqxw::IDS_ZT620_PHASE_GROWTH,
                                          vqxw::IDS_ZT620_PHASE_SHOCK, vqxw::IDS_ZT620_PHASE_CROPPING,
                                          vqxw::IDS_ZT620_PHASE_COOKING, vqxw::IDS_ZT620_PHASE_THAWING};
constexpr unsigned zt620_basic_subphase_names[] = {vqxw::IDS_ZT620_SUBPHASE_NONE, vqxw::IDS_ZT620_SUBPHASE_DRYING,
                                             vqxw::IDS_ZT620_SUBPHASE_GASSING};

} // namespace

// ---- Phase change -------------------------------------------------------------------------

CDialogZT620SettingsPhase::CDialogZT620SettingsPhase(QWidget *parent)
    : CClimatePhasePage(IDD, parent), form_(new Ui::CDialogZT620SettingsPhase)
{
    form_->setupUi(this);
    WirePhaseChange(form_->id1323, form_->id1324, form_->id1325);
}

CDialogZT620SettingsPhase::~CDialogZT620SettingsPhase() = default;

void CDialogZT620SettingsPhase::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1319, 1326});
    form_->id1325->clear();
    for (size_t i = 0; i < 5; ++i)
        form_->id1325->addItem(vqxw::load_string(zt620_basic_phase_names[i]));
    form_->id1319->setText(zt620_basic_name(zt620_basic_phase_names, std::size(zt620_basic_phase_names), m_change.phase));
    m_change.Open(QDateTime::currentSecsSinceEpoch());
    SetChecked(1320, m_change.requested);
    SetRadioIndex({1321, 1322}, m_change.when);
    {
        const QSignalBlocker quiet(form_->id1325);
        form_->id1325->setCurrentIndex(m_change.chosen < form_->id1325->count() ? m_change.chosen : -1);
    }
    ShowMoment(form_->id1323, form_->id1324, m_change.picked);
    UpdateEnabling();
}

// ---- Subphase change ----------------------------------------------------------------------

CDialogZT620SettingsSubphase::CDialogZT620SettingsSubphase(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsSubphase)
{
    form_->setupUi(this);
    PairPickers(form_->id1332, form_->id1333);
    OnClicks({1328, 1329, 1330, 1331}, [this] {
        // A click takes the whole page first, its numbers included (an empty one is refused
        // at that moment).
        UpdateData(true);
        TakeControls();
        UpdateEnabling();
    });
}

CDialogZT620SettingsSubphase::~CDialogZT620SettingsSubphase() = default;

void CDialogZT620SettingsSubphase::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1337, 1327});
    form_->id1337->setText(
        zt620_basic_name(zt620_basic_subphase_names, std::size(zt620_basic_subphase_names), m_change.subphase));
    m_change.Open(QDateTime::currentSecsSinceEpoch());
    SetChecked(1328, m_change.requested);
    SetRadioIndex({1329, 1330, 1331}, m_change.chosen);
    ShowMoment(form_->id1332, form_->id1333, m_change.picked);
    UpdateEnabling();
}

void CDialogZT620SettingsSubphase::TakeControls()
{
    m_change.requested = IsChecked(1328);
    const int chosen = RadioIndex({1329, 1330, 1331});
    if (chosen >= 0)
        m_change.chosen = chosen;
    m_change.picked = form_->id1333->dateTime().toSecsSinceEpoch();
}

void CDialogZT620SettingsSubphase::UpdateEnabling()
{
    EnableControls({1329, 1330, 1331}, m_change.ChoicesEnabled());
    EnableControls({1332, 1333}, m_change.PickersEnabled());
    EnableControls({IDC_RH_DELTA, IDC_T_DELTA, IDC_FAN}, m_change.DryingEnabled());
}

bool CDialogZT620SettingsSubphase::OnApply()
{
    TakeControls();
    m_change.Confirm();
    return CClimatePage::OnApply();
}

// ---- Phase pages --------------------------------------------------------------------------

namespace {

// The controls of phases 1 to 3 that a richer controller uses: shown disabled at their
// defaults, never written back.
void zt620_basic_unused_controls(CClimatePage &page, std::initializer_list<unsigned> tenths,
                           std::initializer_list<unsigned> rh_max, std::initializer_list<unsigned> deviation)
{
    page.SetRadioIndex({2656, 2657, 2658, 2661}, 0);
    page.SetRadioIndex({2662, 2665}, 0);
    page.EnableControls({2656, 2657, 2658, 2661, 2662, 2665}, false);
    for (unsigned id : tenths)
        if (CZT620ValueEdit *e = page.Edit(id)) {
            e->SetRange(0, 0, 1000, 1);
            e->setEnabled(false);
        }
    for (unsigned id : rh_max)
        if (CZT620ValueEdit *e = page.Edit(id)) {
            e->SetRange(1000, 0, 1000, 1);
            e->setEnabled(false);
        }
    for (unsigned id : deviation)
        if (CZT620ValueEdit *e = page.Edit(id)) {
            e->SetRange(0, INT32_MIN, INT32_MAX, 0);
            e->setEnabled(false);
        }
}

} // namespace

CDialogZT620SettingsPhaseOff::CDialogZT620SettingsPhaseOff(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsPhaseOff)
{
    form_->setupUi(this);
}

CDialogZT620SettingsPhaseOff::~CDialogZT620SettingsPhaseOff() = default;

void CDialogZT620SettingsPhaseOff::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1375});
    SetChecked(2767, false);
    EnableControls({2767}, false);
}

CDialogZT620SettingsPhaseA1::CDialogZT620SettingsPhaseA1(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsPhaseA1)
{
    form_->setupUi(this);
    zt620_basic_unused_controls(*this, {2659, 1189}, {2664}, {1188});
    OnClicks({1302, 1304}, [this] { UpdateEnabling(); });
}

CDialogZT620SettingsPhaseA1::~CDialogZT620SettingsPhaseA1() = default;

void CDialogZT620SettingsPhaseA1::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1373, 1374, 1375, 1376});
    UpdateEnabling();
}

void CDialogZT620SettingsPhaseA1::UpdateEnabling()
{
    EnableControls({1056, 1055, 1051, 1052}, IsChecked(1304));
    EnableControls({1186}, IsChecked(1302));
}

CDialogZT620SettingsPhaseA2::CDialogZT620SettingsPhaseA2(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsPhaseA2)
{
    form_->setupUi(this);
    zt620_basic_unused_controls(*this, {3316, 1281, 1282, 1283}, {3317}, {2809});
    OnClicks({1304, 1306}, [this] { UpdateEnabling(); });
}

CDialogZT620SettingsPhaseA2::~CDialogZT620SettingsPhaseA2() = default;

void CDialogZT620SettingsPhaseA2::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1373, 1374, 1375, 1376});
    UpdateEnabling();
}

void CDialogZT620SettingsPhaseA2::UpdateEnabling()
{
    EnableControls({1295, 1298, 1296, 1297}, IsChecked(1306));
    EnableControls({1273, 1275, 1276}, IsChecked(1304));
}

CDialogZT620SettingsPhaseA3::CDialogZT620SettingsPhaseA3(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsPhaseA3)
{
    form_->setupUi(this);
    zt620_basic_unused_controls(*this, {2664, 3387}, {1057}, {2808});
    OnClicks({1306, IDC_BY_AIR, IDC_TRACK}, [this] { UpdateEnabling(); });
}

CDialogZT620SettingsPhaseA3::~CDialogZT620SettingsPhaseA3() = default;

void CDialogZT620SettingsPhaseA3::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1373, 1374, 1375, 1376});
    UpdateEnabling();
}

void CDialogZT620SettingsPhaseA3::UpdateEnabling()
{
    const bool track = IsChecked(IDC_TRACK);
    EnableControls({1275}, !track);
    EnableControls({1301, 1299, 1300}, track);
    EnableControls({1277}, IsChecked(1306));
}

CDialogZT620SettingsPhaseA4::CDialogZT620SettingsPhaseA4(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsPhaseA4)
{
    form_->setupUi(this);
}

CDialogZT620SettingsPhaseA4::~CDialogZT620SettingsPhaseA4() = default;

void CDialogZT620SettingsPhaseA4::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1339, 1340});
}

// ---- Common pages -------------------------------------------------------------------------

CDialogZT620SettingsCommon::CDialogZT620SettingsCommon(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsCommon)
{
    form_->setupUi(this);
    for (unsigned id : {1060u, 1061u})
        Edit(id)->SetRange(0, 0, 100, 0);
}

CDialogZT620SettingsCommon::~CDialogZT620SettingsCommon() = default;

void CDialogZT620SettingsCommon::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    EnableControls({1347, 2895, 2896, 1060, 1061}, false);
}

CDialogZT620SettingsCommonOld::CDialogZT620SettingsCommonOld(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsCommonOld)
{
    form_->setupUi(this);
    OnClicks({IDC_FROST}, [this] { EnableControls({IDC_COOLER_T}, IsChecked(IDC_FROST)); });
}

CDialogZT620SettingsCommonOld::~CDialogZT620SettingsCommonOld() = default;

void CDialogZT620SettingsCommonOld::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1342, 1343, 1344, 1345, 1848});
    EnableControls({IDC_COOLER_T}, IsChecked(IDC_FROST));
}

// ---- The sheet ----------------------------------------------------------------------------

CDialogZT620Settings::CDialogZT620Settings(unsigned record_version, QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT620_SETTINGS_TITLE, vqxw::load_string(vqxw::IDS_ZT620_SETTINGS_TITLE), parent),
      record_version_(record_version), phase_(new CDialogZT620SettingsPhase),
      subphase_(new CDialogZT620SettingsSubphase)
{
    AddPage(phase_);
    AddPage(subphase_);
    AddPage(new CDialogZT620SettingsPhaseOff);
    AddPage(new CDialogZT620SettingsPhaseA1);
    AddPage(new CDialogZT620SettingsPhaseA2);
    AddPage(new CDialogZT620SettingsPhaseA3);
    AddPage(new CDialogZT620SettingsPhaseA4);
    if (record_version == 1)
        AddPage(new CDialogZT620SettingsCommonOld);
    else
        AddPage(new CDialogZT620SettingsCommon);
}

CDialogZT620Settings::~CDialogZT620Settings() = default;

CClimatePage *CDialogZT620Settings::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

// ---- Filling and storing ------------------------------------------------------------------

namespace {

using zt620_basic_rec = zt620a_settings_t;
namespace f = zt620a_fields;

// One value edit of a page and its record field (zt620_fields.h): sign- or zero-extended into
// the edit, cut to the field's width on the way back.
struct zt620_basic_value_row {
    int page;
    zt620_edit_row<zt620_basic_rec> edit;
};

enum { BASIC_P_SUB = CDialogZT620Settings::PAGE_SUBPHASE, BASIC_P0 = CDialogZT620Settings::PAGE_PHASE_0, BASIC_P1, BASIC_P2, BASIC_P3, BASIC_P4,
       BASIC_P_COMMON };

// The phase block, the subphase's changes and the corrections.
const zt620_basic_value_row zt620_basic_value_rows[] = {
    // Subphase: watering_rh_delta, watering_t_delta, watering_fan.
    {BASIC_P_SUB, {1334, f::watering_rh_delta, 1, -1000, 1000}},
    {BASIC_P_SUB, {1335, f::watering_t_delta, 1, -1000, 1000}},
    {BASIC_P_SUB, {1336, f::watering_fan, 0, 0, 100}},
    // Phase 0: ventilation, fresh-air opening.
    {BASIC_P0, {1268, f::phase0_fan, 0, 0, 100}},
    {BASIC_P0, {1049, f::phase0_air, 0, 0, 100}},
    // Phase 1: RH, air T, substrate T, dT, T min, T max, ventilation, CO2.
    {BASIC_P1, {1048, f::phase1_rh, 1, 0, 1000}},
    {BASIC_P1, {1053, f::phase1_t_air, 1, 0, 1000}},
    {BASIC_P1, {1056, f::phase1_t_compost, 1, 0, 1000}},
    {BASIC_P1, {1055, f::phase1_dt, 1, 0, 255}},
    {BASIC_P1, {1051, f::phase1_t_min, 1, 0, 1000}},
    {BASIC_P1, {1052, f::phase1_t_max, 1, 0, 1000}},
    {BASIC_P1, {1187, f::phase1_fan, 0, 0, 100}},
    {BASIC_P1, {1186, f::phase1_co2, 0, 0, 9999}},
    // Phase 2: RH set, step, end; T set, step, end; air T, dT, T min, T max; ventilation set,
    // step, end; CO2 set, step, end.
    {BASIC_P2, {1269, f::phase2_rh_set, 1, 0, 1000}},
    {BASIC_P2, {1277, f::phase2_rh_step, 1, 0, 1000}},
    {BASIC_P2, {1278, f::phase2_rh_end, 1, 0, 1000}},
    {BASIC_P2, {1270, f::phase2_t_set, 1, 0, 1000}},
    {BASIC_P2, {1274, f::phase2_t_step, 1, 0, 1000}},
    {BASIC_P2, {1271, f::phase2_t_end, 1, 0, 1000}},
    {BASIC_P2, {1295, f::phase2_t_air, 1, 0, 1000}},
    {BASIC_P2, {1298, f::phase2_dt, 1, 0, 255}},
    {BASIC_P2, {1296, f::phase2_t_min, 1, 0, 1000}},
    {BASIC_P2, {1297, f::phase2_t_max, 1, 0, 1000}},
    {BASIC_P2, {1272, f::phase2_fan_set, 0, 0, 100}},
    {BASIC_P2, {1279, f::phase2_fan_step, 0, 0, 100}},
    {BASIC_P2, {1280, f::phase2_fan_end, 0, 0, 100}},
    {BASIC_P2, {1273, f::phase2_co2_set, 0, 0, 9999}},
    {BASIC_P2, {1275, f::phase2_co2_step, 0, 0, 9999}},
    {BASIC_P2, {1276, f::phase2_co2_end, 0, 0, 9999}},
    // Phase 3: RH, T, rT, T min, T max, ventilation, CO2.
    {BASIC_P3, {1274, f::phase3_rh, 1, 0, 1000}},
    {BASIC_P3, {1275, f::phase3_t, 1, 0, 1000}},
    {BASIC_P3, {1301, f::phase3_rt, 1, 0, 255}},
    {BASIC_P3, {1299, f::phase3_t_min, 1, 0, 1000}},
    {BASIC_P3, {1300, f::phase3_t_max, 1, 0, 1000}},
    {BASIC_P3, {1276, f::phase3_fan, 0, 0, 100}},
    {BASIC_P3, {1277, f::phase3_co2, 0, 0, 9999}},
    // Phase 4: rise, end T, substrate T, cooking time (unsigned), fall, end T, ventilation.
    {BASIC_P4, {1281, f::phase4_t_rise, 1, 0, 1000}},
    {BASIC_P4, {1282, f::phase4_t_rise_end, 1, 0, 1000}},
    {BASIC_P4, {1283, f::phase4_t_compost, 1, 0, 1000}},
    {BASIC_P4, {1286, f::phase4_cook_time, 0, 0, 60000}},
    {BASIC_P4, {1284, f::phase4_t_fall, 1, 0, 1000}},
    {BASIC_P4, {1285, f::phase4_t_fall_end, 1, 0, 1000}},
    {BASIC_P4, {1279, f::phase4_fan, 0, 0, 100}},
    // Common to every phase: the RH deviation and its ventilation, the substrate T threshold
    // and its ventilation, the CO2 ventilation, the substrate T threshold and the RH
    // coefficient.
    {BASIC_P_COMMON, {1053, f::rh_deviation, 1, 0, 1000}},
    {BASIC_P_COMMON, {1054, f::rh_deviation_fan, 0, 0, 100}},
    {BASIC_P_COMMON, {1055, f::t_compost_limit, 1, 0, 1000}},
    {BASIC_P_COMMON, {1056, f::t_compost_limit_fan, 0, 0, 100}},
    {BASIC_P_COMMON, {1058, f::co2_fan, 0, 0, 100}},
    {BASIC_P_COMMON, {1265, f::t_compost_threshold, 1, 0, 1000}},
    {BASIC_P_COMMON, {1266, f::rh_factor, 1, 0, 100}},
};

// Version 2 on: the CO2 reduction for cooling. Version 1: the cooler's set temperature.
const zt620_basic_value_row zt620_basic_co2_delta_row = {BASIC_P_COMMON, {1238, f::co2_delta, 0, 0, 9999}};
const zt620_basic_value_row zt620_basic_cooler_row = {BASIC_P_COMMON, {1069, f::cooler_t_set, 1, 0, 1000}};

// The check boxes of the option bits of phases 1 to 3, bit by bit (0: no control; bit 6 is
// none, phase 3's bit 2 is its radio pair).
struct zt620_basic_flags_row {
    int page;
    zt620_field<zt620_basic_rec> flags;
    unsigned bits[8];
};
const zt620_basic_flags_row zt620_basic_flags_rows[] = {
    {BASIC_P1, f::phase1_flags, {1302, 1303, 1304, 1305, 1306, 1307, 0, 1859}},
    {BASIC_P2, f::phase2_flags, {1304, 1305, 1306, 1307, 1308, 1309, 0, 1310}},
    {BASIC_P3, f::phase3_flags, {1306, 1307, 0, 1311, 1309, 1310, 0, 1312}},
};
constexpr uint8_t zt620_basic_track_bit = 1u << 2;

void zt620_basic_fill_value(CDialogZT620Settings &sheet, const zt620_basic_value_row &row, const zt620_basic_rec &r)
{
    if (CClimatePage *page = sheet.Page(row.page))
        if (CZT620ValueEdit *edit = page->Edit(row.edit.control))
            edit->SetRange(zt620_get(r, row.edit.field), row.edit.min, row.edit.max, row.edit.decimals);
}

void zt620_basic_store_value(const CDialogZT620Settings &sheet, const zt620_basic_value_row &row, zt620_basic_rec &r)
{
    if (CClimatePage *page = sheet.Page(row.page))
        if (CZT620ValueEdit *edit = page->Edit(row.edit.control))
            zt620_set(r, row.edit.field, edit->GetValue());
}

} // namespace

int ZT620SettingsStartPage(uint32_t phase)
{
    return phase <= 4 ? CDialogZT620Settings::PAGE_PHASE_0 + int(phase) : CDialogZT620Settings::PAGE_PHASE;
}

void FillZT620Settings(CDialogZT620Settings &sheet, const zt620a_settings_t &record)
{
    zt620_basic_rec r = record;
    zt620_phase_change &phase = sheet.PhasePage()->m_change;
    phase.phase = r.hw_a;
    phase.change_time = r.hw_b;
    phase.change = r.hw_c;
    zt620_subphase_change &sub = sheet.SubphasePage()->m_change;
    sub.subphase = r.hw_d;
    sub.off_time = r.hw_e;
    for (const zt620_basic_value_row &row : zt620_basic_value_rows)
        zt620_basic_fill_value(sheet, row, r);
    for (const zt620_basic_flags_row &row : zt620_basic_flags_rows) {
        CClimatePage *page = sheet.Page(row.page);
        const int32_t flags = zt620_get(r, row.flags);
        for (int bit = 0; bit < 8; ++bit)
            if (row.bits[bit] != 0)
                page->SetChecked(row.bits[bit], (flags >> bit) & 1);
        if (row.page == BASIC_P3)
            page->SetRadioIndex({CDialogZT620SettingsPhaseA3::IDC_BY_AIR, CDialogZT620SettingsPhaseA3::IDC_TRACK},
                                (flags & zt620_basic_track_bit) != 0 ? 1 : 0);
    }
    if (sheet.RecordVersion() == 1) {
        sheet.Page(BASIC_P_COMMON)->SetChecked(CDialogZT620SettingsCommonOld::IDC_FROST,
                                               (r.hw_f & zt620_mode_bits::chilled_water_forced) != 0);
        zt620_basic_fill_value(sheet, zt620_basic_cooler_row, r);
    } else {
        zt620_basic_fill_value(sheet, zt620_basic_co2_delta_row, r);
    }
}

void StoreZT620Settings(const CDialogZT620Settings &sheet, zt620a_settings_t &record)
{
    const zt620_phase_change &phase = sheet.PhasePage()->m_change;
    record.hw_a = phase.phase;
    record.hw_b = phase.change_time;
    record.hw_c = phase.change;
    const zt620_subphase_change &sub = sheet.SubphasePage()->m_change;
    record.hw_d = sub.subphase;
    record.hw_e = sub.off_time;
    for (const zt620_basic_value_row &row : zt620_basic_value_rows)
        zt620_basic_store_value(sheet, row, record);
    for (const zt620_basic_flags_row &row : zt620_basic_flags_rows) {
        const CClimatePage *page = sheet.Page(row.page);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (row.bits[bit] != 0 && page->IsChecked(row.bits[bit]))
                flags |= uint8_t(1u << bit);
        if (row.page == BASIC_P3 && page->IsChecked(CDialogZT620SettingsPhaseA3::IDC_TRACK))
            flags |= zt620_basic_track_bit;
        zt620_set(record, row.flags, flags);
    }
    if (sheet.RecordVersion() == 1) {
        if (sheet.Page(BASIC_P_COMMON)->IsChecked(CDialogZT620SettingsCommonOld::IDC_FROST))
            record.hw_f |= zt620_mode_bits::chilled_water_forced;
        else
            record.hw_f &= ~zt620_mode_bits::chilled_water_forced;
        zt620_basic_store_value(sheet, zt620_basic_cooler_row, record);
    } else {
        zt620_basic_store_value(sheet, zt620_basic_co2_delta_row, record);
    }
}

bool RunZT620SettingsSheet(CDeviceGeneric &device, zt620a_settings_t &record)
{
    CDialogZT620Settings sheet(record.layout);
    sheet.SetDisplayName(device.GetDisplayName());
    FillZT620Settings(sheet, record);
    sheet.SetStartPage(ZT620SettingsStartPage(record.hw_a));
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    StoreZT620Settings(sheet, record);
    return true;
}

#include "moc_zt620_settings_sheet.cpp"

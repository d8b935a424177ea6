/*
 * Takes the floor humidification part of a settings record through a modal dialog and back into
 * the same record. Zt622RunFloorHumDialog fills the dialog, runs it and stores the result only
 * after IDOK, so cancelling leaves the record untouched. One row table drives both the filling and
 * the storing. While open, the dialog holds a radio index and a chemicals flag instead of the mode
 * byte, and a pair of mapping functions converts between the two forms.
 */
#include "climate/zt622_floor_hum_dialog.h"

#include <QLabel>
#include <QRadioButton>

#include "climate/climate_string_ids.h"
#include "controls/value_edit.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt622_floor_hum_dialog.h"

namespace {

// 14400 minutes are 10 days, which fits the 16-bit fields it limits.
constexpr int32_t kMinutesMax = 14400;
// The position here is the radio index kept in m_mode, so the order must match the kRadio
// constants below.
constexpr unsigned kRadios[] = {CDialogZT622FloorHum::IDC_OFF, CDialogZT622FloorHum::IDC_ONCE,
                                CDialogZT622FloorHum::IDC_PERIODIC,
                                CDialogZT622FloorHum::IDC_BY_RH};
constexpr int kRadioOff = 0, kRadioOnce = 1, kRadioPeriodic = 2, kRadioByRh = 3;

} // namespace

const zt62x_row zt622_floor_hum_rows[5] = {
    {CDialogZT622FloorHum::IDC_TIME, ZT622_S_FLOOR_HUM_TIME, zt62x_type::u16, 0, 0, kMinutesMax},
    {CDialogZT622FloorHum::IDC_PERIOD, ZT622_S_FLOOR_HUM_PERIOD, zt62x_type::u16, 0, 0,
     kMinutesMax},
    {CDialogZT622FloorHum::IDC_DEVIATION, ZT622_S_FLOOR_HUM_RH_DEVIATION, zt62x_type::i16, 1, 0,
     1000},
    {CDialogZT622FloorHum::IDC_EXCEED, ZT622_S_FLOOR_HUM_EXCEED_TIME, zt62x_type::u16, 0, 0,
     kMinutesMax},
    {CDialogZT622FloorHum::IDC_MIN_INTERVAL, ZT622_S_FLOOR_HUM_MIN_INTERVAL, zt62x_type::u16, 0, 0,
     kMinutesMax},
};

// Modes 1 and 2 share a radio and differ only in the flag: 2 gives {1, true}. A code such as 7
// gives -1, which leaves the radios unchecked.
zt622_floor_hum_choice Zt622FloorHumChoice(uint8_t mode)
{
    switch (mode) {
    case 0: return {kRadioOff, false};
    case 1: return {kRadioOnce, false};
    case 2: return {kRadioOnce, true};
    case 3: return {kRadioPeriodic, false};
    case 4: return {kRadioByRh, false};
    default: return {-1, false};
    }
}

// The flag counts only with the "once" radio: a box left ticked under "periodic" still gives 3, so
// the tick is not kept in the record.
uint8_t Zt622FloorHumMode(const zt622_floor_hum_choice &choice, uint8_t stored)
{
    switch (choice.radio) {
    case kRadioOff: return 0;
    case kRadioOnce: return choice.chemicals ? 2 : 1;
    case kRadioPeriodic: return 3;
    case kRadioByRh: return 4;
    default: return stored;
    }
}

// Code 2 has no text and falls to "?", since the running state is 3.
QString Zt622FloorHumStateText(int state)
{
    switch (state) {
    case 0: return vqxw::load_string(vqxw::IDS_ZT622_FLOOR_HUM_OFF);
    case 1: return vqxw::load_string(vqxw::IDS_ZT622_FLOOR_HUM_WAITING);
    case 3: return vqxw::load_string(vqxw::IDS_ZT622_FLOOR_HUM_RUNNING);
    default: return QStringLiteral("?");
    }
}

CDialogZT622FloorHum::CDialogZT622FloorHum(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT622FloorHum)
{
    form_->setupUi(this);
    ConnectButtons();
    // Qt emits clicked for user action but not for setChecked, so filling the radios does not run
    // UpdateEnabling.
    for (unsigned id : kRadios)
        if (auto *b = Control<QRadioButton>(id))
            connect(b, &QRadioButton::clicked, this, &CDialogZT622FloorHum::UpdateEnabling);
}

// Defined here because the unique_ptr needs the complete Ui type to delete the form.
CDialogZT622FloorHum::~CDialogZT622FloorHum() = default;

CZT620ValueEdit *CDialogZT622FloorHum::Edit(unsigned id) const
{
    return Control<CZT620ValueEdit>(id);
}

int CDialogZT622FloorHum::CheckedRadio() const
{
    for (int i = 0; i < 4; ++i)
        if (auto *b = Control<QRadioButton>(kRadios[i]); b != nullptr && b->isChecked())
            return i;
    return -1;
}

void CDialogZT622FloorHum::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving()) {
        m_mode = CheckedRadio();
    } else {
        // The radios are exclusive among themselves: none checked needs them apart a moment.
        for (int i = 0; i < 4; ++i)
            if (auto *b = Control<QRadioButton>(kRadios[i])) {
                b->setAutoExclusive(false);
                b->setChecked(i == m_mode);
                b->setAutoExclusive(true);
            }
    }
    dx.check(form_->id3135, m_chemicals);
    for (const zt62x_row &r : zt622_floor_hum_rows)
        DDX_ValueEdit(dx, Edit(r.control));
}

// Reads the buttons, as m_mode changes only on a saving exchange. With no radio checked (-1) the
// time edit stays enabled and the other controls are disabled.
void CDialogZT622FloorHum::UpdateEnabling()
{
    const int radio = CheckedRadio();
    form_->id3134->EnableEdit(radio != kRadioOff);
    form_->id3135->setEnabled(radio == kRadioOnce);
    form_->id3138->EnableEdit(radio == kRadioPeriodic);
    form_->id3137->EnableEdit(radio == kRadioByRh);
    form_->id3142->EnableEdit(radio == kRadioByRh);
    form_->id3143->EnableEdit(radio == kRadioByRh);
}

void CDialogZT622FloorHum::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // Needs the radios already set from m_mode, hence its place after the base call.
    UpdateEnabling();
    form_->id3131->setText(Zt622FloorHumStateText(m_state));
}

void CDialogZT622FloorHum::OnOK()
{
    if (!UpdateData(true))
        return;
    // Other modes skip this check, so their period may be 0. Zero is tested by itself because time
    // 0 with period 0 would pass the comparison. Period 60 accepts time 60 and refuses 61, and the
    // dialog then stays open.
    if (m_mode == kRadioPeriodic) {
        const int32_t period = form_->id3138->GetValue();
        if (period == 0 || form_->id3134->GetValue() > period) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT622_FLOOR_HUM_PERIOD_BAD),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return;
        }
    }
    EndDialog(vqxw::IDOK);
}

void Zt622FillFloorHum(CDialogZT622FloorHum &dialog, const zt622_settings_t &record,
                       uint8_t state)
{
    dialog.m_state = state;
    const zt622_floor_hum_choice c = Zt622FloorHumChoice(record.bytes[ZT622_S_FLOOR_HUM_MODE]);
    dialog.m_mode = c.radio;
    dialog.m_chemicals = c.chemicals;
    for (const zt62x_row &r : zt622_floor_hum_rows)
        if (CZT620ValueEdit *e = dialog.Edit(r.control))
            e->SetRange(zt62x_row_get(record.bytes, r), r.min, r.max, r.decimals);
}

void Zt622StoreFloorHum(const CDialogZT622FloorHum &dialog, zt622_settings_t &record)
{
    uint8_t &mode = record.bytes[ZT622_S_FLOOR_HUM_MODE];
    // The old byte is passed in before it is overwritten, so an unknown mode survives when no
    // radio was chosen.
    mode = Zt622FloorHumMode({dialog.m_mode, dialog.m_chemicals}, mode);
    // Stores the values of disabled edits too, whatever the mode.
    for (const zt62x_row &r : zt622_floor_hum_rows)
        if (const CZT620ValueEdit *e = dialog.Edit(r.control))
            zt62x_row_set(record.bytes, r, e->GetValue());
}

// Changes only the record in memory. True means OK was pressed, even if no value differs.
bool Zt622RunFloorHumDialog(CDeviceGeneric &, zt622_settings_t &record, uint8_t state)
{
    CDialogZT622FloorHum dialog;
    Zt622FillFloorHum(dialog, record, state);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    Zt622StoreFloorHum(dialog, record);
    return true;
}

#include "moc_zt622_floor_hum_dialog.cpp"

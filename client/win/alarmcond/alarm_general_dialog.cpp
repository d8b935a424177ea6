/*
 * Edits one "general" alarm: a list of events from AlarmGeneralEvents, each of which can be
 * excluded, together with signalling boxes, name and outputs. checked_ holds the ticks and runs
 * parallel to that event table; the list items carry the table row as item data, so sorting does
 * not break the link. OnInitDialog turns the record's exceptions into ticks, ToggleRow changes
 * tick and list together, and OnOK turns cleared ticks back into exceptions. While box 2066 is
 * checked, the list is disabled and its ticks are not saved.
 */
#include "alarmcond/alarm_general_dialog.h"

#include <QCheckBox>
#include <QLineEdit>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
#include "ui_alarm_general_dialog.h"

CDialogConfigAlarmEventGeneral::CDialogConfigAlarmEventGeneral(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventGeneral)
{
    form_->setupUi(this);
    ConnectButtons();
    events_ = AlarmEventListInPlace(this, form_->place3366, IDC_EVENTS, RCS_SINGLESELECT);
    AlarmEventWatchChecks(events_, [this](int item) { ToggleRow(item); });
    connect(form_->id2066, &QCheckBox::toggled, this, [this] { ApplyAllBox(); });
}

CDialogConfigAlarmEventGeneral::~CDialogConfigAlarmEventGeneral()
{
    // The list goes after this object: no notification may reach it any more.
    events_->SetParent({});
}

void CDialogConfigAlarmEventGeneral::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "general", m_site, m_config);
    AlarmEventCheckColumns(events_, vqxw::IDS_ALARMDLG_PART_COLUMN, vqxw::IDS_ALARMDLG_PART_ACTIVE_COLUMN);

    CAlarmEventGeneral record;
    const bool existing = m_alarm != nullptr && m_config != nullptr;
    if (existing)
        record.Load(m_config->Tree(), m_alarm);
    const auto &events = AlarmGeneralEvents();
    checked_.assign(events.size(), 1);
    bool cleared = false;
    events_->DeleteAllItems();
    for (size_t row = 0; row < events.size(); ++row) {
        const int kind = events[row].kind;
        // The record stores the opposite of a tick: exceptions[kind] set means a cleared row. The
        // range test guards the array, and an event whose kind lies outside it stays ticked. One
        // exception is enough to leave box 2066 unchecked.
        if (kind >= 0 && kind < ALARM_GENERAL_KINDS && record.exceptions[kind]) {
            checked_[row] = 0;
            cleared = true;
        }
        const int item = events_->InsertItem(static_cast<int>(row),
                                             vqxw::load_string(events[row].text).toUtf8().constData());
        events_->SetItemCheck(item, 1, checked_[row]);
        events_->SetItemData(item, static_cast<intptr_t>(row));
    }
    form_->id2066->setChecked(!cleared);
    events_->SortItems(0, true);

    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(m_alarm);
    helper_.FillOutputsList();
    if (existing) {
        const cfg_node_t *tree = m_config->Tree();
        form_->id2065->setChecked(cfg_get_value(tree, m_alarm, "off") == nullptr);
        form_->id2973->setChecked(record.state_on != 0);
        form_->id2974->setChecked(record.state_off != 0);
        if (const char *name = cfg_get_value(tree, m_alarm, "alarm_name"))
            form_->id2679->setText(QString::fromUtf8(name));
    }
    // Called directly because QCheckBox emits toggled only on a change: had setChecked found the
    // box already in that state, the list would not have been updated.
    ApplyAllBox();
    helper_.EnableControls();
}

void CDialogConfigAlarmEventGeneral::ApplyAllBox()
{
    events_->setEnabled(!form_->id2066->isChecked());
}

void CDialogConfigAlarmEventGeneral::ToggleRow(int item)
{
    const intptr_t row = events_->GetItemData(item);
    if (row < 0 || row >= static_cast<intptr_t>(checked_.size()))
        return;
    checked_[row] = checked_[row] != 0 ? 0 : 1;
    events_->SetItemCheck(item, 1, checked_[row]);
}

// Finds the item through its item data, so the sort order does not matter. A kind that is not in
// the list gives false and changes nothing; a disabled list does not prevent the toggle.
bool CDialogConfigAlarmEventGeneral::ToggleEvent(int kind)
{
    for (int item = 0; item < events_->GetItemCount(); ++item) {
        const intptr_t row = events_->GetItemData(item);
        if (row >= 0 && row < static_cast<intptr_t>(checked_.size()) && AlarmGeneralEvents()[row].kind == kind) {
            ToggleRow(item);
            return true;
        }
    }
    return false;
}

// Reads checked_ alone: a cleared row answers false even while box 2066 is checked, although OnOK
// would then take no exception from it. An unknown kind answers false too.
bool CDialogConfigAlarmEventGeneral::IsEventChecked(int kind) const
{
    const auto &events = AlarmGeneralEvents();
    for (size_t row = 0; row < events.size() && row < checked_.size(); ++row)
        if (events[row].kind == kind)
            return checked_[row] != 0;
    return false;
}

void CDialogConfigAlarmEventGeneral::OnOK()
{
    if (!helper_.CheckStateBoxes() || m_config == nullptr)
        return;
    CAlarmEventGeneral record;
    record.state_on = form_->id2973->isChecked() ? 1 : 0;
    record.state_off = form_->id2974->isChecked() ? 1 : 0;
    if (!form_->id2066->isChecked()) {
        const auto &events = AlarmGeneralEvents();
        for (size_t row = 0; row < events.size(); ++row)
            if (events[row].kind >= 0 && events[row].kind < ALARM_GENERAL_KINDS)
                record.exceptions[events[row].kind] = checked_[row] == 0;
    }
    // The lambda writes the record into the section it is handed. The dialog closes only when the
    // save succeeds; otherwise it stays open with the input kept.
    if (AlarmEventSaveOne(helper_, m_config, m_alarm, form_->id2679->text().trimmed(),
                          [&](cfg_node_t *alarm) { return record.Save(m_config->Tree(), alarm); }))
        EndDialog(vqxw::IDOK);
}

#include "moc_alarm_general_dialog.cpp"

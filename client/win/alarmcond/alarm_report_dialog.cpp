/*
 * Edits one periodical report: OnInitDialog reads the record into the controls, the Apply and
 * Toggle methods keep the controls and checked_ in step with clicks, and OnOK builds a fresh
 * record from them and has it saved. The record stores the excluded parts while the rows show the
 * included ones, so the flag is inverted on the way in and again on the way out. A sheet_id of 0
 * stands for no attachment, and an interval of 0 for a report sent at a fixed time.
 */
#include "alarmcond/alarm_report_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTime>
#include <QTimeEdit>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "srvcfg/site_config_tree.h"
#include "ui_alarm_report_dialog.h"

namespace {

// The part of each row of the parts list, in the rows' order.
constexpr int alarmreport_row_part[2] = {1, 0};

} // namespace

// The signals are connected before OnInitDialog sets the controls, so filling the dialog may
// already run ApplyPeriod and ApplyAllBox. Both only read the buttons and enable other controls,
// so they can run at any point of the filling.
CDialogConfigAlarmEventPeriodicalReport::CDialogConfigAlarmEventPeriodicalReport(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventPeriodicalReport)
{
    form_->setupUi(this);
    ConnectButtons();
    parts_ = AlarmEventListInPlace(this, form_->place3366, IDC_PARTS, RCS_SINGLESELECT);
    AlarmEventWatchChecks(parts_, [this](int item) { ToggleRow(item); });
    connect(form_->id2066, &QCheckBox::toggled, this, [this] { ApplyAllBox(); });
    connect(form_->id3694, &QRadioButton::toggled, this, [this] { ApplyPeriod(); });
    connect(form_->id3695, &QRadioButton::toggled, this, [this] { ApplyPeriod(); });
}

CDialogConfigAlarmEventPeriodicalReport::~CDialogConfigAlarmEventPeriodicalReport()
{
    // The list goes after this object: no notification may reach it any more.
    parts_->SetParent({});
}

void CDialogConfigAlarmEventPeriodicalReport::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "periodical_report", m_site, m_config);
    AlarmEventCheckColumns(parts_, vqxw::IDS_ALARMDLG_PART_COLUMN, vqxw::IDS_ALARMDLG_PART_ACTIVE_COLUMN);

    CAlarmEventPeriodicalReport record;
    // Without both pointers there is nothing to read: the record keeps the values it is
    // constructed with, and the fixed-time branch below shows 9:00 with no sending mode chosen.
    const bool existing = m_alarm != nullptr && m_config != nullptr;
    if (existing)
        record.Load(m_config->Tree(), m_alarm);
    parts_->DeleteAllItems();
    bool cleared = false;
    const unsigned texts[2] = {vqxw::IDS_ALARMDLG_REPORT_PART_REMARKS, vqxw::IDS_ALARMDLG_REPORT_PART_ALARMS};
    for (int row = 0; row < 2; ++row) {
        // With only the remarks excluded, parts is {false, true}: row 0 stands for part 1 and gets
        // 0, row 1 stands for part 0 and gets 1. One 0 is enough to set cleared, which leaves the
        // box for all parts unticked and the list usable.
        checked_[row] = record.parts[alarmreport_row_part[row]] ? 0 : 1;
        cleared = cleared || checked_[row] == 0;
        const int item = parts_->InsertItem(row, vqxw::load_string(texts[row]).toUtf8().constData());
        parts_->SetItemCheck(item, 1, checked_[row]);
        // The item data keeps the row number through the sort below, so ToggleRow and TogglePart
        // find the right entry of checked_ wherever the row ends up on screen.
        parts_->SetItemData(item, row);
    }
    parts_->SortItems(0, true);
    form_->id2066->setChecked(!cleared);

    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(m_alarm);
    helper_.FillOutputsList();
    QComboBox *modes = form_->id3679;
    modes->clear();
    modes->addItem(vqxw::load_string(vqxw::IDS_ALARMDLG_REPORT_MODE_DAILY), 0);
    modes->addItem(vqxw::load_string(vqxw::IDS_ALARMDLG_REPORT_MODE_MONTHLY), 1);
    modes->addItem(vqxw::load_string(vqxw::IDS_ALARMDLG_REPORT_MODE_MONDAYS), 2);
    // A QComboBox selects its first entry by itself when it is filled. Clearing that makes the
    // user choose a mode, since OnOK refuses a fixed time while the index is -1.
    modes->setCurrentIndex(-1);

    if (existing && record.interval != 0) {
        form_->id2040->setText(QString::number(record.interval));
        form_->id3694->setChecked(true);
        form_->id3479->setTime(QTime(9, 0));
    } else {
        // The modulo keeps the time valid whatever the record holds: a stored 24:60 shows as
        // 00:00, while QTime(24, 60) would be an invalid time.
        form_->id3479->setTime(existing ? QTime(record.time_hour % 24, record.time_min % 60) : QTime(9, 0));
        form_->id3695->setChecked(true);
        if (existing)
            modes->setCurrentIndex(modes->findData(record.time_mode));
    }
    if (existing) {
        const cfg_node_t *tree = m_config->Tree();
        form_->id2065->setChecked(cfg_get_value(tree, m_alarm, "off") == nullptr);
        if (const char *name = cfg_get_value(tree, m_alarm, "alarm_name"))
            form_->id2679->setText(QString::fromUtf8(name));
    }

    FillPdfList();
    // findData gives -1 when the stored attachment is not among the entries offered, for example a
    // sheet the user may not read. The box below is then ticked with nothing chosen, and OnOK asks
    // for a choice.
    form_->id3678->setCurrentIndex(form_->id3678->findData(record.sheet_id));
    form_->id2067->setChecked(record.sheet_id != 0);
    // Called outright because toggled fires only on a change: setting a button to the state it
    // already has would leave the dependent controls as the form made them.
    ApplyPeriod();
    ApplyAllBox();
    helper_.EnableControls();
}

void CDialogConfigAlarmEventPeriodicalReport::FillPdfList()
{
    QComboBox *list = form_->id3678;
    list->clear();
    if (m_config != nullptr) {
        const cfg_node_t *tree = m_config->Tree();
        cfg_iter_t it;
        if (cfg_children_begin(tree, "sheet", &it)) {
            while (auto *sheet = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                // A sheet without "id" would be read as 0, the value that means no attachment, so
                // it cannot be offered.
                if (cfg_get_value(tree, sheet, "id") == nullptr)
                    continue;
                const int id = cfg_get_int(tree, sheet, "id", 0);
                if (m_site != nullptr && !m_site->Config().CheckSheetRights(static_cast<uint32_t>(id)))
                    continue;
                list->addItem(QString::fromUtf8(cfg_get_string(tree, sheet, "name", "")), id);
            }
        }
    }
    const QString device = vqxw::load_string(vqxw::IDS_ALARMDLG_REPORT_DEVICE);
    for (const alarm_event_device_t &d : m_devices)
        if (d.recent_data)
            list->addItem(QStringLiteral("%1: %2").arg(device, d.name), d.id);
    list->setCurrentIndex(-1);
}

void CDialogConfigAlarmEventPeriodicalReport::ApplyAllBox()
{
    // The rows are only disabled, and checked_ keeps their marks. Unticking the box brings the
    // earlier choice back, and OnOK ignores the marks while it is ticked.
    parts_->setEnabled(!form_->id2066->isChecked());
}

void CDialogConfigAlarmEventPeriodicalReport::ApplyPeriod()
{
    const bool interval = form_->id3694->isChecked();
    const bool fixed = form_->id3695->isChecked();
    form_->id2040->setEnabled(interval);
    form_->id3479->setEnabled(fixed);
    form_->id3679->setEnabled(fixed);
}

void CDialogConfigAlarmEventPeriodicalReport::ToggleRow(int item)
{
    const intptr_t row = parts_->GetItemData(item);
    if (row < 0 || row > 1)
        return;
    checked_[row] = checked_[row] != 0 ? 0 : 1;
    parts_->SetItemCheck(item, 1, checked_[row]);
}

bool CDialogConfigAlarmEventPeriodicalReport::TogglePart(int part)
{
    for (int item = 0; item < parts_->GetItemCount(); ++item) {
        const intptr_t row = parts_->GetItemData(item);
        if (row >= 0 && row <= 1 && alarmreport_row_part[row] == part) {
            ToggleRow(item);
            return true;
        }
    }
    return false;
}

// The checks of the controls come before the first write, and each refusal returns without
// EndDialog, so the dialog stays open with the user's input.
void CDialogConfigAlarmEventPeriodicalReport::OnOK()
{
    CAlarmEventPeriodicalReport record;
    if (form_->id3694->isChecked()) {
        long hours = 0;
        // The upper limit is a week in hours and also fits the uint8_t that the value is cast to
        // below.
        if (!AlarmEventLeadingNumber(form_->id2040->text(), &hours) || hours < 1 || hours > 168)
            return AlarmEventError(this, vqxw::IDS_ALARMDLG_REPORT_INTERVAL);
        record.interval = static_cast<uint8_t>(hours);
        record.time_hour = 0;
        record.time_min = 0;
        record.time_mode = 0;
    } else if (form_->id3695->isChecked()) {
        const QTime time = form_->id3479->time();
        record.interval = 0;
        record.time_hour = static_cast<uint8_t>(time.hour());
        record.time_min = static_cast<uint8_t>(time.minute());
        if (form_->id3679->currentIndex() < 0)
            return AlarmEventError(this, vqxw::IDS_ALARMDLG_REPORT_NO_MODE);
        record.time_mode = static_cast<uint8_t>(form_->id3679->currentData().toInt());
    } else {
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_REPORT_NO_PERIOD);
    }
    record.sheet_id = 0;
    if (form_->id2067->isChecked()) {
        if (form_->id3678->currentIndex() < 0)
            return AlarmEventError(this, vqxw::IDS_ALARMDLG_REPORT_NO_PDF);
        record.sheet_id = form_->id3678->currentData().toInt();
    }
    // parts[] holds the excluded parts.
    for (int row = 0; row < 2; ++row)
        record.parts[alarmreport_row_part[row]] = !form_->id2066->isChecked() && checked_[row] == 0;
    // A report must hold something. With both rows unticked parts is {true, true}, and only an
    // attachment lets such a report pass.
    if (record.sheet_id == 0 && record.parts[0] && record.parts[1])
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_REPORT_NO_PART);
    if (m_config == nullptr)
        return;

    const auto save = [&](cfg_node_t *alarm) { return record.Save(m_config->Tree(), alarm); };
    // A report goes somewhere: without an output the new section is dropped again.
    const auto has_output = [this](cfg_node_t *alarm) {
        if (helper_.CountOutputs(alarm) >= 1)
            return true;
        AlarmEventError(this, vqxw::IDS_ALARMDLG_REPORT_NO_OUTPUT);
        return false;
    };
    // Both callbacks work on the section they are handed and not on m_alarm, which is null for a
    // new report.
    if (AlarmEventSaveOne(helper_, m_config, m_alarm, form_->id2679->text().trimmed(), save, has_output))
        EndDialog(vqxw::IDOK);
}

#include "moc_alarm_report_dialog.cpp"

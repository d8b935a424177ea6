/*
 * Creates, changes and copies alarms that watch the age of a variable's history, with
 * CAlarmEventDB as the record read from and written to a configuration section. Each OnInitDialog
 * wires the shared helper before using it, then fills the controls; each OnOK checks the input
 * before it writes and closes the dialog only after success. One alarm is saved through
 * AlarmEventSaveOne, a new set through one AlarmSetAddOne call per checked variable, and an edited
 * set through AlarmSetEditApply with a callback that merges the changes into each alarm. The
 * interval stays text all the way, and a number is read from it just for the range check.
 */
#include "alarmcond/alarm_db_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>
#include <string>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_set_common.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "srvcfg/site_config_tree.h"
#include "ui_alarm_db_dialog.h"
#include "ui_alarm_db_set_dialog.h"
#include "ui_alarm_db_set_edit_dialog.h"

namespace {

// The interval text's check: its leading number within 1..24.
bool alarmdb_interval_ok(const QString &text)
{
    // hours is compared only once a number was read. The limits belong to the range: 1 and 24
    // pass, 0 and 25 do not.
    long hours = 0;
    return !text.trimmed().isEmpty() && AlarmEventLeadingNumber(text, &hours) && hours >= 1 && hours <= 24;
}

} // namespace

// ---- One alarm ------------------------------------------------------------------------------

CDialogConfigAlarmEventDB::CDialogConfigAlarmEventDB(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDB)
{
    form_->setupUi(this);
    ConnectButtons();
    // A change of the filter refills the combo box, and FillVariableCombo reads the new text from
    // filter_.
    AlarmEventWatchFilter(form_->id3020, this, &filter_, [this] { FillVariableCombo(); });
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
CDialogConfigAlarmEventDB::~CDialogConfigAlarmEventDB() = default;

void CDialogConfigAlarmEventDB::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "db", m_site, m_config);
    FillVariableCombo();
    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(m_alarm);
    helper_.FillOutputsList();
    // A new alarm skips this block, so its controls keep the state the form gave them.
    if (m_alarm != nullptr && m_config != nullptr) {
        const cfg_node_t *tree = m_config->Tree();
        CAlarmEventDB record;
        record.Load(tree, m_alarm);
        form_->id2040->setText(record.db_interval);
        // The presence of "off" makes the alarm inactive, whatever its value: even "off" set to 0
        // clears the box.
        form_->id2065->setChecked(cfg_get_value(tree, m_alarm, "off") == nullptr);
        form_->id2973->setChecked(record.state_on != 0);
        form_->id2974->setChecked(record.state_off != 0);
        if (const char *name = cfg_get_value(tree, m_alarm, "alarm_name"))
            form_->id2679->setText(QString::fromUtf8(name));
    }
    helper_.EnableControls();
}

void CDialogConfigAlarmEventDB::FillVariableCombo()
{
    // Runs at the start and again after each filter change, so the alarm's stored "db_name", the
    // preset variable and the filter are all passed every time.
    AlarmEventRefillVariables(form_->id2035, m_site, m_config, m_alarm, "db_name", m_initialVar, m_variables, filter_);
}

void CDialogConfigAlarmEventDB::OnOK()
{
    QString variable;
    if (!AlarmEventChosenVariable(this, form_->id2035, &variable))
        return;
    const QString interval = form_->id2040->text();
    if (!alarmdb_interval_ok(interval))
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_DB_INTERVAL);
    // Without a configuration the input is still checked, but nothing is written and the dialog
    // stays open.
    if (!helper_.CheckStateBoxes() || m_config == nullptr)
        return;
    CAlarmEventDB record;
    record.db_name = variable;
    record.db_interval = interval; // stored as typed
    record.state_on = form_->id2973->isChecked() ? 1 : 0;
    record.state_off = form_->id2974->isChecked() ? 1 : 0;
    // The callback writes into the section AlarmEventSaveOne hands it, so the same record serves a
    // new alarm and an existing one. If saving fails, the dialog stays open with the input kept.
    if (AlarmEventSaveOne(helper_, m_config, m_alarm, form_->id2679->text().trimmed(),
                          [&](cfg_node_t *alarm) { return record.Save(m_config->Tree(), alarm); }))
        EndDialog(vqxw::IDOK);
}

// ---- A new set ------------------------------------------------------------------------------

CDialogConfigAlarmEventDBSet::CDialogConfigAlarmEventDBSet(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDBSet)
{
    form_->setupUi(this);
    ConnectButtons();
    list_ = AlarmEventListInPlace(this, form_->place3365, IDC_VARIABLES, RCS_SINGLESELECT);
    AlarmEventWatchChecks(list_, [this](int item) { ToggleRow(item); });
    AlarmEventWatchFilter(form_->id3020, this, &filter_, [this] { list_->FilterItems(filter_.toStdString()); });
}

CDialogConfigAlarmEventDBSet::~CDialogConfigAlarmEventDBSet()
{
    // The list goes after this object: no notification may reach it any more.
    list_->SetParent({});
}

void CDialogConfigAlarmEventDBSet::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "db", m_site, m_config);
    AlarmEventCheckColumns(list_, vqxw::IDS_ALARMS_OPTIONS_OUTPUT, vqxw::IDS_ALARMS_ACTIVE);
    list_->DeleteAllItems();
    // Parallel to m_variables: checked_[i] belongs to variable i, wherever its row stands in the
    // list.
    checked_.assign(m_variables.size(), 0);
    for (size_t row = 0; row < m_variables.size(); ++row) {
        const int item = list_->InsertItem(static_cast<int>(row), m_variables[row].display.toUtf8().constData());
        list_->SetItemCheck(item, 1, 0);
        // The item carries its variable's index, because sorting and filtering break the match
        // between a row's position and m_variables.
        list_->SetItemData(item, static_cast<intptr_t>(row));
    }
    list_->SortItems(0, true);
    helper_.CreateOutputsList(this);
    // Null, since a new set has no alarm to take outputs from.
    helper_.LoadOutputs(nullptr);
    helper_.FillOutputsList();
    // A starting value that passes the interval check, so the user need not touch the field.
    form_->id2738->setText(QStringLiteral("1"));
    helper_.EnableControls();
}

void CDialogConfigAlarmEventDBSet::ToggleRow(int item)
{
    const intptr_t row = list_->GetItemData(item);
    // Guards the index into checked_ against item data that belongs to no variable.
    if (row < 0 || row >= static_cast<intptr_t>(checked_.size()))
        return;
    // checked_ holds the state that OnOK reads; the box in the list just mirrors it. Both must
    // change together.
    checked_[row] = checked_[row] != 0 ? 0 : 1;
    list_->SetItemCheck(item, 1, checked_[row]);
    // Stays set even when the box is cleared again, so OnOK also tests for a checked row.
    clicked_ = true;
}

bool CDialogConfigAlarmEventDBSet::ToggleVariable(const QString &name)
{
    for (int item = 0; item < list_->GetItemCount(); ++item) {
        const intptr_t row = list_->GetItemData(item);
        // The name is compared with the variable's name, not the display text in the row. The
        // first match is toggled through ToggleRow, so it counts as a click.
        if (row >= 0 && row < static_cast<intptr_t>(m_variables.size()) && m_variables[row].name == name) {
            ToggleRow(item);
            return true;
        }
    }
    return false;
}

void CDialogConfigAlarmEventDBSet::OnOK()
{
    // Top to bottom: the rows in the list's order.
    std::vector<size_t> chosen;
    // Rows are turned into items and items into variable indexes, so the alarms are created in the
    // order shown. If variables B and A have indexes 0 and 1 and sorting puts A on top, checking
    // both gives chosen = {1, 0}.
    for (int r = 0; r < list_->GetRowCount(); ++r) {
        const intptr_t row = list_->GetItemData(list_->GetItemFromRow(r));
        if (row >= 0 && row < static_cast<intptr_t>(checked_.size()) && checked_[row] != 0)
            chosen.push_back(static_cast<size_t>(row));
    }
    if (!clicked_ || chosen.empty())
        return AlarmEventError(this, vqxw::IDS_ALARMEV_NO_EVENT);
    const QString interval = form_->id2738->text();
    if (!alarmdb_interval_ok(interval))
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_DB_INTERVAL);
    if (!helper_.CheckStateBoxes() || m_config == nullptr)
        return;
    for (size_t row : chosen) {
        CAlarmEventDB record;
        record.db_name = m_variables[row].name;
        record.db_interval = interval;
        record.state_on = form_->id2973->isChecked() ? 1 : 0;
        record.state_off = form_->id2974->isChecked() ? 1 : 0;
        // Alarms are added one by one and a failure stops the loop. If the third of five fails,
        // the first two stay in the configuration and the dialog remains open.
        if (!AlarmSetAddOne(helper_, m_site, m_config,
                            [&](cfg_node_t *alarm) { return record.Save(m_config->Tree(), alarm); }))
            return;
    }
    EndDialog(vqxw::IDOK);
}

// ---- A set changed or copied ----------------------------------------------------------------

CDialogConfigAlarmEventDBSetEdit::CDialogConfigAlarmEventDBSetEdit(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDBSetEdit)
{
    form_->setupUi(this);
    ConnectButtons();
    AlarmSetEditImages(images_);
    list_ = AlarmEventListInPlace(this, form_->place3365, IDC_ALARMS, RCS_SINGLESELECT);
}

CDialogConfigAlarmEventDBSetEdit::~CDialogConfigAlarmEventDBSetEdit() = default;

void CDialogConfigAlarmEventDBSetEdit::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // On false the rest of the setup is skipped. The caption id is 0 unless the changes go to
    // copies.
    if (!AlarmSetEditStart(*this, helper_, "db", m_site, m_config, m_alarms,
                           m_copy ? vqxw::IDS_ALARMDLG_DB_SET_COPY_CAPTION : 0, agree_, form_->id1876, list_, &images_))
        return;
    // The helper gets the interval field together with the address of its flag, so clearing
    // interval_ later also tells the helper that the field is not to be edited. This has to be in
    // place before FillAlarmList works out the flag.
    helper_.m_extra[0] = form_->id2738;
    helper_.m_extraFlag[0] = &interval_;
    AlarmSetColumns(list_, {{vqxw::IDS_ALARMS_DB_NAME, 260},
                            {vqxw::IDS_ALARMS_DB_VARIABLE, AlarmSetRestWidth(this, list_, 260)}});
    // The list shows which alarms are affected; nothing is chosen in it.
    list_->setEnabled(false);
    helper_.CreateOutputsList(this);
    FillAlarmList();
}

void CDialogConfigAlarmEventDBSetEdit::FillAlarmList()
{
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *first = AlarmSetEditFill(
        tree, m_alarms, "db", helper_, agree_, list_, [&](const cfg_node_t *one, const cfg_node_t *alarm, int row) {
            // The flag starts at 1 and is never set back, so one deviating alarm is enough:
            // intervals 5, 5 and 8 leave it 0.
            if (!AlarmSetSameText(tree, one, alarm, "db_interval"))
                interval_ = 0;
            const QString name = QString::fromUtf8(cfg_get_string(tree, alarm, "db_name", ""));
            list_->SetItemText(row, 1, AlarmEventVarDisplayName(m_site, name).toStdString());
        });
    // A common interval is shown; differing ones leave the field without a value that would be
    // true for just some of the alarms.
    if (first != nullptr && interval_ != 0)
        form_->id2738->setText(QString::fromUtf8(cfg_get_string(tree, first, "db_interval", "")));
    AlarmSetEditShow(tree, first, helper_, agree_, interval_ == 0, form_->id2973, form_->id2974, form_->id2065,
                     form_->id1876);
}

void CDialogConfigAlarmEventDBSetEdit::OnOK()
{
    // An interval that differs between the alarms is not written, so its field is not checked
    // either.
    if (interval_ != 0 && !alarmdb_interval_ok(form_->id2738->text()))
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_DB_INTERVAL);
    if (!helper_.CheckStateBoxes())
        return;
    if (ApplyToAlarms())
        EndDialog(vqxw::IDOK);
}

bool CDialogConfigAlarmEventDBSetEdit::ApplyToAlarms()
{
    // Only the set's database alarms (those the list shows) are changed.
    return AlarmSetEditApply(helper_, m_site, m_config, m_alarms, "db", m_copy,
                             [this](cfg_node_t *tree, cfg_node_t *alarm) {
                                 CAlarmEventDB record;
                                 // The stored record is loaded first, so that a setting the alarms
                                 // do not share is saved back with the alarm's own value.
                                 record.Load(tree, alarm);
                                 if (agree_.states != 0) {
                                     record.state_on = form_->id2973->isChecked() ? 1 : 0;
                                     record.state_off = form_->id2974->isChecked() ? 1 : 0;
                                 }
                                 // With intervals 5 and 8 the flag is 0 and each alarm keeps its
                                 // own, even when the signalling boxes are applied to both.
                                 if (interval_ != 0)
                                     record.db_interval = form_->id2738->text();
                                 return record.Save(tree, alarm);
                             });
}

#include "moc_alarm_db_dialogs.cpp"

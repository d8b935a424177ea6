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
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString filter = text.toUpper().trimmed();
        if (filter == filter_)
            return;
        filter_ = filter;
        FillVariableCombo();
    });
}

CDialogConfigAlarmEventDB::~CDialogConfigAlarmEventDB() = default;

void CDialogConfigAlarmEventDB::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "db", m_site, m_config);
    FillVariableCombo();
    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(m_alarm);
    helper_.FillOutputsList();
    if (m_alarm != nullptr && m_config != nullptr) {
        const cfg_node_t *tree = m_config->Tree();
        CAlarmEventDB record;
        record.Load(tree, m_alarm);
        form_->id2040->setText(record.db_interval);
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
    QString current = AlarmEventSelectedName(form_->id2035);
    if (current.isEmpty() && m_alarm != nullptr && m_config != nullptr)
        current = QString::fromUtf8(cfg_get_string(m_config->Tree(), m_alarm, "db_name", ""));
    if (current.isEmpty())
        current = m_initialVar;
    AlarmEventFillVariableCombo(form_->id2035, m_variables, current, filter_,
                                [this](const QString &name) { return AlarmEventVarDisplayName(m_site, name); });
}

void CDialogConfigAlarmEventDB::OnOK()
{
    if (form_->id2035->currentIndex() < 0)
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_CHOOSE);
    const QString variable = AlarmEventSelectedName(form_->id2035);
    if (variable.isEmpty())
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_INVALID);
    const QString interval = form_->id2040->text();
    if (!alarmdb_interval_ok(interval))
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_DB_INTERVAL);
    if (!helper_.CheckStateBoxes() || m_config == nullptr)
        return;
    cfg_node_t *created = nullptr;
    cfg_node_t *alarm = m_alarm;
    if (alarm == nullptr && (alarm = created = AlarmEventNewSection(m_config)) == nullptr)
        return;
    CAlarmEventDB record;
    record.db_name = variable;
    record.db_interval = interval; // stored as typed
    record.state_on = form_->id2973->isChecked() ? 1 : 0;
    record.state_off = form_->id2974->isChecked() ? 1 : 0;
    if (record.Save(m_config->Tree(), alarm) &&
        helper_.StoreAlarmName(alarm, form_->id2679->text().trimmed()) && helper_.StoreCommon(alarm)) {
        EndDialog(vqxw::IDOK);
        return;
    }
    AlarmEventDropSection(m_config, created);
}

// ---- A new set ------------------------------------------------------------------------------

CDialogConfigAlarmEventDBSet::CDialogConfigAlarmEventDBSet(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDBSet)
{
    form_->setupUi(this);
    ConnectButtons();
    list_ = AlarmEventListInPlace(this, form_->place3365, IDC_VARIABLES, RCS_SINGLESELECT);
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem == 1 && (n.hitFlags & RCHT_ONCHECK) != 0)
            ToggleRow(n.item);
        return 0;
    });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString filter = text.toUpper().trimmed();
        if (filter == filter_)
            return;
        filter_ = filter;
        list_->FilterItems(filter_.toStdString());
    });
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
    checked_.assign(m_variables.size(), 0);
    for (size_t row = 0; row < m_variables.size(); ++row) {
        const int item = list_->InsertItem(static_cast<int>(row), m_variables[row].display.toUtf8().constData());
        list_->SetItemCheck(item, 1, 0);
        list_->SetItemData(item, static_cast<intptr_t>(row));
    }
    list_->SortItems(0, true);
    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(nullptr);
    helper_.FillOutputsList();
    form_->id2738->setText(QStringLiteral("1"));
    helper_.EnableControls();
}

void CDialogConfigAlarmEventDBSet::ToggleRow(int item)
{
    const intptr_t row = list_->GetItemData(item);
    if (row < 0 || row >= static_cast<intptr_t>(checked_.size()))
        return;
    checked_[row] = checked_[row] != 0 ? 0 : 1;
    list_->SetItemCheck(item, 1, checked_[row]);
    clicked_ = true;
}

bool CDialogConfigAlarmEventDBSet::ToggleVariable(const QString &name)
{
    for (int item = 0; item < list_->GetItemCount(); ++item) {
        const intptr_t row = list_->GetItemData(item);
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
        cfg_node_t *alarm = AlarmEventNewSection(m_config);
        if (alarm == nullptr)
            return;
        CAlarmEventDB record;
        record.db_name = m_variables[row].name;
        record.db_interval = interval;
        record.state_on = form_->id2973->isChecked() ? 1 : 0;
        record.state_off = form_->id2974->isChecked() ? 1 : 0;
        if (!record.Save(m_config->Tree(), alarm) || !AlarmSetStoreGeneratedName(m_site, m_config, alarm) ||
            !helper_.StoreCommon(alarm)) {
            AlarmEventDropSection(m_config, alarm);
            return;
        }
    }
    EndDialog(vqxw::IDOK);
}

// ---- A set changed or copied ----------------------------------------------------------------

CDialogConfigAlarmEventDBSetEdit::CDialogConfigAlarmEventDBSetEdit(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventDBSetEdit)
{
    form_->setupUi(this);
    ConnectButtons();
    for (int index : {kAlarmImageOn, kAlarmImageError, kAlarmImageOff})
        images_.add(AlarmSheetImage(index));
    list_ = AlarmEventListInPlace(this, form_->place3365, IDC_ALARMS, RCS_SINGLESELECT);
}

CDialogConfigAlarmEventDBSetEdit::~CDialogConfigAlarmEventDBSetEdit() = default;

void CDialogConfigAlarmEventDBSetEdit::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id1876->hide();
    if (m_alarms.empty())
        return;
    if (m_copy)
        setWindowTitle(vqxw::load_string(vqxw::IDS_ALARMDLG_DB_SET_COPY_CAPTION));
    AlarmEventWire(*this, helper_, "db", m_site, m_config);
    helper_.m_statesFlag = &states_;
    helper_.m_outputsFlag = &outputs_;
    helper_.m_activeFlag = &active_;
    helper_.m_nameFlag = &name_;
    helper_.m_extra[0] = form_->id2738;
    helper_.m_extraFlag[0] = &interval_;
    QFont bold = form_->id1876->font();
    bold.setBold(true);
    form_->id1876->setFont(bold);
    list_->SetImageList(&images_, nullptr, nullptr);
    const int client = std::max(list_->viewport()->width(), list_->minimumWidth());
    AlarmSetColumns(list_, {{vqxw::IDS_ALARMS_DB_NAME, 260},
                            {vqxw::IDS_ALARMS_DB_VARIABLE,
                             std::max(70, client - 260 - style()->pixelMetric(QStyle::PM_ScrollBarExtent))}});
    list_->setEnabled(false);
    helper_.CreateOutputsList(this);
    FillAlarmList();
}

void CDialogConfigAlarmEventDBSetEdit::FillAlarmList()
{
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *first = nullptr;
    list_->DeleteAllItems();
    int item = 0;
    for (const cfg_node_t *alarm : m_alarms) {
        if (std::string(cfg_get_string(tree, alarm, "type", "")) != "db")
            continue;
        if (first == nullptr)
            first = alarm;
        AlarmSetCompare(tree, helper_, first, alarm, &states_, &outputs_, &active_);
        if (!AlarmSetSameText(tree, first, alarm, "db_interval"))
            interval_ = 0;
        const int row = list_->InsertItem(item++, AlarmSetNameText(tree, alarm).toUtf8().constData(),
                                          AlarmSetImage(tree, alarm));
        list_->SetItemText(row, 1,
                           AlarmEventVarDisplayName(m_site, QString::fromUtf8(cfg_get_string(tree, alarm, "db_name", "")))
                               .toStdString());
    }
    list_->SortItems(0, true);
    if (first != nullptr) {
        AlarmSetShowFirst(tree, first, states_ != 0 ? form_->id2973 : nullptr, states_ != 0 ? form_->id2974 : nullptr,
                          active_ != 0 ? form_->id2065 : nullptr);
        if (interval_ != 0)
            form_->id2738->setText(QString::fromUtf8(cfg_get_string(tree, first, "db_interval", "")));
        if (outputs_ != 0) {
            helper_.LoadOutputs(first);
            helper_.FillOutputsList();
        }
    }
    form_->id1876->setVisible(states_ == 0 || outputs_ == 0 || active_ == 0 || interval_ == 0);
    helper_.EnableControls();
}

void CDialogConfigAlarmEventDBSetEdit::OnOK()
{
    if (interval_ != 0 && !alarmdb_interval_ok(form_->id2738->text()))
        return AlarmEventError(this, vqxw::IDS_ALARMDLG_DB_INTERVAL);
    if (!helper_.CheckStateBoxes())
        return;
    if (ApplyToAlarms())
        EndDialog(vqxw::IDOK);
}

bool CDialogConfigAlarmEventDBSetEdit::ApplyToAlarms()
{
    if (m_config == nullptr)
        return false;
    cfg_node_t *tree = m_config->Tree();
    for (cfg_node_t *section : m_alarms) {
        // Only the set's database alarms (those the list shows) are changed: saving this
        // record into an alarm of another kind would turn it into one.
        if (std::string(cfg_get_string(tree, section, "type", "")) != "db")
            continue;
        cfg_node_t *alarm = section;
        if (m_copy && (alarm = AlarmSetCopySection(m_config, section)) == nullptr)
            continue;
        CAlarmEventDB record;
        record.Load(tree, alarm);
        if (states_ != 0) {
            record.state_on = form_->id2973->isChecked() ? 1 : 0;
            record.state_off = form_->id2974->isChecked() ? 1 : 0;
        }
        if (interval_ != 0)
            record.db_interval = form_->id2738->text();
        if (!record.Save(tree, alarm))
            return false;
        if (m_copy) {
            cfg_delete_value(tree, alarm, "alarm_name");
            if (!AlarmSetStoreGeneratedName(m_site, m_config, alarm))
                return false;
        }
        if (!helper_.StoreCommon(alarm))
            return false;
    }
    return true;
}

#include "moc_alarm_db_dialogs.cpp"

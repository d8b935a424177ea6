/*
 * Moves one alarm between the configuration tree and the controls: OnInitDialog loads it through a
 * CAlarmEventLog record, and OnOK fills a fresh record and hands its Save to AlarmEventSaveOne.
 * The variable combo is refilled both at start and by the filter edit's callback, using the shared
 * filter_. OnOK makes all its own checks before the save, and the dialog closes only when the save
 * returns true.
 */
#include "alarmcond/alarm_log_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cmath>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "site/site.h"
#include "srvcfg/site_config_tree.h"
#include "ui_alarm_log_dialog.h"

CDialogConfigAlarmEventLog::CDialogConfigAlarmEventLog(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventLog)
{
    form_->setupUi(this);
    ConnectButtons();
    AlarmEventWatchFilter(form_->id3020, this, &filter_, [this] { FillVariableCombo(); });
}

CDialogConfigAlarmEventLog::~CDialogConfigAlarmEventLog() = default;

void CDialogConfigAlarmEventLog::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmEventWire(*this, helper_, "log", m_site, m_config);
    // No condition is preselected, so OnOK refuses a new alarm until the user picks one.
    form_->id2039->setCurrentIndex(-1);
    FillVariableCombo();
    helper_.CreateOutputsList(this);
    helper_.LoadOutputs(m_alarm);
    helper_.FillOutputsList();
    if (m_alarm != nullptr && m_config != nullptr) {
        const cfg_node_t *tree = m_config->Tree();
        CAlarmEventLog record;
        record.Load(tree, m_alarm);
        // A stored condition the combo does not offer gives -1 from findText: the combo is left
        // empty and OnOK asks again.
        form_->id2039->setCurrentIndex(form_->id2039->findText(record.log_cond, Qt::MatchExactly));
        form_->id2040->setText(record.log_value);
        if (const char *name = cfg_get_value(tree, m_alarm, "alarm_name"))
            form_->id2679->setText(QString::fromUtf8(name));
        // The box is the inverse of the key: whatever value "off" holds, its presence unticks it.
        form_->id2065->setChecked(cfg_get_value(tree, m_alarm, "off") == nullptr);
    }
    helper_.EnableControls();
}

void CDialogConfigAlarmEventLog::FillVariableCombo()
{
    AlarmEventRefillVariables(form_->id2035, m_site, m_config, m_alarm, "log_name", m_initialVar, m_variables, filter_);
}

void CDialogConfigAlarmEventLog::OnOK()
{
    QString variable;
    if (!AlarmEventChosenVariable(this, form_->id2035, &variable))
        return;
    if (form_->id2039->currentIndex() < 0)
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_COND);
    // The threshold goes to the server as its text: a finite number, blanks around it dropped.
    QString threshold = form_->id2040->text().trimmed();
    threshold.replace(QLatin1Char(','), QLatin1Char('.'));
    bool number = false;
    const double value = threshold.toDouble(&number);
    if (threshold.isEmpty() || !number || !std::isfinite(value))
        return AlarmEventError(this, vqxw::IDS_ALARMEV_VAR_VALUE);
    if (m_config == nullptr)
        return;

    cfg_node_t *tree = m_config->Tree();
    CAlarmEventLog record;
    record.log_name = variable;
    record.log_cond = form_->id2039->currentText();
    record.log_value = threshold;
    record.state_on = 1;
    // The active box is stored by the shared part (StoreCommon), "valid" removed there too.
    if (AlarmEventSaveOne(helper_, m_config, m_alarm, form_->id2679->text().trimmed(),
                          [&](cfg_node_t *alarm) { return record.Save(tree, alarm); }))
        EndDialog(vqxw::IDOK);
}

#include "moc_alarm_log_dialog.cpp"

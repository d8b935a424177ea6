/*
 * Shows one variable alarm in a dialog, checks what was entered and writes it to the configuration
 * tree; the condition controls are handled by functions that other dialogs can share. Find looks
 * the controls up, AlarmVarWire passes them to the helper, and AlarmVarShowRecord fills them from
 * a stored record. On OK, AlarmVarCheckCondition has to pass before AlarmVarTakeControls copies
 * the controls into a record, because the copying does no checks of its own. The variable combo
 * stores indexes into m_names, so the two are always rebuilt together.
 */
#include "alarmcond/alarm_event_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "client/site_tables.h"
#include "controls/wnd_attr.h"
#include "site/site.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_event_var.h"

// ---- Shared by the three dialogs -----------------------------------------------------------

void AlarmVarBoldCaption(QWidget *group)
{
    if (group == nullptr)
        return;
    // The caption in bold; what the group holds keeps the dialog's weight.
    const QList<QWidget *> inside = group->findChildren<QWidget *>();
    CWndAttr bold;
    bold.AttachControl(group);
    bold.SetBold(true);
    // A font set on the group is inherited by widgets without a weight of their own, so each
    // widget inside, at any depth, gets an explicit one.
    for (QWidget *w : inside) {
        QFont f = w->font();
        f.setWeight(QFont::Normal);
        w->setFont(f);
    }
}

namespace {

// Wholly a finite number (leading and trailing blanks refused), in the C form.
bool alarmvar_number(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading blanks by itself, so they are refused beforehand; a trailing blank is
    // caught below because parsing stops before the end.
    if (bytes.isEmpty() || bytes.front() == ' ' || bytes.front() == '\t')
        return false;
    char *end = nullptr;
    // strtod sets errno but never clears it, so an old ERANGE would refuse a good number. "1e999"
    // fails by ERANGE; "inf" and "nan" parse completely and are refused by isfinite.
    errno = 0;
    const double v = std::strtod(bytes.constData(), &end);
    return end != nullptr && *end == '\0' && errno != ERANGE && std::isfinite(v);
}

bool alarmvar_digits(const QString &text)
{
    // INT_MAX, 2147483647, has ten digits, so a longer text is refused before conversion and
    // toLongLong cannot overflow. "2147483648" passes this test and fails the comparison at the
    // end. A sign is refused like any other non-digit.
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return text.toLongLong() <= INT_MAX;
}

} // namespace

void AlarmVarRefuse(QWidget *parent, unsigned id, QWidget *control)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    if (control != nullptr)
        control->setFocus();
}

void alarm_var_controls_t::Find(vqxw::dialog &dialog)
{
    cond = dialog.Control<QComboBox>(2039);
    value = dialog.Control<QLineEdit>(2040);
    hysteresis = dialog.Control<QLineEdit>(2042);
    delay = dialog.Control<QLineEdit>(2023);
    state_on = dialog.Control<QCheckBox>(2973);
    state_off = dialog.Control<QCheckBox>(2974);
    write_db = dialog.Control<QCheckBox>(3128);
    desc_enable = dialog.Control<QCheckBox>(2975);
    desc = dialog.Control<QLineEdit>(2680);
    // Starts with no condition selected, so AlarmVarCheckCondition can tell that none was chosen.
    if (cond != nullptr)
        cond->setCurrentIndex(-1);
    // The connection keeps a pointer to this struct, so after Find the struct has to stay at its
    // address for as long as the check box exists.
    if (desc_enable != nullptr)
        QObject::connect(desc_enable, &QCheckBox::toggled, desc_enable, [this] { ApplyDescription(); });
}

void alarm_var_controls_t::Wire(CAlarmEventHelper &helper) const
{
    // Passes on the pointers that Find stored, so Find has to run first.
    helper.m_stateOn = state_on;
    helper.m_stateOff = state_off;
    helper.m_delay = delay;
    helper.m_extra[0] = cond;
    helper.m_extra[1] = value;
    helper.m_extra[2] = hysteresis;
    helper.m_extra[3] = write_db;
    helper.m_pair[0] = desc_enable;
    helper.m_pair[1] = desc;
}

void AlarmVarWire(vqxw::dialog &dialog, CAlarmEventHelper &helper, const alarm_var_controls_t &controls, CSite *site,
                  CSiteConfig *config, QWidget *outputs)
{
    helper.m_kind = "var";
    helper.m_site = site;
    helper.m_config = config;
    helper.m_outputsPlace = outputs;
    helper.m_active = dialog.Control<QCheckBox>(2065);
    helper.m_add = dialog.Control<QAbstractButton>(3361);
    helper.m_edit = dialog.Control<QAbstractButton>(3362);
    helper.m_remove = dialog.Control<QAbstractButton>(3363);
    controls.Wire(helper);
    // Defaults for a new alarm. They are set before AlarmVarShowRecord runs, so a stored alarm's
    // own states win.
    for (QCheckBox *box : {controls.state_on, controls.state_off, helper.m_active})
        if (box != nullptr)
            box->setChecked(true);
}

void alarm_var_controls_t::ApplyDescription() const
{
    // A ticked box that is itself disabled does not open the description field either.
    if (desc != nullptr && desc_enable != nullptr)
        desc->setEnabled(desc_enable->isChecked() && desc_enable->isEnabled());
}

bool AlarmVarCheckCondition(QWidget *parent, const alarm_var_controls_t &c, const alarm_var_flags_t &flags)
{
    // A field whose flag is zero is not looked at and may stay blank; a flagged one needs its
    // control to exist. The first refusal shows its message, moves the focus there and ends the
    // check.
    if (flags.cond != 0 && c.cond->currentIndex() < 0) {
        AlarmVarRefuse(parent, vqxw::IDS_ALARMEV_VAR_COND, c.cond);
        return false;
    }
    // A decimal comma is accepted: "2,5" is checked as "2.5".
    if (flags.value != 0 && !alarmvar_number(c.value->text().replace(QLatin1Char(','), QLatin1Char('.')))) {
        AlarmVarRefuse(parent, vqxw::IDS_ALARMEV_VAR_VALUE, c.value);
        return false;
    }
    if (flags.delay != 0 && !alarmvar_digits(c.delay->text())) {
        AlarmVarRefuse(parent, vqxw::IDS_ALARMEV_VAR_DELAY, c.delay);
        return false;
    }
    if (flags.hysteresis != 0 && !alarmvar_number(c.hysteresis->text())) {
        AlarmVarRefuse(parent, vqxw::IDS_ALARMEV_VAR_HYSTERESIS, c.hysteresis);
        return false;
    }
    return true;
}

void AlarmVarTakeControls(const alarm_var_controls_t &c, const alarm_var_flags_t &flags, CAlarmEventVar &record)
{
    // Only flagged fields are written; the others keep what the record held before the call.
    if (flags.cond != 0)
        record.var_cond = c.cond->currentText();
    // The same replacement as in the check, so the stored text is the one that was found to be a
    // number.
    if (flags.value != 0)
        record.var_value = c.value->text().replace(QLatin1Char(','), QLatin1Char('.'));
    if (flags.hysteresis != 0)
        record.var_hysteresis = c.hysteresis->text();
    if (flags.write_db != 0)
        record.var_write_db = c.write_db->isChecked();
    if (flags.desc != 0) {
        record.var_cond_desc_enable = c.desc_enable->isChecked();
        // Without the tick the text is stored empty, even if the disabled field still shows
        // something.
        record.var_cond_desc = record.var_cond_desc_enable ? c.desc->text().trimmed() : QString();
    }
    if (flags.states != 0) {
        record.state_on = c.state_on->isChecked();
        record.state_off = c.state_off->isChecked();
    }
    // The conversion has no error handling because AlarmVarCheckCondition has already limited the
    // text to digits up to INT_MAX, which also makes the cast lossless.
    if (flags.delay != 0)
        record.delay = static_cast<int>(std::strtol(c.delay->text().toUtf8().constData(), nullptr, 10));
}

void AlarmVarShowRecord(const alarm_var_controls_t &c, const CAlarmEventVar &record)
{
    // A stored condition that the combo does not list gives -1 and clears the selection, so the
    // check on OK asks for a new choice.
    c.cond->setCurrentIndex(c.cond->findText(record.var_cond, Qt::MatchExactly | Qt::MatchCaseSensitive));
    c.value->setText(record.var_value);
    c.hysteresis->setText(record.var_hysteresis);
    c.desc->setText(record.var_cond_desc);
    c.delay->setText(QString::number(record.delay));
    c.state_on->setChecked(record.state_on);
    c.state_off->setChecked(record.state_off);
    c.write_db->setChecked(record.var_write_db);
    c.desc_enable->setChecked(record.var_cond_desc_enable);
}

std::vector<alarm_var_choice_t> AlarmVarSiteVariables(CSite *site)
{
    std::vector<alarm_var_choice_t> out;
    // Without a connection the result is empty; FillVariables then still shows the alarm's own
    // variable by adding it itself.
    vqxc_vars_t *vars = site != nullptr && site->IsConnected() ? site->GetVariables() : nullptr;
    if (vars == nullptr || !LockSiteVariables(vars))
        return out;
    vqxc_vars_iter_t it;
    // The entries belong to the site's table and are read only between lock and unlock. The loop
    // has no early exit; one added here would have to unlock first.
    for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it)) {
        alarm_var_choice_t choice;
        choice.name = v->name;
        GetVarRecordDisplayName(v, choice.display, false);
        choice.kind = v->kind();
        out.push_back(std::move(choice));
    }
    UnlockSiteVariables(vars);
    return out;
}

// ---- The dialog of one alarm ---------------------------------------------------------------

CDialogConfigAlarmEventVar::CDialogConfigAlarmEventVar(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventVar)
{
    // Creates the controls, so it has to come before Find looks them up and before the filter edit
    // is connected.
    form_->setupUi(this);
    ConnectButtons();
    controls_.Find(*this);
    AlarmEventWatchFilter(form_->id3020, this, &m_filter, [this] { FillVariables(); });
}

CDialogConfigAlarmEventVar::~CDialogConfigAlarmEventVar() = default;

void CDialogConfigAlarmEventVar::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // The site, configuration and alarm are set by the caller between construction and DoModal,
    // which is why the wiring is done here and not in the constructor. It also has to come before
    // the helper's calls below.
    AlarmVarWire(*this, m_helper, controls_, m_site, m_config, form_->id2685);
    AlarmVarBoldCaption(form_->id2047);
    AlarmVarBoldCaption(form_->id2024);
    FillVariables();
    m_helper.CreateOutputsList(this);
    m_helper.LoadOutputs(m_alarm);
    m_helper.FillOutputsList();
    // Zeros pass the number checks, so a new alarm can be confirmed without touching these fields;
    // a loaded record replaces them.
    form_->id2042->setText(QStringLiteral("0"));
    form_->id2023->setText(QStringLiteral("0"));

    CAlarmEventVar record;
    if (m_alarm != nullptr && m_config != nullptr && record.Load(m_config->Tree(), m_alarm)) {
        AlarmVarShowRecord(controls_, record);
        // Being active is stored as the absence of "off": if the key has a value, whatever it is,
        // the box is unticked.
        form_->id2065->setChecked(cfg_get_value(m_config->Tree(), m_alarm, "off") == nullptr);
        form_->id2679->setText(QString::fromUtf8(cfg_get_string(m_config->Tree(), m_alarm, "alarm_name", "")));
    }
    // toggled is sent only on a change, so a description box that already had the right state has
    // not updated its field yet.
    controls_.ApplyDescription();
    m_helper.EnableControls();
}

void CDialogConfigAlarmEventVar::FillVariables()
{
    QComboBox *combo = form_->id2035;
    std::string current;
    // Runs at opening and after each filter change. A selection made in the combo outranks the
    // stored name, and that outranks m_initialVariable. The name is copied out now because m_names
    // is cleared below.
    if (combo->currentIndex() >= 0) {
        const int index = combo->currentData().toInt();
        if (index >= 0 && index < static_cast<int>(m_names.size()))
            current = m_names[static_cast<size_t>(index)];
    } else {
        if (m_alarm != nullptr && m_config != nullptr)
            current = cfg_get_string(m_config->Tree(), m_alarm, "var_name", "");
        if (current.empty())
            current = m_initialVariable.toStdString();
    }

    const QSignalBlocker quiet(combo);
    combo->clear();
    m_names.clear();
    std::string selected;
    // A list given in m_choices replaces the site's, and the site is then not asked for its
    // variables.
    const std::vector<alarm_var_choice_t> variables =
        m_choices != nullptr ? *m_choices : AlarmVarSiteVariables(m_site);
    for (const alarm_var_choice_t &v : variables) {
        if (v.kind == VAR_KIND_SERVER)
            continue;
        const bool is_current = v.name == current;
        // The current variable is kept whatever the filter says, so narrowing the list does not
        // change the choice.
        if (!is_current && !m_filter.isEmpty() && !QString::fromStdString(v.display).toUpper().contains(m_filter))
            continue;
        // The item data is the name's index in m_names, not its row. If "b" is added first and "a"
        // second, sorting puts "a" in row 0, still carrying index 1.
        combo->addItem(QString::fromStdString(v.display), static_cast<int>(m_names.size()));
        m_names.push_back(v.name);
        if (is_current)
            selected = v.name;
    }
    // Reached when the current variable is not in the list, or was left out above because of its
    // kind; it is added so that an existing alarm keeps its variable.
    if (selected.empty() && !current.empty()) {
        std::string display = current;
        if (m_site != nullptr)
            GetVarDisplayName(m_site, current.c_str(), display, false, false);
        combo->addItem(QString::fromStdString(display), static_cast<int>(m_names.size()));
        m_names.push_back(current);
        selected = current;
    }
    // A sorted list, as the drop-down keeps it.
    combo->model()->sort(0);
    combo->setCurrentIndex(-1);
    // Compares names through the item data because the rows have moved in the sort. With nothing
    // to select the loop does not run and the combo stays without a selection.
    for (int k = 0; k < combo->count() && !selected.empty(); ++k)
        if (m_names[static_cast<size_t>(combo->itemData(k).toInt())] == selected) {
            combo->setCurrentIndex(k);
            break;
        }
}

void CDialogConfigAlarmEventVar::OnOK()
{
    if (m_config == nullptr)
        return;
    QComboBox *combo = form_->id2035;
    if (combo->currentIndex() < 0) {
        AlarmVarRefuse(this, vqxw::IDS_ALARMEV_VAR_CHOOSE, combo);
        return;
    }
    const std::string name = m_names[static_cast<size_t>(combo->currentData().toInt())];
    if (m_site != nullptr && m_site->IsConnected() && name.empty()) {
        AlarmVarRefuse(this, vqxw::IDS_ALARMEV_VAR_INVALID, combo);
        return;
    }
    // The same flags go to the check and to the taking of the controls, so no field is taken that
    // was not covered by the check.
    const alarm_var_flags_t all;
    // These checks come before the tree is touched, so a refusal leaves the configuration as it
    // was and the dialog open.
    if (!AlarmVarCheckCondition(this, controls_, all) || !m_helper.CheckStateBoxes())
        return;

    cfg_node_t *tree = m_config->Tree();
    cfg_node_t *alarm = m_alarm;
    bool created = false;
    if (alarm == nullptr) {
        cfg_node_t *actions = cfg_add_node(tree, nullptr, "alarm/action");
        alarm = actions != nullptr ? m_config->AddNumberedSection(actions) : nullptr;
        if (alarm == nullptr)
            return;
        created = true;
    }
    CAlarmEventVar record;
    // Loads what the section already holds, so parts of the record that no control sets keep their
    // stored values.
    record.Load(tree, alarm);
    record.var_name = QString::fromStdString(name);
    AlarmVarTakeControls(controls_, all, record);
    // A refused record is handled as a refused common part: the section made here goes.
    if (record.Save(tree, alarm) && m_helper.StoreAlarmName(alarm, form_->id2679->text().trimmed()) &&
        m_helper.StoreCommon(alarm)) {
        // Set only after the three writes succeeded. After a refusal of a new alarm it is still
        // null, so the next OK makes a fresh section.
        m_alarm = alarm;
        EndDialog(vqxw::IDOK);
        return;
    }
    // Only a section made by this OK is removed; an existing alarm keeps its node.
    if (created)
        cfg_node_delete(tree, alarm);
}

// ---- The kind's row ------------------------------------------------------------------------

alarm_event_kind_t AlarmEventVarKind()
{
    alarm_event_kind_t row;
    row.kind = "var";
    // The preset is in place before the dialog runs, and FillVariables uses it only when the alarm
    // has no stored variable name.
    row.single = AlarmEventKindSingle<CDialogConfigAlarmEventVar>(
        [](CDialogConfigAlarmEventVar &d, alarm_event_request_t &request) { d.m_initialVariable = request.preset; });
    row.set = AlarmEventKindDialog<CDialogConfigAlarmEventVarSet>();
    row.set_edit = AlarmEventKindSetEdit<CDialogConfigAlarmEventVarSetEdit>();
    return row;
}

#include "moc_alarm_event_var.cpp"

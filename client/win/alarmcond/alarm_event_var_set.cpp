// The two dialogs of "var" alarm sets (see alarm_event_var.h).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "alarmcond/alarm_event_var.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/draw_surface.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_event_var_set.h"
#include "ui_alarm_event_var_set_edit.h"

namespace {

// A report list in the place of the static place of dialog (hidden), with the look the alarm
// dialogs give their lists.
CReportCtrl *alarmvarset_list(QWidget *dialog, QWidget *place, unsigned id, uint32_t style)
{
    auto *list = new CReportCtrl(dialog, style);
    list->setObjectName(vqxw::dialog::ControlName(id));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    // The place's minimum size is carried over because alarmvarset_client_width later derives the
    // column widths from it.
    list->setMinimumSize(place->minimumSize());
    // The place sits in a group box's own layout, which the dialog's layout does not reach.
    QLayout *holder = place->parentWidget() != nullptr ? place->parentWidget()->layout() : nullptr;
    // replaceWidget hands the old layout item to the caller, so it is deleted here; the place
    // widget itself stays alive and is only hidden. With no layout, or when the layout does not
    // hold the place, the list takes over the place's rectangle instead.
    if (QLayoutItem *was = holder != nullptr ? holder->replaceWidget(place, list) : nullptr)
        delete was;
    else
        list->setGeometry(place->geometry());
    place->hide();
    list->SetItemHeight(list->GetRowHeight() + 2);
    // This is static because the list is given the bare address as an integer, and the array must
    // still exist after this function returns.
    static const char no_items[] = "";
    list->SetProperty(3, reinterpret_cast<intptr_t>(no_items));
    return list;
}

void alarmvarset_column(CReportCtrl *list, int position, unsigned title, int width)
{
    CReportModel::structSUBITEM column;
    column.flags = HDF_LEFT | HDF_STRING;
    column.width = width;
    column.title = vqxw::load_string(title).toStdString();
    list->DefineColumn(position, column);
    list->ActivateColumn(position, position);
}

// The width left for the columns, taken from the minimum width and not the current one, so it does
// not depend on the layout having run. A minimum of 300 with a scroll bar of 17 gives 300 - 17 - 4
// = 279; a minimum below 100 counts as 100.
int alarmvarset_client_width(const QWidget *list)
{
    return std::max(list->minimumWidth(), 100) - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
}

// A missing key reads as "", so CompareAlarms treats an absent value and an empty one as equal.
std::string alarmvarset_text(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    return cfg_get_string(tree, node, key, "");
}

bool alarmvarset_is_var(const cfg_node_t *tree, const cfg_node_t *node)
{
    const char *type = cfg_get_value(tree, node, "type");
    return type != nullptr && std::strcmp(type, "var") == 0;
}

// A generated name for alarm written as its "alarm_name": none generated leaves it unnamed;
// false after the warning of one of 512 characters or more or a refused write.
bool alarmvarset_generated_name(CSiteConfig &config, CSite *site, cfg_node_t *alarm)
{
    std::string name;
    // No generated name is not an error: the callers go on, and the section keeps whatever
    // "alarm_name" it had.
    if (!config.MakeAlarmName(site, alarm, &name))
        return true;
    if (name.size() >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, name.c_str());
        return false;
    }
    return SetNodeString(config.Tree(), alarm, "alarm_name", QString::fromStdString(name), true) == 0;
}

} // namespace

// ---- A new set -----------------------------------------------------------------------------

CDialogConfigAlarmEventVarSet::CDialogConfigAlarmEventVarSet(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventVarSet)
{
    form_->setupUi(this);
    ConnectButtons();
    controls_.Find(*this);
    list_ = alarmvarset_list(this, form_->id3365, IDC_VARIABLES, RCS_SINGLESELECT);
    // Only a click on the check of column 1 counts, a double click too; a click on the text or one
    // with a negative item changes nothing.
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if ((n.code == RCN_CLICK || n.code == RCN_DBLCLICK) && n.item >= 0 && n.subItem == 1 &&
            (n.hitFlags & RCHT_ONCHECK) != 0)
            ToggleVariable(n.item);
        return 0;
    });
    // The filter hides rows without removing their items, so hidden rows keep their ticks and item
    // data; CheckedItems relies on that.
    AlarmEventWatchFilter(form_->id3020, this, &m_filter, [this] {
        list_->FilterItems(m_filter.toStdString());
        list_->viewport()->update();
    });
}

// The list is a child widget, which Qt's base class destroys after this object's own members are
// gone. Clearing the handler keeps a late notification from running ToggleVariable on a
// half-destroyed dialog.
CDialogConfigAlarmEventVarSet::~CDialogConfigAlarmEventVarSet() { list_->SetParent({}); }

// The ticks live in the list alone: the state is read back and reversed, and any state but 1
// becomes 1. Each toggle also sets m_clicked, without which OnOK refuses the selection.
void CDialogConfigAlarmEventVarSet::ToggleVariable(int item)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = 1;
    if (list_->GetItem(info) == 0)
        return;
    list_->SetItemCheck(item, 1, info.iCheck == 1 ? 0 : 1);
    m_clicked = true;
    list_->viewport()->update();
}

void CDialogConfigAlarmEventVarSet::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    AlarmVarWire(*this, m_helper, controls_, m_site, m_config, form_->id2686);
    for (QWidget *group : {static_cast<QWidget *>(form_->id2047), static_cast<QWidget *>(form_->id2021),
                           static_cast<QWidget *>(form_->id2024)})
        AlarmVarBoldCaption(group);

    const int check_width = 60;
    alarmvarset_column(list_, 0, vqxw::IDS_ALARMS_OPTIONS_OUTPUT,
                       std::max(70, alarmvarset_client_width(list_) - check_width));
    alarmvarset_column(list_, 1, vqxw::IDS_ALARMS_ACTIVE, check_width);
    m_names.clear();
    const std::vector<alarm_var_choice_t> variables =
        m_choices != nullptr ? *m_choices : AlarmVarSiteVariables(m_site);
    for (const alarm_var_choice_t &v : variables) {
        if (v.kind == VAR_KIND_ALARM || v.kind == VAR_KIND_SERVER)
            continue;
        CReportModel::structITEMINFO row;
        row.nMask = RCIF_TEXT | RCIF_PARAM;
        row.iItem = list_->GetItemCount();
        row.iSubItem = 0;
        row.text = v.display;
        // The item data indexes m_names, not variables, because the kinds passed over above get no
        // entry: if the second of three variables is skipped, the third gets index 1. Sorting
        // moves the rows, so a name must be looked up through the item data and not by position.
        row.lParam = static_cast<intptr_t>(m_names.size());
        const int item = list_->InsertItemStruct(row);
        list_->SetItemCheck(item, 1, 0);
        m_names.push_back(v.name);
    }
    list_->SortItems(0, true);

    m_helper.CreateOutputsList(this);
    m_helper.LoadOutputs(nullptr);
    m_helper.FillOutputsList();
    form_->id2042->setText(QStringLiteral("0"));
    form_->id2023->setText(QStringLiteral("0"));
    controls_.ApplyDescription();
    m_helper.EnableControls();
}

std::vector<int> CDialogConfigAlarmEventVarSet::CheckedItems() const
{
    // The rows shown, top to bottom, then those the filter hides (a tick is never lost).
    std::vector<int> out;
    auto ticked = [this](int item) {
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_CHECK;
        info.iItem = item;
        info.iSubItem = 1;
        return list_->GetItem(info) != 0 && info.iCheck == 1;
    };
    for (int row = 0; row < list_->GetRowCount(); ++row)
        if (const int item = list_->GetItemFromRow(row); item >= 0 && ticked(item))
            out.push_back(item);
    // The search in out keeps a shown row from being added twice. With items 0, 3 and 5 ticked and
    // the filter showing 5 above 0, the first loop gives 5, 0 and this one appends 3; OnOK creates
    // the sections in that order.
    for (int item = 0; item < list_->GetItemCount(); ++item)
        if (ticked(item) && std::find(out.begin(), out.end(), item) == out.end())
            out.push_back(item);
    return out;
}

// Each ticked variable gets a section of its own under alarm/action, filled from the same
// controls; the variable and the generated name are what sets them apart. The dialog closes with
// IDOK only after the last item has been written.
void CDialogConfigAlarmEventVarSet::OnOK()
{
    if (m_config == nullptr)
        return;
    const std::vector<int> items = CheckedItems();
    if (items.empty() || !m_clicked) {
        AlarmVarRefuse(this, vqxw::IDS_ALARMEV_NO_EVENT, list_);
        return;
    }
    const alarm_var_flags_t all;
    // The controls are checked before the first section is created, so a refused value leaves the
    // tree untouched and the dialog open.
    if (!AlarmVarCheckCondition(this, controls_, all) || !m_helper.CheckStateBoxes())
        return;
    cfg_node_t *tree = m_config->Tree();
    for (const int item : items) {
        const auto index = static_cast<size_t>(list_->GetItemData(item));
        cfg_node_t *actions = cfg_add_node(tree, nullptr, "alarm/action");
        cfg_node_t *alarm = actions != nullptr ? m_config->AddNumberedSection(actions) : nullptr;
        if (alarm == nullptr || index >= m_names.size())
            return;
        CAlarmEventVar record;
        record.var_name = QString::fromStdString(m_names[index]);
        AlarmVarTakeControls(controls_, all, record);
        if (!record.Save(tree, alarm) || !alarmvarset_generated_name(*m_config, m_site, alarm) ||
            !m_helper.StoreCommon(alarm)) {
            // This row's section goes; those of the rows before stay, and Cancel then still
            // answers that the copy changed.
            cfg_node_delete(tree, alarm);
            return;
        }
        m_written = true;
    }
    EndDialog(vqxw::IDOK);
}

void CDialogConfigAlarmEventVarSet::OnCancel() { EndDialog(m_written ? vqxw::IDOK : vqxw::IDCANCEL); }

// ---- Changing or copying a set -------------------------------------------------------------

CDialogConfigAlarmEventVarSetEdit::CDialogConfigAlarmEventVarSetEdit(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmEventVarSetEdit)
{
    form_->setupUi(this);
    ConnectButtons();
    controls_.Find(*this);
    list_ = alarmvarset_list(this, form_->id3365, IDC_ALARMS, 0);
    // The order of these add calls fixes the image indexes that OnInitDialog gives the rows: 0 on,
    // 1 error, 2 off.
    for (int image : {kAlarmImageOn, kAlarmImageError, kAlarmImageOff})
        images_.add(AlarmSheetImage(image));
    list_->SetImageList(&images_, nullptr, nullptr);
    list_->setEnabled(false);
}

CDialogConfigAlarmEventVarSetEdit::~CDialogConfigAlarmEventVarSetEdit() = default;

void CDialogConfigAlarmEventVarSetEdit::CompareAlarms()
{
    flags_ = alarm_var_flags_t();
    // A name belongs to one alarm, so it is never treated as a shared setting, even when only one
    // alarm is edited.
    flags_.name = 0;
    first_ = nullptr;
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    auto differs_text = [tree](const cfg_node_t *a, const cfg_node_t *b, const char *key) {
        return alarmvarset_text(tree, a, key) != alarmvarset_text(tree, b, key);
    };
    // def decides what a missing key equals: an alarm without "delay" matches one with 0, while
    // one without "state_on" matches one with 1. OnInitDialog must read these keys with the same
    // defaults, or a control could show a value that was not the one compared.
    auto differs_int = [tree](const cfg_node_t *a, const cfg_node_t *b, const char *key, int def) {
        return cfg_get_int(tree, a, key, def) != cfg_get_int(tree, b, key, def);
    };
    CAlarmEventHelper outputs;
    outputs.m_config = m_config;
    for (const cfg_node_t *alarm : m_alarms) {
        if (alarm == nullptr || !alarmvarset_is_var(tree, alarm))
            continue;
        if (first_ == nullptr) {
            first_ = alarm;
            continue;
        }
        const cfg_node_t *a = first_;
        if (differs_int(a, alarm, "state_on", 1) || differs_int(a, alarm, "state_off", 1))
            flags_.states = 0;
        if (differs_int(a, alarm, "delay", 0))
            flags_.delay = 0;
        if (!outputs.SameOutputs(a, alarm))
            flags_.outputs = 0;
        // Only the presence of "off" counts, not its value.
        if ((cfg_get_value(tree, a, "off") == nullptr) != (cfg_get_value(tree, alarm, "off") == nullptr))
            flags_.active = 0;
        if (differs_text(a, alarm, "var_cond"))
            flags_.cond = 0;
        // The texts are compared as stored, so "5" and "5.0" count as different although the
        // numbers are equal.
        if (differs_text(a, alarm, "var_value"))
            flags_.value = 0;
        if (differs_text(a, alarm, "var_hysteresis"))
            flags_.hysteresis = 0;
        if (differs_int(a, alarm, "var_write_db", 0))
            flags_.write_db = 0;
        if (differs_int(a, alarm, "var_cond_desc_enable", 0) || differs_text(a, alarm, "var_cond_desc"))
            flags_.desc = 0;
    }
}

void CDialogConfigAlarmEventVarSetEdit::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    if (m_alarms.empty() || m_config == nullptr)
        return;
    if (m_copy)
        setWindowTitle(vqxw::load_string(vqxw::IDS_ALARMEV_VAR_COPY_CAPTION));
    CompareAlarms();

    AlarmVarWire(*this, m_helper, controls_, m_site, m_config, form_->id2686);
    m_helper.m_statesFlag = &flags_.states;
    m_helper.m_delayFlag = &flags_.delay;
    m_helper.m_outputsFlag = &flags_.outputs;
    m_helper.m_activeFlag = &flags_.active;
    m_helper.m_nameFlag = &flags_.name;
    // The helper is given addresses inside flags_, a member that lives as long as the helper does.
    // The indexes of m_extraFlag follow the order of the further controls: condition, threshold,
    // hysteresis, database box. Changing one order without the other would tie a flag to the wrong
    // control.
    m_helper.m_extraFlag[0] = &flags_.cond;
    m_helper.m_extraFlag[1] = &flags_.value;
    m_helper.m_extraFlag[2] = &flags_.hysteresis;
    m_helper.m_extraFlag[3] = &flags_.write_db;
    m_helper.m_pairFlag = &flags_.desc;
    for (QWidget *group : {static_cast<QWidget *>(form_->id2047), static_cast<QWidget *>(form_->id2021),
                           static_cast<QWidget *>(form_->id2024)})
        AlarmVarBoldCaption(group);
    {
        QFont f = form_->id1876->font();
        f.setBold(true);
        form_->id1876->setFont(f);
    }

    // Column 1 is worked out first and column 0 gets the rest, both at least 70. A client width of
    // 400 gives 400 - 265 = 135 and then 265; a width of 300 gives 35, raised to 70, and then 230.
    const int width1 = std::max(70, alarmvarset_client_width(list_) - 265);
    alarmvarset_column(list_, 0, vqxw::IDS_ALARMS_VAR_NAME, std::max(70, alarmvarset_client_width(list_) - width1));
    alarmvarset_column(list_, 1, vqxw::IDS_ALARMS_VAR_VARIABLE, width1);
    const cfg_node_t *tree = m_config->Tree();
    for (const cfg_node_t *alarm : m_alarms) {
        if (alarm == nullptr || !alarmvarset_is_var(tree, alarm))
            continue;
        const bool valid = cfg_get_int(tree, alarm, "valid", 1) == 1;
        const bool off = cfg_get_value(tree, alarm, "off") != nullptr;
        const std::string name = alarmvarset_text(tree, alarm, "alarm_name");
        std::string variable = alarmvarset_text(tree, alarm, "var_name");
        if (m_site != nullptr)
            GetVarDisplayName(m_site, variable.c_str(), variable, false, false);
        CReportModel::structITEMINFO row;
        row.nMask = RCIF_TEXT | RCIF_IMAGE | RCIF_PARAM;
        row.iItem = list_->GetItemCount();
        row.iSubItem = 0;
        row.text = name.empty() ? vqxw::load_string(vqxw::IDS_ALARMS_NO_NAME).toStdString() : name;
        // An invalid alarm shows the error image even when it is also off: "valid" 0 with "off"
        // present gives 1, not 2.
        row.iImage = !valid ? 1 : off ? 2 : 0;
        row.lParam = reinterpret_cast<intptr_t>(alarm);
        const int item = list_->InsertItemStruct(row);
        list_->SetItemText(item, 1, variable);
    }
    list_->SortItems(0, true);

    // The controls of the settings the alarms share show the first alarm's.
    const cfg_node_t *a = first_;
    if (a != nullptr) {
        if (flags_.cond != 0) {
            const QString cond = QString::fromStdString(alarmvarset_text(tree, a, "var_cond"));
            controls_.cond->setCurrentIndex(-1);
            // The first entry that begins with the stored condition is selected, and none if there
            // is no such entry. The isEmpty test is needed because every string starts with the
            // empty one: a missing condition would otherwise select entry 0.
            for (int k = 0; k < controls_.cond->count() && !cond.isEmpty(); ++k)
                if (controls_.cond->itemText(k).startsWith(cond)) {
                    controls_.cond->setCurrentIndex(k);
                    break;
                }
        }
        if (flags_.value != 0)
            controls_.value->setText(QString::fromStdString(alarmvarset_text(tree, a, "var_value")));
        // When the alarms differ, the threshold edit is left as it was, while hysteresis and delay
        // show 0.
        controls_.hysteresis->setText(flags_.hysteresis != 0
                                          ? QString::fromStdString(alarmvarset_text(tree, a, "var_hysteresis"))
                                          : QStringLiteral("0"));
        if (flags_.desc != 0) {
            controls_.desc->setText(QString::fromStdString(alarmvarset_text(tree, a, "var_cond_desc")));
            controls_.desc_enable->setChecked(cfg_get_int(tree, a, "var_cond_desc_enable", 0) != 0);
        }
        if (flags_.write_db != 0)
            controls_.write_db->setChecked(cfg_get_int(tree, a, "var_write_db", 0) != 0);
        controls_.delay->setText(QString::number(flags_.delay != 0 ? cfg_get_int(tree, a, "delay", 0) : 0));
        if (flags_.states != 0) {
            controls_.state_on->setChecked(cfg_get_int(tree, a, "state_on", 1) != 0);
            controls_.state_off->setChecked(cfg_get_int(tree, a, "state_off", 1) != 0);
        }
        if (flags_.active != 0)
            form_->id2065->setChecked(cfg_get_value(tree, a, "off") == nullptr);
    }
    m_helper.CreateOutputsList(this);
    if (flags_.outputs != 0) {
        m_helper.LoadOutputs(a);
        m_helper.FillOutputsList();
    } else {
        m_helper.LoadOutputs(nullptr);
        m_helper.FillOutputsList();
    }
    // flags_.name is not part of the test: CompareAlarms always clears it, so the notice would
    // otherwise show for every selection.
    const alarm_var_flags_t &f = flags_;
    const bool differ = f.states == 0 || f.delay == 0 || f.outputs == 0 || f.active == 0 || f.cond == 0 ||
                        f.value == 0 || f.hysteresis == 0 || f.write_db == 0 || f.desc == 0;
    form_->id1876->setVisible(differ);
    m_helper.EnableControls();
    controls_.ApplyDescription();
}

// Each alarm is loaded, overlaid with the shared settings and saved, so a setting whose flag is
// cleared keeps the alarm's own value. With equal thresholds and delays of 5 and 9, a new
// threshold of 20 goes to both alarms while the delays stay 5 and 9.
void CDialogConfigAlarmEventVarSetEdit::OnOK()
{
    if (m_config == nullptr || m_alarms.empty()) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    if (!AlarmVarCheckCondition(this, controls_, flags_) || !m_helper.CheckStateBoxes())
        return;
    cfg_node_t *tree = m_config->Tree();
    for (cfg_node_t *source : m_alarms) {
        if (source == nullptr || !alarmvarset_is_var(tree, source))
            continue;
        cfg_node_t *alarm = source;
        if (m_copy) {
            char path[256];
            cfg_node_t *actions = cfg_add_node(tree, nullptr, "alarm/action");
            cfg_node_t *copy = actions != nullptr ? m_config->AddNumberedSection(actions) : nullptr;
            char copy_path[256];
            // cfg_copy_subtree takes paths, so both sections are turned into text first. A source
            // path that fills the buffer (255 characters) counts as cut off and is not used. When
            // a step fails, the fresh section is removed and the loop goes on with the next alarm.
            if (copy == nullptr || cfg_node_path(tree, source, path, sizeof path) != 0 ||
                std::strlen(path) >= sizeof path - 1 || cfg_node_path(tree, copy, copy_path, sizeof copy_path) != 0 ||
                cfg_copy_subtree(tree, tree, path, copy_path) != 0) {
                if (copy != nullptr)
                    cfg_node_delete(tree, copy);
                continue;
            }
            alarm = copy;
        }
        CAlarmEventVar record;
        record.Load(tree, alarm);
        AlarmVarTakeControls(controls_, flags_, record);
        if (!record.Save(tree, alarm))
            return;
        if (m_copy) {
            // The copied subtree brings the source's name along. It has to go first, because
            // alarmvarset_generated_name writes nothing when no name is generated, and the copy
            // would then keep the name of its source.
            cfg_delete_value(tree, alarm, "alarm_name");
            if (!alarmvarset_generated_name(*m_config, m_site, alarm))
                return;
        }
        if (!m_helper.StoreCommon(alarm))
            return;
        m_written = true;
    }
    EndDialog(vqxw::IDOK);
}

// A failed write in OnOK leaves the dialog open with earlier alarms already changed or copied;
// IDOK then still tells the caller that the configuration copy was touched.
void CDialogConfigAlarmEventVarSetEdit::OnCancel() { EndDialog(m_written ? vqxw::IDOK : vqxw::IDCANCEL); }

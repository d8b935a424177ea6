/*
 * Lists the alarm groups of the configuration tree and edits one group together with its member
 * alarms. The page hands a group's node, or null for a new one, to a modal dialog working on the
 * same tree, and marks itself modified only when that dialog is confirmed. The dialog keeps the
 * user's choices in a map of member flags and a list of variable names, both independent of what
 * the filters show. Nothing is written to the tree until OK has passed its checks; then the values
 * are stored and the memberships rebuilt from the map.
 */
#include "alarmcond/alarm_groups.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <cstring>
#include <set>
#include <string>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_group_dialog.h"

namespace {

// The characters a group's name may not hold.
constexpr char alarmgroup_refused[] = ":;`'\"|";

// The smallest positive id no group has.
int alarmgroup_free_id(const cfg_node_t *tree)
{
    // A group without an "id" is read as 0, which does no harm because the search below starts at
    // 1. With the ids 1, 2 and 4 taken, the loop stops at 3.
    std::set<int> taken;
    cfg_iter_t it;
    if (cfg_children_begin(tree, "alarm/group", &it))
        while (auto *group = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
            taken.insert(cfg_get_int(tree, group, "id", 0));
    int id = 1;
    while (taken.count(id) != 0)
        ++id;
    return id;
}

// The member list's kind text and image of an alarm "type".
void alarmgroup_kind(const char *type, QString *text, int *image)
{
    // The image numbers are positions in the dialog's own images_, so they depend on the order in
    // which its constructor adds the sheet's images: "device" takes the first one added, "var" the
    // second, "log" and "db" the third.
    static const struct {
        const char *type;
        unsigned text;
        int image;
    } kinds[] = {
        {"var", vqxw::IDS_ALARM_GROUP_KIND_VAR, 1},
        {"device", vqxw::IDS_ALARM_GROUP_KIND_DEVICE, 0},
        {"log", vqxw::IDS_ALARM_GROUP_KIND_LOG, 2},
        {"db", vqxw::IDS_ALARM_GROUP_KIND_DB, 2},
    };
    for (const auto &k : kinds)
        if (std::strcmp(k.type, type) == 0) {
            *text = vqxw::load_string(k.text);
            *image = k.image;
            return;
        }
    *text = QStringLiteral("?");
    *image = 0;
}

// A key's value may be written: shorter than the configuration's limit (the warning box
// otherwise, as the writes show it).
bool alarmgroup_value_fits(const QByteArray &value)
{
    // The size is counted in UTF-8 bytes, not letters, so a name with accented letters reaches the
    // limit sooner. A value of exactly kConfigTextLimit bytes is already refused.
    if (static_cast<size_t>(value.size()) < kConfigTextLimit)
        return true;
    ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value.constData());
    return false;
}

} // namespace

// ---- Groups page ------------------------------------------------------------------------------

CDialogConfigAlarmsGroup::CDialogConfigAlarmsGroup(QWidget *parent)
    : CDialogConfigAlarmsList(IDD, vqxw::IDS_ALARMS_PAGE_GROUPS, RCS_SINGLESELECT | RCS_HGRID | RCS_VGRID,
                              parent)
{
    // The base page shows or hides its test button by this flag each time the page becomes active.
    m_showTest = 0;
}

void CDialogConfigAlarmsGroup::DefineColumns()
{
    ShowSetButtons(false);
    SetColumns({{vqxw::IDS_ALARM_GROUP_NAME_COLUMN, 270, false}});
}

// Rebuilds the list from the tree. The base page calls it at the start, on every activation, after
// a change and when the filter changes, so it must be able to run repeatedly.
void CDialogConfigAlarmsGroup::FillList()
{
    list_->DeleteAllItems();
    m_errorFlag = 0;
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "alarm/group", &it)) {
        int item = 0;
        while (auto *group = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *name = cfg_get_value(tree, group, "name");
            // The substitute text for a missing or empty name is also what the filter is compared
            // with, so unnamed groups can be found by it.
            const QString text = name != nullptr && *name != '\0'
                                     ? QString::fromUtf8(name)
                                     : vqxw::load_string(vqxw::IDS_ALARM_GROUP_NO_NAME);
            if (!m_filter.isEmpty() && !text.toUpper().contains(m_filter))
                continue;
            // A group without an "active" value counts as active, the same default the dialog uses
            // for its check box.
            const int image =
                cfg_get_int(tree, group, "active", 1) != 0 ? kAlarmImageOn : kAlarmImageOff;
            const int row = list_->InsertItem(item++, text.toUtf8().constData(), image);
            // The item carries the group's node itself. SelectedAlarms casts it back, so the list
            // has to be refilled after a node is deleted.
            list_->SetItemData(row, reinterpret_cast<intptr_t>(group));
        }
    }
    list_->SortItems(0, true);
}

// The dialog works directly on the page's configuration copy, so there is nothing to take over
// afterwards. A cancelled dialog returns false, and the callers in the base page then leave the
// list as it is.
bool CDialogConfigAlarmsGroup::RunGroupDialog(cfg_node_t *group)
{
    CDialogConfigAlarmGroupAdd dialog(this);
    dialog.m_group = group;
    dialog.m_site = m_site;
    dialog.m_config = m_config;
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    MarkModified();
    return true;
}

bool CDialogConfigAlarmsGroup::AddAlarm()
{
    return RunGroupDialog(nullptr);
}

bool CDialogConfigAlarmsGroup::EditAlarm()
{
    const std::vector<cfg_node_t *> selected = SelectedAlarms();
    if (selected.empty())
        return false;
    // The list is created with RCS_SINGLESELECT, so the first selected node is the one to edit.
    return RunGroupDialog(selected.front());
}

// Replaces the base page's deletion because a group is also referred to from the alarms: their
// memberships have to go along with the group's own section.
bool CDialogConfigAlarmsGroup::DeleteAlarms()
{
    const std::vector<cfg_node_t *> selected = SelectedAlarms();
    if (selected.empty() || m_config == nullptr)
        return false;
    MarkModified();
    cfg_node_t *tree = m_config->Tree();
    for (cfg_node_t *group : selected) {
        // The id must be read while the node still exists. Deleting the node first would lose the
        // only key by which the alarms' memberships can be found.
        m_config->RemoveAlarmGroup(static_cast<unsigned>(cfg_get_int(tree, group, "id", 0)));
        cfg_node_delete(tree, group);
    }
    cfg_iter_t it;
    cfg_children_begin(tree, "alarm/group", &it);
    // When no child is left, the "alarm/group" section itself is removed too, so deleting the last
    // group leaves no empty section.
    if (cfg_iter_next_item(&it) == nullptr)
        cfg_delete_section(tree, "alarm/group");
    return true;
}

// ---- Group dialog -----------------------------------------------------------------------------

CDialogConfigAlarmGroupAdd::CDialogConfigAlarmGroupAdd(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmGroupAdd)
{
    form_->setupUi(this);
    ConnectButtons();
    // The member kinds' images: 170, 264 and 263 of the sheet's list.
    for (int sheet_index : {1, 0, 11})
        images_.add(AlarmSheetImage(sheet_index));
    form_->id3365->hide();
    // The form holds only a placeholder for the list. The real control is inserted at the
    // placeholder's position and takes over its minimum size; the cast relies on the form's top
    // layout being a vertical box.
    members_ = new CReportCtrl(this, RCS_SINGLESELECT);
    members_->setObjectName(ControlName(IDC_MEMBERS));
    members_->setFrameShape(QFrame::StyledPanel);
    members_->setFrameShadow(QFrame::Sunken);
    members_->setMinimumSize(form_->id3365->minimumSize());
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(layout->indexOf(form_->id3365), members_, 1);
    // Only a click on the check mark in the third column changes a membership; clicks elsewhere in
    // the row just select. The notification names an item while ToggleMember expects a row, hence
    // the conversion.
    members_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem == 2 && (n.hitFlags & RCHT_ONCHECK) != 0)
            ToggleMember(members_->GetRowFromItem(n.item));
        return 0;
    });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnMemberFilter(t); });
    connect(form_->id3816, &QLineEdit::textChanged, this, [this](const QString &t) { OnVariableFilter(t); });
    connect(form_->id3479, &QPushButton::clicked, this, [this] { SetAllListed(true); });
    connect(form_->id3480, &QPushButton::clicked, this, [this] { SetAllListed(false); });
    connect(form_->id3815, &QCheckBox::toggled, this, [this] { EnableVariable(); });
}

CDialogConfigAlarmGroupAdd::~CDialogConfigAlarmGroupAdd()
{
    // The list goes after this object: no notification may reach it any more.
    members_->SetParent({});
}

// The order matters: stored_var_ has to be known before FillVariables looks for it, and m_members
// has to be filled before FillMembers draws the check marks from it.
void CDialogConfigAlarmGroupAdd::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    const cfg_node_t *tree = m_config != nullptr ? m_config->Tree() : nullptr;
    stored_var_.clear();
    if (m_group != nullptr && tree != nullptr) {
        const char *name = cfg_get_value(tree, m_group, "name");
        form_->id1861->setText(QString::fromUtf8(name != nullptr ? name : ""));
        form_->id2777->setChecked(cfg_get_int(tree, m_group, "active", 1) > 0);
        const char *var = cfg_get_value(tree, m_group, "var_name");
        // The presence of "var_name" decides, not its content. Store keeps to the same rule by
        // deleting the key when the box is off.
        form_->id3815->setChecked(var != nullptr);
        if (var != nullptr)
            stored_var_ = QString::fromUtf8(var);
    } else {
        form_->id2777->setChecked(true);
    }

    members_->SetImageList(&images_, nullptr, nullptr);
    members_->SetItemHeight(members_->GetRowHeight() + 2);
    // Static, so that the address handed to the list stays valid after this function returns.
    static const char no_items[] = "";
    members_->SetProperty(3, reinterpret_cast<intptr_t>(no_items));
    members_->DeleteAllColumns();
    const int client = std::max(members_->viewport()->width(), members_->minimumWidth());
    // The middle column takes what the two fixed ones and a scroll bar leave, but at least 70.
    // With a client width of 600 and a scroll bar of 16 that is 600 - 200 - 70 - 16 = 314.
    const struct {
        unsigned title;
        int width;
        uint32_t flags;
    } columns[] = {
        {vqxw::IDS_ALARM_GROUP_KIND_COLUMN, 200, HDF_LEFT},
        {vqxw::IDS_ALARMS_DEVICE_NAME, std::max(70, client - 200 - 70 -
                                                     style()->pixelMetric(QStyle::PM_ScrollBarExtent)),
         HDF_LEFT},
        {vqxw::IDS_ALARMS_ACTIVE, 70, HDF_CENTER},
    };
    for (int i = 0; i < 3; ++i) {
        CReportModel::structSUBITEM c;
        c.flags = columns[i].flags | HDF_STRING;
        c.width = columns[i].width;
        c.title = vqxw::load_string(columns[i].title).toStdString();
        members_->DefineColumn(i, c);
        members_->ActivateColumn(i, i);
    }

    m_members.clear();
    // A new group has no id yet. The 0 used here is never compared, because the membership search
    // below runs only when m_group is set.
    const int group_id = m_group != nullptr && tree != nullptr ? cfg_get_int(tree, m_group, "id", 0) : 0;
    cfg_iter_t it;
    if (tree != nullptr && cfg_children_begin(tree, "alarm/action", &it)) {
        while (auto *alarm = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            int member = 0;
            cfg_iter_t groups;
            const cfg_node_t *memberships = cfg_find_node(tree, alarm, "group");
            // The value's presence is tested as well as its number, since an entry without
            // "group_id" would read as 0 and could match a group whose own id reads as 0.
            if (m_group != nullptr && memberships != nullptr &&
                cfg_node_children_begin(tree, memberships, &groups))
                while (auto *g = static_cast<const cfg_node_t *>(cfg_iter_next_item(&groups)))
                    if (cfg_get_value(tree, g, "group_id") != nullptr &&
                        cfg_get_int(tree, g, "group_id", 0) == group_id)
                        member = 1;
            // Every alarm gets an entry, including the kinds FillMembers leaves out. A membership
            // such an alarm already has is therefore written back by Store instead of being lost.
            m_members[alarm] = member;
        }
    }
    FillMembers();
    FillVariables();
    EnableVariable();
}

// Redraws the rows from m_members, which holds the truth about the check marks. That is why the
// list can be emptied and filtered freely without losing the user's choices.
void CDialogConfigAlarmGroupAdd::FillMembers()
{
    members_->DeleteAllItems();
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "alarm/action", &it))
        return;
    int item = 0;
    while (auto *alarm = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, alarm, "type");
        const char *name = cfg_get_value(tree, alarm, "alarm_name");
        if (type == nullptr || *type == '\0' || std::strcmp(type, "general") == 0 ||
            std::strcmp(type, "periodical_report") == 0 || name == nullptr || *name == '\0')
            continue;
        // member_filter_ is already in upper case and trimmed, so only the name needs converting.
        // The kind's text is not searched.
        if (!member_filter_.isEmpty() && !QString::fromUtf8(name).toUpper().contains(member_filter_))
            continue;
        QString kind;
        int image = 0;
        alarmgroup_kind(type, &kind, &image);
        const int row = members_->InsertItem(item++, kind.toUtf8().constData(), image);
        members_->SetItemText(row, 1, name);
        members_->SetItemCheck(row, 2, m_members[alarm] != 0 ? 1 : 0);
        members_->SetItemData(row, reinterpret_cast<intptr_t>(alarm));
    }
    // Sorting by kind makes the row order differ from the insertion order, so code that starts
    // from a row must go through GetItemFromRow before it reads the item data.
    members_->SortItems(0, true);
}

void CDialogConfigAlarmGroupAdd::ToggleMember(int row)
{
    if (row < 0 || row >= members_->GetRowCount())
        return;
    const int item = members_->GetItemFromRow(row);
    const auto *alarm = reinterpret_cast<const cfg_node_t *>(members_->GetItemData(item));
    // A reference into the map: the flag and the visible check mark change together, and a later
    // refill shows the same state.
    int &flag = m_members[alarm];
    flag = flag != 0 ? 0 : 1;
    members_->SetItemCheck(item, 2, flag);
}

// Works on the listed rows only. If the filter shows 3 of 10 alarms, clearing sets those 3 flags
// to 0 and leaves the other 7 alone. The refill comes after the loop because it deletes the rows
// being walked.
void CDialogConfigAlarmGroupAdd::SetAllListed(bool on)
{
    for (int row = 0; row < members_->GetRowCount(); ++row) {
        const int item = members_->GetItemFromRow(row);
        m_members[reinterpret_cast<const cfg_node_t *>(members_->GetItemData(item))] = on ? 1 : 0;
    }
    FillMembers();
}

void CDialogConfigAlarmGroupAdd::OnMemberFilter(const QString &text)
{
    // Texts that differ only in case or outer spaces give the same filter and cause no refill:
    // "pump" and " Pump " both become "PUMP".
    const QString filter = text.toUpper().trimmed();
    if (filter == member_filter_)
        return;
    member_filter_ = filter;
    FillMembers();
}

void CDialogConfigAlarmGroupAdd::OnVariableFilter(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    if (filter == var_filter_)
        return;
    var_filter_ = filter;
    FillVariables();
}

// Only the enabled state changes. The selected variable stays in the combo box while the box is
// off, so ticking it again brings back the same choice.
void CDialogConfigAlarmGroupAdd::EnableVariable()
{
    const bool on = form_->id3815->isChecked();
    form_->id2692->setEnabled(on);
    form_->id3816->setEnabled(on);
}

void CDialogConfigAlarmGroupAdd::FillVariables()
{
    QComboBox *combo = form_->id2692;
    // The variable to keep selected is the one now chosen in the combo box, or the stored one when
    // nothing is chosen, as on the first call. It must be worked out before the combo box and
    // var_names_ are cleared.
    QString current = stored_var_;
    if (combo->currentIndex() >= 0) {
        const int index = combo->itemData(combo->currentIndex()).toInt();
        if (index >= 0 && index < var_names_.size())
            current = var_names_[index];
    }
    const QSignalBlocker quiet(combo);
    combo->clear();
    var_names_.clear();
    int selected = -1;
    if (CSiteList *sites = VarNamesSiteList()) {
        for (CSite *site : sites->Sites()) {
            vqxc_vars_t *vars = site != nullptr ? site->GetVariables() : nullptr;
            // A site whose variables cannot be locked is skipped. The skips inside the inner loop
            // leave only that loop's step, so each lock taken here reaches its unlock below.
            if (vars == nullptr || !LockSiteVariables(vars))
                continue;
            vqxc_vars_iter_t it;
            for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr;
                 v = vqxc_vars_next(vars, &it)) {
                const QString name = QString::fromStdString(v->name);
                std::string shown;
                GetVarRecordDisplayName(v, shown, false);
                const QString text = QString::fromStdString(shown);
                // The filter is compared with the display text, while var_names_ keeps the name
                // that goes into the configuration. The current variable is listed even if the
                // filter does not match it, so typing a filter cannot drop the selection.
                if (name != current && !var_filter_.isEmpty() && !text.toUpper().contains(var_filter_))
                    continue;
                combo->addItem(text, static_cast<int>(var_names_.size()));
                var_names_ << name;
                if (name == current)
                    selected = combo->count() - 1;
            }
            UnlockSiteVariables(vars);
        }
    }
    // A stored variable that none of the readable sites offers is still added and selected, so
    // that confirming the dialog unchanged writes the same name back.
    if (selected < 0 && !stored_var_.isEmpty()) {
        std::string shown;
        GetFullVarDisplayName(stored_var_.toUtf8().constData(), shown, true, true);
        combo->addItem(QString::fromStdString(shown), static_cast<int>(var_names_.size()));
        var_names_ << stored_var_;
        selected = combo->count() - 1;
    }
    // With nothing to select this is -1, which OnOK refuses while the variable box is ticked.
    combo->setCurrentIndex(selected);
}

void CDialogConfigAlarmGroupAdd::OnOK()
{
    const QString name = form_->id1861->text().trimmed();
    if (name.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARM_GROUP_NAME_MISSING), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        form_->id1861->setFocus();
        return;
    }
    const QByteArray utf8 = name.toUtf8();
    // Searching the UTF-8 bytes is enough: the refused characters are all ASCII, and an ASCII byte
    // never occurs inside a multi-byte sequence.
    if (std::strpbrk(utf8.constData(), alarmgroup_refused) != nullptr) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARM_GROUP_NAME_CHARS), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        form_->id1861->setFocus();
        return;
    }
    QString variable;
    if (form_->id3815->isChecked()) {
        QComboBox *combo = form_->id2692;
        const int index = combo->currentIndex() >= 0 ? combo->itemData(combo->currentIndex()).toInt() : -1;
        if (index < 0 || index >= var_names_.size()) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARM_GROUP_NO_VARIABLE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            return;
        }
        variable = var_names_[index];
    }
    if (m_config == nullptr)
        return;
    // The texts are checked before anything is written, so that a refusal leaves the
    // configuration as it was.
    if (!alarmgroup_value_fits(utf8) ||
        (form_->id3815->isChecked() && !alarmgroup_value_fits(variable.toUtf8())))
        return;
    cfg_node_t *tree = m_config->Tree();
    cfg_node_t *group = m_group;
    if (group == nullptr) {
        cfg_node_t *parent = cfg_add_node(tree, nullptr, "alarm/group");
        const int id = alarmgroup_free_id(tree);
        group = parent != nullptr ? m_config->AddNumberedSection(parent) : nullptr;
        // The id has to be in the section before Store runs, because Store reads it back from
        // there and writes it into the members' entries.
        if (group == nullptr || cfg_set_int(tree, group, "id", id) != 0 ||
            !Store(group, name, variable)) {
            // A refused new group leaves no section behind.
            if (group != nullptr)
                cfg_node_delete(tree, group);
            return;
        }
        m_group = group;
    } else if (!Store(group, name, variable)) {
        return;
    }
    EndDialog(vqxw::IDOK);
}

bool CDialogConfigAlarmGroupAdd::Store(cfg_node_t *group, const QString &name, const QString &variable)
{
    cfg_node_t *tree = m_config->Tree();
    if (SetNodeStringChecked(tree, group, "name", name.toUtf8().constData(), true) != 0)
        return false;
    if (cfg_set_int(tree, group, "active", form_->id2777->isChecked() ? 1 : 0) != 0)
        return false;
    // With the box off the key is removed rather than emptied, since its mere presence ticks the
    // box when the group is next opened.
    if (!form_->id3815->isChecked())
        cfg_delete_value(tree, group, "var_name");
    else if (SetNodeStringChecked(tree, group, "var_name", variable.toUtf8().constData(), true) != 0)
        return false;
    const int id = cfg_get_int(tree, group, "id", 0);
    // All old memberships go first. Alarms whose flag was cleared thus lose theirs, and those
    // still set do not end up with two entries for the same group.
    m_config->RemoveAlarmGroup(static_cast<unsigned>(id));
    for (const auto &[alarm, member] : m_members) {
        if (member == 0)
            continue;
        cfg_node_t *memberships = cfg_add_node(tree, const_cast<cfg_node_t *>(alarm), "group");
        cfg_node_t *entry = memberships != nullptr ? m_config->AddNumberedSection(memberships) : nullptr;
        if (entry == nullptr || cfg_set_int(tree, entry, "group_id", id) != 0)
            return false;
    }
    return true;
}

#include "moc_alarm_groups.cpp"

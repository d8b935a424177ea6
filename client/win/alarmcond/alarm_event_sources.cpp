/*
 * Gathers what an alarm dialog can offer from the site, fills its controls, and writes a confirmed
 * alarm to the configuration tree. The site readers return copies, so a dialog can refill its
 * variable combo on each filter change without listing the tables again. A combo entry shows a
 * display text but carries the raw variable name as item data, and selection, lookup and the final
 * check all work on that data. Saving makes the section first and fills it afterwards, so a
 * refusal has to take a newly made section out again.
 */
#include "alarmcond/alarm_event_sources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <mutex>

#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/wnd_attr.h"
#include "ui/message_box.h"
#include "controls/report_ctrl.h"
#include "device/device_generic.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/strings.h"

std::vector<alarm_event_var_t> AlarmEventHistoryVariables(CSite *site)
{
    std::vector<alarm_event_var_t> out;
    if (site == nullptr)
        return out;
    // The slash is part of the prefix so that one site's name cannot match the start of another's:
    // for site "plant", "plant/temp" gives "temp", while "plant2/temp" and a bare "plant/" are
    // skipped.
    const std::string prefix = site->GetName().toStdString() + "/";
    for (const std::string &table : site->LogData().GetTableNames(2, prefix)) {
        if (table.size() <= prefix.size() || table.compare(0, prefix.size(), prefix) != 0)
            continue;
        alarm_event_var_t v;
        v.name = QString::fromStdString(table.substr(prefix.size()));
        v.display = AlarmEventVarDisplayName(site, v.name);
        out.push_back(std::move(v));
    }
    return out;
}

QString AlarmEventVarDisplayName(CSite *site, const QString &name)
{
    if (site == nullptr)
        return name;
    const std::string n = name.toStdString();
    // Starts as the name itself, so a lookup that leaves it untouched still gives a usable text.
    std::string out = n;
    GetVarDisplayName(site, n.c_str(), out, true, false);
    return QString::fromStdString(out);
}

std::vector<alarm_event_device_t> AlarmEventSiteDevices(CSite *site, bool with_recent_data)
{
    std::vector<alarm_event_device_t> out;
    CSiteMenu *menu = site != nullptr ? site->Menu() : nullptr;
    if (menu == nullptr)
        return out;
    // Held for the whole walk because the loop works on raw pointers taken from the menu's items.
    // What the caller needs is copied into the result before the lock goes.
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        // An empty item, an item without a device and a device of another class all end up as null
        // here and are skipped.
        auto *device = item ? dynamic_cast<CDeviceGeneric *>(item->device.get()) : nullptr;
        if (device == nullptr || device->LibraryDevice() == nullptr)
            continue;
        alarm_event_device_t d;
        d.id = device->GetId();
        d.name = device->GetName();
        // Added before the table is read, so it comes first and a device with an empty alarm table
        // still offers one event.
        d.events.push_back({-1, 0, vqxw::load_string(vqxw::IDS_ALARM_NO_COMMUNICATION)});
        // The alarm table ends with a null entry; a table is never longer than its ids.
        for (int i = 0; i < 0x10000; ++i) {
            const device_alarm_entry_t *entry = device->GetAlarmDescriptor(i, 0, nullptr);
            if (entry == nullptr || entry->id == DEVICE_ALARM_END)
                break;
            d.events.push_back({static_cast<int16_t>(entry->id), static_cast<uint32_t>(entry->param),
                                CDeviceGeneric::GetAlarmEntryText(entry)});
        }
        // Without the request recent_data stays false, which then means "not asked" rather than
        // "no data".
        if (with_recent_data)
            d.recent_data = device->HasRecentData();
        out.push_back(std::move(d));
    }
    return out;
}

void AlarmEventFillVariableCombo(QComboBox *combo, const std::vector<alarm_event_var_t> &offered,
                                 const QString &current, const QString &filter,
                                 const std::function<QString(const QString &)> &display)
{
    // Clearing, adding and selecting would each report an index change, and a listener would see a
    // half-filled list. The block ends with the function.
    const QSignalBlocker quiet(combo);
    combo->clear();
    // The current variable passes any filter, so typing in the filter edit never loses the
    // selection.
    for (const alarm_event_var_t &v : offered)
        if (v.name == current || filter.isEmpty() || v.display.toUpper().contains(filter))
            combo->addItem(v.display, v.name);
    // Sorting moves rows, so the selection is made afterwards and by name, not by a row number
    // remembered from the filling.
    combo->model()->sort(0);
    combo->setCurrentIndex(current.isEmpty() ? -1 : combo->findData(current));
    if (combo->currentIndex() < 0 && !current.isEmpty()) {
        // A variable the table list lacks (the edited alarm's) still shows.
        combo->addItem(display ? display(current) : current, current);
        // The added entry stands at the end until this second sort, so its row has to be looked up
        // once more.
        combo->model()->sort(0);
        combo->setCurrentIndex(combo->findData(current));
    }
}

QString AlarmEventSelectedName(const QComboBox *combo)
{
    // The item data is returned, not the visible text, since the text may be an alias or a
    // description.
    return combo->currentIndex() < 0 ? QString() : combo->itemData(combo->currentIndex()).toString();
}

CReportCtrl *AlarmEventListInPlace(QWidget *dialog, QWidget *place, unsigned id, uint32_t style)
{
    place->hide();
    auto *list = new CReportCtrl(dialog, style);
    list->setObjectName(vqxw::dialog::ControlName(id));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    list->setMinimumSize(place->minimumSize());
    QWidget *holder = place->parentWidget();
    if (holder != nullptr && holder->layout() != nullptr) {
        // In a box layout the list goes in just before the hidden placeholder, with stretch 1, and
        // the placeholder keeps its slot without taking room. Other layouts have no insert by
        // position, so there the list replaces it.
        if (auto *box = qobject_cast<QBoxLayout *>(holder->layout()); box != nullptr && box->indexOf(place) >= 0)
            box->insertWidget(box->indexOf(place), list, 1);
        else
            holder->layout()->replaceWidget(place, list);
    }
    list->SetItemHeight(list->GetRowHeight() + 2);
    static const char no_items[] = "";
    // The property takes the address as an integer; the array is static so that the address stays
    // valid after this function returns.
    list->SetProperty(3, reinterpret_cast<intptr_t>(no_items));
    return list;
}

void AlarmEventCheckColumns(CReportCtrl *list, unsigned title, unsigned check_title)
{
    list->DeleteAllColumns();
    // Before the dialog is laid out the viewport can be narrower than the list's minimum, so the
    // larger of the two counts. With 400 and a scroll bar of 17 the title column gets 400 - 70 -
    // 17 = 313; it never goes below 70.
    const int client = std::max(list->viewport()->width(), list->minimumWidth());
    const int check_width = 70;
    const struct {
        unsigned title;
        int width;
        uint32_t flags;
    } columns[] = {
        {title, std::max(70, client - check_width - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent)),
         HDF_LEFT},
        {check_title, check_width, HDF_CENTER},
    };
    // The position in the array becomes the column index. AlarmEventWatchChecks reacts to sub-item
    // 1, so the check column has to stay second.
    for (int i = 0; i < 2; ++i) {
        CReportModel::structSUBITEM c;
        c.flags = columns[i].flags | HDF_STRING;
        c.width = columns[i].width;
        c.title = vqxw::load_string(columns[i].title).toStdString();
        list->DefineColumn(i, c);
        list->ActivateColumn(i, i);
    }
}

cfg_node_t *AlarmEventNewSection(CSiteConfig *config)
{
    if (config == nullptr)
        return nullptr;
    cfg_node_t *actions = cfg_add_node(config->Tree(), nullptr, "alarm/action");
    return actions != nullptr ? cfg_add_node_unique(config->Tree(), actions) : nullptr;
}

void AlarmEventDropSection(CSiteConfig *config, cfg_node_t *&section)
{
    if (config != nullptr && section != nullptr)
        cfg_node_delete(config->Tree(), section);
    // The caller's pointer is cleared as well, so it cannot reach the deleted node and a second
    // call does nothing.
    section = nullptr;
}

const std::vector<alarm_general_event_t> &AlarmGeneralEvents()
{
    using namespace vqxw;
    // The kinds have gaps (3 is followed by 5, 8 by 11), so a row's position is not its kind. The
    // table is built on first use and the returned reference stays valid.
    static const std::vector<alarm_general_event_t> events = {
        {0, IDS_ALARMDLG_GENERAL_0},   {1, IDS_ALARMDLG_GENERAL_1},   {2, IDS_ALARMDLG_GENERAL_2},
        {3, IDS_ALARMDLG_GENERAL_3},   {5, IDS_ALARMDLG_GENERAL_5},   {6, IDS_ALARMDLG_GENERAL_6},
        {7, IDS_ALARMDLG_GENERAL_7},   {8, IDS_ALARMDLG_GENERAL_8},   {11, IDS_ALARMDLG_GENERAL_11},
        {12, IDS_ALARMDLG_GENERAL_12}, {13, IDS_ALARMDLG_GENERAL_13}, {14, IDS_ALARMDLG_GENERAL_14},
        {15, IDS_ALARMDLG_GENERAL_15}, {21, IDS_ALARMDLG_GENERAL_21}, {30, IDS_ALARMDLG_GENERAL_30},
        {31, IDS_ALARMDLG_GENERAL_31}, {32, IDS_ALARMDLG_GENERAL_32}, {33, IDS_ALARMDLG_GENERAL_33},
        {34, IDS_ALARMDLG_GENERAL_34}, {35, IDS_ALARMDLG_GENERAL_35}, {38, IDS_ALARMDLG_GENERAL_38},
        {39, IDS_ALARMDLG_GENERAL_39}, {41, IDS_ALARMDLG_GENERAL_41}, {42, IDS_ALARMDLG_GENERAL_42},
        {43, IDS_ALARMDLG_GENERAL_43},
    };
    return events;
}

QString AlarmGeneralEventText(int kind)
{
    // Searched by kind because of the gaps: 5 finds the fifth row, 4 finds none and gets the
    // default text.
    for (const alarm_general_event_t &e : AlarmGeneralEvents())
        if (e.kind == kind)
            return vqxw::load_string(e.text);
    return vqxw::load_string(vqxw::IDS_ALARMDLG_GENERAL_DEFAULT);
}

void AlarmEventWire(vqxw::dialog &dialog, CAlarmEventHelper &helper, const char *kind, CSite *site,
                    CSiteConfig *config)
{
    helper.m_kind = kind;
    helper.m_site = site;
    helper.m_config = config;
    helper.m_outputsPlace = dialog.Control(2685);
    helper.m_statesLabel = dialog.Control<QLabel>(2981);
    helper.m_stateOn = dialog.Control<QCheckBox>(2973);
    helper.m_stateOff = dialog.Control<QCheckBox>(2974);
    helper.m_active = dialog.Control<QCheckBox>(2065);
    helper.m_add = dialog.Control<QAbstractButton>(3361);
    helper.m_edit = dialog.Control<QAbstractButton>(3362);
    helper.m_remove = dialog.Control<QAbstractButton>(3363);
    // These are the defaults of a new alarm, so a dialog has to wire its helper before it shows a
    // stored alarm, or the stored states would be overwritten.
    for (QCheckBox *box : {helper.m_stateOn, helper.m_stateOff, helper.m_active})
        if (box != nullptr)
            box->setChecked(true);
    for (unsigned caption : {2047u, 2021u, 2803u}) {
        if (auto *group = dialog.Control<QGroupBox>(caption)) {
            QFont bold = group->font();
            bold.setBold(true);
            group->setFont(bold);
            // The title alone is bold: the controls inside keep the normal weight (set
            // explicitly, or they would inherit the group's).
            QFont normal = dialog.font();
            normal.setBold(false);
            // Direct children are enough: widgets deeper down inherit the normal weight from them.
            for (QWidget *child : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                child->setFont(normal);
        }
    }
}

QString AlarmEventText(const vqxw::dialog &dialog, unsigned id)
{
    if (auto *edit = dialog.Control<QLineEdit>(id))
        return edit->text().trimmed();
    if (auto *combo = dialog.Control<QComboBox>(id))
        return combo->currentText().trimmed();
    return QString();
}

bool AlarmEventLeadingNumber(const QString &text, long *value)
{
    const std::string s = text.trimmed().toStdString();
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Marks the first digit after the sign, so the sign does not count towards the limit of nine
    // digits. Nine digits fit a 32-bit long: " -12 min" gives -12, and reading stops after the
    // ninth digit of a longer number. A sign alone gives false and leaves *value as it was.
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < digits + 9)
        ++i;
    if (i == digits)
        return false;
    *value = std::strtol(s.substr(0, i).c_str(), nullptr, 10);
    return true;
}

void AlarmEventError(QWidget *parent, unsigned id)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

void AlarmEventWatchFilter(QLineEdit *edit, QObject *context, QString *filter, std::function<void()> refill)
{
    QObject::connect(edit, &QLineEdit::textChanged, context, [filter, refill = std::move(refill)](const QString &text) {
        const QString upper = text.toUpper().trimmed();
        // A change of case or an outer blank gives the same filter and causes no refill. The new
        // filter is stored before refill runs, because refill reads it. The string behind filter
        // has to live as long as context.
        if (upper == *filter)
            return;
        *filter = upper;
        refill();
    });
}

void AlarmEventWatchChecks(CReportCtrl *list, std::function<void(int item)> toggle)
{
    list->SetParent([toggle = std::move(toggle)](CReportModel::notification &n) -> intptr_t {
        // A click in the column but beside the box lacks the hit flag and is ignored, as is one
        // that belongs to no row.
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem == 1 && (n.hitFlags & RCHT_ONCHECK) != 0)
            toggle(n.item);
        return 0;
    });
}

bool AlarmEventSaveOne(CAlarmEventHelper &helper, CSiteConfig *config, cfg_node_t *alarm, const QString &name,
                       const std::function<bool(cfg_node_t *alarm)> &save,
                       const std::function<bool(cfg_node_t *alarm)> &check)
{
    cfg_node_t *created = nullptr;
    // created is set only when no alarm was given, so the drop below removes a section made here
    // and never an existing alarm.
    if (alarm == nullptr && (alarm = created = AlarmEventNewSection(config)) == nullptr)
        return false;
    // The first refusal stops the chain. check comes last because it looks at the alarm with its
    // record, name and shared settings already written.
    if (save(alarm) && helper.StoreAlarmName(alarm, name) && helper.StoreCommon(alarm) && (!check || check(alarm)))
        return true;
    AlarmEventDropSection(config, created);
    return false;
}

void AlarmEventRefillVariables(QComboBox *combo, CSite *site, CSiteConfig *config, const cfg_node_t *alarm,
                               const char *key, const QString &initial, const std::vector<alarm_event_var_t> &offered,
                               const QString &filter)
{
    // Read before the refill clears the combo. The selection outranks the stored key, so a filter
    // change does not undo a choice the user has made since opening the dialog.
    QString current = AlarmEventSelectedName(combo);
    if (current.isEmpty() && alarm != nullptr && config != nullptr)
        current = QString::fromUtf8(cfg_get_string(config->Tree(), alarm, key, ""));
    if (current.isEmpty())
        current = initial;
    AlarmEventFillVariableCombo(combo, offered, current, filter,
                                [site](const QString &name) { return AlarmEventVarDisplayName(site, name); });
}

bool AlarmEventChosenVariable(QWidget *dialog, const QComboBox *combo, QString *name)
{
    if (combo->currentIndex() < 0) {
        AlarmEventError(dialog, vqxw::IDS_ALARMEV_VAR_CHOOSE);
        return false;
    }
    *name = AlarmEventSelectedName(combo);
    // An entry can be selected and still carry no name; that is told apart from no selection and
    // gets its own message.
    if (name->isEmpty()) {
        AlarmEventError(dialog, vqxw::IDS_ALARMEV_VAR_INVALID);
        return false;
    }
    return true;
}

/*
 * Supplies the steps shared by dialogs that create, copy or edit several alarms at once. A
 * set-edit dialog goes through AlarmSetEditStart, AlarmSetEditFill and AlarmSetEditShow, and
 * through AlarmSetEditApply on OK. The first three are tied by one alarm_set_agree_t: the start
 * points the helper at its flags, the fill clears those in which the alarms differ, and the
 * display loads only the settings still agreed on.
 */
#include "alarmcond/alarm_set_common.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>

#include <algorithm>

#include <string>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

bool AlarmSetStoreGeneratedName(CSite *site, CSiteConfig *config, cfg_node_t *alarm)
{
    std::string name;
    if (!config->MakeAlarmName(site, alarm, &name))
        return true;
    return SetNodeString(config->Tree(), alarm, "alarm_name", QString::fromStdString(name), true) == 0;
}

cfg_node_t *AlarmSetCopySection(CSiteConfig *config, const cfg_node_t *section)
{
    cfg_node_t *tree = config->Tree();
    char from[CFG_COPY_PATH_MAX + 2] = {};
    // The copy works on paths, so the source's path is taken first; a failed or empty one returns
    // before a new section exists and nothing has to be cleaned up.
    if (cfg_node_path(tree, section, from, sizeof from) != 0 || from[0] == '\0')
        return nullptr;
    cfg_node_t *copy = AlarmEventNewSection(config);
    if (copy == nullptr)
        return nullptr;
    char to[CFG_COPY_PATH_MAX + 2] = {};
    if (cfg_node_path(tree, copy, to, sizeof to) != 0 || cfg_copy_subtree(tree, tree, from, to) != 0) {
        AlarmEventDropSection(config, copy);
        return nullptr;
    }
    // The copied section is looked up afresh by its path, without the leading slash, instead of
    // returning the pointer held from before the copy.
    return cfg_find_node(tree, nullptr, to[0] == '/' ? to + 1 : to);
}

bool AlarmSetSameText(const cfg_node_t *tree, const cfg_node_t *a, const cfg_node_t *b, const char *key)
{
    const char *x = cfg_get_value(tree, a, key);
    const char *y = cfg_get_value(tree, b, key);
    // With at least one value missing, the pointers are equal only when both are null, so a
    // missing key and an empty text count as different.
    if (x == nullptr || y == nullptr)
        return x == y;
    return std::string(x) == y;
}

void AlarmSetCompare(const cfg_node_t *tree, const CAlarmEventHelper &helper, const cfg_node_t *first,
                     const cfg_node_t *alarm, int *states, int *outputs, int *active)
{
    // The flags are only ever cleared, so they must start at 1 and one differing alarm settles the
    // matter for the whole set. "off" counts by its presence, whatever its text, while the two
    // state keys are compared as text: a missing "state_on" differs from a stored "1".
    if ((cfg_get_value(tree, first, "off") == nullptr) != (cfg_get_value(tree, alarm, "off") == nullptr))
        *active = 0;
    if (!helper.SameOutputs(first, alarm))
        *outputs = 0;
    if (!AlarmSetSameText(tree, first, alarm, "state_on") || !AlarmSetSameText(tree, first, alarm, "state_off"))
        *states = 0;
}

void AlarmSetShowFirst(const cfg_node_t *tree, const cfg_node_t *first, QCheckBox *state_on,
                       QCheckBox *state_off, QCheckBox *active)
{
    if (state_on != nullptr)
        state_on->setChecked(cfg_get_int(tree, first, "state_on", 1) != 0);
    if (state_off != nullptr)
        state_off->setChecked(cfg_get_int(tree, first, "state_off", 1) != 0);
    if (active != nullptr)
        active->setChecked(cfg_get_value(tree, first, "off") == nullptr);
}

QString AlarmSetNameText(const cfg_node_t *tree, const cfg_node_t *alarm)
{
    const char *name = cfg_get_value(tree, alarm, "alarm_name");
    if (name == nullptr || *name == '\0')
        return vqxw::load_string(vqxw::IDS_ALARMS_NO_NAME);
    return QString::fromUtf8(name);
}

int AlarmSetImage(const cfg_node_t *tree, const cfg_node_t *alarm)
{
    // Validity comes before the switch: an alarm that is both not valid and switched off gets
    // image 1, not 2.
    if (cfg_get_int(tree, alarm, "valid", 1) != 1)
        return 1;
    return cfg_get_value(tree, alarm, "off") == nullptr ? 0 : 2;
}

void AlarmSetColumns(CReportCtrl *list, std::initializer_list<alarm_set_column_t> columns)
{
    list->DeleteAllColumns();
    int i = 0;
    for (const alarm_set_column_t &column : columns) {
        CReportModel::structSUBITEM c;
        c.flags = HDF_LEFT | HDF_STRING;
        c.width = column.width;
        c.title = vqxw::load_string(column.title).toStdString();
        list->DefineColumn(i, c);
        list->ActivateColumn(i, i);
        ++i;
    }
}

int AlarmSetRestWidth(const QWidget *dialog, const CReportCtrl *list, int used)
{
    // The viewport can still be narrower than the list's minimum before the dialog is laid out,
    // hence the larger of the two. With 500 available, 400 used and a scroll bar of 17 the result
    // is 83; with 450 used it would be 33 and is raised to 70.
    const int client = std::max(list->viewport()->width(), list->minimumWidth());
    return std::max(70, client - used - dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

bool AlarmSetAddOne(CAlarmEventHelper &helper, CSite *site, CSiteConfig *config,
                    const std::function<bool(cfg_node_t *alarm)> &save)
{
    cfg_node_t *alarm = AlarmEventNewSection(config);
    if (alarm == nullptr)
        return false;
    // The order matters: save writes the record into the section first, because the name is then
    // made from that section. The first refusal skips the later steps and leads to the drop below.
    if (save(alarm) && AlarmSetStoreGeneratedName(site, config, alarm) && helper.StoreCommon(alarm))
        return true;
    AlarmEventDropSection(config, alarm);
    return false;
}

void AlarmSetEditImages(vqxw::image_list &images)
{
    // The order follows the numbers AlarmSetImage returns: 0 on, 1 not valid, 2 off. Changing one
    // side alone would give rows the wrong picture.
    for (int index : {kAlarmImageOn, kAlarmImageError, kAlarmImageOff})
        images.add(AlarmSheetImage(index));
}

bool AlarmSetEditStart(vqxw::dialog &dialog, CAlarmEventHelper &helper, const char *kind, CSite *site,
                       CSiteConfig *config, const std::vector<cfg_node_t *> &alarms, unsigned copy_caption,
                       alarm_set_agree_t &agree, QLabel *note, CReportCtrl *list, vqxw::image_list *images)
{
    note->hide();
    if (alarms.empty())
        return false;
    if (copy_caption != 0)
        dialog.setWindowTitle(vqxw::load_string(copy_caption));
    AlarmEventWire(dialog, helper, kind, site, config);
    // The helper keeps these addresses, so agree must live as long as the helper uses them. What
    // AlarmSetEditFill clears later reaches the helper without another call.
    helper.m_statesFlag = &agree.states;
    helper.m_outputsFlag = &agree.outputs;
    helper.m_activeFlag = &agree.active;
    helper.m_nameFlag = &agree.name;
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    list->SetImageList(images, nullptr, nullptr);
    return true;
}

const cfg_node_t *AlarmSetEditFill(
    const cfg_node_t *tree, const std::vector<cfg_node_t *> &alarms, const char *kind, const CAlarmEventHelper &helper,
    alarm_set_agree_t &agree, CReportCtrl *list,
    const std::function<void(const cfg_node_t *first, const cfg_node_t *alarm, int row)> &each)
{
    const cfg_node_t *first = nullptr;
    list->DeleteAllItems();
    int item = 0;
    for (const cfg_node_t *alarm : alarms) {
        if (std::string(cfg_get_string(tree, alarm, "type", "")) != kind)
            continue;
        if (first == nullptr)
            first = alarm;
        AlarmSetCompare(tree, helper, first, alarm, &agree.states, &agree.outputs, &agree.active);
        // item counts only the rows inserted, so alarms of another kind leave no gaps. The
        // callback gets the row as it is before the sort, which is why sorting waits until the
        // loop is done.
        const int row =
            list->InsertItem(item++, AlarmSetNameText(tree, alarm).toUtf8().constData(), AlarmSetImage(tree, alarm));
        each(first, alarm, row);
    }
    list->SortItems(0, true);
    return first;
}

void AlarmSetEditShow(const cfg_node_t *tree, const cfg_node_t *first, CAlarmEventHelper &helper,
                      const alarm_set_agree_t &agree, bool more, QCheckBox *state_on, QCheckBox *state_off,
                      QCheckBox *active, QLabel *note)
{
    if (first != nullptr) {
        // A null box is left alone by AlarmSetShowFirst, so a setting that differs is not shown
        // with the first alarm's value as if it held for the whole set.
        AlarmSetShowFirst(tree, first, agree.states != 0 ? state_on : nullptr, agree.states != 0 ? state_off : nullptr,
                          agree.active != 0 ? active : nullptr);
        if (agree.outputs != 0) {
            helper.LoadOutputs(first);
            helper.FillOutputsList();
        }
    }
    note->setVisible(agree.states == 0 || agree.outputs == 0 || agree.active == 0 || more);
    helper.EnableControls();
}

bool AlarmSetEditApply(CAlarmEventHelper &helper, CSite *site, CSiteConfig *config,
                       const std::vector<cfg_node_t *> &alarms, const char *kind, bool copy,
                       const std::function<bool(cfg_node_t *tree, cfg_node_t *alarm)> &change)
{
    if (config == nullptr)
        return false;
    cfg_node_t *tree = config->Tree();
    for (cfg_node_t *section : alarms) {
        if (std::string(cfg_get_string(tree, section, "type", "")) != kind)
            continue;
        cfg_node_t *alarm = section;
        if (copy && (alarm = AlarmSetCopySection(config, section)) == nullptr)
            continue;
        if (!change(tree, alarm))
            return false;
        if (copy) {
            // The name copied from the source has to go first: when MakeAlarmName makes none,
            // AlarmSetStoreGeneratedName succeeds without writing, and the copy would keep the
            // source's name.
            cfg_delete_value(tree, alarm, "alarm_name");
            if (!AlarmSetStoreGeneratedName(site, config, alarm))
                return false;
        }
        if (!helper.StoreCommon(alarm))
            return false;
    }
    return true;
}

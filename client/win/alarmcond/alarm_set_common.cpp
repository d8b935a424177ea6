#include "alarmcond/alarm_set_common.h"

#include <QCheckBox>

#include <string>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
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
    return cfg_find_node(tree, nullptr, to[0] == '/' ? to + 1 : to);
}

bool AlarmSetSameText(const cfg_node_t *tree, const cfg_node_t *a, const cfg_node_t *b, const char *key)
{
    const char *x = cfg_get_value(tree, a, key);
    const char *y = cfg_get_value(tree, b, key);
    if (x == nullptr || y == nullptr)
        return x == y;
    return std::string(x) == y;
}

void AlarmSetCompare(const cfg_node_t *tree, const CAlarmEventHelper &helper, const cfg_node_t *first,
                     const cfg_node_t *alarm, int *states, int *outputs, int *active)
{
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

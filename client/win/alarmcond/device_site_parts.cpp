// The per-site rights table and alarm-action index.
#include "alarmcond/device_site_parts.h"

#include "site/site.h"

CDeviceSiteParts::site_state &CDeviceSiteParts::state(CSite &site)
{
    std::lock_guard<std::mutex> hold(states_lock_);
    auto &slot = states_[&site];
    if (!slot)
        slot = std::make_unique<site_state>();
    return *slot;
}

CSiteRights &CDeviceSiteParts::Rights(CSite &site) { return state(site).rights; }
CAlarmActionIndex &CDeviceSiteParts::AlarmActions(CSite &site) { return state(site).actions; }

bool CDeviceSiteParts::BuildRightsTable(CSite &site)
{
    CSiteRights &rights = Rights(site);
    rights.Free();
    const std::string login = site.GetLoggedLogin().toStdString();
    if (login.empty())
        return true;
    bool ok = false;
    if (!site.Config().WithServerConfig(
            [&](const cfg_node_t *config) { ok = rights.Build(config, login); }))
        return false;
    return ok;
}

void CDeviceSiteParts::FreeRightsTable(CSite &site) { Rights(site).Free(); }

bool CDeviceSiteParts::CheckSheetRights(CSite &site, uint32_t sheet)
{
    const CSiteRights &rights = Rights(site);
    if (!rights.HasTable())
        return true;
    // The sheets are read under the configuration lock; none cached: only the device decides.
    bool allowed = false;
    if (!site.Config().WithServerConfig([&](const cfg_node_t *config) {
            allowed = rights.CheckSheetRights(site, config, sheet);
        }))
        allowed = rights.CheckSheetRights(site, nullptr, sheet);
    return allowed;
}

bool CDeviceSiteParts::CheckVariableRights(CSite &site, const char *name, int kind,
                                           uint32_t owner)
{
    const CSiteRights &rights = Rights(site);
    if (!rights.HasTable())
        return true;
    rights_variable_t variable;
    variable.name = name != nullptr ? name : "";
    variable.kind = kind;
    variable.owner = owner;
    const CAlarmActionIndex *index = &AlarmActions(site);
    // A formula's definition is read under the configuration lock; none cached: none known.
    bool allowed = false;
    if (!site.Config().WithServerConfig([&](const cfg_node_t *config) {
            allowed = rights.CheckVariableRights(site, config, index, variable);
        }))
        allowed = rights.CheckVariableRights(site, nullptr, index, variable);
    return allowed;
}

bool CDeviceSiteParts::CheckDeviceRights(CSite &site, uint32_t device, uint32_t input,
                                         uint8_t kind)
{
    return Rights(site).CheckDeviceRights(device, input, kind);
}

// Only a rights table limits what the user sees of the alarms (a general alarm's own flag
// hides it from the active-alarm list alone).
bool CDeviceSiteParts::IsRightsFilterActive(CSite &site) { return Rights(site).HasTable(); }

bool CDeviceSiteParts::CheckEventRights(CSite &site, const vqx_alarm_action_rec_t *entry)
{
    return Rights(site).CheckEventRights(site, entry);
}

bool CDeviceSiteParts::CheckActiveAlarmRights(CSite &site, const vqx_alarm_active_rec_t &entry)
{
    return Rights(site).CheckActiveAlarmRights(site, entry);
}

bool CDeviceSiteParts::CheckTableRights(CSite &site, int32_t type, const char *name)
{
    const CSiteRights &rights = Rights(site);
    if (!rights.HasTable() || name == nullptr)
        return true;
    const CAlarmActionIndex *index = &AlarmActions(site);
    // A variable's formula is read under the configuration lock; none cached: none known.
    bool allowed = false;
    if (!site.Config().WithServerConfig([&](const cfg_node_t *config) {
            allowed = rights.CheckTableRights(site, type, name, config, index);
        }))
        allowed = rights.CheckTableRights(site, type, name, nullptr, index);
    return allowed;
}

bool CDeviceSiteParts::BuildAlarmActionIndex(CSite &site)
{
    CAlarmActionIndex &index = AlarmActions(site);
    index.Clear();
    bool ok = false;
    if (!site.Config().WithServerConfig(
            [&](const cfg_node_t *config) { ok = index.Build(config); }))
        return false;
    return ok;
}

void CDeviceSiteParts::FreeAlarmActionIndex(CSite &site) { AlarmActions(site).Clear(); }

void CDeviceSiteParts::Forget(CSite &site)
{
    CSiteMenuParts::Forget(site);
    std::lock_guard<std::mutex> hold(states_lock_);
    states_.erase(&site);
}

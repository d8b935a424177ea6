// The per-site rights table and alarm-action index.
#include "alarmcond/device_site_parts.h"

#include "site/progress_dialog.h"
#include "site/site.h"
#include "sitedlg/password_new_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Finds the site's state or makes an empty one on first use. The returned reference outlives the
// lock: the lock guards the map, not the rights and index inside. Each state sits behind a
// unique_ptr, so adding another site does not move it, but Forget destroys it, and no reference
// from here may be used after that.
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

// Rebuilds from scratch: the old table goes first, so a failure cannot leave the previous user's
// rights in force. Without a login there is nothing to build, and that counts as success. False
// means that no configuration was cached or that Build failed.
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

// Without a table the answer comes before the configuration lock is taken. The result starts as
// false and is set by whichever of the two calls runs.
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

// Packs the caller's values into a record, so the variable is not looked up by name first. What
// owner means depends on kind: CSiteRights reads it as a device for kind 0 and as an alarm action
// for kind 3.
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
    // The index is fetched before the configuration lock, so the lock on the states is not taken
    // inside it.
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

// No table test here: a general alarm can be hidden from the active list by the user's own flag
// even when there is no table.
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

// Clearing first means that a failed build leaves an empty index and not the actions of an earlier
// configuration.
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
    // The base class drops its own parts before the state is erased, and the lock is taken after
    // that call, so it is not held while the base class works.
    CSiteMenuParts::Forget(site);
    std::lock_guard<std::mutex> hold(states_lock_);
    states_.erase(&site);
}

// Works on a private copy of the tree, so the lock is held just for the copying. No login, no
// cached configuration or a failed copy all answer false, and then no change is asked for.
bool CDeviceSiteParts::IsPasswordExpired(CSite &site)
{
    const std::string login = site.GetLoggedLogin().toStdString();
    if (login.empty())
        return false;
    CSiteConfig config;
    bool copied = false;
    if (!site.Config().WithServerConfig(
            [&](const cfg_node_t *tree) { copied = tree != nullptr && cfg_copy(config.Tree(), tree) == 0; }) ||
        !copied)
        return false;
    // Has to follow the copy, because it is the copied tree that the values are loaded from.
    config.LoadCachedValues();
    return config.IsPasswordExpired(login.c_str());
}

bool CDeviceSiteParts::ChangePassword(CSite &site)
{
    QWidget *parent = site.Host() != nullptr ? site.Host()->MainWindow() : nullptr;
    CDialogPasswordNew dialog(parent);
    dialog.SetUser(site.GetLoggedLogin());
    dialog.SetCurrentDigest(site.GetPasswordDigest());
    // Runs while the dialog is open, which is why it may hold the dialog by reference. The return
    // value tells whether the server answered, and *accepted whether the password may be used: a
    // reused one returns true with *accepted false.
    dialog.SetCheck([&site, &dialog](const QString &user, const std::string &digest, bool *accepted) {
        bool reused = false;
        CSiteProgress progress(&site, &dialog);
        if (progress.Config().ChangePassword(user.toStdString().c_str(), digest.c_str(), &reused) != 0) {
            site.ShowError(QString());
            return false;
        }
        *accepted = !reused;
        return true;
    });
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    // The digest is taken out before ClearPassword wipes the dialog.
    const std::string digest = dialog.NewDigest();
    dialog.ClearPassword();
    {
        CSiteProgress progress(&site, parent);
        if (progress.Config().SetPassword(site.GetLoggedLogin().toStdString().c_str(), digest.c_str()) != 0) {
            site.ShowError(QString());
            return false;
        }
    }
    // Set after the server has stored the password. Had it been set earlier, a refusal would leave
    // the site with a digest the server does not know.
    site.SetPasswordDigest(digest);
    vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_PASSWORD_NEW_CHANGE_STORED), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    return true;
}

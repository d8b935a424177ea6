// The server configuration object over whatever configuration text a server sends: the text is
// loaded as far as it parses, then the look-ups of devices, alarms, outputs and users, the
// default alarm names, the tunnel rename and the device delete cascade run over it. None may
// crash or run without end (a tunnel ring included), and what they promise holds: a default
// name passes the alarm name check, a renamed parent has no tunnelled device left, a deleted
// device's id is no output's any more.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "fuzz.h"
#include "srvcfg/site_config_tree.h"

// The windows show these as boxes; here the questions are answered by turns.
void ConfigShowWarningBox(unsigned, const char *) {}
void ConfigShowErrorBox(unsigned, unsigned, const char *) {}
void SiteConfigShowErrorBox(unsigned) {}
namespace {
unsigned fuzz_site_config_questions = 0;
}
bool SiteConfigAskYesNo(unsigned) {
    return fuzz_site_config_questions++ % 3 != 2;
}
std::string SiteConfigLoadString(unsigned) {
    return "alarm globalny";
}

namespace {

// The values of key in the children of section, copied (the walks below change the tree).
std::vector<std::string> fuzz_site_config_values(CSiteConfig &config, const char *section,
                                                 const char *key) {
    std::vector<std::string> out;
    cfg_iter_t it;
    if (!cfg_children_begin(config.Tree(), section, &it)) return out;
    while (void *item = cfg_iter_next_item(&it)) {
        const char *v = cfg_get_value(config.Tree(), static_cast<cfg_node_t *>(item), key);
        if (v != nullptr) out.emplace_back(v);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(std::strlen(text.c_str())); // the text as the parser reads it
    CSiteConfig config;
    cfg_parse_text(config.Tree(), text.c_str()); // what parsed before a failure stays
    config.LoadCachedValues();
    (void)config.IsCurrentRevision();
    (void)config.IsCalibrationEnabled();
    const unsigned next = config.NextDeviceId();
    (void)next;
    // The report of whatever parsed: every section kind walked, never failing.
    std::string report;
    config.BuildReport(nullptr, &report);
    FUZZ_CHECK(report.find("\r\n") != std::string::npos);

    const std::vector<std::string> names = fuzz_site_config_values(config, "device", "name");
    for (const std::string &name : names) {
        const char *n = name.c_str();
        FUZZ_CHECK(config.FindDevice(n) != nullptr);
        (void)config.GetDevicePath(n);
        (void)config.GetDeviceTypeByName(n);
        (void)config.CountZT516Sensors(n);
        (void)config.CountZT529Sensors(n);
        (void)config.HasTunnelledDevices(n);
        (void)config.HasTunnelledZT652(n);
        (void)config.CheckDeviceOrOutputName(n, nullptr, true);
    }
    for (const std::string &id : fuzz_site_config_values(config, "device", "id")) {
        const unsigned n = static_cast<unsigned>(ConfigTextToInt(id.c_str()));
        (void)config.GetDeviceName(n);
        (void)config.GetDeviceType(n);
        (void)config.IsDeviceUsedByAlarmOutput(n);
    }
    for (const std::string &id : fuzz_site_config_values(config, "alarm/out", "id")) {
        const unsigned n = static_cast<unsigned>(ConfigTextToInt(id.c_str()));
        (void)config.GetAlarmOutputName(n);
        (void)config.GetAlarmOutputType(n);
        (void)config.IsAlarmOutputUsed(n);
    }
    for (const std::string &login : fuzz_site_config_values(config, "user", "login")) {
        int rights = 0;
        (void)config.CheckUserLogin(login.c_str(), "", &rights, true);
        (void)config.IsPasswordExpired(login.c_str());
        (void)config.GetUserIgnoreActivityInterval(login.c_str());
    }
    (void)config.CountUsers(true);

    std::vector<CAlarmListItem> alarms;
    for (const std::string &type : fuzz_site_config_values(config, "alarm/action", "type")) {
        config.ListAlarmsOfType(type.c_str(), alarms);
        for (size_t i = 1; i < alarms.size(); ++i)
            FUZZ_CHECK(CompareAlarmNames(alarms[i - 1], alarms[i]) <= 0);
        for (const CAlarmListItem &alarm : alarms) {
            std::string made;
            if (config.MakeAlarmName(nullptr, alarm.node, &made))
                FUZZ_CHECK(config.CheckAlarmName(made.c_str(), alarm.node, false));
            else
                FUZZ_CHECK(made.empty());
            (void)config.CheckAlarmName(alarm.name, alarm.node, true);
        }
        CSiteConfig::FreeAlarmList(alarms);
    }
    CUserVarDef var;
    cfg_iter_t it;
    if (config.BeginUserVars(&it)) {
        if (const char *name = config.NextUserVarName(&it)) {
            var.m_name = name;
            config.LoadUserVar(&var);
        }
    }

    if (!names.empty() && names[0] != "renamed" &&
        config.RenameTunnelPaths(names[0].c_str(), "renamed"))
        FUZZ_CHECK(!config.HasTunnelledDevices(names[0].c_str()));

    for (const std::string &name : names) {
        const cfg_node_t *device = config.FindDevice(name.c_str());
        if (device == nullptr) continue; // gone with an earlier cascade
        const unsigned id = static_cast<unsigned>(cfg_get_int(config.Tree(), device, "id", 0));
        if (config.DeleteDevice(name.c_str()) && id != 0)
            FUZZ_CHECK(!config.IsDeviceUsedByAlarmOutput(id));
    }
    return 0;
}

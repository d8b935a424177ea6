#include "shell/server_config_link.h"

#include <string>
#include <utility>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "site/site.h"
#include "site/site_config.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_sheet.h"

namespace {

std::vector<std::pair<int, std::string>> shell_device_inputs(CSite *site, int device_id)
{
    std::vector<std::pair<int, std::string>> inputs;
    CDeviceGeneric *device = FindDevice(*site, device_id, false);
    std::vector<device_alarm_param_t> params;
    if (device != nullptr && device->GetAlarmParamList(&params))
        for (const device_alarm_param_t &p : params)
            inputs.emplace_back(p.param, p.name);
    return inputs;
}

} // namespace

void ShellSetServerConfigWindows()
{
    srvcfg_site_link_t link;
    link.connected = [](CSite *site) { return site->IsConnected(); };
    link.path = [](CSite *site) { return site->path(); };
    link.address_text = [](CSite *site) { return site->GetOwnAddressText(); };
    link.via_proxy = [](CSite *site) { return site->path().rfind("proxy:", 0) == 0; };
    link.request_exclusive = [](CSite *site, QWidget *parent) {
        return site->Config().RequestExclusiveAccess(parent);
    };
    link.write_config = [](CSite *site, const cfg_node_t *config, QWidget *parent) {
        return site->Config().WriteServerConfig(config, true, false, parent);
    };
    link.device_inputs = shell_device_inputs;
    SrvCfgSetSiteLink(std::move(link));
    // The basic sheet, beside the sheets other folders give.
    site_config_sheets_t sheets = SiteConfigSheets();
    sheets.basic = [](QWidget *parent, CSite &site, cfg_node_t *copy, int mode) {
        return SrvCfgRunBasicSheet(parent, &site, copy, mode);
    };
    SiteSetConfigSheets(std::move(sheets));
}

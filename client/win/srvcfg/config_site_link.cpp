#include "srvcfg/config_site_link.h"

vqxw::slot<bool(QWidget *parent, QString *address)> srvcfg_proxy_add_dialog{
    "srvcfg_proxy_add_dialog"};
vqxw::slot<int(const std::string &relay, std::string *text)> srvcfg_proxy_list_read{"srvcfg_proxy_list_read"};
vqxw::slot<void(QWidget *parent, const std::string &text)> srvcfg_proxy_site_list_dialog{
    "srvcfg_proxy_site_list_dialog"};

namespace {

srvcfg_site_link_t &srvcfg_link()
{
    static srvcfg_site_link_t link;
    return link;
}

} // namespace

void SrvCfgSetSiteLink(srvcfg_site_link_t link) { srvcfg_link() = std::move(link); }

const srvcfg_site_link_t &SrvCfgSiteLink() { return srvcfg_link(); }

bool SrvCfgSiteConnected(CSite *site)
{
    return site != nullptr && srvcfg_link().connected && srvcfg_link().connected(site);
}

std::string SrvCfgSitePath(CSite *site)
{
    return site != nullptr && srvcfg_link().path ? srvcfg_link().path(site) : std::string();
}

bool SrvCfgSiteIsLocal(CSite *site)
{
    if (site == nullptr)
        return true;
    const std::string path = SrvCfgSitePath(site);
    return path == "local:" || path == "local_internal:";
}

bool SrvCfgSiteViaProxy(CSite *site)
{
    return site != nullptr && srvcfg_link().via_proxy && srvcfg_link().via_proxy(site);
}

bool SrvCfgSiteVariables(CSite *site, std::vector<srvcfg_variable_t> *out)
{
    out->clear();
    return site != nullptr && srvcfg_link().variables && srvcfg_link().variables(site, out);
}

std::string SrvCfgVarDisplayName(CSite *site, const char *name)
{
    if (name == nullptr)
        return std::string();
    if (site != nullptr && srvcfg_link().var_display_name)
        return srvcfg_link().var_display_name(site, name);
    return name;
}

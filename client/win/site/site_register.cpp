// The start-up registration of the folder (ui/registration.h): the templates of the site's
// monitoring windows (a variable, the variables, the active alarms, the system report). Their
// views and factories come with those windows.
#include "site/site_logdata_host.h"
#include "site/site_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

namespace {

// {row, resource, document class, view class, subsystem, help context}
const vqxw::template_row_t site_template_rows[] = {
    {12, 147, "CDocVar", "CViewVar", 19, 147},
    {13, 147, "CDocVars", "CViewVars", 19},
    {16, 245, "CDocActiveAlarms", "CViewActiveAlarms", 19, 245},
    {17, 813, "CDocSystemReport", "CViewSystemReport", 19, 813},
};

} // namespace

VQXW_FOLDER_REGISTRATION(site)
{
    vqxw::add_strings("site", vqxw::site_strings());
    vqxw::add_template_rows(site_template_rows);
    SiteSetLogDataHost();
}

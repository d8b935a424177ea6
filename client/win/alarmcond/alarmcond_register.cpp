// The start-up registration of the folder (ui/registration.h).
#include "alarmcond/alarm_outs_page.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "srvcfg/config_pages.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(alarmcond)
{
    vqxw::add_strings("alarmcond", vqxw::alarmcond_strings());
    // The alarm output definitions: a page of the basic server sheet.
    SrvCfgSetPageMaker(CDialogConfigAlarmOuts::IDD, [](const srvcfg_page_context_t &context) -> vqxw::property_page * {
        auto *page = new CDialogConfigAlarmOuts;
        page->SetSite(context.site);
        page->SetConfig(context.config);
        return page;
    });
}

// The start-up registration of the folder (ui/registration.h).
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "site/site_config.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(alarmcond)
{
    vqxw::add_strings("alarmcond", vqxw::alarmcond_strings());
    // The alarm sheet: the site's alarm-configuration command (the other sheets stay as the
    // folders that build them set them).
    site_config_sheets_t sheets = SiteConfigSheets();
    sheets.alarms = AlarmSheetRun;
    SiteSetConfigSheets(std::move(sheets));
}

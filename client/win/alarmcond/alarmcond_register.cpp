// The start-up registration of the folder (ui/registration.h).
#include <string>

#include "alarmcond/alarm_condition_dialogs.h"
#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_kinds.h"
#include "alarmcond/alarm_event_var.h"
#include "alarmcond/alarm_report.h"
#include "alarmcond/alarm_outs_page.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/view_active_alarms.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "site/site_config.h"
#include "site/site_texts.h"
#include "site/var_link.h"
#include "srvcfg/config_pages.h"
#include "srvcfg/site_config_report.h"
#include "srvcfg/site_config_tree.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

VQXW_FOLDER_REGISTRATION(alarmcond)
{
    vqxw::add_strings("alarmcond", vqxw::alarmcond_strings());
    // The active alarms window (the template row is the site folder's).
    vqxw::add_template_factories(AlarmSetActiveAlarmsTemplate);
    // The alarm sheet: the site's alarm-configuration command (the other sheets stay as the
    // folders that build them set them).
    site_config_sheets_t sheets = SiteConfigSheets();
    sheets.alarms = AlarmSheetRun;
    SiteSetConfigSheets(std::move(sheets));

    // The server configuration object: what its default alarm names take from the site.
    site_config_alarm_texts_t texts;
    texts.device_alarm_text = [](CSite *site, const cfg_node_t *tree, const cfg_node_t *alarm) {
        CAlarmEventDevice device;
        if (site == nullptr || !device.Load(tree, alarm))
            return std::string("?");
        return device.GetAlarmText(*site).toStdString();
    };
    texts.var_display_name = [](CSite *site, const char *name) {
        std::string out = name != nullptr ? name : "";
        if (site != nullptr)
            GetVarDisplayName(site, name, out, false, false);
        return out;
    };
    SiteConfigSetAlarmTexts(std::move(texts));

    // The alarm output definitions: a page of the basic server sheet.
    SrvCfgSetPageMaker(CDialogConfigAlarmOuts::IDD, [](const srvcfg_page_context_t &context) -> vqxw::property_page * {
        auto *page = new CDialogConfigAlarmOuts;
        page->SetSite(context.site);
        page->SetConfig(context.config);
        return page;
    });

    // The configuration report: its alarm lines, outputs, variable names and address texts
    // (the device kinds come from the device configuration), and the site's report command.
    site_config_report_parts_t parts = SiteConfigReportParts();
    parts.var_display_name = AlarmReportVarName;
    parts.path_text = [](CSite *, const char *path) { return GetAddressText(path).toStdString(); };
    parts.alarm_condition = AlarmReportCondition;
    parts.outputs_text = [](const CSiteConfig &config, const cfg_node_t *alarm) {
        return GetAlarmOutputsText(&config, alarm);
    };
    SiteConfigSetReportParts(std::move(parts));
    SiteSetConfigReportBuilder([](CSite &site, const cfg_node_t *config, std::string *text) {
        CSiteConfig copy;
        if (cfg_copy(copy.Tree(), config) != 0)
            return false;
        copy.BuildReport(&site, text);
        return true;
    });

    // The dialogs of the database, device, global, logged-value and periodical report alarms.
    AlarmConditionDialogsRegister();
    // The alarm dialogs by kind, which the alarm lists open.
    AlarmEventRegisterKind(AlarmEventVarKind());
}

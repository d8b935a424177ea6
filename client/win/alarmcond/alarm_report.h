// What the configuration report shows of an alarm's condition: the lines of its kind and the
// moments it signals, from the condition records (alarm_event.h) and the site's names.
#pragma once

#include "common/cfg.h"
#include "srvcfg/site_config_report.h"

class CSite;
class CSiteConfig;

// The report's lines of the alarm of that type ("general", "device", "var", "db", "log"), each
// ended by CR LF; not loaded (no lines) when its condition does not load. site may be null
// (variables by their names, a device alarm's text "?").
site_config_report_alarm_t AlarmReportCondition(CSite *site, const CSiteConfig &config,
                                                const cfg_node_t *alarm, const char *type);
// The report's display name of a variable: plain, or with its alias.
std::string AlarmReportVarName(CSite *site, const char *name, bool with_alias);

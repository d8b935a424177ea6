// The readable text report of a whole server configuration (CSiteConfig::BuildReport): a fixed
// sequence of labelled Polish lines, Windows-1250 bytes with CR LF line ends, written whole to
// a file by the site's configuration report command. What the report takes from the folders
// above this one (the site's variable names and address texts, the device-kind table, the
// alarm conditions and their output references) comes through the parts below, filled at
// registration; while one is missing the report shows the raw configuration text instead.
//
// One tree, one thread (the user-interface thread); no locks.
#pragma once

#include <functional>
#include <string>

#include "common/cfg.h"

class CSite;
class CSiteConfig;

// The condition of one alarm as the report shows it: the lines of its kind (each ended by CR
// LF, UTF-8) and the moments it signals. loaded is false when the condition did not load.
struct site_config_report_alarm_t {
    bool loaded = false;
    std::string lines;
    bool state_on = true;
    bool state_off = true;
};

struct site_config_report_parts_t {
    // The plain display name of a variable (with_alias false) or the one with its alias.
    std::function<std::string(CSite *site, const char *name, bool with_alias)> var_display_name;
    // The display name of the device kind of that model key; empty when no kind has it.
    std::function<std::string(const char *type)> device_kind_name;
    // The readable text of a device's connection path.
    std::function<std::string(CSite *site, const char *path)> path_text;
    // The kind's lines and moments of the alarm (of type "general", "device", "var", "db",
    // "log").
    std::function<site_config_report_alarm_t(CSite *site, const CSiteConfig &config,
                                             const cfg_node_t *alarm, const char *type)>
        alarm_condition;
    // The alarm's outputs text (empty: none).
    std::function<std::string(const CSiteConfig &config, const cfg_node_t *alarm)> outputs_text;
};
// Registration (start-up, user-interface thread); each folder sets the members it gives and
// keeps the others (SiteConfigReportParts).
void SiteConfigSetReportParts(site_config_report_parts_t parts);
const site_config_report_parts_t &SiteConfigReportParts();

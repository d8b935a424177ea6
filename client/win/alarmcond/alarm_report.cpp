/*
 * Turns one alarm's condition into labelled text lines for a report, together with its on and off
 * states. AlarmReportCondition loads the alarm through the event class that matches its type, and
 * the small helpers append the lines, each ended by CR LF. Variable names pass through
 * AlarmReportVarName, which asks the site for a display name when there is a site.
 */
#include "alarmcond/alarm_report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "alarmcond/alarm_event.h"
#include "controls/config_tree.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"

namespace {

constexpr const char *kReportNL = "\r\n";

void alarmreport_line(std::string &out, const char *label, const std::string &value)
{
    out += label;
    out += ' ';
    out += value;
    out += kReportNL;
}

// The variable's line and, when its alias gives another name, the alias line.
void alarmreport_var(std::string &out, CSite *site, const QString &name)
{
    const std::string raw = name.toStdString();
    const std::string plain = AlarmReportVarName(site, raw.c_str(), false);
    const std::string aliased = AlarmReportVarName(site, raw.c_str(), true);
    // Without a site both lookups return the raw name, so the alias line is left out.
    alarmreport_line(out, "Nazwa zmiennej:", plain);
    if (aliased != plain)
        alarmreport_line(out, "Alias zmiennej:", aliased);
}

void alarmreport_delay(std::string &out, int delay)
{
    // No minimum duration means no line at all.
    if (delay <= 0)
        return;
    char buffer[32];
    // Minutes and two-digit seconds: 125 gives "2:05". Minutes do not roll over into hours, so
    // 3600 gives "60:00".
    std::snprintf(buffer, sizeof buffer, "%d:%02d", delay / 60, delay % 60);
    alarmreport_line(out, "Minimalny czas trwania:", buffer);
}

} // namespace

std::string AlarmReportVarName(CSite *site, const char *name, bool with_alias)
{
    // The plain name is set beforehand as the result for a missing site; a null name gives an
    // empty string.
    std::string out = name != nullptr ? name : "";
    if (site != nullptr && name != nullptr)
        GetVarDisplayName(site, name, out, with_alias, false);
    return out;
}

site_config_report_alarm_t AlarmReportCondition(CSite *site, const CSiteConfig &config,
                                                const cfg_node_t *alarm, const char *type)
{
    const cfg_node_t *tree = config.Tree();
    site_config_report_alarm_t r;
    // An alias of the result's own text, so the helpers write straight into r. Each early return
    // comes before the first line is added and before loaded is set, which is how a caller can
    // tell a failed load or an unknown type.
    std::string &out = r.lines;
    // type must not be null, as strcmp reads it unchecked.
    if (std::strcmp(type, "general") == 0) {
        CAlarmEventGeneral general;
        if (!general.Load(tree, alarm))
            return r;
        out += "Wyjątki: ";
        bool any = false;
        for (int kind = 0; kind < ALARM_GENERAL_KINDS; ++kind) {
            if (!general.exceptions[kind])
                continue;
            any = true;
            // The break comes before each number and one more follows the loop. Exceptions 0 and 3
            // give the label, then "0" and "3" on lines of their own; with none set, "brak" stands
            // on the label's line.
            out += kReportNL;
            out += std::to_string(kind);
        }
        if (!any)
            out += "brak";
        out += kReportNL;
        r.state_on = general.state_on != 0;
        r.state_off = general.state_off != 0;
    } else if (std::strcmp(type, "device") == 0) {
        CAlarmEventDevice device;
        if (!device.Load(tree, alarm))
            return r;
        const char *name =
            device.dev_id >= 0 ? config.GetDeviceName(static_cast<unsigned>(device.dev_id)) : nullptr;
        alarmreport_line(out, "Nazwa urządzenia:", name != nullptr ? name : "");
        alarmreport_line(out, "Zdarzenie:",
                         site != nullptr ? device.GetAlarmText(*site).toStdString() : "?");
        alarmreport_delay(out, device.delay);
        r.state_on = device.state_on != 0;
        r.state_off = device.state_off != 0;
    } else if (std::strcmp(type, "var") == 0) {
        CAlarmEventVar var;
        if (!var.Load(tree, alarm))
            return r;
        alarmreport_var(out, site, var.var_name);
        alarmreport_line(out, "Warunek:",
                         var.var_cond.toStdString() + " " + var.var_value.toStdString());
        const std::string hysteresis = var.var_hysteresis.toStdString();
        // A hysteresis that converts to 0 is not reported; otherwise the line shows the text as
        // stored, not the converted number.
        if (ConfigTextToInt(hysteresis.c_str()) != 0)
            alarmreport_line(out, "Histereza:", hysteresis);
        alarmreport_delay(out, var.delay);
        r.state_on = var.state_on;
        r.state_off = var.state_off;
    } else if (std::strcmp(type, "db") == 0) {
        CAlarmEventDB db;
        if (!db.Load(tree, alarm))
            return r;
        alarmreport_var(out, site, db.db_name);
        alarmreport_line(out, "Przerwa w zapisie [h]:", db.db_interval.toStdString());
        r.state_on = db.state_on != 0;
        r.state_off = db.state_off != 0;
    } else if (std::strcmp(type, "log") == 0) {
        CAlarmEventLog log;
        if (!log.Load(tree, alarm))
            return r;
        alarmreport_var(out, site, log.log_name);
        alarmreport_line(out, "Warunek:",
                         log.log_cond.toStdString() + " " + log.log_value.toStdString());
        r.state_on = log.state_on != 0;
        // A log alarm is always reported without an off state.
        r.state_off = false;
    } else {
        return r;
    }
    r.loaded = true;
    return r;
}

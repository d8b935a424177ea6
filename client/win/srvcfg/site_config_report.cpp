// The configuration report: built in UTF-8 line by line, turned into Windows-1250 at the end.
#include "srvcfg/site_config_report.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/cp1250.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"

namespace {

// Two in a row leave a blank line, which is how the report parts its entries and sections.
constexpr const char *kNL = "\r\n";

// The one shared set of parts. As a function-local static it exists from its first use, so
// registration at start-up doesn't depend on the order in which static objects are built.
site_config_report_parts_t &report_parts()
{
    static site_config_report_parts_t parts;
    return parts;
}

// Null and empty texts read alike.
bool report_empty(const char *text) { return text == nullptr || *text == '\0'; }

// The placeholder must not be null, as it becomes a std::string when the text is missing or empty.
std::string report_or(const char *text, const char *placeholder)
{
    return report_empty(text) ? placeholder : text;
}


// A label, a blank and the value.
void report_line(std::string &out, const char *label, const std::string &value)
{
    out += label;
    out += ' ';
    out += value;
}

// The registered part decides the name when there is one. Without it the raw name comes back for
// both values of with_alias, so a caller comparing the two finds them equal.
std::string report_var_name(CSite *site, const char *name, bool with_alias)
{
    if (report_parts().var_display_name)
        return report_parts().var_display_name(site, name, with_alias);
    return name != nullptr ? name : "";
}

// The node of the section at path (a child of parent) in the tree.
cfg_node_t *report_child(const cfg_node_t *tree, const std::string &parent, const char *name)
{
    // The path is joined with a slash: parent "alarm/out" and name "5" look up "alarm/out/5".
    return cfg_find_node(tree, nullptr, (parent + "/" + name).c_str());
}

// The children of a section, in configuration order.
std::vector<cfg_node_t *> report_children(const cfg_node_t *tree, const char *path)
{
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    // A missing section gives an empty vector, so callers loop over nothing and need no check of
    // their own.
    if (!cfg_children_begin(tree, path, &it))
        return out;
    while (cfg_iter_next(&it) != nullptr) {
        const char *name = cfg_iter_key(&it);
        if (name == nullptr)
            break;
        // A key that doesn't lead to a node is skipped, so the vector never holds null. The nodes
        // are borrowed from the tree and nothing here frees them.
        if (cfg_node_t *node = report_child(tree, path, name))
            out.push_back(node);
    }
    return out;
}

// An item of an output's settings line: the label, a blank and the value, or "<?>" for a
// missing or empty value.
void report_item(std::string &out, const char *label, const char *value)
{
    // The comma depends on text already being there, so the first item of a line gets none. This
    // relies on the caller starting with a cleared string.
    if (!out.empty())
        out += ", ";
    out += label;
    out += ' ';
    out += report_or(value, "<?>");
}

// Adds the repeat interval only when it is above 0: 15 gives ", powtarzaj co [min]: 15". The comma
// is unconditional, so an item must already stand before it.
void report_repeat(std::string &out, const cfg_node_t *tree, const cfg_node_t *output)
{
    const int repeat = cfg_get_int(tree, output, "repeat", 0);
    if (repeat > 0)
        out += std::string(", ") + "powtarzaj co [min]:" + " " + std::to_string(repeat);
}

// Unlike the repeat interval, a postponement is always shown. The stored units of 10 seconds are
// turned into seconds, so 3 reads "30", while 0, a negative or a missing value reads as the "none"
// text.
void report_postpone(std::string &out, const cfg_node_t *tree, const cfg_node_t *output,
                     const char *key)
{
    const int postpone = cfg_get_int(tree, output, key, 0);
    out += ", ";
    report_line(out, SiteConfigLoadString(vqxw::IDS_SRVCFG_REPORT_POSTPONE).c_str(),
                postpone > 0 ? std::to_string(10L * postpone)
                             : SiteConfigLoadString(vqxw::IDS_SRVCFG_REPORT_NONE));
}

// An exact, case-sensitive comparison. Neither argument may be null, so callers test a type read
// from the tree first.
bool report_is(const char *type, const char *kind) { return std::strcmp(type, kind) == 0; }

// The user variable's type text.
std::string report_user_var_type(int type)
{
    switch (type) {
    case 1:
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_USER_VAR_TYPE_USER);
    case 2:
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_USER_VAR_TYPE_FUNCTION);
    case 3:
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_USER_VAR_TYPE_ALARM);
    default:
        return std::string();
    }
}

// Only the first letter decides the text. A value starting with any other letter is shown as
// stored, and a missing or empty one as "<brak>".
std::string report_rights(const char *rights)
{
    if (report_empty(rights))
        return "<brak>";
    switch (rights[0]) {
    case 'a':
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_RIGHTS_ADMIN);
    case 's':
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_RIGHTS_CONFIG);
    case 'w':
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_RIGHTS_SETTINGS);
    case 'r':
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_RIGHTS_VIEW);
    case 'n':
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_RIGHTS_BLOCKED);
    case 'e':
        return SiteConfigLoadString(vqxw::IDS_SRVCFG_RIGHTS_WEB);
    default:
        return rights;
    }
}

} // namespace

// Replaces the whole set, so a caller that fills in one member must start from a copy of
// SiteConfigReportParts(), or the members given by others are lost.
void SiteConfigSetReportParts(site_config_report_parts_t parts)
{
    report_parts() = std::move(parts);
}

const site_config_report_parts_t &SiteConfigReportParts() { return report_parts(); }

// Writes the settings of one output as a single UTF-8 line without a line end. The text is cleared
// first, so a false result (no type, or one not handled below) leaves it empty and BuildReport
// then omits the settings line.
bool CSiteConfig::DescribeAlarmOutput(const cfg_node_t *tree, const cfg_node_t *output,
                                      std::string *text)
{
    std::string &out = *text;
    out.clear();
    const char *type = cfg_get_value(tree, output, "type");
    if (type == nullptr)
        return false;
    auto value = [&](const char *key) { return cfg_get_value(tree, output, key); };
    // A missing "buzzer" or "relay" key counts as 1, so both switches read as on unless the
    // configuration turns them off.
    if (report_is(type, "ZT420")) {
        report_line(out, SiteConfigLoadString(vqxw::IDS_SRVCFG_REPORT_BUZZER).c_str(),
                    SiteConfigLoadString(cfg_get_int(tree, output, "buzzer", 1) != 0
                                             ? vqxw::IDS_SRVCFG_REPORT_ON
                                             : vqxw::IDS_SRVCFG_REPORT_OFF));
        report_postpone(out, tree, output, "buzzer_postpone");
        out += ", ";
        report_line(out, SiteConfigLoadString(vqxw::IDS_SRVCFG_REPORT_RELAY).c_str(),
                    SiteConfigLoadString(cfg_get_int(tree, output, "relay", 1) != 0
                                             ? vqxw::IDS_SRVCFG_REPORT_ON
                                             : vqxw::IDS_SRVCFG_REPORT_OFF));
        report_postpone(out, tree, output, "relay_postpone");
        return true;
    }
    if (report_is(type, "ZT821")) {
        // This type keeps its relay number under "output", not "relay". 0, negative or missing
        // means no relay, and the "none" text set below stays.
        const int relay = cfg_get_int(tree, output, "output", 0);
        std::string shown = SiteConfigLoadString(vqxw::IDS_SRVCFG_REPORT_NONE);
        if (relay > 0) {
            char buffer[64];
            // The loaded text serves as a printf format with one unsigned argument, so each
            // translation must keep exactly one matching placeholder. A result over 63 bytes is
            // cut to fit the buffer.
            std::snprintf(buffer, sizeof buffer,
                          SiteConfigLoadString(vqxw::IDS_RELAY_ENTRY).c_str(),
                          static_cast<unsigned>(relay));
            shown = buffer;
        }
        report_line(out, "wyjście alarmowe:", shown);
        return true;
    }
    if (report_is(type, "sound")) {
        report_item(out, "urządzenie:", value("device"));
        report_item(out, "dźwięk:", value("default_sound"));
        report_repeat(out, tree, output);
        return true;
    }
    if (report_is(type, "phone")) {
        report_item(out, "modem:", value("modem"));
        // An empty delay has a meaning of its own here, no detection of the call's state, so it
        // gets its own wording instead of "<?>". The comma is written by hand because the modem
        // item always comes before it.
        if (report_empty(value("play_delay")))
            out += ", brak detekcji stanu połączenia";
        else
            report_item(out, "opóźnienie odtwarzania:", value("play_delay"));
        report_item(out, "czas odtwarzania:", value("play_time"));
        report_item(out, "numer:", value("default_number"));
        report_item(out, "dźwięk:", value("default_sound"));
        report_repeat(out, tree, output);
        return true;
    }
    if (report_is(type, "email")) {
        report_item(out, "transport:", value("mode"));
        report_item(out, "nazwa nadawcy:", value("from_name"));
        // "from_email" wins, and the older "sender" is used only when it is missing or empty. If
        // both are, the item shows "<?>".
        report_item(out, "email nadawcy:",
                    !report_empty(value("from_email")) ? value("from_email") : value("sender"));
        report_item(out, "do:", value("default_recipient"));
        report_item(out, "temat:", value("default_subject"));
        report_repeat(out, tree, output);
        return true;
    }
    // The three message types share one form: the stored action exactly as it is, without a label,
    // then the repeat interval.
    if (report_is(type, "GSM") || report_is(type, "ZT424SMS") || report_is(type, "ZT438SMS")) {
        out += report_or(value("default_action"), "<?>");
        report_repeat(out, tree, output);
        return true;
    }
    if (report_is(type, "exec")) {
        report_item(out, "program:", value("cmd"));
        return true;
    }
    return false;
}

// Appends to *text and doesn't clear it. The report is gathered in r as UTF-8 and converted once
// at the end, so everything added on the way, including the texts from the registered parts, must
// be UTF-8. Converting a piece earlier would encode it twice.
void CSiteConfig::BuildReport(CSite *site, std::string *text)
{
    const cfg_node_t *tree = Tree();
    const site_config_report_parts_t &parts = report_parts();
    std::string r;
    r += "Raport konfiguracji programu VQX";
    r += kNL;
    r += kNL;
    report_line(r, "Nazwa serwera:", report_or(cfg_get_value_at(tree, "site", "alias"), "<brak nazwy>"));
    r += kNL;
    r += kNL;
    report_line(r, "Automatyczny odczyt pamięci:",
                GetInt("site", "auto_log_read", 1) != 0 ? "włączony" : "brak");
    r += kNL;
    report_line(r, "Automatyczny zapis danych do bazy danych po odczycie ręcznym:",
                GetInt("site", "auto_log_archive", 1) != 0 ? "włączony" : "brak");
    r += kNL;
    // A missing key counts as 1, the PC's time. Values other than 0, 1 and 2 show as "<?>".
    const int sync = GetInt("site", "auto_sync_clock", 1);
    report_line(r, "Synchronizacja zegara:",
                sync == 0 ? "wyłączona" : sync == 1 ? "do czasu PC" : sync == 2 ? "do czasu GPS" : "<?>");
    r += kNL;
    r += kNL;

    r += "Archiwum danych:";
    r += kNL;
    report_line(r, "Katalog na archiwizowane pliki danych:",
                report_or(cfg_get_value_at(tree, "archive", "dir"), "<brak danych>"));
    r += kNL;
    report_line(r, "Czas na dokończenie odczytów danych [min]:",
                std::to_string(GetInt("archive", "delay", 60)));
    r += kNL;
    const char *period = cfg_get_value_at(tree, "archive", "period");
    // Only the first character counts. A missing or empty period gives '\0', which reads as a
    // month just like 'm'.
    const char letter = period != nullptr ? period[0] : '\0';
    report_line(r, "Okres archiwizacji danych:",
                letter == '\0' || letter == 'm' ? "miesiąc"
                : letter == 'd'                 ? "doba"
                : letter == 'w'                 ? "tydzień"
                                                : "<brak danych>");
    r += kNL;
    report_line(r, "Automatyczne usuwanie danych starszych niż [dni]:",
                std::to_string(GetInt("archive", "purge_time", 365)));
    r += kNL;
    r += kNL;

    // Devices (switched measurements and the calibration station left out).
    r += "* Urządzenia";
    r += kNL;
    bool first = true;
    for (const cfg_node_t *device : report_children(tree, "device")) {
        const char *type = cfg_get_value(tree, device, "type");
        // A device without a type is still listed; the null test also keeps report_is from
        // comparing a null pointer.
        if (type != nullptr && (report_is(type, "CUMULATIVE") || report_is(type, "CAL_AERO")))
            continue;
        // The last line of a device has no line end, so the first of these two closes it and the
        // second makes the blank line. Skipped devices never reach this point and leave no gap.
        if (!first) {
            r += kNL;
            r += kNL;
        }
        first = false;
        report_line(r, "Nazwa urządzenia:", report_or(cfg_get_value(tree, device, "name"), ""));
        r += kNL;
        std::string kind;
        if (type != nullptr && parts.device_kind_name)
            kind = parts.device_kind_name(type);
        // With no registered part, or no name for this type, the raw type is shown instead.
        report_line(r, "Typ urządzenia:", kind.empty() ? report_or(type, "") : kind);
        r += kNL;
        const char *path = cfg_get_value(tree, device, "path");
        // The part is handed an empty string, never null, when the device has no path.
        report_line(r, "Ścieżka:",
                    parts.path_text ? parts.path_text(site, path != nullptr ? path : "")
                                    : report_or(path, ""));
    }
    r += kNL;
    r += kNL;

    // Alarm outputs.
    r += "* Wyjścia alarmowe";
    r += kNL;
    first = true;
    for (const cfg_node_t *output : report_children(tree, "alarm/out")) {
        if (!first) {
            r += kNL;
            r += kNL;
        }
        first = false;
        report_line(r, "Nazwa:", report_or(cfg_get_value(tree, output, "name"), "<brak>"));
        r += kNL;
        report_line(r, "Typ:", report_or(cfg_get_value(tree, output, "type"), "<brak>"));
        r += kNL;
        std::string settings = "<brak>";
        if (DescribeAlarmOutput(tree, output, &settings))
            report_line(r, "Ustawienia:", settings);
    }
    // The flag is still set only if no output was listed, so an empty section says "brak" instead
    // of ending after its heading.
    if (first)
        r += "brak";
    r += kNL;
    r += kNL;

    // The alarms of each kind, by name.
    static const struct {
        const char *heading;
        // The key both selects the alarms and tells the condition part which kind to describe, so
        // the two always agree.
        const char *type;
    } kinds[] = {{"* Alarmy globalne", "general"},
                 {"* Alarmy dla urządzeń", "device"},
                 {"* Alarmy dla zmiennych", "var"},
                 {"* Alarmy bazy danych", "db"},
                 {"* Alarmy dla pamięci rejestracji", "log"}};
    for (const auto &kind : kinds) {
        r += kind.heading;
        r += kNL;
        std::vector<CAlarmListItem> alarms;
        ListAlarmsOfType(kind.type, alarms);
        first = true;
        for (const CAlarmListItem &item : alarms) {
            if (!first) {
                r += kNL;
                r += kNL;
            }
            first = false;
            const cfg_node_t *alarm = item.node;
            report_line(r, "Nazwa:", report_or(item.name, "<brak>"));
            r += kNL;
            // A missing "valid" counts as 1. With any other value only the name and this error
            // line appear, and the condition and outputs are not asked for.
            if (cfg_get_int(tree, alarm, "valid", 1) != 1) {
                r += "Błąd konfiguracji alarmu";
                r += kNL;
                continue;
            }
            // The presence of the key is what counts, not its value: "off" set to "0" still shows
            // the alarm as inactive.
            if (cfg_get_value(tree, alarm, "off") != nullptr) {
                report_line(r, "Aktywny:", "nie");
                r += kNL;
            }
            // Without a registered part the defaults stay: no lines, and both moments signalled.
            site_config_report_alarm_t condition;
            if (parts.alarm_condition)
                condition = parts.alarm_condition(site, *this, alarm, kind.type);
            // Added as it comes, so the part must end each of its lines with CR LF, or the next
            // label would run on from the last one.
            r += condition.lines;
            const bool is_log = report_is(kind.type, "log");
            std::string moments;
            // A "log" alarm shows a single moment, and state_on wins when both flags are set. For
            // the other kinds both can appear together, and with neither set the label stands
            // without a value.
            if (is_log)
                moments = condition.state_on ? "wystąpienia" : "zaniku";
            else if (condition.state_on && condition.state_off)
                moments = "wystąpienia i zaniku";
            else if (condition.state_on)
                moments = "wystąpienia";
            else if (condition.state_off)
                moments = "zaniku";
            report_line(r, "Sygnalizacja alarmu w momencie:", moments);
            r += kNL;
            std::string outputs;
            if (parts.outputs_text)
                outputs = parts.outputs_text(*this, alarm);
            // An empty text, from an alarm without outputs or a missing part, reads as
            // registration only.
            report_line(r, "Wyjścia alarmowe:", outputs.empty() ? "<tylko rejestracja>" : outputs);
        }
        // Called after the loop because the items and their nodes are in use until then. The
        // continue above stays inside the loop, so this is reached for invalid alarms too.
        FreeAlarmList(alarms);
        if (first)
            r += "brak";
        r += kNL;
        r += kNL;
    }

    // User variables.
    r += "* Zmienne użytkownika";
    r += kNL;
    first = true;
    for (const cfg_node_t *var : report_children(tree, "user_var")) {
        const char *name = cfg_get_value(tree, var, "name");
        // A variable without a name is passed over before the separator is written, so it leaves
        // no blank line.
        if (name == nullptr)
            continue;
        if (!first)
            r += kNL;
        first = false;
        CUserVarDef def;
        // The name must be set before LoadUserVar, since it is all the definition carries to say
        // which variable to load.
        def.m_name = name;
        LoadUserVar(&def);
        const std::string plain = report_var_name(site, name, false);
        const std::string aliased = report_var_name(site, name, true);
        report_line(r, "Nazwa zmiennej:", plain);
        r += kNL;
        // The alias line appears only when it adds something. With no name part registered both
        // texts are the raw name, and the line is left out.
        if (aliased != plain) {
            report_line(r, "Alias zmiennej:", aliased);
            r += kNL;
        }
        report_line(r, "Typ zmiennej:", report_user_var_type(def.m_type));
        r += kNL;
        // The arguments belong to the function, so they are listed only for type 2 with a function
        // set, one line each and in stored order.
        if (def.m_type == 2 && !def.m_function.empty()) {
            report_line(r, "Funkcja:", def.m_function);
            r += kNL;
            for (const std::string &argument : def.m_functionVars) {
                report_line(r, "Argument", argument);
                r += kNL;
            }
        }
        // An interval of 0 gets no line at all.
        if (def.m_log != 0) {
            report_line(r, "Interwał rejestracji:",
                        std::to_string(static_cast<unsigned>(def.m_log)));
            r += kNL;
        }
    }
    r += kNL;
    r += kNL;

    // Users.
    r += "* Użytkownicy";
    r += kNL;
    first = true;
    for (const cfg_node_t *user : report_children(tree, "user")) {
        // Each user's last line already ends with CR LF, so a single line end is enough for the
        // blank line here, where devices and outputs need two.
        if (!first)
            r += kNL;
        first = false;
        report_line(r, "Login:", report_or(cfg_get_value(tree, user, "login"), "<brak>"));
        r += kNL;
        report_line(r, "Pełna nazwa:", report_or(cfg_get_value(tree, user, "name"), "<brak>"));
        r += kNL;
        // Login, full name and rights are all that is taken from a user; the stored password is
        // not read into the report.
        report_line(r, "Uprawnienia:", report_rights(cfg_get_value(tree, user, "rights")));
        r += kNL;
    }
    if (first)
        r += "brak";
    r += kNL;
    r += kNL;

    *text += cp1250_from_utf8(r);
}

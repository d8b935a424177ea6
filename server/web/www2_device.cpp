// The web device page (see www2_device.h).
#include "www2_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "alarms/chart.h"
#include "base/config.h"
#include "common/sys/time.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "web/www2.h"
#include "www2_pages.h"

namespace {

#define F vqxs_www2_format

std::string esc(const std::string &s) { return vqxs_www2_html_escape(s); }
std::string enc(const std::string &s) { return vqxs_www2_url_encode(s); }

constexpr int16_t kNoInput = -2;
constexpr int kSpanHour = 0, kSpanDay = 3, kSpanMonth = 5;
constexpr int kMaxSummaryTables = 12;

// One variable of the device that the user may see.
struct dev_var {
    std::string name, description, group_name;
    uint16_t group = 0;
    int16_t input = kNoInput;
    std::string input_name, input_model;
    int32_t input_number = -1;
    std::string value; // value with unit
    std::string short_name, short_desc;
    bool stored = false; // a stored table of its name exists (and may be seen)
};

// One input: its variables in order, split into sub-groups by group number and name.
struct dev_input {
    int16_t id = kNoInput;
    std::string name, model;
    int32_t number = -1;
    std::vector<size_t> vars;
};

struct dev_page {
    vqxs_www2_t *www = nullptr;
    vqxs::site *site = nullptr;
    std::string user, query, prefix;
    uint32_t id = 0;
    std::string name, model, site_name;
    bool comm_error = false, demo = false;
    std::vector<dev_var> vars;
    std::vector<dev_input> inputs;
    // The device's stored tables the user may see (full names), in natural name order, with
    // their newest record time (-1 unknown).
    std::vector<std::string> tables;
    std::vector<int32_t> newest;

    std::string param(const char *key, size_t size) const {
        return vqxs_www2_query_param(www, query, key, size);
    }
    std::string site_prefix() const { return site_name + "/"; }
    std::string without_site(const std::string &t) const {
        const std::string p = site_prefix();
        return t.compare(0, p.size(), p) == 0 ? t.substr(p.size()) : t;
    }
    bool has_table(const std::string &full) const {
        return std::find(tables.begin(), tables.end(), full) != tables.end();
    }
    const dev_input *input(int16_t id) const {
        for (const auto &i : inputs)
            if (i.id == id) return &i;
        return nullptr;
    }
};

std::string strip(const std::string &s, const std::string &prefix) {
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0 ? s.substr(prefix.size())
                                                                        : s;
}

// "ZT652" is shown as "ZT-652"; other models as they are.
std::string model_text(const std::string &m) {
    if (m.size() >= 2 && m.compare(0, 2, "ZT") == 0 && m.compare(0, 3, "ZT-") != 0)
        return "ZT-" + m.substr(2);
    return m;
}

// A device on a "demo:" path runs on the system's demonstration data.
bool demo_device(const vqxs_device_t *d) {
    if (d->config == nullptr || d->section == nullptr) return false;
    try {
        vqxs::config_hold hold(d->config);
        const char *path = cfg_get_value_at(hold.tree(), d->section, "path");
        return path != nullptr && std::strncmp(path, "demo:", 5) == 0;
    } catch (...) {
        return false;
    }
}

std::string row_class(int n) { return n % 2 == 1 ? "table_vars_row1" : "table_vars_row2"; }

const char *span_label(int span, bool long_label) {
    if (span == kSpanDay) return long_label ? "Wykres 24h" : "24h";
    if (span == kSpanMonth) return long_label ? "Wykres 30d" : "30d";
    return long_label ? "Wykres 1h" : "1h";
}

const char *span_words(int span) {
    if (span == kSpanDay) return "ostatnie 24 godziny";
    if (span == kSpanMonth) return "ostatnie 30 dni";
    return "ostatnia godzina";
}

std::string table_link(const dev_page &p, const std::string &full, int span, bool long_label) {
    return F("<a href='device.html?dev_id=%u&amp;mode=graph&amp;time=%d&amp;table=%s' "
             "title='Wykres: %s dla zmiennej %s'><img src='%s\\icon_graph.png' height='16' "
             "width='16' alt='Wykres'>&nbsp;%s</a>",
             p.id, span, enc(full).c_str(), span_words(span), esc(p.without_site(full)).c_str(),
             esc(p.prefix).c_str(), span_label(span, long_label));
}

std::string group_link(const dev_page &p, const std::string &group, int16_t input, int span,
                       bool long_label) {
    return F("<a href='device.html?dev_id=%u&amp;mode=graph&amp;time=%d&amp;group=%s&amp;"
             "input_id=%u' title='Wykres: %s dla grupy %s'><img src='%s\\icon_graph.png' "
             "height='16' width='16' alt='Wykres'>&nbsp;%s</a>",
             p.id, span, enc(group).c_str(), static_cast<unsigned>(static_cast<uint16_t>(input)),
             span_words(span), esc(group).c_str(), esc(p.prefix).c_str(),
             span_label(span, long_label));
}

std::string data_link(const dev_page &p) {
    return F("<a href=\"device.html?dev_id=%u\" title=\"Dane z urządzenia %s\"><img "
             "src='%s\\icon_info.png' height='16' width='16' alt='Dane'>&nbsp;Dane</a>",
             p.id, esc(p.name).c_str(), esc(p.prefix).c_str());
}

// ---- What the page reads from the engine ------------------------------------------------------

void read_vars(dev_page &p) {
    vqxs_vars_t *vars = p.site->vars();
    vqxs_users_site_t ops;
    vqxs_site_users_ops(p.site, &ops);
    if (vqxs_var_lock(vars) != 0) return;
    const std::string prefix = p.name + "/";
    vqxs_var_iter_t it;
    for (vqxs_var_t *v = vqxs_var_find_prefix(vars, prefix.c_str(), &it); v != nullptr;
         v = vqxs_var_iter_next(&it)) {
        if (v->name.compare(0, prefix.size(), prefix) != 0) break;
        if (!vqxs_user_table_visible(p.site->users(), &ops, p.user.c_str(), v->name.c_str()))
            continue;
        dev_var d;
        d.name = v->name;
        d.description = v->description;
        d.group_name = v->group_name;
        d.group = v->group_type;
        if (v->device_input != nullptr) {
            d.input = v->device_input->index;
            d.input_name = v->device_input->title;
            d.input_model = v->device_input->type;
            d.input_number = v->device_input->number;
        }
        d.value = vqxs_www2_var_value_text(v, true, true);
        const std::string input_prefix = d.input_name.empty() ? "" : d.input_name + "/";
        d.short_name = strip(strip(d.name, prefix), input_prefix);
        d.short_desc = strip(strip(d.description, prefix), input_prefix);
        p.vars.push_back(std::move(d));
    }
    vqxs_var_unlock(vars);
    for (size_t i = 0; i < p.vars.size(); i++) {
        const dev_var &v = p.vars[i];
        auto in = std::find_if(p.inputs.begin(), p.inputs.end(),
                               [&v](const dev_input &x) { return x.id == v.input; });
        if (in == p.inputs.end()) {
            dev_input n;
            n.id = v.input;
            n.name = v.input_name;
            n.model = v.input_model;
            n.number = v.input_number;
            p.inputs.push_back(n);
            in = p.inputs.end() - 1;
        }
        in->vars.push_back(i);
    }
}

void read_tables(dev_page &p) {
    vqxdb_t *db = vqxs_db_main();
    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
    if (hold.status() != 0) return;
    vqxs_users_site_t ops;
    vqxs_site_users_ops(p.site, &ops);
    const std::string prefix = p.site_prefix() + p.name + "/";
    std::set<std::string, vqxs_var_name_less> names;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_find_prefix(db, VQXS_CHART_TABLE_TYPE, prefix.c_str(), &it);
         t != nullptr; t = vqxdb_table_next(db, &it)) {
        if (t->type != VQXS_CHART_TABLE_TYPE || std::strncmp(t->name, prefix.c_str(), prefix.size()) != 0)
            break;
        const std::string full = t->name;
        if (vqxs_user_table_visible(p.site->users(), &ops, p.user.c_str(),
                                    p.without_site(full).c_str()))
            names.insert(full);
    }
    for (const auto &n : names) {
        int32_t newest = -1;
        vqxdb_table_t *t = vqxdb_table_find(db, VQXS_CHART_TABLE_TYPE, n.c_str());
        if (t != nullptr && vqxdb_table_get_time_max(db, t, &newest) != 0) newest = -1;
        p.tables.push_back(n);
        p.newest.push_back(newest);
    }
    for (auto &v : p.vars) v.stored = p.has_table(p.site_prefix() + v.name);
}

// ---- Parts of the page ------------------------------------------------------------------------

std::string header(const dev_page &p, const std::string &mode) {
    std::string out;
    if (mode == "info" || mode == "input" || mode == "var")
        out = F("<span class='header_title'>%s: dane</span><br>\r\n", esc(p.name).c_str());
    else if (mode == "all")
        out = "<span class='header_title'>Zbiorczy</span><br>\r\n";
    else if (mode == "alarms")
        out = "<span class='header_title'>Alarmy</span><br>\r\n";
    else if (mode == "db_other")
        out = "<span class='header_title'>Pozostałe zmienne z bazy danych</span><br>\r\n";
    else if (mode == "graph")
        out = "<span class='header_title'>Wykres</span><br>\r\n";
    out += "Typ: " + esc(model_text(p.model)) + ", ";
    const char *status = p.comm_error ? "<span style='color:red'>brak połączenia</span>"
                         : p.demo     ? "<span style='color:red'>DEMO</span>"
                                      : "OK";
    return out + F("status: %s<br><br>\r\n", status);
}

// The sub-groups of an input: group number 1 first, 3 last, the others between, each in order of
// first appearance; a sub-group is one group number and group name.
std::vector<std::vector<size_t>> sub_groups(const dev_page &p, const dev_input &in) {
    std::vector<std::vector<size_t>> groups;
    std::vector<std::pair<uint16_t, std::string>> keys;
    for (size_t i : in.vars) {
        const dev_var &v = p.vars[i];
        auto key = std::make_pair(v.group, v.group_name);
        auto k = std::find(keys.begin(), keys.end(), key);
        if (k == keys.end()) {
            keys.push_back(key);
            groups.emplace_back();
            k = keys.end() - 1;
        }
        groups[k - keys.begin()].push_back(i);
    }
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    auto rank = [&keys](size_t i) { return keys[i].first == 1 ? 0 : keys[i].first == 3 ? 2 : 1; };
    std::stable_sort(order.begin(), order.end(),
                     [&rank](size_t a, size_t b) { return rank(a) < rank(b); });
    std::vector<std::vector<size_t>> out;
    for (size_t i : order) out.push_back(groups[i]);
    return out;
}

bool in_value_cells(const dev_var &v) { return v.group != 2 && v.group != 3; }

std::string vars_table(const dev_page &p, const dev_input &in) {
    std::string out = "<table class='table_vars'>";
    for (const auto &g : sub_groups(p, in)) {
        const std::string &gname = p.vars[g.front()].group_name;
        int stored = 0;
        for (size_t i : g) stored += p.vars[i].stored;
        std::string l[3];
        if (stored >= 2) {
            const int spans[] = {kSpanHour, kSpanDay, kSpanMonth};
            for (int k = 0; k < 3; k++) l[k] = group_link(p, gname, in.id, spans[k], false);
        }
        out += F("<tr><td><b>%s:</b></td><td></td><td></td><td>%s</td><td>%s</td><td>%s</td></tr>"
                 "\r\n",
                 gname.empty() ? "?" : esc(gname).c_str(), l[0].c_str(), l[1].c_str(),
                 l[2].c_str());
        int row = 0;
        for (size_t i : g) {
            const dev_var &v = p.vars[i];
            const std::string label =
                v.short_desc != v.short_name ? v.short_desc + " (" + v.short_name + ")" : v.short_desc;
            out += F("<tr class='%s'><td><span title=\"Pełna nazwa zmiennej: %s\">%s:</span></td>"
                     "<td><b>%s</b></td><td>%s</td>",
                     row_class(row++).c_str(), esc(v.name).c_str(), esc(label).c_str(),
                     esc(v.value).c_str(),
                     F("<a href='device.html?dev_id=%u&amp;mode=var&amp;var_name=%s' "
                       "title=\"Dane dla zmiennej %s\"><img src='%s\\icon_info.png' height='16' "
                       "width='16' alt='Dane'></a>",
                       p.id, enc(v.name).c_str(), esc(v.name).c_str(), esc(p.prefix).c_str())
                         .c_str());
            if (v.stored) {
                const std::string full = p.site_prefix() + v.name;
                out += F("<td>%s</td><td>%s</td><td>%s</td></tr>\r\n",
                         table_link(p, full, kSpanHour, false).c_str(),
                         table_link(p, full, kSpanDay, false).c_str(),
                         table_link(p, full, kSpanMonth, false).c_str());
            } else {
                out += "<td></td><td></td><td></td></tr>\r\n";
            }
        }
        out += "<tr><td></td><td></td><td></td><td></td><td></td><td></td></tr>\r\n";
    }
    return out + "</table>";
}

std::vector<std::string> input_var_names(const dev_page &p, const dev_input &in) {
    std::vector<std::string> names;
    for (size_t i : in.vars) names.push_back(p.vars[i].name);
    return names;
}

vqxs_www2_alarm_filter_t device_filter(const dev_page &p) {
    vqxs_www2_alarm_filter_t f;
    f.device_id = p.id;
    f.device_name = p.name;
    return f;
}

vqxs_www2_alarm_filter_t input_filter(const dev_page &p, const dev_input &in) {
    vqxs_www2_alarm_filter_t f = device_filter(p);
    f.input_id = static_cast<uint16_t>(in.id);
    f.inputs = input_var_names(p, in);
    f.input_label = p.site_name + "/" + p.name + "/" + in.name;
    return f;
}

std::string alarms(const dev_page &p, bool all, bool summary_only,
                   const vqxs_www2_alarm_filter_t *f, vqxs_www2_alarm_counts_t *counts = nullptr) {
    return vqxs_www2_site_alarms(p.www, p.site, p.user, p.prefix, all, summary_only, f, counts);
}

std::string input_label(const dev_input &in, const char *type_form, const char *number_form) {
    std::string out = in.name;
    if (!in.model.empty()) out += F(type_form, model_text(in.model).c_str());
    if (in.number != -1) out += F(number_form, static_cast<unsigned>(in.number));
    return out;
}

std::string inputs_and_vars(const dev_page &p) {
    int tied = 0;
    size_t columns = 0;
    for (const auto &in : p.inputs) {
        tied += in.id != kNoInput;
        size_t n = 0;
        for (size_t i : in.vars) n += in_value_cells(p.vars[i]);
        columns = std::max(columns, n);
    }
    std::string out;
    if (tied < 2) {
        for (const auto &in : p.inputs) out += vars_table(p, in);
        return out;
    }
    out = "<table class='table_vars'>";
    int row = 0;
    for (const auto &in : p.inputs) {
        if (in.id == kNoInput) continue;
        const unsigned id = static_cast<uint16_t>(in.id);
        const std::string name = in.name.empty() ? "?" : esc(in.name);
        out += F("<tr class='%s'>", row_class(row++).c_str());
        out += F("<td><span title=\"Nazwa: %s\"><b>%s</b></span></td>", name.c_str(),
                 F("<a href='device.html?dev_id=%u&amp;input_id=%u&amp;mode=input' title=\"Dane "
                   "dla %s\">%s:</a>",
                   p.id, id, name.c_str(), name.c_str())
                     .c_str());
        vqxs_www2_alarm_filter_t f = input_filter(p, in);
        vqxs_www2_alarm_counts_t n;
        alarms(p, true, true, &f, &n);
        // The alarm cells: active, then all alarms of the input; empty without any.
        auto cell = [&p, id](bool active, int count) -> std::string {
            if (count <= 0) return "<td></td>";
            const char *alt = active ? "Aktywne alarmy" : "Wszystkie alarmy";
            return F("<td><img src='%s\\%s' height='16' width='16' alt='%s'> \t\t\t<a "
                     "href='device.html?dev_id=%u&amp;input_id=%u&amp;mode=alarms&amp;all=%d' "
                     "title=\"%s\">%d szt</a></td>",
                     esc(p.prefix).c_str(), active ? "icon_alarm.png" : "icon_warning.png", alt,
                     p.id, id, active ? 0 : 1, alt, count);
        };
        out += cell(true, n.active) + cell(false, n.total);
        out += "<td>" + esc(input_label(dev_input{kNoInput, "", in.model, in.number, {}},
                                        "%s", " nr %u")) +
               "</td>";
        size_t cells = 0;
        for (size_t i : in.vars) {
            const dev_var &v = p.vars[i];
            if (!in_value_cells(v)) continue;
            out += F("<td><span title=\"Pełna nazwa zmiennej: %s, %s\">%s:</span> <b>%s</b></td>",
                     esc(v.name).c_str(), esc(v.short_desc).c_str(), esc(v.short_name).c_str(),
                     esc(v.value).c_str());
            cells++;
        }
        for (; cells < columns; cells++) out += "<td></td>";
        out += "</tr>\r\n";
    }
    out += "</table><br>";
    if (const dev_input *rest = p.input(kNoInput)) out += vars_table(p, *rest);
    return out;
}

// The device's stored tables without a current variable (and outside the input's names when
// one is excluded).
std::vector<std::string> other_tables(const dev_page &p, const dev_input *excluded) {
    std::set<std::string> current;
    for (const auto &v : p.vars) current.insert(v.name);
    std::vector<std::string> out;
    const std::string skip =
        excluded != nullptr ? p.site_prefix() + p.name + "/" + excluded->name + "/" : "";
    for (const auto &t : p.tables) {
        if (current.count(p.without_site(t)) != 0) continue;
        if (!skip.empty() && t.compare(0, skip.size(), skip) == 0) continue;
        out.push_back(t);
    }
    return out;
}

std::string other_link(const dev_page &p) {
    const int n = static_cast<int>(other_tables(p, nullptr).size());
    if (n < 1) return "";
    return F("<b><a href='device.html?dev_id=%u&amp;mode=db_other' title=\"Pozostałe zmienne z "
             "bazy danych (%d szt)\"> \t\tPozostałe zmienne z bazy danych (%d szt)</a></b><br><br>"
             "\r\n",
             p.id, n, n);
}

std::string other_table(const dev_page &p, const dev_input *excluded) {
    const std::vector<std::string> tables = other_tables(p, excluded);
    if (tables.empty()) return "";
    std::string out = "<table class='table_vars'>";
    int row = 0;
    for (const auto &t : tables) {
        std::string name = p.without_site(t);
        if (name.size() > 127) name.resize(127);
        out += F("<tr class='%s'><td>%s:</td><td>%s</td><td>%s</td><td>%s</td></tr>\r\n",
                 row_class(row++).c_str(), esc(name).c_str(),
                 table_link(p, t, kSpanHour, false).c_str(),
                 table_link(p, t, kSpanDay, false).c_str(),
                 table_link(p, t, kSpanMonth, false).c_str());
    }
    return out + "</table><br>\r\n";
}

int64_t span_seconds(int code) {
    return code == kSpanDay ? 86400 : code == kSpanMonth ? 2592000 : 3600;
}

// The chart of the page: of a table, of a group of an input, or of every stored table of the
// device; only the device's stored tables the user may see are drawn.
std::string chart(const dev_page &p, int code, int width, int height, const std::string &table,
                  const std::string &group, int16_t input) {
    std::string out;
    const char *kinds[] = {"1 godzina", "24 godziny", "30 dni"};
    const char *kind = code == kSpanHour ? kinds[0] : code == kSpanDay ? kinds[1]
                       : code == kSpanMonth ? kinds[2] : nullptr;
    std::vector<std::string> series;
    if (!table.empty()) {
        const std::string shown = esc(p.without_site(table));
        out += kind != nullptr
                   ? F("<b>Wykres %s dla zmiennej: %s</b><br>\r\n", kind, shown.c_str())
                   : F("<b>Wykres dla zmiennej: %s</b><br>\r\n", shown.c_str());
        if (p.has_table(table)) series.push_back(table);
    } else if (!group.empty()) {
        out += kind != nullptr ? F("<b>Wykres %s dla danych: %s</b><br>\r\n", kind, esc(group).c_str())
                               : F("<b>Wykres dla danych: %s</b><br>\r\n", esc(group).c_str());
        if (const dev_input *in = p.input(input)) {
            std::set<std::string> names;
            for (size_t i : in->vars)
                if (p.vars[i].group_name == group) names.insert(p.vars[i].name);
            for (const auto &t : p.tables)
                if (names.count(p.without_site(t)) != 0) series.push_back(t);
        }
    } else {
        series = p.tables;
    }
    const std::string image =
        series.empty() ? ""
                       : vqxs_www2_chart_image(p.www, p.site, series, span_seconds(code), width,
                                               height, 0xFFFFFF, p.prefix);
    out += image.empty() ? "Brak danych do wykresu<br>\r\n"
                         : "<img src='" + esc(image) + "' alt='Wykres'><br>\r\n";
    if (!table.empty()) {
        out += table_link(p, table, kSpanHour, true) + "&nbsp;&nbsp;" +
               table_link(p, table, kSpanDay, true) + "&nbsp;&nbsp;" +
               table_link(p, table, kSpanMonth, true) + "<br><br>\r\n";
    } else if (!group.empty()) {
        out += group_link(p, group, input, kSpanHour, true) + "&nbsp;&nbsp;" +
               group_link(p, group, input, kSpanDay, true) + "&nbsp;&nbsp;" +
               group_link(p, group, input, kSpanMonth, true) + "<br><br>\r\n";
    }
    return out;
}

int16_t input_param(const dev_page &p, size_t size, bool *present) {
    const std::string v = p.param("input_id", size);
    *present = !v.empty();
    return static_cast<int16_t>(std::atoi(v.c_str()));
}

// ---- Views ------------------------------------------------------------------------------------

std::string view_info(const dev_page &p) {
    vqxs_www2_alarm_filter_t f = device_filter(p);
    return inputs_and_vars(p) + other_link(p) + "<b>Alarmy VQX dla urządzenia:</b><br>\r\n" +
           alarms(p, true, true, &f);
}

std::string view_all(const dev_page &p) {
    std::string out = inputs_and_vars(p) + other_link(p);
    const int64_t now = static_cast<int64_t>(sys_time_now());
    int recent = 0;
    for (int32_t t : p.newest) recent += t >= 0 && t >= now - 86400;
    if (recent >= 1 && recent <= kMaxSummaryTables)
        out += chart(p, kSpanDay, 700, 300, "", "", kNoInput) + "<br>\r\n";
    vqxs_www2_alarm_filter_t f = device_filter(p);
    return out + "<b>Alarmy VQX dla urządzenia:</b><br>\r\n" + alarms(p, true, false, &f);
}

std::string view_alarms(const dev_page &p) {
    const bool all = std::atoi(p.param("all", 256).c_str()) > 0;
    bool present;
    const int16_t id = input_param(p, 256, &present);
    std::string out;
    vqxs_www2_alarm_filter_t f = device_filter(p);
    if (!present) {
        out = all ? "<b>Wszystkie alarmy VQX dla urządzenia:</b><br>\r\n"
                  : "<b>Aktywne alarmy VQX dla urządzenia:</b><br>\r\n";
    } else {
        const dev_input *in = p.input(id);
        if (in == nullptr) return "";
        const std::string label =
            esc(input_label(dev_input{in->id, in->name.empty() ? "?" : in->name, in->model,
                                      in->number, {}},
                            ", typ: %s", " nr %u"));
        out = all ? F("<b>Wszystkie alarmy VQX dla: %s</b><br>\r\n", label.c_str())
                  : F("<b>Aktywne alarmy VQX dla: %s</b><br>\r\n", label.c_str());
        f = input_filter(p, *in);
    }
    return out + alarms(p, all, false, &f) + "<br>" + data_link(p);
}

std::string view_input(const dev_page &p) {
    bool present;
    const int16_t id = input_param(p, 32, &present);
    if (!present) return "";
    const dev_input *in = p.input(id);
    std::string out;
    if (in != nullptr && !in->name.empty())
        out += "<b>Wybrane dane - " + esc(input_label(*in, ", typ: %s", ", nr: %u")) +
               "</b><br><br>";
    if (in != nullptr) out += vars_table(p, *in);
    const std::string others = in != nullptr ? other_table(p, in) : "";
    if (!others.empty()) out += "<b>Pozostałe zmienne z bazy danych:</b><br>\r\n" + others;
    if (in != nullptr) {
        vqxs_www2_alarm_filter_t f = input_filter(p, *in);
        out += "<b>Alarmy VQX dla wybranych danych:</b><br>\r\n" + alarms(p, true, true, &f);
    }
    return out + "<br>" + data_link(p) + "<br>\r\n";
}

std::string view_var(const dev_page &p) {
    const std::string name = p.param("var_name", 128);
    if (name.empty()) return "";
    const dev_var *v = nullptr;
    for (const auto &x : p.vars)
        if (x.name == name) v = &x;
    std::string out = "<b>Informacje:</b><br>\r\n<table class='table_vars'>\r\n";
    out += F("<tr><td>Zmienna</td><td>%s</td></tr>\r\n", esc(name).c_str());
    if (v != nullptr) {
        out += F("<tr><td>Opisowa nazwa zmiennej</td><td>%s</td></tr>\r\n",
                 esc(v->short_desc).c_str());
        out += F("<tr><td>Wartość</td><td><b>%s</b></td></tr>\r\n", esc(v->value).c_str());
    }
    out += "</table><br>\r\n";
    const std::string table = p.site_prefix() + name;
    if (p.has_table(table)) out += chart(p, kSpanDay, 700, 400, table, "", kNoInput);
    if (v != nullptr) {
        vqxs_www2_alarm_filter_t f;
        f.variable = v->name;
        out += "<b>Alarmy VQX dla zmiennej:</b><br>\r\n" + alarms(p, false, true, &f);
    }
    return out + "<br>" + data_link(p) + "<br>\r\n";
}

std::string view_graph(const dev_page &p) {
    const std::string time = p.param("time", 256);
    const int code = time.empty() ? kSpanDay : std::atoi(time.c_str());
    bool present;
    int16_t input = input_param(p, 32, &present);
    if (!present) input = kNoInput;
    return chart(p, code, 700, 400, p.param("table", 128), p.param("group", 64), input) +
           data_link(p);
}

} // namespace

std::string vqxs_www2_var_value_text(const vqxs_var_t *var, bool value, bool unit) {
    if (var == nullptr || !var->valid || var->info.empty()) return "-";
    vqxdb_info_t info{};
    if (vqxdb_info_parse(&info, var->info.c_str()) != 0 || info.format[0] == '\0' ||
        !vqxdb_value_is_valid(var->value, &info))
        return "-";
    std::string out;
    if (value) {
        char buf[64];
        vqxdb_value_format(var->value, &info, buf, sizeof buf, ',', 0, 0);
        out = buf;
    }
    const std::string u(info.unit, strnlen(info.unit, sizeof info.unit));
    if (unit && !u.empty()) out += (out.empty() ? "" : " ") + u;
    if (out.size() > 63) out.resize(63);
    return out;
}

std::string vqxs_www2_chart_image(vqxs_www2_t *www, vqxs::site *site,
                                  const std::vector<std::string> &tables, int64_t span, int width,
                                  int height, uint32_t background, const std::string &prefix) {
    vqxdb_t *db = vqxs_db_main();
    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
    if (hold.status() != 0) return "";
    const int32_t to = static_cast<int32_t>(sys_time_now());
    vqxs_chart_t c;
    vqxs_chart_init(&c, width, height, static_cast<int32_t>(to - span), to);
    vqxs_chart_set_color(&c, (background >> 16) & 0xff, (background >> 8) & 0xff,
                         background & 0xff);
    const std::string hide = site->name() + "/";
    for (const auto &name : tables) {
        vqxdb_table_t *t = vqxdb_table_find(db, VQXS_CHART_TABLE_TYPE, name.c_str());
        if (t == nullptr) continue;
        vqxs_chart_create(&c, db, t, vqxs_chart_next_color(&c, 1, 0), hide.c_str());
    }
    hold.release();
    std::string out;
    char file[VQXS_CHART_NAME_SIZE];
    if (!c.series.empty() && vqxs_chart_file_name(&c, file, sizeof file) == 0) {
        const std::string path = std::string(www->images_dir) + "/temp/" + file + ".png";
        const series_mkt_t mkt{www->mkt_activation_energy, www->mkt_gas_constant};
        std::error_code ec;
        if (std::filesystem::exists(path, ec) ||
            vqxs_chart_save(&c, &mkt, VQXS_CHART_PNG, path.c_str()) == 0)
            out = prefix + "\\temp\\" + file + ".png";
    }
    vqxs_chart_destroy(&c);
    return out;
}

std::string vqxs_www2_page_device(vqxs_www2_t *www, vqxs::site *site, const std::string &user,
                                  const std::string &query, const std::string &prefix) {
    if (query.empty() || site == nullptr) return "";
    dev_page p;
    p.www = www;
    p.site = site;
    p.user = user;
    p.query = query;
    p.prefix = prefix;
    const std::string id_text = p.param("dev_id", 32);
    if (id_text.empty()) return "";
    p.id = static_cast<uint32_t>(std::strtoul(id_text.c_str(), nullptr, 10));
    vqxs::device_manager *dm = site->device_manager();
    vqxs_device_t *d = dm != nullptr ? vqxs_device_find(dm, p.id) : nullptr;
    if (d == nullptr ||
        !vqxs_users_device_allowed(site->users(), user.c_str(), static_cast<int32_t>(d->id), 0,
                                   VQXS_DEV_RIGHT_SHOWN))
        return "";
    p.name = d->name != nullptr ? d->name : "";
    p.model = d->type != nullptr ? d->type : "";
    p.comm_error = !vqxs_device_status_communicating(d->status);
    p.demo = demo_device(d);
    p.site_name = site->name();
    read_vars(p);
    read_tables(p);

    std::string mode = p.param("mode", 32);
    if (mode.empty()) mode = "info";
    std::string out = header(p, mode);
    if (mode == "info") out += view_info(p);
    else if (mode == "all") out += view_all(p);
    else if (mode == "alarms") out += view_alarms(p);
    else if (mode == "input") out += view_input(p);
    else if (mode == "var") out += view_var(p);
    else if (mode == "graph") out += view_graph(p);
    else if (mode == "db_other") out += other_table(p, nullptr);
    return out;
}

#undef F

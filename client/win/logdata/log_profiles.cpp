/*
 * Finds, lists, reads, saves and deletes named profiles as child sections of one configuration
 * tree. The kind picks a row of a small key table, and that row gives both the parent section and
 * the key of the name. Lookups go by name and return a section path, which the read and the save's
 * replace step take as input, so a path is only useful while the tree keeps that section. Series
 * and axes are both handled as lists of rows by one reader and one writer. Nothing is cached
 * between calls: the tree holds all the state, and the changes stay in memory until the caller
 * saves the file.
 */
#include "logdata/log_profiles.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by the number of log_profile_kind, so the order here must follow the enum: graph 0,
// report 1, histogram 2, map 3.
const vqxw::text_setting *const log_profile_name_keys[kLogProfileKinds] = {
    &logdata_cfg::kGraphProfileName, &logdata_cfg::kReportProfileName,
    &logdata_cfg::kHistogramProfileName, &logdata_cfg::kMapProfileName};

std::string log_profile_series_path(const std::string &profile)
{
    return profile + "/" + logdata_cfg::kProfileSeries;
}

std::string log_profile_axis_path(const std::string &profile)
{
    return profile + "/" + logdata_cfg::kProfileAxis;
}

// The numbered children of a section, each as its values in key order.
std::vector<log_profile_values_t> log_profile_rows(const CConfigTree &cfg, const std::string &section)
{
    std::vector<log_profile_values_t> out;
    cfg_iter_t rows;
    cfg_children_begin(cfg.Tree(), section.c_str(), &rows);
    while (const char *row = cfg_iter_next(&rows)) {
        const std::string row_path = section + "/" + row;
        log_profile_values_t values;
        cfg_iter_t v;
        cfg_values_begin(cfg.Tree(), row_path.c_str(), &v);
        while (const char *value = cfg_iter_next(&v)) {
            // An entry without a key could not be written back by name, so it is left out.
            const char *k = cfg_iter_key(&v);
            if (k != nullptr) values.emplace_back(k, value);
        }
        // A row without values is pushed too, so the index in the result stays the position among
        // the children.
        out.push_back(std::move(values));
    }
    return out;
}

// Writes rows as the children of section named by their number ("%04zu" padded, else "%zu").
int log_profile_write_rows(CConfigTree &cfg, const std::string &section,
                           const std::vector<log_profile_values_t> &rows, bool padded)
{
    // The first failing call ends both loops, and its code is returned with the earlier rows still
    // in the tree; SaveLogProfile removes them with the whole new section.
    int rc = 0;
    for (size_t row = 0; rc == 0 && row < rows.size(); ++row) {
        // 24 characters hold the 20 digits of the largest 64-bit number and the terminator.
        char number[24];
        // Padded names sort as text in row order: "0002" comes before "0010", while "10" would
        // come before "2".
        if (padded)
            std::snprintf(number, sizeof number, "%04zu", row);
        else
            std::snprintf(number, sizeof number, "%zu", row);
        const std::string row_path = section + "/" + number;
        rc = cfg_add_section(cfg.Tree(), row_path.c_str()); // a row of no values is still a row
        for (size_t i = 0; rc == 0 && i < rows[row].size(); ++i)
            rc = cfg_set_string_at(cfg.Tree(), row_path.c_str(), rows[row][i].first.c_str(),
                                   rows[row][i].second.c_str());
    }
    return rc;
}

// The size counts bytes, so a letter that takes two bytes in UTF-8 counts twice. A text of exactly
// kConfigTextLimit is already refused.
bool log_profile_text_fits(const std::string &text) { return text.size() < kConfigTextLimit; }

} // namespace

// A kind outside the table gets the graph's key, so the returned reference is always to a real
// entry.
const vqxw::text_setting &LogProfileNameKey(log_profile_kind kind)
{
    const int i = static_cast<int>(kind);
    return *log_profile_name_keys[i >= 0 && i < kLogProfileKinds ? i : 0];
}

bool LogProfileHasSeries(log_profile_kind kind) { return kind != log_profile_kind::histogram; }

// Walks the kind's children and compares each stored name byte by byte. A child without a name is
// passed over, and a kind without a section gives the empty path.
std::string FindLogProfile(const CConfigTree &cfg, log_profile_kind kind, const std::string &name)
{
    const vqxw::text_setting &key = LogProfileNameKey(kind);
    cfg_iter_t it;
    if (!cfg_children_begin(cfg.Tree(), key.section, &it)) return std::string();
    while (const char *child = cfg_iter_next(&it)) {
        const std::string path = std::string(key.section) + "/" + child;
        const char *value = cfg_get_value_at(cfg.Tree(), path.c_str(), key.key);
        if (value != nullptr && name == value) return path;
    }
    return std::string();
}

std::vector<std::string> ListLogProfiles(const CConfigTree &cfg, log_profile_kind kind,
                                         const std::string &site)
{
    std::vector<std::string> names;
    const vqxw::text_setting &key = LogProfileNameKey(kind);
    // Histogram profiles hold no series to tell their site by, so for them the site is ignored and
    // all names are listed.
    const bool by_site = !site.empty() && LogProfileHasSeries(kind);
    const std::string prefix = site + "/";
    cfg_iter_t it;
    if (!cfg_children_begin(cfg.Tree(), key.section, &it)) return names;
    while (const char *child = cfg_iter_next(&it)) {
        const std::string path = std::string(key.section) + "/" + child;
        const char *value = cfg_get_value_at(cfg.Tree(), path.c_str(), key.key);
        // A child without a name could not be found again by FindLogProfile, so it is not offered.
        if (value == nullptr) continue;
        if (by_site) {
            bool of_site = false;
            const std::string series = log_profile_series_path(path);
            cfg_iter_t rows;
            cfg_children_begin(cfg.Tree(), series.c_str(), &rows);
            while (const char *row = cfg_iter_next(&rows)) {
                const std::string row_path = series + "/" + row;
                const char *var =
                    cfg_get_value_at(cfg.Tree(), row_path.c_str(), logdata_cfg::kProfileSeriesVar.key);
                // A var shorter than the prefix ends the comparison at its terminator, as a
                // mismatch.
                if (var != nullptr && std::strncmp(var, prefix.c_str(), prefix.size()) == 0) {
                    of_site = true;
                    break;
                }
            }
            // While filtering by site, a profile without any series belongs to no site and is left
            // out.
            if (!of_site) continue;
        }
        // Names are not made unique: two children with the same name give two entries, and a
        // search by that name finds the first.
        names.emplace_back(value);
    }
    return names;
}

bool ReadLogProfile(const CConfigTree &cfg, const std::string &path, log_profile_t *out)
{
    *out = log_profile_t();
    // The output was already reset, so a missing section or name leaves an empty profile there,
    // not the contents of an earlier read.
    const cfg_node_t *node = cfg_find_node(cfg.Tree(), nullptr, path.c_str());
    if (node == nullptr) return false;
    const char *name = cfg_get_value(cfg.Tree(), node, logdata_cfg::kProfileNameKey);
    if (name == nullptr) return false;
    out->name = name;
    cfg_iter_t it;
    cfg_values_begin(cfg.Tree(), path.c_str(), &it);
    while (const char *value = cfg_iter_next(&it)) {
        const char *k = cfg_iter_key(&it);
        // The name is kept apart from the other values because SaveLogProfile writes it by itself,
        // before them.
        if (k != nullptr && std::strcmp(k, logdata_cfg::kProfileNameKey) != 0) out->values.emplace_back(k, value);
    }
    out->series = log_profile_rows(cfg, log_profile_series_path(path));
    out->axes = log_profile_rows(cfg, log_profile_axis_path(path));
    return true;
}

// Works in four steps: check the texts, pick a free id, write the new section, delete the replaced
// one. The old profile is touched only in the last step, so every earlier return leaves it in
// place.
int SaveLogProfile(CConfigTree &cfg, log_profile_kind kind, const log_profile_t &profile,
                   const std::string &replaced, std::time_t now, std::string *path)
{
    // Every text first: a refusal changes nothing.
    const auto refuse = [](const std::string &text) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, text.c_str());
        return LOG_PROFILE_REFUSED;
    };
    if (!log_profile_text_fits(profile.name)) return refuse(profile.name);
    for (const auto &[k, v] : profile.values)
        if (!log_profile_text_fits(v)) return refuse(v);
    for (const auto *rows : {&profile.series, &profile.axes})
        for (const auto &row : *rows)
            for (const auto &[k, v] : row)
                if (!log_profile_text_fits(v)) return refuse(v);

    // The id: the time, or the next free number after it.
    const char *section = LogProfileSection(kind);
    // A clock at or before 1970 starts the search at id 0.
    uint64_t id = now > 0 ? static_cast<uint64_t>(now) : 0;
    std::string fresh;
    // With now = 1000 and the children "1000" and "1001" present, the loop ends at "1002".
    for (;; ++id) {
        fresh = std::string(section) + "/" + std::to_string(static_cast<unsigned long>(id));
        if (cfg_find_node(cfg.Tree(), nullptr, fresh.c_str()) == nullptr) break;
    }
    int rc = cfg_add_section(cfg.Tree(), fresh.c_str());
    if (rc == 0) rc = cfg.SetString(fresh.c_str(), LogProfileNameKey(kind).key, profile.name.c_str(), true);
    for (size_t i = 0; rc == 0 && i < profile.values.size(); ++i)
        rc = cfg_set_string_at(cfg.Tree(), fresh.c_str(), profile.values[i].first.c_str(),
                               profile.values[i].second.c_str());
    // Series rows get padded numbers and axis rows plain ones, so the first children are
    // "series/0000" and "axis/0".
    if (rc == 0) rc = log_profile_write_rows(cfg, log_profile_series_path(fresh), profile.series, true);
    if (rc == 0) rc = log_profile_write_rows(cfg, log_profile_axis_path(fresh), profile.axes, false);
    if (rc != 0) {
        // Deleting the new section takes away whatever part of the profile was already written.
        cfg_delete_section(cfg.Tree(), fresh.c_str());
        return rc;
    }
    // The new path was free a moment ago, so the two can only be equal when replaced named a
    // section that did not exist. Deleting it then would remove the profile just written.
    if (!replaced.empty() && replaced != fresh) cfg_delete_section(cfg.Tree(), replaced.c_str());
    // The caller's path is set only on success; after a refusal or a failed write it keeps its old
    // value.
    if (path != nullptr) *path = fresh;
    return 0;
}

bool DeleteLogProfile(CConfigTree &cfg, log_profile_kind kind, const std::string &name)
{
    // Only the first match goes; a second profile with the same name stays and is found by the
    // next call.
    const std::string path = FindLogProfile(cfg, kind, name);
    return !path.empty() && cfg_delete_section(cfg.Tree(), path.c_str());
}

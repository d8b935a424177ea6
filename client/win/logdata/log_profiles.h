// Viewer profiles: named settings of the logged-data viewer's settings dialogs (graph, report,
// histogram, map) kept in the client configuration ("vqxc.cfg"), one section per kind, one
// child section per profile. A profile's section is named by its creation time (decimal
// seconds since 1970) and holds "name" (the user's text, unchanged, compared exactly), the
// kind's keys, and for the kinds with series a child "series" whose numbered children
// ("%04d") hold each series' table or variable name under "var"; a graph profile's child "axis"
// holds its value axes in numbered children ("%d").
//
// The store below works on a CConfigTree and shows no window except the configuration's
// warning box of a too long value; CLogProfileChooser (log_profile_dialog.h) is the dialogs'
// part: the drop-down list, the name dialog and the questions.
//
// A save checks every value before it writes anything, writes the whole new section, and only
// then removes the profile it replaces, so a refused value leaves the old profile as it was
// and no half-written one. Two saves within one second take the next free id after the time.
// No Qt here (the fuzz target reads profiles with it).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "controls/config_tree.h"
#include "ui/setting_key.h"

enum class log_profile_kind { graph = 0, report = 1, histogram = 2, map = 3 };
constexpr int kLogProfileKinds = 4;

// The profile keys of "vqxc.cfg". The section of a key is the kind's section; every profile is
// a child of it, and the series of a profile are the numbered children of its "series" child.
namespace logdata_cfg {

using vqxw::text_setting;

constexpr const char *kProfileNameKey = "name";
constexpr text_setting kGraphProfileName{"profiles/graph", kProfileNameKey, ""};
constexpr text_setting kReportProfileName{"profiles/report", kProfileNameKey, ""};
constexpr text_setting kHistogramProfileName{"profiles/histogram", kProfileNameKey, ""};
constexpr text_setting kMapProfileName{"profiles/map", kProfileNameKey, ""};
// The child section of a profile that holds its series, and the key of each series.
constexpr const char *kProfileSeries = "series";
constexpr text_setting kProfileSeriesVar{"series", "var", ""};
// The child section of a graph profile that holds its value axes.
constexpr const char *kProfileAxis = "axis";

} // namespace logdata_cfg

// The name key of a kind (its section is the kind's section).
const vqxw::text_setting &LogProfileNameKey(log_profile_kind kind);
inline const char *LogProfileSection(log_profile_kind kind) { return LogProfileNameKey(kind).section; }
// Whether profiles of the kind hold series (graph, report, map).
bool LogProfileHasSeries(log_profile_kind kind);

using log_profile_values_t = std::vector<std::pair<std::string, std::string>>;

// One profile: its name, the kind's keys in the order they are written, its series (each with
// "var" and whatever else the kind keeps of a series) and its value axes (graph profiles).
struct log_profile_t {
    std::string name;
    log_profile_values_t values;
    std::vector<log_profile_values_t> series;
    std::vector<log_profile_values_t> axes;
};

// The section path of the first profile (in child order) named exactly name; empty when none.
std::string FindLogProfile(const CConfigTree &cfg, log_profile_kind kind, const std::string &name);

// The names of the kind's profiles in child order. With a site (not empty) and a kind with
// series, only the profiles of which at least one series' "var" begins with the site's name
// followed by "/" (so site "a" does not list the profiles of site "ab").
std::vector<std::string> ListLogProfiles(const CConfigTree &cfg, log_profile_kind kind,
                                         const std::string &site);

// Reads the profile at path (a section path as FindLogProfile gives): false when the section or
// its name is missing. Values come in the tree's key order, series in child order.
bool ReadLogProfile(const CConfigTree &cfg, const std::string &path, log_profile_t *out);

// The result of a save.
constexpr int LOG_PROFILE_REFUSED = 87; // a value (or the name) too long: the warning box shown

// Saves profile as a new section of its kind named by now (or the next free number after it)
// and then deletes the section at replaced (when not empty). Every text is checked first: one
// of kConfigTextLimit characters or more shows message 4728 with the text and nothing is
// changed (LOG_PROFILE_REFUSED). A failing write removes the new section again and returns the
// tree's code, the old profile kept. The file is not written (CClientConfig::Save does).
int SaveLogProfile(CConfigTree &cfg, log_profile_kind kind, const log_profile_t &profile,
                   const std::string &replaced, std::time_t now, std::string *path);

// Deletes the first profile of that name: false when there is none.
bool DeleteLogProfile(CConfigTree &cfg, log_profile_kind kind, const std::string &name);

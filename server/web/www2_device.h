// The web device page ("/device.html"): one device of the site with its state, its inputs and
// variables with current values, charts of its stored tables, its stored tables that no longer
// have a variable, and its alarms, in the view the query's "mode" chooses ("info", "all",
// "alarms", "input", "var", "graph", "db_other").
//
// The page shows only what the session's user may see: the device itself (its "shown" right),
// its variables and stored tables by the stored-table rule (vqxs_user_table_visible), and the
// alarms by the alarm rule. Charts draw only stored tables of this device that the user may
// see: a "table" or "group" of the query naming anything else gives "Brak danych do wykresu".
// Texts from the configuration, the devices and the variables are HTML-escaped where they are
// inserted and link parameters percent-encoded.
//
// Runs under the web server lock; takes the variables lock, then the data cache's lock, each
// only while it copies what the page needs, and the active alarms' lock for the alarm parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct vqxs_www2_t;
struct vqxs_var_t;
namespace vqxs {
class site;
} // namespace vqxs

// The content of the device page for the query (the text put at the frame's content marker;
// empty for a missing or unknown device, or one the user may not see).
std::string vqxs_www2_page_device(vqxs_www2_t *www, vqxs::site *site, const std::string &user,
                                  const std::string &query, const std::string &prefix);

// A variable's value and unit as the pages show them: "-" for an unknown variable (NULL), one
// without value, without type description or with an invalid value; otherwise the value with
// "," as decimal separator (with value) and, with unit and a unit in the type description, the
// unit (one space after a shown value). At most 63 characters. The caller holds the variables
// lock.
std::string vqxs_www2_var_value_text(const vqxs_var_t *var, bool value, bool unit);

// The engine's chart of stored tables over the span ending now (seconds), the tables given by
// full name, colours from the chart palette, names shown without the site prefix: the image
// file (in the images folder's "temp", rendered only when missing) and its address for an
// <img> tag ("<prefix>\temp\<name>.png"); "" when none of the tables exists. Takes the data
// cache's lock. background: 0xRRGGBB.
std::string vqxs_www2_chart_image(vqxs_www2_t *www, vqxs::site *site,
                                  const std::vector<std::string> &tables, int64_t span, int width,
                                  int height, uint32_t background, const std::string &prefix);

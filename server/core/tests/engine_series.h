// The logged series of an engine home as a person checking the main database file sees them
// with isql-fb, and the captures of a pattern in isql-fb's output.
#pragma once

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "db/fdb/fdb.h"
#include "engine_home.h"
#include "isql.h"

namespace engine_test {

// The first group of every match of pattern in text, in order.
inline std::vector<std::string> matches(const std::string &text, const std::string &pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

// The output of a script run by isql-fb on a database file a client was given (a log read's
// answer), written first as `name` under home's root.
inline std::string isql_answer(const engine_home &home, const char *name,
                               const std::string &bytes, const std::string &script) {
    const auto file = home.root() / name;
    {
        std::ofstream f(file, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    return vqx_test::isql(file.string(), script, home.root().string(),
                          vqxdb_fdb_default_password());
}

// The output of a script run by isql-fb on home's main database (the engine must be closed).
inline std::string isql_main(const engine_home &home, const std::string &script) {
    const std::string file = (home.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string();
    return vqx_test::isql(file, script, home.root().string(), vqxdb_fdb_default_password());
}

// The values logged in the series named `series` (site/device/variable) of home's main
// database, in table order: whole numbers, or with whole false the stored value as isql-fb
// prints it. Empty when there is no series of that name or more than one.
inline std::vector<std::string> series_values(const engine_home &home, const std::string &series,
                                              bool whole = true) {
    std::string out = isql_main(
        home, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + series + "';");
    const std::vector<std::string> ids = matches(out, "ID=([0-9]+)\\|");
    if (ids.size() != 1) return {};
    if (whole) {
        out = isql_main(home, "SELECT 'V=' || CAST(v AS INTEGER) || '|' FROM table" + ids[0] + ";");
        return matches(out, "V=(-?[0-9]+)\\|");
    }
    out = isql_main(home, "SELECT 'V=' || v || '|' FROM table" + ids[0] + ";");
    return matches(out, "V=(-?[0-9.]+)\\|");
}

} // namespace engine_test

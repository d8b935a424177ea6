// The tests of the series dialogs (the map's, the report's): their failed openings on a fake
// document's tables and the sections of the profile file they save to.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "log_tables_fake.h"
#include "ui/dialog.h"

namespace logdata_test {

// Opening the dialog on tables whose lock fails, or whose catalogue cannot be read (the
// document's box of code 0x20000002), ends it as cancelled with every lock given back and
// nothing brought into the cache. prepare readies the dialog before its tables are set.
template <class Dialog, class Prepare>
void ExpectFailedOpeningsCancel(const std::vector<fake_log_table> &catalogue, Prepare prepare)
{
    struct open_case {
        const char *name;
        bool lock_fails;
        int catalogue_error;
        std::vector<int> errors;
    };
    const open_case cases[] = {
        {"lock", true, 0, {}},
        {"catalogue", false, 0x20000005, {0x20000002}},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_log_tables tables;
        tables.tables = catalogue;
        tables.lock_fails = c.lock_fails;
        tables.catalogue_error = c.catalogue_error;
        Dialog dialog;
        prepare(dialog);
        dialog.m_tables = &tables;
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(tables.errors, c.errors);
        EXPECT_EQ(tables.locks, tables.unlocks);
        EXPECT_TRUE(tables.request_fills.empty());
    }
}

// The lines of the profile file's sections whose header begins with prefix ("/profiles/map").
inline std::string ProfileFileSections(const std::string &path, const char *prefix)
{
    std::ifstream f(path);
    std::string line, out;
    bool in = false;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] == '/') in = line.rfind(prefix, 0) == 0;
        if (in) out += line + "\n";
    }
    return out;
}

} // namespace logdata_test

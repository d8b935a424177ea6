// The rows of a report's exported CSV file: the fields of each line after the header, each the
// text between one pair of double quotes.
#pragma once

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace vqxc_test {

// The lines after the first, each split into its quoted fields; empty when the file cannot be
// read or has no header line.
inline std::vector<std::vector<std::string>> csv_quoted_rows(const std::string &path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return rows;
    const std::regex quoted("\"([^\"]*)\"");
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it)
            fields.push_back((*it)[1].str());
        rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace vqxc_test

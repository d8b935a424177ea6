// The drvprobe rows' tests: a row's parse of the words the tool reads after the channel's path,
// with a path that is only parsed, never opened.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drvprobe.h"

inline int drvprobe_parse_words(const drvprobe_row_t &row, std::vector<std::string> words,
                                drvprobe_request_t *r, std::string *error,
                                const char *path = "serial:/dev/null") {
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    r->path = path;
    return row.parse(static_cast<int>(argv.size()), argv.data(), r, error);
}

// The application object of the benchmarks of the desktop client's windows: one for the whole
// program, on Qt's offscreen platform, made by the first benchmark that asks (another's when it
// made one first) and kept to the end of the process, as the widgets' statics end after it;
// the texts of the folders a benchmark shows, each folder's table added once.
#pragma once

#include <QApplication>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "ui/strings.h"

namespace vqx_bench {

struct folder_texts {
    const char *folder;
    std::span<const vqxw::string_row> rows;
};

inline QApplication &offscreen_app(std::initializer_list<folder_texts> texts = {})
{
    static int argc = 1;
    static char name[] = "vqx_bench";
    static char *argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    for (const folder_texts &t : texts) {
        const std::vector<std::string> added = vqxw::string_table_folders();
        if (std::find(added.begin(), added.end(), t.folder) == added.end())
            vqxw::add_strings(t.folder, t.rows);
    }
    return *static_cast<QApplication *>(QApplication::instance());
}

} // namespace vqx_bench

// The application object of the benchmarks of the desktop client's windows: one for the whole
// program, on Qt's offscreen platform, made by the first benchmark that asks (another's when it
// made one first) and kept to the end of the process, as the widgets' statics end after it;
// the texts of the folders a benchmark shows, each folder's table added once; and the check that
// a widget painted its texts before it is timed.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>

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

// Whether a render of the widget into the image draws texts: pixels darker than the background.
inline bool painted_texts(QWidget *widget, QImage &image)
{
    image.fill(Qt::white);
    widget->render(&image);
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark > 100;
}

} // namespace vqx_bench

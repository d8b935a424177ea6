// What the desktop client's main frame reads from outside: the hand-over record of a second
// instance (a file name) and the saved "Frame" placement of its settings file.
//
// Input: one byte choosing the reader (even: the hand-over record, odd: the settings file),
// then the record or the file's text.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QRect>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz.h"
#include "shell/main_frame.h"

namespace {

std::string g_main_frame_folder;

void fuzz_main_frame_cleanup()
{
    if (!g_main_frame_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_main_frame_folder, ec);
    }
}

const std::string &fuzz_main_frame_folder()
{
    if (g_main_frame_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_main_frame.XXXXXX");
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        g_main_frame_folder = pattern;
        atexit(fuzz_main_frame_cleanup);
    }
    return g_main_frame_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::reader in(data, size);
    const uint8_t mode = in.u8();
    const QByteArray rest(reinterpret_cast<const char *>(in.data()), static_cast<qsizetype>(in.left()));
    if ((mode & 1) == 0) {
        QString path;
        const bool taken = main_frame_handover_path(rest, &path);
        FUZZ_CHECK(taken == (rest.size() >= 5 && rest.size() <= 260));
        FUZZ_CHECK(!path.contains(QChar(0)));
        FUZZ_CHECK(taken || path.isEmpty());
        return 0;
    }
    const QString file = QString::fromStdString(fuzz_main_frame_folder() + "/vqxcwin.ini");
    {
        QFile out(file);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(rest) == rest.size());
    }
    const main_frame_placement_t saved = main_frame_read_placement(file);
    const QRect desktop(0, 0, 1920, 1080);
    QRect geometry;
    if (main_frame_placement_geometry(saved, desktop, QRect(0, 0, 1920, 1040), QSize(32, 32), &geometry)) {
        FUZZ_CHECK(geometry.width() > 0 && geometry.height() > 0);
        FUZZ_CHECK(geometry.x() <= desktop.width() - 32 && geometry.y() <= desktop.height() - 32);
    }
    return 0;
}

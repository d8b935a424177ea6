// A report of the server saved as a PDF file: the sheet built by the server, the file chosen,
// the report downloaded into a private file and put in place whole, then opened.
#include "device/device_generic.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "controls/controls_string_ids.h"
#include "site/site.h"
#include "site/site_files.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

const char kReportLog[] = "device";

// The whole content of fd from its start.
bool device_read_back(int fd, std::string *out)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out->append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

void DeviceSetFileOpener(device_file_opener_t opener)
{
    SiteSetFileOpener(std::move(opener));
}

QString DeviceReportFileName(const struct tm &local)
{
    return SiteReportFileName(local);
}

device_report_write_t DeviceWriteReportFile(const QString &path,
                                            const std::function<int(int fd)> &write, int *code)
{
    *code = 0;
    const int fd = memfd_create("vqx-report", MFD_CLOEXEC);
    if (fd < 0) {
        *code = errno;
        return DEVICE_REPORT_NO_TEMP;
    }
    const int written = write(fd);
    if (written != 0) {
        close(fd);
        *code = written;
        return DEVICE_REPORT_WRITE_FAILED;
    }
    std::string bytes;
    const bool read_back = device_read_back(fd, &bytes);
    close(fd);
    if (!read_back) {
        *code = errno;
        return DEVICE_REPORT_NOT_REPLACED;
    }
    const QByteArray target = path.toLocal8Bit();
    const int rc = sys_file_write_atomic(target.constData(), bytes.data(), bytes.size(),
                                         SYS_FILE_MODE_KEEP);
    if (rc != 0) {
        *code = rc;
        return DEVICE_REPORT_NOT_REPLACED;
    }
    return DEVICE_REPORT_WRITTEN;
}

bool CDeviceGeneric::PrintServerReport(const char *parameters, int sheet)
{
    if (site_ == nullptr || Retired())
        return false;
    // The wait dialogs and the file dialog below run the event loop: the object stays alive
    // for them, and stops when it was let go meanwhile.
    CSiteDeviceWaitHold hold(this);
    QWidget *parent = nullptr;
    cfg_node_t tree;
    cfg_init(&tree);
    bool built;
    {
        CSiteProgress progress(site_, parent);
        built = progress.Reports().GetFile(static_cast<uint32_t>(sheet),
                                 parameters != nullptr ? parameters : "", &tree) == 0;
    }
    if (!built) {
        cfg_destroy(&tree);
        if (!Retired())
            site_->ShowError(QString());
        return false;
    }
    char *text = nullptr;
    const bool coded = cfg_to_text(&tree, &text) == 0 && text != nullptr;
    cfg_destroy(&tree);
    if (!coded || Retired()) {
        free(text);
        return false;
    }
    const std::string definition(text);
    free(text);

    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const QString path = SiteChooseSaveFile(parent, QStringLiteral("PDF file (*.pdf)"),
                                            QStringLiteral("pdf"), DeviceReportFileName(local));
    if (path.isEmpty() || Retired())
        return false;

    int code = 0;
    const device_report_write_t result = DeviceWriteReportFile(path, [&](int fd) {
        CSiteProgress progress(site_, parent);
        return progress.Reports().GetReport(definition.c_str(), fd);
    }, &code);
    switch (result) {
    case DEVICE_REPORT_WRITTEN:
        break;
    case DEVICE_REPORT_NO_TEMP:
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    case DEVICE_REPORT_WRITE_FAILED:
        if (!Retired())
            site_->ShowError(QString());
        return false;
    case DEVICE_REPORT_NOT_REPLACED:
        sys_log_print(nullptr, SYS_LOG_WARNING, kReportLog, "server report not saved: %d", code);
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_CLOSE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (Retired())
        return false;
    SiteOpenSavedFile(parent, path);
    return true;
}

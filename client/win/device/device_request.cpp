// The device request function: one call of a device function on a kept worker behind the
// site's wait dialog (shown when the call does not answer at once), its failure shown once;
// records that do not fit their kind's row refused before the call.
#include "device/device_generic.h"

#include "client/last_error.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "device/device_string_ids.h"
#include "site/progress_wait.h"
#include "site/site.h"
#include "ui/message_box.h"

namespace {

// Details of the server's device-call codes that end a call without a message: the device's
// connection was aborted, the device is being closed, the call was cancelled through the
// progress callback (each the server's code less the request-error base).
constexpr int kDetailAborted = 24;
constexpr int kDetailClosing = 32;
constexpr int kDetailCancelled = 33;

constexpr const char *kRequestLog = "device request";

} // namespace

bool DeviceRequestFits(const device_request_row_t &row, const void *request,
                       uint32_t request_size, const void *reply, uint32_t reply_size)
{
    return request_size == row.request_size && (row.request_size == 0 || request != nullptr) &&
           reply_size == row.reply_size && (row.reply_size == 0 || reply != nullptr);
}

int CDeviceGeneric::RequestRecords(bool show_cancel, unsigned title_id,
                                   const device_request_row_t &row, const void *request,
                                   uint32_t request_size, void *reply, uint32_t reply_size,
                                   QWidget *parent)
{
    // A device let go asks nothing, not even for a refusal.
    if (Retired())
        return -1;
    if (!DeviceRequestFits(row, request, request_size, reply, reply_size)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, kRequestLog,
                      "device function %d refused: records of %u and %u bytes, its kind's %u and %u",
                      static_cast<int>(row.function), static_cast<unsigned>(request_size),
                      static_cast<unsigned>(reply_size), static_cast<unsigned>(row.request_size),
                      static_cast<unsigned>(row.reply_size));
        vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER,
                   "device function %d: records of other sizes", static_cast<int>(row.function));
        ShowRequestError(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, [this] {
            if (site_ != nullptr)
                site_->ShowError(QString());
        });
        return 0;
    }
    CDeviceRequest record;
    record.function = row.function;
    record.request_length = request_size;
    record.request = const_cast<void *>(request);
    record.reply_length = reply_size;
    record.reply = reply;
    record.request_codec = row.request_codec;
    record.reply_codec = row.reply_codec;
    return RunWaited(show_cancel, title_id, record, parent);
}

bool CDeviceGeneric::RecordRequest(record_request_t kind, const device_request_row_t &row,
                                   const void *request, void *reply)
{
    const unsigned title = kind == kSettingsRead    ? vqxw::IDS_DEVICE_REQ_READ_SETTINGS
                           : kind == kSettingsWrite ? vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS
                                                    : vqxw::IDS_DEVICE_REQ_SET_CLOCK;
    return RequestRecords(true, title, row, request, row.request_size, reply, row.reply_size) == 1;
}

int CDeviceGeneric::RequestBytes(bool show_cancel, unsigned title_id, int function,
                                 const QByteArray &request, QByteArray *reply, QWidget *parent)
{
    CDeviceRequest record;
    record.function = function;
    record.request_length = static_cast<uint32_t>(request.size());
    record.request = request.isEmpty() ? nullptr : const_cast<char *>(request.constData());
    // No reply buffer: the device's reply bytes are copied on the worker (RunRequest).
    raw_reply_ = reply;
    const int result = RunWaited(show_cancel, title_id, record, parent);
    raw_reply_ = nullptr;
    return result;
}

int CDeviceGeneric::RequestBytesShownBy(request_dialog_maker_t make, bool show_cancel,
                                        unsigned title_id, int function,
                                        const QByteArray &request, QByteArray *reply,
                                        QWidget *parent)
{
    dialog_maker_ = make;
    const int result = RequestBytes(show_cancel, title_id, function, request, reply, parent);
    dialog_maker_ = nullptr;
    return result;
}

int CDeviceGeneric::RunWaited(bool show_cancel, unsigned title_id, const CDeviceRequest &record,
                              QWidget *parent)
{
    // A device that was let go during an earlier wait asks nothing more; one let go during
    // this wait stays alive until it ended and answers 0 (nothing further is done with it).
    if (Retired())
        return -1;
    CSiteDeviceWaitHold hold(this);
    // The call runs on a kept worker; the wait dialog appears only when it does not answer
    // within the short delay of the wait. What the worker reads of it is one line of its own,
    // which the worker only reads (it calls with a copy); what the dialog needs stays here.
    struct alignas(64) device_call {
        CDeviceRequest record;
        CDeviceGeneric *device;
    } call{record, this};
    static_assert(sizeof(device_call) == 64);
    struct dialog_context {
        CDeviceGeneric *device;
        QWidget *parent;
        unsigned title_id;
        request_dialog_maker_t make;
    } dialog_for{this, parent, title_id, dialog_maker_};
    call.record.progress = nullptr;
    const int result = RunQuickOperation(
        [](void *data, const vqxs_host_sink_t *progress) -> int {
            const auto *c = static_cast<const device_call *>(data);
            CDeviceRequest copy = c->record;
            return c->device->RunRequest(&copy, progress) ? 1 : 0;
        },
        &call, show_cancel,
        [](void *data) -> std::unique_ptr<CDialogProgress> {
            auto *d = static_cast<dialog_context *>(data);
            std::unique_ptr<CSiteProgress> dialog = d->make != nullptr
                                                        ? d->make(d->parent)
                                                        : std::make_unique<CSiteProgress>(d->parent);
            dialog->PrepareDeviceRequest(d->device, d->title_id);
            return dialog;
        },
        &dialog_for);
    if (Retired())
        return 0;
    return result == 1 ? 1 : 0;
}

bool CDeviceGeneric::RunRequest(void *request, const vqxs_host_sink_t *progress)
{
    auto *record = static_cast<CDeviceRequest *>(request);
    record->progress = progress;
    if (!RunRequest(record))
        return false;
    // A raw reply points into the device's reply buffer: kept before the next call.
    if (raw_reply_ != nullptr && record->reply_codec == nullptr && record->reply != nullptr)
        *raw_reply_ = QByteArray(static_cast<const char *>(record->reply),
                                 static_cast<qsizetype>(record->reply_length));
    return true;
}

bool CDeviceGeneric::RunRequest(CDeviceRequest *request)
{
    if (device_ == nullptr)
        return false;
    if (device_->call(request) == 0)
        return true;
    int code = 0, detail = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &detail, &text);
    ShowRequestError(code, detail, [this] {
        if (site_ != nullptr)
            site_->ShowError(QString());
    });
    return false;
}

void CDeviceGeneric::ShowRequestError(int code, int detail,
                                      const std::function<void()> &site_error) const
{
    // The locked-device answer reaches the client as "busy" with the same detail.
    if ((code == VQXC_E_SERVER || code == VQXC_E_BUSY) &&
        (detail == kDetailAborted || detail == kDetailClosing || detail == kDetailCancelled))
        return;
    if (code == VQXC_E_DEVICE) {
        QString device_text;
        if (GetErrorText(detail, device_text)) {
            vqxw::message_box(nullptr,
                              QStringLiteral("%1\r\n\r\n%2").arg(GetName(), device_text),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return;
        }
    }
    site_error();
}

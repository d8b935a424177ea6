/*
 * Runs the commands shared by the climate devices as chains of check, question and request, where
 * the first step that fails or is refused ends the chain with false. Views open through the site's
 * menu when it holds a window record for the command, otherwise through the document registry.
 * Logged data comes from the derived class's ReadLoggingMemory and goes on to OpenLogData with the
 * chosen series names. ExecuteLogCommand sends the log commands to the derived class or to the
 * group popup.
 */
#include "climate/climate_device_common.h"

#include <mutex>
#include <string>

#include "climate/climate_string_ids.h"
#include "device/device_document.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

bool climate_show_group_menu(CDeviceGeneric &device, int command)
{
    CSite *site = device.Site();
    if (site == nullptr || site->Menu() == nullptr)
        return false;
    return site->Menu()->ShowDevicePopup(&device, command);
}

} // namespace

CDeviceClimate::CDeviceClimate(vqxc::device *device, CSite *site)
    : CDeviceGeneric(device, site), show_group_menu(climate_show_group_menu)
{
}

// The program is looked at only after communication is confirmed, and the message given here is
// for a stopped program alone.
bool CDeviceClimate::CheckController()
{
    if (!CheckCommunication())
        return false;
    if (!IsProgramRunning()) {
        Tell(vqxw::load_string(vqxw::IDS_ZT620_NO_PROGRAM), vqxw::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

bool CDeviceClimate::Ask(const QString &text, unsigned icon_and_default)
{
    return vqxw::message_box(nullptr, text, QString(), vqxw::MB_YESNO | icon_and_default) ==
           vqxw::IDYES;
}

void CDeviceClimate::Tell(const QString &text, unsigned icon)
{
    vqxw::message_box(nullptr, text, QString(), vqxw::MB_OK | icon);
}

bool CDeviceClimate::HasView(const char *view_class) const
{
    return ZtPanelViewTemplate(site_, view_class) != nullptr;
}

int CDeviceClimate::OpenNamedView(int command, const char *view_class)
{
    vqxw::doc_template *tpl = ZtPanelViewTemplate(site_, view_class);
    if (tpl == nullptr)
        return 0;
    // A command without a row in the device's table (the ZT620B's views, the debug views) has
    // no window record in the site's menu: its view opens as a document of its own, once per
    // device.
    bool recorded = false;
    {
        CSiteMenu *menu = site_->Menu();
        // The lock covers only the walk over the menu's tables; it is released before a view is
        // opened or activated.
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices()) {
            if (item->device.get() != this)
                continue;
            for (int id : item->ids) {
                const CSiteMapItem *record = menu->FindMenuItem(id);
                recorded = recorded || (record != nullptr && record->command == command);
            }
        }
    }
    if (recorded)
        return OpenView(command, tpl, 0);
    // An open document of this device is brought forward instead of opening a second one. Both
    // this way and the new document below return 0, not OpenView's result.
    for (vqxw::document *doc : tpl->documents()) {
        auto *device_doc = dynamic_cast<CDocDevice *>(doc);
        if (device_doc != nullptr && device_doc->Device() == this) {
            SiteActivateDocument(doc);
            return 0;
        }
    }
    // The document is named by site id and device number: site 3, device 12 gives "3:12".
    if (vqxw::doc_template_registry *docs = site_->Menu()->Documents())
        docs->open_document(tpl, QStringLiteral("%1:%2").arg(site_->GetId()).arg(GetNumber()));
    return 0;
}

bool CDeviceClimate::SetClockWith(int function, CDeviceCodec codec,
                                  const std::function<bool()> &auto_sync)
{
    if (!CheckController())
        return false;
    const bool synced = auto_sync();
    uint32_t now = 0;
    // A false return leaves the controller's clock unwritten; otherwise now holds the time to
    // write.
    if (!ConfirmSetClock(synced, &now, nullptr))
        return false;
    return WriteClockRecord(function, codec, now);
}

bool CDeviceClimate::EraseLoggingWith(int function, unsigned icon)
{
    if (!CheckController())
        return false;
    if (!Ask(vqxw::format_string(vqxw::IDS_ZT620_Q_ERASE, GetName()), icon))
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, function, QByteArray(), nullptr) == 1;
}

bool CDeviceClimate::EndCycle(unsigned question)
{
    if (!Ask(vqxw::format_string(question, GetName()), vqxw::MB_ICONQUESTION))
        return false;
    // The copy is requested only after the logging memory was brought up to date, so a failed
    // reading ends the command before the database is copied.
    if (!SyncLoggingMemory())
        return false;
    return Request<vqxs_device_db_copy_function>(false, vqxw::IDS_DEVICE_REQ_DB_COPY) == 1;
}

bool CDeviceClimate::OpenLoggedSeries(int kind, const std::vector<const char *> &names)
{
    std::vector<std::string> series;
    const QString site = site_ != nullptr ? site_->GetName() : QString();
    for (const char *n : names)
        series.push_back(
            QStringLiteral("%1/%2/%3").arg(site, GetName(), QString::fromUtf8(n)).toStdString());
    // Starts at -1, the value for the server's data; image bytes are handed on only for a size
    // above 0.
    int size = -1;
    QByteArray image;
    if (!ReadLoggingMemory(&size, &image))
        return false;
    // The pointers are taken in a second pass, once series is complete: a push_back that
    // reallocates moves the strings and could leave earlier c_str() pointers dangling. Both
    // vectors must live until OpenLogData returns.
    std::vector<const char *> list;
    for (const std::string &s : series)
        list.push_back(s.c_str());
    // The null closes the list. With no names the list would hold just this null, and a null
    // pointer is passed instead.
    list.push_back(nullptr);
    return OpenLogData(size, size > 0 ? image.constData() : nullptr, kind,
                       series.empty() ? nullptr : list.data(), 7);
}

// The return value tells whether the command belongs here, not whether it worked; success is in
// *result. The popup sets 1 whatever show_group_menu returns.
bool CDeviceClimate::ExecuteLogCommand(int command, int variant, int *result)
{
    switch (command) {
    case DEVICE_CMD_READ_LOG: *result = SyncLoggingMemory() ? 1 : 0; return true;
    case DEVICE_CMD_GRAPH_24H:
    case DEVICE_CMD_REPORT_24H:
        if (variant == -1) {
            show_group_menu(*this, command);
            *result = 1;
        } else {
            *result = OpenLoggedData(command == DEVICE_CMD_GRAPH_24H ? 1 : 2, variant) ? 1 : 0;
        }
        return true;
    default: return false;
    }
}

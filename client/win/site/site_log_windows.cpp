// The site-wide windows on the logged data: the site's logged-data document, the alarm-and-event
// log and the camera pictures, opened through the templates of the menus' document registry;
// the open document that shows an info pack.
#include <QWidget>

#include <cstring>

#include "client/site_exchange.h"
#include "common/log.h"
#include "controls/app_warning.h"
#include "logdata/log_document.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/site_string_ids.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Log source name passed to sys_log_print with the notice that a window has no template.
const char kSiteWindowsLog[] = "site";
// The sub-type of the site's alarm warning that a new alarm was detected.
constexpr int kNewAlarmWarning = 1;

} // namespace

// Gate that the logged-data windows below pass before they open. It returns null when the server
// is in maintenance, when no cache is open, or when no template matches the view class. A non-null
// result can only come from a non-null registry, so callers may use *docs without a check once
// they have a template.
vqxw::doc_template *CSite::LogDataTemplate(const char *view_class, bool report_missing,
                                           vqxw::doc_template_registry **docs)
{
    QWidget *parent = main_window();
    // Maintenance is tested first and its message ignores report_missing. A site without a host
    // counts as not rotating, so the box is shown; while views rotate, the window is refused
    // silently, because a modal box would hold up the rotation.
    if (MaintenanceRunning()) {
        if (host_ == nullptr || !host_->IsRotating())
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return nullptr;
    }
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&exchange());
    // An exchange that is no table_exchange has no cache to show and is treated like a cache that
    // is not open.
    if (tables == nullptr || !vqxc_site_cache_is_open(&tables->data())) {
        if (report_missing)
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_NO_CACHE_YET), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return nullptr;
    }
    *docs = menu_ != nullptr ? menu_->Documents() : nullptr;
    // Without a menu the registry is null, and so is the template; the caller then gets null and
    // only the log tells why, with no message box.
    vqxw::doc_template *tpl =
        *docs != nullptr ? (*docs)->find_template(QString::fromLatin1(view_class)) : nullptr;
    if (tpl == nullptr)
        sys_log_print(nullptr, SYS_LOG_NOTICE, kSiteWindowsLog, "no %s window for site %u",
                      view_class, GetId());
    return tpl;
}

vqxw::document *CSite::OpenLogData(int *created, bool report_missing)
{
    if (created != nullptr)
        *created = 0;
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate("CViewLogData", report_missing, &docs);
    if (tpl == nullptr)
        return nullptr;
    // The colon ends the number, so the prefix of site 1, "1:", does not match a document of site
    // 12, whose path begins with "12:".
    const QString path = QStringLiteral("%1:").arg(GetId());
    for (vqxw::document *doc : tpl->documents()) {
        // A document that has no views left is passed over, since activating it would bring
        // nothing to the front.
        if (doc->path_name().startsWith(path) && !doc->views().empty()) {
            SiteActivateDocument(doc);
            return doc;
        }
    }
    vqxw::document *doc = docs->open_document(tpl, path);
    // created stays 0 when an open document was activated as well as when opening failed; the
    // returned pointer tells these two apart.
    if (doc != nullptr && created != nullptr)
        *created = 1;
    return doc;
}

vqxw::document *CSite::OpenAlarmEventLog(bool report_missing)
{
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate("CViewLogDataAlarmEvent", report_missing, &docs);
    // No search for an open document comes first, unlike in OpenLogData: each call asks the
    // registry to open one.
    return tpl != nullptr ? docs->open_document(tpl, QStringLiteral("%1:").arg(GetId())) : nullptr;
}

vqxw::document *CSite::OpenCameraImages(bool report_missing)
{
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate("CViewLogDataCameraImage", report_missing, &docs);
    return tpl != nullptr ? docs->open_document(tpl, QStringLiteral("%1:").arg(GetId())) : nullptr;
}

vqxw::document *CSite::OpenActiveAlarms()
{
    // The warning of newly detected alarms has been seen.
    remove_warnings(APP_WARNING_ALARMS, kNewAlarmWarning);
    // LogDataTemplate is not used here, so neither maintenance nor a closed cache keeps this
    // window from opening.
    vqxw::doc_template_registry *docs = menu_ != nullptr ? menu_->Documents() : nullptr;
    if (docs == nullptr)
        return nullptr;
    const QString path = QStringLiteral("%1:").arg(GetId());
    vqxw::doc_template *first = nullptr;
    // Several templates can share this document class, so the search for an open document covers
    // them all; the first match is kept for opening a new one if none is found.
    for (const auto &tpl : docs->templates()) {
        if (tpl->document_class != QLatin1String("CDocActiveAlarms"))
            continue;
        if (first == nullptr)
            first = tpl.get();
        for (vqxw::document *doc : tpl->documents()) {
            if (doc->path_name().startsWith(path) && !doc->views().empty()) {
                SiteActivateDocument(doc);
                return doc;
            }
        }
    }
    return first != nullptr ? docs->open_document(first, path) : nullptr;
}

// Walks every view of every open logged-data document of this site, since one document can hold
// several views and only some may show an info pack. A null name or a missing registry gives null.
CDocLogData *CSite::FindLogDataDocument(const char *view_class, const char *name, uint32_t number)
{
    vqxw::doc_template_registry *docs = menu_ != nullptr ? menu_->Documents() : nullptr;
    if (docs == nullptr || name == nullptr)
        return nullptr;
    for (const auto &tpl : docs->templates()) {
        for (vqxw::document *doc : tpl->documents()) {
            auto *log = dynamic_cast<CDocLogData *>(doc);
            // Documents of other kinds fail the cast, and those of other sites are skipped because
            // table name and pack number alone do not tell sites apart.
            if (log == nullptr || log->GetSite() != this)
                continue;
            for (QWidget *view : log->views()) {
                const CLogDataView *shown = CLogDataView::Of(view);
                log_info_pack_key_t key;
                // The order matters: key is read only after GetInfoPackKey has returned true, and
                // a view that Of does not recognise is dropped before it is used.
                if (shown != nullptr && std::strcmp(shown->LogViewClass(), view_class) == 0 &&
                    shown->GetInfoPackKey(&key) && key.pack == number && key.table == name)
                    return log;
            }
        }
    }
    return nullptr;
}

CDocLogData *CSite::FindInfoPackDocument(const char *name, uint32_t number)
{
    return FindLogDataDocument("CViewLogDataInfoPack", name, number);
}

CDocLogData *CSite::FindMapDocument(const char *name, uint32_t number)
{
    return FindLogDataDocument("CViewLogDataMap", name, number);
}

void CSiteMenuParts::ShowActiveAlarms(CSite &site) { site.OpenActiveAlarms(); }

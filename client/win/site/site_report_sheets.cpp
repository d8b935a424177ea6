// The report templates of a site (site_report_sheets.h).
#include "site/site_report_sheets.h"

#include <mutex>

#include "common/cfg.h"
#include "logdata/log_db_tables.h"
#include "logdata/report_sheet.h"
#include "site/progress_dialog.h"
#include "site/progress_files.h"
#include "site/progress_reports.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_files.h"
#include "site/site_host.h"
#include "site/site_menu.h"
#include "site/var_link.h"
#include "client/site_exchange.h"
#include "db/vqxdb.h"

namespace {

// Serves the report sheet dialogs from one site. Each command gets a progress object of its own
// over parent_, while the logged-data tables are made once and kept. The site and the parent
// widget must outlive this object.
class site_report_sheet_server : public report_sheet_server {
public:
    site_report_sheet_server(CSite &site, QWidget *parent) : site_(site), parent_(parent) {}

    bool ReadConfig(cfg_node_t *out) override
    {
        if (!site_.Config().GetServerConfig(parent_)) return false;
        // Remains a failure until the copy inside the callback has succeeded; the caller then owns
        // a tree apart from the site's.
        int rc = -1;
        const bool cached = site_.Config().WithServerConfig([&](const cfg_node_t *config) { rc = cfg_copy(out, config); });
        return cached && rc == 0;
    }
    void ClearConfigRevision() override { site_.Config().ClearServerConfigRevision(); }
    bool CheckSheetRights(uint32_t id) override { return site_.Config().CheckSheetRights(id); }

    std::vector<device_t> RecentDevices() override
    {
        std::vector<device_t> out;
        CSiteMenu *menu = site_.Menu();
        if (menu == nullptr) return out;
        // Kept over the whole loop, because the device objects belong to the menu and are read in
        // place.
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &entry : menu->Devices()) {
            CSiteMenuDevice *device = entry->device.get();
            // Negative numbers must go before the cast below, which would turn -1 into 4294967295.
            // Number 0 passes here, unlike in the note editor's device list.
            if (device == nullptr || !device->HasLibraryDevice() || device->GetNumber() < 0 ||
                !device->HasRecentData())
                continue;
            out.push_back({static_cast<uint32_t>(device->GetNumber()), device->GetName()});
        }
        return out;
    }

    int GetSheet(uint32_t id, cfg_node_t *tree) override
    {
        CSiteProgress progress(&site_, parent_);
        return progress.Reports().GetSheetReport(id, tree);
    }
    int SetSheet(const char *text) override
    {
        CSiteProgress progress(&site_, parent_);
        return progress.Reports().SetSheet(text);
    }
    int DeleteSheet(uint32_t id) override
    {
        CSiteProgress progress(&site_, parent_);
        return progress.Reports().DeleteSheet(id);
    }
    int ListImages(std::vector<std::string> *out) override
    {
        CSiteProgress progress(&site_, parent_);
        return progress.Files().ListImages(out);
    }

    // The file is written beside the chosen one and put in its place only when complete.
    report_result_t MakeReport(const char *sheet, const QString &path) override
    {
        int code = 0;
        // The callback uses this copy, so the text stays valid for as long as the file is being
        // written.
        const std::string definition = sheet;
        switch (SiteWriteFileWhole(
            path.toStdString(),
            [&](int fd) {
                CSiteProgress progress(&site_, parent_);
                // The PDF goes to the descriptor handed in, not to path, which is how the chosen
                // file stays untouched until the report is complete.
                return progress.Reports().GetReport(definition.c_str(), fd);
            },
            &code)) {
        case SITE_FILE_WRITTEN:
            return REPORT_WRITTEN;
        case SITE_FILE_NO_TEMP:
            return REPORT_NO_FILE;
        case SITE_FILE_WRITE_FAILED:
            return REPORT_FAILED;
        case SITE_FILE_NOT_REPLACED:
            break;
        }
        // The report was written in full but could not take the place of the chosen file.
        return REPORT_NOT_CLOSED;
    }
    QString ChooseSaveFile(QWidget *parent, const QString &proposed) override
    {
        return SiteChooseSaveFile(parent, QStringLiteral("PDF file (*.pdf)"), QStringLiteral("pdf"), proposed);
    }
    // The result is dropped, since SiteOpenSavedFile itself tells the user when nothing opens the
    // file.
    void OpenFile(QWidget *parent, const QString &path) override { SiteOpenSavedFile(parent, path); }

    QString DisplayName(const std::string &full_name) override
    {
        std::string out;
        GetFullVarDisplayName(full_name.c_str(), out, true, false);
        return QString::fromStdString(out);
    }

    CLogDataTables *Tables() override
    {
        // Made at the first call that finds the site's cache open. A failed attempt stores
        // nothing, so a later call tries again; after a success the same object is returned each
        // time.
        if (!tables_) {
            auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
            // Both an exchange of another class and a closed cache give null, so callers must be
            // ready for no tables.
            if (exchange == nullptr || !vqxc_site_cache_is_open(&exchange->data())) return nullptr;
            // Holds a pointer into the exchange's cache and does not own it, so the exchange must
            // outlive the tables.
            tables_ = std::make_unique<CLogDataTablesOfDb>(&exchange->data().cache);
            CSite *site = &site_;
            tables_->can_read = [site](const std::string &name) {
                return site->CheckTableRights(2, name.c_str());
            };
            // Capturing this is sound because tables_ is a member and is destroyed with the
            // object.
            tables_->display_name = [this](const std::string &name) { return DisplayName(name); };
        }
        // Lent to the caller; this object remains the owner.
        return tables_.get();
    }
    void ShowError() override { site_.ShowError(QString()); }
    void ShowHelp(QWidget *, unsigned topic) override { site_.ShowHelp(topic); }

private:
    CSite &site_;
    QWidget *parent_;
    std::unique_ptr<CLogDataTablesOfDb> tables_;
};

} // namespace

std::unique_ptr<report_sheet_server> SiteReportSheetServer(CSite &site, QWidget *parent)
{
    return std::make_unique<site_report_sheet_server>(site, parent);
}

bool SiteShowReportSheets(CSite &site, QWidget *parent)
{
    site_report_sheet_server server(site, parent);
    return SheetRunTemplates(server, parent);
}

bool SiteShowInfoPackSheet(CSite &site, QWidget *parent, const std::string &table, uint32_t pack)
{
    // The server's sheet of the pack (command 56) fills a fresh tree, shown in the sheet dialog.
    cfg_node_t tree;
    // Comes before the command, so that both the error path and the normal one can destroy the
    // tree.
    cfg_init(&tree);
    int rc = 0;
    {
        // This scope ends the progress before the error or the sheet dialog is shown.
        CSiteProgress progress(&site, parent);
        rc = progress.Reports().GetFile(pack, table.c_str(), &tree);
    }
    if (rc != 0) {
        site.ShowError(QString());
        cfg_destroy(&tree);
        return false;
    }
    {
        // The dialog works on the tree through a pointer, so this scope destroys the dialog, then
        // its server, before the tree is released below.
        site_report_sheet_server server(site, parent);
        CDialogSheet dialog(server, &tree, true, parent);
        dialog.DoModal();
    }
    cfg_destroy(&tree);
    // True means that the sheet was fetched and shown; how the user closed the dialog does not
    // matter.
    return true;
}

// The start-up registration of the folder (ui/registration.h): the templates of the site's
// monitoring windows (a variable, the variables, the active alarms, the system report). Their
// views and factories come with those windows.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/connect.h"
#include "logdata/log_file_info.h"
#include "site/site_config.h"
#include "site/site_files.h"
#include "site/site_logdata_host.h"
#include "site/site_note_editor.h"
#include "site/site_reports.h"
#include "site/site_report_sheets.h"
#include "site/site_string_ids.h"
#include "site/var_link.h"
#include "site/view_vars.h"
#include "sitedlg/site_info_dialog.h"
#include "sitedlg/relay_dialogs.h"
#include "sitedlg/view_system_report.h"
#include "srvcfg/config_site_link.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"
#include "controls/child_frame.h"
#include "logdata/logdata_host.h"
#include "logdata/view_info_pack.h"
#include "site/site_documents.h"

#include <QMdiArea>

namespace {

// {row, resource, document class, view class, subsystem, help context}
const vqxw::template_row_t site_template_rows[] = {
    {12, 147, "CDocVar", "CViewVar", 19, 147},
    {13, 147, "CDocVars", "CViewVars", 19},
    {16, 245, "CDocActiveAlarms", "CViewActiveAlarms", 19, 245},
    {17, 813, "CDocSystemReport", "CViewSystemReport", 19, 813},
};

// The system report window: its document, the view over the application's warning helper, its
// frame in the MDI area (restored when activated, at its saved placement), and the view as the
// current one while it lives.
void site_system_report_factories(vqxw::doc_template_registry &templates)
{
    vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewSystemReport::kViewClass));
    if (tpl == nullptr) return;
    tpl->make_document = [] { return std::make_unique<CDocSystemReport>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        return new CViewSystemReport(doc, SystemReportHelper());
    };
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        CChildFrame *frame = LogDataChildFrame(view);
        if (frame == nullptr) return nullptr;
        frame->SetRestoreOnActivate(true);
        frame->SetMinTrackSize(CViewSystemReport::kMinWidth, CViewSystemReport::kMinHeight);
        if (auto *report = qobject_cast<CViewSystemReport *>(view)) {
            if (const auto restore = LogDataPaneHost().restore_placement) restore(report);
            report->OnInitialUpdate();
            LogDataSetCurrentView(report);
            QObject::connect(report, &QObject::destroyed, [report] { LogDataSetCurrentView(nullptr, report); });
        }
        return frame;
    };
}

} // namespace

VQXW_FOLDER_REGISTRATION(site)
{
    vqxw::add_strings("site", vqxw::site_strings());
    vqxw::add_template_rows(site_template_rows);
    // The change of a stored comment: the logged-data viewer's comment editor.
    site_modify_comment_dialog.set([](QWidget *parent, CSite &site, site_comment_form_t &form) {
        CDialogLogCommentModify dialog(parent);
        std::string shown;
        GetVarDisplayName(&site, form.target.toUtf8().constData(), shown, true, false);
        dialog.m_table = QString::fromStdString(shown);
        dialog.m_text = form.text;
        if (dialog.DoModal() != vqxw::IDOK) return false;
        form.text = dialog.m_text;
        form.remove = dialog.m_delete;
        return true;
    });
    SiteSetLogDataHost();
    // The server information dialog over the site's form of the moment.
    site_info_dialog.set([](QWidget *parent, const site_info_form_t &form) {
        CDialogSiteInfo dialog(parent);
        dialog.m_address = form.address;
        dialog.m_name = form.name;
        dialog.m_not_connected = vqxw::load_string(vqxw::IDS_SITEMENU_NOT_CONNECTED);
        dialog.m_in_process = form.hide_counters;
        dialog.m_certificate =
            form.has_certificate ? form.certificate_status : QStringLiteral("-");
        dialog.m_has_certificate = form.has_certificate;
        dialog.m_cert = {form.certificate_status, form.certificate_sha1, form.certificate_sha256,
                         form.certificate_issuer,  form.certificate_subject, form.certificate};
        if (form.connected) {
            dialog.m_user = form.login;
            dialog.m_rights = form.rights;
            dialog.m_server = form.server;
            dialog.m_system = form.system;
            dialog.m_computer = form.computer;
            dialog.m_connection_time = form.connection_time;
            dialog.m_sent = form.sent;
            dialog.m_received = form.received;
        }
        dialog.DoModal();
    });
    // The relay address of the server page and the archive files the user copies.
    srvcfg_proxy_add_dialog.set([](QWidget *parent, QString *address) {
        CDialogProxyAdd dialog(parent);
        if (dialog.DoModal() != vqxw::IDOK) return false;
        *address = dialog.m_address;
        return true;
    });
    // The connection page's relay list: read from the relay (each of a comma-separated list in
    // turn, the first that answers), then shown.
    srvcfg_proxy_list_read.set([](const std::string &relays, std::string *text) {
        int rc = VQXC_E_OPEN;
        size_t from = 0;
        for (int guard = 0; guard < 64 && from <= relays.size(); ++guard) {
            const size_t comma = std::min(relays.find(',', from), relays.size());
            std::string relay = relays.substr(from, comma - from);
            from = comma + 1;
            relay.erase(0, relay.find_first_not_of(' '));
            relay.erase(relay.find_last_not_of(' ') + 1);
            if (relay.empty()) continue;
            char *list = nullptr;
            rc = vqxc_proxy_list(relay.c_str(), &list);
            if (rc == 0) {
                *text = list != nullptr ? list : "";
                free(list);
                return 0;
            }
        }
        return rc;
    });
    srvcfg_proxy_site_list_dialog.set([](QWidget *parent, const std::string &text) {
        CDialogProxySiteList dialog(text, parent);
        dialog.DoModal();
    });
    site_archive_copy_dialog.set([](QWidget *parent, CSite &, std::vector<vqxc_archive_file_t> &files) {
        CDialogSiteArchiveCopy dialog(files, parent);
        return dialog.DoModal() == vqxw::IDOK;
    });
    // The note editor's window over its document.
    vqxw::add_template_factories(SiteSetNoteEditorTemplate);
    // The report templates: their list, each template's sheet and its PDF.
    site_report_templates_dialog.set([](QWidget *parent, CSite &site) { return SiteShowReportSheets(site, parent); });
    // The system report window's factories (its row is above).
    vqxw::add_template_factories(site_system_report_factories);
    // The views of one variable and of all variables.
    vqxw::add_template_factories(SiteSetVarTemplates);
    // The server's log messages and the disconnection notice.
    SiteSetServerDialogs();
    // The server's PDF report of an info pack: its sheet (command 56) in the sheet dialog.
    logdata_info_pack_sheet.set([](QWidget *parent, CSite &site, const std::string &table, uint32_t pack) {
        return SiteShowInfoPackSheet(site, parent, table, pack);
    });
}

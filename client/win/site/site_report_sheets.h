// The report templates of a site: the template list and dialog (logdata/report_sheet.h) run
// over the site, its cached server configuration, its commands and its cache. The site menu's
// "Raporty PDF" and the panel reach them through site_report_templates_dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CSite;
class QWidget;
class report_sheet_server;

// The site's side of the template dialogs.
std::unique_ptr<report_sheet_server> SiteReportSheetServer(CSite &site, QWidget *parent);
// The template list of the site: true when the templates changed.
bool SiteShowReportSheets(CSite &site, QWidget *parent);
// The server's report sheet of an info pack (the pack of that id in that info-pack table) in
// the sheet dialog; false after the site's error box.
bool SiteShowInfoPackSheet(CSite &site, QWidget *parent, const std::string &table, uint32_t pack);

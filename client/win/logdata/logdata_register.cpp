// The start-up registration of the folder (ui/registration.h): the templates of the logged-data
// windows (the data file's and the cache's browser, graph, reports, histogram, map, info packs,
// alarm events, notes and the note editor), the factories of the browsers, of the alarm events
// pane, the histogram, the graph pane and the map pane with their tool bars and the graph's
// settings dialogs (the other panes' come with the panes), and the data-file information
// dialog the browser's "Informacje" opens.
#include "logdata/log_document.h"
#include "controls/controls_command_ids.h"
#include "logdata/log_export_dialog.h"
#include "logdata/log_file_info.h"
#include "logdata/log_graph_dialog.h"
#include "logdata/log_info_pack_dialog.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_alarm_events.h"
#include "logdata/view_camera_image.h"
#include "logdata/view_info_pack.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_histogram.h"
#include "logdata/view_log_map.h"
#include "logdata/view_log_graph.h"
#include "logdata/view_log_notes.h"
#include "logdata/view_report_event.h"
#include "logdata/view_report_var.h"
#include "ui/message_box.h"
#include "ui/registration.h"
#include "ui/resources.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

namespace {

// {row, resource, document class, view class, subsystem, help context}
const vqxw::template_row_t logdata_template_rows[] = {
    {1, 668, "CDocLogDataFDB", "CViewLogData", 18, 212},
    {2, 212, "CDocLogDataCache", "CViewLogData", 18, 212},
    {3, 153, "CDocLogDataCache", "CViewLogDataGraph", 18, 153},
    {4, 146, "CDocLogDataCache", "CViewLogDataReportVar", 18, 146},
    {5, 146, "CDocLogDataCache", "CViewLogDataReportEvent", 18, 146},
    {6, 146, "CDocLogDataCache", "CViewLogDataAlarmEvent", 18},
    {7, 3513, "CDocLogDataCache", "CViewLogDataCameraImage", 18, 3513},
    {8, 434, "CDocLogDataCache", "CViewLogDataHistogram", 18, 434},
    {9, 3508, "CDocLogDataCache", "CViewLogDataMap", 18, 3508},
    {10, 3506, "CDocLogDataCache", "CViewLogDataInfoPack", 18, 3506},
    {11, 3515, "CDocLogDataCache", "CViewLogDataNote", 18},
    {18, 225, "CDocNoteEditor", "CViewNoteEditor", 18},
};

} // namespace

VQXW_FOLDER_REGISTRATION(logdata)
{
    vqxw::add_strings("logdata", vqxw::logdata_strings());
    vqxw::add_command_ids("logdata", vqxw::logdata_command_ids);
    vqxw::add_template_rows(logdata_template_rows);
    // The browser of a data file and of a cache.
    vqxw::add_template_factories(LogDataSetBrowserTemplates);
    // The alarm events pane and its tool bar.
    vqxw::add_template_factories(LogDataSetAlarmEventTemplate);
    vqxw::register_tool_bar(CViewLogDataAlarmEvent::kToolBar,
                            {vqxw::ID_EDIT_COPY, vqxw::ID_FILE_EXPORT, vqxw::ID_LOG_EXPORT_SELECTED, 0,
                             vqxw::ID_FILE_PRINT, vqxw::ID_FILE_PRINT_PREVIEW});
    // ---- The histogram ----
    vqxw::register_tool_bar(CViewLogDataHistogram::kToolBar,
                            {vqxw::ID_HISTOGRAM_X_DATA, vqxw::ID_HISTOGRAM_X_FULL, 0,
                             vqxw::ID_HISTOGRAM_Y_DATA, vqxw::ID_HISTOGRAM_Y_FULL, 0,
                             vqxw::ID_HISTOGRAM_Y_TIME, vqxw::ID_HISTOGRAM_Y_PERCENT, 0,
                             vqxw::ID_HISTOGRAM_LABELS, vqxw::ID_HISTOGRAM_NO_LABELS});
    vqxw::add_template_factories(LogDataSetHistogramTemplate);
    // The graph pane: its template's factories and the document's opener, which needs the
    // settings step (logdata_graph_settings_dialog) before it can open a chart.
    vqxw::add_template_factories(LogDataSetGraphTemplates);
    LogDataSetPaneOpener(CViewLogDataGraph::kViewClass, LogDataOpenGraphPane);
    LogDataSetPaneReady(CViewLogDataGraph::kViewClass, [] { return logdata_graph_settings_dialog.available(); });
    // Its settings dialog, before a new chart and as the chart's "Ustawienia".
    logdata_graph_settings_dialog.set([](QWidget *parent, CDocLogData &doc, const log_pane_request_t &request,
                                         CGraphModel &chart) {
        return LogDataGraphOpenSettings(parent, doc.GetSite(), doc.GetDatabase(), request.series, chart);
    });
    logdata_graph_config_dialog.set(LogDataGraphConfigure);
    logdata_file_info_dialog.set([](QWidget *parent, const uint8_t *record) {
        DataFileInfo info;
        if (!DataFileInfoFromBytes(std::span<const uint8_t>(record, VQXDB_FILE_INFO_SIZE), &info)) return;
        CDialogLogDataInfo dialog(parent);
        dialog.m_info = &info;
        dialog.DoModal();
    });
    // The password of a protected data file (opening it, appending to it).
    logdata_password_dialog.set(LogDataAskPassword);
    // The notes view and its tool bar.
    vqxw::add_template_factories(LogDataSetNoteTemplate);
    vqxw::register_tool_bar(CViewLogDataNote::kToolBar,
                            {vqxw::ID_NOTES_ADD, vqxw::ID_NOTES_EDIT, 0, vqxw::ID_NOTES_EXPORT,
                             vqxw::ID_NOTES_EXPORT_PDF, vqxw::ID_FILE_PRINT});
    // The event report with its tool bar.
    vqxw::add_template_factories(LogDataSetReportEventTemplate);
    vqxw::register_tool_bar(CViewLogDataReportEvent::kToolBar,
                            {vqxw::ID_EVREP_TIME_RANGE, vqxw::ID_EVREP_KEY_FILTER, 0, vqxw::ID_FILE_EXPORT,
                             vqxw::ID_EDIT_COPY, vqxw::ID_FILE_PRINT, 0, vqxw::ID_TABLE_FILTER});
    // ---- The variable report: its tool bar, its template's factories and the report opener ----
    vqxw::register_tool_bar(CViewLogDataReportVar::kToolBar,
                            {vqxw::ID_LOG_REPORT_SETTINGS, 0, vqxw::ID_FILE_EXPORT, vqxw::ID_EDIT_COPY, 0,
                             vqxw::ID_LOG_REPORT_DELETE_COMMENT, 0, vqxw::ID_FILE_PRINT});
    vqxw::add_template_factories(LogDataSetReportVarTemplate);
    // ---- The camera pictures pane: its tool bar, its template's factories and its openers ----
    vqxw::register_tool_bar(CViewLogDataCameraImage::kToolBar,
                            {vqxw::ID_CAMERA_SETTINGS, 0, vqxw::ID_CAMERA_KEEP_PROPORTIONS});
    vqxw::add_template_factories(LogDataSetCameraImageTemplate);
    // ---- The info-pack view: its tool bar, its template's factories and the document's opener ----
    vqxw::register_tool_bar(CViewLogDataInfoPack::kToolBar,
                            {CViewLogDataInfoPack::kCmdSettings, 0, CViewLogDataInfoPack::kCmdShowMap,
                             CViewLogDataInfoPack::kCmdShowGraph, 0, CViewLogDataInfoPack::kCmdExport,
                             CViewLogDataInfoPack::kCmdPdf});
    vqxw::add_template_factories(LogDataSetInfoPackTemplate);
    // ---- The map pane: its tool bar, its template's factories and the map opener ----
    vqxw::register_tool_bar(CViewLogDataMap::kToolBar,
                            {vqxw::ID_MAP_SETTINGS, vqxw::ID_MAP_LEGEND, vqxw::ID_MAP_STATISTICS, 0,
                             vqxw::ID_MAP_GRAPH, vqxw::ID_MAP_REPORT});
    vqxw::add_template_factories(LogDataSetMapTemplate);
    // A map of an info pack chooses its pack in the info-pack dialog (the map takes the range
    // from the pack itself).
    logdata_map_info_pack_dialog.set([](QWidget *parent, CDocLogData &doc, const std::string &table, uint32_t &pack,
                                        int32_t &, int32_t &, int32_t &) {
        CDialogLogDataInfoPackSettings dialog(parent);
        dialog.m_site = doc.GetSite();
        dialog.m_database = doc.GetDatabase();
        dialog.m_table = table;
        dialog.m_pack = pack;
        if (dialog.DoModal() != vqxw::IDOK) return false;
        pack = dialog.m_pack;
        return true;
    });
}

// CViewLogDataInfoPack: one info pack of a logged-data document as a report (info_pack_report.h)
// in a two-column tree of names and values: its summary, loggers and inputs, further entries
// and the recorded history of its input channels. Tool bar 234: the selection dialog of another
// pack ("Ustawienia raportu"), the pack's map and graph, the export of the same report to a CSV
// or TXT file and the server's PDF report of the pack. The view-profile record of kind 13 saves
// and restores it.
//
// A load reads the pack and its entities on the worker of the site's progress dialog (the
// worker touches no widget); the user-interface thread brings the cache up to date around it
// and builds the report into the control. The export writes a temporary file beside the chosen
// one and renames it once every byte is written; a failed export leaves nothing behind.
//
// LogDataSetInfoPackTemplate gives the template "CViewLogDataInfoPack" its factories and the
// document's info-pack opener its body: a pack given opens at once, without one the selection
// dialog chooses it first.
//
// Threads: the user-interface thread (the load's worker: see above).
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/profile_view.h"
#include "logdata/info_pack_report.h"
#include "logdata/log_document.h"
#include "logdata/logdata_command_ids.h"
#include "ui/message.h"
#include "ui/slot.h"

class CReportCtrl;
class CViewFrame;
namespace vqxw {
class doc_template_registry;
}

// The server's report-sheet configuration of a pack (command 56) shown in the report-sheet
// dialog; false while nobody gave it (the PDF command is then disabled).
extern vqxw::slot<bool(QWidget *parent, CSite &site, const std::string &table, uint32_t pack)>
    logdata_info_pack_sheet;

class CViewLogDataInfoPack : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataInfoPack";
    static constexpr unsigned kToolBar = 234;
    static constexpr unsigned kReportId = 1700;
    static constexpr unsigned kCmdSettings = vqxw::ID_LOG_REPORT_SETTINGS;
    static constexpr unsigned kCmdShowMap = vqxw::ID_INFOPACK_SHOW_MAP;
    static constexpr unsigned kCmdShowGraph = vqxw::ID_INFOPACK_SHOW_GRAPH;
    static constexpr unsigned kCmdExport = 32885;
    static constexpr unsigned kCmdPdf = vqxw::ID_INFOPACK_PDF;
    static constexpr int kNameWidth = 450;
    static constexpr int kMinValueWidth = 200;

    explicit CViewLogDataInfoPack(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataInfoPack() override;

    // The export's file (unset: the save dialog); empty: cancelled.
    std::function<QString()> exportPath;
    // The clock of an open pack's history (unset: the system's).
    std::function<int64_t()> clock;

    // The frame's status line, tool bar and title, the report control, a profile record of kind
    // 13 being applied, the first load.
    void OnInitialUpdate();
    // The pack reference the first load takes (the opener's).
    void SetKey(const log_info_pack_key_t &key) { key_ = key; }
    // Takes the pack reference and loads it; false when the load failed (after its boxes).
    bool LoadPack(const log_info_pack_key_t &key);
    // With the load's progress set: the percent (and the text) shown; nonzero once cancelled.
    int ReportProgress(int percent, const QString &text);
    // The report of the pack shown (types 1, 2, 3) into out.
    bool FormatReport(info_pack_output &out);

    void OnSettings();
    void OnShowMap();
    void OnShowGraph();
    // The export: the file chosen, then ExportTo. 0, or the message shown.
    int OnExport();
    int ExportTo(const QString &path);
    void OnPdf();
    bool CanMakePdf() const;

    void CaptureViewState(CProfileView::ProfileWnd &record) const;

    const log_info_pack_key_t &Key() const { return key_; }
    const std::vector<info_pack_t> &Packs() const { return packs_; }
    const std::vector<info_pack_entity_t> &Entities() const { return entities_; }
    CReportCtrl &Report() const { return *report_; }
    const QString &StatusText() const { return status_; }
    // The rows of the control as "caption\tvalue", indented by two blanks per level.
    QStringList ReportLines() const;

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *key) const override;
    CDocLogData &Document() const { return doc_; }

protected:
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool Load();
    bool ShowPack();
    void SetStatus(const QString &text);
    info_pack_report_env ReportEnv();
    int64_t Now() const;

    CDocLogData &doc_;
    CViewFrame *frame_ = nullptr;
    CReportCtrl *report_;
    log_info_pack_key_t key_;
    std::vector<info_pack_t> packs_;
    std::vector<info_pack_entity_t> entities_;
    std::function<int(int percent)> progress_;
    QString status_;
    bool initialised_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void LogDataSetInfoPackTemplate(vqxw::doc_template_registry &templates);

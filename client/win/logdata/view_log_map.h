// CViewLogDataMap: the map pane of the logged-data viewer. One CMapCtrl (controls/map_ctrl.h)
// fills the pane; the pane gives it the document's site and database (through
// CLogDataMapSource), the client's data directory for its tiles, the settings dialogs and the
// progress dialog of its reloads, makes its frame's status line and tool bar 235 ("Ustawienia",
// "Informacje", "Min/Max/Śr", and in info-pack mode "Wykres" and "Raport"), sets the title
// "<document> - mapa", and saves its state into a view profile (kind 12) and takes it back when
// a profile opens it. The settings command runs the map settings dialog, or in info-pack mode
// the info-pack settings dialog (logdata_map_info_pack_dialog).
//
// The pane opens from the document (CDocLogData::OpenMap: the map settings dialog first;
// CDocLogData::OpenInfoPackMap: one info pack, an open map of the same pack activated instead)
// and from the site's window list (CSiteLogData::OpenLogDataMap and the view profiles) through
// the template "CViewLogDataMap" whose factories LogDataSetMapTemplate gives. A map needs tiles:
// without them (the application's check, logdata_pane_host_t::check_map) nothing opens.
//
// User-interface thread only; the control's workers post to it.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "controls/map_ctrl.h"
#include "controls/profile_view.h"
#include "logdata/log_document.h"
#include "logdata/map_source.h"
#include "ui/message.h"
#include "ui/slot.h"

class QStatusBar;
class QToolBar;
class CViewFrame;
namespace vqxw {
class doc_template_registry;
}

// The info-pack settings dialog of a map: the document, the pack table, in and out the pack
// (0: none chosen yet), the span kind, from and to; true on OK. The folder's registration sets
// the info-pack dialog; empty, the map of an info pack opens only with its pack given, and its
// settings command in info-pack mode does nothing.
extern vqxw::slot<bool(QWidget *parent, CDocLogData &doc, const std::string &table, uint32_t &pack,
                       int32_t &span, int32_t &from, int32_t &to)>
    logdata_map_info_pack_dialog;

class CViewLogDataMap : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataMap";
    static constexpr unsigned kToolBar = 235;

    explicit CViewLogDataMap(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataMap() override;

    // After the view is in its frame: status line, tool bar (nothing more without one), title,
    // the frame's saved placement, the control over the client area with the document's site
    // and database, the saved state of a view profile being applied, the first reload, the
    // current view.
    void OnInitialUpdate();

    // The control (made at once, so that the opener can fill it before the first update).
    CMapCtrl &Map() const { return *map_; }
    CDocLogData &Document() const { return doc_; }
    QToolBar *ToolBar() const { return tool_bar_; }

    // Info-pack mode for the pack: range and span cleared (the pack gives them), the pack kept;
    // ShowInfoPack then reloads.
    void SetInfoPack(const log_info_pack_key_t &key);
    void ShowInfoPack(const log_info_pack_key_t &key);

    // The tool bar's commands.
    void OnSettings();
    void OnToggleLegend();
    void OnToggleStatistics();
    void OnPackGraph();
    void OnPackReport();
    bool InInfoPackMode() const { return map_->m_infoPackMode != 0; }

    // The pane's state into a view-profile record (message 1031): kind 12; without a site or
    // database only the kind.
    void SaveState(CProfileView::ProfileWnd &record) const;
    // A record of kind 12 into the control before its first reload: the legend flags, range,
    // span kind, profile, info-pack mode and pack, the range of the span kind recomputed, the
    // series the user may read (a missing table gets its cache request but no series), the
    // site's cache brought up to date and each series' newest time.
    void RestoreViewState(const CProfileView::ProfileWnd &record);

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *key) const override;

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateToolBar();
    void UpdateToolBar();

    CDocLogData &doc_;
    CLogDataMapSource source_;
    CMapCtrl *map_ = nullptr;
    CViewFrame *frame_ = nullptr;
    QStatusBar *status_bar_ = nullptr;
    QToolBar *tool_bar_ = nullptr;
    bool initialised_ = false;
};

// The map's settings dialog over the control (its settings command and a new map): the
// dialog with the document's site and database, a copy of the control's series, its profile
// and, from the pane ("OK"/"Anuluj"), its range and span kind; a new map's dialog gets the
// preselection and the initial span kind (-1: the dialog's choice). On OK the control takes
// the series, range, span kind and profile back (true).
bool LogDataMapSettingsDialog(QWidget *parent, CDocLogData &doc, CMapCtrl &map, bool from_pane,
                              const std::vector<std::string> &preselection, int initial_span);

// The map template's factories and the document's opener body.
void LogDataSetMapTemplate(vqxw::doc_template_registry &templates);

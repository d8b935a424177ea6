// CDialogLogDataGraph (dialog 153, "Konfiguracja wykresu"): the settings of a chart of logged
// data: the series it draws (stored tables of types 2, 15 and 17 and, for a site, the site's
// current variables) with their order and colours, the value axes' ranges, the time range
// (presets 0-14), the time axis' layout, the header and footer, relative time, and the graph
// profiles ("profiles/graph"). The dialog owns its series list (m_series): it changes with every
// select and deselect; the caller copies it after OK, so Cancel leaves the chart's series as
// they were.
//
// Two callers: the document's graph opener (buttons "Pokaż" and "Zamknij", an empty list in) and
// the chart's configuration command (m_configMode: "OK" and "Anuluj", a copy of the chart's list
// in). LogDataGraphSettingsDialog runs it for a document's site and database;
// LogDataGraphConfigure runs it over a chart and applies the result.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/graph_model.h"
#include "logdata/log_graph_profile.h"
#include "logdata/logdata_host.h"
#include "logdata/log_pickers.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataGraph;
}
class CClientConfig;
class CLogDataTables;
class CLogProfileChooser;
class QTreeWidget;
class QTreeWidgetItem;

// A row of the available and the selected list.
struct GraphSeriesChoice {
    std::string name;
    int32_t type = 2;
    uint32_t colour = 0xFFFFFFFFu; // not chosen
    int32_t pos = -1;
    int32_t is_var = 0;
    bool operator==(const GraphSeriesChoice &) const = default;
};

class CDialogLogDataGraph : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 153;
    static constexpr unsigned IDC_AVAILABLE = 1043;
    static constexpr unsigned IDC_SELECTED = 1044;
    static constexpr unsigned IDC_ADD = 1045;
    static constexpr unsigned IDC_REMOVE = 1046;
    static constexpr unsigned IDC_UP = 1047;
    static constexpr unsigned IDC_DOWN = 1048;
    static constexpr unsigned IDC_START_DATE = 1050;
    static constexpr unsigned IDC_PRESET = 1051;
    static constexpr unsigned IDC_END_DATE = 1052;
    static constexpr unsigned IDC_START_TIME = 1053;
    static constexpr unsigned IDC_END_TIME = 1054;
    static constexpr unsigned IDC_PROFILE = 1079;
    static constexpr unsigned IDC_SAVE_PROFILE = 1080;
    static constexpr unsigned IDC_DELETE_PROFILE = 1081;
    static constexpr unsigned IDC_COLOUR = 1082;
    static constexpr unsigned IDC_AXES = 1083;
    static constexpr unsigned IDC_AXIS_RANGE = 1084;
    static constexpr unsigned IDC_DESCRIPTIONS = 1085;
    static constexpr unsigned IDC_MODE_WHOLE = 1426;
    static constexpr unsigned IDC_MODE_LENGTH = 1427;
    static constexpr unsigned IDC_LENGTH = 1428;
    static constexpr unsigned IDC_MODE_STEP = 1429;
    static constexpr unsigned IDC_STEP = 1430;
    static constexpr unsigned IDC_HEADER = 2756;
    static constexpr unsigned IDC_FOOTER = 2758;
    static constexpr unsigned IDC_SHOW_VARIABLES = 2762;
    static constexpr unsigned IDC_SHOW_SECONDS = 2763;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_RANGE = 3606;

    explicit CDialogLogDataGraph(QWidget *parent = nullptr);
    ~CDialogLogDataGraph() override;

    // Set before DoModal (in), read after IDOK (out).
    CSite *m_site = nullptr;                // none for a data file
    vqxdb_t *m_database = nullptr;          // the tables' database
    CLogDataTables *m_tables = nullptr;     // its catalogue, rights, names, errors, cache fill
    CGraphSeriesList m_series;              // in, out
    std::vector<std::string> m_initialNames; // in: names or prefixes ending in "/"
    int m_preset = -1;                      // in, out
    int64_t m_start = -1, m_end = -1;       // in, out
    int32_t m_earliestBound = 0, m_latestBound = 0;
    int m_axisMode = 0;                     // 0 whole range, 1 given length, 2 given step
    int m_axisStep = 60;                    // minutes
    int m_axisLength = 1440;                // minutes
    QString m_header, m_footer;
    bool m_headerPrintOnly = false, m_footerPrintOnly = false;
    graph_logfont m_headerFont{0, "", 0, 0}, m_footerFont{0, "", 0, 0};
    bool m_showSeconds = false;
    bool m_configMode = false;
    QString m_profileName;                  // in, out
    // The site's current variables (the site's by default).
    std::function<std::vector<log_site_variable_t>()> m_siteVariables;
    // The chart background ("options/graph" "bk-color" unless set), the random numbers of the
    // series colours and the clock of the presets (the system's unless set).
    int64_t m_background = -1;
    std::function<uint32_t()> m_random;
    std::function<int64_t()> m_clock;
    // The profiles' configuration (the client's unless set).
    CClientConfig *m_config = nullptr;

    // The operations of the buttons and lists.
    void OnAddSeries();
    void OnRemoveSeries();
    void OnMoveUp();
    void OnMoveDown();
    void OnChangeSeriesColour();
    void OnChangeAxisRange();
    void OnEditDescriptions();
    void LoadProfile();
    void SaveProfile();
    void OnDeleteProfile();
    void OnTimeRangeChanged(int index);
    void OnAxisModeChanged();
    void OnShowCurrentVariables();
    void OnFilterChange(const QString &text);
    void UpdateButtons();

    bool FillAvailableList();
    bool IsCommentSeries(const std::string &name, int32_t type, int32_t is_var);
    void SelectSeries(const std::string &name, int32_t type, int32_t is_var, int32_t pos, uint32_t colour,
                      bool add);
    void DeselectSeries(const std::string &name, int32_t type, int32_t is_var, bool remove);
    void RemoveAllSelected();
    void ChooseSeriesColour(const std::string &name, int32_t type, int32_t is_var);
    void RefreshAxisList();
    void ApplyTimeRangePreset();
    // The rows of the lists as they stand.
    std::vector<GraphSeriesChoice> AvailableRows() const;
    std::vector<GraphSeriesChoice> SelectedRows() const;
    int64_t Earliest() const { return earliest_; }
    int64_t Latest() const { return latest_; }
    // What "Zapisz schemat" stores of the dialog as it stands.
    graph_profile_settings_t ProfileSettings();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    QTreeWidgetItem *MakeRow(const GraphSeriesChoice &choice);
    static GraphSeriesChoice RowChoice(const QTreeWidgetItem *row);
    void PaintRowColour(QTreeWidgetItem *row);
    uint32_t PickColour(const std::string &name, int32_t type, int32_t is_var);
    uint32_t Background() const;
    int64_t Now() const;
    int64_t Picked(bool end) const { return pickers_.Read(end); }
    void SetPicked(bool end, int64_t t) { pickers_.Write(end, t); }
    void EnableAxisEdits();
    void ClearProfileSelection();
    void AddInitialNames();

    std::unique_ptr<Ui::CDialogLogDataGraph> form_;
    LogRangePickers pickers_;
    std::unique_ptr<CLogProfileChooser> profiles_;
    QString filter_;
    int64_t earliest_ = 0, latest_ = 0;
    bool showVariables_ = false;
};

// What the document's opener and the chart's command hand the dialog and take back.
struct log_graph_settings_t {
    std::vector<std::string> initial_names;
    int preset = -1;
    int64_t start = -1, end = -1;
    int32_t earliest_bound = 0, latest_bound = 0;
    int axis_mode = 0, axis_step = 60, axis_length = 1440;
    graph_title header{std::string(), 0, {0, "", 0, 0}};
    graph_title footer{std::string(), 0, {0, "", 0, 0}};
    int32_t show_seconds = 0;
    std::string profile_name;
};

// Runs the dialog over a site's cache or a data file (site null) with settings and series in:
// true on OK with the chosen settings and series back, false (both unchanged) on Cancel. With
// config_mode the buttons read "OK" and "Anuluj", else "Pokaż" and "Zamknij".
bool LogDataGraphSettingsDialog(QWidget *parent, CSite *site, vqxdb_t *database, bool config_mode,
                                log_graph_settings_t &settings, CGraphSeriesList &series);

// The chart's configuration command: the dialog over a copy of the chart's series and settings
// (the chart's time mode as the preset, its data range as the remembered range); on OK the chart
// takes them (series, time mode and range, time axis, header and footer, relative time) and
// reloads. True on OK.
bool LogDataGraphConfigure(QWidget *parent, CGraphModel &chart);

// The chart takes the dialog's result: series, time mode and range, time axis, header and
// footer, relative time (under its drawing lock; the caller stops its workers and reloads).
void LogDataGraphApplySettings(CGraphModel &chart, const log_graph_settings_t &settings,
                               const CGraphSeriesList &series);

// The document's graph opener: the dialog with "Pokaż" and "Zamknij" over the document's site
// and database, the request's series names first chosen; on "Pokaż" the new pane's chart takes
// the result (it loads at its first update). True on "Pokaż".
bool LogDataGraphOpenSettings(QWidget *parent, CSite *site, vqxdb_t *database,
                              const std::vector<std::string> &names, CGraphModel &chart);

// CDialogLogDataReport (dialog 146, "Konfiguracja raportu"): the settings of a report table of
// logged data: the series in column order (the time is always the first column), the time
// range, the seven arrangement options ("Rozmieszczenie danych", log_report_settings.h) and
// the report profiles ("profiles/report").
//
// The caller fills the members before DoModal and reads them after IDOK. Two callers: the
// document's report opener ("Pokaż"/"Zamknij") and the report pane's settings command, which
// sets m_configuration ("OK"/"Anuluj"). The document is read through CLogDataTables: its
// lock, catalogue, rights, display names, error box and cache filler. The caller's selection
// and the other results change only when the dialog ends with OK, after the cache holds the
// chosen range; a cache fill that fails or is cancelled ends the dialog as Cancel with the
// caller's members as they were.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logdata/log_report_settings.h"
#include "logdata/log_vars_dialog.h"
#include "logdata/log_pickers.h"
#include "ui/dialog.h"
#include "ui/slot.h"

namespace Ui {
class CDialogLogDataReport;
}
class CClientConfig;
class CLogDataTables;
class CLogProfileChooser;
class CLogSeriesPicker;
struct log_profile_t;

// The application's help for a dialog of the viewer (its template id). Empty: the dialogs'
// "Pomoc" is disabled.
extern vqxw::slot<void(QWidget *parent, unsigned dialog_id)> logdata_dialog_help;

class CDialogLogDataReport : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 146;
    static constexpr unsigned IDC_PROFILE = 1079;
    static constexpr unsigned IDC_PROFILE_SAVE = 1080;
    static constexpr unsigned IDC_PROFILE_DELETE = 1081;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_AVAILABLE = 1043;
    static constexpr unsigned IDC_SELECTED = 1044;
    static constexpr unsigned IDC_ADD = 1045;
    static constexpr unsigned IDC_REMOVE = 1046;
    static constexpr unsigned IDC_UP = 1047;
    static constexpr unsigned IDC_DOWN = 1048;
    static constexpr unsigned IDC_ALIGN_ENABLE = 2778;
    static constexpr unsigned IDC_ALIGN_MOVE = 2779;
    static constexpr unsigned IDC_ALIGN_FILL = 2780;
    static constexpr unsigned IDC_ALIGN_EQUAL_ENABLE = 2781;
    static constexpr unsigned IDC_ALIGN_EQUAL = 2782;
    static constexpr unsigned IDC_ALIGN_FILL_AVERAGE = 2783;
    static constexpr unsigned IDC_ALIGN_VERTICALLY = 2784;
    static constexpr unsigned IDC_EARLIEST = 1055;
    static constexpr unsigned IDC_LATEST = 1056;
    static constexpr unsigned IDC_PRESET = 1051;
    static constexpr unsigned IDC_START_DATE = 1050;
    static constexpr unsigned IDC_START_TIME = 1053;
    static constexpr unsigned IDC_END_DATE = 1052;
    static constexpr unsigned IDC_END_TIME = 1054;
    static constexpr unsigned IDC_HELP = 9;

    explicit CDialogLogDataReport(QWidget *parent = nullptr);
    ~CDialogLogDataReport() override;

    // In: the document's tables, the site's name ("" for a data file: every profile listed),
    // the client configuration of the profiles (the application's when null), the table names
    // or name prefixes ending in "/" to choose at the start, the configuration mode.
    CLogDataTables *m_tables = nullptr;
    std::string m_site_name;
    CClientConfig *m_config = nullptr;
    std::vector<std::string> m_initial_names;
    bool m_configuration = false;
    // In and out: the series in column order, the preset (-1: the default of the data), the
    // remembered start and end (-1: the earliest, the latest), the current profile name, the
    // arrangement options.
    std::vector<SeriesChoice> *m_selection = nullptr;
    int m_preset = -1;
    int64_t m_start = -1;
    int64_t m_end = -1;
    QString m_profile;
    report_align_t m_align;
    // The clock of the presets and of the profiles' ids (the system's unless a test sets one).
    int64_t (*m_clock)() = nullptr;

    int64_t Earliest() const { return earliest_; }
    int64_t Latest() const { return latest_; }
    // The instant of the start (false) or end (true) picker pair.
    int64_t Picked(bool end) const { return pickers_.Read(end); }

    void LoadProfile();
    void SaveProfile();
    void OnDeleteProfile();
    void ClearProfileSelection();
    void OnTimeRangeChanged(int index);
    void ApplyTimeRangePreset();
    void OnAllowTimeChange();
    void OnNewTimeDivision();
    void OnFillEmptyCells();
    void UpdateRowsByVariables();
    void OnFilterChange(const QString &text);
    // "->" and "<-".
    void OnAddSeries();
    void OnRemoveSeries();
    // Reads and checks the arrangement options (its box shown on a refusal).
    bool ReadAlignOptions(report_align_t *out);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int64_t Now() const;
    bool ReadDataSpan();
    void FillAvailable();
    void SelectInitialNames();
    void SetAlignControls(const report_align_t &align);
    void SetPicked(bool end, int64_t t) { pickers_.Write(end, t); }
    void ShowError(unsigned message);
    log_profile_t ProfileContent();

    std::unique_ptr<Ui::CDialogLogDataReport> form_;
    LogRangePickers pickers_;
    std::unique_ptr<CLogSeriesPicker> picker_;
    std::unique_ptr<CLogProfileChooser> profiles_;
    int preset_ = 0;
    int64_t start_ = 0;
    int64_t end_ = 0;
    int64_t earliest_ = 0;
    int64_t latest_ = 0;
};

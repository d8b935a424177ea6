// CCollectiveControlGraph: the chart of a synoptic screen. The client's time-series chart
// (CGraphCtrl, controls/graph_ctrl.h) placed at the record's rectangle, reading the site's
// logged data through its local cache; series, axes, time window, header and footer come from
// the record (ApplyChartSettings) and go back into it after the chart's configuration dialog
// (StoreChartSettings). The chart refreshes itself: UpdateValue does nothing.
//
// Threads: the user-interface thread; the chart's own workers read the cache.
#pragma once

#include <memory>
#include <string>

#include "controls/graph_ctrl.h"
#include "logdata/log_graph_state.h"
#include "screens/collective_control.h"

class CLogDataGraphSource;

// Gives the record's chart settings to a chart: flags, times and modes, the header and footer
// (their print-only flag and font only with a text), the time range by the mode; the stored
// series in order, each added through the chart's list with its colour and position unless the
// rights refuse it (a variable or table the site does not have is added, so far as the list can
// read it); the ranges of the stored axes the chart has (matched by name); then the reload.
void ApplyChartSettings(const CCollectiveControlType &record, CGraphModel &chart, CSite *site,
                        vqxdb_t *database, const graph_state_rights_t &rights);
// Takes the chart's settings into the record: flags, times and modes, header and footer (text
// cut to 511, face to 31 characters), and the series and axis lists made again from the
// chart's (names cut to 80 characters).
void StoreChartSettings(const CGraphModel &chart, CCollectiveControlType &record);

class CCollectiveControlGraph : public CCollectiveControl {
  public:
    CCollectiveControlGraph();
    ~CCollectiveControlGraph() override;

    // Fails without a site. The chart gets the site and its cache, the record's settings, the
    // legend on and the information line and signature off whatever the record says.
    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    // The chart's configuration dialog; on OK the record takes the chart's settings (only
    // while the chart has a site and a database).
    void Configure() override;
    void UpdateValue() override {}
    bool IsShowingValue(double) override { return false; }

    // The chart (null before CreateControl).
    CGraphCtrl *Chart() const;

  private:
    std::unique_ptr<CLogDataGraphSource> m_source;
};

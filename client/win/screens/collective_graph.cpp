/*
 * Places a time-series chart on a synoptic screen and carries its settings between the control's
 * record and the chart's model. CreateControl builds the window, connects it to the site's data,
 * and has ApplyChartSettings fill the model and reload it; after an accepted dialog, Configure has
 * StoreChartSettings copy the model back. The two functions mirror each other, so a setting
 * handled in one but not in the other is lost on a round trip. The control owns the data source
 * and the chart borrows it, which fixes the order of destruction.
 */
#include "screens/collective_graph.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>

#include "common/convert.h"
#include "logdata/graph_source.h"
#include "logdata/log_graph_dialog.h"
#include "logdata/logdata_host.h"

namespace {

// The chart's window: the chart's painting, a one-pixel border, then the control's frames.
class collective_graph_window : public CGraphCtrl {
  public:
    collective_graph_window(CCollectiveControlGraph *owner, QWidget *parent) : CGraphCtrl(parent), owner_(owner) {}

  protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base call comes first so that the border and frames land on top of the chart. It
        // must also return before the painter below opens, since Qt allows one active painter per
        // widget.
        CGraphCtrl::paintEvent(event);
        QPainter p(this);
        p.setPen(QColor(100, 100, 100));
        p.setBrush(Qt::NoBrush);
        // An outlined rectangle with a one-pixel pen covers one pixel more than its given size, so
        // a 200 by 100 window passes 199 by 99 to keep the right and bottom edges visible.
        p.drawRect(0, 0, width() - 1, height() - 1);
        owner_->DrawFrames(p, width(), height());
    }

  private:
    // Not owned. The control deletes this window in its own destructor, so the pointer holds while
    // the window can paint.
    CCollectiveControlGraph *owner_;
};

void graph_take_title(const char *text, int print_only, int height, const char *face, uint8_t italic, int weight,
                      graph_title &title)
{
    title.text = text;
    // The text is assigned before this test, so an empty one still clears a title the model had
    // before.
    if (title.text.empty()) return;
    title.print_only = print_only;
    title.font.height = height;
    // Clearing the whole array leaves no tail of a longer earlier face name behind the new
    // terminator.
    std::memset(title.font.face, 0, sizeof title.font.face);
    sys_strlcpy(title.font.face, face, sizeof title.font.face);
    title.font.weight = weight;
    title.font.italic = italic;
}

} // namespace

void ApplyChartSettings(const CCollectiveControlType &record, CGraphModel &chart, CSite *site, vqxdb_t *database,
                        const graph_state_rights_t &rights)
{
    const collective_settings_t &s = record.settings;
    chart.m_infoLine = s.show_info;
    chart.m_legend = s.show_legend;
    chart.m_headerFooter = s.show_desc;
    chart.m_minMax = s.show_min_max;
    chart.m_dataStart = static_cast<int32_t>(s.time_min);
    chart.m_dataEnd = static_cast<int32_t>(s.time_max);
    chart.m_fixedSpan = static_cast<int32_t>(s.time_window);
    chart.m_fixedStep = static_cast<int32_t>(s.time_step);
    chart.m_windowKind = s.time_span;
    chart.m_relativeTime = s.show_seconds;

    graph_take_title(s.header_name, s.header_print_only, s.header_font_height, s.header_font_name,
                     s.header_font_italic, s.header_font_weight, chart.m_header);
    graph_take_title(s.footer_name, s.footer_print_only, s.footer_font_height, s.footer_font_name,
                     s.footer_font_italic, s.footer_font_weight, chart.m_footer);

    // The mode, the view start and the spans above have to be in the model before UpdateTimeRange
    // derives the range from them.
    chart.m_timeMode = s.time_mode;
    chart.m_viewStart = static_cast<int32_t>(s.time_scroll_pos);
    chart.UpdateTimeRange();

    for (const auto &e : record.series)
        GraphStateAddSeries(chart, site, database, rights, e->series_name, e->series_type, e->series_is_var != 0,
                            e->series_pos, e->series_color);
    // Axes follow the series because a range can be set only on an axis the chart already has.
    for (const auto &e : record.axes)
        GraphStateSetAxisRange(chart, e->axis_name, e->axis_autorange, e->axis_min, e->axis_max);

    // The request is raised before the attempt and dropped only on success, so after a failed
    // Reload it stays at 1.
    chart.m_reloadRequested = 1;
    if (chart.Reload()) chart.m_reloadRequested = 0;
}

// Overwrites the chart settings and the two lists; the record's other fields, such as its
// rectangle and control_id, stay as they are.
void StoreChartSettings(const CGraphModel &chart, CCollectiveControlType &record)
{
    collective_settings_t &s = record.settings;
    s.show_info = chart.m_infoLine;
    s.show_legend = chart.m_legend;
    s.show_desc = chart.m_headerFooter;
    s.show_min_max = chart.m_minMax;
    s.time_mode = chart.m_timeMode;
    s.time_span = chart.m_windowKind;
    // Reverses the casts made in ApplyChartSettings: a model value of -1 is stored as 4294967295
    // and becomes -1 again on the way in.
    s.time_min = static_cast<uint32_t>(chart.m_dataStart);
    s.time_max = static_cast<uint32_t>(chart.m_dataEnd);
    s.time_scroll_pos = static_cast<uint32_t>(chart.m_viewStart);
    s.time_step = static_cast<uint32_t>(chart.m_fixedStep);
    s.time_window = static_cast<uint32_t>(chart.m_fixedSpan);

    // The font and print-only flag are stored even with an empty text; ApplyChartSettings then
    // leaves them unused.
    ScreenSetText(s.header_name, chart.m_header.text.c_str());
    s.header_font_height = chart.m_header.font.height;
    ScreenSetText(s.header_font_name, chart.m_header.font.face);
    s.header_font_weight = chart.m_header.font.weight;
    s.header_font_italic = chart.m_header.font.italic;
    s.header_print_only = chart.m_header.print_only;
    ScreenSetText(s.footer_name, chart.m_footer.text.c_str());
    s.footer_font_height = chart.m_footer.font.height;
    ScreenSetText(s.footer_font_name, chart.m_footer.font.face);
    s.footer_font_weight = chart.m_footer.font.weight;
    s.footer_font_italic = chart.m_footer.font.italic;
    s.footer_print_only = chart.m_footer.print_only;
    s.show_seconds = chart.m_relativeTime;

    // The old entries are freed and the list follows the chart, so a series the chart does not
    // hold leaves the record here.
    record.series.clear();
    for (const CGraphSeries *g : chart.m_series.Series()) {
        auto e = std::make_unique<collective_series_t>();
        ScreenSetText(e->series_name, g->name.substr(0, kCollectiveListNameMax).c_str());
        e->series_type = g->table_type;
        e->series_is_var = g->variable;
        // The model carries the series colour in owner_data.
        e->series_color = g->owner_data;
        e->series_pos = g->order;
        record.series.push_back(std::move(e));
    }
    record.axes.clear();
    for (const CGraphAxis *a : chart.m_series.Axes()) {
        auto e = std::make_unique<collective_axis_t>();
        ScreenSetText(e->axis_name, a->quantity_name.substr(0, kCollectiveListNameMax).c_str());
        e->axis_autorange = a->auto_range;
        e->axis_min = a->view_min;
        e->axis_max = a->view_max;
        record.axes.push_back(std::move(e));
    }
}

CCollectiveControlGraph::CCollectiveControlGraph() = default;

CCollectiveControlGraph::~CCollectiveControlGraph()
{
    // The chart's workers stop with its window, before the source they read goes.
    delete m_window.data();
}

CGraphCtrl *CCollectiveControlGraph::Chart() const
{
    return dynamic_cast<CGraphCtrl *>(m_window.data());
}

bool CCollectiveControlGraph::CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode,
                                            bool new_control)
{
    (void)screen_name;
    (void)edit_mode;
    (void)new_control;
    CSite *site = GetSite();
    if (site == nullptr) return false;
    auto *chart = new collective_graph_window(this, parent);
    chart->setObjectName(QStringLiteral("collective_graph"));
    chart->setProperty("control_id", m_record.control_id);
    // The record stores edges, not sizes: left 10 and right 210 give a width of 200.
    chart->setGeometry(m_record.left, m_record.top, m_record.right - m_record.left, m_record.bottom - m_record.top);
    SetControlWindow(chart);

    vqxdb_t *database = LogDataSiteCache(site);
    m_source = std::make_unique<CLogDataGraphSource>(site, database);
    // This callback and those below capture the site pointer by value, so the site has to outlive
    // the chart's use of them.
    m_source->variable_value = [site](const std::string &name, std::string &info, uint8_t *cell) {
        return LogDataVariableValue(site, name, info, cell);
    };
    chart->m_site = site;
    chart->m_database = database;
    // A borrowed pointer; m_source must stay in place until the window is deleted.
    chart->m_source = m_source.get();
    chart->m_screenControl = 1;
    chart->site_connected = [site] { return LogDataSiteConnected(site); };
    chart->site_name_source = [site] { return LogDataSiteOwnName(site).toStdString(); };
    chart->mkt_source = [site](double &energy, double &gas) {
        const series_mkt_t mkt = LogDataMktParameters(site);
        energy = mkt.activation_energy;
        gas = mkt.gas_constant;
        return true;
    };

    // These callbacks decide, by variable name or by table type and name, which stored series may
    // enter the chart.
    graph_state_rights_t rights;
    rights.variable = [site](const std::string &name) { return LogDataVariableVisible(site, name.c_str()); };
    rights.table = [site](int32_t type, const std::string &name) {
        return LogDataTableVisible(site, type, name.c_str());
    };
    ApplyChartSettings(m_record, *chart, site, database, rights);
    SetNoValue(0);
    // These lines must follow ApplyChartSettings, which copies the record's own legend and
    // information flags and would undo them.
    chart->m_legend = 1;
    chart->m_infoLine = 0;
    chart->m_signature = 0;
    chart->Invalidate();
    return true;
}

void CCollectiveControlGraph::Configure()
{
    CGraphCtrl *chart = Chart();
    if (chart == nullptr) return;
    // A false return, as from a cancelled dialog, leaves the record untouched.
    if (!LogDataGraphConfigure(chart, *chart)) return;
    if (chart->m_site != nullptr && chart->m_database != nullptr) StoreChartSettings(*chart, m_record);
}

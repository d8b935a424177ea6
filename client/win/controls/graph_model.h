// The graph control's model: the state and settings of the time-series chart (series, alarm
// periods and comments of a CGraphSeriesList drawn against time, one value axis per quantity and
// unit), the time modes and the options of "options/graph", the layout and the drawing of one
// picture onto any drawing surface (screen, printer, recording), and the moves through the
// chart: the horizontal scroll range, zooming the time axis and single value axes, scrolling and
// dragging value axes, the effective mouse mode and the cross-hair. The window over it is
// CGraphCtrl (graph_ctrl.h); everything here is free of widgets, so tests drive it directly.
//
// Colours are the platform's COLORREF values (0x00BBGGRR) as the options and the series keep
// them. Times are 32-bit seconds since 1970 UTC shown in local time.
//
// Threads: the user-interface thread; the drawing lock is held while a picture is drawn and
// while the series' data are re-scaled, each series' lock while its records are walked.
#pragma once

#include <QRgb>

#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/graph_series.h"
#include "controls/worker_retry.h"
#include "ui/draw_surface.h"

class CSite;

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 (or the result
// does not fit 32 bits).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The platform's colour value to the drawing surface's.
QRgb graph_colorref_to_rgb(uint32_t colorref);

// Scroll codes of the horizontal scroll bar.
enum : int {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

// Header and footer fonts: the platform's font fields the settings keep (height in logical
// units, negative for the character height; face of at most 31 characters; italic; weight).
struct graph_logfont {
    int32_t height = -11;
    char face[32] = "Arial";
    uint8_t italic = 0;
    int32_t weight = 400;
};
// The drawing font of a header or footer font at a resolution (pixels per inch): the points of
// -height x 72 / dpi (or of height when positive); "Arial" is the pinned DejaVu Sans.
vqxw::draw_font graph_font_from_logfont(const graph_logfont &font, int dpi);

// The 8-point text font of the chart.
vqxw::draw_font graph_text_font();

// The header or the footer.
struct graph_title {
    std::string text;
    int32_t print_only = 0;
    graph_logfont font;
};

// One comment label drawn: the text record (time and text), its label box widened by one text
// height to the left and to the bottom, the text table's name.
struct CGraphComment {
    int32_t time = 0;
    std::string text;
    vqxw::draw_rect box;
    std::string table;
};

// The options of "options/graph" (and "show-signature" of "options") the chart reads at each
// drawing.
struct graph_options {
    int auto_range_margin = 50;
    uint32_t bk_color = 0;
    uint32_t fg_color = 0xFFFFFF;
    int legend = 1;
    int min_max = 1;
    int grid_x = 1;
    int grid_y = 1;
    int draw_point_interval = 60; // minutes
    int line_width = 2;
    int show_signature = 1;
};
// The options of the client configuration (the defaults without one).
graph_options graph_read_options();

// The layout values of one drawing, in device pixels of the target.
struct graph_layout {
    int cx = 0, cy = 0; // extent of "8"
    int lw = 0, lh = 0; // extent of " 8888.88.88 "
    vqxw::draw_rect drawing;
    vqxw::draw_rect info;   // the information text's block (info line on)
    int info_line_y = 0;    // its underline; the block ends there
    int legend_left = 0, legend_right = 0, legend_top = 0;
    int legend_height = 0, header_height = 0, footer_height = 0, signature_height = 0;
    int plot_left = 0, plot_right = 0, plot_top = 0, plot_bottom = 0;
    int plot_width = 0, plot_height = 0;
    int value_labels = 0; // N
    int time_labels = 0;  // T
};

// The time ticks' step table (seconds).
extern const int32_t graph_time_steps[32];
// The value axis' tick step for a shown range and N labels.
int32_t graph_value_step(int32_t shown_min, int32_t shown_max, int n);
// The time axis' tick step for a span and T labels (no fixed step).
int32_t graph_time_step(int32_t span, int t);

// The data range of a time mode at now (local calendar); earliest and latest are the data's
// times; start and end keep their values for the "as set" ends. initial: the first range
// computation (mode 2 sets the start only then).
void graph_time_range(int mode, int32_t now, int32_t earliest, int32_t latest, bool initial,
                      int32_t &start, int32_t &end);

// Commands of the chart's context menu; 33034-33037 are the comments under the click.
constexpr unsigned ID_GRAPH_CROSSHAIR = 32950;
constexpr unsigned ID_GRAPH_ZOOM_IN = 32948;
constexpr unsigned ID_GRAPH_ZOOM_OUT = 32949;
constexpr unsigned ID_GRAPH_LEGEND = 33038;
constexpr unsigned ID_GRAPH_INFO = 33041;
constexpr unsigned ID_GRAPH_MIN_MAX = 33042;
constexpr unsigned ID_GRAPH_ADD_COMMENT = 33033;
constexpr unsigned ID_GRAPH_COMMENT_FIRST = 33034;
constexpr unsigned ID_GRAPH_COMMENT_LAST = 33039;
constexpr int kGraphMenuComments = 4;

// What an info pack gives a chart (CGraphDataSource::LoadInfoPack).
struct graph_info_pack {
    // Exactly one pack of the id was read: its range (a pack still open reaches up to now).
    bool found = false;
    int32_t from = 0, to = 0;
    // Its entries were read: whether one names a configuration ("config_id" with a nonzero
    // number), and a new list of the history series of the tables the entries name.
    bool complete = false;
    bool config = false;
    CGraphSeriesList series;
};

// What the chart needs of the site or the data file behind it; the logged-data folder gives it
// (over its loader, the site's cache and variables). Called on the chart's workers and on the
// user-interface thread; each call takes the locks it needs.
class CGraphDataSource {
public:
    virtual ~CGraphDataSource();
    // Brings every table series of the list to [from, to] (progress: may be null; nonzero from
    // it stops); false when stopped or a lock failed.
    virtual bool LoadSeries(CGraphSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                            void *context) = 0;
    // Asks the site to bring its cache up to date for the series' tables (a data file needs
    // nothing); false with the error's text when that failed.
    virtual bool UpdateCache(CGraphSeriesList &list, int32_t data_start, int32_t data_end, std::string &error) = 0;
    // The earliest and latest data times (widened by the bounds, 0 none); false keeps them.
    virtual bool DataTimes(int32_t lower, int32_t upper, int32_t &earliest, int32_t &latest) = 0;
    // A site variable's current value: its info (filled when empty) and value cell; false when
    // the chart has no site, the variable is missing or has no current value.
    virtual bool SampleVariable(const std::string &name, vqxdb_info_t &info, uint8_t *cell) = 0;
    // The pack of that id in the info-pack table of that name (type 23) and its entries in the
    // entity table of the same name (type 24), with the site's cache brought up to date for
    // both first; the colours of the new series keep away from the background bg. now: the
    // chart's current time. A failed lock or read stops it with its error shown (once). A
    // source without info packs finds none.
    virtual void LoadInfoPack(const std::string &table, uint32_t id, uint32_t bg, int32_t now,
                              graph_info_pack &pack);
};

// One item of the context menu (a separator has id 0).
struct graph_menu_item {
    unsigned id = 0;
    std::string text;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool operator==(const graph_menu_item &) const = default;
};

class CGraphModel {
public:
    CGraphModel();
    virtual ~CGraphModel();
    CGraphModel(const CGraphModel &) = delete;
    CGraphModel &operator=(const CGraphModel &) = delete;

    // ---- settings and state (plain members, set by the owners) ----
    CSite *m_site = nullptr;
    vqxdb_t *m_database = nullptr;
    int32_t m_dataStart = 0, m_dataEnd = 0;
    int32_t m_fixedStep = 0; // seconds, 0 none
    int32_t m_fixedSpan = 0; // seconds, 0 none
    int32_t m_timeMode = 7;
    std::string m_title;
    graph_title m_header, m_footer;
    std::string m_packTable;
    int32_t m_packId = 0;
    int32_t m_relativeTime = 0;
    CGraphSeriesList m_series;
    int32_t m_shortMenu = 0;
    int32_t m_windowKind = 0; // 0 whole range, 1 fixed span, 2 fixed step
    int32_t m_viewStart = 0;
    int32_t m_earliest = 0, m_latest = 0;
    int32_t m_lowerBound = 0, m_upperBound = 0;
    int32_t m_printing = 0;
    int32_t m_signature = 1;
    int32_t m_infoLine = 1;
    int32_t m_legend = 1;
    int32_t m_headerFooter = 1;
    int32_t m_minMax = 1;
    int32_t m_mouseMode = 0;  // effective
    int32_t m_tool = 0;       // chosen: 0 cross-hair, 1 zoom in, 2 zoom out
    std::atomic<int32_t> m_reloadRequested{0};
    std::atomic<int32_t> m_stopLoad{0}, m_stopLive{0};
    int32_t m_screenControl = 0;
    int32_t m_loading = 0;
    int32_t m_created = 0;
    std::string m_infoText;
    std::string m_signatureText;
    int32_t m_commentRight = 0, m_commentOffset = 0, m_commentLeftOfDot = 0;
    float m_dragRemainder = 0;
    int32_t m_lineUnit = 1;
    int32_t m_cursorX = 0, m_cursorY = 0;
    int32_t m_dirty = 1;
    int32_t m_drawing = 0;
    int32_t m_crossVisible = 0;
    double m_activationEnergy = 83.144621;
    double m_gasConstant = 8.3144621;
    std::map<int, CGraphComment> m_commentMenu;
    std::list<CGraphComment> m_comments;
    std::list<vqxw::draw_rect> m_numberBoxes;
    int32_t m_lineWidth = 2;
    std::recursive_mutex m_drawLock;
    int32_t m_scrollUpdate = 1;
    int32_t m_axisMouseX = 0, m_axisMouseY = 0;
    int32_t m_selectedAxis = -1;
    uint32_t m_fgColor = 0xFFFFFF, m_bkColor = 0;
    // time-axis state
    int32_t m_firstTime = 0, m_lastTime = 0;
    int32_t m_tickStep = 0;
    int32_t m_span = 0;
    int32_t m_scrollMin = 0, m_scrollMax = 0;
    int32_t m_dataIntegrity = 1;
    graph_layout m_layout;

    // The options (read from the client configuration at each drawing unless a test fixes them).
    std::function<graph_options()> options_source;
    // "Now" of the time modes, the signature and open alarm periods.
    std::function<int32_t()> now_source;
    // The user named in a printout's signature.
    std::function<std::string()> user_source;
    // The site's name, which joined with "/" to an alarm period's variable names its history.
    std::function<std::string()> site_name_source;

    // ---- operations ----
    // The data range of the time mode before the first load, from the source's data times
    // (unchanged when it has none).
    void UpdateTimeRange();
    // Stores the mode, clears fixed step and span, takes the mode's range and reloads.
    virtual void SetTimeMode(int mode);
    void ToggleInfoLine() { m_infoLine = !m_infoLine; Invalidate(); }
    void ToggleLegend() { m_legend = !m_legend; Invalidate(); }
    void ToggleMinMax() { m_minMax = !m_minMax; Invalidate(); }
    void ToggleZoomIn() { m_tool = m_tool == 1 ? 0 : 1; }
    void ToggleZoomOut() { m_tool = m_tool == 2 ? 0 : 2; }
    // The shown range of an axis from its view range (display unit and decimals).
    static void ConvertAxisRange(CGraphAxis *axis);
    // Marks the picture dirty; the window repaints.
    virtual void Invalidate();
    // Repaints from the cached picture (cursor moves).
    virtual void Repaint() {}
    // The information text from the data range.
    void BuildInfoText();
    // The printer's signature text (made when printing begins).
    void BuildSignatureText();
    // Printer fonts and signature for a resolution; EndPrinting drops them.
    virtual void BeginPrinting(int dpi);
    virtual void EndPrinting();

    // The whole chart onto a surface of that size (device pixels). dpi: the target's pixels
    // per inch along x (96 on the screen); printing: a printer page (physical offsets apply).
    void Draw(vqxw::draw_surface &dc, const vqxw::draw_rect &client, bool printing, int dpi,
              int offset_x = 0, int offset_y = 0);
    // The cross-hair over the picture at the cursor.
    void DrawCrossHair(vqxw::draw_surface &dc);
    // The layout on a surface (text font selected) and the scroll range.
    void CalcLayout(vqxw::draw_surface &dc, const vqxw::draw_rect &client, int offset_x = 0,
                    int offset_y = 0);
    // The layout outside a paint, the scroll bar, the window kind, the information text; to the
    // right end when the view lies outside the data.
    void RecalcLayout(vqxw::draw_surface &dc, const vqxw::draw_rect &client);

    // The history series of that name (type 2, not a variable).
    CGraphSeries *FindSeries(const std::string &name) const;
    // One violation interval of an alarm period in a history series from *index on; false when
    // no more may follow. start and end are -1 when none was found.
    bool FindViolation(const uint8_t *period, double threshold, CGraphSeries *history,
                       size_t &index, int32_t &start, int32_t &end) const;

    // ---- after loading (under the drawing lock) ----
    // The automatic value ranges of the axes that have them, from the valid values of their
    // history series and the thresholds of their alarm periods, widened by "auto-range-margin".
    void AutoRange();
    // The legend's statistics of every history series with data and an axis (mean kinetic
    // temperature for temperatures of a site's chart).
    void CalcStatistics();
    // 1 unless some loaded series failed its checksum test.
    int32_t CheckIntegrity();
    // The site's mean kinetic temperature parameters (activation energy, gas constant); unset or
    // false keeps the chart's.
    std::function<bool(double &, double &)> mkt_source;

    // ---- loading and workers ----
    // The source of the data (not owned; null: nothing is loaded).
    CGraphDataSource *m_source = nullptr;
    // The full reload: workers stopped, the series loaded with the progress callback, the layout,
    // the workers started again; false when it did not run or was stopped.
    bool Reload(vqxdb_progress_fn progress = nullptr, void *context = nullptr);
    // The series loaded for the data range, then the automatic ranges, statistics and integrity.
    bool LoadSeries(vqxdb_progress_fn progress = nullptr, void *context = nullptr);
    // The chart of its info pack (m_packTable, m_packId; the reload runs it first): the data
    // range becomes the pack's, and once its entries are read, a new series list of the history
    // tables they name (order -1, fresh colours) replaces the chart's, the time mode becomes 3
    // for a pack naming a configuration, else 1, and the legend, the information line and the
    // statistics are shown. A missing pack, an id giving more than one pack, a failed lock or
    // read leave the rest as it was. True when the series list was replaced.
    bool LoadInfoPack();
    // New data times and range by the time mode, the series loaded for it; on the user-interface
    // thread the layout follows (to the right end when the view followed the newest data).
    void RefreshTimeRange();
    void StartLoadThread();
    void StartLiveThread();
    void StopLoadThread();
    void StopLiveThread();
    // The live worker's pass at a second: one record per live series with a valid value.
    void SampleLiveSeries(int32_t now);
    // The waits of the load worker after failed passes: 100 ms, doubling up to one minute.
    int LoadRetryWaitMs() const { return m_retry.WaitMs(); }
    // Runs a task on the user-interface thread (directly without a window).
    virtual void PostToUi(std::function<void()> task) { task(); }
    // Handles the window's pending events while a worker is being stopped.
    virtual void PumpMessages() {}
    // Shows an error of a worker (on the user-interface thread); one per run of failures.
    virtual void ShowWorkerError(const std::string &) {}
    // The integrity warning after a reload (string 4688).
    virtual void ShowIntegrityWarning() {}

    // The change callback in the database's list: removed and added again (the site's cache
    // may have been reopened); the first error.
    int RenewDatabaseCallback();
    void RemoveDatabaseCallback();

    // ---- context menu and comments ----
    // The items of the context menu at a click (menu 421 with the short-menu flag, else 476),
    // with the comments whose label boxes hold the point (at most four, ids from 33034), which
    // the comment menu map keeps for their commands.
    std::vector<graph_menu_item> ContextMenuItems(int x, int y);
    // A menu command; false for ids the chart does not handle.
    bool OnCommand(unsigned id);
    // The colour of a comment series: for "<base>/komentarz" the colour of the list's table
    // series "<base>/T" (or T1, TEMP, TEMP1, any case), else of its first table series under
    // that base; else, and for other names, the series colour the caller picks.
    static uint32_t PickCommentColour(const std::string &name, const CGraphSeriesList &list,
                                      const std::function<uint32_t()> &pick_series_colour);
    // Whether the comment commands are enabled: a site that is connected.
    bool CommentsEnabled() const;
    // The time of the cursor for a new comment: 0 outside the window.
    int32_t CursorTime() const;
    // The site's comment services (set by the pane that knows the site): whether the site is
    // connected; a new comment at a time (0 now) that the site stores and the chart then shows;
    // a comment changed.
    std::function<bool()> site_connected;
    std::function<void(int32_t)> comment_adder;
    std::function<void(const CGraphComment &)> comment_modifier;

    // ---- scroll, zoom, keys, mouse ----
    // The scroll bar's values (nMin 0, nMax, nPage, nPos) as UpdateScrollBar set them.
    struct scroll_info {
        int32_t max = 0, page = 0, pos = 0;
        bool operator==(const scroll_info &) const = default;
    };
    scroll_info m_scrollBar;
    void UpdateScrollBar();
    // The window's bar takes the values (scroll-update flag cleared meanwhile).
    virtual void ApplyScrollBar(const scroll_info &) {}
    virtual void SetScrollPos(int32_t) {}
    void OnHScroll(int code, int32_t track = 0);
    // Keys by their Qt codes; false for keys left to the default handling.
    bool OnKeyDown(int key);
    void OnMouseWheel(int delta);
    void ScrollAxis(int percent);
    // Mouse moves: the effective mode, the axis under the pointer, the cross-hair. left: the
    // left button is down; any: a button is down; over: the window under the pointer is the
    // chart. The answer asks the window to capture (1), release (-1) or leave (0) the mouse.
    int OnMouseMove(int x, int y, bool left, bool any, bool over);
    void OnLButtonDown(int x, int y);
    // In the cross-hair mode: the series loaded again (without a progress dialog), the layout,
    // to the right end when the view lies outside the data, redrawn.
    void OnLButtonDblClk();
    void ZoomInAt(int x, int y);
    void ZoomOutAt(int x, int y);

    // The layout outside a paint on the window's surface (without a window: a recording
    // surface over the last drawing's rectangle).
    virtual void RecalcLayoutNow();
    // The rectangle of the last drawing or layout.
    vqxw::draw_rect m_client;

    // The colours of the last drawing.
    QRgb BackgroundRgb() const;

protected:
    graph_options Options() const;
    int32_t Now() const;

private:
    void make_pens(const graph_options &o);
    void reset_colors(vqxw::draw_surface &dc);
    void layout_value_axes(vqxw::draw_surface &dc);
    void calc_time_axis();
    int measure_legend(vqxw::draw_surface &dc, bool draw);
    void draw_message(vqxw::draw_surface &dc, unsigned id);
    void draw_info(vqxw::draw_surface &dc);
    void draw_value_axes(vqxw::draw_surface &dc, const graph_options &o);
    void draw_time_axis(vqxw::draw_surface &dc, const graph_options &o);
    void draw_header(vqxw::draw_surface &dc);
    void draw_footer(vqxw::draw_surface &dc);
    void draw_signature(vqxw::draw_surface &dc);
    void draw_history(vqxw::draw_surface &dc, CGraphSeries *s, unsigned number,
                      const graph_options &o);
    void draw_periods(vqxw::draw_surface &dc, CGraphSeries *s, unsigned number,
                      const graph_options &o);
    void draw_texts(vqxw::draw_surface &dc, CGraphSeries *s);
    void draw_segment(vqxw::draw_surface &dc, uint32_t colour, int x1, int x2, int y1, int y2,
                      int kind, bool gap, bool prev_ok, bool cur_ok, bool dashed);
    void draw_period_line(vqxw::draw_surface &dc, CGraphSeries *s, const uint8_t *cell,
                          int32_t start, int32_t end, bool dashed, int &last_x, int &last_y);
    void draw_number(vqxw::draw_surface &dc, unsigned number, int x, int y);
    double axis_value(const CGraphSeries *s, const uint8_t *cell, bool *valid) const;
    int value_y(const CGraphAxis *a, double v) const;
    int time_x(int32_t t) const;
    void axis_limits(CGraphAxis *a);

    void load_worker();
    void live_worker();
    void apply_range(int32_t start, int32_t end, bool follow);
    bool worker_wait(std::atomic<int32_t> &stop, int ms);

    std::thread m_loadThread, m_liveThread;
    std::atomic<bool> m_loadRunning{false}, m_liveRunning{false};
    std::mutex m_workerLock;
    std::condition_variable m_workerWake;
    CWorkerRetry m_retry;
    int32_t m_lastLiveSecond = 0;

    int32_t m_penFg = -1;
    int32_t m_penLineWidth = -1;
    int32_t m_penPrinting = -1;
    int32_t m_lastPrinting = -1;
    QRgb m_textRgb = 0, m_backRgb = 0;
    QRgb m_framePen = 0, m_gridPen = 0, m_crossPen = 0;
    vqxw::draw_font m_headerPrinterFont, m_footerPrinterFont;
    int m_printDpi = 0;
};

// The graph control's model (graph_model.h): settings, time modes, layout, drawing, scroll and
// zoom.
#include "controls/graph_model.h"

#include <QKeyEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/convert.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/controls_string_ids.h"
#include "controls/format.h"
#include "ui/strings.h"

using vqxw::draw_rect;
using vqxw::draw_surface;
using namespace client_cfg;

namespace {

// Records the chart reads: history (time, cell), alarm periods (start, end, status, condition,
// threshold cell, variable name), texts (time, text).
constexpr size_t kGraphCell = 4;
// Byte offsets into a period record: start in bytes 0 to 3, end in 4 to 7, then one byte each for
// status and condition. The threshold cell therefore begins at the uneven offset 10 and the name
// at 15.
constexpr size_t kGraphPeriodEnd = 4;
constexpr size_t kGraphPeriodStatus = 8;
constexpr size_t kGraphPeriodCondition = 9;
constexpr size_t kGraphPeriodThreshold = 10;
constexpr size_t kGraphPeriodName = 15;
constexpr size_t kGraphPeriodNameSize = 80;
constexpr size_t kGraphText = 4;
// Upper bound for the labels of one value axis; it ends the loop in draw_value_axes however small
// the step is against the plot.
constexpr int kGraphMaxValueLabels = 200;

// Works for history, period and text records alike, as each begins with its time. The bytes are
// copied because a record need not be aligned for an int32_t.
int32_t graph_rec_time(const void *r)
{
    int32_t t;
    std::memcpy(&t, r, sizeof t);
    return t;
}

int32_t graph_period_end(const uint8_t *r)
{
    int32_t t;
    std::memcpy(&t, r + kGraphPeriodEnd, sizeof t);
    return t;
}

// Either mark is enough: status 1, or an end stored as the number 1. The stored end of an open
// period means nothing, so draw_periods puts the current time in its place and FindViolation
// doesn't cut at it.
bool graph_period_open(const uint8_t *r) { return r[kGraphPeriodStatus] == 1 || graph_period_end(r) == 1; }

// The decimals of a format text: 0 for "f" or without "." in third place.
int graph_decimals(const vqxdb_info_t &info)
{
    // The tests run from left to right, so a text of one character is rejected before its later
    // places are read. "%5.1f" has the point in third place and gives 1; "%.1f" has it in second
    // place and gives 0.
    if (info.format[0] == 'f' || info.format[1] == 0 || info.format[2] != '.') return 0;
    const char d = info.format[3];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

// Gives 1 for zero and for negative n, since the loop then doesn't run; a caller may pass a
// difference of decimals without testing its sign.
double graph_pow10(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// The records of a data list in order.
std::vector<const uint8_t *> graph_records(const list_t *data)
{
    // The vector holds pointers into the list's own records, not copies, so the series' lock must
    // be held for as long as the result is used. A null list gives an empty vector.
    std::vector<const uint8_t *> out;
    if (data == nullptr) return out;
    out.reserve(list_count(data));
    // list_next hands out the current record and moves node on, so node becomes null after the
    // last one.
    list_node_t *node = list_first(data);
    while (node != nullptr) out.push_back(static_cast<const uint8_t *>(list_next(data, &node)));
    return out;
}

// Extent of a text of one or more lines.
struct graph_extent {
    int width = 0, height = 0;
};

// Splits at line feeds just as graph_text_box does, so a box of this size fits the text drawn into
// it. "a\nbc" gives two lines and the width of the wider one; an empty text still counts as one
// line high.
graph_extent graph_measure(draw_surface &dc, const std::string &text)
{
    graph_extent e;
    size_t from = 0;
    int lines = 0;
    for (;;) {
        const size_t nl = text.find('\n', from);
        const std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        e.width = std::max(e.width, dc.text_width(line));
        ++lines;
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    e.height = lines * dc.text_height();
    return e;
}

// A text of one or more lines in a box: lines stacked from the top (or vertically centred),
// each aligned by flags.
void graph_text_box(draw_surface &dc, const draw_rect &box, const std::string &text, unsigned flags,
                    bool vcenter)
{
    // The lines are gathered first because centring needs their number before the first one is
    // placed.
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    const int h = dc.text_height();
    int top = box.top;
    // Half of the free height goes above the text: a box 40 high with two lines of 12 starts 8
    // down. Text taller than the box gives a negative offset and sticks out evenly at both ends.
    if (vcenter) top = box.top + (box.bottom - box.top - h * static_cast<int>(lines.size())) / 2;
    for (const std::string &line : lines) {
        // Just the two lowest flag bits, the horizontal alignment, are passed on. A DT_VCENTER
        // given by a caller has no effect here; the vcenter argument decides the vertical place.
        dc.draw_text({box.left, top, box.right, top + h}, line, (flags & 0x3u) | vqxw::DT_SINGLELINE);
        top += h;
    }
}

std::string graph_utf8(const QString &s) { return s.toStdString(); }

bool graph_local(int32_t t, struct tm &out)
{
    // Going through uint32_t reads a negative time as one past 2038 rather than one before 1970:
    // -1 becomes 4294967295.
    const time_t tt = static_cast<time_t>(static_cast<uint32_t>(t));
    return localtime_r(&tt, &out) != nullptr;
}

// Takes its own copy of tm, so the caller's stays as it was. mktime carries days outside the month
// over: day 3 with add_days -7 becomes a day near the end of the month before.
int32_t graph_local_midnight(struct tm tm, int add_days)
{
    tm.tm_mday += add_days;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // -1 lets mktime find out whether summer time applies on the new day. A flag kept from another
    // date could put the result an hour away from midnight.
    tm.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&tm));
}

bool graph_rect_intersects(const draw_rect &a, const draw_rect &b)
{
    // Strict comparisons: boxes that merely share an edge don't intersect, so series numbers may
    // stand directly side by side.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// Computes a * b / c with a 64-bit product and rounding half away from zero: 7 * 1 / 2 gives 4,
// and -7 * 1 / 2 gives -4. A zero divisor or a result outside 32 bits gives -1, which is also an
// ordinary quotient, so callers test the divisor themselves where it matters.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    // Division cuts toward zero and the remainder has the sign of p; that is why its absolute
    // value is compared and the correction goes up or down by the signs of p and c.
    const int64_t r = p % c;
    // Half away from zero: compare twice the remainder with the divisor.
    if (r != 0 && 2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<int64_t>(c) : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

// The stored colour has red in its lowest byte and blue in its third, the reverse of QRgb, so
// 0x0000FF is red. Colours from the options and from a series' owner_data must pass through here
// before drawing.
QRgb graph_colorref_to_rgb(uint32_t c)
{
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

vqxw::draw_font graph_text_font() { return vqxw::draw_font{"DejaVu Sans", 8.0, false}; }

vqxw::draw_font graph_font_from_logfont(const graph_logfont &font, int dpi)
{
    vqxw::draw_font f;
    // The name is copied to a local buffer and its last byte set to zero, so a name that fills all
    // 32 bytes still ends.
    char face[32];
    std::memcpy(face, font.face, sizeof face);
    face[31] = 0;
    f.face = face;
    // An empty name and "Arial" both become the face graph_text_font uses for the rest of the
    // chart.
    if (f.face.empty() || f.face == "Arial") f.face = "DejaVu Sans";
    const int h = font.height < 0 ? -font.height : font.height;
    // The sign of the height is dropped and dots become points: -16 at 96 dpi is 16 * 72 / 96 = 12
    // points. Height 0 falls back to 8 points, and a dpi of 0 or less takes the height as points
    // already.
    f.points = h == 0 ? 8.0 : (dpi > 0 ? h * 72.0 / dpi : h);
    f.italic = font.italic != 0;
    // 0 stays 0, for a weight that isn't set; other positive weights are held within 1 to 1000.
    // Bold is derived separately, from 600 up.
    f.weight = font.weight > 0 ? std::clamp(font.weight, 1, 1000) : 0;
    f.bold = font.weight >= 600;
    return f;
}

graph_options graph_read_options()
{
    graph_options o;
    const CClientConfig *cfg = GetClientConfig();
    // Without a configuration the defaults of graph_options stand, so callers get a usable set of
    // options in both cases.
    if (cfg == nullptr) return o;
    o.auto_range_margin = cfg->Get(kAutoRangeMargin);
    o.bk_color = static_cast<uint32_t>(cfg->Get(kGraphBkColor));
    o.fg_color = static_cast<uint32_t>(cfg->Get(kGraphFgColor));
    o.legend = cfg->Get(kGraphLegend);
    o.min_max = cfg->Get(kGraphMinMax);
    o.grid_x = cfg->Get(kGraphGridX);
    o.grid_y = cfg->Get(kGraphGridY);
    o.draw_point_interval = cfg->Get(kDrawPointInterval);
    o.line_width = cfg->Get(kGraphLineWidth);
    o.show_signature = cfg->Get(kShowSignature);
    return o;
}

// Tick steps in seconds, from one second through minutes, hours and days up to 500 days.
// graph_time_step takes the first entry that is large enough, so the order must stay ascending.
const int32_t graph_time_steps[32] = {
    1,      2,      3,      4,       5,        10,      20,      30,      60,       120,     180,
    240,    300,    600,    1200,    1800,     3600,    7200,    14400,   21600,    28800,   43200,
    86400,  172800, 259200, 345600,  432000,   864000,  1728000, 4320000, 8640000,  43200000};

// Picks the smallest 1, 2 or 5 times a power of ten that is greater than one and a half times the
// spread per label. For 0 to 100 with 11 labels the bound is 150 / 11 = 13, so 10 is passed over
// and 20 taken. Fewer than two labels give 0, meaning no step.
int32_t graph_value_step(int32_t shown_min, int32_t shown_max, int n)
{
    if (n < 2) return 0;
    // 64 bits hold the tripled halves, which wouldn't fit into 32 for ranges near the integer
    // limits.
    const int64_t e = (static_cast<int64_t>(shown_max) / 2 * 3) / n -
                      (static_cast<int64_t>(shown_min) / 2 * 3) / n;
    // A spread too small for its number of labels still gets a step of 1, the smallest the scaled
    // integers can show.
    if (e <= 0) return 1;
    static const int m[] = {1, 2, 5};
    for (int64_t p = 1; p < 1000000000; p *= 10)
        for (int k : m)
            if (k * p > e) return static_cast<int32_t>(k * p);
    return shown_max - shown_min;
}

// Takes the first table entry longer than the span's share per label. A day with 10 labels has
// 8640 s each, so the step is 14400 s, or 4 hours. Spans beyond the table are their own step; 0
// tells draw_time_axis to draw nothing.
int32_t graph_time_step(int32_t span, int t)
{
    if (t < 2) return 0;
    const int32_t per = span / t;
    for (int32_t s : graph_time_steps)
        if (s > per) return s;
    return span;
}

// start and end are both input and output: a mode that doesn't set one of them leaves the caller's
// value, and so do unknown modes and a failed conversion to local time. The initial flag marks a
// first setting, where modes 2 and 14 also place the start.
void graph_time_range(int mode, int32_t now, int32_t earliest, int32_t latest, bool initial,
                      int32_t &start, int32_t &end)
{
    struct tm tm{};
    switch (mode) {
    case 0: start = earliest; end = latest; break;
    case 1: break;
    case 2: if (initial) start = earliest; break;
    case 3: end = latest; break;
    case 4: start = now - 3600; end = now; break;
    case 5: start = now - 6 * 3600; end = now; break;
    case 6: start = now - 12 * 3600; end = now; break;
    case 7: start = now - 86400; end = now; break;
    case 8: start = now - 7 * 86400; end = now; break;
    case 9:
        if (!graph_local(now, tm)) break;
        tm.tm_hour = 12;
        tm.tm_min = tm.tm_sec = 0;
        {
            const int weekday = tm.tm_wday + 1; // 1 Sunday ... 7 Saturday
            // Days back to this week's Monday: Monday is 2 here and gives 0, Wednesday is 4 and
            // gives 2, Sunday is 1 and gives 6. The range is thus the last complete week, Monday
            // midnight to Monday midnight.
            const int back = (weekday + 5) % 7;
            end = graph_local_midnight(tm, -back);
            start = graph_local_midnight(tm, -back - 7);
        }
        break;
    case 10: start = now - 28 * 86400; end = now; break;
    case 11:
        if (!graph_local(now, tm)) break;
        tm.tm_mday = 1;
        end = graph_local_midnight(tm, 0);
        // Fourteen days before the first of this month always lies in the month before, whatever
        // its length. On 10 March the end is 1 March, the step back reaches 15 February and the
        // start becomes 1 February.
        if (!graph_local(end - 14 * 86400, tm)) break;
        tm.tm_mday = 1;
        start = graph_local_midnight(tm, 0);
        break;
    case 12:
        if (!graph_local(now, tm)) break;
        start = graph_local_midnight(tm, 0);
        end = start + 86400;
        break;
    case 13:
        // A day is taken off before the conversion, so the midnight found is that of yesterday.
        if (!graph_local(now - 86400, tm)) break;
        start = graph_local_midnight(tm, 0);
        end = start + 86400;
        break;
    case 14:
        if (initial) start = now - 1;
        // The end follows the newest data but stays at least a second after the start; an empty
        // range would make Draw show its no-data message instead of the chart.
        end = std::max(latest, start + 1);
        break;
    default: break;
    }
}

// ---- the model ----

CGraphModel::CGraphModel()
{
    // Read straight from the configuration, as options_source can't be set before the object
    // exists. The legend, min/max and signature settings become members here and can then differ
    // from the configuration for this chart.
    const graph_options o = graph_read_options();
    m_fgColor = o.fg_color;
    m_bkColor = o.bk_color;
    m_signature = o.show_signature;
    m_legend = o.legend;
    m_minMax = o.min_max;
    m_lineWidth = o.line_width;
}

CGraphModel::~CGraphModel()
{
    // The database callback is removed and both threads are stopped before the series go, so the
    // lists are emptied last.
    RemoveDatabaseCallback();
    StopLiveThread();
    StopLoadThread();
    m_series.RemoveAll();
}

graph_options CGraphModel::Options() const
{
    // Asked anew at each call, so a changed setting takes effect with the next drawing. A set
    // options_source replaces the configuration entirely.
    return options_source ? options_source() : graph_read_options();
}

int32_t CGraphModel::Now() const
{
    // A set now_source replaces the clock for every range, open period and signature that depends
    // on the current time.
    return now_source ? now_source() : static_cast<int32_t>(std::time(nullptr));
}

void CGraphModel::UpdateTimeRange()
{
    // DataTimes writes to local copies; the members change when it reports success, and otherwise
    // the last known times go on being used.
    int32_t earliest = m_earliest, latest = m_latest;
    if (m_source != nullptr && m_source->DataTimes(m_lowerBound, m_upperBound, earliest, latest)) {
        m_earliest = earliest;
        m_latest = latest;
    }
    graph_time_range(m_timeMode, Now(), m_earliest, m_latest, true, m_dataStart, m_dataEnd);
    // A zoomed view that would reach the end of the data is put at the newest time. That lies
    // beyond the last full view, and UpdateScrollBar later pulls it back so that the view ends
    // with the data.
    if (m_fixedSpan != 0 && m_viewStart + m_fixedSpan >= m_dataEnd) m_viewStart = m_latest;
}

void CGraphModel::SetTimeMode(int mode)
{
    // A new mode drops the zoom: with both the fixed step and the fixed span at 0, calc_time_axis
    // shows the whole range again.
    m_timeMode = mode;
    m_fixedStep = 0;
    m_fixedSpan = 0;
    UpdateTimeRange();
    // Loading straight away needs a source and a created control; the request mark is set in every
    // case.
    if (m_source != nullptr && m_created) Reload();
    m_reloadRequested = 1;
    Invalidate();
}

// Derives the shown range from the view range. view_min and view_max are integers in the base unit
// scaled by decimals, the shown pair is in the display unit scaled by decimals_in_use. 215 with
// one decimal is 21.5; if that converts to 70.7, the shown value is 707. Curves are placed by the
// view range and labels by the shown one, so this must follow each change of the view.
void CGraphModel::ConvertAxisRange(CGraphAxis *a)
{
    if (a == nullptr) return;
    const double scale = graph_pow10(a->decimals);
    const auto conv = [&](int32_t v, int32_t &out) {
        double value = 0;
        int8_t dec = static_cast<int8_t>(a->decimals);
        if (!unit_convert(v / scale, a->base_unit, a->display_unit, static_cast<int8_t>(a->decimals),
                          &value, &dec)) {
            out = 0;
            return;
        }
        // Held within 0 to 9 before it is stored unsigned and used as a power of ten.
        a->decimals_in_use = static_cast<uint8_t>(std::clamp<int>(dec, 0, 9));
        // Rounded, not cut: 70.7 * 10 may come out slightly below 707 in floating point, and
        // cutting would then give 706.
        out = static_cast<int32_t>(std::lround(value * graph_pow10(a->decimals_in_use)));
    };
    conv(a->view_min, a->shown_min);
    conv(a->view_max, a->shown_max);
}

// Sets a mark and draws nothing; Draw clears it when it starts.
void CGraphModel::Invalidate() { m_dirty = 1; }

void CGraphModel::BuildInfoText()
{
    std::string from, to;
    // Describes the whole data range, not the part in view, so scrolling doesn't make the text
    // stale. RecalcLayout builds it anew each time, Draw just when it is empty.
    FormatDateTime(from, static_cast<uint32_t>(m_dataStart));
    FormatDateTime(to, static_cast<uint32_t>(m_dataEnd));
    m_infoText = graph_utf8(vqxw::format_string(vqxw::IDS_GRAPH_INFO_RANGE, from, to));
}

void CGraphModel::BuildSignatureText()
{
    std::string when;
    // Called from BeginPrinting and not from Draw, so all pages of one printout carry the same
    // time. An empty user name picks the wording without a user.
    FormatDateTime(when, static_cast<uint32_t>(Now()));
    const std::string user = user_source ? user_source() : std::string();
    m_signatureText = user.empty()
                          ? graph_utf8(vqxw::format_string(vqxw::IDS_GRAPH_PRINT_SIGNATURE, when))
                          : graph_utf8(vqxw::format_string(vqxw::IDS_GRAPH_PRINT_SIGNATURE_USER, when, user));
}

void CGraphModel::BeginPrinting(int dpi)
{
    // A dpi other than 0 marks a printout in progress; Draw calls this method itself when it
    // prints and finds 0.
    m_printDpi = dpi;
    // The stored heights as points at the printer's resolution.
    m_headerPrinterFont = graph_font_from_logfont(m_header.font, 72);
    // At 72 dpi the conversion factor is 1, so a stored height of -12 gives 12 points.
    m_footerPrinterFont = graph_font_from_logfont(m_footer.font, 72);
    BuildSignatureText();
}

void CGraphModel::EndPrinting()
{
    // Must follow the last page: while the dpi isn't 0, Draw doesn't call BeginPrinting and would
    // go on using the old fonts and signature time.
    m_printDpi = 0;
    m_headerPrinterFont = {};
    m_footerPrinterFont = {};
}

QRgb CGraphModel::BackgroundRgb() const { return graph_colorref_to_rgb(Options().bk_color); }

void CGraphModel::make_pens(const graph_options &o)
{
    // The foreground is remembered so that Draw can tell whether the pens still fit and needn't
    // make them for each picture.
    m_penFg = static_cast<int32_t>(o.fg_color);
    m_penLineWidth = m_lineWidth;
    m_penPrinting = m_printing;
    const QRgb fg = graph_colorref_to_rgb(o.fg_color);
    m_crossPen = fg;
    m_framePen = m_printing ? qRgb(0, 0, 0) : fg;
    // On the screen the grid takes the foreground colour up to 0x90908F and a middle grey above
    // it. The colours are compared as whole numbers, so the highest byte, blue, weighs most: pure
    // red 0x0000FF is kept, white becomes grey.
    m_gridPen = m_printing ? qRgb(0, 0, 0) : (o.fg_color <= 0x90908F ? fg : qRgb(0x80, 0x80, 0x80));
}

// draw_texts leaves the series' colour set for text; this brings the chart's own back for what is
// drawn after it.
void CGraphModel::reset_colors(draw_surface &dc) { dc.set_text_color(m_textRgb); }

// Maps a time to a pixel, rounded: in a plot 800 wide showing 3600 s, a time 900 s after the
// view's start lies 200 to the right of plot_left. m_span must not be 0, which Draw tests before
// it draws a series.
int CGraphModel::time_x(int32_t t) const
{
    return MulDiv(m_layout.plot_width, t - m_viewStart, m_span) + m_layout.plot_left;
}

// Pixels grow downward, so the height is taken off the bottom: 250 in a view of 0 to 1000 on 200
// pixels lies 50 above it. Values outside the view give a y outside the plot, and callers must
// rule out an empty view range.
int CGraphModel::value_y(const CGraphAxis *a, double v) const
{
    const double spread = static_cast<double>(a->view_max) - a->view_min;
    return m_layout.plot_bottom - static_cast<int>((v - a->view_min) * m_layout.plot_height / spread);
}

// Brings a series' value to the scale of its axis, so that series with different decimals can
// share one. The result is 0 for an invalid cell, which looks like a real value, so callers have
// to look at valid.
double CGraphModel::axis_value(const CGraphSeries *s, const uint8_t *cell, bool *valid) const
{
    *valid = vqxdb_value_is_valid(cell, &s->info);
    if (!*valid) return 0;
    double v = 0;
    vqxdb_value_to_double(cell, &s->info, &v, true);
    // Each decimal the axis has beyond the series' format multiplies by ten: with one decimal in
    // the series and two on the axis, 215 becomes 2150.
    const int more = (s->axis != nullptr ? s->axis->decimals : 0) - graph_decimals(s->info);
    if (more > 0) v *= graph_pow10(more);
    return v;
}

// Moves a view that sticks out back inside the limits as a whole, so scrolling at the edge doesn't
// zoom. With limits 0 to 1000, a view of -50 to 150 becomes 0 to 200.
void CGraphModel::axis_limits(CGraphAxis *a)
{
    // Taken before either end moves, as both corrections need the original width.
    const int32_t spread = a->view_max - a->view_min;
    if (a->view_min < a->limit_min) {
        a->view_min = a->limit_min;
        a->view_max = a->limit_min + spread;
    }
    if (a->view_max > a->limit_max) {
        a->view_max = a->limit_max;
        a->view_min = a->limit_max - spread;
    }
}

// ---- layout ----

void CGraphModel::layout_value_axes(draw_surface &dc)
{
    graph_layout &L = m_layout;
    // Axes stand side by side from the left, each with a column for its labels, a tick and its
    // line. With a digit 8 wide and labels 40 wide from x = 8, the labels end at 48, the tick
    // begins at 52, the line is at 56 and the next axis starts at 60.
    int x = L.drawing.left + L.cx;
    for (CGraphAxis *a : m_series.Axes()) {
        // Converted first, because the column's width depends on the texts of the shown range.
        ConvertAxisRange(a);
        std::string mn, mx;
        FormatFixedDecimal(mn, a->shown_min, a->decimals_in_use);
        FormatFixedDecimal(mx, a->shown_max, a->decimals_in_use);
        // Name, mask and both ends of the range are measured, and the widest decides the column.
        int w = std::max({dc.text_width(a->label), dc.text_width(a->mask), dc.text_width(mn),
                          dc.text_width(mx)});
        a->label_left = x;
        a->label_right = x + w;
        a->tick_pos = x + w + L.cx / 2;
        a->line_pos = x + w + L.cx;
        x = x + w + L.cx * 3 / 2;
    }
}

// Measuring and drawing share one walk, so the height CalcLayout reserves is the height Draw
// fills. Both passes need the same font and the same series list. Without series the result is 0.
int CGraphModel::measure_legend(draw_surface &dc, bool draw)
{
    const graph_layout &L = m_layout;
    const graph_options o = Options();
    int x = L.legend_left;
    int row = 0;
    int used = 0;
    unsigned number = 0;
    for (CGraphSeries *s : m_series.Series()) {
        // Counts from 1 in list order, matching the number Draw hands to draw_number beside the
        // curve.
        ++number;
        char num[16];
        std::snprintf(num, sizeof num, "%u:", number);
        std::string text = graph_utf8(s->display_name);
        // The statistics come from CalcStatistics, which fills them for history series; others and
        // failed calculations show the name alone.
        if (m_minMax && s->stats_valid && s->table_type == VQXDB_TYPE_DATA) {
            std::string stats;
            const CGraphAxis *a = s->axis;
            FormatStatistics(stats, &s->info, a != nullptr ? a->base_unit : 0,
                             a != nullptr ? a->display_unit : 0,
                             a != nullptr ? a->unit_name.c_str() : "", s->average, s->minimum,
                             s->maximum, s->mkt, s->with_mkt != 0);
            text += " (" + stats + ")";
        }
        const int wn = dc.text_width(num);
        const int wt = dc.text_width(text);
        const int width = wn + 3 * L.cx + L.cx / 2 + wt;
        // An entry that doesn't fit starts a new row, unless it is the first in its row. An entry
        // wider than the legend would otherwise leave an empty row and still not fit.
        if (x != L.legend_left && x + width > L.legend_right) {
            x = L.legend_left;
            ++row;
        }
        used = row + 1;
        if (draw) {
            const int top = L.legend_top + row * L.cy;
            dc.draw_text({x, top, x + wn, top + L.cy}, num, vqxw::DT_RIGHT | vqxw::DT_SINGLELINE | vqxw::DT_VCENTER);
            const int bx = x + wn;
            dc.set_pen(qRgb(0, 0, 0), 1, vqxw::PS_SOLID);
            // The colour box leaves a fifth of the row free above and below: in a row 15 high it
            // spans from 3 to 12.
            const draw_rect box{bx, top + L.cy / 5, bx + 3 * L.cx, top + L.cy - L.cy / 5};
            dc.fill_rect(box, graph_colorref_to_rgb(s->owner_data));
            dc.line(box.left, box.top, box.right, box.top);
            dc.line(box.right, box.top, box.right, box.bottom);
            dc.line(box.right, box.bottom, box.left, box.bottom);
            dc.line(box.left, box.bottom, box.left, box.top);
            const int tx = box.right + L.cx / 2;
            dc.draw_text({tx, top, tx + wt, top + L.cy}, text, vqxw::DT_LEFT | vqxw::DT_SINGLELINE | vqxw::DT_VCENTER);
        }
        // The gap to the next entry is added after the test for the row's end, so an entry may
        // reach right up to the edge.
        x += width + 3 * L.cx;
    }
    (void)o;
    return used * L.cy;
}

// Works out how much time the plot shows and how far the ticks are apart. CalcLayout calls it
// last, as it needs the finished plot width and the number of labels.
void CGraphModel::calc_time_axis()
{
    const graph_layout &L = m_layout;
    const int32_t range = m_dataEnd - m_dataStart;
    if (m_fixedStep != 0) {
        // With a fixed step, each label width stands for one step: 3600 s on a plot of 800 with
        // labels 80 wide shows 36000 s, cut to the data range if that is shorter.
        m_span = std::min(MulDiv(m_fixedStep, L.plot_width, L.lw), range);
        m_tickStep = m_fixedStep;
    } else {
        // Otherwise the zoomed span, or the whole range when it is 0, decides and the step is
        // chosen to suit it.
        m_span = m_fixedSpan != 0 ? m_fixedSpan : range;
        m_tickStep = graph_time_step(m_span, L.time_labels);
    }
    m_firstTime = m_dataStart;
    m_lastTime = m_dataEnd;
    // A span longer than the data moves the first time back before the data's start. The view then
    // still ends with the data and the scroll bar has nowhere to go.
    if (m_dataStart + m_span > m_dataEnd) m_firstTime = m_dataEnd - m_span;
}

void CGraphModel::CalcLayout(draw_surface &dc, const draw_rect &client, int offset_x, int offset_y)
{
    graph_layout &L = m_layout;
    // Starting from an empty layout leaves the heights of parts that are switched off at 0, so the
    // sums for the plot's edges need no further cases.
    L = graph_layout{};
    // All distances derive from the current font: cx is a digit's width, cy a line's height, lw
    // the room of a time label. The caller must therefore set the text font first.
    L.cx = dc.text_width("8");
    L.cy = dc.text_height();
    L.lw = dc.text_width(" 8888.88.88 ");
    L.lh = dc.text_height();
    if (m_printing) {
        const int dpi = m_printDpi > 0 ? m_printDpi : 600;
        // Without a given offset the margin is a fiftieth of the page: 100 on a page 5000 wide.
        const int ox = offset_x != 0 ? offset_x : client.right / 50;
        const int oy = offset_y != 0 ? offset_y : client.bottom / 50;
        (void)dpi;
        L.drawing = {ox + 10, oy + 10, client.right - 2 * ox, client.bottom - 2 * oy};
    } else {
        L.drawing = client;
    }
    int block_end = L.drawing.top;
    if (m_infoLine) {
        const graph_extent e = graph_measure(dc, m_infoText);
        L.info = {L.drawing.left + L.cx, L.drawing.top + L.cy / 2, L.drawing.left + L.cx + e.width,
                  L.drawing.top + L.cy / 2 + e.height};
        L.info_line_y = L.info.bottom + L.cy / 2;
        block_end = L.info_line_y;
    }
    // Must come before the plot's left edge is set, which depends on the last axis' line.
    layout_value_axes(dc);
    L.legend_left = L.drawing.left + L.cx;
    L.legend_right = L.drawing.right - L.cx;
    L.legend_top = m_infoLine ? block_end + L.cx / 2 : L.drawing.top;
    L.legend_height = m_legend ? measure_legend(dc, false) : 0;
    // The same condition as in draw_header, so room is reserved exactly when there is something to
    // draw there.
    const bool header_on = m_headerFooter && !m_header.text.empty() && (m_printing || !m_header.print_only);
    const bool footer_on = m_headerFooter && !m_footer.text.empty() && (m_printing || !m_footer.print_only);
    // Measuring the header and footer changes the surface's font; it is put back before the
    // signature is measured and before Draw goes on.
    const vqxw::draw_font text_font = dc.font();
    if (header_on) {
        dc.set_font(m_printing ? m_headerPrinterFont : graph_font_from_logfont(m_header.font, 96));
        L.header_height = dc.text_height() + 4;
    }
    if (footer_on) {
        dc.set_font(m_printing ? m_footerPrinterFont : graph_font_from_logfont(m_footer.font, 96));
        L.footer_height = dc.text_height() + L.cy + 2;
        if (m_printing) L.footer_height = L.footer_height * 3 / 2;
    }
    if (header_on || footer_on) dc.set_font(text_font);
    if (m_printing && m_signature) L.signature_height = dc.text_height() + L.cy + 2;

    const auto &axes = m_series.Axes();
    const int axis_edge = axes.empty() ? L.drawing.left + L.cx - L.cx / 2 : axes.back()->line_pos;
    // At least half a time label is kept to the left of the plot, because the label of a tick at
    // plot_left is centred on it and would be cut.
    L.plot_left = std::max(axis_edge, L.lw / 2 + L.cx + L.drawing.left);
    // The strip kept at the right takes the series numbers, which stand behind the last point of
    // their curves.
    L.plot_right = L.drawing.right - L.cx * 7 / 2 - L.cx - L.drawing.left;
    // Above the plot there must be room for the header or for the axis names, which reach one and
    // a half lines up; the greater of the two counts.
    L.plot_top = std::max(L.cy * 3 / 2, L.header_height) + L.legend_height + L.legend_top;
    L.plot_bottom = L.drawing.bottom - 2 * L.cy - L.signature_height - L.footer_height - L.cy / 2 + 1;
    // Edges that cross in a small window give 0 and not a negative size. The label counts then
    // come out as 1, and Draw shows its message about missing room.
    L.plot_height = std::max(0, L.plot_bottom - L.plot_top);
    L.plot_width = std::max(0, L.plot_right - L.plot_left);
    L.value_labels = L.cy > 0 ? L.plot_height / L.cy + 1 : 0;
    L.time_labels = L.lw > 0 ? L.plot_width / L.lw + 1 : 0;
    // Needs both the converted ranges from layout_value_axes and the label count from the plot's
    // height.
    for (CGraphAxis *a : axes) a->tick_step = graph_value_step(a->shown_min, a->shown_max, L.value_labels);
    calc_time_axis();
}

void CGraphModel::RecalcLayout(draw_surface &dc, const draw_rect &client)
{
    // Draw computes its own layout; a call arriving while it runs would replace the layout it is
    // working with.
    if (m_drawing) return;
    m_client = client;
    // 2 for a fixed step, 1 for a fixed span, 0 for the whole range. The step comes first, as in
    // calc_time_axis; the zoom methods go by this value.
    m_windowKind = m_fixedStep != 0 ? 2 : (m_fixedSpan != 0 ? 1 : 0);
    BuildInfoText();
    dc.set_font(graph_text_font());
    CalcLayout(dc, client);
    UpdateScrollBar();
    if (m_viewStart < m_firstTime || m_viewStart + m_span > m_lastTime) OnHScroll(SB_RIGHT);
}

void CGraphModel::RecalcLayoutNow()
{
    // The recording surface serves for measuring text, so the layout can be renewed outside a
    // paint with the last window rectangle. The zoom methods need that to read the new span at
    // once.
    vqxw::recording_surface dc;
    RecalcLayout(dc, m_client);
}


// ---- drawing ----

void CGraphModel::draw_message(draw_surface &dc, unsigned id)
{
    const std::string text = graph_utf8(vqxw::load_string(id));
    dc.draw_text(m_layout.drawing, text, vqxw::DT_CENTER | vqxw::DT_VCENTER | vqxw::DT_SINGLELINE);
}

void CGraphModel::draw_info(draw_surface &dc)
{
    graph_text_box(dc, m_layout.info, m_infoText, vqxw::DT_LEFT, false);
    dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
    dc.line(m_layout.drawing.left, m_layout.info_line_y, m_layout.drawing.right, m_layout.info_line_y);
}

void CGraphModel::draw_value_axes(draw_surface &dc, const graph_options &o)
{
    const graph_layout &L = m_layout;
    // If no axis has the grid, the first one gets it. The choice stays with the axis until
    // OnLButtonDown gives it to another.
    const auto &axes = m_series.Axes();
    if (!axes.empty() && std::none_of(axes.begin(), axes.end(), [](const CGraphAxis *a) { return a->grid != 0; }))
        axes.front()->grid = 1;
    for (CGraphAxis *a : axes) {
        int32_t v;
        if (L.value_labels < 2) {
            v = (a->shown_min + a->shown_max) / 2;
        } else {
            const int32_t st = a->tick_step > 0 ? a->tick_step : 1;
            // The first label is the lowest multiple of the step that isn't below the range. With
            // step 5, 13 gives (13 + 4) / 5 = 3 and so 15, while -13 gives -(13 / 5) = -2 and so
            // -10. Negative values need their own branch because division cuts toward zero.
            const int64_t q = a->shown_min >= 0 ? (static_cast<int64_t>(a->shown_min) + st - 1) / st
                                                 : -(static_cast<int64_t>(-a->shown_min) / st);
            v = static_cast<int32_t>(q * st);
        }
        dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
        dc.draw_text({a->label_left, L.plot_top - L.cy * 3 / 2, a->label_right, L.plot_top - L.cy / 2},
                     a->label, vqxw::DT_RIGHT | vqxw::DT_VCENTER | vqxw::DT_SINGLELINE);
        if (a->shown_max > a->shown_min) {
            int labels = 0;
            const double spread = static_cast<double>(a->shown_max) - a->shown_min;
            for (;;) {
                const int y = L.plot_bottom - static_cast<int>((static_cast<double>(v) - a->shown_min) * L.plot_height / spread);
                // Values climb from the bottom, so the first one above the plot's top ends the
                // axis.
                if (y < L.plot_top) break;
                dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
                dc.line(a->tick_pos, y, a->line_pos, y);
                // Lines on the frame itself are left out, and just the axis that has the grid
                // draws it.
                if (o.grid_y && y > L.plot_top && y < L.plot_bottom && a->grid) {
                    const int32_t step = m_tickStep > 0 ? m_tickStep : 1;
                    int32_t first = m_viewStart;
                    // Rounds up to the next multiple of the step, for negative times too: 1003
                    // with step 60 has remainder 43 and moves on by 17 to 1020.
                    if (first % step != 0) first += step - ((first % step) + step) % step;
                    const int g = std::max(0, MulDiv(L.plot_width, first - m_viewStart, m_span));
                    dc.set_pen(m_gridPen, m_lineUnit, vqxw::PS_SOLID);
                    // The dots start from the first round time and not from the plot's edge, so
                    // the pattern moves along with the chart when it is scrolled.
                    for (int gx = L.plot_left + g % 8; gx < L.plot_right; gx += 8 * m_lineUnit)
                        dc.line(gx, y, gx + m_lineUnit, y);
                }
                std::string text;
                FormatFixedDecimal(text, v, a->decimals_in_use);
                dc.draw_text({a->label_left, y - L.cy / 2, a->label_right, y + L.cy / 2}, text,
                             vqxw::DT_RIGHT | vqxw::DT_VCENTER | vqxw::DT_SINGLELINE);
                // A step of 0 means one label; without this test the loop would stay at the same
                // value.
                if (a->tick_step == 0 || ++labels >= kGraphMaxValueLabels) break;
                v += a->tick_step;
            }
        }
        dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
        dc.line(a->line_pos, L.plot_top, a->line_pos, L.plot_bottom);
    }
}

void CGraphModel::draw_time_axis(draw_surface &dc, const graph_options &o)
{
    const graph_layout &L = m_layout;
    const int32_t step = m_tickStep;
    if (step <= 0 || m_span <= 0) return;
    // The first multiple of the step from the view's start on, then moved by the offset from UTC
    // so that ticks fall on round local times. With a step of 6 hours and an offset of 2 hours,
    // the ticks lie at 4, 10, 16 and 22 UTC, which is 6, 12, 18 and 0 local.
    int64_t t = (static_cast<int64_t>(m_viewStart) + step - 1) / step * step;
    int32_t off = conv_utc_offset_at(static_cast<uint32_t>(t));
    t -= off;
    while (t < m_viewStart) t += step;
    // Relative labels count from the data's start, so ticks are moved back to whole minutes from
    // there. The doubled remainder keeps the shift from 0 to 59 for times before the start as
    // well.
    if (m_relativeTime) t -= ((t - m_dataStart) % 60 + 60) % 60;
    for (;;) {
        const int x = MulDiv(L.plot_width, static_cast<int32_t>(t - m_viewStart), m_span) + L.plot_left;
        if (x > L.plot_right) break;
        // The shift for relative time can put the first tick just before the view; it is passed
        // over but still serves as the base for the next.
        if (t >= m_viewStart) {
            dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
            dc.line(x, L.plot_bottom, x, L.plot_bottom + L.cx / 2);
            if (o.grid_x && x != L.plot_left && x != L.plot_right) {
                dc.set_pen(m_gridPen, m_lineUnit, vqxw::PS_SOLID);
                // A dotted line of short strokes 8 units apart, the last one cut at the plot's
                // bottom.
                for (int gy = L.plot_top; gy < L.plot_bottom; gy += 8 * m_lineUnit)
                    dc.line(x, gy, x, std::min(gy + m_lineUnit, L.plot_bottom));
            }
            std::string label;
            struct tm tm{};
            char buf[64];
            if (m_relativeTime) {
                std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(t - m_dataStart));
                label = buf;
            } else if (graph_local(static_cast<int32_t>(t), tm)) {
                // Steps of a minute or more fall on whole minutes, so the seconds are left out of
                // the label.
                if (step >= 60)
                    std::snprintf(buf, sizeof buf, "%04u.%02u.%02u\n%02u:%02u", tm.tm_year + 1900u,
                                  tm.tm_mon + 1u, static_cast<unsigned>(tm.tm_mday),
                                  static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min));
                else
                    std::snprintf(buf, sizeof buf, "%04u.%02u.%02u\n%02u:%02u:%02u", tm.tm_year + 1900u,
                                  tm.tm_mon + 1u, static_cast<unsigned>(tm.tm_mday),
                                  static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                                  static_cast<unsigned>(tm.tm_sec));
                label = buf;
            }
            graph_text_box(dc, {x - L.lw / 2, L.plot_bottom + L.cx, x + L.lw / 2, L.plot_bottom + L.cx + 2 * L.lh},
                           label, vqxw::DT_CENTER, false);
        }
        // The next tick is found in local time and then turned back with the offset valid there.
        // Across a clock change from +3600 to +7200, a daily step moves on by 82800 s and still
        // lands on local midnight.
        const int64_t local = t + off + step;
        if (local < 0) break;
        off = conv_utc_offset_at(static_cast<uint32_t>(local));
        t = local - off;
        // Later times don't fit the 32 bits used for positions and labels.
        if (t > INT32_MAX) break;
    }
}

void CGraphModel::draw_header(draw_surface &dc)
{
    // Must agree with the condition in CalcLayout; a header drawn without its reserved height
    // would run into the plot.
    if (m_header.text.empty() || (!m_printing && m_header.print_only)) return;
    const graph_layout &L = m_layout;
    // The surface's font is kept and set again at the end, as everything after the header relies
    // on the text font.
    const vqxw::draw_font keep = dc.font();
    dc.set_font(m_printing ? m_headerPrinterFont : graph_font_from_logfont(m_header.font, 96));
    const int top = L.legend_top + L.legend_height;
    dc.draw_text({L.plot_left, top, L.plot_right, top + dc.text_height()}, m_header.text,
                 vqxw::DT_CENTER | vqxw::DT_SINGLELINE);
    dc.set_font(keep);
}

void CGraphModel::draw_footer(draw_surface &dc)
{
    if (m_footer.text.empty() || (!m_printing && m_footer.print_only)) return;
    const graph_layout &L = m_layout;
    const vqxw::draw_font keep = dc.font();
    dc.set_font(m_printing ? m_footerPrinterFont : graph_font_from_logfont(m_footer.font, 96));
    // The footer stands above the signature, whose height is 0 unless it is printed.
    const int bottom = L.drawing.bottom - L.signature_height - L.cy / 2;
    dc.draw_text({L.drawing.left + L.cx, bottom - dc.text_height(), L.drawing.right, bottom}, m_footer.text,
                 vqxw::DT_LEFT | vqxw::DT_SINGLELINE);
    dc.set_font(keep);
}

void CGraphModel::draw_signature(draw_surface &dc)
{
    const graph_layout &L = m_layout;
    const int bottom = L.drawing.bottom - L.cy / 2;
    dc.draw_text({L.drawing.left + L.cx, bottom - dc.text_height(), L.drawing.right, bottom}, m_signatureText,
                 vqxw::DT_LEFT | vqxw::DT_SINGLELINE);
}

// Draws the piece between two records. Kinds 5 and 6 give steps, the others from 2 to 8 a straight
// line, and any other kind nothing. Where no line may be drawn, because of a gap or one invalid
// end, the valid ends appear as small squares. Note the order of the coordinates: both x first,
// then both y.
void CGraphModel::draw_segment(draw_surface &dc, uint32_t colour, int x1, int x2, int y1, int y2, int kind,
                               bool gap, bool prev_ok, bool cur_ok, bool dashed)
{
    const int u = m_lineUnit;
    const QRgb rgb = graph_colorref_to_rgb(colour);
    const graph_layout &L = m_layout;
    // The clip set in Draw begins a text line above the plot, so squares are tested against the
    // plot's height here.
    const auto inside = [&](int y) { return y >= L.plot_top && y <= L.plot_top + L.plot_height; };
    const auto square = [&](int x, int y, int side) {
        if (inside(y)) dc.fill_rect({x - side / 2, y - side / 2, x - side / 2 + side, y - side / 2 + side}, rgb);
    };
    if (kind < 2 || kind > 8) return;
    if (kind == 5 || kind == 6) {
        if (prev_ok && cur_ok) {
            // A step goes up or down at the earlier record and then runs level, so the later
            // record's value holds for the whole interval.
            dc.line(x1, y1, x1, y2);
            dc.line(x1, y2, x2, y2);
        }
        return;
    }
    if (gap) {
        if (prev_ok) square(x1, y1, 2 * u);
        if (cur_ok) square(x2, y2, 2 * u);
        return;
    }
    if (prev_ok && cur_ok) {
        if (!dashed) {
            dc.line(x1, y1, x2, y2);
            return;
        }
        const int w = std::max(1, m_lineWidth);
        // A dash of 3 line widths repeats every 7 of them, scaled by the line unit: at width 1 on
        // the screen, 3 pixels drawn and 4 free. Dashes stay at y1, so this branch is for level
        // lines, as draw_period_line passes them.
        const int every = std::max(1, 7 * u * w);
        for (int x = x1; x < x2; x += every) dc.line(x, y1, std::min(x + 3 * w, x2), y1);
        const auto corner = [&](int x, int y) {
            if (inside(y)) dc.fill_rect({x, y - u + 1, x + u, y + 1}, rgb);
        };
        corner(x1, y1);
        corner(x2, y2);
        return;
    }
    if (prev_ok) square(x1, y1, 2 * u);
    if (cur_ok) square(x2, y2, 2 * u);
}

void CGraphModel::draw_number(draw_surface &dc, unsigned number, int x, int y)
{
    // The number refers to an entry of the legend and says nothing without it.
    if (!m_legend) return;
    const graph_layout &L = m_layout;
    draw_rect box{x + L.cx / 2, y - L.cy / 2, x + L.cx / 2 + L.cx, y - L.cy / 2 + L.cy};
    // A box that meets an earlier one moves to the right of it, and the search starts again from
    // the first, since the new place may meet another. It ends because each move goes further
    // right and the number of boxes is finite.
    for (bool moved = true; moved;) {
        moved = false;
        for (const draw_rect &b : m_numberBoxes) {
            if (!graph_rect_intersects(box, b)) continue;
            const int w = box.right - box.left;
            box.left = b.right + L.cx / 8 + 1;
            box.right = box.left + w;
            moved = true;
            break;
        }
    }
    char num[16];
    std::snprintf(num, sizeof num, "%u", number);
    dc.draw_text(box, num, vqxw::DT_LEFT | vqxw::DT_SINGLELINE | vqxw::DT_VCENTER);
    // Kept for the numbers that follow; Draw empties the list at the start of each picture.
    m_numberBoxes.push_back(box);
}

void CGraphModel::draw_history(draw_surface &dc, CGraphSeries *s, unsigned number, const graph_options &o)
{
    const graph_layout &L = m_layout;
    CGraphAxis *a = s->axis;
    if (a == nullptr) return;
    const int kind = s->info.mode;
    const bool steps = kind == 5 || kind == 6;
    const int32_t view_end = m_viewStart + m_span;
    // The option is in minutes and record times are in seconds, hence the factor 60: a setting of
    // 10 makes records more than 600 s apart a gap.
    const int64_t interval = static_cast<int64_t>(o.draw_point_interval) * 60;
    const double spread = static_cast<double>(a->view_max) - a->view_min;
    int last_x = INT_MIN, last_y = 0;
    bool drew = false;
    {
        // Held for the whole walk, because prev and cur point into the series' own records.
        std::lock_guard<std::mutex> guard(s->lock);
        dc.set_pen(graph_colorref_to_rgb(s->owner_data), m_lineWidth * m_lineUnit, vqxw::PS_SOLID);
        const list_t *data = s->data;
        list_node_t *node = list_first(data);
        // The walk starts with the first record as its own predecessor. That pair has equal times
        // and is dropped by the order test, so the first real piece joins records one and two.
        const uint8_t *prev = node != nullptr ? static_cast<const uint8_t *>(list_node_data(data, node)) : nullptr;
        int64_t last_end = INT64_MIN;
        // The previous segment, and the extent drawn in its pixel column.
        int px1 = INT_MIN, px2 = 0, py1 = 0, py2 = 0;
        bool pok1 = false, pok2 = false;
        int col_x = INT_MIN, col_top = 0, col_bottom = 0;
        int drawn_rx = INT_MIN, drawn_ry = 0;
        while (node != nullptr) {
            const auto *cur = static_cast<const uint8_t *>(list_next(data, &node));
            const uint8_t *p = prev;
            prev = cur;
            const int32_t tp = graph_rec_time(p), tc = graph_rec_time(cur);
            // Dropped are pairs that don't go forward in time, those wholly outside the view,
            // those beginning before the last accepted piece ended, and everything on an axis with
            // an empty range, which value_y would divide by.
            if (tc <= tp || tc < m_viewStart || tp > view_end || tp < last_end || spread <= 0) continue;
            const bool gap = static_cast<int64_t>(tc) - tp > interval;
            // Both records of this gap lie outside the view, so not even a square would show.
            if (gap && tp < m_viewStart && tc > view_end) continue;
            last_end = tc;
            bool okp = false, okc = false;
            const double vp = axis_value(s, p + kGraphCell, &okp);
            const double vc = axis_value(s, cur + kGraphCell, &okc);
            int y1 = okp ? value_y(a, vp) : 0;
            int y2 = okc ? value_y(a, vc) : 0;
            // An invalid end has no y and doesn't count against either side; a piece entirely
            // above or below the plot is skipped.
            const bool above = (!okp || y1 < L.plot_top) && (!okc || y2 < L.plot_top);
            const bool below = (!okp || y1 > L.plot_bottom) && (!okc || y2 > L.plot_bottom);
            // Ends that are cut at the view change y1 and y2, while the interpolation below needs
            // the original values.
            if ((okp || okc) && (above || below)) continue;
            // The y of the segment at a time between its ends.
            const int yp0 = y1, yc0 = y2;
            const auto at = [&](int32_t t) {
                return static_cast<int>(yp0 + static_cast<double>(yc0 - yp0) * (static_cast<double>(t) - tp) / (tc - tp));
            };
            int x1, x2;
            // A piece beginning before the view starts at the plot's edge. For a gap the left
            // square is dropped; a step takes the later value at once, so no riser appears at the
            // edge; a line gets the y it has at that time, halfway between its ends if the view
            // starts halfway.
            if (tp < m_viewStart) {
                x1 = L.plot_left;
                if (gap) okp = false;
                else if (steps) y1 = yc0;
                else if (okp && okc) y1 = at(m_viewStart);
            } else {
                x1 = time_x(tp);
            }
            // The same at the right edge, except that a step needs no change, since its level
            // already is the later value.
            if (tc > view_end) {
                x2 = L.plot_right;
                if (gap) okc = false;
                else if (!steps && okp && okc) y2 = at(view_end);
            } else {
                x2 = time_x(tc);
            }
            if (okp && okc && !gap) {
                // A step is level or upright, so holding its ends within the plot is enough; a
                // sloping line has to be shortened along its own direction.
                if (steps) {
                    y1 = std::clamp(y1, L.plot_top, L.plot_bottom);
                    y2 = std::clamp(y2, L.plot_top, L.plot_bottom);
                } else {
                    // Moves one end along the line to the plot's edge. With the top at 100, an end
                    // at x = 0, y = 50 and the other at x = 30, y = 200, a third of the way is cut
                    // and x becomes 10. Level lines and ends inside the plot stay as they are.
                    const auto clip = [&](int &xa, int &ya, int xb, int yb) {
                        const int edge = ya < L.plot_top ? L.plot_top : (ya > L.plot_bottom ? L.plot_bottom : ya);
                        if (edge == ya || yb == ya) return;
                        xa = xa + static_cast<int>(static_cast<double>(xb - xa) * (edge - ya) / (yb - ya));
                        ya = edge;
                    };
                    // The first cut changes x1 and y1; the second is worked out from the original
                    // end.
                    const int ox1 = x1, oy1 = y1;
                    clip(x1, y1, x2, y2);
                    clip(x2, y2, ox1, oy1);
                }
            }
            // Dense data gives many pieces that fall on the same pixels; one equal to its
            // predecessor needn't be drawn again.
            if (x1 == px1 && x2 == px2 && y1 == py1 && y2 == py2 && okp == pok1 && okc == pok2) continue;
            px1 = x1, px2 = x2, py1 = y1, py2 = y2, pok1 = okp, pok2 = okc;
            if (x1 == x2 && okp && okc && !gap) {
                const int top = std::min(y1, y2), bottom = std::max(y1, y2);
                // For pieces within one pixel column, the extent already covered is kept. One from
                // y 40 to 60 adds nothing to a column drawn from 30 to 80 and is skipped; one that
                // reaches further widens the extent.
                if (x1 == col_x) {
                    if (top >= col_top && bottom <= col_bottom) continue;
                    col_top = std::min(col_top, top);
                    col_bottom = std::max(col_bottom, bottom);
                } else {
                    col_x = x1, col_top = top, col_bottom = bottom;
                }
            } else if (okc) {
                col_x = x2, col_top = col_bottom = y2;
            }
            if (x1 > L.plot_right || x2 < L.plot_left) continue;
            if (x2 == drawn_rx && y2 == drawn_ry && okc) continue;
            draw_segment(dc, s->owner_data, x1, x2, y1, y2, kind, gap, okp, okc, false);
            drawn_rx = x2, drawn_ry = y2;
            if (okc || okp) {
                drew = true;
                // Remembers the furthest point drawn, at its valid end, as the place for the
                // series' number.
                if (x2 > last_x) last_x = okc ? x2 : x1;
                last_y = okc ? y2 : y1;
            }
        }
    }
    reset_colors(dc);
    // The number comes after the walk, when the lock is released, and is left out if nothing of
    // the series was in view.
    if (drew) draw_number(dc, number, last_x, last_y);
}

// Draws a level line at the cell's value, cut to the view. draw_periods uses it twice: dashed for
// the whole period and solid for the times of violation. last_x and last_y are updated so that the
// number goes behind the rightmost line.
void CGraphModel::draw_period_line(draw_surface &dc, CGraphSeries *s, const uint8_t *cell, int32_t start,
                                   int32_t end, bool dashed, int &last_x, int &last_y)
{
    const graph_layout &L = m_layout;
    CGraphAxis *a = s->axis;
    if (a == nullptr || a->view_max <= a->view_min) return;
    bool ok = false;
    const double v = axis_value(s, cell, &ok);
    if (!ok) return;
    const int y = value_y(a, v);
    if (y < L.plot_top || y > L.plot_bottom) return;
    const int32_t view_end = m_viewStart + m_span;
    if (end < m_viewStart || start > view_end) return;
    const int x1 = start < m_viewStart ? L.plot_left : time_x(start);
    const int x2 = end > view_end ? L.plot_right : time_x(end);
    draw_segment(dc, s->owner_data, x1, x2, y, y, 2, false, true, true, dashed);
    if (x2 > last_x) last_x = x2;
    last_y = y;
}

CGraphSeries *CGraphModel::FindSeries(const std::string &name) const
{
    return m_series.FindSeries(name.c_str(), VQXDB_TYPE_DATA, false);
}

// Finds the next stretch in which the history meets the period's condition. index is where to look
// and, on return, where to go on; the result tells whether records are left. start and end stay -1
// if there is no such stretch, which the caller must test apart from the result. The caller holds
// the history's lock.
bool CGraphModel::FindViolation(const uint8_t *period, double threshold, CGraphSeries *history, size_t &index,
                                int32_t &start, int32_t &end) const
{
    start = end = -1;
    const std::vector<const uint8_t *> h = graph_records(history->data);
    const int cond = period[kGraphPeriodCondition];
    const int32_t ps = graph_rec_time(period);
    const bool open = graph_period_open(period);
    const int32_t pe = graph_period_end(period);
    const int64_t interval = static_cast<int64_t>(Options().draw_point_interval) * 60;
    // Codes 1 to 4 stand for below, at most, at least and above the threshold; with another code
    // nothing meets the condition and no stretch is found.
    const auto meets = [&](double v) {
        switch (cond) {
        case 1: return v < threshold;
        case 2: return v <= threshold;
        case 3: return v >= threshold;
        case 4: return v > threshold;
        default: return false;
        }
    };
    // The time at which a straight line between two records reaches the threshold: from 20 at 0 s
    // to 26 at 600 s, a threshold of 24 is met at 400 s. Equal values have no crossing and would
    // divide by zero, so the later time is taken.
    const auto cross = [&](int32_t t0, double v0, int32_t t1, double v1) {
        if (v1 == v0) return t1;
        return static_cast<int32_t>(t0 + (threshold - v0) * (static_cast<double>(t1) - t0) / (v1 - v0));
    };
    size_t i = index;
    bool have_prev = false, prev_ok = false;
    double prev_v = 0;
    int32_t prev_t = 0;
    for (; i < h.size(); ++i) {
        const int32_t t = graph_rec_time(h[i]);
        bool ok = false;
        const double v = axis_value(history, h[i] + kGraphCell, &ok);
        // A record at or before the period's start isn't the beginning of a stretch, but it is
        // remembered as the predecessor from which the start is worked out.
        if (t > ps && ok && meets(v)) break;
        have_prev = true, prev_ok = ok, prev_v = v, prev_t = t;
    }
    if (i >= h.size()) {
        index = h.size();
        return false;
    }
    int32_t t = graph_rec_time(h[i]);
    bool ok = false;
    double v = axis_value(history, h[i] + kGraphCell, &ok);
    // If the record before was valid and didn't meet the condition, the stretch begins at the
    // crossing between the two. If it did meet it, the stretch begins at its time and is later
    // raised to the period's start; with no valid predecessor it begins at the record itself.
    if (have_prev && prev_ok && !meets(prev_v)) start = cross(prev_t, prev_v, t, v);
    else start = have_prev && prev_ok ? prev_t : t;
    // An interval beginning after a closed period's end is none of it.
    if (!open && start > pe) {
        start = end = -1;
        index = i;
        return false;
    }
    size_t j = i + 1;
    end = t;
    // Extends the stretch record by record. An invalid value or too long a gap ends it at the last
    // good record, a value that no longer meets the condition at the crossing, and a record past a
    // closed period's end at that record, which is cut to the period below.
    for (; j < h.size(); ++j) {
        const int32_t tj = graph_rec_time(h[j]);
        bool okj = false;
        const double vj = axis_value(history, h[j] + kGraphCell, &okj);
        if (!okj || static_cast<int64_t>(tj) - t > interval) {
            end = t;
            break;
        }
        if (!open && tj > pe) {
            end = tj;
            break;
        }
        if (!meets(vj)) {
            end = cross(t, v, tj, vj);
            break;
        }
        t = tj, v = vj;
        end = t;
    }
    index = j;
    // The stretch is held within the period; an open one has no end to cut at.
    start = std::max(start, ps);
    if (!open) end = std::min(end, pe);
    return j < h.size();
}

void CGraphModel::draw_periods(draw_surface &dc, CGraphSeries *s, unsigned number, const graph_options &o)
{
    const int64_t interval = static_cast<int64_t>(o.draw_point_interval) * 60;
    int last_x = INT_MIN, last_y = 0;
    // Taken once, so that all open periods of the picture end at the same place.
    const int32_t now = Now();
    {
        std::lock_guard<std::mutex> guard(s->lock);
        const std::vector<const uint8_t *> r = graph_records(s->data);
        dc.set_pen(graph_colorref_to_rgb(s->owner_data),
                   m_lineWidth > 1 ? m_lineWidth * m_lineUnit : 2 * m_lineWidth * m_lineUnit, vqxw::PS_SOLID);
        for (size_t i = 0; i < r.size();) {
            const uint8_t *first = r[i];
            const uint8_t *last = first;
            size_t k = i + 1;
            // Joins neighbouring periods that have the same condition and threshold and follow
            // each other within the interval, so that they appear as one line. An open period
            // counts as lasting until now. The outer loop goes on with the first period that
            // wasn't joined.
            for (; k < r.size(); ++k) {
                const uint8_t *n = r[k];
                const int32_t last_end = graph_period_open(last) ? now : graph_period_end(last);
                if (n[kGraphPeriodCondition] != last[kGraphPeriodCondition] ||
                    std::memcmp(n + kGraphPeriodThreshold, last + kGraphPeriodThreshold, VQXDB_VALUE_SIZE) != 0 ||
                    graph_rec_time(n) > last_end + interval)
                    break;
                last = n;
            }
            i = k;
            const int32_t start = graph_rec_time(first);
            const bool open = graph_period_open(last);
            const int32_t end = open ? now : graph_period_end(last);
            const uint8_t *cell = first + kGraphPeriodThreshold;
            // The dashed line marks the whole period at its threshold. The solid pieces drawn over
            // it below need the history; without a site or a loaded history the dashed line stands
            // alone.
            draw_period_line(dc, s, cell, start, end, true, last_x, last_y);
            bool valid = false;
            const double threshold = axis_value(s, cell, &valid);
            if (!valid || m_site == nullptr || !site_name_source) continue;
            char var[kGraphPeriodNameSize + 1];
            // The name field may be full to its last byte, so the copy has one more for the
            // closing zero.
            std::memcpy(var, first + kGraphPeriodName, kGraphPeriodNameSize);
            var[kGraphPeriodNameSize] = 0;
            // A history series is named after the site, a slash and the variable; the period
            // record holds just the variable.
            CGraphSeries *h = FindSeries(site_name_source() + "/" + var);
            if (h == nullptr || h->data == nullptr) continue;
            // The merged period: its first start and condition, its last end.
            uint8_t merged[kGraphPeriodName];
            // The copy ends before the name, as FindViolation reads nothing beyond the condition
            // byte. The end and status are replaced by those of the joined period.
            std::memcpy(merged, first, sizeof merged);
            std::memcpy(merged + kGraphPeriodEnd, &end, sizeof end);
            merged[kGraphPeriodStatus] = open ? 1 : 0;
            // Two series locks are held from here on, the period's first and then the history's.
            // Code that takes both must keep to that order, or two threads could wait for each
            // other.
            std::lock_guard<std::mutex> hguard(h->lock);
            size_t index = 0;
            dc.set_pen(graph_colorref_to_rgb(s->owner_data),
                       m_lineWidth > 1 ? m_lineWidth * m_lineUnit : 2 * m_lineWidth * m_lineUnit, vqxw::PS_SOLID);
            for (;;) {
                int32_t vs = -1, ve = -1;
                const bool more = FindViolation(merged, threshold, h, index, vs, ve);
                if (vs != -1 && ve != -1 && (open || vs <= end))
                    draw_period_line(dc, s, cell, vs, ve, false, last_x, last_y);
                // Ends when the history is used up, or when a stretch begins after a closed
                // period's end and later ones can't belong to it.
                if (!more || (!open && vs > end)) break;
            }
        }
    }
    reset_colors(dc);
    if (last_x != INT_MIN) draw_number(dc, number, last_x, last_y);
}

void CGraphModel::draw_texts(draw_surface &dc, CGraphSeries *s)
{
    const graph_layout &L = m_layout;
    const int32_t view_end = m_viewStart + m_span;
    {
        // Held while drawing, as the records are read in place; the texts are copied from them.
        std::lock_guard<std::mutex> guard(s->lock);
        const QRgb rgb = graph_colorref_to_rgb(s->owner_data);
        for (const uint8_t *r : graph_records(s->data)) {
            const int32_t t = graph_rec_time(r);
            if (t < m_viewStart || t > view_end) continue;
            // At most 255 bytes are read, so a text without a closing zero still ends.
            const std::string text(reinterpret_cast<const char *>(r + kGraphText),
                                   strnlen(reinterpret_cast<const char *>(r + kGraphText), 255));
            const graph_extent e = graph_measure(dc, text);
            // Texts go one below the other; when the next would reach past the plot's bottom,
            // stacking begins again at the top.
            if (m_commentOffset + L.cy * 3 / 4 + L.plot_top + e.height - L.cy / 2 > L.plot_bottom) m_commentOffset = 0;
            const int x = time_x(t);
            // A text that starts clear of everything drawn so far can go back to the top. After
            // one placed to the left of its dot this isn't done, because the right edge then says
            // nothing about the room beside the dot.
            if (!m_commentLeftOfDot &&
                (x > m_commentRight + L.cx + e.width || (x > m_commentRight + L.cx && x + L.cx + e.width < L.plot_right)))
                m_commentOffset = 0;
            const int dot_y = L.plot_top + L.cy * 3 / 4 + m_commentOffset;
            dc.set_pen(rgb, 1, vqxw::PS_SOLID);
            dc.ellipse({x - L.cy / 4, dot_y - L.cy / 4, x + L.cy / 4, dot_y + L.cy / 4}, true);
            draw_rect box{x + L.cy / 2, L.plot_top + m_commentOffset + L.cy * 3 / 4 - L.cy / 2, 0, 0};
            box.right = box.left + e.width;
            box.bottom = box.top + e.height;
            dc.set_text_color(rgb);
            // Near the right edge the text goes to the left of its dot, provided it fits there;
            // otherwise it stays on the right and is clipped.
            const int mirrored_left = x - L.cy / 2 - e.width;
            if (box.right > L.plot_right && mirrored_left > L.plot_left) {
                box = {mirrored_left, box.top, x - L.cy / 2, box.bottom};
                graph_text_box(dc, box, text, vqxw::DT_RIGHT, true);
                m_commentLeftOfDot = 1;
            } else {
                graph_text_box(dc, box, text, vqxw::DT_LEFT, true);
                m_commentLeftOfDot = 0;
            }
            CGraphComment c;
            c.time = t;
            c.text = text;
            // The box for the context menu is larger than the text by a line's height at the left
            // and below, so that a click on the dot of a text to its right counts too.
            c.box = {box.left - L.cy, box.top, box.right, box.bottom + L.cy};
            c.table = s->name.substr(0, 80);
            m_comments.push_back(c);
            m_commentRight = std::max(m_commentRight, box.right);
            m_commentOffset = box.bottom - L.plot_top;
        }
    }
    reset_colors(dc);
}

void CGraphModel::Draw(draw_surface &dc, const draw_rect &client, bool printing, int dpi, int offset_x,
                       int offset_y)
{
    // While loading, the picture and the dirty mark stay as they are, so the drawing is still due
    // afterwards.
    if (m_loading) return;
    const graph_options o = Options();
    bool make = false;
    if (o.line_width != m_lineWidth) {
        m_lineWidth = o.line_width;
        make = true;
    }
    std::lock_guard<std::recursive_mutex> guard(m_drawLock);
    // Makes RecalcLayout return at once, so that the layout isn't replaced during the drawing.
    m_drawing = 1;
    // Cleared before drawing, not after it, so that an Invalidate arriving meanwhile isn't lost.
    m_dirty = 0;
    m_commentRight = m_commentOffset = m_commentLeftOfDot = 0;
    m_printing = printing ? 1 : 0;
    if (printing) {
        // Thickness of a thin line in printer dots: at 600 dpi 600 / 130.7705 = 4.59, cut to 4. On
        // low resolutions it stays at least 1, as loops advance by it and would stand still at 0.
        m_lineUnit = std::max(1, static_cast<int>(dpi / 130.7705));
        if (m_printDpi == 0) BeginPrinting(dpi);
        m_textRgb = qRgb(0, 0, 0);
        m_backRgb = qRgb(255, 255, 255);
        m_signature = o.show_signature;
    } else {
        m_lineUnit = 1;
        m_textRgb = graph_colorref_to_rgb(o.fg_color);
        m_backRgb = graph_colorref_to_rgb(o.bk_color);
    }
    // The pens depend on line width, foreground and target, and are made again when one of these
    // has changed since the last picture.
    if (m_lastPrinting != m_printing || make || m_penFg != static_cast<int32_t>(o.fg_color)) make_pens(o);
    m_lastPrinting = m_printing;
    // A page's rectangle isn't kept, so RecalcLayoutNow goes on measuring for the window.
    if (!printing) m_client = client;
    m_windowKind = m_fixedStep != 0 ? 2 : (m_fixedSpan != 0 ? 1 : 0);
    if (m_infoText.empty()) BuildInfoText();
    dc.set_font(graph_text_font());
    dc.set_text_color(m_textRgb);
    CalcLayout(dc, client, offset_x, offset_y);
    UpdateScrollBar();
    dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
    const graph_layout &L = m_layout;
    // Cleared even if just a message follows, so that the context menu doesn't offer comments that
    // are no longer on the picture.
    m_comments.clear();
    m_numberBoxes.clear();
    // The messages stand for conditions the drawing code relies on: at least two labels each way,
    // a range that isn't empty and a span that isn't 0, by which positions are divided.
    if (L.time_labels < 2 || L.value_labels < 2) {
        draw_message(dc, vqxw::IDS_GRAPH_NO_ROOM);
    } else if (m_dataStart >= m_dataEnd) {
        draw_message(dc, vqxw::IDS_GRAPH_NO_DATA);
    } else if (m_span == 0) {
        draw_message(dc, vqxw::IDS_GRAPH_NO_SPAN);
    } else {
        if (m_infoLine) draw_info(dc);
        dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
        dc.line(L.plot_left, L.plot_top, L.plot_right, L.plot_top);
        dc.line(L.plot_right, L.plot_top, L.plot_right, L.plot_bottom);
        dc.line(L.plot_right, L.plot_bottom, L.plot_left, L.plot_bottom);
        dc.line(L.plot_left, L.plot_bottom, L.plot_left, L.plot_top);
        draw_value_axes(dc, o);
        draw_time_axis(dc, o);
        if (m_legend) measure_legend(dc, true);
        if (m_headerFooter) draw_header(dc);
        const auto &all = m_series.Series();
        // The clip leaves a text line above the plot and three digits to the right of it, so that
        // series numbers aren't cut off.
        dc.set_clip({L.plot_left, L.plot_top - L.cy, L.plot_right + L.cx * 3, L.plot_bottom + 1});
        // From last to first, so that the first series of the legend lies on top where curves
        // cross.
        for (size_t i = all.size(); i-- > 0;) {
            CGraphSeries *s = all[i];
            if (s->data == nullptr) continue;
            const unsigned number = static_cast<unsigned>(i + 1);
            if (s->table_type == VQXDB_TYPE_ALARM_PERIOD) draw_periods(dc, s, number, o);
            else if (s->table_type == VQXDB_TYPE_TEXT) draw_texts(dc, s);
            else draw_history(dc, s, number, o);
        }
        // The footer and signature lie below the plot and would be cut away by the clip.
        dc.clear_clip();
        if (m_headerFooter) draw_footer(dc);
        if (m_printing && m_signature) draw_signature(dc);
    }
    m_drawing = 0;
    // The screen's picture is drawn again after a printout.
    if (printing) m_dirty = 1;
}

// Draws over the finished chart with the layout of the last drawing: two dotted lines with a gap
// of 7 pixels around the pointer, the value on each axis and the time below the plot.
void CGraphModel::DrawCrossHair(draw_surface &dc)
{
    const graph_layout &L = m_layout;
    const int x = m_cursorX, y = m_cursorY;
    dc.set_font(graph_text_font());
    dc.set_text_color(m_textRgb);
    dc.set_pen(m_crossPen, 1, vqxw::PS_DOT);
    if (L.plot_left < x - 7) dc.line(L.plot_left, y, x - 7, y);
    dc.line(x + 7, y, L.plot_right, y);
    dc.line(x, y - 7, x, L.plot_top);
    if (y - 7 < L.plot_bottom) dc.line(x, y + 7, x, L.plot_bottom);
    const char sep = FormatDecimalSeparator();
    for (const CGraphAxis *a : m_series.Axes()) {
        const int32_t spread = a->shown_max - a->shown_min;
        if (spread < 1 || y < L.plot_top || y > L.plot_bottom || L.plot_height <= 0) continue;
        dc.set_pen(m_framePen, m_lineUnit, vqxw::PS_SOLID);
        dc.line(a->tick_pos, y, a->line_pos, y);
        // The reverse of placing a label: in a plot 200 high showing 0 to 1000 with one decimal, a
        // pointer 50 below the top gives (1000 - 250) / 10 = 75.0.
        const double v = (a->shown_max - static_cast<double>(y - L.plot_top) / L.plot_height * spread) /
                         graph_pow10(a->decimals_in_use);
        char fmt[16], text[64];
        // Builds the format first, such as "%.1f", because the decimals differ by axis; is_float
        // adds to their number.
        std::snprintf(fmt, sizeof fmt, "%%.%df", a->decimals_in_use + a->is_float);
        std::snprintf(text, sizeof text, fmt, v);
        for (char *c = text; *c != 0; ++c)
            if (*c == '.') *c = sep;
        dc.draw_text({a->label_left, y - 10, a->label_right, y + 10}, text,
                     vqxw::DT_RIGHT | vqxw::DT_VCENTER | vqxw::DT_SINGLELINE);
    }
    if (L.plot_width <= 0) return;
    // The reverse of time_x; outside the view no time is drawn.
    const int64_t t = m_viewStart + static_cast<int64_t>(static_cast<double>(x - L.plot_left) / L.plot_width * m_span);
    if (t < m_viewStart || t > static_cast<int64_t>(m_viewStart) + m_span) return;
    char buf[96];
    struct tm tm{};
    if (m_relativeTime) {
        std::snprintf(buf, sizeof buf, "   %lu   ", static_cast<unsigned long>(t - m_dataStart));
    } else if (graph_local(static_cast<int32_t>(t), tm)) {
        // The same limit as in draw_time_axis, so the pointer's time shows seconds when the axis
        // does.
        if (m_tickStep > 59)
            std::snprintf(buf, sizeof buf, "   %04u.%02u.%02u   \n   %02u:%02u   ", tm.tm_year + 1900u,
                          tm.tm_mon + 1u, static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                          static_cast<unsigned>(tm.tm_min));
        else
            std::snprintf(buf, sizeof buf, "   %04u.%02u.%02u   \n   %02u:%02u:%02u   ", tm.tm_year + 1900u,
                          tm.tm_mon + 1u, static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                          static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
    } else {
        return;
    }
    graph_text_box(dc, {x - L.lw, L.plot_bottom + L.cx, x + L.lw, L.plot_bottom + L.cx + 2 * L.lh}, buf,
                   vqxw::DT_CENTER, false);
}

// ---- after loading ----

void CGraphModel::AutoRange()
{
    // Finds the lowest and highest value over all series of each axis that adjusts itself, adds a
    // margin and holds the result within the axis' limits. Axes moved or zoomed by hand have
    // auto_range off and are left alone.
    const graph_options o = Options();
    std::lock_guard<std::recursive_mutex> guard(m_drawLock);
    const auto &axes = m_series.Axes();
    struct found {
        // Crossed start values: the first valid value replaces both, and a pair still crossed
        // afterwards shows that there was none.
        int64_t min = INT32_MAX, max = INT32_MIN;
    };
    std::vector<found> f(axes.size());
    const auto index_of = [&](const CGraphAxis *a) {
        return static_cast<size_t>(std::find(axes.begin(), axes.end(), a) - axes.begin());
    };
    for (CGraphSeries *s : m_series.Series()) {
        CGraphAxis *a = s->axis;
        if (a == nullptr || !a->auto_range || s->info.format[0] == 0 || s->data == nullptr) continue;
        if (s->table_type != VQXDB_TYPE_DATA && s->table_type != VQXDB_TYPE_ALARM_PERIOD) continue;
        const size_t ai = index_of(a);
        if (ai >= f.size()) continue;
        // Lifts values to the axis' decimals, as axis_value does for drawing; without it, series
        // of different decimals would be compared on different scales.
        const int64_t factor = static_cast<int64_t>(graph_pow10(std::max(0, a->decimals - graph_decimals(s->info))));
        const size_t offset = s->table_type == VQXDB_TYPE_DATA ? kGraphCell : kGraphPeriodThreshold;
        std::lock_guard<std::mutex> sguard(s->lock);
        for (const uint8_t *r : graph_records(s->data)) {
            if (!vqxdb_value_is_valid(r + offset, &s->info)) continue;
            int32_t n = 0;
            vqxdb_value_to_int(r + offset, &s->info, &n);
            // The upper bound is one less than the largest integer, since the maximum is stored as
            // the value plus one.
            const int64_t v = std::clamp<int64_t>(factor * n, INT32_MIN, INT32_MAX - 1);
            if (v < f[ai].min) f[ai].min = v;
            if (v > f[ai].max) f[ai].max = v + 1;
        }
    }
    for (size_t i = 0; i < axes.size(); ++i) {
        CGraphAxis *a = axes[i];
        if (!a->auto_range) continue;
        int64_t mn = f[i].min, mx = f[i].max;
        if (mn == INT32_MAX && mx == INT32_MIN) {
            // No valid value: the limits, from 0 when they straddle it, up to 100 in the axis'
            // decimals; taken as they are (a margin would widen the empty range for nothing).
            mn = a->limit_min;
            mx = a->limit_max;
            if (a->limit_min < 0 && a->limit_max > 0) mn = 0;
            const int64_t hundred = 100 * static_cast<int64_t>(graph_pow10(a->decimals));
            if (a->limit_max > hundred) mx = hundred;
        } else {
            int64_t margin;
            if (mn == mx) {
                margin = MulDiv(static_cast<int32_t>((static_cast<int64_t>(a->limit_max) - a->limit_min) / 20),
                                o.auto_range_margin, 100);
            } else {
                // The margin is a percentage of the spread: 200 to 300 with 10 percent gives 10
                // and a view of 190 to 310. If it rounds to 0, the whole spread is used, so that
                // the curve doesn't lie on the frame.
                margin = MulDiv(static_cast<int32_t>(std::min<int64_t>(mx - mn, INT32_MAX)), o.auto_range_margin, 100);
                if (margin == 0) margin = mx - mn;
            }
            // An axis that counts starts at 0, where a margin below would show negative counts.
            mn = a->mode == VQXDB_MODE_COUNT ? 0 : mn - margin;
            mx += margin;
        }
        mn = std::max<int64_t>(mn, a->limit_min);
        mx = std::min<int64_t>(mx, a->limit_max);
        // Values outside the limits can leave nothing between the two ends; the full limits are
        // then shown, as an empty view can't be drawn.
        if (mn >= mx) {
            mn = a->limit_min;
            mx = a->limit_max;
        }
        a->view_min = static_cast<int32_t>(mn);
        a->view_max = static_cast<int32_t>(mx);
        ConvertAxisRange(a);
    }
}

void CGraphModel::CalcStatistics()
{
    std::lock_guard<std::recursive_mutex> guard(m_drawLock);
    if (m_site != nullptr && mkt_source) {
        // Read into local copies, so that a failed query leaves the last constants in place.
        double e = m_activationEnergy, r = m_gasConstant;
        if (mkt_source(e, r)) {
            m_activationEnergy = e;
            m_gasConstant = r;
        }
    }
    const series_mkt_t mkt{m_activationEnergy, m_gasConstant};
    for (CGraphSeries *s : m_series.Series()) {
        if (s->table_type != VQXDB_TYPE_DATA || s->data == nullptr || s->axis == nullptr) continue;
        std::lock_guard<std::mutex> sguard(s->lock);
        // The extra figure is asked for with quantity 6 and a site; it is switched off again if
        // the statistics couldn't be calculated.
        s->with_mkt = s->info.quantity == 6 && m_site != nullptr ? 1 : 0;
        s->stats_valid = CalcSeriesStatistics(&mkt, s->data, &s->info, s->average, s->minimum, s->maximum, s->mkt,
                                              s->with_mkt != 0);
        if (!s->stats_valid) s->with_mkt = 0;
    }
}

int32_t CGraphModel::CheckIntegrity()
{
    // One series whose check failed is enough for 0. Series without data don't count, so an empty
    // chart gives 1.
    m_dataIntegrity = 1;
    for (const CGraphSeries *s : m_series.Series())
        if (s->data != nullptr && !s->integrity_ok) m_dataIntegrity = 0;
    return m_dataIntegrity;
}

// ---- context menu and comments ----

namespace {

struct graph_menu_row {
    unsigned id;
    const char *text;
    bool checkable;
};

// The full menu with its switches; rows with id 0 carry no command. The check marks aren't stored
// here but set in ContextMenuItems from the chart's state.
const graph_menu_row graph_menu_full[] = {
    {ID_GRAPH_CROSSHAIR, "Celownik", false}, {ID_GRAPH_ZOOM_IN, "Przybliż", false},
    {ID_GRAPH_ZOOM_OUT, "Oddal", false},     {0, "", false},
    {ID_GRAPH_LEGEND, "Legenda", true},      {ID_GRAPH_INFO, "Informacje", true},
    {ID_GRAPH_MIN_MAX, "Min/Max/Średnia", true}, {0, "", false},
    {ID_GRAPH_ADD_COMMENT, "Dodaj komentarz", false},
};

// Used when m_shortMenu is set: the tools and the comment command, without the switches.
const graph_menu_row graph_menu_short[] = {
    {ID_GRAPH_CROSSHAIR, "Celownik", false},
    {ID_GRAPH_ZOOM_IN, "Przybliż", false},
    {ID_GRAPH_ZOOM_OUT, "Oddal", false},
    {ID_GRAPH_ADD_COMMENT, "Dodaj komentarz", false},
};

// The comment's text in a menu item: line feeds as blanks, no carriage returns, cut to 40
// characters with "..." when it had 40 or more.
std::string graph_menu_comment_text(const std::string &text)
{
    // Cutting takes place in a QString because 40 bytes of UTF-8 could end in the middle of a
    // letter.
    QString t = QString::fromUtf8(text.c_str());
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.size() >= 40) t = t.left(40) + QStringLiteral("...");
    return t.toStdString();
}

} // namespace

// Gives a comment series the colour of a series it belongs to. For "A/komentarz" the series
// directly under "A" are searched: one named T, T1, TEMP or TEMP1, in either case, wins at once,
// otherwise the first one found. Without a match the next free colour is asked for, or 0 is
// returned if there is no source for it.
uint32_t CGraphModel::PickCommentColour(const std::string &name, const CGraphSeriesList &list,
                                        const std::function<uint32_t()> &pick_series_colour)
{
    static const std::string suffix = "/komentarz";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        const std::string base = name.substr(0, name.size() - suffix.size());
        const CGraphSeries *same_base = nullptr;
        for (const CGraphSeries *s : list.Series()) {
            if (s->variable) continue;
            const size_t slash = s->name.rfind('/');
            // The part before the last slash must equal the base, so for "A" the series "A/T"
            // counts but "A/B/T" doesn't.
            if (slash == std::string::npos || s->name.compare(0, slash, base) != 0 || slash != base.size()) continue;
            QString last = QString::fromStdString(s->name.substr(slash + 1)).toUpper();
            if (last == QLatin1String("T") || last == QLatin1String("T1") || last == QLatin1String("TEMP") ||
                last == QLatin1String("TEMP1"))
                return s->owner_data;
            if (same_base == nullptr) same_base = s;
        }
        if (same_base != nullptr) return same_base->owner_data;
    }
    return pick_series_colour ? pick_series_colour() : 0;
}

// Asked when the menu is built and again in OnCommand, since the connection can end while the menu
// is open.
bool CGraphModel::CommentsEnabled() const { return m_site != nullptr && site_connected && site_connected(); }

int32_t CGraphModel::CursorTime() const
{
    const graph_layout &L = m_layout;
    // Turns the last cross hair position into a time, for the place of a new comment. 0 stands for
    // a position outside the view or a chart without width.
    if (L.plot_width <= 0) return 0;
    const int64_t t = m_viewStart + static_cast<int64_t>(static_cast<double>(m_cursorX - L.plot_left) / L.plot_width * m_span);
    if (t < m_viewStart || t > static_cast<int64_t>(m_viewStart) + m_span) return 0;
    return static_cast<int32_t>(t);
}

std::vector<graph_menu_item> CGraphModel::ContextMenuItems(int x, int y)
{
    std::vector<graph_menu_item> items;
    const auto add = [&](const graph_menu_row &r) {
        graph_menu_item item;
        item.id = r.id;
        item.text = r.text;
        item.checkable = r.checkable;
        item.checked = (r.id == ID_GRAPH_INFO && m_infoLine) || (r.id == ID_GRAPH_LEGEND && m_legend) ||
                       (r.id == ID_GRAPH_MIN_MAX && m_minMax);
        if (r.id == ID_GRAPH_ADD_COMMENT) item.enabled = CommentsEnabled() && comment_adder != nullptr;
        items.push_back(item);
    };
    if (m_shortMenu)
        for (const graph_menu_row &r : graph_menu_short) add(r);
    else
        for (const graph_menu_row &r : graph_menu_full) add(r);
    // Each menu builds the map from ids to comments anew and stores copies, so a drawing that
    // clears m_comments while the menu is open doesn't affect the choice.
    m_commentMenu.clear();
    unsigned id = ID_GRAPH_COMMENT_FIRST;
    for (const CGraphComment &c : m_comments) {
        // The ids for comments are a fixed block; further comments under the pointer get no item,
        // so their ids can't run into other commands.
        if (id >= ID_GRAPH_COMMENT_FIRST + kGraphMenuComments) break;
        // Overlapping boxes each give an item, so comments lying on top of each other can all be
        // reached.
        if (x < c.box.left || x >= c.box.right || y < c.box.top || y >= c.box.bottom) continue;
        graph_menu_item item;
        item.id = id;
        item.text = graph_utf8(vqxw::format_text(QStringLiteral("%s '%s'"), vqxw::load_string(vqxw::IDS_GRAPH_MODIFY),
                                                 graph_menu_comment_text(c.text)));
        item.enabled = CommentsEnabled() && comment_modifier != nullptr;
        items.push_back(item);
        m_commentMenu[static_cast<int>(id)] = c;
        ++id;
    }
    return items;
}

bool CGraphModel::OnCommand(unsigned id)
{
    // The result says whether the id belongs to the chart, not whether something happened: a
    // comment command without a connection is also taken as handled.
    switch (id) {
    case ID_GRAPH_CROSSHAIR: m_tool = 0; return true;
    case ID_GRAPH_ZOOM_IN: m_tool = 1; return true;
    case ID_GRAPH_ZOOM_OUT: m_tool = 2; return true;
    case ID_GRAPH_LEGEND: ToggleLegend(); return true;
    case ID_GRAPH_INFO: ToggleInfoLine(); return true;
    case ID_GRAPH_MIN_MAX: ToggleMinMax(); return true;
    case ID_GRAPH_ADD_COMMENT:
        if (CommentsEnabled() && comment_adder) {
            comment_adder(CursorTime());
            Invalidate();
        }
        return true;
    default: break;
    }
    if (id < ID_GRAPH_COMMENT_FIRST || id > ID_GRAPH_COMMENT_LAST) return false;
    const auto it = m_commentMenu.find(static_cast<int>(id));
    if (it != m_commentMenu.end() && CommentsEnabled() && comment_modifier) comment_modifier(it->second);
    return true;
}

// ---- scroll and zoom ----

void CGraphModel::UpdateScrollBar()
{
    // Brings the scroll range and the view into line with the layout. For times 1000 to 5000 and a
    // span of 1000 the view may start between 1000 and 4000, while the bar counts from 0 to 4000
    // with a page of 1000.
    m_scrollMin = m_firstTime;
    // Never below the minimum, as std::clamp requires its bounds to be in order.
    m_scrollMax = std::max(m_firstTime, m_lastTime - m_span);
    m_viewStart = std::clamp(m_viewStart, m_scrollMin, m_scrollMax);
    scroll_info bar;
    // If the whole range is in view, the bar keeps its default values.
    if (m_span != 0 && m_scrollMax != m_scrollMin) {
        bar.max = m_lastTime - m_firstTime;
        bar.page = m_span;
        bar.pos = m_viewStart - m_scrollMin;
    }
    // An unchanged bar isn't set again, as each Draw comes through here.
    if (bar == m_scrollBar) return;
    m_scrollBar = bar;
    // While the bar is being set, OnHScroll may still move the view but doesn't write the position
    // back or ask for a drawing.
    m_scrollUpdate = 0;
    ApplyScrollBar(bar);
    m_scrollUpdate = 1;
}

void CGraphModel::OnHScroll(int code, int32_t track)
{
    int64_t shift = 0;
    switch (code) {
    case SB_LINELEFT: shift = -m_tickStep; break;
    case SB_LINERIGHT: shift = m_tickStep; break;
    // A page is the visible span, but at least one tick step.
    case SB_PAGELEFT: shift = -std::max(m_span, m_tickStep); break;
    case SB_PAGERIGHT: shift = std::max(m_tickStep, m_span); break;
    // The thumb's position counts from the start of the range, so the minimum is added to get a
    // time.
    case SB_THUMBTRACK: shift = static_cast<int64_t>(m_scrollMin) + track - m_viewStart; break;
    case SB_LEFT: shift = static_cast<int64_t>(m_scrollMin) - m_viewStart; break;
    case SB_RIGHT: shift = static_cast<int64_t>(m_scrollMax) - m_viewStart; break;
    default: break;
    }
    // Added in 64 bits, so that a page near the end of the 32-bit time can't overflow before it is
    // held within the range.
    const int64_t target = std::clamp<int64_t>(m_viewStart + shift, m_scrollMin, std::max(m_scrollMin, m_scrollMax));
    shift = target - m_viewStart;
    // At either end nothing moves, and so nothing is drawn again.
    if (shift == 0) return;
    m_viewStart = static_cast<int32_t>(target);
    if (m_scrollUpdate) {
        m_scrollBar.pos = std::min(m_viewStart, m_lastTime - m_span) - m_scrollMin;
        SetScrollPos(m_scrollBar.pos);
        Invalidate();
    }
}

bool CGraphModel::OnKeyDown(int key)
{
    switch (key) {
    case Qt::Key_PageUp: OnHScroll(SB_PAGELEFT); return true;
    case Qt::Key_PageDown: OnHScroll(SB_PAGERIGHT); return true;
    case Qt::Key_End: OnHScroll(SB_RIGHT); return true;
    case Qt::Key_Home: OnHScroll(SB_LEFT); return true;
    case Qt::Key_Left: OnHScroll(SB_LINELEFT); return true;
    case Qt::Key_Right: OnHScroll(SB_LINERIGHT); return true;
    // The up and down keys move a value axis by a tenth of its view and have no effect unless the
    // pointer has selected one; the key counts as handled in both cases.
    case Qt::Key_Up: ScrollAxis(10); return true;
    case Qt::Key_Down: ScrollAxis(-10); return true;
    default: return false;
    }
}

void CGraphModel::OnMouseWheel(int delta)
{
    // Over an axis' labels the wheel moves that axis, elsewhere it scrolls the time by one tick
    // step. OnMouseMove keeps the selection up to date.
    if (m_selectedAxis < 0) OnHScroll(delta > 0 ? SB_LINELEFT : SB_LINERIGHT);
    else ScrollAxis(delta > 0 ? 10 : -10);
}

void CGraphModel::ScrollAxis(int percent)
{
    const auto &axes = m_series.Axes();
    if (m_selectedAxis < 0 || static_cast<size_t>(m_selectedAxis) >= axes.size()) return;
    CGraphAxis *a = axes[static_cast<size_t>(m_selectedAxis)];
    // A percentage of the visible spread: 10 on a view of 200 to 400 moves it by 20. Narrow views
    // round to 0 and then move by 1, so that a key press always has a direction.
    int32_t c = static_cast<int32_t>(static_cast<int64_t>(percent) * (static_cast<int64_t>(a->view_max) - a->view_min) / 100);
    if (c == 0) c = percent > 0 ? 1 : -1;
    a->view_min += c;
    a->view_max += c;
    axis_limits(a);
    // Turned off so that the next AutoRange doesn't undo the user's choice.
    a->auto_range = 0;
    ConvertAxisRange(a);
    Invalidate();
}

// Follows the pointer: drags an axis, selects the axis and mode under the pointer and moves the
// cross hair. The result tells the caller to capture the mouse (1), release it (-1) or leave it as
// it is (0). Mode 3 is dragging an axis, 1 and 2 are the zoom tools.
int CGraphModel::OnMouseMove(int x, int y, bool left, bool any, bool over)
{
    const graph_layout &L = m_layout;
    const auto &axes = m_series.Axes();
    const int prev_mode = m_mouseMode;
    int mode = prev_mode;
    const bool dragging = prev_mode == 3 && left && m_selectedAxis >= 0 &&
                          static_cast<size_t>(m_selectedAxis) < axes.size();
    if (dragging && L.plot_height > 0) {
        CGraphAxis *a = axes[static_cast<size_t>(m_selectedAxis)];
        // Pixels become axis units, and the fraction is carried over. With 100 units on 200 pixels
        // each pixel is half a unit, so a slow drag would otherwise never move the axis. The view
        // goes against the pointer's direction, so the curve follows it.
        const float b = static_cast<float>(m_axisMouseY - y) * static_cast<float>(a->view_max - a->view_min) /
                            static_cast<float>(L.plot_height) + m_dragRemainder;
        const int32_t whole = static_cast<int32_t>(b);
        m_dragRemainder = b - static_cast<float>(whole);
        a->view_min -= whole;
        a->view_max -= whole;
        axis_limits(a);
        a->auto_range = 0;
        ConvertAxisRange(a);
        Invalidate();
    }
    const bool in_plot = x > L.plot_left && x < L.plot_right && y > L.plot_top && y < L.plot_bottom;
    if (x > 0 && x < L.plot_left) {
        m_axisMouseX = x;
        m_axisMouseY = y;
        // The selection changes just while no button is down, so a drag keeps its axis when the
        // pointer slips into the next column.
        if (!any) {
            mode = 0;
            m_selectedAxis = -1;
            for (size_t i = 0; i < axes.size(); ++i)
                if (x >= axes[i]->label_left && x <= axes[i]->label_right) {
                    m_selectedAxis = static_cast<int32_t>(i);
                    mode = (m_tool == 1 || m_tool == 2) ? m_tool : 3;
                    break;
                }
        }
    } else {
        mode = in_plot && !dragging ? m_tool : 0;
        m_selectedAxis = -1;
    }
    int capture = 0;
    const bool was_visible = m_crossVisible != 0;
    // The cross hair appears if the mode before this move was already 0, the tool is the cross
    // hair and the pointer is in the plot.
    if (prev_mode == 0 && m_tool == 0 && in_plot) {
        m_cursorX = x;
        m_cursorY = y;
        m_crossVisible = over ? 1 : 0;
        capture = over ? 1 : -1;
    } else if (m_crossVisible) {
        m_crossVisible = 0;
        capture = -1;
    }
    // Also needed when it has just vanished, to wipe the old lines. The chart isn't marked dirty,
    // as its own picture stays the same.
    if (was_visible || m_crossVisible) Repaint();
    m_mouseMode = mode;
    return capture;
}

void CGraphModel::OnLButtonDblClk()
{
    // Acts in the plain mode alone, so that two quick clicks with a zoom tool don't load the data
    // again.
    if (m_mouseMode != 0) return;
    LoadSeries();
    RecalcLayoutNow();
    // If the new data no longer covers the old position, the view goes to the end of the range.
    if (m_viewStart < m_firstTime || m_viewStart > m_lastTime - m_span) OnHScroll(SB_RIGHT);
    Invalidate();
}

void CGraphModel::OnLButtonDown(int x, int y)
{
    if (m_mouseMode == 1) ZoomInAt(x, y);
    else if (m_mouseMode == 2) ZoomOutAt(x, y);
    // A click in an axis' column gives that axis the grid and takes it from all others; just the x
    // position counts. It is drawn again if something changed.
    const auto &axes = m_series.Axes();
    for (size_t i = 0; i < axes.size(); ++i) {
        if (x < axes[i]->label_left || x > axes[i]->label_right) continue;
        bool changed = false;
        for (size_t k = 0; k < axes.size(); ++k) {
            const int32_t g = k == i ? 1 : 0;
            if (axes[k]->grid != g) changed = true;
            axes[k]->grid = g;
        }
        if (changed) Invalidate();
        break;
    }
}

void CGraphModel::ZoomInAt(int x, int y)
{
    // A copy, because RecalcLayoutNow replaces m_layout while the old plot edges are still needed
    // to find the time under the pointer.
    const graph_layout old = m_layout;
    const int ay = y < 0 ? -y : y;
    if (x >= old.plot_left && x <= old.plot_right && ay >= old.plot_top && ay <= old.plot_bottom && old.plot_width > 0) {
        // Zooming works on a span, so a fixed step is first exchanged for the span it currently
        // shows.
        if (m_windowKind == 2 && m_fixedStep != 0) {
            m_fixedSpan = m_span;
            m_fixedStep = 0;
        }
        if (m_fixedSpan == 1) return;
        const int32_t f = m_fixedSpan != 0 ? m_fixedSpan : m_dataEnd - m_dataStart;
        const int32_t old_span = m_span;
        const int32_t old_start = m_viewStart;
        // Zooms to four fifths and at least one second: 3601 becomes 3600 * 0.8 = 2880.
        m_fixedSpan = std::max<int32_t>(1, static_cast<int32_t>(static_cast<float>(f - 1) * 0.8f));
        RecalcLayoutNow();
        const graph_layout &L = m_layout;
        if (L.plot_width <= 0) return;
        const float at_old = static_cast<float>(x - old.plot_left) / static_cast<float>(old.plot_width) *
                             static_cast<float>(old_span);
        // The new position is drawn in slightly from the edges: a click at the left edge lands 2.5
        // percent into the view, one at the right edge at 97.5 percent.
        const float at_new = ((static_cast<float>(x - L.plot_left) / static_cast<float>(L.plot_width) * 19.0f + 0.5f) /
                              20.0f) * static_cast<float>(m_span) + 1.0f;
        // Keeps the time under the pointer about where it was. In the middle of a span of 3601 the
        // old offset is 1800 and the new one in 2880 is 1441, so the view starts 359 later.
        // UpdateScrollBar then holds it within the range.
        m_viewStart = old_start + static_cast<int32_t>(at_old) - static_cast<int32_t>(at_new);
        UpdateScrollBar();
        Invalidate();
        return;
    }
    const auto &axes = m_series.Axes();
    // A click outside the plot zooms the selected axis; without one the zoom mode ends.
    if (m_selectedAxis < 0 || static_cast<size_t>(m_selectedAxis) >= axes.size()) {
        m_mouseMode = 0;
        return;
    }
    CGraphAxis *a = axes[static_cast<size_t>(m_selectedAxis)];
    const double h = std::max(1, old.plot_bottom - old.plot_top);
    // Three tenths of the view are cut, but at least one unit.
    const int32_t g = std::max(1, static_cast<int32_t>(a->view_max * 0.3 - a->view_min * 0.3));
    // The cut is shared out by the pointer's height, so the value under it stays in place. In the
    // middle of 0 to 1000 both ends lose 150, giving 150 to 850; at the top just the lower end
    // moves.
    a->view_max -= static_cast<int32_t>((y - old.plot_top) / h * g + 0.5);
    a->view_min -= static_cast<int32_t>((y - old.plot_bottom) / h * g - 0.5);
    a->view_min = std::max(a->view_min, a->limit_min);
    a->view_max = std::min(a->view_max, a->limit_max);
    // A view never shrinks below one unit, since value_y divides by its spread.
    if (a->view_min >= a->view_max) a->view_max = a->view_min + 1;
    a->auto_range = 0;
    ConvertAxisRange(a);
    Invalidate();
}

void CGraphModel::ZoomOutAt(int x, int y)
{
    // Kept for the same reason as in ZoomInAt: the recalculation overwrites the layout the click
    // refers to.
    const graph_layout old = m_layout;
    const int ay = y < 0 ? -y : y;
    if (x >= old.plot_left && x <= old.plot_right && ay >= old.plot_top && ay <= old.plot_bottom && old.plot_width > 0) {
        if (m_windowKind == 2 && m_fixedStep != 0) {
            m_fixedSpan = m_span;
            m_fixedStep = 0;
        }
        const int32_t range = m_dataEnd - m_dataStart;
        const int32_t f = m_fixedSpan != 0 ? m_fixedSpan : range;
        const int32_t old_span = m_span;
        const int32_t old_start = m_viewStart;
        // Widens by half, up to the whole data range: 2880 becomes 2881 * 1.5 = 4321.
        m_fixedSpan = std::min(range, static_cast<int32_t>(static_cast<float>(f + 1) * 1.5f));
        RecalcLayoutNow();
        const graph_layout &L = m_layout;
        if (L.plot_width <= 0) return;
        // Here the pointer's place is taken as it is, without drawing it in from the edges, so the
        // time under it stays put until the range's end stops the view.
        const float at_old = static_cast<float>(x - old.plot_left) / static_cast<float>(old.plot_width) *
                             static_cast<float>(old_span);
        const float at_new = static_cast<float>(x - L.plot_left) / static_cast<float>(L.plot_width) *
                             static_cast<float>(m_span);
        m_viewStart = old_start + static_cast<int32_t>(at_old) - static_cast<int32_t>(at_new);
        UpdateScrollBar();
        Invalidate();
        return;
    }
    const auto &axes = m_series.Axes();
    if (m_selectedAxis < 0 || static_cast<size_t>(m_selectedAxis) >= axes.size()) {
        m_mouseMode = 0;
        return;
    }
    CGraphAxis *a = axes[static_cast<size_t>(m_selectedAxis)];
    const double h = std::max(1, old.plot_bottom - old.plot_top);
    const int32_t g = std::max(1, static_cast<int32_t>(a->view_max * 0.3 - a->view_min * 0.3));
    // The reverse of the zoom in: the ends move apart by 0.3 of the spread, shared out by the
    // pointer's height. From the middle, 0 to 1000 becomes -150 to 1150, which is then cut to the
    // axis' limits.
    a->view_max += static_cast<int32_t>((y - old.plot_top) / h * g + 0.5);
    a->view_min += static_cast<int32_t>((y - old.plot_bottom) / h * g - 0.5);
    a->view_min = std::max(a->view_min, a->limit_min);
    a->view_max = std::min(a->view_max, a->limit_max);
    if (a->view_min >= a->view_max) a->view_max = a->view_min + 1;
    a->auto_range = 0;
    ConvertAxisRange(a);
    Invalidate();
}

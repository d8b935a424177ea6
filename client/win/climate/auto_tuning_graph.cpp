// The self-tuning chart: its history, its drawing and its control.
#include "climate/auto_tuning_graph.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "climate/auto_tuning.h"
#include "common/sys/time.h"
#include "ui/mem_dc.h"

namespace {

const QColor text_colour(255, 255, 255);
const QColor background_colour(0, 0, 0);

QFont legend_font() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont time_font() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    return font;
}

// Channel 2, the model curve, is one pixel wide against two for the recorded channels. The channel
// indexes channel_colours unchecked, so it must be 0 to 2.
QPen channel_pen(int channel) {
    QPen pen(CAutoTuningGraphModel::channel_colours[channel]);
    pen.setWidth(channel == 2 ? 1 : 2);
    return pen;
}

QPen dotted_pen(int channel) {
    QPen pen(CAutoTuningGraphModel::channel_colours[channel]);
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    return pen;
}

QPen axis_pen() { return QPen(text_colour, 1); }

} // namespace

// Indexed by channel: 0 is the measured value, 1 the output value, 2 the computed model response.
// Records, axes, captions and pens use the same order.
const QColor CAutoTuningGraphModel::channel_colours[3] = {QColor(120, 130, 228), QColor(230, 30, 60),
                                                          QColor(192, 192, 192)};

// Answers 0 and leaves out untouched for a channel outside 0 to 2 or a value not marked valid. A
// null out just asks whether there is a value.
int CAutoTuningGraphRecord::GetValue(int channel, float *out) const {
    if (channel < 0 || channel > 2 || !valid[channel]) return 0;
    if (out) *out = value[channel];
    return 1;
}

// Append halves the history as soon as it reaches max_records, so the vector never grows past this
// reservation and is not reallocated while recording.
CAutoTuningGraphModel::CAutoTuningGraphModel() { m_records.reserve(max_records); }

CAutoTuningGraphModel::~CAutoTuningGraphModel() {
    m_running = false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.clear();
}

// ---- The history ----

int CAutoTuningGraphModel::Start(unsigned period) {
    if (m_running) return 0;
    // The period is in seconds. Zero has to be replaced because AddRecords divides by it.
    if (period == 0 || period > 1440) period = 1;
    m_period = period;
    m_valueSet[0] = m_valueSet[1] = false;
    std::fill(std::begin(m_axisMin), std::end(m_axisMin), 0);
    std::fill(std::begin(m_axisMax), std::end(m_axisMax), 0);
    m_first = 0;
    m_last = 1;
    // Blank records pass AddRecord without m_running or any value being set, so this works before
    // the run is marked as started.
    AddRecords(static_cast<int>(span_seconds));
    // Chosen so that the first real record lies one period ahead, when the first tick is due. With
    // a span of 1800 s and a period of 10 s there are 180 blanks, and record 180 gets base + 1800
    // = now + 10. The sum counts from record 0 at the smallest stride, the state Clear leaves;
    // Start itself drops no old records.
    m_timeBase = static_cast<int64_t>(sys_time_now()) + period - span_seconds;
    StartTicks(period * 1000u);
    m_running = true;
    Redraw();
    return 1;
}

void CAutoTuningGraphModel::StopTimer() {
    StopTicks();
    m_running = false;
}

// Empties the history and undoes the thinning, but leaves the timer, the axes, m_first and m_last
// as they are. The drawing code therefore has to check these two against the record count.
void CAutoTuningGraphModel::Clear() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
        m_stepIndex = 0;
        m_strideExponent = 1;
        // Zero lets the next AddRecord call through at once.
        m_countdown = 0;
        m_valueSet[0] = m_valueSet[1] = false;
    }
    // Called after the lock is released, because DrawChart takes the same non-recursive mutex.
    Redraw();
}

// Only stores the latest value; AddRecord copies it into the history later. Values arriving while
// no run is on are dropped.
void CAutoTuningGraphModel::SetMeasuredValue(float value) {
    if (!m_running) return;
    m_current[0] = value;
    m_valueSet[0] = true;
}

void CAutoTuningGraphModel::SetOutputValue(float value) {
    if (!m_running) return;
    m_current[1] = value;
    m_valueSet[1] = true;
}

unsigned CAutoTuningGraphModel::MarkStep() {
    // The index of the record that will be appended next, so the model curve starts with the first
    // record after the step. Append halves it along with the history.
    m_stepIndex = GetRecordCount();
    return m_stepIndex;
}

void CAutoTuningGraphModel::AddRecords(int seconds) {
    if (seconds > 0)
        for (unsigned i = 0; i < static_cast<unsigned>(seconds) / m_period; ++i) AddRecord(1, 1);
    Redraw();
}

// Appends under the lock; a full history keeps every second record and the stride doubles.
void CAutoTuningGraphModel::Append(const CAutoTuningGraphRecord &record) {
    m_records.push_back(record);
    if (m_records.size() < max_records) return;
    // Copying forwards in place is sound because the source index 2 * i is never behind the target
    // i.
    for (unsigned i = 0; i < max_records / 2; ++i) m_records[i] = m_records[2 * i];
    m_records.resize(max_records / 2);
    // Indices halve while the stride doubles, so stride * index, and with it the time of a kept
    // record, stays the same (up to the rounding of an odd index).
    m_first /= 2;
    m_last /= 2;
    m_stepIndex /= 2;
    ++m_strideExponent;
}

// Expects the lock to be held and the new record to be the last one. Axes only widen during a run;
// Start sets them back.
void CAutoTuningGraphModel::WidenAxes() {
    const CAutoTuningGraphRecord &r = m_records.back();
    for (int c = 0; c < 2; ++c) {
        if (!r.valid[c]) continue;
        const float v = r.value[c];
        // Equal limits mean that no value has been seen yet. A first value of 21.3 gives
        // trunc(20.8) - 1 = 19 and trunc(21.8) + 1 = 22.
        if (m_axisMin[c] == m_axisMax[c]) {
            m_axisMin[c] = static_cast<int>(std::trunc(v - 0.5f)) - 1;
            m_axisMax[c] = static_cast<int>(std::trunc(v + 0.5f)) + 1;
        } else {
            // A limit moves once the value comes within half a unit of it. With a maximum of 22, a
            // value of 21.8 gives 22.3 > 22, so the maximum becomes trunc(21.8) + 1 = 22 and
            // stays; 22.0 makes it 23.
            if (v - 0.5f < static_cast<float>(m_axisMin[c])) m_axisMin[c] = static_cast<int>(std::trunc(v)) - 1;
            if (v + 0.5f > static_cast<float>(m_axisMax[c])) m_axisMax[c] = static_cast<int>(std::trunc(v)) + 1;
        }
    }
    // The output is a percentage, so the margin added above must not push its axis beyond 0 to
    // 100.
    m_axisMin[1] = std::clamp(m_axisMin[1], 0, 100);
    m_axisMax[1] = std::clamp(m_axisMax[1], 0, 100);
    // The model curve is in the unit of the measured value and must share its axis to be
    // comparable. It never widens the axis itself.
    m_axisMin[2] = m_axisMin[0];
    m_axisMax[2] = m_axisMax[0];
}

void CAutoTuningGraphModel::AddRecord(int blank, int noRedraw) {
    // The first record waits for both values; then one of every Z calls is kept.
    if (!blank && (!m_running || !m_valueSet[0] || !m_valueSet[1])) return;
    // Calls turned away above do not count here. With a stride of 2 the countdown goes 2, 1
    // (skipped), 0 (recorded).
    if (--m_countdown > 0) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Must be set before Append, with the old stride. If Append thins 8 records, it keeps 0,
        // 2, 4 and 6 and drops the new record 7; the next one is due one old stride later, as
        // number 8, which is exactly index 4 at the doubled stride.
        m_countdown = GetRecordStride();
        CAutoTuningGraphRecord record;
        if (!blank) {
            record.value[0] = m_current[0];
            record.value[1] = m_current[1];
            record.valid[0] = record.valid[1] = 1;
            // The empty half hour scrolls out of view, then the time axis grows.
            if (static_cast<int64_t>(GetRecordStride()) * m_period * m_first < span_seconds) ++m_first;
        }
        Append(record);
        if (!blank) WidenAxes();
        m_last = GetRecordCount() - 1;
    }
    if (!blank && !noRedraw) Redraw();
}

// Fills channel 2 of the records already stored, from the marked step on; a model outside 2 to 5
// wipes the curve. Records appended later get no model value until this is called again.
void CAutoTuningGraphModel::ShowModel(int model, float gain, float tau1, float tau2, float deadTime,
                                      float first, float last) {
    (void)gain; // the response is scaled to the recorded change: the gain cancels out
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool shown = model >= 2 && model <= 5;
        for (unsigned i = 0; i < m_records.size(); ++i) {
            CAutoTuningGraphRecord &r = m_records[i];
            if (!shown || i < m_stepIndex) {
                r.valid[2] = 0;
                continue;
            }
            // Seconds since the step. The unsigned difference cannot wrap, since records before
            // m_stepIndex were skipped above.
            const float t = static_cast<float>(static_cast<int64_t>(GetRecordStride()) * (i - m_stepIndex) * m_period);
            // With a gain of 1 the response is the fraction of the change completed: from 20 to
            // 30, a response of 0.632 gives 26.32.
            r.value[2] = first + CAutoTuning::ModelResponse(model, 1.0f, tau1, tau2, deadTime, t) * (last - first);
            r.valid[2] = 1;
        }
    }
    Redraw();
}

// Switches only the legend entry; the curve itself depends on the valid marks set by ShowModel.
void CAutoTuningGraphModel::ShowModelLegend(int on) {
    if ((on != 0) == m_showModelLegend) return;
    m_showModelLegend = on != 0;
    Redraw();
}

void CAutoTuningGraphModel::SetChannelCaption(int channel, const QString &caption, const QString &unit) {
    if (channel < 0 || channel > 2) return;
    m_caption[channel] = caption;
    m_unit[channel] = unit;
    Redraw();
}

void CAutoTuningGraphModel::Redraw() {
    // The mark makes the next paint rebuild the cached picture. Invalidating alone would just copy
    // the old one again.
    m_dirty = true;
    Invalidate();
}

int64_t CAutoTuningGraphModel::RecordTime(unsigned index) const {
    return m_timeBase + static_cast<int64_t>(GetRecordStride()) * m_period * index;
}

QString CAutoTuningGraphModel::TimeText(int64_t when) const {
    struct tm parts {};
    const uint32_t t = static_cast<uint32_t>(when);
    // The time is narrowed to 32 bits, so values outside that range, like a failed conversion,
    // give a placeholder text.
    if (when < 0 || when > 0xFFFFFFFELL || sys_localtime(&parts, &t) != 0)
        return QStringLiteral("-1:-1:-1");
    return QString::asprintf("%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// ---- Drawing ----

double CAutoTuningGraphModel::XScale(const QRect &client) const {
    const double width = client.width() - margin_right - margin_left - 1;
    if (m_last == m_first) return width;
    return width / (static_cast<double>(m_last) - static_cast<double>(m_first));
}

// Pixels per unit of the channel; an axis without values yet gets the plain height instead of a
// division by zero.
double CAutoTuningGraphModel::YScale(const QRect &client, int channel) const {
    const double height = client.height() - margin_bottom - margin_top;
    if (m_axisMax[channel] == m_axisMin[channel]) return height;
    return height / (m_axisMax[channel] - m_axisMin[channel]);
}

double CAutoTuningGraphModel::RecordX(const QRect &client, double index) const {
    return client.left() + margin_left + (index - m_first) * XScale(client);
}

// Screen y grows downwards, so the offset is taken from the bottom: the axis minimum lands on the
// time axis and the maximum on the top edge of the plot. Values outside the axis give points
// outside the plot, which DrawSegment clips.
int CAutoTuningGraphModel::ValueY(const QRect &client, int channel, float value) const {
    return client.top() + client.height() -
           static_cast<int>(std::trunc((value - m_axisMin[channel]) * YScale(client, channel))) - margin_bottom;
}

void CAutoTuningGraphModel::DrawChart(QPainter &p, const QRect &client) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared before drawing, so that a Redraw arriving meanwhile marks the picture again and is
    // not lost.
    m_dirty = false;
    p.fillRect(client, background_colour);
    p.setPen(text_colour);
    if (client.height() <= margin_bottom + 5 + margin_top) return;
    const double xs = XScale(client);
    for (int c = 0; c < 2; ++c) DrawValueScale(p, client, c, YScale(client, c));
    QPolygonF run;
    run.reserve(static_cast<qsizetype>(m_records.size()) + 1);
    for (int c = 0; c < 3; ++c) {
        p.setPen(channel_pen(c));
        bool have = false;
        QPointF previous;
        // The size check matters after Clear, when m_last may still point beyond the records.
        for (unsigned i = m_first; i <= m_last && i < m_records.size(); ++i) {
            float v = 0;
            if (!m_records[i].GetValue(c, &v)) {
                have = false; // an invalid record breaks the line
                continue;
            }
            const QPointF point(RecordX(client, i), ValueY(client, c, v));
            if (have) DrawSegment(p, client, previous, point, run);
            previous = point;
            have = true;
        }
        // The run must go out before the next channel changes the pen, and must not join up with
        // that channel's points.
        FlushRun(p, run);
    }
    DrawTimeAxisAndLegend(p, client, xs);
}

// Joined segments are drawn as one polyline: one call for a run instead of one per segment.
void CAutoTuningGraphModel::FlushRun(QPainter &p, QPolygonF &run) {
    if (run.size() >= 2) p.drawPolyline(run);
    run.clear();
}

// A segment clipped to the band of the plot; one wholly outside, or shrunk to a point, is left
// out. A segment that starts where the run ends continues it; any other starts a new run.
void CAutoTuningGraphModel::DrawSegment(QPainter &p, const QRect &client, QPointF a, QPointF b,
                                        QPolygonF &run) {
    const double top = client.top() + margin_top;
    const double bottom = client.top() + client.height() - margin_bottom;
    if ((a.y() < top && b.y() < top) || (a.y() > bottom && b.y() > bottom)) return;
    // Moves a point outside the band along the segment onto the edge. With the other end at (0,
    // 50), the point at (10, 150) and the bottom at 100, f = 50 / 100 and the result is (5, 100).
    // The divisor is not zero, as segments with both ends beyond the same edge have already been
    // left out.
    auto cut = [&](QPointF &point, const QPointF &other) {
        const double edge = point.y() < top ? top : point.y() > bottom ? bottom : point.y();
        if (edge == point.y()) return;
        const double f = (edge - other.y()) / (point.y() - other.y());
        point = QPointF(other.x() + f * (point.x() - other.x()), edge);
    };
    cut(a, b);
    cut(b, a);
    if (a == b) return;
    if (run.isEmpty() || run.back() != a) {
        FlushRun(p, run);
        run.append(a);
    }
    run.append(b);
}

void CAutoTuningGraphModel::DrawValueScale(QPainter &p, const QRect &client, int c, double ys) {
    if (ys <= 0) return;
    static const struct {
        double at_least;
        int step;
    } steps[] = {{25, 1},     {12.5, 2},   {10, 2},      {5, 5},       {2.5, 10},    {1, 20},
                 {0.5, 50},   {0.25, 100}, {0.1, 200},   {0.05, 500},  {0.025, 1000}, {0.01, 2000},
                 {0.005, 5000}, {0.0025, 10000}, {0.001, 20000}};
    int step = 50000;
    // The thresholds fall, so the first one reached gives the finest step that fits. At 6 pixels
    // per unit the step is 5, or 30 pixels between labels; the table entries keep at least 20
    // pixels for text 14 high.
    for (const auto &s : steps)
        if (ys >= s.at_least) {
            step = s.step;
            break;
        }
    const int left = client.left() + 10 + scale_column * c;
    const int top = client.top() + margin_top;
    const int bottom = client.top() + client.height() - margin_bottom;
    p.setFont(legend_font());
    if (m_axisMax[c] != m_axisMin[c]) {
        p.setPen(channel_colours[c]);
        // The labels k * step - 10000 from the first not below the minimum upwards.
        long k = std::max(1L, static_cast<long>(std::ceil((m_axisMin[c] + 10000.0) / step)));
        for (int n = 0; n < 10000; ++n, ++k) {
            const double value = static_cast<double>(k) * step - 10000.0;
            if (c == 1 && value > 100) break;
            const int y = ValueY(client, c, static_cast<float>(value));
            // Values rise and y falls with k, so the first label above the plot ends the scale.
            if (y < top) break;
            p.drawText(QRect(left, y - 7, scale_column, 14), Qt::AlignCenter,
                       QString::asprintf("%.0f", value));
        }
    }
    p.setPen(text_colour);
    p.drawText(QRect(client.left() + scale_column * c, client.top(), scale_column + 20, 25),
               Qt::AlignCenter, m_unit[c]);
    p.setPen(axis_pen());
    p.drawLine(left, top, left, bottom);
    p.drawLine(left + scale_column, top, left + scale_column, bottom);
}

// After the turn by -90 degrees the text runs upwards from the bottom edge. Save and restore keep
// the font and the turned coordinates from reaching later drawing.
void CAutoTuningGraphModel::DrawTime(QPainter &p, const QRect &client, double x, int64_t when) {
    p.save();
    p.setFont(time_font());
    p.translate(x - 5, client.top() + client.height() - 5);
    p.rotate(-90);
    p.drawText(QPointF(0, QFontMetrics(p.font()).ascent()), TimeText(when));
    p.restore();
}

void CAutoTuningGraphModel::DrawTimeAxisAndLegend(QPainter &p, const QRect &client, double xs) {
    const int axisY = client.top() + client.height() - margin_bottom;
    const int right = client.left() + client.width();
    p.setPen(axis_pen());
    p.drawLine(client.left() + margin_left, axisY, right, axisY);
    const unsigned count = GetRecordCount();
    // Fails after Clear, when m_last is out of date, and in a control too narrow for a plot; the
    // time labels are then left out.
    if (m_last < count && xs > 0) {
        p.setPen(text_colour);
        QString previous;
        for (int d = 0; d <= 3; ++d) {
            // Record offsets at the start, the thirds and the end of the visible range: from 100
            // to 400 they are 0, 100, 200 and 300. With very few records several offsets truncate
            // to the same one, and the repeated text is skipped below.
            const double f = d * (static_cast<double>(m_last) - m_first) / 3.0;
            if (f >= count) break;
            const int64_t when = RecordTime(static_cast<unsigned>(std::trunc(f)) + m_first);
            const QString text = TimeText(when);
            if (text == previous) continue;
            previous = text;
            DrawTime(p, client, client.left() + margin_left + f * xs, when);
        }
    }
    // The legend flows along the top.
    p.setFont(legend_font());
    const QFontMetrics metrics(p.font());
    int x = client.left() + margin_left + 10;
    int y = client.top() + 12;
    bool firstOfRow = true;
    for (int c = 0; c < 3; ++c) {
        if (c == 2 && !m_showModelLegend) continue;
        const QString text = c < 2 && m_valueSet[c]
                                 ? QString::asprintf("%s [ %.1f ]", m_caption[c].toUtf8().constData(),
                                                     static_cast<double>(m_current[c]))
                                 : m_caption[c];
        const int width = metrics.horizontalAdvance(text);
        // The very first entry is never wrapped, as a new row would give it no more room.
        if (!firstOfRow && x + 15 + width > right) {
            x = client.left() + margin_left + 10;
            y += 12;
        }
        firstOfRow = false;
        p.setPen(channel_pen(c));
        p.drawLine(x, y - 4, x + 10, y - 4);
        p.setPen(text_colour);
        p.drawText(x + 15, y, text);
        x += width + 25;
    }
}

void CAutoTuningGraphModel::DrawCrosshair(QPainter &p, const QRect &client) {
    const int top = client.top() + margin_top;
    const int bottom = client.top() + client.height() - margin_bottom;
    const int plotLeft = client.left() + margin_left;
    const int plotRight = client.left() + client.width() - margin_right;
    const int x = m_mouseX, y = m_mouseY;
    p.setPen(dotted_pen(0));
    // The four arms leave a gap of 7 pixels around the pointer and are dropped where an edge is
    // nearer than that.
    if (x - 7 > plotLeft) p.drawLine(plotLeft, y, x - 7, y);
    if (x + 7 < plotRight) p.drawLine(x + 7, y, plotRight, y);
    if (y - 7 > top) p.drawLine(x, top, x, y - 7);
    if (y + 7 < bottom) p.drawLine(x, y + 7, x, bottom);
    p.setFont(legend_font());
    if (y > top && y < bottom) {
        for (int c = 0; c < 2; ++c) {
            if (m_axisMax[c] == m_axisMin[c]) continue;
            // The inverse of ValueY: with an axis of 0 to 100, top 20, bottom 220 and y 70, the
            // value is 100 - 50 / 200 * 100 = 75. The check on y above also ensures that bottom -
            // top is positive.
            const double value = m_axisMax[c] - static_cast<double>(y - top) / (bottom - top) *
                                                    (m_axisMax[c] - m_axisMin[c]);
            p.setPen(channel_colours[c]);
            p.drawText(QRect(client.left() + 10 + scale_column * c, y - 7, scale_column, 14),
                       Qt::AlignCenter, QString::asprintf("%.1f", value));
        }
    }
    const double span = static_cast<double>(m_last) - m_first;
    const double f = (x - plotLeft) / static_cast<double>(plotRight - plotLeft) * span;
    // Also rejects the infinity or NaN that a plot of zero width produces.
    if (f >= 0 && f <= span && f < GetRecordCount()) {
        p.setPen(text_colour);
        DrawTime(p, client, x, RecordTime(static_cast<unsigned>(std::trunc(f)) + m_first));
    }
}

// ---- The control ----

CAutoTuningGraph::CAutoTuningGraph(QWidget *parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a button is held, and the crosshair would not
    // follow.
    setMouseTracking(true);
    // Qt then does not erase the background first, which avoids flicker but obliges paintEvent to
    // cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The ticks must end here, while m_timer still exists; the base destructor runs after it is gone
// and only resets the running flag.
CAutoTuningGraph::~CAutoTuningGraph() { StopTimer(); }

void CAutoTuningGraph::StartTicks(unsigned milliseconds) {
    m_timer.start(static_cast<int>(milliseconds), this);
}

void CAutoTuningGraph::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_timer.timerId()) {
        OnTimer();
        return;
    }
    QWidget::timerEvent(event);
}

void CAutoTuningGraph::paintEvent(QPaintEvent *) {
    QPainter target(this);
    const QRect client = rect();
    vqxw::CMemDCLocal mem(target, client, QColor(0, 0, 0));
    // The chart is redrawn only when marked, missing or resized; a mere crosshair move copies the
    // cached picture. A new pixmap holds undefined content, which DrawChart fills before anything
    // else.
    if (IsDirty() || m_cache.isNull() || m_cache.size() != client.size()) {
        // Drawn anew into the same picture while the size stays.
        if (m_cache.size() != client.size()) m_cache = QPixmap(client.size());
        QPainter p(&m_cache);
        DrawChart(p, client);
    }
    mem.painter().drawPixmap(0, 0, m_cache);
    if (m_mouseInside) DrawCrosshair(mem.painter(), client);
}

void CAutoTuningGraph::mouseMoveEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    m_mouseX = at.x();
    m_mouseY = at.y();
    // While a button is held, moves are still reported outside the widget, so the position has to
    // be checked.
    m_mouseInside = rect().contains(at);
    update(); // the cached picture stays; only the crosshair moves
}

void CAutoTuningGraph::leaveEvent(QEvent *) {
    m_mouseInside = false;
    update();
}

#include "moc_auto_tuning_graph.cpp"

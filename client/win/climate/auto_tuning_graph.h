// The chart of the self-tuning experiment: the regulated measurement (channel 0), the controller
// output in percent (channel 1) and, once settings have been computed, the identified model's
// step response laid over the recorded one (channel 2), against time.
//
// CAutoTuningGraphModel holds the history and draws it into any painter; it has no widgets.
// The history is sampled on a timer: one record every Z = 2^(z-1) ticks of the period; at 1024
// records it keeps every second one and Z doubles, so it never holds more. A started graph first
// shows 30 minutes of empty records that scroll out of view as records come.
// CAutoTuningGraph is the control: it runs the timer, paints double-buffered through CMemDCLocal
// from a cached picture drawn again only when the data changed, and draws a crosshair with a
// read-out of both scales and of the time over the cached picture while the mouse is inside.
//
// Threads: the user-interface thread. The lock guards the history while a record is added,
// while the chart is drawn and while the records are deleted.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <mutex>
#include <vector>

// One sample of the history: a value per channel, each valid or not.
class CAutoTuningGraphRecord {
public:
    float value[3] = {0, 0, 0};
    int valid[3] = {0, 0, 0};
    // 1 with the value when the channel is 0..2 and valid, else 0.
    int GetValue(int channel, float *out) const;
};

class CAutoTuningGraphModel {
public:
    static constexpr unsigned max_records = 1024;
    static constexpr int span_seconds = 1800;
    // Margins and the scale column, in pixels.
    static constexpr int margin_left = 60, margin_right = 10, margin_top = 30, margin_bottom = 45;
    static constexpr int scale_column = 25;
    static const QColor channel_colours[3];

    CAutoTuningGraphModel();
    virtual ~CAutoTuningGraphModel();
    CAutoTuningGraphModel(const CAutoTuningGraphModel &) = delete;
    CAutoTuningGraphModel &operator=(const CAutoTuningGraphModel &) = delete;

    // Starts sampling every period seconds (0 or above 1440: 1) after 30 minutes of empty
    // records; 0 when it runs already.
    int Start(unsigned period);
    void StopTimer();
    void Clear();
    void SetMeasuredValue(float value);
    void SetOutputValue(float value);
    // The output step is applied now: the model curve starts at the current record.
    unsigned MarkStep();
    // Appends seconds / period empty records (one of every Z kept, as for the timer).
    void AddRecords(int seconds);
    // Lays the model's step response (model 2..5, else none) from the step on, scaled from the
    // first to the last recorded sample.
    void ShowModel(int model, float gain, float tau1, float tau2, float deadTime, float first,
                   float last);
    void ShowModelLegend(int on);
    void SetChannelCaption(int channel, const QString &caption, const QString &unit);
    // The cached picture must be drawn again.
    void Redraw();
    // The timer's work: one record of the current values.
    void OnTimer() { AddRecord(0, 0); }

    // Draws the whole chart into a rectangle of a painter (clears the dirty mark).
    void DrawChart(QPainter &p, const QRect &client);
    // The crosshair at the mouse position over a drawn chart.
    void DrawCrosshair(QPainter &p, const QRect &client);

    // What tests and the control read.
    bool IsRunning() const { return m_running; }
    bool IsDirty() const { return m_dirty; }
    unsigned GetPeriod() const { return m_period; }
    unsigned GetRecordCount() const { return static_cast<unsigned>(m_records.size()); }
    const CAutoTuningGraphRecord &GetRecord(unsigned i) const { return m_records[i]; }
    unsigned GetFirst() const { return m_first; }
    unsigned GetLast() const { return m_last; }
    unsigned GetStepIndex() const { return m_stepIndex; }
    int GetRecordStride() const { return 1 << (m_strideExponent - 1); }
    int64_t GetTimeBase() const { return m_timeBase; }
    int GetAxisMin(int channel) const { return m_axisMin[channel]; }
    int GetAxisMax(int channel) const { return m_axisMax[channel]; }
    // The time of a record, seconds since 1970.
    int64_t RecordTime(unsigned index) const;
    // Where a record and a channel's value are drawn in a client rectangle.
    double RecordX(const QRect &client, double index) const;
    int ValueY(const QRect &client, int channel, float value) const;

protected:
    void AddRecord(int blank, int noRedraw);
    // The control's side: the picture is stale, the timer runs or stops.
    virtual void Invalidate() {}
    virtual void StartTicks(unsigned /*milliseconds*/) {}
    virtual void StopTicks() {}

    int m_mouseX = 0, m_mouseY = 0;
    bool m_mouseInside = false;

private:
    double XScale(const QRect &client) const;
    double YScale(const QRect &client, int channel) const;
    void Append(const CAutoTuningGraphRecord &record);
    void WidenAxes();
    void DrawValueScale(QPainter &p, const QRect &client, int channel, double ys);
    void DrawTimeAxisAndLegend(QPainter &p, const QRect &client, double xs);
    void DrawSegment(QPainter &p, const QRect &client, QPointF a, QPointF b, QPolygonF &run);
    static void FlushRun(QPainter &p, QPolygonF &run);
    void DrawTime(QPainter &p, const QRect &client, double x, int64_t when);
    QString TimeText(int64_t when) const;

    std::mutex m_lock;
    std::vector<CAutoTuningGraphRecord> m_records;
    unsigned m_first = 0, m_last = 1;
    unsigned m_stepIndex = 0;
    int m_strideExponent = 1;
    int m_countdown = 0;
    unsigned m_period = 1;
    int64_t m_timeBase = 0;
    bool m_running = false;
    float m_current[2] = {0, 0};
    bool m_valueSet[2] = {false, false};
    int m_axisMin[3] = {0, 0, 0};
    int m_axisMax[3] = {0, 0, 0};
    QString m_caption[3];
    QString m_unit[3];
    bool m_showModelLegend = false;
    bool m_dirty = true;
};

class CAutoTuningGraph : public QWidget, public CAutoTuningGraphModel {
    Q_OBJECT
public:
    explicit CAutoTuningGraph(QWidget *parent = nullptr);
    ~CAutoTuningGraph() override;

    // The cached picture of the last full drawing (null before the first paint).
    const QPixmap &CachedPicture() const { return m_cache; }
    bool MouseInside() const { return m_mouseInside; }

protected:
    void Invalidate() override { update(); }
    void StartTicks(unsigned milliseconds) override;
    void StopTicks() override { m_timer.stop(); }

    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    QPixmap m_cache;
};

/*
 * Lets the user choose a time range and integer class bounds for a histogram, and hands them back
 * through public members that the caller also fills beforehand. Initialisation reads the available
 * time span, which the presets then work from. Preset choice, scheme choice and scheme deletion
 * all end in ApplyKind, which turns the kind and the current range into new times and writes them
 * to the pickers. Saving a scheme and confirming go the other way and read the pickers, so edits
 * made there by hand count.
 */
#include "logdata/log_histogram_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/sys/time.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "logdata/log_histogram.h"
#include "logdata/log_pickers.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/series_list.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_histogram_dialog.h"

namespace {

constexpr int32_t histodlg_history = 2;
// These bounds are -2^29 and 2^29 - 1, so the difference of two accepted class limits is at most
// 1073741823 and still fits a signed 32-bit integer.
constexpr int64_t histodlg_lowest = -536870912;
constexpr int64_t histodlg_highest = 536870911;

QString histodlg_fixed(int32_t value, int decimals)
{
    std::string out;
    FormatFixedDecimal(out, value, decimals);
    return QString::fromStdString(out);
}

} // namespace

CDialogLogDataHistogram::CDialogLogDataHistogram(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataHistogram)
{
    form_->setupUi(this);
    pickers_ = {form_->id2172, form_->id2173, form_->id2174, form_->id2175};
    ConnectButtons();
    // The limits keep the selectable days within what signed 32-bit seconds since 1970 can
    // express.
    for (QDateTimeEdit *e : {form_->id2172, form_->id2174})
        e->setDateRange(QDate(1901, 12, 14), QDate(2038, 1, 19));
    // QComboBox::activated fires on user action alone, so setCurrentIndex in ApplyKind does not
    // come back into OnKindChanged.
    connect(form_->id2176, &QComboBox::activated, this, [this](int index) { OnKindChanged(index); });
    connect(form_->id2184, &QComboBox::activated, this, [this](int index) { OnSchemeSelected(index); });
    connect(form_->id2177, &QPushButton::clicked, this, [this] { OnSaveScheme(); });
    connect(form_->id2178, &QPushButton::clicked, this, [this] { OnDeleteScheme(); });
    // A date picker and its time picker show the same moment.
    const auto pair = [this](QDateTimeEdit *a, QDateTimeEdit *b) {
        // The comparison ends the echo: once both editors hold the same moment, neither sets the
        // other again.
        connect(a, &QDateTimeEdit::dateTimeChanged, this, [b](const QDateTime &v) {
            if (b->dateTime() != v) b->setDateTime(v);
        });
        connect(b, &QDateTimeEdit::dateTimeChanged, this, [a](const QDateTime &v) {
            if (a->dateTime() != v) a->setDateTime(v);
        });
    };
    pair(form_->id2172, form_->id2173);
    pair(form_->id2174, form_->id2175);
}

CDialogLogDataHistogram::~CDialogLogDataHistogram() = default;

int64_t CDialogLogDataHistogram::Now() const
{
    return m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
}

int CDialogLogDataHistogram::DefaultKind() const
{
    return DefaultTimeRangePresetAt(oldest_, newest_, Now());
}

void CDialogLogDataHistogram::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id2176->clear();
    for (int p = 0; p < kTimeRangePresetCount; ++p) form_->id2176->addItem(TimeRangePresetText(p));
    if (m_tables == nullptr) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    {
        // The lock covers just the reading of the span and is released at the end of this block,
        // before the controls are filled.
        CLogDataTablesLock lock(*m_tables);
        if (!lock.locked()) {
            EndDialog(vqxw::IDCANCEL);
            return;
        }
        log_table_span_t span;
        const int rc = m_tables->TypeSpan(histodlg_history, &span);
        if (rc != 0) {
            m_tables->ShowDatabaseError(rc);
            EndDialog(vqxw::IDCANCEL);
            return;
        }
        oldest_ = span.first;
        newest_ = span.last;
    }
    // A range that was not given becomes the whole span, so this has to follow the reading of the
    // span and precede the choice of the kind.
    if (m_from == -1) m_from = oldest_;
    if (m_to == -1) m_to = newest_;
    form_->id2185->setText(LogTimeText(oldest_));
    form_->id2186->setText(LogTimeText(newest_));
    // Without a valid kind, a range equal to the whole span gets the default preset, and a
    // narrower one gets kind 1.
    if (m_kind < 0 || m_kind >= kTimeRangePresetCount)
        m_kind = m_from == oldest_ && m_to == newest_ ? DefaultKind() : 1;
    ApplyKind();

    CClientConfig *config = m_config != nullptr ? m_config : GetClientConfig();
    if (config != nullptr) {
        schemes_ = std::make_unique<CLogProfileChooser>(log_profile_kind::histogram, form_->id2184,
                                                        form_->id2178, config);
        if (m_clock != nullptr) {
            // The lambda holds a copy of the function pointer and so does not depend on the dialog
            // object.
            int64_t (*clock)() = m_clock;
            schemes_->clock = [clock] { return static_cast<std::time_t>(clock()); };
        }
        schemes_->Fill(std::string(), QString());
        schemes_->ClearProfileSelection();
    } else {
        form_->id2177->setEnabled(false);
    }
    form_->id2178->setEnabled(false);
    form_->id1629->setText(histodlg_fixed(m_class_min, m_decimals));
    form_->id1630->setText(histodlg_fixed(m_class_max, m_decimals));
    form_->id1631->setText(histodlg_fixed(m_class_width, m_decimals));
    for (QLabel *l : {form_->id1632, form_->id1633, form_->id1634}) l->setText(m_unit);
    setWindowTitle(vqxw::format_string(vqxw::IDS_HISTOGRAM_DIALOG_TITLE, m_display));
}

void CDialogLogDataHistogram::ApplyKind()
{
    // The preset is computed from the current m_from and m_to, which are then overwritten. Callers
    // must therefore set both, and m_kind, before the call.
    const time_range_t r = TimeRangePresetRange(m_kind, oldest_, newest_, m_from, m_to, Now());
    m_from = r.start;
    m_to = r.end;
    form_->id2176->setCurrentIndex(m_kind);
    SetPicked(false, m_from);
    SetPicked(true, m_to);
    pickers_.Enable(m_kind);
}

void CDialogLogDataHistogram::OnKindChanged(int index)
{
    if (index < 0) return;
    // What the pickers show is the chosen range of "od ... do ...".
    m_from = Picked(false);
    m_to = Picked(true);
    m_kind = index;
    ApplyKind();
    // A range picked by preset no longer stands for the scheme selected before.
    if (schemes_) schemes_->ClearProfileSelection();
}

void CDialogLogDataHistogram::OnSchemeSelected(int)
{
    if (!schemes_) return;
    log_profile_t profile;
    if (!schemes_->LoadSelected(&profile)) return;
    histogram_scheme_t scheme;
    ReadHistogramScheme(profile, &scheme);
    // The shown times are taken first, so a scheme that lacks "from" or "to" keeps the picker's
    // value for it.
    m_from = Picked(false);
    m_to = Picked(true);
    if (scheme.kind >= 0) m_kind = scheme.kind;
    if (scheme.from >= 0) m_from = scheme.from;
    if (scheme.to >= 0) m_to = scheme.to;
    ApplyKind();
}

void CDialogLogDataHistogram::OnSaveScheme()
{
    if (!schemes_) return;
    const int64_t from = Picked(false);
    const int64_t to = Picked(true);
    if (from < 0 || to < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_REPORT_RANGE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    // The lambda captures values already checked as not negative, which lets the casts below keep
    // them unchanged.
    const int kind = m_kind;
    schemes_->Save(this, [kind, from, to] {
        log_profile_t profile;
        profile.values = {{"timespan", std::to_string(kind)},
                          {"from", std::to_string(static_cast<unsigned long>(from))},
                          {"to", std::to_string(static_cast<unsigned long>(to))}};
        return profile;
    });
}

void CDialogLogDataHistogram::OnDeleteScheme()
{
    // When there is no chooser or Delete answers false, the range and the button stay as they are.
    if (!schemes_ || !schemes_->Delete(this)) return;
    m_kind = DefaultKind();
    ApplyKind();
    form_->id2178->setEnabled(false);
}

// Accepts a comma or a point as decimal sign. With one decimal, "12,345" becomes 123.45 and then
// 123, and "-12,345" gives -123. Empty or non-numeric text gives 0, because strtod finds no
// number.
int64_t CDialogLogDataHistogram::ParseValue(const QString &text, int decimals)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    const double v = std::strtod(bytes.constData(), nullptr) * std::pow(10.0, decimals);
    // Converting a double outside the 64-bit range to an integer is undefined, so infinities and
    // huge values become large finite substitutes. NaN compares false with 0 and takes the
    // positive one.
    if (!std::isfinite(v)) return v < 0 ? INT64_MIN / 2 : INT64_MAX / 2;
    if (v >= 9.0e18) return INT64_MAX / 2;
    if (v <= -9.0e18) return INT64_MIN / 2;
    return static_cast<int64_t>(std::trunc(v));
}

void CDialogLogDataHistogram::OnOK()
{
    const int64_t from = Picked(false);
    const int64_t to = Picked(true);
    if (from < 0 || to < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_HISTOGRAM_SHOW_DATE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    int64_t lo = ParseValue(form_->id1629->text(), m_decimals);
    int64_t hi = ParseValue(form_->id1630->text(), m_decimals);
    const int64_t width = ParseValue(form_->id1631->text(), m_decimals);
    // Each limit is clamped on one side, and the comparison below covers the other. A minimum of
    // 600000000 with a maximum of 700000000 leaves hi at 536870911, so lo >= hi and the input is
    // refused. Equal limits are refused too, since the maximum is exclusive.
    lo = std::max(lo, histodlg_lowest);
    hi = std::min(hi, histodlg_highest);
    if (lo >= hi) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_HISTOGRAM_MIN_MAX), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    m_from = from;
    m_to = to;
    m_class_min = static_cast<int32_t>(lo);
    m_class_max = static_cast<int32_t>(hi);
    // The width is not limited; one outside 32 bits counts as the nearest 32-bit value.
    m_class_width = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    // The cache is filled for the range just stored, so the assignments must come first. If
    // filling fails, the dialog ends as cancelled and not with IDOK.
    if (!m_tables->FillCache(histodlg_history, {m_table}, m_from, m_to, this)) {
        OnCancel();
        return;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_log_histogram_dialog.cpp"

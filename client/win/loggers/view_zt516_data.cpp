// The radio network's data view (view_zt516_data.h).
#include "loggers/view_zt516_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/list.h"
#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_network_common.h"
#include "loggers/zt516_device.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/message.h"
#include "ui/strings.h"

// Shows the loggers of a radio network as rows of a report, with the network's state in a strip
// below. The device record is the source of what is shown: UpdateView compares its revision and
// the address being read with the saved ones, and FillRows writes the rows again when either
// differs. Rows carry no data of their own, so the address at the start of a row's first cell
// links it to its logger and to the device's selected logger. A double click opens an extra window
// through this slot. From then on UpdateView wakes a worker thread, which only posts a message
// back, so that the window is redrawn under the device lock by the view's own message handler.
vqxw::slot<std::unique_ptr<zt516_ext_window>(QWidget *, CDeviceZT516 &, uint16_t,
                                             std::function<void()>)>
    zt516_ext_data_window{"zt516_ext_data_window"};

// Writes a scaled integer with a fixed number of decimals and no floating point: 215 with one
// decimal and a comma gives "21,5".
QString Zt516Decimal(int64_t value, int decimals, char separator)
{
    // The sign is kept apart because the whole part loses it: -5 with one decimal splits into 0
    // and 5, and only the separate minus makes it "-0,5".
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(-value) : uint64_t(value);
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The remainder is padded with zeros on the left, or 1203 with two decimals would read "12,3"
    // instead of "12,03".
    QString fraction = QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / scale) +
           QLatin1Char(separator) + fraction;
}

// The result is a string id, which FillRows loads for the signal cell; the warning flag decides
// whether that cell is coloured.
unsigned Zt516SignalText(int16_t a, int16_t b, bool *warning)
{
    return RadioSignalText(a, b, -70, warning);
}

// --- the refresh worker ---------------------------------------------------------------------

zt516_refresh_worker::zt516_refresh_worker(QObject *receiver, unsigned message)
    : receiver_(receiver), message_(message)
{
    sys_event_init(&event_);
    if (sys_event_create(&event_, 0, 0, nullptr) != 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    // The thread starts last, when the event it waits on exists. If creating the event fails, the
    // constructor throws before there is a thread to join.
    thread_ = std::thread([this] { Run(); });
}

zt516_refresh_worker::~zt516_refresh_worker()
{
    // The flag is set before the event, so a thread woken by this call finds it set. The join must
    // come before the event is destroyed, because Run waits on it until it returns.
    stop_.store(true);
    sys_event_set(&event_);
    thread_.join();
    sys_event_destroy(&event_);
}

void zt516_refresh_worker::Wake() { sys_event_set(&event_); }

// Turns wake-ups into posted messages and touches neither the record nor any window, so the
// drawing stays with the receiver.
void zt516_refresh_worker::Run()
{
    while (!stop_.load()) {
        int signalled = 0;
        // A timeout and a failed wait both go back to the loop condition, so the stop flag is
        // looked at again even if no wake-up comes.
        if (sys_event_wait_with_timeout(&event_, 50, &signalled) != 0 || !signalled)
            continue;
        // The destructor also sets the event; without this second look at the flag, that wake-up
        // would post one more message to a receiver that is going away.
        if (stop_.load())
            return;
        // Counted first, so that the count is never behind what the receiver has handled.
        posted_.fetch_add(1);
        // A message that could not be posted will not be handled, so its count is taken back.
        if (!vqxw::post_message(receiver_, message_))
            posted_.fetch_sub(1);
    }
}

// --- images ---------------------------------------------------------------------------------

namespace {



// A round lamp in the image's colour; a selected row's lamp has a dark ring.
QImage zt516_lamp(QColor colour, bool selected, bool cross)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(selected ? QPen(QColor(0, 0, 0), 2) : QPen(colour.darker(160)));
    p.setBrush(colour);
    p.drawEllipse(2, 2, 11, 11);
    if (cross) {
        p.setPen(QPen(QColor(255, 255, 255), 2));
        p.drawLine(5, 5, 10, 10);
        p.drawLine(10, 5, 5, 10);
    }
    return image;
}

} // namespace

// Both lists are made at the first call and kept for the rest of the run, so the report can hold
// pointers to them. They hold the same lamps in the same order, so one image number serves a row
// whether or not it is selected.
const vqxw::image_list &Zt516RowImages(bool selected)
{
    static const auto make = [](bool sel) {
        auto *list = new vqxw::image_list(16, 16, sel ? "zt516-selected" : "zt516-rows");
        // The order of these calls gives the image numbers 0 to 5 that FillRows picks from; a new
        // lamp goes at the end or the numbers there must change too.
        list->add(zt516_lamp(QColor(0, 170, 0), sel, false));    // answering
        list->add(zt516_lamp(QColor(200, 0, 0), sel, true));     // no communication
        list->add(zt516_lamp(QColor(150, 0, 150), sel, true));   // bad firmware
        list->add(zt516_lamp(QColor(160, 160, 160), sel, false)); // not heard yet
        list->add(zt516_lamp(QColor(0, 90, 255), sel, false));   // being read
        list->add(zt516_lamp(QColor(255, 150, 0), sel, true));   // relay without power
        return list;
    };
    static const vqxw::image_list *rows = make(false);
    static const vqxw::image_list *chosen = make(true);
    return *(selected ? chosen : rows);
}

// --- the view -------------------------------------------------------------------------------

CViewZT516Data::CViewZT516Data(CDocDevice &document) : CViewDeviceData(document, 607)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    report_ = new CReportCtrl(this, RCS_SINGLESELECT | RCS_SHOWSELALWAYS | RCS_HGRID | RCS_VGRID |
                                        RCS_NOSORT);
    report_->setObjectName(vqxw::dialog::ControlName(2339));
    report_->setFrameShape(QFrame::StyledPanel);
    report_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(report_, 1);
    auto *strip = new QHBoxLayout;
    selection_ = new QLabel(QStringLiteral("..."), this);
    selection_->setObjectName(vqxw::dialog::ControlName(2649));
    footer_ = new QLabel(QString::fromUtf8(u8"Następne sprawdzanie za ..."), this);
    footer_->setObjectName(vqxw::dialog::ControlName(2340));
    refresh_selected_ = new QPushButton(QString::fromUtf8(u8"Odśwież wybrany"), this);
    refresh_selected_->setObjectName(vqxw::dialog::ControlName(2342));
    refresh_all_ = new QPushButton(QString::fromUtf8(u8"Odśwież wszystko"), this);
    refresh_all_->setObjectName(vqxw::dialog::ControlName(2341));
    strip->addWidget(selection_, 1);
    strip->addWidget(footer_, 2);
    strip->addWidget(refresh_selected_);
    strip->addWidget(refresh_all_);
    layout->addLayout(strip);
    connect(refresh_all_, &QPushButton::clicked, this, [this] { OnRefreshAll(); });
    connect(refresh_selected_, &QPushButton::clicked, this, [this] { OnRefreshSelected(); });
    // Single and double clicks both reach OnItemClick, which tells them apart by its second
    // argument; other notifications are ignored.
    report_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK || n.code == RCN_DBLCLICK)
            OnItemClick(n.item, n.code == RCN_DBLCLICK);
        return 0;
    });
    // The list takes no keyboard input.
    report_->installEventFilter(this);
}

// Installed on the report, so it sees the report's events before the report does. Key events stop
// here, which leaves the selection to the mouse and to SyncSelection.
bool CViewZT516Data::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == report_ && (event->type() == QEvent::KeyPress ||
                               event->type() == QEvent::KeyRelease))
        return true;
    if (watched == report_ && event->type() == QEvent::Resize) {
        // The base class gets the resize first and its answer is passed on. The report already has
        // its new size at this point, so the name column can be fitted to it.
        const bool handled = CViewDeviceData::eventFilter(watched, event);
        FitNameColumn();
        return handled;
    }
    return CViewDeviceData::eventFilter(watched, event);
}

// The worker goes first: its destructor joins the thread, so nothing posts refreshes to this view
// while the extra window is being destroyed.
CViewZT516Data::~CViewZT516Data()
{
    refresher_.reset();
    ext_.reset();
}

// Counts the loggers in the record, or the configured ones while the record is absent or empty. It
// takes the device lock itself.
int CViewZT516Data::RowsKnownInAdvance() const
{
    if (zt516_ == nullptr)
        return 0;
    zt516_->Lock();
    const vqxc_zt516_data_t *data = zt516_->Record();
    const int count = data != nullptr ? static_cast<int>(list_count(&data->loggers)) : 0;
    zt516_->Unlock();
    return count > 0 ? count : zt516_->CountConfiguredLoggers();
}

bool CViewZT516Data::InitView()
{
    // The cast gives null for a device of another type; the methods that can run in that case test
    // for it.
    zt516_ = dynamic_cast<CDeviceZT516 *>(Device());
    report_->SetItemHeight(report_->GetRowHeight() + 2);
    report_->SetProperty(3, reinterpret_cast<intptr_t>(""));
    report_->SetImageList(&Zt516RowImages(false), nullptr, &Zt516RowImages(true));
    const QRgb colours[] = {qRgb(255, 0, 0),     qRgb(255, 255, 255), qRgb(0, 128, 255),
                            qRgb(255, 255, 128), qRgb(255, 165, 0),   qRgb(0, 0, 0)};
    for (int i = 0; i < 6; ++i)
        report_->InsertColor(i, colours[i]);
    measure_error_ = vqxw::load_string(vqxw::IDS_ZT516_MEASURE_ERROR);
    // The columns have to exist before their widths are added up for the preferred size below.
    DefineColumns();
    UpdateSelectionText();
    // Room for the known rows and three more, 18 rows for a larger network.
    const int known = RowsKnownInAdvance();
    // With 10 known loggers this makes room for 13 rows, with 14 for 17, and from 15 upwards it
    // stays at 18.
    const int rows = known > 14 ? 18 : known + 3;
    int columns = 0;
    for (int c = 0; c < ZT516_COL_COUNT; ++c)
        if (report_->IsColumnActive(c))
            columns += report_->GetColumnWidth(c);
    preferred_ = QSize(std::max(columns + 120, 640),
                       report_->GetRowHeight() * (rows + 1) + refresh_all_->sizeHint().height() + 40);
    // Layouts keep the size hint they were given, so they must be told that it has changed.
    updateGeometry();
    return false;
}

QSize CViewZT516Data::sizeHint() const
{
    // Until InitView has worked out a size, preferred_ is invalid and the base class's hint is
    // used.
    return preferred_.isValid() ? preferred_ : CViewDeviceData::sizeHint();
}

// A measurement column is wanted as soon as one logger in the record has that quantity, so the
// flags are gathered over the whole list under the lock.
void CViewZT516Data::ColumnFlags(bool *t, bool *rh, bool *input) const
{
    bool any_valid = false;
    *t = *rh = *input = false;
    if (zt516_ == nullptr)
        return;
    zt516_->Lock();
    if (const vqxc_zt516_data_t *data = zt516_->Record())
        for (list_node_t *n = list_first(&data->loggers); n != nullptr;
             n = list_node_next(&data->loggers, n)) {
            const uint8_t *l =
                static_cast<const vqxc_zt516_logger_t *>(list_node_data(&data->loggers, n))->bytes;
            *t = *t || l[ZT516_L_HAS_T] != 0;
            *rh = *rh || l[ZT516_L_HAS_RH] != 0 || l[ZT516_L_PROBE] != 0;
            *input = *input || l[ZT516_L_HAS_IN] != 0;
            any_valid = any_valid || l[ZT516_L_VALID] != 0;
        }
    zt516_->Unlock();
    // While no logger has valid data, temperature and humidity are shown anyway, so a new view
    // does not start without measurement columns.
    if (!any_valid)
        *t = *rh = true;
}

// Builds the columns anew and drops the rows with them, so the caller has to fill the report
// again.
void CViewZT516Data::DefineColumns()
{
    ColumnFlags(&show_t_, &show_rh_, &show_input_);
    report_->DeleteAllItems();
    report_->DeleteAllColumns();
    // No record is saved under -1, and a missing one counts as 0, so the next comparison in
    // UpdateView sees a change and refills the rows.
    saved_revision_ = -1;
    const int known = RowsKnownInAdvance();
    struct column {
        unsigned caption;
        int width;
        bool shown;
    };
    // Entries are found by column number, so their order must be that of the ZT516_COL_ constants.
    // Dew point needs both temperature and humidity.
    const column columns[ZT516_COL_COUNT] = {
        {vqxw::IDS_ZT516_COL_ADDRESS, 100, true},
        {vqxw::IDS_ZT516_COL_T, 45, show_t_},
        {vqxw::IDS_ZT516_COL_INPUT, 65, show_input_},
        {vqxw::IDS_ZT516_COL_RH, 45, show_rh_},
        {vqxw::IDS_ZT516_COL_DEW, 50, show_t_ && show_rh_},
        {vqxw::IDS_ZT516_COL_LOGGING, 100, true},
        {vqxw::IDS_ZT516_COL_MODE, 40, true},
        {vqxw::IDS_ZT516_COL_QUALITY, 48, true},
        {vqxw::IDS_ZT516_COL_SIGNAL, 82, true},
        {vqxw::IDS_ZT516_COL_REMARKS, 48, true},
        {vqxw::IDS_ZT516_COL_NAME, 0, true},
    };
    // The widths are those of the classic 8-point list font, in which the longest signal text
    // takes 70 pixels; they grow with the font actually used.
    const double scale = std::max(
        1.0, report_->fontMetrics().horizontalAdvance(vqxw::load_string(vqxw::IDS_ZT516_SIGNAL_VERY_WEAK)) /
                 70.0);
    name_margin_ = known > 14 ? 60 : 45;
    int position = 0;
    for (int c = 0; c < ZT516_COL_COUNT; ++c) {
        CReportModel::structSUBITEM s;
        // If the longest signal text takes 105 pixels, the scale is 1.5 and a width of 45 becomes
        // 67, the fraction being cut off. The name column gets just its minimum here, as
        // FitNameColumn sets it afterwards.
        s.width = c == ZT516_COL_NAME ? 60 : static_cast<int>(columns[c].width * scale);
        s.title = vqxw::load_string(columns[c].caption).toStdString();
        report_->DefineColumn(c, s);
        // Hidden columns are defined but get no position, so the visible ones stay numbered
        // without gaps.
        if (columns[c].shown)
            report_->ActivateColumn(c, position++);
    }
    FitNameColumn();
}

// Gives the name column the width that the others leave. With 700 pixels inside, 500 taken and a
// margin of 45 it gets 155; with 560 inside only 15 would be left, so the minimum of 60 applies.
void CViewZT516Data::FitNameColumn()
{
    if (!report_->IsColumnActive(ZT516_COL_NAME))
        return;
    int others = 0;
    // The loop ends before the name column and so relies on that column having the highest number.
    for (int c = 0; c < ZT516_COL_NAME; ++c)
        if (report_->IsColumnActive(c))
            others += report_->GetColumnWidth(c);
    report_->SetColumnWidth(ZT516_COL_NAME,
                            std::max(60, report_->contentsRect().width() - others - name_margin_));
}


// Reads the row's key back from its text: atoi stops at the first character that is not a digit,
// so "12 (<<3)" gives 12. The address must therefore stay first in that cell. A text without a
// leading number gives 0, which OnItemClick ignores.
int CViewZT516Data::ItemAddress(int item) const
{
    return std::atoi(report_->GetItemText(item, ZT516_COL_ADDRESS).c_str());
}

// Returns true only when a progress line was put in the status line.
bool CViewZT516Data::UpdateView(bool device_ok)
{
    if (zt516_ == nullptr)
        return false;
    device_ok_ = device_ok;
    const vqxc_zt516_data_t *data = zt516_->Record();
    const uint16_t progress = data != nullptr ? data->progress : VQXC_RADIO_PROGRESS_NONE;
    const int reading = data != nullptr ? data->reading_address : 0;
    const int64_t revision = data != nullptr ? int64_t(data->revision) : 0;
    // With the extra window open, each update wakes the worker, whether or not the rows changed,
    // and the window is redrawn later from the posted message.
    if (ext_ != nullptr && refresher_ != nullptr)
        refresher_->Wake();
    UpdateFooter();
    if (!device_ok) {
        FillRows(false);
        return false;
    }
    SyncSelection();
    // The address being read is compared as well as the revision, because it alone decides which
    // row has the "being read" lamp.
    if (revision != saved_revision_ || reading != saved_reading_) {
        FillRows(true);
        saved_revision_ = revision;
        saved_reading_ = reading;
    }
    QString line;
    if (!RadioProgressLine(progress, &progress_shown_, &line))
        return false;
    ShowProgress(line);
    return true;
}

void CViewZT516Data::ShowProgress(const QString &text)
{
    if (Frame() != nullptr)
        Frame()->SetStatusLine(text, false);
}

// Goes through the record and updates or inserts one row per logger. With device_ok false the rows
// keep their address and lamp, and the other cells are blanked.
void CViewZT516Data::FillRows(bool device_ok)
{
    const int state = zt516_->GetState().code;
    const char sep = FormatDecimalSeparator();
    bool t = false, rh = false, input = false;
    ColumnFlags(&t, &rh, &input);
    // A logger may have brought or lost a quantity since the columns were made. This is done
    // before the lock below because DefineColumns takes the lock itself; it also deletes the rows,
    // which the loop then inserts again.
    if (t != show_t_ || rh != show_rh_ || input != show_input_)
        DefineColumns();
    zt516_->Lock();
    const vqxc_zt516_data_t *data = zt516_->Record();
    const int reading = data != nullptr ? data->reading_address : 0;
    for (list_node_t *n = data != nullptr ? list_first(&data->loggers) : nullptr; n != nullptr;
         n = list_node_next(&data->loggers, n)) {
        const uint8_t *l =
            static_cast<const vqxc_zt516_logger_t *>(list_node_data(&data->loggers, n))->bytes;
        const int address = Zt516U16(l, ZT516_L_ADDRESS);
        const int parent = Zt516U16(l, ZT516_L_PARENT);
        const int logger_state = Zt516I16(l, ZT516_L_STATE);
        // A logger heard through another one shows that one's address too: address 12 with parent
        // 3 reads "12 (<<3)".
        const QString text = parent != 0 ? QStringLiteral("%1 (<<%2)").arg(address).arg(parent)
                                         : QString::number(address);
        // The first match wins. A logger being read shows image 4 whatever its state, and a device
        // that is not OK turns the others to image 1, even those whose own state is 1. States
        // without a branch keep image 3.
        int image = 3;
        if (address == reading)
            image = 4;
        else if (logger_state == 0 || state != DEVICE_STATE_OK)
            image = 1;
        else if (logger_state == 1)
            image = 0;
        else if (logger_state == 3)
            image = 2;
        else if (logger_state == 4)
            image = 5;
        int item = -1;
        const int count = report_->GetItemCount();
        // Rows are found by address, not by position in the list, so the record's order does not
        // matter.
        for (int i = 0; i < count && item < 0; ++i)
            if (ItemAddress(i) == address)
                item = i;
        const std::string utf8 = text.toStdString();
        if (item >= 0) {
            report_->SetItemText(item, ZT516_COL_ADDRESS, utf8);
            report_->SetItemImage(item, ZT516_COL_ADDRESS, image);
        } else {
            // A new row goes before the first one with a higher address, which keeps the report
            // ascending: with rows 3, 7 and 12, address 9 is inserted at 2. If none is higher, it
            // goes to the end.
            int before = count;
            for (int i = 0; i < count; ++i)
                if (ItemAddress(i) > address) {
                    before = i;
                    break;
                }
            item = report_->InsertItem(before, utf8.c_str(), image);
        }
        // Skips hidden columns, so callers need not test for them. With the default colours a
        // normal value also clears the warning colours of an earlier one; colour set to false
        // leaves the cell's colours untouched.
        const auto cell = [&](int column, const QString &value, int text_colour = -1,
                              int back_colour = -1, bool colour = true) {
            if (!report_->IsColumnActive(column))
                return;
            report_->SetItemText(item, column, value.toStdString());
            if (colour)
                report_->SetItemColor(item, column, text_colour, back_colour);
        };
        const auto alert = [&](int column, const QString &value, bool on) {
            cell(column, value, on ? ZT516_COLOUR_WHITE : -1, on ? ZT516_COLOUR_RED : -1);
        };
        // Old measurements must not stand beside a logger that is not answering, so everything
        // after the address is emptied.
        if (logger_state != 1 || state != DEVICE_STATE_OK || !device_ok) {
            for (int c = ZT516_COL_T; c < ZT516_COL_COUNT; ++c)
                cell(c, QString());
            continue;
        }
        const bool has_t = l[ZT516_L_HAS_T] != 0;
        const bool has_rh = l[ZT516_L_HAS_RH] != 0 && l[ZT516_L_PROBE] == 0;
        if (has_t)
            alert(ZT516_COL_T, Zt516Decimal(Zt516I16(l, ZT516_L_T), 1, sep),
                  l[ZT516_L_T_LOW] || l[ZT516_L_T_HIGH] || l[ZT516_L_T_ERROR]);
        if (l[ZT516_L_HAS_IN] != 0) {
            // The unit is a field of up to 8 bytes that may have no terminating zero, hence the
            // bounded length.
            const char *unit = reinterpret_cast<const char *>(l + ZT516_L_UNIT);
            alert(ZT516_COL_INPUT,
                  Zt516Decimal(Zt516I32(l, ZT516_L_IN), 2, sep) + QLatin1Char(' ') +
                      QString::fromUtf8(unit, static_cast<qsizetype>(strnlen(unit, 8))),
                  l[ZT516_L_T_LOW] || l[ZT516_L_T_HIGH] || l[ZT516_L_IN_ERROR]);
        }
        if (has_rh)
            alert(ZT516_COL_RH, Zt516Decimal(Zt516U16(l, ZT516_L_RH), 1, sep),
                  l[ZT516_L_RH_LOW] || l[ZT516_L_RH_HIGH] || l[ZT516_L_RH_ERROR]);
        // Dew point comes from both measurements, so an error in either one replaces the number
        // with the error text.
        if (has_rh && has_t)
            cell(ZT516_COL_DEW,
                 l[ZT516_L_T_ERROR] || l[ZT516_L_RH_ERROR]
                     ? measure_error_
                     : Zt516Decimal(Zt516I32(l, ZT516_L_DEW), 1, sep),
                 -1, -1, false);
        QString logging;
        // A memory or logging fault takes precedence over the on and off texts, so a logger set to
        // record does not look as if it were recording normally.
        if (l[ZT516_L_EEPROM_ERROR] || l[ZT516_L_LOG_ERROR])
            logging = vqxw::load_string(vqxw::IDS_ZT516_LOG_FAULT);
        else if (l[ZT516_L_LOG_ON])
            logging = vqxw::format_string(vqxw::IDS_ZT516_LOG_MINUTES, unsigned(l[ZT516_L_INTERVAL]));
        else
            logging = vqxw::load_string(vqxw::IDS_ZT516_LOG_OFF);
        // The memory figure is in tenths of a percent: 425 adds " (42,5 %)" when the separator is
        // a comma.
        if (l[ZT516_L_EMPTY] == 0)
            logging += QStringLiteral(" (") + Zt516Decimal(Zt516I16(l, ZT516_L_MEMORY), 1, sep) +
                       QStringLiteral(" %)");
        cell(ZT516_COL_LOGGING, logging, -1, -1, false);
        const int mode = l[ZT516_L_MODE];
        cell(ZT516_COL_MODE, QString::number(mode), mode != 0 ? ZT516_COLOUR_WHITE : -1,
             mode != 0 ? ZT516_COLOUR_BLUE : -1);
        // 0xFFFF means there is no figure and gives "---". Other values are tenths of a percent:
        // 795 reads "79,5%" on orange, while 800 reads "80,0%" without colour.
        const uint16_t link = Zt516U16(l, ZT516_L_LINK);
        if (link == 0xFFFF)
            cell(ZT516_COL_QUALITY, QStringLiteral("---"));
        else
            cell(ZT516_COL_QUALITY, Zt516Decimal(link, 1, sep) + QLatin1Char('%'),
                 link < 800 ? ZT516_COLOUR_BLACK : -1, link < 800 ? ZT516_COLOUR_ORANGE : -1);
        bool weak = false;
        const unsigned signal =
            Zt516SignalText(Zt516I16(l, ZT516_L_SIGNAL), Zt516I16(l, ZT516_L_BASE_SIGNAL), &weak);
        cell(ZT516_COL_SIGNAL, vqxw::load_string(signal), weak ? ZT516_COLOUR_BLACK : -1,
             weak ? ZT516_COLOUR_ORANGE : -1);
        QString remarks;
        // Only the number of remarks is shown here; the text built along with it is not used.
        const int count_remarks = zt516_->FormatLoggerRemarks(l, &remarks);
        alert(ZT516_COL_REMARKS,
              count_remarks == 0 ? vqxw::load_string(vqxw::IDS_ZT516_NO_REMARKS)
                                 : QString::number(count_remarks),
              count_remarks != 0);
        cell(ZT516_COL_NAME,
             l[ZT516_L_NAME_VALID] ? Zt516Name(l) : vqxw::load_string(vqxw::IDS_ZT516_NO_NAME), -1, -1,
             false);
    }
    zt516_->Unlock();
}

// Makes the report's selected row follow the device's selected logger, where 0 stands for none. It
// runs at each update with a working device and after a click beside the rows.
void CViewZT516Data::SyncSelection()
{
    if (report_->GetItemCount() == 0)
        return;
    const int selected = zt516_->GetSelectedAddress();
    const int row = report_->GetFirstSelectedItem();
    if (row >= 0) {
        if (selected == 0) {
            report_->ClearSelection();
            return;
        }
        // Leaving early when the row is already right keeps the selection and focus from being set
        // again at every update.
        if (ItemAddress(row) == selected)
            return;
        report_->ClearSelection();
    } else if (selected == 0) {
        return;
    }
    // The old selection is cleared by now, so if the selected logger has no row yet, no row stays
    // selected.
    for (int i = 0; i < report_->GetItemCount(); ++i)
        if (ItemAddress(i) == selected) {
            report_->SelectItem(i, false);
            report_->SetFocusedRow(report_->GetRowFromItem(i));
            break;
        }
    UpdateSelectionText();
}

void CViewZT516Data::UpdateSelectionText()
{
    if (zt516_ == nullptr)
        return;
    const int selected = zt516_->GetSelectedAddress();
    if (selected == 0) {
        selection_->setText(vqxw::load_string(vqxw::IDS_ZT516_NONE_SELECTED));
        return;
    }
    zt516_->Lock();
    const uint8_t *l = zt516_->FindSelectedLogger();
    // The pointer leads into the record, so the state is copied under the lock and the label is
    // set after it. A selected logger that is not in the record counts as state 0.
    const int state = l != nullptr ? Zt516I16(l, ZT516_L_STATE) : 0;
    zt516_->Unlock();
    selection_->setText(RadioSelectionText(vqxw::IDS_ZT516_SELECTED, selected, state));
}

void CViewZT516Data::UpdateFooter()
{
    const CDeviceState state = zt516_->GetState();
    int seconds = 0;
    uint32_t period = 0;
    int reading = 0, awaited = 0;
    // The record's figures are used only while the device is OK; otherwise the footer is made from
    // the state and zeros. They are copied under the lock, and the text is made after it is
    // released.
    if (state.code == DEVICE_STATE_OK) {
        zt516_->Lock();
        if (const vqxc_zt516_data_t *data = zt516_->Record()) {
            seconds = data->next_check_s;
            period = data->check_period_s;
            reading = data->reading_address;
            awaited = data->awaited_id;
        }
        zt516_->Unlock();
    }
    const radio_footer_t footer =
        RadioFooter(state, seconds, period, reading, awaited, Site(), zt516_);
    footer_->setText(footer.text);
    // This also ends the disabling done by OnRefreshAll, as soon as the footer's state allows a
    // new refresh.
    refresh_all_->setEnabled(footer.refresh_all);
}

void CViewZT516Data::OnItemClick(int item, bool double_click)
{
    if (zt516_ == nullptr)
        return;
    if (item < 0) {
        // A click beside the rows selects nothing new; the row of the device's selected logger is
        // put back.
        SyncSelection();
        return;
    }
    const int address = ItemAddress(item);
    if (address == 0)
        return;
    // The device has to accept the selection first; if it refuses, neither the label nor the extra
    // window changes.
    if (!zt516_->SelectLogger(static_cast<uint16_t>(address), true, double_click))
        return;
    UpdateSelectionText();
    if (!double_click || !zt516_ext_data_window.available())
        return;
    // A window open for another logger is closed first; its closing tells the server 0.
    refresher_.reset();
    ext_.reset();
    // The closing of a window replaced since is not this one's (its number tells them apart).
    const uintptr_t generation = ++ext_generation_;
    // The closing is posted, not handled in the callback, because OnDataExtClosed destroys the
    // window that is still making the call.
    ext_ = zt516_ext_data_window(this, *zt516_, static_cast<uint16_t>(address), [this, generation] {
        vqxw::post_message(this, WM_ZT516_EXT_CLOSED, generation);
    });
    // There is no worker without a window to refresh, for example when the factory returned null.
    if (ext_ != nullptr)
        refresher_ = std::make_unique<zt516_refresh_worker>(this, WM_ZT516_EXT_REFRESH);
}

// Runs from the posted message after the user has closed the extra window, and sets the device's
// selected logger back to none.
void CViewZT516Data::OnDataExtClosed()
{
    refresher_.reset();
    ext_.reset();
    zt516_->SelectLogger(0, false, true);
    UpdateSelectionText();
}

void CViewZT516Data::OnRefreshAll()
{
    // Disabled before the request, so a second click cannot start another one. If the request is
    // refused the button comes back at once; otherwise UpdateFooter decides.
    refresh_all_->setEnabled(false);
    if (!zt516_->RefreshLoggerList())
        refresh_all_->setEnabled(true);
}

void CViewZT516Data::OnRefreshSelected() { zt516_->RefreshSelectedLogger(); }

intptr_t CViewZT516Data::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == WM_ZT516_EXT_CLOSED) {
        // If window 1 was replaced by window 2 before its message arrived, the message carries 1,
        // the current number is 2, and window 2 stays open.
        if (zt516_ != nullptr && ext_ != nullptr && wparam == ext_generation_)
            OnDataExtClosed();
        return 0;
    }
    if (msg == WM_ZT516_EXT_REFRESH) {
        // A refresh posted earlier can arrive after the window has closed, so the window is tested
        // again here. The lock is held for the whole drawing, and the device state is the one from
        // the last UpdateView.
        if (ext_ != nullptr && zt516_ != nullptr) {
            zt516_->Lock();
            ext_->ShowLogger(device_ok_);
            zt516_->Unlock();
        }
        return 0;
    }
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        // The base class fills in its part first and its answer is the one returned; the column
        // widths are then added to the same structure.
        const intptr_t answer = CViewDeviceData::on_message(msg, wparam, lparam);
        if (lparam != 0)
            SaveReportColumnWidths(*report_, *reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return answer;
    }
    // Unlike saving, restoring is not passed on to the base class.
    if (msg == vqxw::WM_RESTORE_VIEW_STATE) {
        if (lparam != 0)
            RestoreReportColumnWidths(*report_,
                                      *reinterpret_cast<const CProfileView::ProfileWnd *>(lparam));
        return 0;
    }
    return CViewDeviceData::on_message(msg, wparam, lparam);
}

void LoggersRegisterZT516View(vqxw::doc_template_registry &templates)
{
    // If there is no template of this name, nothing is registered.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT516Data")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516Data(doc); });
}

#include "moc_view_zt516_data.cpp"

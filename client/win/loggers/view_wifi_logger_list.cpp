// The ZT512 panel's logger list.
#include "loggers/view_wifi_logger_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "common/convert.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

constexpr unsigned kZt512ViewDialog = 821;
// The ids here and in wifiview_build serve both list views, the ZT527's too, because both are laid
// out by that one function. Through ControlName they become the widgets' object names.
constexpr unsigned kZt512ListId = 1700;

// A problem text on one line: line feeds become blanks, carriage returns go.
QString zt512view_one_line(QString text)
{
    // The line feed turns into the blank and the carriage return just goes, so "a\r\nb" becomes "a
    // b" with a single blank. Without this a text of several lines would not fit a list row.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    return text;
}

// A temperature in tenths of °C in the user's unit, with the unit's name.
QString zt512view_temperature(int16_t value)
{
    // The value goes in with one decimal, so 215 stands for 21.5 °C before any conversion. The
    // unit's name is appended here, after the trimming, so exactly one blank stands between the
    // two.
    std::string text;
    CStaticTextDisplayState::FormatValue(text, value, 1, 0, 1, false);
    return format_text(QStringLiteral("%s %s"), QString::fromStdString(text).trimmed(),
                       GetTempUnitName(1));
}

// "%u<sep>%u %" of tenths.
QString zt512view_tenths_percent(unsigned value)
{
    // 457 gives 45 and 7, so "45.7 %" with a point as the separator, and 5 gives "0.5 %". The
    // value must be unsigned, since both the quotient and the remainder are printed with %u.
    return format_text(QStringLiteral("%u%c%u %%"), value / 10, FormatDecimalSeparator(),
                       value % 10);
}

// The size a list view asks its frame for: the rows the list should show (18 with more than
// 14 loggers, else 5 on a direct link, else the loggers and 4) above the strip of the filter.
QSize zt512view_size(const CReportCtrl &list, const QWidget &edit, int loggers, bool direct)
{
    // With 3 loggers away from a direct link this is 7 rows. At 14 loggers the formula gives 18,
    // which is also the fixed figure for longer lists, so the height stops growing there without a
    // jump.
    const int rows = loggers > 14 ? 18 : direct ? 5 : loggers + 4;
    // Must equal the margin in wifiview_build: the three margins in the height are the layout's
    // top and bottom ones and the spacing between the list and the strip.
    const int margin = 8;
    return QSize(1000, edit.sizeHint().height() + 3 * margin + list.GetRowHeight() * (rows + 1) + 4);
}

// The current-data record of a list's device (null: none).
const vqxc_zt512_data_t *wifiview_record(CDeviceGeneric *device)
{
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    // A record shorter than the structure counts as none, since the cast below would let callers
    // read past its end. The result points at the library's own record and not at a copy, which is
    // why the walks over its loggers are done between Lock and Unlock.
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(vqxc_zt512_data_t))
        return nullptr;
    return static_cast<const vqxc_zt512_data_t *>(d->record());
}

// The row of a logger number (-1: none).
int wifiview_find_row(const CReportCtrl &list, int number)
{
    // The item data holds the logger number that UpdateRow stored when it inserted the row. A
    // logger left out by the filter or hidden from the user has no row, so -1 is an ordinary
    // result that callers must test.
    for (int item = 0; item < list.GetItemCount(); ++item)
        if (list.GetItemData(item) == number)
            return item;
    return -1;
}

// A cell's text (set only when it changed) and colours (-1: the default).
void wifiview_set_cell(CReportCtrl &list, int row, int column, const QString &text,
                       int text_colour, int bk_colour)
{
    const std::string t = text.toStdString();
    // Updates run over every visible row again and again, so an unchanged text is not written
    // back. The colours are set regardless, because an alarm or a lost contact can change them
    // while the text stays the same.
    if (list.GetItemText(row, column) != t)
        list.SetItemText(row, column, t);
    list.SetItemColor(row, column, text_colour, bk_colour);
}

// The count cell: the connected loggers out of those the user may see (connected: the
// class's test of one logger), a direct link without a listed logger counting as one;
// bold and in alarm while some are not connected.
template <class Logger, class Device, class Connected>
void wifiview_show_count(Device &device, CStaticTextDisplay &cell, unsigned text,
                         Connected &&connected_of)
{
    // The loggers are counted under the device lock, and connected_of runs under it too. The cell
    // is written only after the unlock, from the two plain numbers.
    int all = 0, connected = 0;
    device.Lock();
    Zt512EachLogger<Logger>(wifiview_record(&device), [&](const Logger &l) {
        if (device.IsLoggerHidden(&l))
            return true;
        ++all;
        connected += connected_of(&l) ? 1 : 0;
        return true;
    });
    device.Unlock();
    // On a direct link with no visible logger in the record the counts become 0 of 1, so the cell
    // turns bold and goes into alarm. Without a direct link they stay 0 of 0, which is no alarm,
    // as 0 < 0 is false.
    if (all == 0 && device.IsDirectConnection())
        all = 1;
    cell.SetText(format_string(text, connected, all));
    cell.SetBold(connected < all);
    cell.SetAlarm(connected < all);
}

// The selected logger's cell: none_text without one, else selected_text with its name and
// number.
template <class Device>
void wifiview_show_selected(const Device &device, CStaticTextDisplay &cell, unsigned none_text,
                            unsigned selected_text)
{
    // Logger numbers are positive; zero or less means that the device has no selected logger.
    const int n = device.GetSelectedLogger();
    cell.SetText(n <= 0 ? load_string(none_text)
                        : format_string(selected_text, device.GetLoggerName(nullptr, n), n));
}

// The first selected row's logger becomes the device's selected logger (false: no row).
bool wifiview_take_selection(const CReportCtrl &list, CDeviceZt512Family &device)
{
    // While the rows are being deleted or rebuilt no row may be selected. The device then keeps
    // its selected logger, and UpdateRows can select that logger's row again afterwards.
    const int item = list.GetFirstSelectedItem();
    if (item < 0)
        return false;
    device.SetSelectedLogger(static_cast<int>(list.GetItemData(item)));
    return true;
}

// The filter box's text, upper-cased and trimmed.
void wifiview_take_filter(const QLineEdit &edit, QString &filter)
{
    // Upper case because UpdateRows looks for this text in the upper-cased logger name; a
    // lower-case filter would never match there. Blanks alone give an empty filter, which lets all
    // names through.
    const QString text = edit.text().toUpper().trimmed();
    if (text != filter)
        filter = text;
}

// The widgets of a list view: the list above the strip of the filter box, the count and the
// selected logger.
struct wifiview_parts_t {
    // The pointers own nothing: the widgets are children of the view passed to wifiview_build, and
    // Qt deletes them with it.
    CReportCtrl *list;
    QLabel *filter_label;
    QLineEdit *filter_edit;
    CStaticTextDisplay *count_cell;
    CStaticTextDisplay *selected_cell;
};

// Lays out the widgets of a list view in view.
wifiview_parts_t wifiview_build(QWidget &view)
{
    wifiview_parts_t parts{};
    auto *layout = new QVBoxLayout(&view);
    const int m = 8;
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(m);
    parts.list = new CReportCtrl(&view, RCS_TOOLTIPS | RCS_VGRID | RCS_HGRID | RCS_SHOWSELALWAYS |
                                            RCS_SINGLESELECT);
    CReportCtrl *list = parts.list;
    list->setObjectName(dialog::ControlName(kZt512ListId));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    // Has to come before zt512view_size is called, which multiplies the row height in force by the
    // number of rows.
    list->SetItemHeight(list->GetRowHeight() + 2);
    // The selected row (the device's selected logger) shows as such without the focus too.
    list->SetFocusSelectionColors();
    // The stretch of 1 gives the list the height left over, while the strip below keeps its own.
    layout->addWidget(list, 1);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(m);
    parts.filter_label = new QLabel(load_string(IDS_ZT512_FILTER), &view);
    parts.filter_label->setObjectName(dialog::ControlName(3722));
    parts.filter_edit = new QLineEdit(&view);
    parts.filter_edit->setObjectName(dialog::ControlName(3020));
    parts.count_cell = new CStaticTextDisplay(&view);
    parts.count_cell->setObjectName(dialog::ControlName(2467));
    parts.selected_cell = new CStaticTextDisplay(&view);
    parts.selected_cell->setObjectName(dialog::ControlName(3502));
    strip->addWidget(parts.filter_label);
    strip->addWidget(parts.filter_edit);
    // The stretch factors 1 and 2 share the strip's spare width: a third goes to the count and two
    // thirds to the selected logger, whose text carries a name.
    strip->addWidget(parts.count_cell, 1);
    strip->addWidget(parts.selected_cell, 2);
    layout->addLayout(strip);
    parts.count_cell->SetDefaultColors();
    parts.count_cell->SetAlarmColors(kValueCellRed, value_cell_colors_of_system().button_face);
    parts.selected_cell->SetDefaultColors();
    return parts;
}

// The list's colours of alarms, notices and loggers without contact.
void wifiview_insert_colours(CReportCtrl &list)
{
    // The first arguments are the colour numbers that SetCell and SetItemColor take later, so the
    // colours are entered once in InitView, before UpdateView creates the first row.
    list.InsertColor(ZT512_VIEW_ALARM_BK, qRgb(255, 0, 0));
    list.InsertColor(ZT512_VIEW_ALARM_TEXT, qRgb(255, 255, 255));
    list.InsertColor(ZT512_VIEW_NOTICE_BK, qRgb(255, 165, 0));
    list.InsertColor(ZT512_VIEW_NOTICE_TEXT, qRgb(0, 0, 0));
    list.InsertColor(ZT512_VIEW_GREY_BK, qRgb(212, 212, 212));
}

} // namespace

CViewZT512Data::CViewZT512Data(CDocDevice &document)
    : CViewDeviceData(document, kZt512ViewDialog)
{
}

CViewZT512Data::~CViewZT512Data() = default;

// Null when the document's device is of another class. UpdateView and OnSelectionChanged test for
// that; UpdateRow, UpdateConnectedCount and UpdateSelectedLogger use the result untested and so
// may run only after such a test.
CDeviceZT512 *CViewZT512Data::Zt512() const { return dynamic_cast<CDeviceZT512 *>(Device()); }

const vqxc_zt512_data_t *CViewZT512Data::Data() const
{
    return wifiview_record(Device());
}

// Builds the widgets, the columns and the icons but no rows; these come with the first UpdateView.
// The widgets must exist before RebuildColumns, which works on list_, and before the signal and
// the event filter are connected to them.
bool CViewZT512Data::InitView()
{
    const wifiview_parts_t parts = wifiview_build(*this);
    list_ = parts.list;
    filter_label_ = parts.filter_label;
    filter_edit_ = parts.filter_edit;
    count_cell_ = parts.count_cell;
    selected_cell_ = parts.selected_cell;

    RebuildColumns();
    icons_ = std::make_unique<image_list>(36, 16, "zt512-loggers");
    for (const QImage &icon : Zt512LoggerIcons())
        icons_->add(icon);
    // The list gets a bare pointer, while icons_ goes on owning the images, so icons_ must not be
    // replaced or reset while the list still uses it. The row icons are indexes into it, in the
    // order in which the images were added above.
    list_->SetImageList(icons_.get(), nullptr, nullptr);
    wifiview_insert_colours(*list_);
    measurement_error_ = load_string(IDS_ZT512_MEAS_ERROR);

    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            OnSelectionChanged();
        return 0;
    });
    connect(filter_edit_, &QLineEdit::textChanged, this, [this] { OnFilterChange(); });
    // Mouse and resize events of a scrolling widget arrive at its viewport and not at the view, so
    // eventFilter has to watch the viewport.
    list_->viewport()->installEventFilter(this);
    // Without a ZT512 device size_ keeps its former value, and sizeHint falls back to the base
    // class as long as that is not a valid size.
    if (CDeviceZT512 *device = Zt512())
        size_ = zt512view_size(*list_, *filter_edit_, device->CountVisibleLoggers(),
                               device->IsDirectConnection());
    resize(size_);
    return false;
}

QSize CViewZT512Data::sizeHint() const { return size_.isValid() ? size_ : CViewDeviceData::sizeHint(); }

// Turns a logical column into its position in the list by taking off one for each optional column
// that is not shown at or before it. With only the door column shown, the door moves two places
// left and the remarks do too; with none of the three, the remarks move three. For a column that
// is itself hidden the result is the shown column to its left, so callers test the column's flag
// first.
int CViewZT512Data::ColumnIndex(int logical) const
{
    int index = logical;
    if (logical >= ZT512_COL_HUMIDITY && !humidity_column_)
        --index;
    if (logical >= ZT512_COL_DEW_POINT && !dew_point_column_)
        --index;
    if (logical >= ZT512_COL_DOOR && !door_column_)
        --index;
    return index;
}

// Decides from the visible loggers which optional columns exist and defines the columns anew. All
// rows are lost on the way, so UpdateRows must follow to fill the list again. The filter plays no
// part: a column stays even when the filter leaves out the loggers that need it.
void CViewZT512Data::RebuildColumns()
{
    list_->DeleteAllItems();
    list_->DeleteAllColumns();
    // The flags start from false each time, so a column disappears again once the last visible
    // logger that needed it is gone.
    humidity_column_ = dew_point_column_ = door_column_ = false;
    int loggers = 0;
    if (CDeviceZT512 *device = Zt512()) {
        device->Lock();
        if (const vqxc_zt512_data_t *data = Data()) {
            list_node_t *it = list_first(&data->loggers);
            // list_next hands out the current element and moves the iterator on; null ends the
            // walk.
            while (auto *l = static_cast<const vqxc_zt512_logger_t *>(list_next(&data->loggers, &it))) {
                if (device->IsLoggerHidden(l))
                    continue;
                ++loggers;
                // One logger with humidity is enough for both columns, since the dew point is
                // shown for the same loggers.
                if (l->has_humidity != 0)
                    humidity_column_ = dew_point_column_ = true;
                if (l->has_door != 0)
                    door_column_ = true;
            }
        }
        device->Unlock();
    }
    // The entries must stand in the order of the logical columns, because ColumnIndex counts
    // positions on that assumption. The remarks come last and their width of 0 only holds the
    // place for the one computed below.
    const struct {
        int logical;
        unsigned title;
        int width;
        bool shown;
    } columns[] = {
        {ZT512_COL_NAME, IDS_ZT512_COL_NAME, 150, true},
        {ZT512_COL_TYPE, IDS_ZT512_COL_TYPE, 85, true},
        {ZT512_COL_TEMPERATURE, IDS_ZT512_COL_TEMPERATURE, 75, true},
        {ZT512_COL_HUMIDITY, IDS_ZT512_COL_HUMIDITY, 70, humidity_column_},
        {ZT512_COL_DEW_POINT, IDS_ZT512_COL_DEW_POINT, 70, dew_point_column_},
        {ZT512_COL_DOOR, IDS_ZT512_COL_DOOR, 70, door_column_},
        {ZT512_COL_RECORDING, IDS_ZT512_COL_RECORDING, 90, true},
        {ZT512_COL_COMMUNICATION, IDS_ZT512_COL_COMMUNICATION, 150, true},
        {ZT512_COL_REMARKS, IDS_ZT512_COL_REMARKS, 0, true},
    };
    int used = 0, position = 0;
    for (const auto &c : columns) {
        if (!c.shown)
            continue;
        CReportModel::structSUBITEM column;
        column.title = load_string(c.title).toStdString();
        column.width = c.width;
        // The remarks take what the columns before them leave. With none of the optional columns
        // these use 150 + 85 + 75 + 90 + 150 = 550, so a viewport of 1000 leaves 1000 - 550 - 45 =
        // 405. The width never falls below 60, however narrow the view.
        if (c.logical == ZT512_COL_REMARKS)
            column.width = std::max(60, list_->viewport()->width() - used - (loggers > 14 ? 60 : 45));
        used += c.width;
        list_->DefineColumn(position, column);
        list_->ActivateColumn(position, position);
        ++position;
    }
    FitRemarksColumn();
}

int CViewZT512Data::FindRow(int number) const
{
    return wifiview_find_row(*list_, number);
}

void CViewZT512Data::SetCell(int row, int logical, const QString &text, int text_colour,
                             int bk_colour)
{
    wifiview_set_cell(*list_, row, ColumnIndex(logical), text, text_colour, bk_colour);
}

// Rebuilds the list from nothing when the record's revision or the filter has changed, and
// otherwise only refreshes the rows in place. UpdateRows does not delete the row of a logger that
// no longer matches the filter or has left the record; such rows go only through the rebuild.
bool CViewZT512Data::UpdateView(bool)
{
    if (list_ == nullptr || Zt512() == nullptr)
        return false;
    const vqxc_zt512_data_t *data = Data();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    // have_revision_ makes the first call rebuild even when the revision is 0, which is also the
    // value used without a record.
    if (!have_revision_ || revision != revision_ || shown_filter_ != filter_) {
        have_revision_ = true;
        revision_ = revision;
        shown_filter_ = filter_;
        RebuildColumns();
    }
    UpdateRows();
    UpdateSelectedLogger();
    UpdateConnectedCount();
    return false;
}

// Refreshes or inserts a row for each logger that passes the filter and is visible, then brings
// the list's selection and the device's selected logger into agreement.
void CViewZT512Data::UpdateRows()
{
    CDeviceZT512 *device = Zt512();
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    bool selected_seen = false;
    if (data != nullptr) {
        const int selected = device->GetSelectedLogger();
        list_node_t *it = list_first(&data->loggers);
        while (auto *l = static_cast<const vqxc_zt512_logger_t *>(list_next(&data->loggers, &it))) {
            const QString name = Zt512LoggerName(*l);
            // A logger left out here does not count as seen, even when it is the selected one. The
            // first row is then selected below, and the device's selected logger changes with it.
            if (!filter_.isEmpty() && !name.toUpper().contains(filter_))
                continue;
            const bool is_selected = l->serial == selected;
            const int row = FindRow(l->serial);
            // A logger can become hidden while its row is on show, so the row is taken out here
            // without waiting for a rebuild.
            if (device->IsLoggerHidden(l)) {
                if (row >= 0)
                    list_->DeleteItem(row);
                // A hidden selected logger keeps the selection.
                selected_seen = selected_seen || is_selected;
                continue;
            }
            selected_seen = selected_seen || is_selected;
            UpdateRow(*data, *l);
        }
    }
    device->Unlock();
    // No listed or hidden logger is the device's selected one, so the first row takes its place
    // and OnSelectionChanged passes that on to the device. An empty list changes nothing, and the
    // device keeps its number.
    if (!selected_seen && list_->GetItemCount() > 0) {
        list_->SelectItem(0, false);
        OnSelectionChanged();
        return;
    }
    // The device's selected logger (kept by the device while the view was closed) is the
    // list's selected row.
    const int row = FindRow(device->GetSelectedLogger());
    // For a hidden selected logger the row is -1 and the list's selection is left alone. A row
    // that is already selected is not selected again on each update.
    if (row >= 0 && list_->GetFirstSelectedItem() != row)
        list_->SelectItem(row, false);
}

// Sums the actual widths of the columns to the left, so it also follows a column whose width has
// changed since RebuildColumns. The remarks are the last column, so their index equals the number
// of columns before them.
void CViewZT512Data::FitRemarksColumn()
{
    if (list_ == nullptr)
        return;
    const int remarks = ColumnIndex(ZT512_COL_REMARKS);
    int used = 0;
    for (int c = 0; c < remarks; ++c)
        used += list_->GetColumnWidth(c);
    const int width = std::max(60, list_->viewport()->width() - used - (list_->GetItemCount() > 14 ? 60 : 45));
    // Set only on a real change, so that the repeated resize events of the viewport do not touch
    // the list needlessly.
    if (list_->GetColumnWidth(remarks) != width)
        list_->SetColumnWidth(remarks, width);
}



// Fills one logger's row, inserting it first when it has none. Called by UpdateRows under the
// device lock, as it reads the logger straight from the record. It leaves early for loggers
// without usable values, once the cells of any earlier state have been cleared.
void CViewZT512Data::UpdateRow(const vqxc_zt512_data_t &data, const vqxc_zt512_logger_t &l)
{
    CDeviceZT512 *device = Zt512();
    const bool device_ok = device->DeviceOk();
    const bool connected = Zt512LoggerConnected(&l, device_ok);
    // The background of all ordinary cells in the row: the default for a connected logger, grey
    // for one without contact. Alarm and notice colours replace it cell by cell.
    const int grey = connected ? -1 : ZT512_VIEW_GREY_BK;
    const QString name = Zt512LoggerName(l);
    const int icon = Zt512LoggerIconIndex(&l, device_ok);
    int row = FindRow(l.serial);
    if (row >= 0) {
        list_->SetItemImage(row, 0, icon);
        SetCell(row, ZT512_COL_NAME, name, -1, grey);
    } else {
        const QByteArray key = name.toUtf8();
        int at = list_->GetItemCount();
        // The new row goes before the first one whose name compares greater, which keeps the list
        // sorted; an equal name is placed after those already there. A logger renamed later keeps
        // its place until the next rebuild.
        for (int item = 0; item < list_->GetItemCount(); ++item)
            if (string_compare_natural(list_->GetItemText(item, 0).c_str(), key.constData(),
                                       nullptr) > 0) {
                at = item;
                break;
            }
        row = list_->InsertItem(at, key.constData(), icon);
        // Ties the row to the logger. FindRow depends on it, and without it each update would
        // insert the logger again.
        list_->SetItemData(row, l.serial);
        list_->SetItemColor(row, 0, -1, grey);
    }
    const int last = ColumnIndex(ZT512_COL_REMARKS);
    // Empties the cells from the given logical column to the last and resets their colours, so
    // that no alarm from an earlier update stays behind.
    const auto clear = [&](int first_logical) {
        for (int c = ColumnIndex(first_logical); c <= last; ++c) {
            if (!list_->GetItemText(row, c).empty())
                list_->SetItemText(row, c, std::string());
            list_->SetItemColor(row, c, -1, -1);
        }
    };
    // Without a working device or valid values only the icon and the name remain. An unsupported
    // logger is excepted, since the next branch still has a reason to show for it.
    if (!device_ok || (!Zt512LoggerUnsupported(&l, device_ok) && l.valid == 0)) {
        clear(ZT512_COL_TYPE);
        return;
    }
    if (Zt512LoggerUnsupported(&l, device_ok)) {
        list_->SetItemColor(row, 0, -1, -1);
        // Has to precede the SetCell below, because the cleared range includes the remarks.
        clear(ZT512_COL_TYPE);
        QString problems;
        Zt512LoggerProblems(&l, device_ok, &problems);
        SetCell(row, ZT512_COL_REMARKS, zt512view_one_line(problems), ZT512_VIEW_ALARM_TEXT,
                ZT512_VIEW_ALARM_BK);
        return;
    }
    SetCell(row, ZT512_COL_TYPE, Zt512LoggerTypeText(&l), -1, grey);
    const bool t_alarm = l.alarm_t_lo || l.alarm_t_hi || l.err_t_meas;
    SetCell(row, ZT512_COL_TEMPERATURE, zt512view_temperature(l.temperature),
            t_alarm ? ZT512_VIEW_ALARM_TEXT : -1, t_alarm ? ZT512_VIEW_ALARM_BK : grey);
    if (l.has_humidity != 0) {
        // The flag dates from the last rebuild, while the logger comes from the current record. If
        // the column is missing, ColumnIndex would point at its left neighbour and the humidity
        // would overwrite another value.
        if (humidity_column_) {
            const bool rh_alarm = l.alarm_rh_lo || l.alarm_rh_hi || l.err_rh_meas;
            SetCell(row, ZT512_COL_HUMIDITY,
                    zt512view_tenths_percent(static_cast<uint16_t>(l.humidity)),
                    rh_alarm ? ZT512_VIEW_ALARM_TEXT : -1, rh_alarm ? ZT512_VIEW_ALARM_BK : grey);
        }
        // The dew point follows from temperature and humidity together, so an error in either
        // measurement puts the error text in place of the number.
        if (dew_point_column_)
            SetCell(row, ZT512_COL_DEW_POINT,
                    l.err_t_meas || l.err_rh_meas ? measurement_error_
                                                  : zt512view_temperature(l.dew_point),
                    -1, grey);
    } else if (l.has_door == 0) {
        // The logger has neither humidity nor a door, so the optional columns that exist for other
        // loggers are blanked. They still get the row's background, so that a logger without
        // contact is grey across its whole width.
        for (int logical : {ZT512_COL_HUMIDITY, ZT512_COL_DEW_POINT, ZT512_COL_DOOR}) {
            const bool shown = logical == ZT512_COL_HUMIDITY    ? humidity_column_
                               : logical == ZT512_COL_DEW_POINT ? dew_point_column_
                                                                : door_column_;
            if (shown)
                SetCell(row, logical, QString(), -1, grey);
        }
    } else if (door_column_) {
        const bool alarm = l.alarm_door != 0;
        SetCell(row, ZT512_COL_DOOR,
                load_string(l.door_open != 0 ? IDS_ZT512_DOOR_OPEN : IDS_ZT512_DOOR_CLOSED),
                alarm ? ZT512_VIEW_ALARM_TEXT : -1, alarm ? ZT512_VIEW_ALARM_BK : grey);
    }
    // An error outranks the recording state, so a logger that is recording but reports the error
    // shows only the error. The memory fill follows in brackets when it is known: 457 adds " (45.7
    // %)".
    QString recording = l.err_mis != 0 ? load_string(IDS_ZT512_REC_ERROR)
                        : l.rec_on != 0
                            ? format_string(IDS_ZT512_REC_PERIOD, static_cast<unsigned>(l.rec_period))
                            : load_string(IDS_ZT512_REC_OFF);
    if (l.mem_fill_unknown == 0)
        recording += QStringLiteral(" (") + zt512view_tenths_percent(l.mem_fill) +
                     QStringLiteral(")");
    SetCell(row, ZT512_COL_RECORDING, recording, -1, grey);
    // On a direct link the time of the last contact does not matter, so the cell just says OK.
    // Otherwise the text is worked out against the record's own time, data.now.
    SetCell(row, ZT512_COL_COMMUNICATION,
            device->IsDirectConnection() ? QStringLiteral("OK") : Zt512ContactText(data.now, &l),
            -1, grey);
    QString problems;
    const int n = Zt512LoggerProblems(&l, device_ok, &problems);
    problems = zt512view_one_line(problems);
    const QString notice =
        Zt512SettingsPending(&l) ? load_string(IDS_ZT512_SETTINGS_PENDING) : QString();
    // Problems outrank the notice of pending settings: with both, the cell holds the number of
    // problems, their texts and then the notice, all in the alarm colours. The notice colours
    // appear only when there is no problem, and the number counts problems only.
    if (n >= 1)
        SetCell(row, ZT512_COL_REMARKS,
                notice.isEmpty() ? format_text(QStringLiteral("%d: %s"), n, problems)
                                 : format_text(QStringLiteral("%d: %s %s"), n, problems, notice),
                ZT512_VIEW_ALARM_TEXT, ZT512_VIEW_ALARM_BK);
    else if (notice.isEmpty())
        SetCell(row, ZT512_COL_REMARKS, load_string(IDS_ZT512_REMARKS_NONE), -1, grey);
    else
        SetCell(row, ZT512_COL_REMARKS, notice, ZT512_VIEW_NOTICE_TEXT, ZT512_VIEW_NOTICE_BK);
}

void CViewZT512Data::UpdateConnectedCount()
{
    CDeviceZT512 *device = Zt512();
    wifiview_show_count<vqxc_zt512_logger_t>(
        *device, *count_cell_, IDS_ZT512_CONNECTED_COUNT,
        [&](const vqxc_zt512_logger_t *l) { return device->IsLoggerConnected(l); });
}

void CViewZT512Data::UpdateSelectedLogger()
{
    wifiview_show_selected(*Zt512(), *selected_cell_, IDS_ZT512_NONE_SELECTED, IDS_ZT512_SELECTED);
}

// Reached from the list's notification and directly from UpdateRows. The notification may arrive
// without a ZT512 device, hence the test before the dereference.
void CViewZT512Data::OnSelectionChanged()
{
    if (list_ == nullptr || Zt512() == nullptr)
        return;
    if (wifiview_take_selection(*list_, *Zt512()))
        UpdateSelectedLogger();
}

// Only stores the new filter. The list follows at the next UpdateView, which finds filter_
// different from shown_filter_ and rebuilds.
void CViewZT512Data::OnFilterChange()
{
    wifiview_take_filter(*filter_edit_, filter_);
}

bool CViewZT512Data::eventFilter(QObject *watched, QEvent *event)
{
    if (list_ != nullptr && watched == list_->viewport() &&
        event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowDeviceMenu(mouse->globalPosition().toPoint());
            // The right button's release ends here and does not reach the list. The resize below
            // is different: it only refits the remarks and then passes on.
            return true;
        }
    }
    if (list_ != nullptr && watched == list_->viewport() && event->type() == QEvent::Resize)
        FitRemarksColumn();
    return CViewDeviceData::eventFilter(watched, event);
}

// --- the ZT527 list ------------------------------------------------------------------------

QString Zt527ChannelValueText(const vqxc_zt527_logger_t &l, uint8_t kind, uint16_t word,
                              bool recorded)
{
    std::string value;
    const auto shown = [&](int32_t v, uint8_t decimals, int group, int unit) {
        CStaticTextDisplayState::FormatValue(value, v, decimals, group, unit, true);
    };
    // Readings and thresholds of the unsigned kinds are unsigned; the logging memory holds
    // signed values, which only the illuminance and rain codes take as unsigned.
    const int32_t u = recorded ? int32_t{static_cast<int16_t>(word)} : int32_t{word};
    switch (kind) {
    case 1: case 2: shown(static_cast<int16_t>(word), 1, 0, 1); break;
    case 3: shown(u, 1, 2, 4); break;
    case 4: shown(static_cast<int16_t>(word), 1, 1, 6); break;
    case 5: shown(static_cast<int16_t>(word), 1, 1, 5); break;
    case 6: {
        // The word is a small floating-point number: the top four bits are the exponent, bits 8 to
        // 11 and 0 to 3 the two halves of the mantissa, and bits 4 to 7 are ignored. 0x3405 gives
        // a mantissa of 4 * 16 + 5 = 69 and an exponent of 3, so 69 * 8 * 45 = 24840, shown with
        // three decimals as 24.840. The largest result, 255 * 32768 * 45 = 376012800, still fits
        // 32 bits.
        const uint32_t mantissa = ((word >> 8) & 0x0F) * 16u + (word & 0x0F);
        const uint32_t exponent = word >> 12;
        shown(static_cast<int32_t>((mantissa << exponent) * 45u), 3, 6, 33);
        break;
    }
    case 7: case 8: shown(u, 1, 6, 21); break;
    // The only kind that needs the logger itself, as Zt527ScaleRain takes it along with the word.
    case 9: shown(Zt527ScaleRain(l, word), 1, 3, 18); break;
    case 10: shown(u, 1, 5, 24); break;
    case 11: shown(u, 0, 6, 26); break;
    case 12: {
        if (recorded) {
            shown(u, 0, 6, 27);
            break;
        }
        const unsigned s = word;
        // A reading is a number of seconds: 3725 gives "1h 2m 5s" and 65 gives "1m 5s". The
        // highest word stands for anything beyond the range, and the text names the largest exact
        // value, 65534 s = 18 h 12 min 14 s.
        const QString t = s == 0xFFFF ? QStringLiteral("> 18h 12m 14s")
                          : s >= 3600 ? format_text(QStringLiteral("%uh %um %us"), s / 3600, s % 3600 / 60, s % 60)
                          : s >= 60   ? format_text(QStringLiteral("%um %us"), s / 60, s % 60)
                                      : format_text(QStringLiteral("%us"), s);
        return t;
    }
    default: return QString();
    }
    return QString::fromStdString(value).trimmed();
}

// Puts the readings of all used inputs into one text for the values column, as "name: value"
// entries two blanks apart. Unused inputs leave no gap.
QString Zt527ChannelValues(const vqxc_zt527_logger_t &l)
{
    QStringList entries;
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        if (!Zt527InputUsed(l, i))
            continue;
        const uint8_t kind = l.block[ZT527_B_KIND + i];
        // The readings are 16-bit words that start at offset 128 of the logger's block, so input 3
        // is at 134. They are current readings, hence recorded is false.
        entries << Zt527ChannelName(l, i, false, false) + QStringLiteral(": ") +
                       Zt527ChannelValueText(l, kind, Zt527Word(l, 128 + 2 * i), false);
    }
    return entries.join(QStringLiteral("  "));
}

CViewZT527Data::CViewZT527Data(CDocDevice &document) : CViewDeviceData(document, 921) {}

CViewZT527Data::~CViewZT527Data() = default;

CDeviceZT527 *CViewZT527Data::Zt527() const { return dynamic_cast<CDeviceZT527 *>(Device()); }

const vqxc_zt512_data_t *CViewZT527Data::Data() const
{
    return wifiview_record(Device());
}

// The same steps as for the ZT512 list, except that both icon sets must be ready before
// RebuildColumns, which picks one of them for the list.
bool CViewZT527Data::InitView()
{
    const wifiview_parts_t parts = wifiview_build(*this);
    list_ = parts.list;
    filter_edit_ = parts.filter_edit;
    count_cell_ = parts.count_cell;
    selected_cell_ = parts.selected_cell;
    icons_long_ = std::make_unique<image_list>(54, 16, "zt527-loggers");
    for (const QImage &icon : Zt527LoggerIcons(true))
        icons_long_->add(icon);
    icons_short_ = std::make_unique<image_list>(36, 16, "zt527-loggers-short");
    for (const QImage &icon : Zt527LoggerIcons(false))
        icons_short_->add(icon);
    wifiview_insert_colours(*list_);
    RebuildColumns();
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            OnSelectionChanged();
        return 0;
    });
    connect(filter_edit_, &QLineEdit::textChanged, this, [this] { OnFilterChange(); });
    list_->viewport()->installEventFilter(this);
    if (CDeviceZT527 *device = Zt527()) {
        int loggers = 0;
        device->Lock();
        if (const vqxc_zt512_data_t *data = Data()) {
            list_node_t *it = list_first(&data->loggers);
            // Both families share the record's header and differ in the elements of its logger
            // list, so the cast to the ZT527 logger is right only for a record of a ZT527 device.
            while (auto *l = static_cast<const vqxc_zt527_logger_t *>(list_next(&data->loggers, &it)))
                loggers += device->IsLoggerHidden(l) ? 0 : 1;
        }
        device->Unlock();
        size_ = zt512view_size(*list_, *filter_edit_, loggers, device->IsDirectConnection());
    }
    resize(size_);
    return false;
}

QSize CViewZT527Data::sizeHint() const { return size_.isValid() ? size_ : CViewDeviceData::sizeHint(); }

// Tells whether a visible logger has external power, which calls for the wider icons. It uses the
// device without a test, so callers make sure first that Zt527() is not null.
bool CViewZT527Data::AnyExternalPower() const
{
    CDeviceZT527 *device = Zt527();
    bool any = false;
    if (const vqxc_zt512_data_t *data = Data()) {
        list_node_t *it = list_first(&data->loggers);
        while (auto *l = static_cast<const vqxc_zt527_logger_t *>(list_next(&data->loggers, &it)))
            if (!device->IsLoggerHidden(l) && l->block[ZT527_B_EXT_POWER] != 0)
                any = true;
    }
    return any;
}

void CViewZT527Data::RebuildColumns()
{
    list_->DeleteAllItems();
    list_->DeleteAllColumns();
    if (CDeviceZT527 *device = Zt527()) {
        device->Lock();
        // Kept so that UpdateView can tell when the answer changes and the other icon set is
        // needed.
        three_parts_ = AnyExternalPower();
        device->Unlock();
    }
    // One image list serves all rows, so a single logger with external power switches every row to
    // the 54 pixel icons. The choice is made while the list is empty, before any row takes an icon
    // index.
    list_->SetImageList(three_parts_ ? icons_long_.get() : icons_short_.get(), nullptr, nullptr);
    const struct {
        unsigned title;
        int width;
    } columns[] = {{IDS_ZT527_COL_NAME, 150},        {IDS_ZT527_COL_TYPE, 85},
                   {IDS_ZT527_COL_VALUES, 150},      {IDS_ZT527_COL_RECORDING, 90},
                   {IDS_ZT527_COL_COMMUNICATION, 180}, {IDS_ZT527_COL_REMARKS, 60}};
    int position = 0;
    // All six columns are shown at all times, so a ZT527_COL_ value is the position itself and
    // needs no translation of the kind ColumnIndex does.
    for (const auto &c : columns) {
        CReportModel::structSUBITEM column;
        column.title = load_string(c.title).toStdString();
        column.width = c.width;
        list_->DefineColumn(position, column);
        list_->ActivateColumn(position, position);
        ++position;
    }
    FitRemarksColumn();
}

void CViewZT527Data::FitRemarksColumn()
{
    // A resize can come before the remarks column has been defined.
    if (list_ == nullptr || list_->GetColumnCount() <= ZT527_COL_REMARKS)
        return;
    const int width =
        std::max(60, list_->viewport()->width() - (list_->GetItemCount() > 14 ? 715 : 700));
    if (list_->GetColumnWidth(ZT527_COL_REMARKS) != width)
        list_->SetColumnWidth(ZT527_COL_REMARKS, width);
}

int CViewZT527Data::FindRow(int number) const
{
    return wifiview_find_row(*list_, number);
}

void CViewZT527Data::SetCell(int row, int column, const QString &text, int text_colour,
                             int bk_colour)
{
    wifiview_set_cell(*list_, row, column, text, text_colour, bk_colour);
}

bool CViewZT527Data::UpdateView(bool)
{
    if (list_ == nullptr || Zt527() == nullptr)
        return false;
    const vqxc_zt512_data_t *data = Data();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    if (!have_revision_ || revision != revision_ || shown_filter_ != filter_ ||
        AnyExternalPower() != three_parts_) {
        have_revision_ = true;
        revision_ = revision;
        shown_filter_ = filter_;
        RebuildColumns();
    }
    UpdateRows();
    UpdateSelectedLogger();
    UpdateConnectedCount();
    return false;
}

// Follows the same rules as the ZT512 list: a selected logger that is hidden keeps the selection,
// one that the filter leaves out loses it to the first row.
void CViewZT527Data::UpdateRows()
{
    CDeviceZT527 *device = Zt527();
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    bool selected_seen = false;
    if (data != nullptr) {
        const int selected = device->GetSelectedLogger();
        list_node_t *it = list_first(&data->loggers);
        while (auto *l = static_cast<const vqxc_zt527_logger_t *>(list_next(&data->loggers, &it))) {
            if (!filter_.isEmpty() && !Zt527LoggerName(*l).toUpper().contains(filter_))
                continue;
            const int number = Zt527Serial(*l);
            selected_seen = selected_seen || number == selected;
            if (device->IsLoggerHidden(l)) {
                const int row = FindRow(number);
                if (row >= 0)
                    list_->DeleteItem(row);
                continue;
            }
            UpdateRow(*data, *l);
        }
    }
    device->Unlock();
    if (!selected_seen && list_->GetItemCount() > 0) {
        list_->SelectItem(0, false);
        OnSelectionChanged();
        return;
    }
    const int row = FindRow(device->GetSelectedLogger());
    if (row >= 0 && list_->GetFirstSelectedItem() != row)
        list_->SelectItem(row, false);
}

// Called by UpdateRows under the device lock. The row is found by the logger's number, and a new
// one is inserted before the first name that compares greater.
void CViewZT527Data::UpdateRow(const vqxc_zt512_data_t &data, const vqxc_zt527_logger_t &l)
{
    CDeviceZT527 *device = Zt527();
    const bool device_ok = device->DeviceOk();
    const bool connected = Zt527LoggerConnected(&l, device_ok);
    const int grey = connected ? -1 : ZT512_VIEW_GREY_BK;
    const QString name = Zt527LoggerName(l);
    const int number = Zt527Serial(l);
    const int icon = Zt527LoggerIconIndex(&l, device_ok);
    int row = FindRow(number);
    if (row >= 0) {
        list_->SetItemImage(row, 0, icon);
        SetCell(row, ZT527_COL_NAME, name, -1, grey);
    } else {
        const QByteArray key = name.toUtf8();
        int at = list_->GetItemCount();
        for (int item = 0; item < list_->GetItemCount(); ++item)
            if (string_compare_natural(list_->GetItemText(item, 0).c_str(), key.constData(),
                                       nullptr) > 0) {
                at = item;
                break;
            }
        row = list_->InsertItem(at, key.constData(), icon);
        list_->SetItemData(row, number);
        list_->SetItemColor(row, 0, -1, grey);
    }
    const bool unsupported = Zt527LoggerUnsupported(&l, device_ok);
    // Here the emptied cells turn grey, whatever the logger's contact, and only the name and the
    // icon still tell something about it.
    if (!device_ok || (!unsupported && l.block[ZT527_B_LOST_VALID] == 0)) {
        for (int c = ZT527_COL_TYPE; c <= ZT527_COL_REMARKS; ++c)
            SetCell(row, c, QString(), -1, ZT512_VIEW_GREY_BK);
        return;
    }
    if (unsupported) {
        // An unsupported logger is shown by its problem text alone, so the grey that the name cell
        // may have received above is taken back and only the remarks stand out.
        list_->SetItemColor(row, 0, -1, -1);
        for (int c = ZT527_COL_TYPE; c < ZT527_COL_REMARKS; ++c)
            SetCell(row, c, QString(), -1, -1);
        QString problems;
        Zt527LoggerProblems(&l, device_ok, &problems);
        SetCell(row, ZT527_COL_REMARKS, zt512view_one_line(problems), ZT512_VIEW_ALARM_TEXT,
                ZT512_VIEW_ALARM_BK);
        return;
    }
    SetCell(row, ZT527_COL_TYPE, Zt527LoggerTypeText(&l), -1, grey);
    SetCell(row, ZT527_COL_VALUES, Zt527ChannelValues(l), -1, grey);
    // The error comes first, then the period from byte 176 when byte 276 is not zero, else the
    // text for recording off. A zero in byte 465 means that the memory fill is known; it is the
    // word at 468, in tenths of a percent.
    QString recording = l.block[ZT527_B_ERR_MIS] != 0 ? load_string(IDS_ZT527_REC_ERROR)
                        : l.block[276] != 0 ? format_string(IDS_ZT527_REC_PERIOD, unsigned(l.block[176]))
                                            : load_string(IDS_ZT527_REC_OFF);
    if (l.block[465] == 0)
        recording += QStringLiteral(" (") + zt512view_tenths_percent(Zt527Word(l, 468)) +
                     QStringLiteral(")");
    SetCell(row, ZT527_COL_RECORDING, recording, -1, grey);
    const bool direct = device->IsDirectConnection();
    SetCell(row, ZT527_COL_COMMUNICATION,
            direct ? QStringLiteral("OK") : Zt527ContactText(data.now, &l), -1, grey);
    QString problems, notices;
    const int p = Zt527LoggerProblems(&l, device_ok, &problems);
    const int q = Zt527LoggerActivity(&l, device_ok, direct, &notices);
    QString text = zt512view_one_line(problems);
    // The blank only separates the two texts, so it is added only when both exist.
    if (p > 0 && q > 0)
        text += QLatin1Char(' ');
    text += zt512view_one_line(notices);
    // Problems and notices are counted together here: one problem and two notices give "3 szt: "
    // and the texts. A single entry stands without a number, and with none at all the cell gets
    // the text for no remarks.
    const QString shown = p + q >= 2 ? format_text(QStringLiteral("%d szt: %s"), p + q, text)
                          : p + q == 1 ? text
                                       : load_string(IDS_ZT527_REMARKS_NONE);
    // One problem is enough for the alarm colours, even when most of the entries are notices.
    if (p > 0)
        SetCell(row, ZT527_COL_REMARKS, shown, ZT512_VIEW_ALARM_TEXT, ZT512_VIEW_ALARM_BK);
    else if (q > 0)
        SetCell(row, ZT527_COL_REMARKS, shown, ZT512_VIEW_NOTICE_TEXT, ZT512_VIEW_NOTICE_BK);
    else
        SetCell(row, ZT527_COL_REMARKS, shown, -1, grey);
}

void CViewZT527Data::UpdateConnectedCount()
{
    CDeviceZT527 *device = Zt527();
    // Read once before the walk, so that all loggers are judged by the same state of the device.
    const bool ok = device->DeviceOk();
    wifiview_show_count<vqxc_zt527_logger_t>(
        *device, *count_cell_, IDS_ZT527_CONNECTED_COUNT,
        [&](const vqxc_zt527_logger_t *l) { return Zt527LoggerConnected(l, ok); });
}

void CViewZT527Data::UpdateSelectedLogger()
{
    wifiview_show_selected(*Zt527(), *selected_cell_, IDS_ZT527_NONE_SELECTED, IDS_ZT527_SELECTED);
}

void CViewZT527Data::OnSelectionChanged()
{
    if (list_ == nullptr || Zt527() == nullptr)
        return;
    if (wifiview_take_selection(*list_, *Zt527()))
        UpdateSelectedLogger();
}

// As in the ZT512 list, the new filter shows only after the next UpdateView has rebuilt the rows.
void CViewZT527Data::OnFilterChange()
{
    wifiview_take_filter(*filter_edit_, filter_);
}

bool CViewZT527Data::eventFilter(QObject *watched, QEvent *event)
{
    if (list_ != nullptr && watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            ShowDeviceMenu(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::Resize)
            FitRemarksColumn();
    }
    return CViewDeviceData::eventFilter(watched, event);
}

// Has to run before a document opens one of these views, since the templates get their factories
// here. A template that is not found is passed over, and the other one is still set.
void Zt512RegisterViews(doc_template_registry &templates)
{
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT512Data")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT512Data(doc);
        });
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT527Data")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT527Data(doc);
        });
}

#include "moc_view_wifi_logger_list.cpp"

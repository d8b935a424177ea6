/*
 * Shows a device's loggers as a six-column list with a text filter, a line naming the selected
 * logger and a count of connected ones. InitView makes the controls once; UpdateView then rebuilds
 * the columns when the revision or the filter changes and refreshes rows, selection text and count
 * from snapshots of the device. Rows carry the logger's serial number as item data, which ties a
 * row to its record and lets a click set the device's selected logger. The row and text updates
 * use the device without a null check, so UpdateView must have found one first.
 */
#include "loggers/view_zt514_list.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include <algorithm>
#include <string>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_device.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/message.h"
#include "ui/strings.h"

namespace {

constexpr unsigned kZt514ListForm = 854;
constexpr uint32_t kZt514ListStyle = 0x2033;

} // namespace

CViewZT514Data::CViewZT514Data(CDocDevice &document) : CViewLoggerList(document, kZt514ListForm)
{
    viewParam = ZT514_CMD_DATA;
}

CViewZT514Data::~CViewZT514Data() = default;

// Null when the view has no device or one of another type. UpdateRows, UpdateSelectedLogger and
// UpdateConnectedCount don't test for that; their callers do.
CDeviceZT514 *CViewZT514Data::Zt514() const { return dynamic_cast<CDeviceZT514 *>(Device()); }

// Works without a device too: the logger count then stays 0 and room is made for four rows. The
// list and both text displays must exist before layout_ready_ is set, because resizeEvent uses the
// list as soon as that flag is true.
bool CViewZT514Data::InitView()
{
    list_ = new CReportCtrl(this, kZt514ListStyle);
    list_->setObjectName(QStringLiteral("id1700"));
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    list_->SetProperty(3, 0);
    images_ = std::make_unique<vqxw::image_list>(36, 16, "zt514");
    Zt514AddLoggerIcons(*images_);
    list_->SetImageList(images_.get(), nullptr, nullptr);
    AddListColors();
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            OnSelectionChanged();
        else if (n.code == RCN_RCLICK)
            ShowDeviceMenu(QCursor::pos());
        return 0;
    });
    list_->show();

    selected_ = NewTextDisplay("id3502");
    connected_ = NewTextDisplay("id2467");
    // Qt keeps red in the high colour byte, while the value built here has red in the low one: red
    // 0x10, green 0x20, blue 0x30 gives 0x302010.
    const uint32_t face = [this] {
        const QRgb c = palette().color(QPalette::Button).rgb();
        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
    }();
    connected_->SetAlarmColors(kValueCellRed, face);
    NewFilterRow(vqxw::IDS_ZT514_FILTER_LABEL);

    CDeviceZT514::snapshot_t snap;
    int loggers = 0;
    bool direct = false;
    if (CDeviceZT514 *device = Zt514()) {
        if (device->Snapshot(&snap))
            loggers = static_cast<int>(snap.loggers.size());
        direct = device->IsDirectConnection();
    }
    // The steps meet without a jump: 14 loggers give 14 + 4 = 18 rows, the same as any longer
    // list, and 3 loggers give 7. The long-list test comes first, so it also wins on a direct
    // link.
    layout_ready_ = true;
    // Room for the rows: 18 for a long list, 5 on a direct link, else the loggers and 4 more.
    SizeForRows(loggers > 14 ? 18 : direct ? 5 : loggers + 4);
    LayOut(connected_);
    RebuildColumns(loggers);
    return false;
}

// Empties the list completely, so the rows have to be filled again afterwards; UpdateView does
// this by calling UpdateRows next.
void CViewZT514Data::RebuildColumns(int loggers)
{
    list_->DeleteAllItems();
    list_->DeleteAllColumns();
    const struct {
        unsigned caption;
        int width;
    } columns[] = {{vqxw::IDS_ZT514_COL_NAME, 150},    {vqxw::IDS_ZT514_COL_TYPE, 85},
                   {vqxw::IDS_ZT514_COL_VALUES, 150},  {vqxw::IDS_ZT514_COL_LOGGING, 90},
                   {vqxw::IDS_ZT514_COL_CONTACT, 180}, {vqxw::IDS_ZT514_COL_NOTES, 0}};
    // Has to be set before the loop, since NotesWidth reads it for the sixth column. The five
    // fixed columns take 150 + 85 + 150 + 90 + 180 = 655 pixels, so 700 keeps 45 pixels spare and
    // 715 keeps 60.
    notes_less_ = loggers > 14 ? 715 : 700;
    for (int i = 0; i < 6; ++i) {
        CReportModel::structSUBITEM c;
        c.title = vqxw::load_string(columns[i].caption).toStdString();
        c.width = i < 5 ? columns[i].width : NotesWidth();
        c.flags = HDF_LEFT | HDF_STRING;
        list_->DefineColumn(i, c);
        list_->ActivateColumn(i, i);
    }
}

// Between rebuilds the existing rows are only rewritten in place. A changed filter needs the
// rebuild because UpdateRows skips a logger that doesn't match without removing a row it already
// has.
bool CViewZT514Data::UpdateView(bool device_ok)
{
    CDeviceZT514 *device = Zt514();
    if (device == nullptr || list_ == nullptr)
        return false;
    CDeviceZT514::snapshot_t snap;
    device->Snapshot(&snap);
    if (!built_ || snap.revision != built_counter_ || filter_ != built_filter_) {
        built_counter_ = snap.revision;
        built_filter_ = filter_;
        built_ = true;
        RebuildColumns(static_cast<int>(snap.loggers.size()));
    }
    UpdateRows(device_ok);
    UpdateSelectedLogger();
    UpdateConnectedCount();
    return false;
}

// Goes through a snapshot of the loggers and makes, rewrites or deletes one row for each, found by
// serial number. What the cells show falls into three cases: an unsupported logger, a valid
// record, and neither.
void CViewZT514Data::UpdateRows(bool device_ok)
{
    CDeviceZT514 *device = Zt514();
    CDeviceZT514::snapshot_t snap;
    device->Snapshot(&snap);
    const uint16_t selected = device->GetSelectedLogger();
    bool selected_met = false;
    for (const vqxc_zt514_logger_t &r : snap.loggers) {
        const QString name = device->GetLoggerName(&r, r.serial);
        // The name is put in upper case but the filter is not, so filter_ has to hold upper-case
        // text for the match to ignore case.
        if (!filter_.isEmpty() && !name.toUpper().contains(filter_))
            continue;
        int item = RowOf(r.serial);
        if (r.hidden != 0) {
            if (item >= 0)
                list_->DeleteItem(item);
            continue;
        }
        // Set only after the filter and hidden tests, so a selected logger that has no row in the
        // list doesn't count as met.
        if (r.serial == selected)
            selected_met = true;
        const int icon = device->GetLoggerIconIndex(&r);
        const bool connected = device->IsLoggerConnected(&r);
        const std::string utf8 = name.toStdString();
        if (item >= 0) {
            list_->SetItemText(item, 0, utf8);
            list_->SetItemImage(item, 0, icon);
        } else {
            // The place is chosen only on insertion, by comparing UTF-8 bytes: capitals sort
            // before small letters, and ASCII before accented letters. With rows "A" and "C", a
            // new "B" stops at index 1. A name equal to an existing one goes in front of it.
            int at = 0;
            while (at < list_->GetItemCount() && list_->GetItemText(at, 0) < utf8)
                ++at;
            item = list_->InsertItem(at, utf8.c_str(), icon);
            list_->SetItemData(item, r.serial);
        }
        const int grey = connected ? -1 : ZT514_LIST_GREY;
        list_->SetItemColor(item, 0, -1, grey);
        // An unsupported logger loses the grey of its name cell and shows nothing but its
        // problems. This test comes before the one for valid data, so readings of such a logger
        // are not shown even when its record is valid.
        if (device_ok && device->IsLoggerUnsupported(&r)) {
            list_->SetItemColor(item, 0, -1, -1);
            for (int c = 1; c <= 4; ++c)
                SetCell(item, c, QString(), -1, -1);
            QString problems;
            device->GetLoggerProblems(&r, &problems);
            SetCell(item, 5, OneLine(problems), ZT514_LIST_WHITE, ZT514_LIST_RED);
        } else if (device_ok && r.valid != 0) {
            SetCell(item, 1, Zt514LoggerTypeText(r), -1, grey);
            SetCell(item, 2, Zt514InputValues(r), -1, grey);
            QString logging;
            // The error byte is tested first, so a logging error replaces the on or off text even
            // while logging is switched on.
            if (r.errors[2] != 0)
                logging = vqxw::load_string(vqxw::IDS_ZT514_LOGGING_ERROR);
            else if (Zt514LoggingOn(r))
                logging = vqxw::format_string(vqxw::IDS_ZT514_LOGGING_PERIOD, unsigned(r.logging[0]));
            else
                logging = vqxw::load_string(vqxw::IDS_ZT514_LOGGING_OFF);
            // mem_fill counts tenths of a percent: 437 gives 43 and 7, shown as "(43,7 %)" where
            // the decimal separator is a comma.
            if (r.fill_unknown == 0)
                logging += QStringLiteral(" (%1%2%3 %)")
                               .arg(r.mem_fill / 10)
                               .arg(QLatin1Char(FormatDecimalSeparator()))
                               .arg(r.mem_fill % 10);
            SetCell(item, 3, logging, -1, grey);
            SetCell(item, 4,
                    device->IsDirectConnection() ? QStringLiteral("OK")
                                                 : Zt514ContactText(snap.now, r),
                    -1, grey);
            QString p, n;
            // Both calls return a count and fill in a text. One problem and two notes read "3 szt:
            // " followed by the problem, a space and the notes; a single entry is shown without
            // the count. One problem is enough to make the cell red, whatever the number of notes.
            const int pc = device->GetLoggerProblems(&r, &p);
            const int nc = device->GetLoggerNotes(&r, &n);
            QString joined = OneLine(p);
            if (pc > 0 && nc > 0)
                joined += QLatin1Char(' ');
            joined += OneLine(n);
            QString shown;
            if (pc + nc >= 2)
                shown = QStringLiteral("%1 szt: %2").arg(pc + nc).arg(joined);
            else if (pc + nc == 1)
                shown = joined;
            else
                shown = vqxw::load_string(vqxw::IDS_ZT514_NOTES_NONE);
            if (pc > 0)
                SetCell(item, 5, shown, ZT514_LIST_WHITE, ZT514_LIST_RED);
            else if (nc > 0)
                SetCell(item, 5, shown, ZT514_LIST_BLACK, ZT514_LIST_ORANGE);
            else
                SetCell(item, 5, shown, -1, grey);
        } else {
            // Reached when the device is not in order or the record holds no valid data: old
            // values are blanked so that they don't pass for current ones.
            for (int c = 1; c <= 4; ++c)
                SetCell(item, c, QString(), -1, c == 1 || c == 4 ? ZT514_LIST_GREY : -1);
            SetCell(item, 5, QString(), -1, -1);
        }
    }
    FinishRows(selected_met);
}

void CViewZT514Data::UpdateSelectedLogger()
{
    CDeviceZT514 *device = Zt514();
    const uint16_t s = device->GetSelectedLogger();
    // Serial number 0 stands for no selection, the same value OnSelectionChanged stores for an
    // empty list.
    if (s == 0)
        selected_->SetText(vqxw::load_string(vqxw::IDS_ZT514_NONE_SELECTED));
    else
        selected_->SetText(vqxw::format_string(vqxw::IDS_ZT514_SELECTED,
                                               device->GetLoggerName(nullptr, s), int(s)));
}

// Counts from the record and not from the rows, so the filter doesn't change the figures.
void CViewZT514Data::UpdateConnectedCount()
{
    CDeviceZT514 *device = Zt514();
    CDeviceZT514::snapshot_t snap;
    device->Snapshot(&snap);
    int total = 0, connected = 0;
    for (const vqxc_zt514_logger_t &r : snap.loggers) {
        if (r.hidden != 0)
            continue;
        ++total;
        if (device->IsLoggerConnected(&r))
            ++connected;
    }
    // A direct link with no logger known yet counts as 0 of 1 and raises the alarm. Without a
    // direct link, 0 of 0 raises none.
    if (total == 0 && device->IsDirectConnection())
        total = 1;
    connected_->SetText(vqxw::format_string(vqxw::IDS_ZT514_CONNECTED_COUNT, connected, total));
    connected_->SetBold(connected < total);
    connected_->SetAlarm(connected < total);
}

void CViewZT514Data::OnSelectionChanged()
{
    CDeviceZT514 *device = Zt514();
    if (device == nullptr || list_ == nullptr)
        return;
    const int item = list_->GetFirstSelectedItem();
    // No selected row in a list that has rows leaves the device's choice alone; only an empty list
    // resets it to 0.
    if (item < 0 && list_->GetItemCount() > 0)
        return;
    device->SetSelectedLogger(item >= 0 ? static_cast<uint16_t>(list_->GetItemData(item)) : 0);
    UpdateSelectedLogger();
}

// The notes take what the other columns leave of the list (at least 60 pixels).
int CViewZT514Data::NotesWidth() const
{
    // For example, a viewport 1000 pixels wide less 700 leaves 300 for the notes, while one of 740
    // would leave 40 and gets 60.
    return std::max(60, list_->viewport()->width() - notes_less_);
}

void CViewZT514Data::resizeEvent(QResizeEvent *event)
{
    CViewLoggerList::resizeEvent(event);
    LayOut(connected_);
    // Resizing can happen before InitView has defined the columns, hence both tests before column
    // 5 is touched.
    if (layout_ready_ && list_->GetColumnCount() == 6)
        list_->SetColumnWidth(5, NotesWidth());
}

void LoggersRegisterZT514Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area)
{
    // Without a template of this name nothing is registered and area is dropped.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT514Data")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT514Data(doc); },
            std::move(area));
}

#include "moc_view_zt514_list.cpp"

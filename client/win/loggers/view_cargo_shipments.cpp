/*
 * Keeps a list control in step with the shipments a device holds in its cache database. Both the
 * view update and the one-second filter timer end in RefreshShipments, which queries the cache
 * only when the pack revision or the filter has changed, then hands each shipment to
 * UpdateShipmentRow. The shipment id stored as row data ties a row to its shipment, whatever order
 * the list is sorted in. The selection itself lives in the device: list notifications write it
 * there, and the status line and the next refresh read it back. InitView has to build the controls
 * first; until then the refresh, layout and selection methods return at once.
 */
#include "loggers/view_cargo_shipments.h"

#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "common/list.h"
#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "device/device_document.h"
#include "logdata/log_data_read.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/loggers_string_ids.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

constexpr unsigned kCargoShipmentsForm = 3193;
constexpr uint32_t kCargoListStyle = 0x2033;
constexpr int kCargoMargin = 8;
constexpr int kCargoTextTable = 17;
// A text record of the cache: time (4 bytes), text (255 bytes).
constexpr size_t kCargoTextAt = 4, kCargoTextSize = 255;

// The two row images (16 x 16, our own): a shipment by a configuration, one without.
QImage cargo_icon(bool configured)
{
    // A one-pixel pen makes drawRect(1, 4, 13, 9) cover x 1 to 14 and y 4 to 13, so the line at y
    // 8 runs exactly from edge to edge.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(configured ? QColor(60, 140, 60) : QColor(230, 230, 230));
    p.drawRect(1, 4, 13, 9);
    p.drawLine(1, 8, 14, 8);
    return image;
}

// A zero or negative time counts as not set and gives an empty cell, so a shipment without an end
// shows a blank instead of a date in 1970.
QString cargo_time(int32_t t)
{
    if (t <= 0)
        return {};
    std::string shown;
    FormatDateTimeNoSeconds(shown, static_cast<uint32_t>(t));
    return QString::fromUtf8(shown);
}

} // namespace

CViewCargoLoggerData::CViewCargoLoggerData(CDocDevice &document)
    : CViewDeviceData(document, kCargoShipmentsForm)
{
    viewParam = CARGO_CMD_SHIPMENTS;
}

// Defined here because the header only declares image_list, and destroying the unique_ptr needs
// the complete type.
CViewCargoLoggerData::~CViewCargoLoggerData() = default;

// Null when the document's device is of another class or absent. The public handlers test for it;
// UpdateShipmentRow relies on RefreshShipments having done so.
CDeviceCargoLogger *CViewCargoLoggerData::Cargo() const
{
    return dynamic_cast<CDeviceCargoLogger *>(Device());
}

bool CViewCargoLoggerData::InitView()
{
    CDeviceCargoLogger *device = Cargo();
    if (device != nullptr) {
        const QString title = QStringLiteral("%1: %2").arg(
            device->GetName(), vqxw::load_string(vqxw::IDS_CARGO_CMD_SHIPMENTS));
        setWindowTitle(title);
    }
    list_ = new CReportCtrl(this, kCargoListStyle);
    list_->setObjectName(QStringLiteral("id1700"));
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    images_ = std::make_unique<vqxw::image_list>(16, 16, "cargo");
    // The order fixes the image indexes: 0 is a shipment with a configuration, 1 one without.
    // UpdateShipmentRow picks them by these numbers.
    images_->add(cargo_icon(true));
    images_->add(cargo_icon(false));
    list_->SetImageList(images_.get(), nullptr, nullptr);
    list_->InsertColor(0, qRgb(255, 0, 0));
    list_->InsertColor(1, qRgb(255, 255, 255));
    list_->InsertColor(2, qRgb(255, 165, 0));
    list_->InsertColor(3, qRgb(0, 0, 0));
    list_->InsertColor(4, qRgb(212, 212, 212));
    const struct {
        unsigned caption;
        int width;
    } columns[] = {{vqxw::IDS_CARGO_COL_NAME, 100},   {vqxw::IDS_CARGO_COL_SENSOR, 80},
                   {vqxw::IDS_CARGO_COL_FROM, 100},   {vqxw::IDS_CARGO_COL_TO, 100},
                   {vqxw::IDS_CARGO_COL_PERIOD, 80},  {vqxw::IDS_CARGO_COL_COMMENTS, 0}};
    CDeviceCargoLogger::snapshot_t snap;
    // Has to be set before the columns are defined, because CommentsWidth reads it for the last
    // one. It is not counted again while the view is open.
    many_terminals_ =
        device != nullptr && device->Snapshot(&snap) && snap.terminals.size() > 14;
    for (int i = 0; i < 6; ++i) {
        CReportModel::structSUBITEM c;
        c.title = vqxw::load_string(columns[i].caption).toStdString();
        c.width = i < 5 ? columns[i].width : CommentsWidth();
        c.flags = HDF_LEFT | HDF_STRING;
        list_->DefineColumn(i, c);
        list_->ActivateColumn(i, i);
    }
    // Column 3 is the shipment's end. RefreshShipments calls ReSort after changing rows to restore
    // this order.
    list_->SortItems(3, false);
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            OnSelectionChanged();
        else if (n.code == RCN_RCLICK)
            ShowPopup();
        return 0;
    });
    list_->show();
    filter_label_ = new QLabel(vqxw::load_string(vqxw::IDS_CARGO_FILTER_LABEL), this);
    filter_label_->setObjectName(QStringLiteral("id1725"));
    filter_label_->adjustSize();
    filter_label_->show();
    filter_edit_ = new QLineEdit(this);
    filter_edit_->setObjectName(QStringLiteral("id1861"));
    filter_edit_->show();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("id3723"));
    status_->show();
    // The filter is read once a second.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { OnFilterTimer(); });
    timer_->start(1000);
    // Adds up the parts that Layout places. With these numbers the list ends up with 21 row
    // heights less one 8-pixel margin.
    const int height = 2 * kCargoMargin + filter_edit_->sizeHint().height() +
                       list_->GetRowHeight() * 21 + status_->sizeHint().height() + kCargoMargin;
    // Comes after the labels and the edit box exist, since a resize event runs Layout, which tests
    // only list_ before using them all.
    resize(std::max(width(), 1000), height);
    // The frame fitted to the view: twenty rows, the filter line and the status line.
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + width(),
                        Frame()->height() - Frame()->contentsRect().height() + height);
    // Called directly because Qt holds back the resize event of a widget that is not yet visible,
    // and the geometry is wanted now.
    Layout();
    UpdateStatusText();
    return true;
}

// Stacks the filter line, the list and the status line with 8-pixel margins. For a height of 600,
// a filter line of 22 and a status line of 16, the list starts at 38, the status line at 576, and
// the list gets 576 - 38 - 8 = 530 pixels. The lower limit of 1 keeps sizes positive in a very
// small window.
void CViewCargoLoggerData::Layout()
{
    if (list_ == nullptr)
        return;
    const int line = filter_edit_->sizeHint().height();
    filter_label_->move(kCargoMargin, kCargoMargin + (line - filter_label_->height()) / 2);
    filter_edit_->setGeometry(kCargoMargin + filter_label_->width() + kCargoMargin, kCargoMargin,
                              150, line);
    const int status_h = status_->sizeHint().height();
    const int top = 2 * kCargoMargin + line;
    const int bottom = height() - kCargoMargin - status_h;
    list_->setGeometry(kCargoMargin, top, std::max(1, width() - 2 * kCargoMargin),
                       std::max(1, bottom - top - kCargoMargin));
    status_->setGeometry(kCargoMargin, bottom, std::max(1, width() - 2 * kCargoMargin), status_h);
    // The width can only be set once all six columns are defined. It is computed after
    // setGeometry, as CommentsWidth reads the viewport's new width.
    if (list_->GetColumnCount() == 6)
        list_->SetColumnWidth(5, CommentsWidth());
}

// 460 is the sum of the five fixed columns in InitView (100 + 80 + 100 + 100 + 80), so both places
// must change together. A viewport 984 wide leaves 524 pixels, or 509 with more than 14 terminals.
int CViewCargoLoggerData::CommentsWidth() const
{
    // The comments take the rest of the width (less a scroll bar's when the list may be long).
    return std::max(60, list_->viewport()->width() - 460 - (many_terminals_ ? 15 : 0));
}

void CViewCargoLoggerData::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    Layout();
}

void CViewCargoLoggerData::OnFilterTimer()
{
    if (filter_edit_ == nullptr)
        return;
    // Comparing the normalised text means that a change of case or of outer blanks does not cause
    // a new query.
    const QString text = filter_edit_->text().toUpper().trimmed();
    if (text != filter_) {
        // Stored before the refresh, which takes the filter from this member and not from the edit
        // box.
        filter_ = text;
        RefreshShipments();
    }
}

bool CViewCargoLoggerData::UpdateView(bool)
{
    RefreshShipments();
    return false;
}

void CViewCargoLoggerData::RefreshShipments()
{
    CDeviceCargoLogger *device = Cargo();
    if (device == nullptr || list_ == nullptr)
        return;
    CDeviceCargoLogger::snapshot_t snap;
    // A failed snapshot counts as revision 0, so a later successful one with another revision
    // causes a new read.
    const uint32_t revision = device->Snapshot(&snap) ? snap.pack_revision : 0;
    // The refreshed_ flag lets the first call through whatever the revision is. As unchanged calls
    // stop here, the time window is also recounted only when the revision or the filter changes.
    if (refreshed_ && revision == refreshed_revision_ && filter_ == refreshed_filter_)
        return;
    refreshed_ = true;
    // The revision noted is the one from before the query. If the worker raises it during the
    // read, the next call sees a difference and reads again.
    refreshed_revision_ = revision;
    refreshed_filter_ = filter_;
    const int64_t t = clock ? clock() : int64_t(std::time(nullptr));
    const std::vector<cargo_shipment_t> shipments =
        device->OpenInfoPacks(static_cast<int32_t>(t - CARGO_WINDOW_BEFORE),
                              static_cast<int32_t>(t + CARGO_WINDOW_AFTER), filter_.toStdString());
    // Read once, before rows are touched, because list notifications raised below can change the
    // device's selection.
    const uint32_t selected = device->GetSelectedShipment();
    bool selected_met = false;
    for (const cargo_shipment_t &s : shipments) {
        if (s.id == selected)
            selected_met = true;
        // The row count stands for "not found" and makes UpdateShipmentRow append. With rows for
        // ids 7 and 9, id 9 gives row 1 and id 12 gives row 2, one past the end.
        int row = list_->GetItemCount();
        for (int i = 0; i < list_->GetItemCount(); ++i)
            if (static_cast<uint32_t>(list_->GetItemData(i)) == s.id)
                row = i;
        UpdateShipmentRow(row, s, selected);
    }
    // Runs from the last row down, so that deleting a row does not shift the ones still to be
    // checked.
    for (int i = list_->GetItemCount() - 1; i >= 0; --i) {
        const uint32_t id = static_cast<uint32_t>(list_->GetItemData(i));
        if (std::none_of(shipments.begin(), shipments.end(),
                         [id](const cargo_shipment_t &s) { return s.id == id; }))
            list_->DeleteItem(i);
    }
    // When the device's shipment has left the window or the filter, or none was chosen, the first
    // row takes over and is reported to the device.
    if (!selected_met && list_->GetItemCount() > 0) {
        list_->SelectItem(0, false);
        OnSelectionChanged();
    }
    list_->ReSort();
    UpdateStatusText();
    list_->viewport()->update();
}

// Builds one row from the shipment's key and value entries, updating it in place or appending it.
// If the entries cannot be read, an existing row keeps its old texts and no new one is added.
void CViewCargoLoggerData::UpdateShipmentRow(int row, const cargo_shipment_t &shipment,
                                             uint32_t selected)
{
    CDeviceCargoLogger *device = Cargo();
    cargo_entries_t entries;
    if (!device->ReadShipmentEntity(shipment.id, &entries))
        return;
    QString name, serial, period;
    int32_t start = 0, end = 0;
    long config_id = 0;
    std::string variable;
    vqxdb_t *db = device->ShipmentCache();
    // Where several keys feed the same field, the later entry wins. A time that is not a number
    // becomes 0 and is then treated as not set.
    for (const auto &[key, value] : entries) {
        if (key.starts_with("dev_name") || key == "cargo_name")
            name = QString::fromUtf8(value);
        else if (key.starts_with("dev_sn"))
            serial = QString::fromUtf8(value);
        else if (key == "interval")
            period = QStringLiteral("%1 min").arg(QString::fromUtf8(value));
        else if (key == "time_from")
            start = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
        else if (key == "time_to")
            end = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
        else if (key == "config_id")
            config_id = std::strtol(value.c_str(), nullptr, 10);
        else if (key.starts_with("input_var") && db != nullptr &&
                 vqxdb_lock(db, false) == 0) {
            // An input variable counts only if the cache has a text table for it; the last such
            // one supplies the comments. The lock covers just this lookup, and when it is refused
            // the entry is passed over.
            if (vqxdb_table_find(db, kCargoTextTable, value.c_str()) != nullptr)
                variable = value;
            vqxdb_unlock(db);
        }
    }
    QString comments;
    // Comments need both ends of the shipment, a cache and a variable; lacking one of them, the
    // row is still shown with an empty comments cell.
    if (start > 0 && end > 0 && db != nullptr && !variable.empty()) {
        list_t records, days;
        list_init(&records, true);
        list_init(&days, true);
        if (ReadTableData(Site(), db, kCargoTextTable, variable.c_str(), start, end, &records,
                          &days) == 0) {
            QStringList lines;
            int count = 0;
            for (list_node_t *n = list_first(&records); n != nullptr;
                 n = list_node_next(&records, n), ++count) {
                // With 22 records the loop ends by itself and no mark appears; a 23rd brings it
                // here and the mark goes on the 22nd line. The list of lines cannot be empty at
                // this point.
                if (count == CARGO_VIEW_COMMENTS) {
                    // More than the row shows: the mark of the rest, only then.
                    lines.back() += QStringLiteral(" ...");
                    break;
                }
                const auto *r = static_cast<const char *>(list_node_data(&records, n));
                int32_t at = 0;
                // Copied bytewise because the record is a plain byte block with no promise of
                // alignment for an int32_t.
                std::memcpy(&at, r, 4);
                // The length is bounded by strnlen, as a text filling all 255 bytes has no
                // terminating zero.
                lines.push_back(cargo_time(at) + QStringLiteral(": ") +
                                QString::fromUtf8(r + kCargoTextAt,
                                                  static_cast<qsizetype>(
                                                      strnlen(r + kCargoTextAt, kCargoTextSize))));
            }
            comments = lines.join(QStringLiteral("   \r\n"));
        }
        list_destroy(&records);
        list_destroy(&days);
    }
    if (name.isEmpty())
        name = QStringLiteral("?");
    if (serial.isEmpty())
        serial = QStringLiteral("?");
    const int image = config_id != 0 ? 0 : 1;
    const std::string utf8 = name.toStdString();
    // Checks the id as well as the index, so a row is overwritten only if it really belongs to
    // this shipment.
    if (row < list_->GetItemCount() &&
        static_cast<uint32_t>(list_->GetItemData(row)) == shipment.id) {
        list_->SetItemImage(row, 0, image);
        list_->SetItemText(row, 0, utf8);
    } else {
        row = list_->InsertItem(list_->GetItemCount(), utf8.c_str(), image);
        // The id must be in place before SelectItem, because the selection handler reads it from
        // the row and passes it to the device.
        list_->SetItemData(row, shipment.id);
        if (shipment.id == selected) {
            list_->SelectItem(row, false);
            UpdateStatusText();
        }
    }
    const QString cells[6] = {name, serial, cargo_time(start), cargo_time(end), period, comments};
    // Column 0 got its text above together with the image, so only the others are written here;
    // the colours are reset for all six.
    for (int c = 0; c < 6; ++c) {
        if (c > 0)
            list_->SetItemText(row, c, cells[c].toStdString());
        list_->SetItemColor(row, c, -1, -1);
    }
}

void CViewCargoLoggerData::OnSelectionChanged()
{
    CDeviceCargoLogger *device = Cargo();
    if (device == nullptr || list_ == nullptr)
        return;
    const int item = list_->GetFirstSelectedItem();
    // Rows without a selected one leave the device's shipment as it is. Only an empty list resets
    // it to 0.
    if (item < 0 && list_->GetItemCount() > 0)
        return;
    device->SetSelectedShipment(item >= 0 ? static_cast<uint32_t>(list_->GetItemData(item)) : 0);
    UpdateStatusText();
}

void CViewCargoLoggerData::UpdateStatusText()
{
    CDeviceCargoLogger *device = Cargo();
    if (device == nullptr || status_ == nullptr)
        return;
    const uint32_t selected = device->GetSelectedShipment();
    if (selected == 0) {
        status_->setText(vqxw::load_string(vqxw::IDS_CARGO_NONE_SELECTED));
        return;
    }
    // The question mark stays when the selected shipment has no row, for instance when InitView
    // calls this before the first refresh.
    QString name = QStringLiteral("?");
    for (int i = 0; i < list_->GetItemCount(); ++i)
        if (static_cast<uint32_t>(list_->GetItemData(i)) == selected)
            name = QString::fromStdString(list_->GetItemText(i, 0));
    status_->setText(vqxw::format_string(vqxw::IDS_CARGO_SELECTED, name));
}

// Acts on the row selected in the list, not on the id the device remembers, and does nothing
// without such a row.
void CViewCargoLoggerData::OnOpenShipment()
{
    CDeviceCargoLogger *device = Cargo();
    const int item = list_ != nullptr ? list_->GetFirstSelectedItem() : -1;
    if (device == nullptr || item < 0)
        return;
    device->OpenPackView(DEVICE_INFO_PACK_LIST, 0, static_cast<uint32_t>(list_->GetItemData(item)));
}

void CViewCargoLoggerData::OnShipmentPdf()
{
    CDeviceCargoLogger *device = Cargo();
    const int item = list_ != nullptr ? list_->GetFirstSelectedItem() : -1;
    if (device == nullptr || item < 0)
        return;
    device->SavePackReportPdf(static_cast<uint32_t>(list_->GetItemData(item)));
}

void CViewCargoLoggerData::ShowPopup()
{
    QMenu menu(this);
    QAction *open = menu.addAction(vqxw::load_string(vqxw::IDS_CARGO_MENU_SHIPMENT));
    menu.addSeparator();
    QAction *pdf = menu.addAction(vqxw::load_string(vqxw::IDS_CARGO_MENU_PDF));
    // exec runs its own event loop, so the filter timer may refresh the list while the menu is
    // open; the handlers look up the selected row after it closes. Dismissing the menu returns
    // null, which matches neither action.
    QAction *chosen = menu.exec(QCursor::pos());
    if (chosen == open)
        OnOpenShipment();
    else if (chosen == pdf)
        OnShipmentPdf();
}

void LoggersRegisterCargoViews(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area)
{
    // Without a registered template of this name nothing happens and area is dropped. The factory
    // returns a new view for its caller to take over.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewCargoLoggerData")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewCargoLoggerData(doc); },
            std::move(area));
}

#include "moc_view_cargo_shipments.cpp"

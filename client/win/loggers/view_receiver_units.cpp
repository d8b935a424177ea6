/*
 * Fills the list windows of the two receivers, one row per unit that is not hidden and passes the
 * filter, and the text for the selected unit. InitView builds the controls and columns; each
 * UpdateView then writes the rows from device snapshots, after dropping outdated ones when the
 * list revision or the filter changed. A row's data is its unit's serial, which links it to the
 * device: selecting a row selects the unit there, and dropping the selected unit's row clears that
 * selection. The unit images also serve the status trees.
 */
#include "loggers/view_receiver_units.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <string>

#include "common/convert.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/receiver_device.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/message.h"
#include "ui/strings.h"

namespace {

constexpr unsigned kRcvListFormVqa = 896;
constexpr unsigned kRcvListFormVgb = 3149;

// The format has no alpha channel, so the whole image is filled before drawing. The half-pixel
// offsets put the 1-pixel outline on pixel centres, which keeps its straight edges sharp under
// antialiasing.
QImage rcv_list_image(QColor fill, bool mark)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(254, 254, 254));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
    if (mark) {
        p.setPen(QPen(QColor(255, 255, 255), 2));
        p.drawLine(8, 5, 8, 8);
        p.drawPoint(8, 11);
    }
    return image;
}

} // namespace

// The index moves on only past a kept row, because a deletion brings the next row to the same
// index: with rows A, B, C and B dropped at 1, C is then tested at 1. The serial is read before
// the deletion, and dropped runs when the row is already gone.
void LoggerListDropRows(CReportCtrl *list, const std::function<bool(uint32_t serial)> &keep,
                        const std::function<void(uint32_t serial)> &dropped)
{
    for (int i = 0; i < list->GetItemCount();) {
        const uint32_t serial = uint32_t(list->GetItemData(i));
        if (keep(serial)) {
            ++i;
            continue;
        }
        list->DeleteItem(i);
        dropped(serial);
    }
}

// Updates the row in place when item is an index, and inserts a new one when it is negative. An
// insertion shifts the rows below it, so indexes taken earlier no longer hold; UpdateRows looks up
// each unit's row anew for that reason.
int LoggerListShowRow(CReportCtrl *list, int item, uint32_t serial, const std::string &name,
                      int image)
{
    if (item >= 0) {
        list->SetItemImage(item, 0, image);
        list->SetItemText(item, 0, name);
        return item;
    }
    // The new row goes before the first one whose name sorts after it, so equal names keep their
    // order of arrival. The search relies on the rows being in that order already.
    int at = 0;
    while (at < list->GetItemCount() &&
           string_compare_natural(list->GetItemText(at, 0).c_str(), name.c_str(), nullptr) <= 0)
        ++at;
    item = list->InsertItem(at, name.c_str(), image);
    list->SetItemData(item, serial);
    return item;
}

// The order is fixed: ReceiverUnitImage's result is used as an index into this list, here and in
// the status trees. Index 0 is grey, 1 green and 2 red with the mark.
void ReceiverAddUnitImages(vqxw::image_list &images)
{
    images.add(rcv_list_image(QColor(170, 170, 170), false));
    images.add(rcv_list_image(QColor(40, 160, 60), false));
    images.add(rcv_list_image(QColor(220, 40, 30), true));
}

// The command picks the dialog form; a command other than VGB_CMD_DATA gets the VQA's.
CViewReceiverUnits::CViewReceiverUnits(CDocDevice &document, int command)
    : CViewLoggerList(document, command == VGB_CMD_DATA ? kRcvListFormVgb : kRcvListFormVqa)
{
    viewParam = command;
}

CViewReceiverUnits::~CViewReceiverUnits() = default;

CViewVQAData::CViewVQAData(CDocDevice &document) : CViewReceiverUnits(document, VQA_CMD_DATA) {}
CViewVGBData::CViewVGBData(CDocDevice &document) : CViewReceiverUnits(document, VGB_CMD_DATA) {}

CDeviceReceiver *CViewReceiverUnits::Receiver() const
{
    return dynamic_cast<CDeviceReceiver *>(Device());
}

// Without a receiver the window is still built, with the VQA's texts.
bool CViewReceiverUnits::InitView()
{
    CDeviceReceiver *device = Receiver();
    const bool vgb = device != nullptr && device->Model().cmd_single != 0;
    list_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_VGRID | RCS_HGRID | RCS_SHOWSELALWAYS |
                                      RCS_SINGLESELECT);
    list_->setObjectName(QStringLiteral("id1700"));
    list_->setFrameShape(QFrame::StyledPanel);
    list_->setFrameShadow(QFrame::Sunken);
    // The selected row (the device's selected unit) shows as such without the focus too.
    list_->SetFocusSelectionColors();
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    list_->SetProperty(3, 0);
    images_ = std::make_unique<vqxw::image_list>(16, 16, "receiver_units");
    ReceiverAddUnitImages(*images_);
    list_->SetImageList(images_.get(), nullptr, nullptr);
    AddListColors();
    list_->SetParent([this, vgb](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED) {
            OnSelectionChanged();
        } else if (n.code == RCN_RCLICK) {
            if (CDeviceReceiver *d = Receiver())
                d->BuildCommandTable(true, false);
            ShowDeviceMenu(QCursor::pos());
        } else if (n.code == RCN_DBLCLICK && vgb) {
            // The unit's own data view comes with the single-unit window.
            if (CDeviceReceiver *d = Receiver())
                d->ExecuteCommand(VGB_CMD_SINGLE, 0, 0);
        }
        return 0;
    });
    list_->show();

    selected_ = NewTextDisplay("id3502");
    NewFilterRow(vqxw::IDS_ZT512_FILTER);

    // Counts the units in the snapshot, hidden ones included, for the window's height and the
    // remarks' width.
    CDeviceReceiver::snapshot_t snap;
    if (device != nullptr && device->Snapshot(&snap))
        units_ = int(snap.units.size());
    const unsigned ids[4] = {vgb ? vqxw::IDS_VGB_LIST_NAME : vqxw::IDS_RCV_LIST_NAME,
                             vgb ? vqxw::IDS_VGB_LIST_VALUES : vqxw::IDS_RCV_LIST_VALUES,
                             vgb ? vqxw::IDS_VGB_LIST_LINK : vqxw::IDS_RCV_LIST_LINK,
                             vgb ? vqxw::IDS_VGB_LIST_REMARKS : vqxw::IDS_RCV_LIST_REMARKS};
    layout_ready_ = true;
    // 6 units give a height of 11 rows; from 15 units on it stays at 18 and the list scrolls.
    SizeForRows(units_ > 14 ? 18 : units_ + 5);
    LayOut(nullptr);
    const int widths[4] = {150, 150, 180, 0};
    for (int i = 0; i < 4; ++i) {
        CReportModel::structSUBITEM c;
        c.title = vqxw::load_string(ids[i]).toStdString();
        // The list has been sized and laid out by now, which RemarksWidth needs because it reads
        // the viewport's width. The 0 in widths is not used.
        c.width = i < 3 ? widths[i] : RemarksWidth();
        c.flags = HDF_LEFT | HDF_STRING;
        list_->DefineColumn(i, c);
        list_->ActivateColumn(i, i);
    }
    return false;
}

bool CViewReceiverUnits::UpdateView(bool /*device_ok*/)
{
    CDeviceReceiver *device = Receiver();
    if (device == nullptr || list_ == nullptr)
        return false;
    CDeviceReceiver::snapshot_t snap;
    device->Snapshot(&snap);
    // Rows are dropped only when the unit list or the filter changed. pruned_once_ covers the
    // first update, when the revision may equal the initial value.
    if (!pruned_once_ || snap.list_revision != seen_revision_ || filter_ != applied_filter_) {
        pruned_once_ = true;
        seen_revision_ = snap.list_revision;
        applied_filter_ = filter_;
        PruneRows();
    }
    UpdateRows();
    UpdateSelectedText();
    return false;
}

// A row stays if its serial is in the snapshot and the unit's name contains the filter. The name
// is put in upper case because filter_ already is. The device must not be null; UpdateView has
// checked it.
void CViewReceiverUnits::PruneRows()
{
    CDeviceReceiver *device = Receiver();
    CDeviceReceiver::snapshot_t snap;
    device->Snapshot(&snap);
    LoggerListDropRows(
        list_,
        [&](uint32_t serial) {
            for (const std::vector<uint8_t> &b : snap.units) {
                const receiver_unit u(device->Model(), b.data());
                if (u.serial() == serial)
                    return filter_.isEmpty() || ReceiverUnitName(u).toUpper().contains(filter_);
            }
            return false;
        },
        [&](uint32_t serial) {
            // The device must not keep a unit selected whose row was dropped; 0 stands for no
            // selection. OnSelectionChanged below then takes over the row the list has selected,
            // if there is one.
            if (device->GetSelectedUnit() == serial)
                device->SelectUnit(0, true);
        });
    OnSelectionChanged();
}

void CViewReceiverUnits::UpdateRows()
{
    CDeviceReceiver *device = Receiver();
    CDeviceReceiver::snapshot_t snap;
    device->Snapshot(&snap);
    const receiver_model_t &m = device->Model();
    const bool vgb = m.cmd_single != 0;
    const uint32_t selected = device->GetSelectedUnit();
    bool selected_met = false;
    for (const std::vector<uint8_t> &b : snap.units) {
        const receiver_unit u(m, b.data());
        const QString name = ReceiverUnitName(u);
        // The same test as in PruneRows; if the two differed, a row dropped there would come back
        // here.
        if (!filter_.isEmpty() && !name.toUpper().contains(filter_))
            continue;
        if (u.serial() == selected)
            selected_met = true;
        int item = RowOf(u.serial());
        // PruneRows does not look at the hidden flag, so the row of a unit hidden since the last
        // update is removed here.
        if (u.hidden()) {
            if (item >= 0)
                list_->DeleteItem(item);
            continue;
        }
        const bool connected = ReceiverUnitConnected(u, snap.state_ok);
        const int image = ReceiverUnitImage(u, snap.state_ok);
        const std::string utf8 = name.toStdString();
        item = LoggerListShowRow(list_, item, u.serial(), utf8, image);
        // The grey is a background colour, and -1 sets none.
        const int grey = connected ? -1 : RECEIVER_LIST_GREY;
        list_->SetItemColor(item, 0, -1, grey);
        // Tested before has_data, so that values of an unsupported firmware are not shown even
        // when the unit has some. Its remark takes the last column, and the name loses the grey it
        // may have got above.
        if (snap.state_ok && ReceiverUnsupportedFirmware(u, true)) {
            QString remarks;
            ReceiverUnitRemarks(u, true, &remarks, nullptr, nullptr);
            SetCell(item, 3, OneLine(remarks), RECEIVER_LIST_WHITE, RECEIVER_LIST_RED);
            SetCell(item, 1, QString(), -1, -1);
            SetCell(item, 2, QString(), -1, -1);
            list_->SetItemColor(item, 0, -1, -1);
        } else if (snap.state_ok && u.has_data()) {
            SetCell(item, 1, ReceiverValuesText(snap.now, u), -1, grey);
            SetCell(item, 2, ReceiverContactTimes(snap.now, u), -1, grey);
            QString remarks;
            bool alarm = false, warning = false;
            // The result is the number of remarks: two of them give "2 szt: " and both texts on
            // one line, and 0 gives the text for none.
            const int lines = ReceiverUnitRemarks(u, true, &remarks, &alarm, &warning);
            const QString shown =
                lines == 0 ? vqxw::load_string(vgb ? vqxw::IDS_VGB_LIST_NONE : vqxw::IDS_RCV_LIST_NONE)
                           : QStringLiteral("%1 szt: %2").arg(lines).arg(OneLine(remarks));
            // An alarm outranks a warning when a unit has both.
            if (alarm)
                SetCell(item, 3, shown, RECEIVER_LIST_WHITE, RECEIVER_LIST_RED);
            else if (warning)
                SetCell(item, 3, shown, RECEIVER_LIST_BLACK, RECEIVER_LIST_ORANGE);
            else
                SetCell(item, 3, shown, -1, grey);
        } else {
            // Without data or a good device state the old values are blanked, so that they do not
            // pass for current ones.
            SetCell(item, 1, QString(), -1, RECEIVER_LIST_GREY);
            SetCell(item, 2, QString(), -1, RECEIVER_LIST_GREY);
            SetCell(item, 3, QString(), -1, -1);
        }
    }
    FinishRows(selected_met);
}

// The device is used without a null test, so callers must have made it, as UpdateView and
// OnSelectionChanged do.
void CViewReceiverUnits::UpdateSelectedText()
{
    CDeviceReceiver *device = Receiver();
    const bool vgb = device->Model().cmd_single != 0;
    const uint32_t s = device->GetSelectedUnit();
    if (s == 0)
        selected_->SetText(vqxw::load_string(vgb ? vqxw::IDS_VGB_LIST_NO_SELECTION
                                                 : vqxw::IDS_RCV_LIST_NO_SELECTION));
    else
        selected_->SetText(vqxw::format_string(
            vgb ? vqxw::IDS_VGB_LIST_SELECTED : vqxw::IDS_RCV_LIST_SELECTED, device->GetUnitName(s),
            static_cast<unsigned long>(s)));
}

// With no row selected the device keeps its selected unit, and only the text is written again.
void CViewReceiverUnits::OnSelectionChanged()
{
    CDeviceReceiver *device = Receiver();
    if (device == nullptr || list_ == nullptr)
        return;
    const int item = list_->GetFirstSelectedItem();
    if (item >= 0 && list_->GetItemCount() > 0)
        device->SelectUnit(uint32_t(list_->GetItemData(item)), true);
    UpdateSelectedText();
}

// The remarks take what the other columns leave (15 pixels less for the scroll bar of a long
// list), at least 60 pixels.
int CViewReceiverUnits::RemarksWidth() const
{
    // With a viewport of 1000 pixels, 6 units leave 475 and 20 units leave 460; a viewport of 500
    // would give -25 and gets 60.
    return std::max(60, list_->viewport()->width() - (units_ > 14 ? 540 : 525));
}

void CViewReceiverUnits::resizeEvent(QResizeEvent *event)
{
    CViewLoggerList::resizeEvent(event);
    LayOut(nullptr);
    // Resizing can come before InitView is done. layout_ready_ is set after list_ exists, so it
    // has to be tested first, and the count makes sure that column 3 is defined.
    if (layout_ready_ && list_->GetColumnCount() == 4)
        list_->SetColumnWidth(3, RemarksWidth());
}

void LoggersRegisterReceiverViews(vqxw::doc_template_registry &templates,
                                  std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewVQAData")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewVQAData(doc); }, area);
    // The last use of area, so it is moved here and copied above.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewVGBData")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewVGBData(doc); },
            std::move(area));
}

#include "moc_view_receiver_units.cpp"

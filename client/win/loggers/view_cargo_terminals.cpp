// The CARGO-LOGGER's terminals.
#include "loggers/view_cargo_terminals.h"

#include <QCursor>
#include <QResizeEvent>

#include <algorithm>
#include <string>

#include "common/convert.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_receiver_units.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

constexpr unsigned kCargoTerminalsForm = 3194;
// The receivers' three state images: the terminals use the second (in order) and the third
// (missing or faulty).
constexpr int kCargoTerminalImageBase = 1;

} // namespace

CViewCargoLoggerPL::CViewCargoLoggerPL(CDocDevice &document)
    : CViewLoggerList(document, kCargoTerminalsForm)
{
    viewParam = CARGO_CMD_TERMINALS;
}

CViewCargoLoggerPL::~CViewCargoLoggerPL() = default;

// Null when the device is missing or of another class. UpdateView tests this before it calls
// RemoveVanishedRows and FillTerminalRows, which use the pointer unchecked.
CDeviceCargoLogger *CViewCargoLoggerPL::Cargo() const
{
    return dynamic_cast<CDeviceCargoLogger *>(Device());
}

bool CViewCargoLoggerPL::InitView()
{
    CDeviceCargoLogger *device = Cargo();
    if (device != nullptr) {
        const QString title = QStringLiteral("%1: %2").arg(
            device->GetDisplayName(), vqxw::load_string(vqxw::IDS_CARGO_CMD_TERMINALS));
        setWindowTitle(title);
        if (Frame() != nullptr)
            Frame()->setWindowTitle(title);
    }
    list_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_VGRID | RCS_HGRID | RCS_SHOWSELALWAYS |
                                      RCS_SINGLESELECT);
    list_->setObjectName(QStringLiteral("id1700"));
    list_->setFrameShape(QFrame::StyledPanel);
    list_->setFrameShadow(QFrame::Sunken);
    list_->SetFocusSelectionColors();
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    list_->SetProperty(3, 0);
    images_ = std::make_unique<vqxw::image_list>(16, 16, "cargo_terminals");
    ReceiverAddUnitImages(*images_);
    list_->SetImageList(images_.get(), nullptr, nullptr);
    AddListColors();
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED) {
            OnSelectionChanged();
        } else if (n.code == RCN_RCLICK) {
            // The command table is rebuilt before the menu opens, not after, so that it matches
            // the terminal just clicked.
            if (CDeviceCargoLogger *d = Cargo())
                d->RebuildCommandTable(true);
            ShowDeviceMenu(QCursor::pos());
        }
        return 0;
    });
    list_->show();
    selected_ = NewTextDisplay("id3502");

    // Counted once, at opening, hidden terminals included. RemarksWidth uses the same count later;
    // without a device it stays 0.
    CDeviceCargoLogger::snapshot_t snap;
    if (device != nullptr && device->Snapshot(&snap))
        terminals_ = int(snap.terminals.size());
    // R list rows, four margins, twice the margin's height for the status line.
    const int rows = terminals_ < 15 ? terminals_ + 5 : 18;
    // Three terminals give 8 rows and so 9 row heights, 20 terminals give 18 and so 19, plus six
    // margins and the status line in both cases.
    const int height = list_->GetRowHeight() * (rows + 1) + 4 * kMargin + 2 * kMargin +
                       selected_->sizeHint().height();
    // The computed height is also the minimum, so the window can grow but not shrink below the
    // rows it opened with.
    setMinimumSize(600, height);
    resize(std::max(width(), 900), height);
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + width(),
                        Frame()->height() - Frame()->contentsRect().height() + height);
    // Set only now that the list and the status display both exist; resize events arriving earlier
    // leave the layout alone.
    layout_ready_ = true;
    // Has to precede the column definitions, because the last column's width is taken from the
    // viewport as laid out here.
    LayOutList();
    const unsigned ids[3] = {vqxw::IDS_CARGO_TERM_NAME, vqxw::IDS_CARGO_TERM_LINK,
                             vqxw::IDS_CARGO_TERM_REMARKS};
    const int widths[3] = {150, 180, 0};
    for (int i = 0; i < 3; ++i) {
        CReportModel::structSUBITEM c;
        c.title = vqxw::load_string(ids[i]).toStdString();
        c.width = i < 2 ? widths[i] : RemarksWidth();
        c.flags = HDF_LEFT | HDF_STRING;
        list_->DefineColumn(i, c);
        list_->ActivateColumn(i, i);
    }
    return true;
}

bool CViewCargoLoggerPL::UpdateView(bool)
{
    CDeviceCargoLogger *device = Cargo();
    if (device == nullptr || list_ == nullptr)
        return false;
    CDeviceCargoLogger::snapshot_t snap;
    device->Snapshot(&snap);
    // Rows are dropped only when the list revision has moved, while the cells are filled on every
    // update, since contact ages and remarks change without it.
    if (snap.list_revision != seen_revision_) {
        seen_revision_ = snap.list_revision;
        RemoveVanishedRows();
    }
    FillTerminalRows();
    UpdateStatusText();
    return false;
}

void CViewCargoLoggerPL::RemoveVanishedRows()
{
    CDeviceCargoLogger *device = Cargo();
    CDeviceCargoLogger::snapshot_t snap;
    device->Snapshot(&snap);
    // The first function tells whether a serial is still in the record, where hidden terminals
    // count as present; FillTerminalRows removes those. The second clears the device's selection
    // if it was the serial passed in.
    LoggerListDropRows(
        list_,
        [&](uint32_t serial) {
            return std::any_of(snap.terminals.begin(), snap.terminals.end(),
                               [&](const cargo_terminal_t &t) { return t.serial == serial; });
        },
        [&](uint32_t serial) {
            if (device->GetSelectedTerminal() == serial)
                device->SelectTerminal(0, false);
        });
    // Hands the device whatever row the list has selected after the removal, or 0 if there is
    // none.
    OnSelectionChanged();
}

// Brings the rows in line with one snapshot, so names, contact ages and remarks of a pass belong
// to the same record.
void CViewCargoLoggerPL::FillTerminalRows()
{
    CDeviceCargoLogger *device = Cargo();
    CDeviceCargoLogger::snapshot_t snap;
    device->Snapshot(&snap);
    const bool state_ok = device->GetState().code == DEVICE_STATE_OK;
    // Taken before the rows change, as inserting or deleting them may raise selection
    // notifications that alter it.
    const uint32_t selected = device->GetSelectedTerminal();
    bool selected_met = false;
    for (const cargo_terminal_t &t : snap.terminals) {
        if (t.serial == selected)
            selected_met = true;
        int item = RowOf(t.serial);
        // A terminal can become hidden after it was listed, so its row is removed here and not
        // merely left unfilled.
        if (t.hidden != 0) {
            if (item >= 0)
                list_->DeleteItem(item);
            continue;
        }
        const QString name = device->GetTerminalName(&t, t.serial);
        const std::string utf8 = name.toStdString();
        // The offset skips the first of the shared receiver images: a terminal image of 0 becomes
        // list image 1, and 1 becomes 2.
        const int image = kCargoTerminalImageBase + device->GetTerminalImage(&t);
        // A new terminal comes in with a negative row, so the index returned here is the one to
        // use for the cells.
        item = LoggerListShowRow(list_, item, t.serial, utf8, image);
        list_->SetItemColor(item, 0, -1, -1);
        // The order of the cases is their priority. A device that is not working greys every
        // contact cell, even for unsupported terminals, and unsupported software comes before the
        // contact test, so its remark shows with or without contact.
        if (!state_ok) {
            SetCell(item, 1, QString(), -1, LOGGER_LIST_GREY);
            SetCell(item, 2, QString(), -1, -1);
        } else if (device->IsTerminalUnsupported(&t)) {
            QString remarks;
            device->GetTerminalRemarks(&t, &remarks, nullptr);
            SetCell(item, 1, QString(), -1, -1);
            SetCell(item, 2, OneLine(remarks), LOGGER_LIST_WHITE, LOGGER_LIST_RED);
        } else if (t.contact_valid != 0) {
            // The age is counted from the snapshot's own time, not from the computer's clock.
            SetCell(item, 1, CargoContactAge(snap.now, t), -1, -1);
            QString remarks;
            bool error = false;
            const int n = device->GetTerminalRemarks(&t, &remarks, &error);
            // Two remarks read "2 szt: " followed by their text; a count below 1 shows the fixed
            // text for none. The error flag alone decides the colour.
            const QString shown = n < 1 ? vqxw::load_string(vqxw::IDS_CARGO_TERM_NONE)
                                        : QStringLiteral("%1 szt: %2").arg(n).arg(OneLine(remarks));
            if (error)
                SetCell(item, 2, shown, LOGGER_LIST_BLACK, LOGGER_LIST_ORANGE);
            else
                SetCell(item, 2, shown, -1, -1);
        } else {
            SetCell(item, 1, QString(), -1, LOGGER_LIST_GREY);
            SetCell(item, 2, QString(), -1, -1);
        }
    }
    FinishRows(selected_met);
}

void CViewCargoLoggerPL::OnSelectionChanged()
{
    CDeviceCargoLogger *device = Cargo();
    if (device == nullptr || list_ == nullptr)
        return;
    const int item = list_->GetFirstSelectedItem();
    // No selected row means serial 0, which StatusText treats as no selection. Unlike the
    // shipments view, this also clears the device's selection while rows exist.
    const uint32_t serial =
        item >= 0 && list_->GetItemCount() > 0 ? uint32_t(list_->GetItemData(item)) : 0;
    device->SelectTerminal(serial, true);
    // Follows SelectTerminal because the text is built from the device's selection, not from the
    // list.
    UpdateStatusText();
}

QString CViewCargoLoggerPL::StatusText() const
{
    CDeviceCargoLogger *device = Cargo();
    const uint32_t s = device != nullptr ? device->GetSelectedTerminal() : 0;
    if (s == 0)
        return vqxw::load_string(vqxw::IDS_CARGO_TERM_NO_SELECTION);
    return vqxw::format_string(vqxw::IDS_CARGO_TERM_SELECTED, device->GetTerminalName(nullptr, s),
                               static_cast<unsigned long>(s));
}

void CViewCargoLoggerPL::UpdateStatusText()
{
    // The list's notification handler is installed before this display is created, so a call
    // during InitView can find it null.
    if (selected_ != nullptr)
        selected_->SetText(StatusText());
}

// The remarks take what the other columns leave (15 pixels less for the scroll bar of a long
// list), at least 60 pixels.
int CViewCargoLoggerPL::RemarksWidth() const
{
    // The two fixed columns take 150 + 180 = 330 pixels, and 375 keeps another 45 free. A viewport
    // 880 wide gives 505, or 490 with more than 14 terminals; below 435 or 450 the minimum of 60
    // applies.
    return std::max(60, list_->viewport()->width() - (terminals_ > 14 ? 390 : 375));
}

void CViewCargoLoggerPL::LayOutList()
{
    if (!layout_ready_)
        return;
    const int m = kMargin;
    const int line = selected_->sizeHint().height();
    // The height comes down to the view's height less three margins and the status line: one
    // margin above the list, one between the two and one at the bottom. Negative results are cut
    // to 0.
    list_->setGeometry(m, m, std::max(0, width() - 2 * m),
                       std::max(0, height() - 3 * m - 2 * m - line + 2 * m));
    selected_->setGeometry(m, height() - m - line, std::max(0, width() - 2 * m), line);
}

void CViewCargoLoggerPL::resizeEvent(QResizeEvent *event)
{
    CViewLoggerList::resizeEvent(event);
    LayOutList();
    // Done after the layout, since the width depends on the viewport's new size, and only when all
    // three columns are defined.
    if (layout_ready_ && list_->GetColumnCount() == 3)
        list_->SetColumnWidth(2, RemarksWidth());
}

void LoggersRegisterCargoTerminalsView(vqxw::doc_template_registry &templates,
                                       std::function<QMdiArea *()> area)
{
    // If no template has this name, the call has no effect. The view made by the factory belongs
    // to whoever calls it.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewCargoLoggerPL")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewCargoLoggerPL(doc); },
            std::move(area));
}

#include "moc_view_cargo_terminals.cpp"

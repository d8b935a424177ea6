// The long-range radio network's data view (view_zt516lr_data.h).
#include "loggers/view_zt516lr_data.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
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
#include "loggers/view_zt516_data.h"
#include "loggers/zt516lr_device.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/strings.h"

// Shows the loggers of a radio network as report rows in ascending address order. InitView runs
// first: it stores the device pointer, registers the colours and defines the columns. UpdateView
// then refreshes the footer, refills the rows when the data revision or the address being read has
// changed, and shows the progress line. The chosen logger is kept in the device: a click writes it
// there, and SyncSelection brings the report's highlight into line with it. Code that walks the
// logger list does so between the device's Lock and Unlock.
unsigned Zt516LRSignalText(int16_t a, int16_t b, bool *warning)
{
    return RadioSignalText(a, b, -79, warning);
}

// Builds the controls only; the label texts set here stand until UpdateSelectionText and
// UpdateFooter replace them. The widgets are children of the view, so Qt deletes them with it,
// which is why plain pointers are kept.
CViewZT516LRData::CViewZT516LRData(CDocDevice &document) : CViewDeviceData(document, 932)
{
    viewParam = ZT516LR_CMD_DATA;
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
    // The notification's subItem is passed on as the column. A double click does the same as a
    // single one, and a right click also opens the menu at the cursor.
    report_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK || n.code == RCN_DBLCLICK)
            OnItemClick(n.item, n.subItem);
        else if (n.code == RCN_RCLICK)
            OnItemRightClick(n.item, n.subItem, QCursor::pos());
        return 0;
    });
    // The list takes no keyboard input.
    report_->installEventFilter(this);
}

CViewZT516LRData::~CViewZT516LRData() = default;

// Returning true swallows the key events, so arrow keys cannot move the report's highlight away
// from the logger selected in the device. A resize is only observed: the base class's answer is
// returned, so the report still gets the event.
bool CViewZT516LRData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == report_ && (event->type() == QEvent::KeyPress ||
                               event->type() == QEvent::KeyRelease))
        return true;
    if (watched == report_ && event->type() == QEvent::Resize) {
        const bool handled = CViewDeviceData::eventFilter(watched, event);
        FitRemarksColumn();
        return handled;
    }
    return CViewDeviceData::eventFilter(watched, event);
}

// Before InitView, or with a device of another class, the answer is 0. A missing record and an
// empty list both fall back to the configured number, asked for after the lock is released.
int CViewZT516LRData::RowsKnownInAdvance() const
{
    if (device_lr_ == nullptr)
        return 0;
    device_lr_->Lock();
    const vqxc_zt529_data_t *data = device_lr_->Record();
    const int count = data != nullptr ? static_cast<int>(list_count(&data->loggers)) : 0;
    device_lr_->Unlock();
    return count > 0 ? count : device_lr_->CountConfiguredLoggers();
}

bool CViewZT516LRData::InitView()
{
    // The cast gives null for a device of another class; RowsKnownInAdvance, UpdateView,
    // UpdateSelectionText and OnItemClick test for that and return early.
    device_lr_ = dynamic_cast<CDeviceZT516LR *>(Device());
    report_->SetItemHeight(report_->GetRowHeight() + 2);
    report_->SetProperty(3, reinterpret_cast<intptr_t>(""));
    report_->SetImageList(&Zt516RowImages(false), nullptr, &Zt516RowImages(true));
    // FillRows picks these by position through its own enum, so both orders must agree: ORANGE is
    // 4 there and has to stay the fifth entry here.
    const QRgb colours[] = {qRgb(255, 0, 0),     qRgb(255, 255, 255), qRgb(0, 128, 255),
                            qRgb(255, 255, 128), qRgb(255, 165, 0),   qRgb(0, 0, 0)};
    for (int i = 0; i < 6; ++i)
        report_->InsertColor(i, colours[i]);
    // Must come before the size calculation below, which adds up the column widths set here.
    DefineColumns();
    UpdateSelectionText();
    // Room for the known rows and three more, 18 rows for a larger network.
    const int known = RowsKnownInAdvance();
    // With 10 known loggers there is room for 13 rows, with 14 for 17; from 15 on it stays at 18
    // and the list has to scroll.
    const int rows = known > 14 ? 18 : known + 3;
    int columns = 0;
    for (int c = 0; c < ZT516LR_COL_COUNT; ++c)
        columns += report_->GetColumnWidth(c);
    // One row height is added to the rows counted, and the width never falls below 640. sizeHint
    // returns this value; updateGeometry makes the layout ask for it again.
    preferred_ = QSize(std::max(columns + 120, 640),
                       report_->GetRowHeight() * (rows + 1) + refresh_all_->sizeHint().height() + 40);
    updateGeometry();
    return false;
}

// A default QSize is invalid, so the base class's hint is used until InitView has worked out the
// size.
QSize CViewZT516LRData::sizeHint() const
{
    return preferred_.isValid() ? preferred_ : CViewDeviceData::sizeHint();
}

void CViewZT516LRData::DefineColumns()
{
    report_->DeleteAllItems();
    report_->DeleteAllColumns();
    // Entry c describes column id c, so the entries must follow the order of the ZT516LR_COL_
    // constants.
    const struct {
        unsigned caption;
        int width;
    } columns[ZT516LR_COL_COUNT] = {
        {vqxw::IDS_ZT516LR_COL_NAME, 150},    {vqxw::IDS_ZT516_COL_ADDRESS, 80},
        {vqxw::IDS_ZT516LR_COL_T, 45},        {vqxw::IDS_ZT516LR_COL_RH, 45},
        {vqxw::IDS_ZT516LR_COL_LOGGING, 100}, {vqxw::IDS_ZT516LR_COL_QUALITY, 48},
        {vqxw::IDS_ZT516LR_COL_SIGNAL, 82},   {vqxw::IDS_ZT516LR_COL_REMARKS, 60},
    };
    // The widths are those of the classic 8-point list font, in which the longest signal text
    // takes 70 pixels; they grow with the font actually used.
    const double scale =
        std::max(1.0, report_->fontMetrics().horizontalAdvance(
                          vqxw::load_string(vqxw::IDS_ZT516_SIGNAL_VERY_WEAK)) /
                          70.0);
    // The limit of 14 is the one InitView uses for the row count; above it the remarks column
    // gives up 15 pixels more.
    remarks_margin_ = RowsKnownInAdvance() > 14 ? 610 : 595;
    for (int c = 0; c < ZT516LR_COL_COUNT; ++c) {
        CReportModel::structSUBITEM s;
        // The remarks column starts at its minimum, unscaled, because FitRemarksColumn sets its
        // real width at the end.
        s.width = c == ZT516LR_COL_REMARKS ? 60 : static_cast<int>(columns[c].width * scale);
        s.title = vqxw::load_string(columns[c].caption).toStdString();
        report_->DefineColumn(c, s);
        report_->ActivateColumn(c, c);
    }
    // The rows were deleted above, so the saved revision is made stale to have the next UpdateView
    // fill them again.
    saved_revision_ = -1;
    FitRemarksColumn();
}

void CViewZT516LRData::FitRemarksColumn()
{
    // The report can be resized before DefineColumns has run; there is no column to fit then.
    if (!report_->IsColumnActive(ZT516LR_COL_REMARKS))
        return;
    // The others' room as the widths of the classic font give it, grown with the font used.
    int others = 0;
    // Counts the columns before the remarks, so the remarks must stay the last column.
    for (int c = 0; c < ZT516LR_COL_REMARKS; ++c)
        others += report_->GetColumnWidth(c);
    // 550 is the sum of the other columns' unscaled widths. At scale 1 the margin is therefore
    // remarks_margin_ itself: 595 in a report 800 wide leaves 205 for the remarks. At scale 1.5
    // the others take 824, the margin is 869, and a report 900 wide would leave 31, so the minimum
    // of 60 applies.
    const int margin = others + remarks_margin_ - 550;
    report_->SetColumnWidth(ZT516LR_COL_REMARKS,
                            std::max(60, report_->contentsRect().width() - margin));
}

// The address is the item data FillRows stored with the row. Callers take 0 as "no logger", so an
// index out of range needs no check of its own.
int CViewZT516LRData::ItemAddress(int item) const
{
    return item >= 0 && item < report_->GetItemCount() ? static_cast<int>(report_->GetItemData(item))
                                                       : 0;
}

int CViewZT516LRData::FindRow(int address) const
{
    for (int i = 0; i < report_->GetItemCount(); ++i)
        if (ItemAddress(i) == address)
            return i;
    return -1;
}

// Returns true only when a progress line was shown. Without a record the revision counts as 0,
// which still differs from the stale mark -1.
bool CViewZT516LRData::UpdateView(bool device_ok)
{
    if (device_lr_ == nullptr)
        return false;
    const vqxc_zt529_data_t *data = device_lr_->Record();
    const uint16_t progress = data != nullptr ? data->progress : VQXC_RADIO_PROGRESS_NONE;
    const int reading = data != nullptr ? data->reading_address : 0;
    const int64_t revision = data != nullptr ? int64_t(data->data_revision) : 0;
    UpdateFooter();
    // While the device is not OK the rows are refilled on every call, and the stale revision
    // forces one more fill as soon as it is OK again.
    if (!device_ok) {
        FillRows();
        saved_revision_ = -1;
        return false;
    }
    // Done on every call, since the selected address can change in the device without new logger
    // data.
    SyncSelection();
    if (revision != saved_revision_ || reading != saved_reading_) {
        FillRows();
        saved_revision_ = revision;
        saved_reading_ = reading;
        // Needed a second time because the fill may just have inserted the selected logger's row,
        // which the first call could not find.
        SyncSelection();
    }
    QString line;
    if (!RadioProgressLine(progress, &progress_shown_, &line))
        return false;
    ShowProgress(line);
    return true;
}

void CViewZT516LRData::ShowProgress(const QString &text)
{
    if (Frame() != nullptr)
        Frame()->SetStatusLine(text, false);
}

// Updates rows in place: a logger is matched to its row by address, and only an unknown address
// gets a new row. The lock is held over the whole loop because l points into the record; leave the
// loop body with continue, not return, or the Unlock at the end is missed.
void CViewZT516LRData::FillRows()
{
    enum { RED, WHITE, BLUE, YELLOW, ORANGE, BLACK };
    const bool device_ok = device_lr_->GetState().code == DEVICE_STATE_OK;
    const char sep = FormatDecimalSeparator();
    device_lr_->Lock();
    const vqxc_zt529_data_t *data = device_lr_->Record();
    for (list_node_t *n = data != nullptr ? list_first(&data->loggers) : nullptr; n != nullptr;
         n = list_node_next(&data->loggers, n)) {
        const uint8_t *l =
            static_cast<const vqxc_zt529_logger_t *>(list_node_data(&data->loggers, n))->bytes;
        const int address = Zt516LRU16(l, ZT529_L_ADDRESS);
        const int logger_state = Zt516LRI16(l, ZT529_L_STATE);
        const std::string name = device_lr_->GetLoggerName(l).toStdString();
        const int image = device_lr_->GetLoggerImage(l);
        int item = FindRow(address);
        if (item >= 0) {
            report_->SetItemText(item, ZT516LR_COL_NAME, name);
            report_->SetItemImage(item, ZT516LR_COL_NAME, image);
        } else {
            const int count = report_->GetItemCount();
            // Keeps the address order: with rows 3, 7 and 12, address 9 goes in before index 2. If
            // no higher address exists, the row is appended.
            int before = count;
            for (int i = 0; i < count; ++i)
                if (ItemAddress(i) > address) {
                    before = i;
                    break;
                }
            item = report_->InsertItem(before, name.c_str(), image);
            report_->SetItemData(item, address);
        }
        // Rows are reused, so an ordinary value also passes -1 for both colours, replacing a red
        // or orange left by an earlier fill. With colour false the cell's colours are not touched.
        const auto cell = [&](int column, const QString &value, int text_colour = -1,
                              int back_colour = -1, bool colour = true) {
            report_->SetItemText(item, column, value.toStdString());
            if (colour)
                report_->SetItemColor(item, column, text_colour, back_colour);
        };
        const auto alert = [&](int column, const QString &value, bool on) {
            cell(column, value, on ? WHITE : -1, on ? RED : -1);
        };
        const bool broken = device_lr_->IsRouteBroken(l);
        cell(ZT516LR_COL_ADDRESS, device_lr_->FormatRoute(l), broken ? BLACK : -1,
             broken ? ORANGE : -1);
        QString remarks;
        const int remark_count = device_lr_->FormatLoggerRemarks(l, &remarks);
        // The remarks must fit on one line of the cell: "A\r\nB" becomes "A B".
        remarks.replace(QLatin1Char('\n'), QLatin1Char(' '));
        remarks.remove(QLatin1Char('\r'));
        const auto remarks_cell = [&] {
            alert(ZT516LR_COL_REMARKS,
                  remark_count == 0 ? vqxw::load_string(vqxw::IDS_ZT516LR_NO_REMARKS)
                                    : QStringLiteral("%1: %2").arg(remark_count).arg(remarks),
                  remark_count != 0);
        };
        // Must precede the next test, which would blank this row because 3 is not 1. If the device
        // itself is not OK, a logger in state 3 is blanked like the others.
        if (device_ok && logger_state == 3) {
            // Its last values stay; the remarks tell why nothing new comes.
            remarks_cell();
            continue;
        }
        if (!device_ok || logger_state != 1) {
            // Starts at the temperature, so the name and the route written above remain visible;
            // the default colours also remove old alarms.
            for (int c = ZT516LR_COL_T; c < ZT516LR_COL_COUNT; ++c)
                cell(c, QString());
            continue;
        }
        // The value is in tenths: -15 is shown as -1.5 with the local decimal separator.
        alert(ZT516LR_COL_T, Zt516Decimal(Zt516LRI16(l, ZT529_L_TEMPERATURE), 1, sep),
              l[ZT516LR_L_T_ERROR] != 0);
        // Both conditions must hold, otherwise the cell stays empty and its error flag raises no
        // alarm.
        const bool humidity = l[ZT529_L_PROBE] == 0 && l[ZT529_L_HAS_HUMIDITY] != 0;
        alert(ZT516LR_COL_RH,
              humidity ? Zt516Decimal(Zt516LRU16(l, ZT529_L_HUMIDITY), 1, sep) : QString(),
              humidity && l[ZT516LR_L_RH_ERROR] != 0);
        QString logging;
        // A fault takes precedence over the logging flag. The memory figure is added in all three
        // cases unless the EMPTY byte is set: 125 adds "12.5 %" in brackets, with the local
        // separator.
        if (l[ZT516LR_L_EEPROM_ERROR] != 0 || l[ZT516LR_L_LOG_ERROR] != 0)
            logging = vqxw::load_string(vqxw::IDS_ZT516LR_LOG_FAULT);
        else if (l[ZT516LR_L_LOG_ON] != 0)
            logging = vqxw::format_string(vqxw::IDS_ZT516LR_LOG_MINUTES, unsigned(l[ZT529_L_INTERVAL]));
        else
            logging = vqxw::load_string(vqxw::IDS_ZT516LR_LOG_OFF);
        if (l[ZT516LR_L_EMPTY] == 0)
            logging += QStringLiteral(" (") + Zt516Decimal(Zt516LRI16(l, ZT529_L_MEMORY), 1, sep) +
                       QStringLiteral(" %)");
        cell(ZT516LR_COL_LOGGING, logging, -1, -1, false);
        const uint16_t link = Zt516LRU16(l, ZT529_L_LINK);
        // 0xFFFF means no value and is tested first, since it would otherwise read as 6553.5 %.
        // The rest are tenths of a percent: 799 shows 79.9 % in black on orange, 800 shows 80.0 %
        // uncoloured.
        if (link == 0xFFFF)
            cell(ZT516LR_COL_QUALITY, QStringLiteral("---"));
        else
            cell(ZT516LR_COL_QUALITY, Zt516Decimal(link, 1, sep) + QLatin1Char('%'),
                 link < 800 ? BLACK : -1, link < 800 ? ORANGE : -1);
        bool weak = false;
        const unsigned signal = Zt516LRSignalText(Zt516LRI16(l, ZT529_L_SIGNAL),
                                                  Zt516LRI16(l, ZT529_L_BASE_SIGNAL), &weak);
        cell(ZT516LR_COL_SIGNAL, vqxw::load_string(signal), weak ? BLACK : -1, weak ? ORANGE : -1);
        remarks_cell();
    }
    device_lr_->Unlock();
}

// Changes only the report, never the device. With 7 selected in the device and the row of 3
// highlighted, the highlight is cleared and moved to 7. If 7 has no row yet, nothing is
// highlighted until a later fill adds it. A matching row is left alone, and address 0 clears any
// highlight.
void CViewZT516LRData::SyncSelection()
{
    if (report_->GetItemCount() > 0) {
        const int selected = device_lr_->GetSelectedAddress();
        const int row = report_->GetFirstSelectedItem();
        bool search = true;
        if (row >= 0) {
            if (selected == 0) {
                report_->ClearSelection();
                search = false;
            } else if (ItemAddress(row) == selected) {
                search = false;
            } else {
                report_->ClearSelection();
            }
        } else if (selected == 0) {
            search = false;
        }
        if (search)
            if (const int i = FindRow(selected); i >= 0) {
                report_->SelectItem(i, false);
                report_->SetFocusedRow(report_->GetRowFromItem(i));
            }
    }
    UpdateSelectionText();
}

void CViewZT516LRData::UpdateSelectionText()
{
    if (device_lr_ == nullptr)
        return;
    const int selected = device_lr_->GetSelectedAddress();
    if (selected == 0) {
        selection_->setText(vqxw::load_string(vqxw::IDS_ZT516LR_NONE_SELECTED));
        return;
    }
    // The state is copied while the lock is held, and the text is built after its release. A
    // logger that is not found counts as state 0.
    device_lr_->Lock();
    const uint8_t *l = device_lr_->FindLogger(0);
    const int state = l != nullptr ? Zt516LRI16(l, ZT529_L_STATE) : 0;
    device_lr_->Unlock();
    selection_->setText(RadioSelectionText(vqxw::IDS_ZT516LR_SELECTED, selected, state));
}

// Copies the values under the lock and lets RadioFooter work on the copies after its release. They
// stay 0 if the device is not OK or has no record.
void CViewZT516LRData::UpdateFooter()
{
    const CDeviceState state = device_lr_->GetState();
    int seconds = 0;
    uint32_t period = 0;
    int reading = 0, awaited = 0;
    if (state.code == DEVICE_STATE_OK) {
        device_lr_->Lock();
        if (const vqxc_zt529_data_t *data = device_lr_->Record()) {
            seconds = data->next_check_s;
            period = data->check_period_s;
            reading = data->reading_address;
            awaited = data->awaited_id;
        }
        device_lr_->Unlock();
    }
    const radio_footer_t footer =
        RadioFooter(state, seconds, period, reading, awaited, Site(), device_lr_);
    footer_->setText(footer.text);
    // This also sets the button again after OnRefreshAll has disabled it, at the next UpdateView.
    refresh_all_->setEnabled(footer.refresh_all);
}

void CViewZT516LRData::OnItemClick(int item, int column)
{
    if (device_lr_ == nullptr)
        return;
    // A click beside the rows or columns selects nothing; the report's highlight is put back to
    // the device's logger in case the click changed it.
    if (item < 0 || column < 0) {
        SyncSelection();
        return;
    }
    const int address = ItemAddress(item);
    if (address == 0)
        return;
    device_lr_->SelectLogger(static_cast<uint16_t>(address));
    UpdateSelectionText();
}

// Selects first, so that the menu opens with the clicked logger as the current one. Beside the
// rows the menu still opens, with the earlier selection kept.
void CViewZT516LRData::OnItemRightClick(int item, int column, const QPoint &global)
{
    OnItemClick(item, column);
    ShowContextMenu(global);
}

void CViewZT516LRData::ShowContextMenu(const QPoint &global) { ShowDeviceMenu(global); }

// The button is disabled before the request so that it cannot be pressed twice. It comes back at
// once if the request is refused, otherwise when UpdateFooter next allows it.
void CViewZT516LRData::OnRefreshAll()
{
    refresh_all_->setEnabled(false);
    if (!device_lr_->RefreshLoggerList())
        refresh_all_->setEnabled(true);
}

void CViewZT516LRData::OnRefreshSelected() { device_lr_->RefreshSelectedLogger(); }

intptr_t CViewZT516LRData::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    // The base class handles the message first and its answer is returned; the column widths are
    // then added to the profile passed in lparam. A null lparam skips only the widths.
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        const intptr_t answer = CViewDeviceData::on_message(msg, wparam, lparam);
        if (lparam != 0)
            SaveReportColumnWidths(*report_, *reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return answer;
    }
    // Answered here without the base class; a null lparam leaves the widths as they are.
    if (msg == vqxw::WM_RESTORE_VIEW_STATE) {
        if (lparam != 0)
            RestoreReportColumnWidths(*report_,
                                      *reinterpret_cast<const CProfileView::ProfileWnd *>(lparam));
        return 0;
    }
    return CViewDeviceData::on_message(msg, wparam, lparam);
}

// The template is looked up by class name; if the registry has none, nothing is set.
void LoggersRegisterZT516LRDataView(vqxw::doc_template_registry &templates)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT516LRData")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516LRData(doc); });
}

#include "moc_view_zt516lr_data.cpp"

// One VOYAGE-LOGGER-B unit's window.
#include "loggers/view_vgb_single.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_string_ids.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_status.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/strings.h"

namespace {

// Builds and refreshes the window of one receiver unit. InitView takes the unit number from the
// device's selection, creates the cells and the probe table, and lets LayOut and DefineColumns
// arrange them. UpdateView then copies the unit's record on each refresh, fills the cells and
// passes the bytes to FillRows. The humidity flag decides the column set, so it has to be settled
// before DefineColumns and FillRows run. A restored window gets its unit through on_message, and
// OpenSingleView brings an already open window of the same unit forward before it opens another.
constexpr unsigned kVgbSingleForm = 3154;
constexpr int kVgbSingleMargin = 8;
constexpr int kVgbSingleLabelWidth = 110;
constexpr int kVgbSingleProbes = 30;
constexpr uint8_t kVgbSingleDoor = 10;

// Indexes under which InitView stores the colours in the table. FillRows passes them to
// SetItemColor, with -1 for a cell that has no alarm.
enum : int { kVsRed = 0, kVsWhite = 1, kVsOrange = 2, kVsBlack = 3, kVsGrey = 4 };

struct vs_cell_row_t {
    int id;
    const char *label;
};
// The order must follow cell_t, because InitView builds cells_[i] from entry i and UpdateView
// addresses the cells by enumerator: kSerial is 5, and entry 5 is id 1016.
const vs_cell_row_t kVsCells[CViewVGBSingleData::kCells] = {
    {1861, "Nazwa:"},     {1862, "Samochód:"},      {1863, "Trasa:"},     {3548, "Połączenie:"},
    {3549, "Czas"},       {1016, "Numer seryjny:"}, {3550, "Odległość:"},
};

// The probe's name: its own when the names were read, else "Rejestrator <k + 1>".
QString vs_probe_name(const receiver_unit &u, int k)
{
    // A name that was read but is empty falls back to the numbered one too. k counts from 0, so
    // the first probe is shown as number 1.
    const QString own = u.names_valid() ? u.probe_name(k) : QString();
    return !own.isEmpty() ? own
                          : QStringLiteral("%1 %2").arg(vqxw::load_string(vqxw::IDS_VGB_PROBE)).arg(k + 1);
}

// Probe k owns two channels, 2k for temperature and 2k + 1 for humidity, so probe 4 has channels 8
// and 9 and the 30 probes cover 0 to 59. One channel with a kind is enough for the probe to get a
// row.
bool vs_probe(const receiver_unit &u, int k) { return u.kind(2 * k) != 0 || u.kind(2 * k + 1) != 0; }

// One probe with a humidity channel gives the whole table its humidity columns, as the columns are
// common to all rows.
bool vs_humidity(const receiver_unit &u)
{
    for (int k = 0; k < kVgbSingleProbes; ++k)
        if (u.kind(2 * k + 1) != 0)
            return true;
    return false;
}

// A channel's value (what 0), low (1) or high (2) threshold; "" above channel 59 or without a
// kind.
QString vs_channel_text(const receiver_unit &u, int c, int what)
{
    // The range is tested before kind(c), so an index above 59 is not looked up in the record.
    if (c > 59 || u.kind(c) == 0)
        return {};
    // An error hides just the measured value; the thresholds are settings and are still shown.
    if (what == 0 && u.error(c))
        return QStringLiteral("-");
    const int16_t raw = what == 0 ? u.value(c) : what == 1 ? u.low_threshold(c) : u.high_threshold(c);
    return ReceiverKindValue(u.kind(c), raw);
}

} // namespace

int VgbSingleNameWidth(int client_width, int scroll_bar_width, bool humidity)
{
    // 212 is the sum of the three humidity columns (52 + 80 + 80). A client width of 700 with a 17
    // wide scroll bar gives 284 with humidity and 496 without. A result above 2000 falls to 100 as
    // well, it is not cut to 2000.
    const int width = client_width - scroll_bar_width - 399 + (humidity ? 0 : 212);
    return width < 100 || width > 2000 ? 100 : width;
}

CViewVGBSingleData::CViewVGBSingleData(CDocDevice &document)
    : CViewDeviceData(document, kVgbSingleForm)
{
    viewParam = VGB_CMD_SINGLE;
}

CViewVGBSingleData::~CViewVGBSingleData() = default;

CDeviceReceiver *CViewVGBSingleData::Receiver() const
{
    // Null when there is no device or it is of another class; InitView and UpdateView test for
    // that.
    return dynamic_cast<CDeviceReceiver *>(Device());
}

bool CViewVGBSingleData::InitView()
{
    CDeviceReceiver *device = Receiver();
    // The unit is fixed here, so a later change of the device's selection does not move an open
    // window to another unit.
    if (device != nullptr)
        unit_ = device->GetSelectedUnit();
    for (int i = 0; i < kCells; ++i) {
        labels_[i] = new QLabel(QString::fromUtf8(kVsCells[i].label), this);
        labels_[i]->show();
        cells_[i] = new CStaticTextDisplay(this);
        cells_[i]->setObjectName(QStringLiteral("id%1").arg(kVsCells[i].id));
        cells_[i]->SetBold(false);
        cells_[i]->show();
    }
    cells_[kSerial]->SetDefaultColors();
    // labels_ has one slot more than cells_, and index kCells holds the caption of the remarks.
    labels_[kCells] = new QLabel(QStringLiteral("Uwagi:"), this);
    labels_[kCells]->show();
    remarks_ = new QPlainTextEdit(this);
    remarks_->setObjectName(QStringLiteral("id3553"));
    remarks_->setReadOnly(true);
    remarks_->show();
    table_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_VGRID | RCS_HGRID | RCS_SHOWSELALWAYS |
                                       RCS_SINGLESELECT);
    table_->setObjectName(QStringLiteral("id1700"));
    table_->setFrameShape(QFrame::StyledPanel);
    table_->setFrameShadow(QFrame::Sunken);
    table_->SetItemHeight(table_->GetRowHeight() + 2);
    table_->SetProperty(3, 0);
    table_->InsertColor(kVsRed, qRgb(255, 0, 0));
    table_->InsertColor(kVsWhite, qRgb(255, 255, 255));
    table_->InsertColor(kVsOrange, qRgb(255, 165, 0));
    table_->InsertColor(kVsBlack, qRgb(0, 0, 0));
    table_->InsertColor(kVsGrey, qRgb(212, 212, 212));
    table_->show();
    // The first column set should already fit the unit. If no record can be copied, humidity_
    // keeps its initial true and all seven columns appear.
    std::vector<uint8_t> copy;
    if (device != nullptr && device->CopyUnit(unit_, &copy))
        humidity_ = vs_humidity(receiver_unit(device->Model(), copy.data()));
    // The form is 413 x 398 dialog units; the window does not shrink below its cells and a
    // few rows of the table.
    setMinimumSize(600, 520);
    resize(std::max(width(), 700), std::max(height(), 600));
    // Frame width less contents width is the border, to which the view's own size is added: a
    // frame of 720 with contents of 704 and a view of 700 becomes 716. A maximized frame keeps its
    // size.
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + width(),
                        Frame()->height() - Frame()->contentsRect().height() + height());
    // Set once all controls exist and before the call, since LayOut returns at once while it is
    // false. The layout precedes DefineColumns because the name column is sized from the table's
    // viewport.
    laid_out_ = true;
    LayOut();
    DefineColumns();
    return false;
}

void CViewVGBSingleData::DefineColumns()
{
    // The rows go together with the columns, so the table stays empty until FillRows runs again.
    table_->DeleteAllItems();
    table_->DeleteAllColumns();
    struct column_t {
        unsigned title;
        int width;
        bool humidity;
    };
    const column_t columns[7] = {
        {vqxw::IDS_VGB_LIST_NAME, 0, false},       {vqxw::IDS_VGBSD_T, 52, false},
        {vqxw::IDS_VGBSD_T_LOW, 65, false},        {vqxw::IDS_VGBSD_T_HIGH, 65, false},
        {vqxw::IDS_VGBSD_RH, 52, true},            {vqxw::IDS_VGBSD_RH_LOW, 80, true},
        {vqxw::IDS_VGBSD_RH_HIGH, 80, true},
    };
    const int scroll = table_->verticalScrollBar() != nullptr ? table_->verticalScrollBar()->sizeHint().width() : 0;
    // Counts the columns really defined, so skipped ones leave no gap. The humidity columns come
    // last, which keeps name and temperature at 0 to 3 in both sets.
    int at = 0;
    for (int i = 0; i < 7; ++i) {
        if (columns[i].humidity && !humidity_)
            continue;
        CReportModel::structSUBITEM c;
        c.title = vqxw::load_string(columns[i].title).toStdString();
        // The name column's 0 in the list above is a placeholder; its width is worked out from the
        // space left.
        c.width = i == 0 ? VgbSingleNameWidth(table_->viewport()->width(), scroll, humidity_)
                         : columns[i].width;
        c.flags = HDF_LEFT | HDF_STRING;
        table_->DefineColumn(at, c);
        table_->ActivateColumn(at, at);
        ++at;
    }
}

void CViewVGBSingleData::FillRows(const uint8_t *bytes, bool ok)
{
    // Not tested for null here: UpdateView, the caller, has already returned if there is no
    // receiver.
    CDeviceReceiver *device = Receiver();
    const receiver_unit u(device->Model(), bytes);
    const bool empty = !ok || !u.has_data() || ReceiverUnsupportedFirmware(u, ok);
    const int columns = humidity_ ? 7 : 4;
    // Counts the probes present, not k: with probes 0 and 2 alone, probe 2 goes to row 1. Existing
    // rows are overwritten in place and new ones inserted just when the table runs short.
    int row = 0;
    for (int k = 0; k < kVgbSingleProbes; ++k) {
        if (!vs_probe(u, k))
            continue;
        const std::string name = vs_probe_name(u, k).toStdString();
        if (row < table_->GetItemCount()) {
            table_->SetItemText(row, 0, name);
        } else {
            const int item = table_->InsertItem(row, name.c_str(), -1);
            table_->SetItemData(item, k);
        }
        if (empty) {
            // Starts at column 0, so the name set above is blanked too. The row itself stays, and
            // its colours are reset so that no old alarm remains visible.
            for (int c = 0; c < columns; ++c) {
                table_->SetItemText(row, c, std::string());
                table_->SetItemColor(row, c, -1, -1);
            }
            ++row;
            continue;
        }
        for (int pair = 0; pair < (humidity_ ? 2 : 1); ++pair) {
            // For the high humidity threshold of probe 3, pair is 1 and what is 2, which gives
            // channel 7 and column 6.
            const int c = 2 * k + pair;
            for (int what = 0; what < 3; ++what) {
                const int column = 1 + 3 * pair + what;
                table_->SetItemText(row, column, vs_channel_text(u, c, what).toStdString());
                // Only the threshold that was crossed is coloured, not the value. Passing -1
                // otherwise takes away the colour of an alarm that has ended.
                const bool alarm = (what == 1 && u.low_alarm(c)) || (what == 2 && u.high_alarm(c));
                table_->SetItemColor(row, column, alarm ? kVsWhite : -1, alarm ? kVsRed : -1);
            }
        }
        ++row;
    }
    // Rows of probes the unit no longer has.
    while (table_->GetItemCount() > row)
        table_->DeleteItem(table_->GetItemCount() - 1);
    table_->viewport()->update();
}

bool CViewVGBSingleData::UpdateView(bool ok)
{
    CDeviceReceiver *device = Receiver();
    if (device == nullptr || table_ == nullptr)
        return false;
    std::vector<uint8_t> copy;
    const bool found = device->CopyUnit(unit_, &copy);
    const receiver_unit u(device->Model(), copy.data());
    // The cells are enabled only for a unit with data on a working device; the distance also needs
    // a valid position and a value other than 0.
    const bool shown = ok && found && u.has_data();
    for (int i = 0; i < kCells; ++i)
        cells_[i]->SetEnabled(shown && (i != kDistance || (u.gps_valid() && u.distance() != 0)), false);
    remarks_->setEnabled(shown);
    // A new configuration may add or remove humidity channels. The columns are rebuilt before
    // FillRows, which picks 7 or 4 columns by the same flag.
    if (u.config_version() != seen_config_) {
        seen_config_ = u.config_version();
        humidity_ = vs_humidity(u);
        DefineColumns();
    }
    if (found)
        FillRows(copy.data(), ok);
    if (found && u.has_data()) {
        CDeviceReceiver::snapshot_t snap;
        device->Snapshot(&snap);
        cells_[kName]->SetText(ReceiverUnitName(u));
        cells_[kCar]->SetText(u.car());
        cells_[kRoute]->SetText(u.route());
        cells_[kContact]->SetText(ReceiverContactTimes(snap.now, u));
        const bool connected = ReceiverUnitConnected(u, ok);
        cells_[kContact]->SetAlarm(!connected);
        std::string when;
        FormatDateTime(when, u.time());
        cells_[kTime]->SetText(QString::fromStdString(when));
        cells_[kSerial]->SetText(QString::asprintf("%u ", unsigned(unit_)));
        cells_[kDistance]->SetText(u.gps_valid() ? ReceiverDistanceText(u.distance()) : QString());
        QString remarks;
        ReceiverUnitRemarks(u, ok, &remarks, nullptr, nullptr);
        remarks.remove(QLatin1Char('\r'));
        // Setting the text resets the cursor and scroll position of the edit, so it is done just
        // when the remarks have changed.
        if (remarks != shown_remarks_) {
            remarks_->setPlainText(remarks);
            remarks_->setToolTip(remarks);
            shown_remarks_ = remarks;
        }
        // A connected unit ends here, before the status line below is set to "not connected".
        if (connected)
            return false;
    } else {
        // This clears the serial cell as well, so it is written again from unit_, which is known
        // even without a record.
        for (int i = 0; i < kCells; ++i)
            cells_[i]->ClearText();
        cells_[kContact]->SetAlarm(false);
        cells_[kSerial]->SetText(QString::asprintf("%u ", unsigned(unit_)));
        remarks_->clear();
        remarks_->setToolTip(QString());
        // Must be emptied along with the edit: otherwise the same remarks coming back would
        // compare equal and the edit would stay blank.
        shown_remarks_.clear();
    }
    if (Frame() != nullptr)
        Frame()->SetStatusLine(vqxw::load_string(vqxw::IDS_DEVICE_STATE_NOT_CONNECTED), true);
    return true;
}

intptr_t CViewVGBSingleData::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_SAVE_VIEW_STATE:
        // The base handles the message first, so the unit number written to param1 below stands
        // whatever the base put in the record.
        CViewDeviceData::on_message(msg, wparam, lparam);
        if (lparam != 0 && table_ != nullptr) {
            auto &record = *reinterpret_cast<CProfileView::ProfileWnd *>(lparam);
            SaveReportColumnWidths(*table_, record);
            // The unit comes back with the restored window.
            record.param1 = unit_;
        }
        return 0;
    case vqxw::WM_RESTORE_VIEW_STATE:
        if (lparam != 0 && table_ != nullptr)
            RestoreReportColumnWidths(*table_,
                                      *reinterpret_cast<const CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_SET_VIEW_PARAM:
        // The saved param1 comes back here as the unit. Zeroing the seen version makes the next
        // comparison rebuild the columns for a unit with another version.
        unit_ = uint32_t(lparam);
        seen_config_ = 0;
        if (CDeviceGeneric *device = Device()) {
            device->Lock();
            // With false the cells stay disabled and the table values blank until an update
            // arrives with a working device.
            UpdateView(false);
            device->Unlock();
        }
        return 0;
    default: return CViewDeviceData::on_message(msg, wparam, lparam);
    }
}

void CViewVGBSingleData::LayOut()
{
    // A resize can arrive before InitView has made the controls, when remarks_ and table_ are
    // still null.
    if (!laid_out_)
        return;
    const int m = kVgbSingleMargin;
    // With a font height of 16 a line is 24 and the step 28: the seven cells end at 204, the
    // remarks take 72, and the table starts at 284.
    const int line = remarks_->fontMetrics().height() + 8;
    const int left = m + kVgbSingleLabelWidth;
    const int w = std::max(0, width() - left - m);
    int y = m;
    for (int i = 0; i < kCells; ++i) {
        labels_[i]->setGeometry(m, y, kVgbSingleLabelWidth, line);
        cells_[i]->setGeometry(left, y, w, line);
        y += line + m / 2;
    }
    labels_[kCells]->setGeometry(m, y, kVgbSingleLabelWidth, line);
    remarks_->setGeometry(left, y, w, 3 * line);
    y += 3 * line + m;
    // The lower bound of 0 keeps a very small window from giving a negative size.
    table_->setGeometry(m, y, std::max(0, width() - 2 * m), std::max(0, height() - y - m));
}

void CViewVGBSingleData::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    LayOut();
}

bool CDeviceReceiver::OpenSingleView(uint32_t serial)
{
    // Selecting comes first because a new window reads its unit from the selection in InitView.
    // The result is false when an open window was activated and true otherwise.
    SelectUnit(serial, true);
    vqxw::doc_template_registry *docs =
        site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
    QWidget *found = nullptr;
    if (docs != nullptr)
        docs->for_each_view([&](vqxw::document &doc, QWidget *view) {
            auto *single = dynamic_cast<CViewVGBSingleData *>(view);
            // Both device and serial must match, as another receiver may have a window with the
            // same number. The null test keeps the first match.
            if (found == nullptr && single != nullptr && single->Device() == this &&
                single->Unit() == serial)
                found = doc.frame_of(view);
        });
    if (found != nullptr) {
        // A subwindow is activated through its MDI area; a frame outside one is activated as a
        // window of its own.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(found); sub != nullptr && sub->mdiArea() != nullptr)
            sub->mdiArea()->setActiveSubWindow(sub);
        else
            found->activateWindow();
        return false;
    }
    if (vqxw::doc_template *tpl = ZtPanelViewTemplate(site_, "CViewVGBSingleData"))
        OpenView(VGB_CMD_SINGLE, tpl, 1);
    return true;
}

void LoggersRegisterVgbSingleView(vqxw::doc_template_registry &templates,
                                  std::function<QMdiArea *()> area)
{
    // A registry without this template is left as it is.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewVGBSingleData")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewVGBSingleData(doc); },
            std::move(area));
}

#include "moc_view_vgb_single.cpp"

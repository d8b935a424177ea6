// The calibration stand's tab control.
#include "device/cal_aero_tab_ctrl.h"

#include <QMouseEvent>
#include <QTabBar>

#include <cstring>

#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Keeps the tab bar, the four pages and the stand's calibration mode in step. Attach makes the
// pages for a station; after that a click on the bar or a newer mode in the stand's data leads to
// SelectCalibration, which checks the current record, switches the page and sends the mode. The
// bar never switches on a mouse press by itself, so selected_ stays the one record of the tab in
// force. The station's mode counter separates a change made at the stand from a late report of an
// older mode.
vqxw::slot<cal_aero_page_maker_t> cal_aero_wizard_page{"cal_aero_wizard_page"};
vqxw::slot<cal_aero_page_maker_t> cal_aero_cal_page{"cal_aero_cal_page"};
vqxw::slot<cal_aero_page_maker_t> cal_aero_matrix_page{"cal_aero_matrix_page"};
vqxw::slot<cal_aero_page_maker_t> cal_aero_table_page{"cal_aero_table_page"};

namespace {

constexpr unsigned kTabCaptions[CCalAeroTabCtrl::kTabs] = {
    vqxw::IDS_CAL_TAB_WIZARD, vqxw::IDS_CAL_TAB_ONE_POINT, vqxw::IDS_CAL_TAB_MATRIX,
    vqxw::IDS_CAL_TAB_TABLE};

// Indexed by tab like the captions, so both arrays must keep the same order. The entries point to
// the slots themselves, so a maker put into a slot later is still found when Attach runs.
const vqxw::slot<cal_aero_page_maker_t> *const kPageMakers[CCalAeroTabCtrl::kTabs] = {
    &cal_aero_wizard_page, &cal_aero_cal_page, &cal_aero_matrix_page, &cal_aero_table_page};

} // namespace

cal_aero_tab_flags_t CalAeroTabFlags(const cal_aero_data_t &record)
{
    cal_aero_tab_flags_t f;
    f.inactive = record.tx_error != 0;
    f.calibration_possible = record.tx_error == 0 && record.tx.complete != 0;
    f.multipoint_required = record.tx.extended_form != 0;
    f.table_supported = record.tx.table_supported != 0;
    // Only the low byte of the mode counts: 0x0103 gives mode 3.
    f.mode = static_cast<int>(record.tx.mode & 0xFF);
    f.sequence = record.tx.counter;
    return f;
}

CCalAeroTabCtrl::CCalAeroTabCtrl(QWidget *parent) : QWidget(parent), bar_(new QTabBar(this))
{
    // The tabs change only through SelectCalibration: the mouse is filtered, the keyboard
    // does not reach the bar.
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setDrawBase(true);
    for (unsigned caption : kTabCaptions)
        bar_->addTab(vqxw::load_string(caption));
    bar_->installEventFilter(this);
}

// Deleting a child widget also takes it off its parent's list, so the QWidget destructor does not
// delete the pages a second time.
CCalAeroTabCtrl::~CCalAeroTabCtrl()
{
    for (CCalAeroTabPage *&page : pages_) {
        delete page;
        page = nullptr;
    }
}

// May be called again for another station: the old pages are deleted and tab 0 is chosen directly,
// without a mode being sent to the stand.
void CCalAeroTabCtrl::Attach(CCalAeroTabStation *station)
{
    station_ = station;
    selected_ = 0;
    bar_->setCurrentIndex(0);
    for (int i = 0; i < kTabs; ++i) {
        delete pages_[i];
        CCalAeroTabPage *page = (*kPageMakers[i])(this, station);
        if (page == nullptr)
            page = new CCalAeroTabPage(this);
        else if (page->parentWidget() != this)
            page->setParent(this);
        pages_[i] = page;
    }
    LayoutPages();
    // The other pages are hidden explicitly, because Qt would otherwise show them together with
    // the control.
    for (int i = 0; i < kTabs; ++i)
        pages_[i]->setVisible(i == 0);
    pages_[0]->raise();
}

// The bar is placed first, since the page area starts below its bottom edge. QRect's right and
// bottom are the last pixel inside: in a control 400 wide with the tab at 0, right is 399 and the
// page 398 wide, leaving two columns free. Before Attach the pages are null and are skipped.
void CCalAeroTabCtrl::LayoutPages()
{
    const int bar_height = bar_->sizeHint().height();
    bar_->setGeometry(0, 0, width(), bar_height);
    const QRect client = rect();
    const int left = bar_->tabRect(0).left();
    const int top = bar_->geometry().bottom() + 1;
    const QRect area(left, top, client.right() - left - 1, client.bottom() - top - 1);
    for (CCalAeroTabPage *page : pages_)
        if (page != nullptr)
            page->setGeometry(area);
}

void CCalAeroTabCtrl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutPages();
}

// *flags is written only when true is answered. The flags are worked out while the lock is held,
// so the record cannot change under them.
bool CCalAeroTabCtrl::ReadFlags(cal_aero_tab_flags_t *flags) const
{
    if (station_ == nullptr)
        return false;
    CDeviceGeneric &device = station_->StationDevice();
    vqxc::device *d = device.LibraryDevice();
    if (d == nullptr)
        return false;
    bool read = false;
    device.Lock();
    if (d->record() != nullptr && d->record_size() >= sizeof(cal_aero_data_t)) {
        *flags = CalAeroTabFlags(*static_cast<const cal_aero_data_t *>(d->record()));
        read = true;
    }
    device.Unlock();
    return read;
}

void CCalAeroTabCtrl::Refuse(unsigned text_id)
{
    bar_->setCurrentIndex(selected_);
    vqxw::message_box(this, vqxw::load_string(text_id), QString(), vqxw::MB_OK);
}

void CCalAeroTabCtrl::SelectCalibration(int tab)
{
    if (tab < 0 || tab >= kTabs || tab == selected_)
        return;
    cal_aero_tab_flags_t flags;
    // The order matters: the station pointer is tested before it is used, and the flags are looked
    // at only when ReadFlags has filled them.
    if (station_ == nullptr || station_->StationDevice().GetState().code != DEVICE_STATE_OK ||
        !ReadFlags(&flags) || !flags.calibration_possible) {
        Refuse(vqxw::IDS_CAL_TAB_NO_COMMUNICATION);
        return;
    }
    // The extended factor form decides between tabs 1 and 2, so for a given transmitter exactly
    // one of the two is open. Tab 0 needs only the communication.
    if (tab == 1 && flags.multipoint_required) {
        Refuse(vqxw::IDS_CAL_TAB_NEEDS_MULTIPOINT);
        return;
    }
    if (tab == 2 && !flags.multipoint_required) {
        Refuse(vqxw::IDS_CAL_TAB_NEEDS_OLD_TYPE);
        return;
    }
    if (tab == 3 && !flags.table_supported) {
        Refuse(vqxw::IDS_CAL_TAB_NO_TABLE);
        return;
    }
    bar_->setCurrentIndex(tab);
    if (pages_[selected_] != nullptr)
        pages_[selected_]->hide();
    if (pages_[tab] != nullptr) {
        pages_[tab]->show();
        pages_[tab]->raise();
        pages_[tab]->setFocus();
    }
    selected_ = tab;
    station_->SetCalibrationMode(tab + 1);
}

void CCalAeroTabCtrl::OnDeviceData(bool device_ok, const cal_aero_data_t &record, int value)
{
    for (CCalAeroTabPage *page : pages_)
        if (page != nullptr)
            page->UpdateData(device_ok, record, value);
    if (station_ == nullptr)
        return;
    const cal_aero_tab_flags_t flags = CalAeroTabFlags(record);
    if (flags.inactive || flags.mode < 1 || flags.mode > kTabs)
        return;
    const int tab = flags.mode - 1;
    // With the counter at 6, a report numbered 5 or 6 is ignored, so an older report does not
    // throw back a tab just chosen; a report numbered 7 with another mode is followed.
    if (tab != selected_ && flags.sequence > station_->ModeCounter()) {
        SelectCalibration(tab);
        // Stored also when the tab was refused, so the same report does not bring up the message
        // again with the next data.
        station_->SetModeCounter(flags.sequence);
    }
}

bool CCalAeroTabCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bar_) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // tabAt answers -1 beside the tabs, which SelectCalibration ignores. The press is
            // swallowed for the other buttons too, and the wheel below, because QTabBar would
            // change the tab by itself.
            if (mouse->button() == Qt::LeftButton)
                SelectCalibration(bar_->tabAt(mouse->position().toPoint()));
            return true;
        }
        if (event->type() == QEvent::Wheel)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

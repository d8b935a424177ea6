// The interface channel and network channel change dialogs (zt516_channel_dialogs.h).
#include "loggers/zt516_channel_dialogs.h"

#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt516_channel_dialog.h"
#include "ui_zt516_noise_dialog.h"

// The channels offered, in row order: every third one from 0 to 15 for the long-range model, which
// makes six rows, otherwise all sixteen. SelectedChannel takes a ZT516 row's index as its channel,
// so the full list must stay ascending and without gaps.
std::vector<int> Zt516ChannelRows(zt516_radio_model model)
{
    if (model == zt516_radio_model::long_range)
        return {0, 3, 6, 9, 12, 15};
    std::vector<int> rows;
    for (int c = 0; c < 16; ++c)
        rows.push_back(c);
    return rows;
}

// Puts the table into the state "nothing known". Byte 0 is the interface's current channel, and
// 255 equals no row's channel, so FillList marks none. The 32 words from byte 2 on are two runs of
// 16 levels, the logger's and then the interface's; with the no-level value in them each cell
// shows the no-data text.
void Zt516ResetSignalTable(vqxc_radio_signal_table_t *table)
{
    std::memset(table->bytes, 0, sizeof table->bytes);
    table->bytes[0] = 255;
    for (int i = 0; i < 32; ++i)
        qToLittleEndian<int16_t>(kZt516NoLevel, table->bytes + 2 + 2 * i);
}

// Levels are signed 16-bit little-endian words: the logger's start at byte 2, the interface's at
// byte 34. Channel 3 is thus read at 2 + 6 = 8 for the logger and at 34 + 6 = 40 for the
// interface. A channel outside 0..15 gives the no-level value instead of a read outside its run.
int16_t Zt516SignalLevel(const vqxc_radio_signal_table_t &table, bool at_interface, int channel)
{
    if (channel < 0 || channel > 15)
        return kZt516NoLevel;
    return qFromLittleEndian<int16_t>(table.bytes + (at_interface ? 34 : 2) + 2 * channel);
}

QString Zt516LevelText(zt516_radio_model model, int16_t level)
{
    if (level == kZt516NoLevel)
        return vqxw::load_string(model == zt516_radio_model::zt516 ? vqxw::IDS_ZT516_NO_DATA
                                                                    : vqxw::IDS_ZT516LR_NO_DATA);
    return QString::number(level);
}

namespace {

// The mark of the interface's current channel: a green arrow pointing at the row.
QIcon zt516_channel_mark()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 100, 0), 1));
    g.setBrush(QColor(0, 170, 0));
    const QPointF arrow[] = {{2, 4}, {8, 4}, {8, 1}, {14, 8}, {8, 15}, {8, 12}, {2, 12}};
    g.drawPolygon(arrow, 7);
    // Painting ends before the icon takes the pixmap, so the icon gets the finished arrow with no
    // painter still active on it.
    g.end();
    return QIcon(p);
}

} // namespace

// The table starts as "nothing known", so its contents are defined before the first answer.
// logger_levels decides both the extra column and which kind of table OnRefresh asks for.
zt516_channel_dialog::zt516_channel_dialog(unsigned idd, const zt516_radio_target &target,
                                           bool logger_levels, QWidget *parent)
    : vqxw::dialog(idd, parent), target_(target), logger_levels_(logger_levels)
{
    Zt516ResetSignalTable(&table_);
}

zt516_channel_dialog::~zt516_channel_dialog() = default;

// To be called by the derived constructor after setupUi: the widgets must exist, and the window
// title must still be the form's own, because caption_ keeps it as the base from which
// OnInitDialog builds the shown title. The change button reaches the derived class's
// OnChangeChannel.
void zt516_channel_dialog::Attach(QTreeWidget *list, QPushButton *refresh, QPushButton *change)
{
    list_ = list;
    change_ = change;
    caption_ = windowTitle();
    ConnectButtons();
    connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(change, &QPushButton::clicked, this, [this] { OnChangeChannel(); });
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this] { change_->setEnabled(!list_->selectedItems().isEmpty()); });
}

void zt516_channel_dialog::OnInitDialog()
{
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setRootIsDecorated(false);
    list_->setIconSize(QSize(16, 16));
    // The titles must keep the order in which FillList fills the cells: channel, the logger's
    // level if shown, the interface's level last.
    QStringList titles{vqxw::load_string(vqxw::IDS_ZT516_COL_CHANNEL)};
    if (logger_levels_)
        titles << vqxw::load_string(vqxw::IDS_ZT516_COL_LOGGER_DBM);
    titles << vqxw::load_string(vqxw::IDS_ZT516_COL_INTERFACE_DBM);
    list_->setColumnCount(static_cast<int>(titles.size()));
    list_->setHeaderLabels(titles);
    QFont bold = list_->header()->font();
    bold.setBold(true);
    list_->header()->setFont(bold);
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->header()->setStretchLastSection(false);
    FitColumns();
    vqxw::dialog::OnInitDialog();
    // The first table is read as the dialog starts, so that it opens with its levels (a
    // request that fails with the site gone ends it before it shows).
    OnRefresh();
}

// The viewport may not have its final width before the dialog is laid out, so the list's minimum
// width less 4 serves as the lower bound. For w = 400 the columns get 200 and 200, or 100, 150 and
// 150 with the logger's levels.
void zt516_channel_dialog::FitColumns()
{
    // Half the list's width each, or 2/8, 3/8 and 3/8 with the logger's levels.
    const int w = std::max(list_->viewport()->width(), list_->minimumWidth() - 4);
    if (logger_levels_) {
        list_->setColumnWidth(0, w * 2 / 8);
        list_->setColumnWidth(1, w * 3 / 8);
        list_->setColumnWidth(2, w * 3 / 8);
    } else {
        list_->setColumnWidth(0, w / 2);
        list_->setColumnWidth(1, w / 2);
    }
}

// The fit made in OnInitDialog came before the dialog was shown; it is repeated here with the
// width the list has now.
void zt516_channel_dialog::showEvent(QShowEvent *event)
{
    vqxw::dialog::showEvent(event);
    FitColumns();
}

// True means that the dialog has been told to end with Cancel, so a caller must return without
// sending or filling anything more.
bool zt516_channel_dialog::ClosedWithoutSite()
{
    if (target_.IsConnected())
        return false;
    EndDialog(vqxw::IDCANCEL);
    return true;
}

// Asks for a new table and rebuilds the list from it. The request's second field is 0 when the
// logger's levels are wanted too and 1 for the interface alone.
void zt516_channel_dialog::OnRefresh()
{
    if (ClosedWithoutSite())
        return;
    const bool zt516 = target_.model == zt516_radio_model::zt516;
    vqxc_radio_signal_request_t request{target_.SelectedAddress(),
                                        static_cast<uint8_t>(logger_levels_ ? 0 : 1)};
    // The answer goes into a local table and replaces table_ only on success, so a failed request
    // leaves no half-filled levels behind.
    vqxc_radio_signal_table_t table{};
    const device_request_row_t row{zt516 ? ZT516_FN_SIGNAL : ZT529_FN_SIGNAL, sizeof request,
                                   vqxc_radio_signal_request_serialize, sizeof table,
                                   vqxc_radio_signal_table_serialize};
    if (target_.device != nullptr &&
        target_.device->RequestRecords(false, vqxw::IDS_ZT516_REQ_SIGNAL, row, &request,
                                       sizeof request, &table, sizeof table, this) == 1) {
        table_ = table;
    } else {
        // The request may have failed because the site went away; then the dialog ends. With the
        // site still connected, the old levels are dropped so that they don't pass for fresh ones.
        if (ClosedWithoutSite())
            return;
        Zt516ResetSignalTable(&table_);
    }
    FillList();
}

void zt516_channel_dialog::FillList()
{
    // Rebuilding the rows loses the selection, so changing stays disabled until a row is chosen
    // again.
    change_->setEnabled(false);
    list_->clear();
    static const QIcon mark = zt516_channel_mark();
    static const QIcon blank = [] {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        return QIcon(p);
    }();
    for (int channel : Zt516ChannelRows(target_.model)) {
        auto *item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(channel));
        item->setData(0, Qt::UserRole, channel);
        // Every row keeps the image's room, so that the numbers stand in one column.
        const bool current = channel == table_.bytes[0];
        item->setIcon(0, current ? mark : blank);
        item->setData(0, kZt516CurrentChannelRole, current);
        int column = 1;
        if (logger_levels_)
            item->setText(column++,
                          Zt516LevelText(target_.model, Zt516SignalLevel(table_, false, channel)));
        item->setText(column, Zt516LevelText(target_.model, Zt516SignalLevel(table_, true, channel)));
    }
}

int zt516_channel_dialog::SelectedChannel() const
{
    const QList<QTreeWidgetItem *> chosen = list_->selectedItems();
    if (chosen.isEmpty())
        return -1;
    // A ZT516 row's channel is its index; a long-range row carries its channel.
    if (target_.model == zt516_radio_model::zt516)
        return list_->indexOfTopLevelItem(chosen.front());
    return chosen.front()->data(0, Qt::UserRole).toInt();
}

// Sends one channel change, either to the logger at that address or, with interface_itself set, to
// the interface; callers pass address 0 for the latter. No answer record is expected, only the
// result 1. After false the dialog may already be ending, so a caller that goes on must check this
// first.
bool zt516_channel_dialog::SendChannel(int channel, uint16_t address, bool interface_itself)
{
    const bool zt516 = target_.model == zt516_radio_model::zt516;
    vqxc_radio_channel_request_t request{static_cast<uint8_t>(channel), address,
                                         static_cast<uint8_t>(interface_itself ? 1 : 0), 0, 0};
    const device_request_row_t row = DeviceRequestIn<vqxc_radio_channel_request_t>(
        zt516 ? ZT516_FN_CHANNEL : ZT529_FN_CHANNEL, vqxc_radio_channel_request_serialize);
    if (target_.device != nullptr &&
        target_.device->RequestRecords(false,
                                       zt516 ? vqxw::IDS_ZT516_REQ_CHANNEL
                                             : vqxw::IDS_ZT516LR_REQ_CHANNEL,
                                       row, &request, sizeof request, nullptr, 0, this) == 1)
        return true;
    ClosedWithoutSite();
    return false;
}

// Follows a successful change without a new request: only the current channel in byte 0 is
// replaced, and the levels stay those of the last read.
void zt516_channel_dialog::InterfaceMoved(int channel)
{
    table_.bytes[0] = static_cast<uint8_t>(channel);
    target_.RefreshList();
    FillList();
}

// --- the interface alone ---------------------------------------------------------------------

CDialogZT516InterfaceCanal::CDialogZT516InterfaceCanal(const zt516_radio_target &target,
                                                       QWidget *parent)
    : CDialogZT516InterfaceCanal(IDD, target, parent)
{
}

CDialogZT516InterfaceCanal::CDialogZT516InterfaceCanal(unsigned idd,
                                                       const zt516_radio_target &target,
                                                       QWidget *parent)
    : zt516_channel_dialog(idd, target, false, parent), form_(new Ui::CDialogZT516InterfaceCanal)
{
    form_->setupUi(this);
    Attach(form_->id2354, form_->id2341, form_->id2342);
}

CDialogZT516InterfaceCanal::~CDialogZT516InterfaceCanal() = default;

void CDialogZT516InterfaceCanal::OnInitDialog()
{
    // The title is set first because the base class's OnInitDialog already sends the first
    // request.
    setWindowTitle(Zt516DeviceTitle(target_.DeviceName(), caption_));
    zt516_channel_dialog::OnInitDialog();
}

void CDialogZT516InterfaceCanal::OnChangeChannel()
{
    const int channel = SelectedChannel();
    if (channel < 0 || ClosedWithoutSite())
        return;
    if (SendChannel(channel, 0, true))
        InterfaceMoved(channel);
}

// --- the whole network -----------------------------------------------------------------------

CDialogZT516Noise::CDialogZT516Noise(const zt516_radio_target &target, QWidget *parent)
    : CDialogZT516Noise(IDD, target, parent)
{
}

CDialogZT516Noise::CDialogZT516Noise(unsigned idd, const zt516_radio_target &target,
                                     QWidget *parent)
    : zt516_channel_dialog(idd, target, true, parent), form_(new Ui::CDialogZT516Noise)
{
    form_->setupUi(this);
    Attach(form_->id2354, form_->id2341, form_->id2342);
}

CDialogZT516Noise::~CDialogZT516Noise() = default;

void CDialogZT516Noise::OnInitDialog()
{
    address_ = target_.SelectedAddress();
    setWindowTitle(Zt516AddressTitle(target_.model, target_.DeviceName(), address_, caption_));
    zt516_channel_dialog::OnInitDialog();
}

// Moves the loggers first and the interface last, so that the interface is still on its old
// channel while the loggers are being told.
void CDialogZT516Noise::OnChangeChannel()
{
    const int channel = SelectedChannel();
    if (channel < 0 || ClosedWithoutSite())
        return;
    // The loggers in contact, taken once: 0 has no communication, 4 is reached through a relay
    // without external power.
    std::vector<uint16_t> addresses;
    if (target_.loggers)
        for (const auto &[address, state] : target_.loggers())
            if (state != 0 && state != 4)
                addresses.push_back(address);
    // Each request can take time and the site can go meanwhile, so the connection is checked again
    // before every logger.
    for (uint16_t address : addresses) {
        if (ClosedWithoutSite())
            return;
        if (SendChannel(channel, address, false))
            continue;
        // SendChannel may have ended the dialog on failure; the question below makes sense only
        // while it is still open.
        if (Ended())
            return;
        // Yes skips this logger and goes on with the next. Any other answer stops before the
        // interface moves; loggers already told are not called back.
        if (vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ZT516_ASK_CHANNEL_GO_ON, int(address)),
                              QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
            return;
    }
    if (SendChannel(channel, 0, true))
        InterfaceMoved(channel);
}

// --- the commands ----------------------------------------------------------------------------

int Zt516RunInterfaceChannel(const zt516_radio_target &target)
{
    if (target.device == nullptr)
        return 0;
    if (target.model == zt516_radio_model::zt516) {
        CDialogZT516InterfaceCanal dialog(target);
        dialog.DoModal();
    } else {
        CDialogZT516LRInterfaceCanal dialog(target);
        dialog.DoModal();
    }
    return 1;
}

// Same results as Zt516RunInterfaceChannel; the model picks the dialog class.
int Zt516RunNoise(const zt516_radio_target &target)
{
    if (target.device == nullptr)
        return 0;
    if (target.model == zt516_radio_model::zt516) {
        CDialogZT516Noise dialog(target);
        dialog.DoModal();
    } else {
        CDialogZT516LRNoise dialog(target);
        dialog.DoModal();
    }
    return 1;
}

#include "moc_zt516_channel_dialogs.cpp"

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
// The margin (5 x 5 dialog units at the form's font).
constexpr int kZt514Margin = 8;

QString zt514_blank_lines(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

CViewZT514Data::CViewZT514Data(CDocDevice &document) : CViewDeviceData(document, kZt514ListForm)
{
    viewParam = ZT514_CMD_DATA;
}

CViewZT514Data::~CViewZT514Data() = default;

CDeviceZT514 *CViewZT514Data::Zt514() const { return dynamic_cast<CDeviceZT514 *>(Device()); }

bool CViewZT514Data::InitView()
{
    list_ = new CReportCtrl(this, kZt514ListStyle);
    list_->setObjectName(QStringLiteral("id1700"));
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    list_->SetProperty(3, 0);
    images_ = std::make_unique<vqxw::image_list>(36, 16, "zt514");
    Zt514AddLoggerIcons(*images_);
    list_->SetImageList(images_.get(), nullptr, nullptr);
    list_->InsertColor(ZT514_LIST_RED, qRgb(255, 0, 0));
    list_->InsertColor(ZT514_LIST_WHITE, qRgb(255, 255, 255));
    list_->InsertColor(ZT514_LIST_ORANGE, qRgb(255, 165, 0));
    list_->InsertColor(ZT514_LIST_BLACK, qRgb(0, 0, 0));
    list_->InsertColor(ZT514_LIST_GREY, qRgb(212, 212, 212));
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            OnSelectionChanged();
        else if (n.code == RCN_RCLICK)
            ShowDeviceMenu(QCursor::pos());
        return 0;
    });
    list_->show();

    selected_ = new CStaticTextDisplay(this);
    selected_->setObjectName(QStringLiteral("id3502"));
    connected_ = new CStaticTextDisplay(this);
    connected_->setObjectName(QStringLiteral("id2467"));
    for (CStaticTextDisplay *d : {selected_, connected_}) {
        d->SetDefaultColors();
        d->SetBold(false);
        d->show();
    }
    const uint32_t face = [this] {
        const QRgb c = palette().color(QPalette::Button).rgb();
        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
    }();
    connected_->SetAlarmColors(kValueCellRed, face);
    filter_label_ = new QLabel(vqxw::load_string(vqxw::IDS_ZT514_FILTER_LABEL), this);
    filter_label_->setObjectName(QStringLiteral("id3722"));
    filter_label_->adjustSize();
    filter_label_->show();
    filter_edit_ = new QLineEdit(this);
    filter_edit_->setObjectName(QStringLiteral("id3020"));
    filter_edit_->show();
    connect(filter_edit_, &QLineEdit::textChanged, this, [this] { OnFilterChange(); });

    CDeviceZT514::snapshot_t snap;
    int loggers = 0;
    bool direct = false;
    if (CDeviceZT514 *device = Zt514()) {
        if (device->Snapshot(&snap))
            loggers = static_cast<int>(snap.loggers.size());
        direct = device->IsDirectConnection();
    }
    layout_ready_ = true;
    // Room for the rows: 18 for a long list, 5 on a direct link, else the loggers and 4 more.
    const int rows = loggers > 14 ? 18 : direct ? 5 : loggers + 4;
    const int strip = 2 * kZt514Margin + filter_edit_->sizeHint().height();
    const int height = 2 * kZt514Margin + list_->GetRowHeight() * (rows + 1) + strip;
    resize(std::max(width(), 1080), height);
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + width(),
                        Frame()->height() - Frame()->contentsRect().height() + height);
    Layout();
    RebuildColumns(loggers);
    return false;
}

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

void CViewZT514Data::UpdateRows(bool device_ok)
{
    CDeviceZT514 *device = Zt514();
    CDeviceZT514::snapshot_t snap;
    device->Snapshot(&snap);
    const uint16_t selected = device->GetSelectedLogger();
    bool selected_met = false;
    const auto row_of = [this](uint16_t number) {
        for (int i = 0; i < list_->GetItemCount(); ++i)
            if (list_->GetItemData(i) == number)
                return i;
        return -1;
    };
    const auto cell = [this](int item, int column, const QString &text, int fg, int bg) {
        list_->SetItemText(item, column, text.toStdString());
        list_->SetItemColor(item, column, fg, bg);
    };
    for (const vqxc_zt514_logger_t &r : snap.loggers) {
        const QString name = device->GetLoggerName(&r, r.serial);
        if (!filter_.isEmpty() && !name.toUpper().contains(filter_))
            continue;
        int item = row_of(r.serial);
        if (r.hidden != 0) {
            if (item >= 0)
                list_->DeleteItem(item);
            continue;
        }
        if (r.serial == selected)
            selected_met = true;
        const int icon = device->GetLoggerIconIndex(&r);
        const bool connected = device->IsLoggerConnected(&r);
        const std::string utf8 = name.toStdString();
        if (item >= 0) {
            list_->SetItemText(item, 0, utf8);
            list_->SetItemImage(item, 0, icon);
        } else {
            int at = 0;
            while (at < list_->GetItemCount() && list_->GetItemText(at, 0) < utf8)
                ++at;
            item = list_->InsertItem(at, utf8.c_str(), icon);
            list_->SetItemData(item, r.serial);
        }
        const int grey = connected ? -1 : ZT514_LIST_GREY;
        list_->SetItemColor(item, 0, -1, grey);
        if (device_ok && device->IsLoggerUnsupported(&r)) {
            list_->SetItemColor(item, 0, -1, -1);
            for (int c = 1; c <= 4; ++c)
                cell(item, c, QString(), -1, -1);
            QString problems;
            device->GetLoggerProblems(&r, &problems);
            cell(item, 5, zt514_blank_lines(problems), ZT514_LIST_WHITE, ZT514_LIST_RED);
        } else if (device_ok && r.valid != 0) {
            cell(item, 1, Zt514LoggerTypeText(r), -1, grey);
            cell(item, 2, Zt514InputValues(r), -1, grey);
            QString logging;
            if (r.errors[2] != 0)
                logging = vqxw::load_string(vqxw::IDS_ZT514_LOGGING_ERROR);
            else if (Zt514LoggingOn(r))
                logging = vqxw::format_string(vqxw::IDS_ZT514_LOGGING_PERIOD, unsigned(r.logging[0]));
            else
                logging = vqxw::load_string(vqxw::IDS_ZT514_LOGGING_OFF);
            if (r.fill_unknown == 0)
                logging += QStringLiteral(" (%1%2%3 %)")
                               .arg(r.mem_fill / 10)
                               .arg(QLatin1Char(FormatDecimalSeparator()))
                               .arg(r.mem_fill % 10);
            cell(item, 3, logging, -1, grey);
            cell(item, 4,
                 device->IsDirectConnection() ? QStringLiteral("OK")
                                              : Zt514ContactText(snap.now, r),
                 -1, grey);
            QString p, n;
            const int pc = device->GetLoggerProblems(&r, &p);
            const int nc = device->GetLoggerNotes(&r, &n);
            QString joined = zt514_blank_lines(p);
            if (pc > 0 && nc > 0)
                joined += QLatin1Char(' ');
            joined += zt514_blank_lines(n);
            QString shown;
            if (pc + nc >= 2)
                shown = QStringLiteral("%1 szt: %2").arg(pc + nc).arg(joined);
            else if (pc + nc == 1)
                shown = joined;
            else
                shown = vqxw::load_string(vqxw::IDS_ZT514_NOTES_NONE);
            if (pc > 0)
                cell(item, 5, shown, ZT514_LIST_WHITE, ZT514_LIST_RED);
            else if (nc > 0)
                cell(item, 5, shown, ZT514_LIST_BLACK, ZT514_LIST_ORANGE);
            else
                cell(item, 5, shown, -1, grey);
        } else {
            for (int c = 1; c <= 4; ++c)
                cell(item, c, QString(), -1, c == 1 || c == 4 ? ZT514_LIST_GREY : -1);
            cell(item, 5, QString(), -1, -1);
        }
    }
    if (!selected_met && list_->GetItemCount() > 0) {
        list_->SelectItem(0, false);
        OnSelectionChanged();
    }
    list_->viewport()->update();
}

void CViewZT514Data::UpdateSelectedLogger()
{
    CDeviceZT514 *device = Zt514();
    const uint16_t s = device->GetSelectedLogger();
    if (s == 0)
        selected_->SetText(vqxw::load_string(vqxw::IDS_ZT514_NONE_SELECTED));
    else
        selected_->SetText(vqxw::format_string(vqxw::IDS_ZT514_SELECTED,
                                               device->GetLoggerName(nullptr, s), int(s)));
}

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
    if (item < 0 && list_->GetItemCount() > 0)
        return;
    device->SetSelectedLogger(item >= 0 ? static_cast<uint16_t>(list_->GetItemData(item)) : 0);
    UpdateSelectedLogger();
}

void CViewZT514Data::OnFilterChange()
{
    const QString text = filter_edit_->text().toUpper().trimmed();
    if (text != filter_) {
        filter_ = text;
        // The refresh on the next data change builds the list; the user sees it at once.
        OnUpdate();
    }
}

// The notes take what the other columns leave of the list (at least 60 pixels).
int CViewZT514Data::NotesWidth() const
{
    return std::max(60, list_->viewport()->width() - notes_less_);
}

void CViewZT514Data::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    Layout();
    if (layout_ready_ && list_->GetColumnCount() == 6)
        list_->SetColumnWidth(5, NotesWidth());
}

void CViewZT514Data::Layout()
{
    if (!layout_ready_)
        return;
    const int m = kZt514Margin;
    const int edit_h = filter_edit_->sizeHint().height();
    const int strip = 2 * m + edit_h;
    list_->setGeometry(m, m, std::max(0, width() - 2 * m), std::max(0, height() - m - strip));
    const int y = height() - m - edit_h;
    const int label_w = filter_label_->sizeHint().width();
    const int edit_w = 160;
    filter_label_->setGeometry(m, y, label_w, edit_h);
    filter_edit_->setGeometry(m + label_w + m, y, edit_w, edit_h);
    const int count_x = m + label_w + m + edit_w + m;
    connected_->setGeometry(count_x, y, label_w + edit_w, edit_h);
    const int sel_x = count_x + label_w + edit_w + m;
    selected_->setGeometry(sel_x, y, std::max(0, width() - m - sel_x), edit_h);
}

intptr_t CViewZT514Data::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_SAVE_VIEW_STATE:
        CViewDeviceData::on_message(msg, wparam, lparam);
        if (lparam != 0 && list_ != nullptr)
            SaveReportColumnWidths(*list_, *reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_RESTORE_VIEW_STATE:
        if (lparam != 0 && list_ != nullptr)
            RestoreReportColumnWidths(*list_,
                                      *reinterpret_cast<const CProfileView::ProfileWnd *>(lparam));
        return 0;
    default: return CViewDeviceData::on_message(msg, wparam, lparam);
    }
}

void LoggersRegisterZT514Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT514Data")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT514Data(doc); },
            std::move(area));
}

#include "moc_view_zt514_list.cpp"

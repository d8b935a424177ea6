// The report view of device values and its list.
#include "device/view_device_report.h"

#include <QAction>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <string>

#include "controls/format.h"
#include "controls/child_frame.h"
#include "device/device_string_ids.h"

namespace {

// Shows device values as a two-column tree list, names on the left and values on the right, inside
// a device view. The view creates the list, after which each resize goes through LayOut, where the
// free width function divides the space between the columns. Values are formatted to text by the
// view's setters and stored by the list, which also picks the row's colours. ResizeToReport works
// the other way round and fits the view and its frame to the rows, with the ordinary layout
// switched off meanwhile. The optional filter box on the tool bar is read by a timer.
constexpr uint32_t kReportStyle = RCS_TREE | RCS_TOOLTIPS | RCS_NOSELDISPLAY | RCS_NOSORT;
constexpr int kGroupMargin = 5;
// The filter box's place on the tool bar: a placeholder of command number 1.
constexpr unsigned kFilterPlaceCommand = 1;

QRgb colorref(uint32_t c)
{
    // The red component is in the low byte, the reverse of QRgb: 0x0000FF gives red and 0x00FFFF
    // gives yellow.
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

int scroll_bar_width(const QWidget *w)
{
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
}

} // namespace

// --- layout rules --------------------------------------------------------------------------

data_report_widths_t DataReportColumnWidths(bool group_mode, int client_width, int margin,
                                            int scroll_bar_width, bool list_scrolls,
                                            bool initialised, int initial_name, int initial_value,
                                            int current_name)
{
    data_report_widths_t w;
    // Group mode shares out the whole width in proportion to the initial widths. Initial widths
    // adding up to 50 or less take the plain rule below, which also keeps a zero sum out of the
    // division.
    if (group_mode && initial_name + initial_value > 50) {
        const int available = client_width - 2 * margin - (list_scrolls ? scroll_bar_width : 0);
        const double g = static_cast<double>(available) / (initial_name + initial_value);
        // When there is room to spare, the name column grows at half the rate. With initial widths
        // of 200 and 100 and 600 available, g is 2 and the name gets 200 + 200 / 2 = 300, leaving
        // 300 for the value. With 150 available, g is 0.5 and the columns get 100 and 50.
        w.name = g >= 1.0 ? static_cast<int>(initial_name + (g - 1.0) * initial_name / 2.0)
                          : static_cast<int>(g * initial_name);
        w.value = available - w.name;
        return w;
    }
    w.name = current_name;
    // Before the first set-up is finished the scroll bar's width is reserved even if nothing
    // scrolls yet, because rows may still be added.
    const int bar = list_scrolls || !initialised ? scroll_bar_width : 0;
    // The value column takes what is left but never drops below its initial width. With a client
    // of 500, a name of 200 and a bar of 17 it gets 278; with a client of 300 only 78 would
    // remain, so an initial width of 100 wins and the columns exceed the view.
    w.value = std::max(initial_value, client_width - current_name - 5 - bar);
    return w;
}

data_report_fit_t DataReportFit(const QSize &content, int margin, int scroll_bar_width)
{
    data_report_fit_t fit;
    fit.view = QSize(content.width() + 2 * margin, content.height() + margin);
    if (fit.view.height() > kDataReportMaxHeight) {
        fit.view.setHeight(kDataReportMaxHeight);
        // A view cut to the maximum height has to scroll, so it is widened by the bar to keep the
        // columns uncovered.
        fit.view.setWidth(fit.view.width() + scroll_bar_width);
        fit.capped = true;
    }
    fit.report = QRect(QPoint(margin, margin), content);
    return fit;
}

// --- the list ------------------------------------------------------------------------------

CDataReportCtrl::CDataReportCtrl(QWidget *parent) : CReportCtrl(parent, kReportStyle) {}

void CDataReportCtrl::SetColourTable()
{
    const QRgb button_face = palette().color(QPalette::Button).rgb();
    std::vector<QRgb> table;
    if (group_mode_) {
        table = {button_face, colorref(0), colorref(0), colorref(0x00FFFF)};
    } else {
        const QRgb back = white_background_ ? colorref(0xFFFFFF) : button_face;
        // The position in this table is the colour index that rows use, so the order matters. Both
        // modes fill four entries, which puts the white and red appended below at indexes 4 and 5
        // in either mode.
        table = {back, colorref(0), back, colorref(0)};
    }
    table.push_back(colorref(0xFFFFFF));
    table.push_back(colorref(0x0000FF));
    for (size_t i = 0; i < table.size(); ++i)
        InsertColor(static_cast<int>(i), table[i]);
}

bool CDataReportCtrl::CreateReport(bool group_mode, bool white_background, int name_width,
                                   int value_width, const QRect &rect, QWidget *parent)
{
    // The two mode flags must be stored before SetColourTable and GetSysColors run, since both
    // choose their colours from them.
    group_mode_ = group_mode;
    white_background_ = white_background;
    initial_name_ = name_width > 0 ? name_width : kNameWidth;
    initial_value_ = value_width > 0 ? value_width : kValueWidth;
    if (parent != nullptr)
        setParent(parent);
    SetStyle(kReportStyle | (group_mode ? RCS_NOHEADER : 0));
    if (group_mode)
        SetItemHeight(GetRowHeight() + 2);
    SetColourTable();
    GetSysColors();
    structSUBITEM name;
    name.title = vqxw::load_string(vqxw::IDS_DEVICE_REPORT_NAME).toStdString();
    name.width = initial_name_;
    name.flags = HDF_STRING;
    structSUBITEM value;
    value.title = vqxw::load_string(vqxw::IDS_DEVICE_REPORT_VALUE).toStdString();
    value.width = initial_value_;
    value.flags = HDF_STRING | (group_mode ? HDF_RIGHT : 0);
    DefineColumn(0, name);
    DefineColumn(1, value);
    ActivateColumn(0, 0);
    ActivateColumn(1, 1);
    // The default width is the plain layout rule turned round: with columns of 200 and 100 and a
    // bar of 17 it is 322, and DataReportColumnWidths then gives the value column 322 - 200 - 5 -
    // 17 = 100, its initial width.
    setGeometry(rect.isEmpty() ? QRect(0, 0, 5 + scroll_bar_width(this) + initial_name_ + initial_value_, 300)
                               : rect);
    show();
    return true;
}

void CDataReportCtrl::GetSysColors()
{
    // The base fills the colours first; the background is then replaced, so the order cannot be
    // swapped.
    CReportCtrl::GetSysColors();
    m_colors[CLR_BK] = white_background_ ? colorref(0xFFFFFF) : palette().color(QPalette::Button).rgb();
}

report_tree_node *CDataReportCtrl::AddRow(const QString &text, report_tree_node *parent, bool expand)
{
    structITEMINFO info;
    info.nMask = RCIF_TEXT | RCIF_TEXTCOLOR | RCIF_BKCOLOR;
    info.iSubItem = 0;
    info.text = text.toStdString();
    // A new row starts in the group colours, and a row without children changes to the value
    // colours at its first SetValue.
    info.iTextColor = kGroupText;
    info.iBkColor = kGroupBack;
    report_tree_node *row = InsertTreeItem(info, parent != nullptr ? parent : RCTI_ROOT, RCTI_LAST);
    if (row != nullptr && expand)
        ExpandTree(row, 1, -1);
    // Rows added later under an expanded parent show at once.
    if (row != nullptr && parent != nullptr && parent->expanded != 0)
        RebuildTreeRows();
    return row;
}

report_tree_node *CDataReportCtrl::AddGroup(unsigned string_id, report_tree_node *parent, bool expand)
{
    return AddGroupText(vqxw::load_string(string_id), parent, expand);
}

report_tree_node *CDataReportCtrl::AddGroupText(const QString &text, report_tree_node *parent, bool expand)
{
    return AddRow(text, parent, expand);
}

report_tree_node *CDataReportCtrl::AddItem(unsigned string_id, report_tree_node *parent, bool expand)
{
    return AddItemText(vqxw::load_string(string_id), parent, expand);
}

report_tree_node *CDataReportCtrl::AddItemText(const QString &text, report_tree_node *parent, bool expand)
{
    // An empty text stays empty instead of becoming a lone colon. Name() later returns the text
    // with the colon.
    return AddRow(text.isEmpty() ? QString() : text + QLatin1Char(':'), parent, expand);
}

void CDataReportCtrl::SetName(report_tree_node *row, const QString &text)
{
    if (row != nullptr)
        SetItemText(row->item, 0, text.toStdString());
}

void CDataReportCtrl::SetValue(report_tree_node *row, const QString &text)
{
    if (row == nullptr)
        return;
    SetItemText(row->item, 1, text.toStdString());
    // The colours are chosen by whether the row has children at this moment. Children added later
    // do not recolour it until its value is set again.
    if (HasChildren(row))
        SetItemState(row, kGroupText, kGroupBack);
    else
        SetItemState(row, kValueText, kValueBack);
}

void CDataReportCtrl::SetItemState(report_tree_node *row, int text_colour, int back_colour)
{
    if (row == nullptr)
        return;
    for (int definition = 0; definition < 2; ++definition)
        SetItemColor(row->item, definition, text_colour, back_colour);
}

int CDataReportCtrl::AddColor(uint32_t colour)
{
    // The index returned is the one to pass to SetItemState as a text or back colour.
    const int index = next_colour_++;
    InsertColor(index, colorref(colour));
    return index;
}

QString CDataReportCtrl::Name(report_tree_node *row) const
{
    return row != nullptr ? QString::fromStdString(GetItemText(row->item, 0)) : QString();
}

QString CDataReportCtrl::Value(report_tree_node *row) const
{
    return row != nullptr ? QString::fromStdString(GetItemText(row->item, 1)) : QString();
}

QSize CDataReportCtrl::GetContentSize() const
{
    const int name = IsColumnActive(0) ? GetColumnWidth(0) : 200;
    const int value = IsColumnActive(1) ? GetColumnWidth(1) : 30;
    // Ten rows of 20 pixels give 218, to which the header's height is added when the list has one.
    int height = GetRowCount() * GetRowHeight() + 18;
    if ((GetStyle() & RCS_NOHEADER) == 0)
        height += const_cast<CDataReportCtrl *>(this)->GetHeaderCtrl()->sizeHint().height();
    return QSize(name + value, height);
}

// --- the view ------------------------------------------------------------------------------

CViewDeviceDataReport::CViewDeviceDataReport(CDocDevice &document, QWidget *parent)
    : CViewDeviceData(document, kDialogId, parent)
{
}

CViewDeviceDataReport::~CViewDeviceDataReport() { kill_timer(kFilterTimer); }

void CViewDeviceDataReport::OnToolBarReady()
{
    QToolBar *bar = DeviceToolBar();
    // Without a filter box no timer is started and filter_edit_ stays null, which OnFilterTimer
    // tests for.
    if (!wantsFilter || bar == nullptr)
        return;
    bar->addSeparator();
    auto *box = new QWidget(bar);
    box->setObjectName(QStringLiteral("id%1").arg(kFilterPlaceCommand));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(1);
    filter_label_ = new QLabel(vqxw::load_string(vqxw::IDS_DEVICE_REPORT_FILTER), box);
    filter_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    filter_edit_ = new QLineEdit(box);
    filter_edit_->setFixedWidth(kFilterEditWidth);
    filter_label_->setFont(bar->font());
    filter_edit_->setFont(bar->font());
    row->addWidget(filter_label_, 1);
    row->addWidget(filter_edit_);
    box->setFixedWidth(kFilterWidth);
    bar->addWidget(box);
    // The box is polled instead of acting on every keystroke, so a long report is not filtered
    // again for each letter typed.
    set_timer(kFilterTimer, 1000);
}

bool CViewDeviceDataReport::CreateReport(bool group_mode, bool white_background, int name_width,
                                         int value_width, const QRect &rect)
{
    margin_ = group_mode ? kGroupMargin : 0;
    // A repeated call sets up the existing list again and does not make a second one.
    if (report_ == nullptr)
        report_ = new CDataReportCtrl(this);
    report_->setObjectName(QStringLiteral("id%1").arg(kReportId));
    if (!report_->CreateReport(group_mode, white_background, name_width, value_width, rect, this))
        return false;
    // This must precede the resize below, whose resize event reaches LayOut; LayOut does nothing
    // while the flag is false.
    ready_ = true;
    // The frame widens so that the list fits.
    const QSize wanted(report_->width() + 2 * margin_, std::max(height(), report_->height()));
    if (width() < wanted.width())
        resize(wanted.width(), height());
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->adjustSize();
    // If the view was already wide enough no resize event follows, so the columns are laid out
    // explicitly.
    LayOut();
    return true;
}

void CViewDeviceDataReport::LayOut()
{
    if (!ready_ || report_ == nullptr)
        return;
    const QSize client = size();
    report_->setGeometry(margin_, margin_, std::max(0, client.width() - margin_),
                         std::max(0, client.height() - margin_));
    // The geometry is set first because the scroll range depends on the list's height. A maximum
    // above zero means that the rows do not all fit.
    const bool scrolls = report_->verticalScrollBar() != nullptr &&
                         report_->verticalScrollBar()->maximum() > 0;
    // The current name width is passed in, so in plain mode a width the name column was given is
    // kept and only the value column adapts.
    const data_report_widths_t w = DataReportColumnWidths(
        report_->GroupMode(), client.width(), margin_, scroll_bar_width(this), scrolls,
        Initialised(), report_->InitialNameWidth(), report_->InitialValueWidth(),
        report_->GetColumnWidth(0));
    report_->SetColumnWidth(0, w.name);
    report_->SetColumnWidth(1, w.value);
}

void CViewDeviceDataReport::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    LayOut();
}

void CViewDeviceDataReport::ResizeToReport()
{
    if (report_ == nullptr)
        return;
    // Switches LayOut off, as the resize events caused below would otherwise replace the geometry
    // set here.
    ready_ = false;
    const data_report_fit_t fit = DataReportFit(report_->GetContentSize(), margin_, scroll_bar_width(this));
    report_->setGeometry(fit.report);
    resize(fit.view);
    // The temporary minimum stops the frame's adjustSize from making the view smaller than the
    // report. It is lifted at the end so that the user can shrink the window again.
    setMinimumSize(fit.view);
    if (Frame() != nullptr) {
        const QSize before = Frame()->size();
        Frame()->adjustSize();
        // Shrunk to fit the view, never grown.
        Frame()->resize(Frame()->size().boundedTo(before));
    }
    setMinimumSize(0, 0);
    ready_ = true;
}

void CViewDeviceDataReport::on_timer(unsigned id)
{
    if (id == kFilterTimer)
        OnFilterTimer();
    else
        CViewDeviceData::on_timer(id);
}

void CViewDeviceDataReport::OnFilterTimer()
{
    if (filter_edit_ == nullptr || report_ == nullptr)
        return;
    // Trimming and upper-casing come before the comparison, so changing "flow" to "Flow " does not
    // filter the list again.
    const QString text = filter_edit_->text().trimmed().toUpper();
    if (text == filter_)
        return;
    filter_ = text;
    report_->FilterItems(text.toStdString());
}

void CViewDeviceDataReport::SetValueNumber(report_tree_node *row, int value, const char *unit)
{
    // A null or empty unit leaves no trailing space: 12 with "Pa" gives "12 Pa", and without a
    // unit "12".
    if (unit != nullptr && unit[0] != '\0')
        SetValueF(row, QStringLiteral("%d %s"), value, unit);
    else
        SetValueF(row, QStringLiteral("%d"), value);
}

void CViewDeviceDataReport::SetValueFormatted(report_tree_node *row, int32_t value, int decimals,
                                              const char *unit)
{
    char buffer[FORMAT_BUFFER_SIZE] = {};
    FormatFixedValue(buffer, value, decimals, unit, 0);
    // The list must have been made by CreateReport before this is called; a null row is ignored by
    // the list's SetValue.
    report_->SetValue(row, QString::fromUtf8(buffer));
}

void CViewDeviceDataReport::SetValueTime(report_tree_node *row, uint32_t time)
{
    std::string text;
    FormatDateTime(text, time);
    report_->SetValue(row, QString::fromStdString(text));
}

int CViewDeviceDataReport::SetItemImage(report_tree_node *row, int image)
{
    // Returns 0 when there is no row or no list yet, and 1 once the image has been passed on for
    // the name column.
    if (row == nullptr || report_ == nullptr)
        return 0;
    report_->SetItemImage(row->item, 0, image);
    return 1;
}

#include "moc_view_device_report.cpp"

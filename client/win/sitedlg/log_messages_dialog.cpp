/*
 * Shows a site's log messages in a table, narrowed by a time range and a level picked in two combo
 * boxes. A pick is translated into m_filter, and Refresh then hands that filter to the caller's
 * m_read and rebuilds the table from the answer. The combo boxes work by item position, so the
 * order in which OnInitDialog adds their texts must match the cases of RangeOfItem and
 * LevelOfItem.
 */
#include "sitedlg/log_messages_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"
#include "ui_log_messages_dialog.h"

namespace {

// The levels' icons: a round mark in the level's colour (critical, error, warning, notice,
// information; the sixth is the list's spare).
QIcon logmsg_icon(int index)
{
    static const QColor colours[] = {QColor(128, 0, 0),   QColor(220, 0, 0),   QColor(240, 160, 0),
                                     QColor(230, 220, 0), QColor(0, 90, 200), QColor(128, 128, 128)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(40, 40, 40));
    // The clamp keeps an index outside the table from reading past it; LevelName itself gives only
    // 0 to 4.
    painter.setBrush(colours[std::clamp(index, 0, 5)]);
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(pixmap);
}

} // namespace

CDialogLogMessages::CDialogLogMessages(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogMessages)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2431, &QPushButton::clicked, this, &CDialogLogMessages::Refresh);
    connect(form_->id2434, &QPushButton::clicked, this, &CDialogLogMessages::OnAcknowledge);
}

// Defined here, where the generated form class is complete, as the unique_ptr needs that to delete
// it.
CDialogLogMessages::~CDialogLogMessages() = default;

int32_t CDialogLogMessages::LevelOfItem(int item)
{
    // The last item (and anything past the list) keeps the debug messages too.
    constexpr int32_t kDebugLevel = 6;
    // Items 0 to 3 become levels 2 to 5, so item 1, the errors, gives 3. The fifth item and -1, an
    // empty combo box, both give 6.
    return item >= 0 && item <= 3 ? item + 2 : kDebugLevel;
}

void CDialogLogMessages::RangeOfItem(int item, int64_t now, site_log_filter_t *filter)
{
    // Cleared first because the filter passed in is a copy of the current one and may still carry
    // the session flag.
    filter->session = false;
    switch (item) {
    case 0:
        // The session range and the full range both have start 0; only the session flag tells them
        // apart.
        filter->start = 0;
        filter->session = true;
        break;
    case 1:
        filter->start = now - 3600;
        break;
    case 2:
        filter->start = now - 86400;
        break;
    case 3:
        filter->start = now - 7 * 86400;
        break;
    case 4:
        filter->start = now - 28 * 86400;
        break;
    case 5:
        // Midnight of the current day in local time, unlike the 24 hours of item 2: at 10:00 this
        // reaches back ten hours.
        filter->start = QDateTime(QDateTime::fromSecsSinceEpoch(now).date(), QTime(0, 0)).toSecsSinceEpoch();
        break;
    default:
        filter->start = 0;
        break;
    }
}

QString CDialogLogMessages::LevelName(int32_t level, int *icon)
{
    switch (level) {
    case 3:
        *icon = 1;
        return vqxw::load_string(vqxw::IDS_SITEMSG_LEVEL_ERROR);
    case 4:
        *icon = 2;
        return vqxw::load_string(vqxw::IDS_SITEMSG_LEVEL_WARNING);
    case 5:
        *icon = 3;
        return vqxw::load_string(vqxw::IDS_SITEMSG_LEVEL_NOTICE);
    case 6:
        *icon = 4;
        return vqxw::load_string(vqxw::IDS_SITEMSG_LEVEL_INFO);
    // Takes level 2 as well as any value not listed above.
    default:
        *icon = 0;
        return vqxw::load_string(vqxw::IDS_SITEMSG_LEVEL_CRITICAL);
    }
}

QString CDialogLogMessages::TimeText(int32_t time)
{
    // A time of 0 stands for no time and leaves the cell empty instead of showing the epoch.
    if (time == 0)
        return QString();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time);
    if (!local.isValid())
        return QString();
    const QDate d = local.date();
    const QTime t = local.time();
    // Built by hand with fixed widths, so the text does not depend on the user's locale.
    return QString::asprintf("%04d.%02d.%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second());
}

void CDialogLogMessages::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    QTableWidget *list = form_->id2430;
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->setColumnCount(3);
    list->setHorizontalHeaderLabels({vqxw::load_string(vqxw::IDS_SITEMSG_COLUMN_LEVEL),
                                     vqxw::load_string(vqxw::IDS_SITEMSG_COLUMN_TIME),
                                     vqxw::load_string(vqxw::IDS_SITEMSG_COLUMN_TEXT)});
    list->setColumnWidth(0, 120);
    list->setColumnWidth(1, 120);
    // The text column takes what the two columns of 120 leave, but at least 300. With a viewport
    // of 800 and a scroll bar of 17 it gets 542.
    list->setColumnWidth(2, std::max(300, list->viewport()->width() -
                                              list->verticalScrollBar()->sizeHint().width() - 241));
    const unsigned ranges[] = {vqxw::IDS_SITEMSG_RANGE_SESSION, vqxw::IDS_SITEMSG_RANGE_HOUR,
                               vqxw::IDS_SITEMSG_RANGE_DAY,     vqxw::IDS_SITEMSG_RANGE_WEEK,
                               vqxw::IDS_SITEMSG_RANGE_4WEEKS,  vqxw::IDS_SITEMSG_RANGE_TODAY,
                               vqxw::IDS_SITEMSG_RANGE_ALL};
    for (unsigned id : ranges)
        form_->id2432->addItem(vqxw::load_string(id));
    const unsigned levels[] = {vqxw::IDS_SITEMSG_FILTER_CRITICAL, vqxw::IDS_SITEMSG_FILTER_ERRORS,
                               vqxw::IDS_SITEMSG_FILTER_WARNINGS, vqxw::IDS_SITEMSG_FILTER_NOTICES,
                               vqxw::IDS_SITEMSG_FILTER_INFO};
    for (unsigned id : levels)
        form_->id2433->addItem(vqxw::load_string(id));
    form_->id2432->setCurrentIndex(0);
    form_->id2433->setCurrentIndex(1);
    // Nothing here copies the combo boxes into the filter, so the defaults of site_log_filter_t
    // must agree with the items just selected: the session range and level 3.
    m_filter = site_log_filter_t{};
    // Connected only now, because filling the boxes and setting their items would otherwise
    // already start reads.
    connect(form_->id2432, &QComboBox::currentIndexChanged, this, &CDialogLogMessages::OnRangeChanged);
    connect(form_->id2433, &QComboBox::currentIndexChanged, this, &CDialogLogMessages::OnLevelChanged);
    Refresh();
}

void CDialogLogMessages::OnRangeChanged(int item)
{
    // The start is worked out once, when the range is picked. Refresh reuses it, so "last hour"
    // picked at 10:00 still begins at 9:00 when the button is pressed later.
    const int64_t now = m_now ? m_now() : QDateTime::currentSecsSinceEpoch();
    site_log_filter_t next = m_filter;
    RangeOfItem(item, now, &next);
    // An equal filter would only fetch the same messages again, so the read is spared.
    if (next == m_filter)
        return;
    m_filter = next;
    Refresh();
}

void CDialogLogMessages::OnLevelChanged(int item)
{
    const int32_t level = LevelOfItem(item);
    if (level == m_filter.level)
        return;
    m_filter.level = level;
    Refresh();
}

void CDialogLogMessages::Refresh()
{
    QTableWidget *list = form_->id2430;
    // Emptied before the read, so a failed one leaves a blank table and not messages that belong
    // to another filter. This also deletes the old items.
    list->setRowCount(0);
    std::vector<site_log_message_t> messages;
    if (!m_read || !m_read(m_filter, &messages))
        return;
    // The rows must exist before setItem is called for them. The table then owns the items, and
    // they keep the order in which m_read gave them.
    list->setRowCount(static_cast<int>(messages.size()));
    int row = 0;
    for (const site_log_message_t &m : messages) {
        int icon = 0;
        auto *level = new QTableWidgetItem(LevelName(m.level, &icon));
        level->setIcon(logmsg_icon(icon));
        list->setItem(row, 0, level);
        list->setItem(row, 1, new QTableWidgetItem(TimeText(m.time)));
        list->setItem(row, 2, new QTableWidgetItem(m.text));
        ++row;
    }
}

void CDialogLogMessages::OnAcknowledge()
{
    // Only passes the click on; the table is not read again here.
    if (m_acknowledge)
        m_acknowledge();
}

#include "moc_log_messages_dialog.cpp"

/*
 * Runs a page holding a list of configuration nodes, with buttons, keys and a filter that act on
 * it. A derived page supplies the columns, the rows and the add, edit and delete operations; the
 * base calls them, refills the list when they report a change and keeps the scroll position.
 * FillList must store each row's cfg_node_t pointer as item data, because the selection is turned
 * back into nodes from there. The configuration, the site and the images come from the sheet the
 * page belongs to.
 */
#include "alarmcond/alarm_list_page.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_list_page.h"

// Puts a list where the form has a placeholder widget, which stays hidden in the layout. The
// page's layout must be a vertical box, since the cast is not checked.
CReportCtrl *alarm_list_in_place(QWidget *page, QWidget *place, unsigned id, uint32_t style)
{
    place->hide();
    auto *list = new CReportCtrl(page, style);
    list->setObjectName(vqxw::dialog::ControlName(id));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    list->setMinimumSize(place->minimumSize());
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->insertWidget(layout->indexOf(place), list, 1);
    return list;
}

// Columns and rows are not set up here: they come from virtual methods of the derived page, which
// is not yet constructed at this point. OnInitDialog does that work.
CDialogConfigAlarmsList::CDialogConfigAlarmsList(unsigned template_id, unsigned caption_id,
                                                 uint32_t list_style, QWidget *parent)
    : vqxw::window<vqxw::property_page>(template_id, parent), form_(new Ui::CDialogConfigAlarmsList)
{
    form_->setupUi(this);
    setWindowTitle(vqxw::load_string(caption_id));
    list_ = alarm_list_in_place(this, form_->id2685, IDC_LIST, list_style);
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        OnListNotify(n.code, n.keys);
        return 0;
    });
    form_->id1872->hide();
    connect(form_->id1702, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id1704, &QPushButton::clicked, this, [this] { OnAddSet(); });
    connect(form_->id3405, &QPushButton::clicked, this, [this] { OnCopySet(); });
    connect(form_->id1703, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(form_->id1769, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(form_->id1870, &QPushButton::clicked, this, [this] { OnTest(); });
    connect(form_->id1872, &QPushButton::clicked, this, [this] { OnTestOne(); });
    connect(form_->id3020, &QLineEdit::textChanged, this,
            [this](const QString &text) { OnFilterChanged(text); });
}

CDialogConfigAlarmsList::~CDialogConfigAlarmsList()
{
    // The list goes after this object: no notification may reach it any more.
    list_->SetParent({});
}

void CDialogConfigAlarmsList::OnInitDialog()
{
    for (QPushButton *b : {form_->id1703, form_->id3405, form_->id1769, form_->id1870})
        b->setEnabled(false);
    if (auto *sheet = dynamic_cast<CDialogConfigAlarms *>(Sheet())) {
        list_->SetImageList(&sheet->Images(), nullptr, nullptr);
        // A configuration or site set on the page beforehand takes precedence; the sheet's is used
        // only where the page has none.
        if (m_config == nullptr)
            m_config = sheet->m_config;
        if (m_site == nullptr)
            m_site = sheet->m_site;
    }
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    static const char no_items[] = "";
    list_->SetProperty(3, reinterpret_cast<intptr_t>(no_items));
    // The columns must exist before FillList inserts rows and sorts by them.
    DefineColumns();
    vqxw::property_page::OnInitDialog();
    FillList();
    UpdateButtons();
}

bool CDialogConfigAlarmsList::OnSetActive()
{
    // Refilled on each activation, so that changes made to the shared configuration on another
    // page show up here.
    KeepScroll([this] { FillList(); });
    form_->id1870->setVisible(m_showTest != 0);
    UpdateButtons();
    if (m_errorFlag != 0) {
        const uint32_t now = sys_time_now();
        // Limits the warning to one in five seconds: after one at 100, a time of 105 stays silent
        // and 106 warns again. A clock set back gives a smaller time than the last one and also
        // warns, instead of staying silent until it catches up.
        if (now < m_lastWarning || now > m_lastWarning + 5) {
            // Posted rather than shown directly, so that the activation finishes before the modal
            // box opens.
            vqxw::post_message(this, WM_ALARMS_CONFIG_ERROR);
            m_lastWarning = now;
        }
    }
    return true;
}

intptr_t CDialogConfigAlarmsList::on_message(unsigned msg, uintptr_t, intptr_t)
{
    if (msg != WM_ALARMS_CONFIG_ERROR)
        return 0;
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARMS_CONFIG_ERROR), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return 1;
}

// The nodes are gathered into a separate vector, so callers can delete them without walking the
// list at the same time. The pointers hold only as long as the nodes stay in the tree.
std::vector<cfg_node_t *> CDialogConfigAlarmsList::SelectedAlarms() const
{
    std::vector<cfg_node_t *> out;
    for (int row = 0; row < list_->GetRowCount(); ++row) {
        const int item = list_->GetItemFromRow(row);
        if ((list_->GetItemState(row) & RCIS_SELECTED) != 0)
            out.push_back(reinterpret_cast<cfg_node_t *>(list_->GetItemData(item)));
    }
    return out;
}

// Keeps the page's own flag and the property page's state in step; ClearModified undoes both.
void CDialogConfigAlarmsList::MarkModified()
{
    m_modified = 1;
    SetModified(true);
}

void CDialogConfigAlarmsList::ClearModified()
{
    m_modified = 0;
    SetModified(false);
}

bool CDialogConfigAlarmsList::DeleteAlarms()
{
    const std::vector<cfg_node_t *> alarms = SelectedAlarms();
    if (alarms.empty() || m_config == nullptr)
        return false;
    MarkModified();
    // From here until the refill the list still holds pointers to deleted nodes. Returning true is
    // what makes OnDelete call FillList, so an override that deletes must return true as well.
    for (cfg_node_t *alarm : alarms)
        cfg_node_delete(m_config->Tree(), alarm);
    return true;
}

// Has to run after a refill as well as after a selection change, because rebuilding the rows can
// remove the selection the buttons depend on.
void CDialogConfigAlarmsList::UpdateButtons()
{
    const bool selected = list_->GetFirstSelectedItem() >= 0;
    form_->id1702->setEnabled(CanAdd());
    form_->id1704->setEnabled(CanAddSet());
    form_->id1703->setEnabled(selected && CanEdit());
    form_->id3405->setEnabled(selected && CanCopySet());
    form_->id1769->setEnabled(selected);
    form_->id1870->setEnabled(selected);
}

// Qt limits the restored value to the scroll bar's new range. If the position was 40 and the
// shorter list now scrolls only to 25, the view ends at 25.
void CDialogConfigAlarmsList::KeepScroll(const std::function<void()> &run)
{
    const int position = list_->verticalScrollBar()->value();
    run();
    list_->verticalScrollBar()->setValue(position);
}

void CDialogConfigAlarmsList::OnAdd()
{
    KeepScroll([this] {
        if (AddAlarm())
            FillList();
    });
}

void CDialogConfigAlarmsList::OnAddSet()
{
    KeepScroll([this] {
        if (AddAlarmSet()) {
            FillList();
            UpdateButtons();
        }
    });
}

void CDialogConfigAlarmsList::OnCopySet()
{
    KeepScroll([this] {
        if (CopyAlarmSet()) {
            FillList();
            UpdateButtons();
        }
    });
}

void CDialogConfigAlarmsList::OnEdit()
{
    KeepScroll([this] {
        if (EditAlarm()) {
            FillList();
            UpdateButtons();
        }
    });
}

void CDialogConfigAlarmsList::OnDelete()
{
    KeepScroll([this] {
        if (DeleteAlarms()) {
            FillList();
            UpdateButtons();
        }
    });
}

void CDialogConfigAlarmsList::OnTest()
{
    KeepScroll([this] { TestAlarm(); });
}

void CDialogConfigAlarmsList::OnTestOne()
{
    KeepScroll([this] { TestAlarmOne(); });
}

void CDialogConfigAlarmsList::OnFilterChanged(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    if (filter == m_filter)
        return;
    m_filter = filter;
    KeepScroll([this] {
        FillList();
        UpdateButtons();
    });
}

void CDialogConfigAlarmsList::OnListNotify(int code, uint32_t keys)
{
    switch (code) {
    case RCN_ITEMCHANGED:
        UpdateButtons();
        break;
    case RCN_DBLCLICK:
        // A double click follows the edit button, so it does nothing on a page that cannot edit or
        // without a selection.
        if (form_->id1703->isEnabled())
            OnEdit();
        break;
    case RCN_KEYDOWN:
        if (keys == Qt::Key_Insert && form_->id1702->isEnabled())
            OnAdd();
        else if (keys == Qt::Key_Delete)
            OnDelete();
        break;
    default:
        break;
    }
}

void CDialogConfigAlarmsList::SetColumns(const std::vector<column_t> &columns)
{
    list_->DeleteAllColumns();
    int others = 0;
    for (const column_t &c : columns)
        others += c.width > 0 ? c.width : 0;
    // Before the page is first laid out the viewport can still be very narrow; up to 100 the
    // list's minimum width is used instead.
    const int client = list_->viewport()->width() > 100 ? list_->viewport()->width()
                                                          : list_->minimumWidth();
    // A column with width 0 gets this remainder. With a client width of 500, a scroll bar of 17
    // and fixed columns of 270 it is 500 - 17 - 270 - 5 = 208. The remainder is not divided, so it
    // suits one such column.
    const int rest = std::max(
        70, client - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - others - 5);
    int position = 0;
    for (const column_t &c : columns) {
        CReportModel::structSUBITEM column;
        column.flags = (c.centred ? HDF_CENTER : HDF_LEFT) | HDF_STRING;
        column.width = c.width > 0 ? c.width : rest;
        column.title = vqxw::load_string(c.title).toStdString();
        list_->DefineColumn(position, column);
        list_->ActivateColumn(position, position);
        ++position;
    }
}

void CDialogConfigAlarmsList::ShowSetButtons(bool shown)
{
    form_->id1704->setVisible(shown);
    form_->id3405->setVisible(shown);
}

QString CDialogConfigAlarmsList::AlarmNameText(const cfg_node_t *tree, const cfg_node_t *alarm)
{
    const char *name = cfg_get_value(tree, alarm, "alarm_name");
    if (name == nullptr || *name == '\0')
        return vqxw::load_string(vqxw::IDS_ALARMS_NO_NAME);
    return QString::fromUtf8(name);
}

// An empty filter lets everything through. Otherwise a match in the name or in one of the extra
// texts is enough; m_filter is already in upper case.
bool CDialogConfigAlarmsList::PassesFilter(const QString &name, const std::vector<QString> &extra) const
{
    if (m_filter.isEmpty() || name.toUpper().contains(m_filter))
        return true;
    return std::any_of(extra.begin(), extra.end(),
                       [this](const QString &t) { return t.toUpper().contains(m_filter); });
}

#include "moc_alarm_list_page.cpp"

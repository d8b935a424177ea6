#include "shell/tool_bar_customize.h"

#include <QAbstractButton>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <map>

#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "shell/app.h"
#include "shell/shell_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_tool_bar_customize.h"

namespace {

bool customize_offered(const customize_item_t &e) {
    return e.id != CUSTOMIZE_SELF && e.id != CUSTOMIZE_SEPARATOR;
}

// The text of a group row; 0 for an entry that goes to the top level.
unsigned customize_group_text(int32_t group) {
    switch (group) {
    case CUSTOMIZE_GROUP_BASIC:
        return vqxw::IDS_CUSTOMIZE_GROUP_BASIC;
    case CUSTOMIZE_GROUP_TIME:
        return vqxw::IDS_CUSTOMIZE_GROUP_TIME;
    case CUSTOMIZE_GROUP_OTHER:
        return vqxw::IDS_CUSTOMIZE_GROUP_OTHER;
    default:
        return 0;
    }
}

// Group rows carry this id; item rows their item's.
constexpr intptr_t kGroupRow = -1;

} // namespace

CDialogCustomizeOptions::CDialogCustomizeOptions(const customize_item_t *table, QWidget *parent,
                                                 CClientConfig *config)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCustomizeOptions), m_table(table),
      m_config(config != nullptr ? config : GetClientConfig()) {
    form_->setupUi(this);
    connect(form_->id3479, &QAbstractButton::clicked, this, [this] { OnDefaults(); });
    ConnectButtons();
}

CDialogCustomizeOptions::~CDialogCustomizeOptions() = default;

void CDialogCustomizeOptions::OnInitDialog() {
    vqxw::dialog::OnInitDialog();
    if (m_list == nullptr) {
        // The list takes the place of the static that marks it.
        QLabel *place = form_->id2685;
        m_list = new CReportCtrl(this, RCS_TREE | RCS_SINGLESELECT | RCS_NOSORT | RCS_SHOWSELALWAYS);
        m_list->setObjectName(ControlName(IDC_LIST));
        m_list->setFrameShape(QFrame::StyledPanel);
        m_list->setFrameShadow(QFrame::Sunken);
        m_list->setMinimumSize(place->minimumSize());
        delete layout()->replaceWidget(place, m_list); // the old item only
        place->hide();
        m_list->SetItemHeight(m_list->GetRowHeight() + 2);
        CReportModel::structSUBITEM column;
        column.title = vqxw::load_string(vqxw::IDS_CUSTOMIZE_NAME).toStdString();
        const int frame = 2 * m_list->frameWidth();
        column.width = place->minimumWidth() - frame - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        m_list->DefineColumn(0, column);
        m_list->ActivateColumn(0, 0);
        m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
            if (n.code == RCN_CLICK && n.item >= 0) {
                ToggleItem(n.item);
            } else if (n.code == RCN_KEYDOWN && n.keys == static_cast<uint32_t>(Qt::Key_Space)) {
                if (n.item >= 0) ToggleItem(n.item);
                return 1; // the key flips the box only
            }
            return 0;
        });
    }
    FillList(false);
}

void CDialogCustomizeOptions::FillList(bool defaults) {
    m_list->DeleteAllItems();
    std::map<int32_t, report_tree_node *> groups;
    for (const customize_item_t *e = m_table; e != nullptr && e->id != CUSTOMIZE_END; e++) {
        if (!customize_offered(*e)) continue;
        report_tree_node *parent = RCTI_ROOT;
        if (const unsigned text = customize_group_text(e->group); text != 0) {
            auto found = groups.find(e->group);
            if (found == groups.end()) {
                CReportModel::structITEMINFO group;
                group.nMask = RCIF_TEXT | RCIF_PARAM;
                group.iSubItem = 0;
                group.text = vqxw::load_string(text).toStdString();
                group.lParam = kGroupRow;
                found = groups.emplace(e->group, m_list->InsertTreeItem(group, RCTI_ROOT, RCTI_LAST)).first;
            }
            parent = found->second;
        }
        const bool on = defaults ? e->def != 0 : m_config->GetCustomizeEnable(m_kind, e->id, e->def != 0);
        CReportModel::structITEMINFO item;
        item.nMask = RCIF_TEXT | RCIF_CHECK | RCIF_PARAM;
        item.iSubItem = 0;
        item.text = vqxw::load_string(static_cast<unsigned>(e->caption)).toStdString();
        item.iCheck = on ? 1 : 0;
        item.lParam = e->id;
        m_list->InsertTreeItem(item, parent, RCTI_LAST);
    }
    m_list->ExpandTree(RCTI_ROOT, 1, -1);
    m_list->viewport()->update();
}

void CDialogCustomizeOptions::ToggleItem(int item) {
    if (m_list->GetItemData(item) == kGroupRow) return;
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = 0;
    if (m_list->GetItem(info) == 0) return;
    m_list->SetItemCheck(item, 0, info.iCheck == 1 ? 0 : 1);
    m_list->viewport()->update();
}

void CDialogCustomizeOptions::OnDefaults() {
    FillList(true);
}

void CDialogCustomizeOptions::OnOK() {
    for (int item = 0; item < m_list->GetItemCount(); item++) {
        const intptr_t id = m_list->GetItemData(item);
        if (id == kGroupRow) continue;
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_CHECK;
        info.iItem = item;
        info.iSubItem = 0;
        m_list->GetItem(info);
        m_config->SetCustomizeEnable(m_kind, static_cast<int>(id), info.iCheck == 1);
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_tool_bar_customize.cpp"

/*
 * Edits which site variable each Modbus register serves, along with the slave's switch and port.
 * Bindings go into the configuration copy at once, from EditBinding, DeleteBindings and the bulk
 * dialog, while the switch and the port are written only in OnKillActive. The list is just a view:
 * after a change FillList builds it again from the configuration, and each row carries the key
 * that leads back to its entry. The binding dialog only fills its m_ fields and leaves the writing
 * to the page; the bulk dialog writes its bindings itself.
 */
#include "srvcfg/mbs_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "controls/config_tree.h"
#include "db/infostr.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_mbs_page.h"
#include "ui_mbs_reg_dialog.h"
#include "ui_mbs_vars_dialog.h"

namespace {

// Holds the key exactly as the configuration has it. Building it from the columns would turn an
// older "100:f" into "100:0", which names another entry.
constexpr int mbs_key_role = Qt::UserRole;
// Holds an index into names_, since the position of a row changes when the list is sorted.
constexpr int mbs_name_role = Qt::UserRole + 1;

void mbs_error(QWidget *parent, unsigned id)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// Lets only digits be typed, but accepts an empty text and any length, so the range is still
// checked when the text is read. The parent owns the validator.
QValidator *mbs_digits(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// The decimal value of a digits-only text; false for an empty text or one beyond 32 bits.
bool mbs_text_number(const QString &text, unsigned *out)
{
    const std::string bytes = SrvCfgUtf8(text.trimmed());
    const char *p = bytes.c_str();
    // The whole text must be used up: "502" passes, while "502x" stops at the x and fails.
    return SrvCfgMbsNumber(p, out) && *p == '\0';
}

} // namespace

// Any value outside the five types gives "?"; FillList relies on this for keys that do not parse.
QString SrvCfgMbsTypeText(unsigned type)
{
    switch (type) {
    case kMbsTypeFloat: return vqxw::load_string(vqxw::IDS_SRVCFG_MBS_FLOAT);
    case kMbsTypeU16: return vqxw::load_string(vqxw::IDS_SRVCFG_MBS_U16);
    case kMbsTypeS16: return vqxw::load_string(vqxw::IDS_SRVCFG_MBS_S16);
    case kMbsTypeU32: return vqxw::load_string(vqxw::IDS_SRVCFG_MBS_U32);
    case kMbsTypeS32: return vqxw::load_string(vqxw::IDS_SRVCFG_MBS_S32);
    default: return QStringLiteral("?");
    }
}

// ---- The page ------------------------------------------------------------------------------

CDialogConfigSiteMBS::CDialogConfigSiteMBS(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteMBS), config_(config),
      site_(site)
{
    form_->setupUi(this);
    form_->id5531->setValidator(mbs_digits(this));
    QTreeWidget *list = form_->id5532;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SRVCFG_MBS_COLUMN_REGISTER),
                           vqxw::load_string(vqxw::IDS_SRVCFG_MBS_COLUMN_TYPE),
                           vqxw::load_string(vqxw::IDS_SRVCFG_MBS_COLUMN_VARIABLE)});
    list->header()->resizeSection(0, 80);
    list->header()->resizeSection(1, 120);
    // This also fires when OnInitDialog sets the check box, which is why that method ends by
    // clearing the modified mark.
    connect(form_->id5530, &QCheckBox::toggled, this, [this] { OnEnable(); SetModified(); });
    // textEdited reports only typing, so filling in the port from the program does not mark the
    // page as modified.
    connect(form_->id5531, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(form_->id5533, &QPushButton::clicked, this, [this] { BulkAdd(); });
    connect(form_->id5534, &QPushButton::clicked, this, [this] { EditBinding(-1); });
    connect(form_->id5535, &QPushButton::clicked, this, [this] {
        // Without this test a row of -1 would reach EditBinding, which takes it as a request for a
        // new binding.
        if (CurrentRow() >= 0)
            EditBinding(CurrentRow());
    });
    connect(form_->id5536, &QPushButton::clicked, this, [this] { DeleteBindings(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        EditBinding(form_->id5532->indexOfTopLevelItem(item));
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnEnable(); });
    // The shortcut belongs to the list alone, so Insert and Delete keep their usual meaning in the
    // port box.
    auto *insert = new QShortcut(QKeySequence(Qt::Key_Insert), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(insert, &QShortcut::activated, this, [this] { EditBinding(-1); });
    auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { DeleteBindings(); });
}

CDialogConfigSiteMBS::~CDialogConfigSiteMBS() = default;

void CDialogConfigSiteMBS::OnInitDialog()
{
    cfg_node_t *tree = config_->Tree();
    // The section must exist before a bulk add, whose OnOK gives up when it finds none.
    if (cfg_find_node(tree, nullptr, server_cfg::kMbsSection) == nullptr)
        cfg_add_section(tree, server_cfg::kMbsSection);
    form_->id5530->setChecked(config_->Get(server_cfg::kMbsEnable) != 0);
    form_->id5531->setText(QString::number(static_cast<unsigned>(config_->Get(server_cfg::kMbsPort))));
    FillList(true);
    OnEnable();
    // Must come last, because filling the form can itself set the mark.
    SetModified(false);
}

// Returns the row to edit, or -1 with nothing selected. The current item may be unselected, for
// instance after a Ctrl+click on it, and then the first selected item is taken instead.
int CDialogConfigSiteMBS::CurrentRow() const
{
    const QList<QTreeWidgetItem *> chosen = form_->id5532->selectedItems();
    if (chosen.isEmpty())
        return -1;
    QTreeWidgetItem *current = form_->id5532->currentItem();
    return form_->id5532->indexOfTopLevelItem(current != nullptr && current->isSelected()
                                                  ? current
                                                  : chosen.front());
}

// Edit and delete need both the switch on and a selection, so this runs on each change of either
// and after the list is rebuilt.
void CDialogConfigSiteMBS::OnEnable()
{
    const bool on = form_->id5530->isChecked();
    const bool chosen = !form_->id5532->selectedItems().isEmpty();
    SrvCfgEnable({form_->id5531, form_->id5532, form_->id5533, form_->id5534}, on);
    SrvCfgEnable({form_->id5535, form_->id5536}, on && chosen);
}

// Rebuilds the rows from the section and thereby drops the selection. With sorted the rows go by
// register number; without it they keep the order in which the configuration yields its keys.
void CDialogConfigSiteMBS::FillList(bool sorted)
{
    QTreeWidget *list = form_->id5532;
    list->clear();
    struct row_t {
        unsigned reg;
        std::string key;
        QStringList texts;
    };
    std::vector<row_t> rows;
    cfg_node_t *tree = config_->Tree();
    const cfg_node_t *section = cfg_find_node(tree, nullptr, server_cfg::kMbsSection);
    cfg_iter_t it;
    if (section != nullptr && cfg_node_values_begin(tree, section, &it)) {
        while (const char *key = cfg_iter_next_key(&it)) {
            // Skips the settings that share the section, such as "enable" and "port", since a
            // binding key starts with a digit.
            if (key[0] < '0' || key[0] > '9')
                continue;
            unsigned reg = 0, type = kMbsTypeS32 + 1;
            const bool parsed = SrvCfgMbsParseKey(key, &reg, &type);
            const char *value = cfg_get_value(tree, section, key);
            const QString name = value != nullptr && value[0] != '\0'
                                     ? QString::fromStdString(SrvCfgVarDisplayName(site_, value))
                                     : QString();
            // A key that starts with a digit but does not parse is still listed, with an empty
            // register and "?" as its type, so that it can be seen and deleted.
            rows.push_back({parsed ? reg : 0u, key,
                            {parsed ? QString::number(static_cast<int>(reg)) : QString(),
                             SrvCfgMbsTypeText(parsed ? type : kMbsTypeCount), name}});
        }
    }
    // Keys that did not parse count as register 0. The stable sort keeps rows with the same
    // register, such as "100:1" and "100:3", in the order of the configuration.
    if (sorted)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const row_t &a, const row_t &b) { return a.reg < b.reg; });
    for (const row_t &r : rows) {
        auto *item = new QTreeWidgetItem(list, r.texts);
        item->setData(0, mbs_key_role, QString::fromStdString(r.key));
    }
    OnEnable();
}

// The keys come in the order shown, so the position of a key in the result is a row number that
// SelectRows accepts.
std::vector<std::string> CDialogConfigSiteMBS::RowKeys() const
{
    std::vector<std::string> keys;
    for (int i = 0; i < form_->id5532->topLevelItemCount(); ++i)
        keys.push_back(form_->id5532->topLevelItem(i)->data(0, mbs_key_role).toString().toStdString());
    return keys;
}

void CDialogConfigSiteMBS::SelectRows(const std::vector<int> &rows)
{
    form_->id5532->clearSelection();
    // A row number outside the list yields no item and is passed over.
    for (int r : rows)
        if (QTreeWidgetItem *item = form_->id5532->topLevelItem(r)) {
            item->setSelected(true);
            // The Select flag adds to the selection; the plain call would drop the rows selected
            // before. The last row given ends up current, so CurrentRow returns that one.
            form_->id5532->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
}

// Adds a binding for a row of -1, otherwise edits the one at that row. The dialog changes nothing
// in the configuration, so leaving it without OK needs no undoing.
void CDialogConfigSiteMBS::EditBinding(int row)
{
    CDialogConfigMBSReg dialog(site_, this);
    std::string old_key;
    if (row >= 0) {
        const QTreeWidgetItem *item = form_->id5532->topLevelItem(row);
        if (item == nullptr)
            return;
        old_key = item->data(0, mbs_key_role).toString().toStdString();
        unsigned reg = 0, type = 0;
        // A row whose key does not parse opens no dialog, because there is no register or type to
        // show.
        if (!SrvCfgMbsParseKey(old_key.c_str(), &reg, &type))
            return;
        dialog.m_address = reg;
        dialog.m_type = static_cast<int>(type);
        const char *value = cfg_get_value_at(config_->Tree(), server_cfg::kMbsSection, old_key.c_str());
        dialog.m_value = value != nullptr ? value : "";
    }
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    // The new key first: a refused write leaves the old binding in place.
    const std::string key = SrvCfgMbsKey(dialog.m_address, static_cast<unsigned>(dialog.m_type));
    if (config_->SetString(server_cfg::kMbsSection, key.c_str(), dialog.m_value.c_str(), true) != 0)
        return;
    // With the key unchanged the write above has already replaced the variable, and deleting would
    // remove it again. Moving 100:0 to 200:0 deletes 100:0, and an older "100:f" kept as a float
    // is replaced by "100:0".
    if (!old_key.empty() && old_key != key)
        cfg_delete_value_at(config_->Tree(), server_cfg::kMbsSection, old_key.c_str());
    SetModified();
    FillList(true);
}

void CDialogConfigSiteMBS::DeleteBindings()
{
    const QList<QTreeWidgetItem *> chosen = form_->id5532->selectedItems();
    // Needed for the Delete key, which can arrive with nothing selected although the button is
    // disabled then.
    if (chosen.isEmpty())
        return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_MBS_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // The items must stay alive while their keys are read, so the list is rebuilt only after the
    // loop.
    for (const QTreeWidgetItem *item : chosen)
        cfg_delete_value_at(config_->Tree(), server_cfg::kMbsSection,
                            item->data(0, mbs_key_role).toString().toUtf8().constData());
    SetModified();
    FillList(false);
}

// By the time the dialog ends with IDOK it has written its bindings, so only the mark and the list
// are left to update.
void CDialogConfigSiteMBS::BulkAdd()
{
    CDialogConfigMBSVars dialog(config_, site_, this);
    if (dialog.DoModal() == vqxw::IDOK) {
        SetModified();
        FillList(false);
    }
}

// Stores the switch and the port when the page is left. The port is checked before either write,
// so a refused one leaves both settings as they were.
bool CDialogConfigSiteMBS::OnKillActive()
{
    // An empty port is the standard one; any other must be a TCP port.
    unsigned port = static_cast<unsigned>(server_cfg::kMbsPort.def);
    const QString text = form_->id5531->text().trimmed();
    // An empty text skips the parsing and keeps the default set above. "0" and "65536" both parse
    // but fall outside the range.
    if (!text.isEmpty() && (!mbs_text_number(text, &port) || port < 1 || port > 65535)) {
        mbs_error(this, vqxw::IDS_SRVCFG_TCP_PORT_ERROR);
        form_->id5531->setFocus();
        return false;
    }
    if (config_->Set(server_cfg::kMbsEnable, form_->id5530->isChecked() ? 1 : 0) != 0)
        return false;
    return config_->Set(server_cfg::kMbsPort, static_cast<int>(port)) == 0;
}

// ---- The binding dialog --------------------------------------------------------------------

CDialogConfigMBSReg::CDialogConfigMBSReg(CSite *site, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigMBSReg), site_(site)
{
    form_->setupUi(this);
    ConnectButtons();
    form_->id5540->setValidator(mbs_digits(this));
    connect(form_->id5542, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString filter = text.toUpper().trimmed();
        // Compares the trimmed upper-case text, so a trailing space or a change of case does not
        // rebuild the list.
        if (filter != filter_) {
            filter_ = filter;
            FillVariables();
        }
    });
}

CDialogConfigMBSReg::~CDialogConfigMBSReg() = default;

void CDialogConfigMBSReg::OnInitDialog()
{
    form_->id5540->setText(QString::number(m_address));
    QComboBox *types = form_->id5541;
    types->clear();
    // The code travels as item data because the order shown differs from the numbering: float is 0
    // but stands last.
    for (unsigned code : {kMbsTypeU16, kMbsTypeS16, kMbsTypeU32, kMbsTypeS32, kMbsTypeFloat})
        types->addItem(SrvCfgMbsTypeText(code), code);
    // A type outside the five is not found and leaves the box without a choice, which OnOK refuses
    // until one is picked.
    types->setCurrentIndex(types->findData(static_cast<unsigned>(m_type)));
    FillVariables();
    vqxw::dialog::OnInitDialog();
}

// Fills the variable box with what passes the filter. The wanted name is the current choice, or
// m_value while nothing is chosen, as on the first call from OnInitDialog.
void CDialogConfigMBSReg::FillVariables()
{
    QComboBox *list = form_->id5543;
    // The choice made so far survives a new filter while it still passes.
    const QVariant chosen = list->currentIndex() >= 0 ? list->currentData() : QVariant(QString::fromStdString(m_value));
    // The wanted name has to be read before this, since clearing the box also drops its current
    // item.
    list->clear();
    std::vector<srvcfg_variable_t> vars;
    bool found = false;
    const QString wanted = chosen.toString();
    if (SrvCfgSiteVariables(site_, &vars)) {
        for (const srvcfg_variable_t &v : vars) {
            const QString shown = QString::fromStdString(v.display);
            if (!filter_.isEmpty() && !shown.toUpper().contains(filter_))
                continue;
            const QString name = QString::fromStdString(v.name);
            list->addItem(shown, name);
            if (name == wanted) {
                list->setCurrentIndex(list->count() - 1);
                found = true;
            }
        }
        // Looks through the unfiltered table, so that a variable merely hidden by the filter is
        // not mistaken for one the site does not have.
        if (!found)
            for (const srvcfg_variable_t &v : vars)
                if (QString::fromStdString(v.name) == wanted)
                    found = true; // in the table, but filtered out
    }
    // A binding may name a variable that is not in the site's table, or the table may not be
    // available. The name is then offered as an extra item, so the binding can still be edited
    // without losing it.
    if (!found && !wanted.isEmpty()) {
        const QString shown = QString::fromStdString(SrvCfgVarDisplayName(site_, SrvCfgUtf8(wanted).c_str()));
        if (filter_.isEmpty() || shown.toUpper().contains(filter_)) {
            list->addItem(shown, wanted);
            list->setCurrentIndex(list->count() - 1);
            found = true;
        }
    }
    // Qt makes the first item added to an empty combo box current by itself. Without this reset a
    // new binding would start with a variable nobody picked.
    if (!found)
        list->setCurrentIndex(-1);
}

// The m_ fields are set only after all three checks pass, so a refusal keeps the dialog open with
// the values it was given.
void CDialogConfigMBSReg::OnOK()
{
    QComboBox *vars = form_->id5543;
    if (vars->currentIndex() < 0 || vars->currentData().toString().isEmpty()) {
        mbs_error(this, vqxw::IDS_SRVCFG_MBS_NO_VARIABLE);
        return;
    }
    unsigned address = 0;
    // An empty address is refused too, since it gives no number; 65535 is the highest one
    // accepted.
    if (!mbs_text_number(form_->id5540->text(), &address) || address > kMbsLastRegister) {
        mbs_error(this, vqxw::IDS_SRVCFG_MBS_BAD_ADDRESS);
        return;
    }
    if (form_->id5541->currentIndex() < 0) {
        mbs_error(this, vqxw::IDS_SRVCFG_MBS_NO_TYPE);
        return;
    }
    m_address = address;
    m_type = form_->id5541->currentData().toInt();
    m_value = SrvCfgUtf8(vars->currentData().toString());
    EndDialog(vqxw::IDOK);
}

// ---- The bulk add --------------------------------------------------------------------------

CDialogConfigMBSVars::CDialogConfigMBSVars(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigMBSVars), config_(config), site_(site)
{
    form_->setupUi(this);
    ConnectButtons();
    form_->id54564->setValidator(mbs_digits(this));
    QTreeWidget *list = form_->id54563;
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SRVCFG_MBS_BULK_COLUMN_VARIABLE),
                           vqxw::load_string(vqxw::IDS_SRVCFG_MBS_BULK_COLUMN_TICK)});
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(form_->id54560, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilter(t); });
    auto tick_all = [this](bool on) {
        QTreeWidget *rows = form_->id54563;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            if (!rows->topLevelItem(i)->isHidden())
                rows->topLevelItem(i)->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
    };
    connect(form_->id54561, &QPushButton::clicked, this, [tick_all] { tick_all(true); });
    connect(form_->id54562, &QPushButton::clicked, this, [tick_all] { tick_all(false); });
}

CDialogConfigMBSVars::~CDialogConfigMBSVars() = default;

void CDialogConfigMBSVars::OnInitDialog()
{
    QTreeWidget *list = form_->id54563;
    list->clear();
    names_.clear();
    std::vector<srvcfg_variable_t> vars;
    SrvCfgSiteVariables(site_, &vars);
    for (const srvcfg_variable_t &v : vars) {
        auto *item = new QTreeWidgetItem(list, QStringList{QString::fromStdString(v.display), QString()});
        // Qt draws a tick box only for an item that has a check state, so even an unticked row
        // needs it set.
        item->setCheckState(1, Qt::Unchecked);
        // The index is taken before the name is appended, so it points at that name. The first
        // variable of the table keeps 0 even if sorting puts it last.
        item->setData(0, mbs_name_role, static_cast<int>(names_.size()));
        names_.push_back(v.name);
    }
    list->sortItems(0, Qt::AscendingOrder);
    vqxw::dialog::OnInitDialog();
}

void CDialogConfigMBSVars::OnFilter(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_)
        return;
    filter_ = filter;
    QTreeWidget *list = form_->id54563;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        // Rows are hidden rather than removed, which keeps their ticks while the filter changes.
        item->setHidden(!filter_.isEmpty() && !item->text(0).toUpper().contains(filter_));
    }
}

// Gives each ticked variable the next free place from the start register, in the order of the
// list. On an empty map with start 100, info types u, b and f become 100:3, 102:1 and 103:0, as
// the first takes two registers.
void CDialogConfigMBSVars::OnOK()
{
    QTreeWidget *list = form_->id54563;
    std::vector<std::string> ticked;
    // Hidden rows are included, so a tick set under an earlier filter still counts.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->checkState(1) == Qt::Checked)
            ticked.push_back(names_.at(static_cast<size_t>(item->data(0, mbs_name_role).toInt())));
    }
    if (ticked.empty()) {
        mbs_error(this, vqxw::IDS_SRVCFG_MBS_BULK_NONE);
        return;
    }
    unsigned start = 0;
    if (!mbs_text_number(form_->id54564->text(), &start) || start > kMbsLastRegister) {
        mbs_error(this, vqxw::IDS_SRVCFG_MBS_BULK_START);
        return;
    }
    // The table is read again because names_ holds only names, while the type comes from the info
    // string.
    std::vector<srvcfg_variable_t> vars;
    if (cfg_find_node(config_->Tree(), nullptr, server_cfg::kMbsSection) == nullptr ||
        !SrvCfgSiteVariables(site_, &vars))
        return;
    std::vector<bool> used = SrvCfgMbsUsedRegisters(config_->Tree());
    for (const std::string &name : ticked) {
        const auto v = std::find_if(vars.begin(), vars.end(),
                                    [&](const srvcfg_variable_t &x) { return x.name == name; });
        // A variable that has left the table since the list was filled, or whose info string does
        // not parse, is passed over and the others go on.
        if (v == vars.end())
            continue;
        vqxdb_info_t info;
        if (vqxdb_info_parse(&info, v->info.c_str()) != 0)
            continue;
        const unsigned type = SrvCfgMbsTypeOfInfo(v->info);
        unsigned reg = 0;
        // The search may wrap round to 0, so a binding can land below the start register once
        // nothing is free above it.
        if (!SrvCfgMbsFindRegister(used, start, type, &reg))
            return; // no room left: what was written stays, the dialog stays open
        const std::string key = SrvCfgMbsKey(reg, type);
        // A refused write skips the marking below, so its registers stay free for the next
        // variable.
        if (config_->SetString(server_cfg::kMbsSection, key.c_str(), name.c_str(), true) != 0)
            continue;
        // Marks the place just taken. Without this the next variable would be given a register
        // already in use, because the table was read only once before the loop.
        for (unsigned i = 0; i < SrvCfgMbsWidth(type); ++i)
            used[reg + i] = true;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_mbs_page.cpp"

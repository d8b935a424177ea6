/*
 * Lets the user pick one variable from a list narrowed by typed text, either to bind a screen
 * control or to feed a formula parameter. Both dialogs build their combo box in Fill(), first from
 * OnInitDialog() and again when the normalised filter changes. Fill() notes the current choice
 * before clearing anything and keeps it listed, so typing does not lose it. Names sit in a vector
 * beside the shown texts: the binding dialog finds them through item data because its rows are
 * sorted, the parameter dialog by row number. OnOK() puts the result into public members for the
 * caller.
 */
#include "screens/var_choice_dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <functional>
#include <utility>

#include "client/site_tables.h"
#include "screens/collective_control.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_control_value_dialog.h"
#include "ui_function_add_dialog.h"

namespace {

QString vcd_qs(const std::string &text) { return QString::fromStdString(text); }

// Whether an entry of that display text is listed under the filter (upper case, trimmed).
bool vcd_listed(const std::string &name, const std::string &wanted, const QString &filter, const std::string &display)
{
    // The wanted name passes whatever the filter says, so the current choice stays in the list.
    // The filter is already upper case, so only the display text is converted: "TEMP" finds
    // "Outdoor temperature".
    return name == wanted || filter.isEmpty() || vcd_qs(display).toUpper().contains(filter);
}

// Appends text to a list sorted by its texts, with data; the row it took.
int vcd_insert_sorted(QComboBox *list, const QString &text, int data)
{
    int row = 0;
    // Equal texts are stepped over, so a duplicate lands after the earlier one: "B" put into "A",
    // "B" takes row 2.
    while (row < list->count() && QString::localeAwareCompare(list->itemText(row), text) <= 0)
        ++row;
    list->insertItem(row, text, data);
    return row;
}

// Clears a radio button even when it is the checked one of its exclusive group.
void vcd_set_radio(QRadioButton *button, bool on)
{
    // Qt ignores unchecking the checked button of an exclusive group, so exclusivity is lifted for
    // the call. While it is off, checking one button does not clear its neighbour, which is why
    // callers set both buttons explicitly.
    button->setAutoExclusive(false);
    button->setChecked(on);
    button->setAutoExclusive(true);
}

// The filter edit's text as the dialogs keep it.
QString vcd_filter_of(const QLineEdit *edit) { return edit->text().toUpper().trimmed(); }

// A changed filter (as kept) is stored in kept and the list filled again.
void vcd_watch_filter(QWidget *dialog, QLineEdit *edit, QString *kept, std::function<void()> fill)
{
    QObject::connect(edit, &QLineEdit::textChanged, dialog, [edit, kept, fill = std::move(fill)] {
        const QString filter = vcd_filter_of(edit);
        // Edits that leave the normalised text unchanged, such as a trailing space or a change of
        // case, do not trigger a refill.
        if (filter == *kept)
            return;
        *kept = filter;
        fill();
    });
}

} // namespace

// ---- placement -----------------------------------------------------------------------------

QPoint ScreenValueDialogPlace(const QRect &control, const QSize &dialog, int screen_top)
{
    // A dialog wider than its control starts left of it: left 100, width 200 and dialog width 300
    // give x = 100 + (-100) / 2 = 50.
    const int x = control.left() + (control.width() - dialog.width()) / 2;
    if (control.top() - screen_top > dialog.height() + 100)
        return QPoint(x, control.top() - dialog.height());
    // Top plus height is the first row under the control; QRect::bottom() would be one less. With
    // screen top 0 and dialog height 300, a control at 500 gets the dialog at 200, while one at
    // exactly 400 gets it below.
    return QPoint(x, control.top() + control.height());
}

// ---- the binding ---------------------------------------------------------------------------

CDialogCollectiveControlValue::CDialogCollectiveControlValue(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveControlValue)
{
    form_->setupUi(this);
    ConnectButtons();
    vcd_watch_filter(this, form_->id3020, &m_filter, [this] { Fill(); });
    connect(form_->id2381, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnSelectionChanged(); });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
CDialogCollectiveControlValue::~CDialogCollectiveControlValue() = default;

QComboBox *CDialogCollectiveControlValue::List() const { return form_->id2381; }

// Turns the current row into an index into m_names and m_writable, or -1 when nothing is chosen.
// Row and index differ because rows are sorted by text while the vectors grow in reading order.
int CDialogCollectiveControlValue::ChosenEntry() const
{
    const int row = form_->id2381->currentIndex();
    if (row < 0)
        return -1;
    const int entry = form_->id2381->itemData(row).toInt();
    return entry >= 0 && static_cast<size_t>(entry) < m_names.size() ? entry : -1;
}

std::string CDialogCollectiveControlValue::EntryName(int row) const
{
    const int entry = row >= 0 && row < form_->id2381->count() ? form_->id2381->itemData(row).toInt() : -1;
    return entry >= 0 && static_cast<size_t>(entry) < m_names.size() ? m_names[static_cast<size_t>(entry)] : std::string();
}

bool CDialogCollectiveControlValue::EntryWritable(int row) const
{
    const int entry = row >= 0 && row < form_->id2381->count() ? form_->id2381->itemData(row).toInt() : -1;
    return entry >= 0 && static_cast<size_t>(entry) < m_writable.size() && m_writable[static_cast<size_t>(entry)];
}

void CDialogCollectiveControlValue::Fill()
{
    // The choice has to be read before m_names is cleared. Without one, as on the first fill, the
    // name in the record is wanted.
    const int chosen = ChosenEntry();
    const std::string wanted = chosen >= 0 ? m_names[static_cast<size_t>(chosen)] : m_record.GetVarName(0);
    QComboBox *list = form_->id2381;
    // Clearing, inserting and selecting would each emit currentIndexChanged, and
    // OnSelectionChanged() would put the mode back to view on every filter change. Code that needs
    // the handler after a fill must call it itself.
    const QSignalBlocker hold(list);
    list->clear();
    m_names.clear();
    m_writable.clear();
    int selected_entry = -1;
    CSiteList *sites = m_sites != nullptr ? m_sites : VarNamesSiteList();
    if (sites != nullptr) {
        for (CSite *site : sites->Sites()) {
            // A site without a table, or whose table cannot be locked, is skipped. Once the lock
            // succeeds, the inner loop has no early exit, so the unlock below it is reached.
            vqxc_vars_t *vars = site->GetVariables();
            if (vars == nullptr || !LockSiteVariables(vars))
                continue;
            const std::string site_name = site->GetName().toStdString();
            vqxc_vars_iter_t it;
            for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it)) {
                // Names are prefixed with their site, for instance "plant/flow", so variables of
                // the same name on two sites remain distinct.
                const std::string full = site_name + "/" + v->name;
                std::string display;
                GetVarRecordDisplayName(v, display, true);
                if (!vcd_listed(full, wanted, m_filter, display))
                    continue;
                // The index is taken before the push, so it is the position the name is about to
                // get. Both vectors must grow together, and the index travels with the row as its
                // item data.
                const int entry = static_cast<int>(m_names.size());
                m_names.push_back(full);
                m_writable.push_back(IsVarKind1OrFlagged(v));
                vcd_insert_sorted(list, vcd_qs(display), entry);
                if (full == wanted)
                    selected_entry = entry;
            }
            UnlockSiteVariables(vars);
        }
    }
    if (selected_entry < 0 && !wanted.empty()) {
        // A variable of a site that is not connected stays choosable under its computed name.
        std::string display;
        GetFullVarDisplayName(wanted.c_str(), display, true, true);
        selected_entry = static_cast<int>(m_names.size());
        m_names.push_back(wanted);
        m_writable.push_back(false);
        vcd_insert_sorted(list, vcd_qs(display), selected_entry);
    }
    // Later insertions may have moved the wanted row, so it is looked up by its stored index only
    // now. Setting -1 also matters: the first insertion into an empty combo box makes that row
    // current by itself.
    list->setCurrentIndex(selected_entry >= 0 ? list->findData(selected_entry) : -1);
}

void CDialogCollectiveControlValue::OnSelectionChanged()
{
    // A newly chosen variable starts in view mode, so write access is never carried over from the
    // previous one. Both buttons are disabled for a variable that is not writable; with no choice
    // they stay enabled.
    const int entry = ChosenEntry();
    const bool writable = entry < 0 || m_writable[static_cast<size_t>(entry)];
    vcd_set_radio(form_->id2386, true);
    vcd_set_radio(form_->id2387, false);
    form_->id2386->setEnabled(writable);
    form_->id2387->setEnabled(writable);
    m_mode = 0;
}

void CDialogCollectiveControlValue::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    Fill();
    // A stored mode other than 0 or 1 becomes -1, which leaves both buttons unchecked, and OnOK()
    // then asks for a choice.
    int mode = m_record.var_control_mode == 0 ? 0 : m_record.var_control_mode == 1 ? 1 : -1;
    // Called directly because Fill() blocks the signal. It sets the enabled states but also resets
    // the mode to 0, so the mode from the record must be applied after it, at the end.
    OnSelectionChanged();
    // A variable that cannot be written (also one of a site that is not there) is bound in view
    // mode only, whatever the record held.
    const int entry = ChosenEntry();
    if (entry >= 0 && !m_writable[static_cast<size_t>(entry)])
        mode = 0;
    if (m_owner != nullptr) {
        // The size has to be settled before frameGeometry() is used for the placement.
        adjustSize();
        const QRect control(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
        const QScreen *screen = m_owner->screen() != nullptr ? m_owner->screen() : QGuiApplication::primaryScreen();
        // A screen's top need not be 0 when several monitors are arranged above one another, so
        // the room above the control is measured from its own screen.
        const int screen_top = screen != nullptr ? screen->geometry().top() : 0;
        move(ScreenValueDialogPlace(control, frameGeometry().size(), screen_top));
    }
    m_mode = mode;
    vcd_set_radio(form_->id2386, mode == 0);
    vcd_set_radio(form_->id2387, mode == 1);
}

void CDialogCollectiveControlValue::OnOK()
{
    const int entry = ChosenEntry();
    // Both checks return without EndDialog(), which leaves the dialog open for another try.
    if (entry < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SCREEN_CHOOSE_VARIABLE), QString(), vqxw::MB_OK);
        return;
    }
    m_record.SetVarName(0, m_names[static_cast<size_t>(entry)]);
    m_mode = form_->id2386->isChecked() ? 0 : form_->id2387->isChecked() ? 1 : -1;
    if (m_mode < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SCREEN_CHOOSE_MODE), QString(), vqxw::MB_OK);
        return;
    }
    m_record.var_control_mode = m_mode;
    EndDialog(vqxw::IDOK);
}

bool ScreenChooseControlVariable(CCollectiveControl &control, QWidget *parent)
{
    // The dialog edits a copy of the record, so cancelling leaves the control as it was. False is
    // also returned when the control yields no record, and then no dialog appears.
    CDialogCollectiveControlValue dialog(parent);
    if (!control.GetRecord(&dialog.m_record))
        return false;
    dialog.m_owner = control.GetControlWindow();
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    control.SetRecord(dialog.m_record);
    return true;
}

// ---- the parameter variable ----------------------------------------------------------------

CDialogCollectiveFunctionAdd::CDialogCollectiveFunctionAdd(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveFunctionAdd)
{
    form_->setupUi(this);
    ConnectButtons();
    vcd_watch_filter(this, form_->id3020, &m_filter, [this] { Fill(); });
}

CDialogCollectiveFunctionAdd::~CDialogCollectiveFunctionAdd() = default;

QComboBox *CDialogCollectiveFunctionAdd::List() const { return form_->id2397; }

std::string CDialogCollectiveFunctionAdd::EntryName(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_names.size() ? m_names[static_cast<size_t>(row)] : std::string();
}

void CDialogCollectiveFunctionAdd::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    QComboBox *parameters = form_->id2399;
    parameters->clear();
    for (int n = 1; n <= 20; ++n)
        parameters->addItem(QStringLiteral("X%1").arg(n));
    // findText() gives -1 for a parameter outside X1 to X20, which leaves nothing selected.
    parameters->setCurrentIndex(parameters->findText(vcd_qs(m_parameter), Qt::MatchExactly | Qt::MatchCaseSensitive));
    Fill();
}

void CDialogCollectiveFunctionAdd::Fill()
{
    QComboBox *list = form_->id2397;
    // On the first fill m_names is empty, so the wanted name comes from m_variable; later it is
    // the selected row's name, read before the clearing below.
    const int current = list->currentIndex();
    const std::string wanted = current >= 0 && static_cast<size_t>(current) < m_names.size()
                                   ? m_names[static_cast<size_t>(current)]
                                   : m_variable;
    const QSignalBlocker hold(list);
    list->clear();
    m_names.clear();
    int selected = -1;
    // Adds name and row in one step, and nothing here sorts, so row n always belongs to
    // m_names[n]. EntryName() and OnOK() index by row and rely on this.
    auto offer = [&](const std::string &name, const std::string &display) {
        if (!vcd_listed(name, wanted, m_filter, display))
            return;
        m_names.push_back(name);
        list->addItem(vcd_qs(display));
        if (name == wanted)
            selected = list->count() - 1;
    };
    if (m_config != nullptr) {
        cfg_iter_t it;
        if (m_config->BeginUserVars(&it)) {
            while (const char *name = m_config->NextUserVarName(&it)) {
                // The computed variable itself is left out here, so this loop does not offer it as
                // an argument of its own formula.
                if (m_own_name == name)
                    continue;
                std::string display;
                GetVarDisplayName(m_site, name, display, true, false);
                offer(name, display.empty() ? std::string(name) : display);
            }
        }
    }
    vqxc_vars_t *vars = m_site != nullptr ? m_site->GetVariables() : nullptr;
    if (vars != nullptr && LockSiteVariables(vars)) {
        vqxc_vars_iter_t it;
        for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it)) {
            if (IsVarKind1Or2(v))
                continue;
            std::string display;
            GetVarRecordDisplayName(v, display, false);
            offer(v->name, display);
        }
        UnlockSiteVariables(vars);
    }
    // A wanted name that neither source supplied is appended as the last row, so opening the
    // dialog without the site's table does not drop the existing choice.
    if (selected < 0 && !wanted.empty()) {
        std::string display;
        GetVarDisplayName(m_site, wanted.c_str(), display, true, false);
        m_names.push_back(wanted);
        list->addItem(vcd_qs(display.empty() ? wanted : display));
        selected = list->count() - 1;
    }
    list->setCurrentIndex(selected);
}

void CDialogCollectiveFunctionAdd::OnOK()
{
    // The row is checked against m_names as well, since it is used directly as the index.
    const int row = form_->id2397->currentIndex();
    if (row < 0 || static_cast<size_t>(row) >= m_names.size()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SCREEN_CHOOSE_ARGUMENT_VARIABLE), QString(), vqxw::MB_OK);
        return;
    }
    m_variable = m_names[static_cast<size_t>(row)];
    m_parameter = form_->id2399->currentText().toStdString();
    if (m_parameter.empty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SCREEN_CHOOSE_PARAMETER), QString(), vqxw::MB_OK);
        return;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_var_choice_dialogs.cpp"

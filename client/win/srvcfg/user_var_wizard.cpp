/*
 * Runs the wizard that edits one user variable of a server configuration. The wizard loads the
 * definition into its own m_def and gives all four steps a pointer to it, so a later step sees
 * what an earlier one stored. Each step fills its controls from m_def in OnCreatePage and writes
 * them back when the user leaves it by a wizard button, except that going back from the type step
 * stores nothing. A step answers Next and Back with a page id, or with -1 when its input is
 * refused or no page follows. The wizard picks the next page from the definition's type and keeps
 * the visited pages in history_, which Back uses.
 */
#include "srvcfg/user_var_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "controls/format.h"
#include "db/infostr.h"
#include "srvcfg/config_vars.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_user_var_step_function.h"
#include "ui_user_var_step_log.h"
#include "ui_user_var_step_type.h"
#include "ui_user_var_step_var.h"

// Called to choose one function argument: the last two strings carry the argument and its variable
// in and out, and a false result means the row list stays as it is.
vqxw::slot<bool(QWidget *, CSite *, CSiteConfig *, const std::string &, std::string *, std::string *)>
    srvcfg_function_arg_dialog{"srvcfg_function_arg_dialog"};

// ---- The pages' look ---------------------------------------------------------------------------

void SrvCfgStyleWizardPage(CNewWizPage &page)
{
    // Both labels are optional: a page without the title or the band gets the rest of the look.
    if (auto *title = page.Control<QLabel>(1958)) {
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(16);
        font.setBold(true);
        title->setFont(font);
    }
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    // Qt does not paint a child widget's palette background by itself, so the white would not show
    // without this.
    page.setAutoFillBackground(true);
    if (auto *band = page.Control<QLabel>(672)) {
        QPalette p = band->palette();
        p.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
        band->setPalette(p);
        band->setAutoFillBackground(true);
    }
}

namespace {

QString uvw_qs(const std::string &s)
{
    return QString::fromStdString(s);
}

void uvw_plain_box(QWidget *parent, const QString &text)
{
    vqxw::message_box(parent, text, QString(), vqxw::MB_OK);
}

} // namespace

// ---- The type step -----------------------------------------------------------------------------

CDialogConfigVarWizardStepType::CDialogConfigVarWizardStepType(CDialogConfigVarWizard &wizard)
    : CNewWizPage(IDD), wizard_(wizard), form_(new Ui::CDialogConfigVarWizardStepType)
{
    form_->setupUi(this);
    connect(form_->id5181, &QLineEdit::textChanged, this, [this] { UpdateFullName(); });
}

CDialogConfigVarWizardStepType::~CDialogConfigVarWizardStepType() = default;

bool CDialogConfigVarWizardStepType::OnCreatePage()
{
    SrvCfgStyleWizardPage(*this);
    const std::string &name = m_def->m_name;
    std::string shown;
    // Cuts the five characters of "user/", so "user/12" shows as "12"; a bare "user" or "user/"
    // gives an empty field. The second branch finds "user/" further inside the name, and any other
    // name leaves the field empty.
    if (name.rfind("user", 0) == 0) {
        shown = name.size() > 5 ? name.substr(5) : std::string();
    } else if (const size_t at = name.find("user/"); at != std::string::npos) {
        shown = name.substr(at + 5);
    }
    form_->id5181->setText(uvw_qs(shown));
    // Needed even after setText, since textChanged is not emitted when the text stays the same, as
    // with an empty name.
    UpdateFullName();
    // A type that is not in kRadioType leaves all buttons unchecked, and OnWizardNext then refuses
    // until one is chosen.
    for (int i = 0; i < 4; ++i)
        if (kRadioType[i] == m_def->m_type)
            Control<QRadioButton>(kRadio[i])->setChecked(true);
    return true;
}

void CDialogConfigVarWizardStepType::UpdateFullName()
{
    const std::string full = "user/" + form_->id5181->text().trimmed().toStdString();
    form_->id5183->setText(uvw_qs(SrvCfgVarDisplayName(wizard_.m_site, full, true)));
}

int CDialogConfigVarWizardStepType::RadioIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (Control<QRadioButton>(kRadio[i])->isChecked())
            return i;
    return -1;
}

// Both checks come before the first write, so a refused step leaves name and type in m_def as they
// were.
int CDialogConfigVarWizardStepType::OnWizardNext()
{
    const int index = RadioIndex();
    if (index < 0)
        return -1;
    const QString name = form_->id5181->text().trimmed();
    if (name.isEmpty())
        return -1;
    m_def->m_name = "user/" + name.toStdString();
    // Must be stored before GetNextPage, which branches on the type in this same definition.
    m_def->m_type = kRadioType[index];
    return wizard_.GetNextPage(IDD);
}

int CDialogConfigVarWizardStepType::OnWizardBack()
{
    return wizard_.GetPrevPage();
}

// ---- The function step -------------------------------------------------------------------------

CDialogConfigVarWizardStepFunction::CDialogConfigVarWizardStepFunction(CDialogConfigVarWizard &wizard)
    : CNewWizPage(IDD), wizard_(wizard), form_(new Ui::CDialogConfigVarWizardStepFunction)
{
    form_->setupUi(this);
    connect(form_->id5174, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id5175, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(form_->id5176, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(form_->id5173, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
}

CDialogConfigVarWizardStepFunction::~CDialogConfigVarWizardStepFunction() = default;

bool CDialogConfigVarWizardStepFunction::OnCreatePage()
{
    SrvCfgStyleWizardPage(*this);
    QTreeWidget *list = form_->id5173;
    list->setColumnWidth(0, 60);
    list->setAllColumnsShowFocus(true);
    // Adding and editing need the argument dialog; deleting works without it.
    const bool chooser = srvcfg_function_arg_dialog.available();
    form_->id5174->setEnabled(chooser);
    form_->id5175->setEnabled(chooser);
    for (const std::string &entry : m_def->m_functionVars) {
        // Entries have the form "X1:user/3", split at the first colon into "X1" and "user/3". An
        // entry with an argument shorter than two characters or with no variable gets no row, and
        // SaveFunction rebuilds the list from the rows alone.
        const size_t p = entry.find(':');
        if (p == std::string::npos || p < 2 || p + 1 >= entry.size())
            continue;
        AppendRow(entry.substr(0, p), entry.substr(p + 1));
    }
    form_->id5171->setText(uvw_qs(m_def->m_function));
    return true;
}

// Row i of the list and m_argVars[i] belong together: the row shows only a display name, while the
// vector keeps the real variable name that is saved. Every insertion or removal must change both,
// and the list must not be sorted.
void CDialogConfigVarWizardStepFunction::AppendRow(const std::string &arg, const std::string &var)
{
    auto *item = new QTreeWidgetItem(form_->id5173);
    item->setText(0, uvw_qs(arg));
    item->setText(1, uvw_qs(SrvCfgVarDisplayName(m_site, var, true)));
    m_argVars.push_back(var);
}

void CDialogConfigVarWizardStepFunction::OnAdd()
{
    // The next number is only a proposal, "X3" with two rows present; the dialog gets it by
    // pointer and may change it.
    std::string arg = "X" + std::to_string(form_->id5173->topLevelItemCount() + 1);
    std::string var;
    if (!srvcfg_function_arg_dialog(this, m_site, m_config, m_def->m_name, &arg, &var))
        return;
    AppendRow(arg, var);
}

void CDialogConfigVarWizardStepFunction::OnEdit()
{
    QTreeWidget *list = form_->id5173;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = list->indexOfTopLevelItem(selected.front());
    if (row < 0 || static_cast<size_t>(row) >= m_argVars.size())
        return;
    // The dialog works on copies, so cancelling leaves both the row and m_argVars unchanged.
    std::string arg = selected.front()->text(0).toStdString();
    std::string var = m_argVars[static_cast<size_t>(row)];
    if (!srvcfg_function_arg_dialog(this, m_site, m_config, m_def->m_name, &arg, &var))
        return;
    selected.front()->setText(0, uvw_qs(arg));
    selected.front()->setText(1, uvw_qs(SrvCfgVarDisplayName(m_site, var, true)));
    m_argVars[static_cast<size_t>(row)] = var;
}

void CDialogConfigVarWizardStepFunction::OnDelete()
{
    QTreeWidget *list = form_->id5173;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = list->indexOfTopLevelItem(selected.front());
    if (row < 0 || static_cast<size_t>(row) >= m_argVars.size())
        return;
    const QString question = vqxw::load_string(vqxw::IDS_SRVCFG_UVW_DELETE_ARG) + QLatin1Char(' ') +
                             selected.front()->text(0) + QLatin1Char('?');
    if (vqxw::message_box(this, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // takeTopLevelItem hands the item over to the caller, hence the delete. The vector entry of
    // the same row goes with it, or the later rows would be saved with their neighbours'
    // variables.
    delete list->takeTopLevelItem(row);
    m_argVars.erase(m_argVars.begin() + row);
}

// Rebuilds the argument list from the rows and normalizes the function text. With strict set, an
// empty text is refused with a message; by then the argument list has already been replaced, while
// m_function keeps its former value.
bool CDialogConfigVarWizardStepFunction::SaveFunction(bool strict)
{
    QTreeWidget *list = form_->id5173;
    m_def->m_functionVars.clear();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // Upper case here matches the upper case given to the function text below, so that
        // arguments and formula use the same spelling.
        const std::string arg = list->topLevelItem(i)->text(0).toUpper().toStdString();
        if (arg.size() < 2)
            continue;
        const std::string &var = m_argVars[static_cast<size_t>(i)];
        if (var.empty())
            continue;
        m_def->m_functionVars.push_back(arg + ":" + var);
    }
    QString text = form_->id5171->text().trimmed();
    // Spaces go and decimal commas become points: "x1 * 0,5" is stored as "X1*0.5". A comma
    // therefore cannot serve as a separator inside a function.
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty() && strict) {
        uvw_plain_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_UVW_NO_FUNCTION));
        form_->id5171->setFocus();
        return false;
    }
    m_def->m_function = text.toUpper().toStdString();
    return true;
}

int CDialogConfigVarWizardStepFunction::OnWizardNext()
{
    if (!SaveFunction(true))
        return -1;
    return wizard_.GetNextPage(IDD);
}

int CDialogConfigVarWizardStepFunction::OnWizardBack()
{
    // Not strict, so an unfinished function does not keep the user from going back.
    SaveFunction(false);
    return wizard_.GetPrevPage();
}

bool CDialogConfigVarWizardStepFunction::OnWizardFinish()
{
    // The text is required only for type 2, the one type whose route passes through this step.
    return SaveFunction(m_def->m_type == 2);
}

// ---- The value settings step -------------------------------------------------------------------

CDialogConfigVarWizardStepVar::CDialogConfigVarWizardStepVar(CDialogConfigVarWizard &wizard)
    : CNewWizPage(IDD), wizard_(wizard), form_(new Ui::CDialogConfigVarWizardStepVar)
{
    form_->setupUi(this);
}

CDialogConfigVarWizardStepVar::~CDialogConfigVarWizardStepVar() = default;

bool CDialogConfigVarWizardStepVar::OnCreatePage()
{
    SrvCfgStyleWizardPage(*this);
    QComboBox *types = form_->id5191;
    for (unsigned id : {vqxw::IDS_SRVCFG_UVW_TYPE_BOOL, vqxw::IDS_SRVCFG_UVW_TYPE_UNSIGNED,
                        vqxw::IDS_SRVCFG_UVW_TYPE_SIGNED, vqxw::IDS_SRVCFG_UVW_TYPE_FLOAT})
        types->addItem(vqxw::load_string(id));
    // A combo box selects the first item added to it; clearing that keeps "none chosen" apart from
    // the first entry, for the type so that it can be refused.
    types->setCurrentIndex(-1);
    for (const srvcfg_unit_row_t &row : srvcfg_unit_rows)
        form_->id5193->addItem(QString::fromUtf8(row.text));
    form_->id5193->setCurrentIndex(-1);

    const bool plain = m_def->m_type == 1;
    vqxdb_info_t info{};
    // An empty, unreadable or formatless info string is treated like a new variable: the fields
    // stay unfilled.
    const bool parsed = !m_def->m_info.empty() && vqxdb_info_parse(&info, m_def->m_info.c_str()) == 0 &&
                        info.format[0] != '\0';
    if (parsed) {
        const char separator = FormatDecimalSeparator();
        auto shown = [&](const uint8_t *cell) {
            char buffer[64];
            vqxdb_value_format(cell, &info, buffer, sizeof buffer, separator, 0, 0);
            return QString::fromUtf8(buffer);
        };
        form_->id5198->setText(shown(info.min));
        form_->id5200->setText(shown(info.max));
        const char letter = info.format[0];
        // In a format such as "u5.1" the digit behind the point is the number of decimals. The
        // tests run from left to right so that nothing is read beyond a short format's end. Floats
        // are left out, as OnValueType switches fixed decimals off for them.
        if (letter != 'f' && info.format[1] != '\0' && info.format[2] == '.') {
            form_->id5194->setChecked(true);
            form_->id5196->setText(QString(QLatin1Char(info.format[3])));
        }
        int index = -1;
        switch (letter) {
        case 'b':
            index = 0;
            break;
        // All three kinds are shown as unsigned, and the info string built from this step then
        // begins with 'u'.
        case 'u':
        case 'w':
        case 'x':
            index = 1;
            break;
        case 's':
            index = 2;
            break;
        case 'f':
            index = 3;
            break;
        default:
            break;
        }
        if (index < 0)
            return true; // a kind the wizard does not write: nothing further is set
        types->setCurrentIndex(index);
        // The unit is found by its code, not by its text. Without a match the list stays at -1,
        // which SrvCfgBuildVarInfo takes as row 0.
        for (int row = 0; row < 23; ++row)
            if (SrvCfgReadWhole(srvcfg_unit_rows[row].code) == info.quantity) {
                form_->id5193->setCurrentIndex(row);
                break;
            }
        if (plain)
            form_->id5202->setText(shown(info.initial));
    }
    // Only type 1 has an initial value, so the other types cannot enter one.
    if (!plain) {
        form_->id5201->setEnabled(false);
        form_->id5202->setEnabled(false);
    }
    // Called by hand because the signals are connected only afterwards. This way the loaded values
    // are all in place before the type's rules are applied to them, once.
    OnValueType();
    connect(types, &QComboBox::currentIndexChanged, this, [this] { OnValueType(); });
    connect(form_->id5194, &QCheckBox::toggled, this, [this] { OnFixedDecimals(); });
    return true;
}

void CDialogConfigVarWizardStepVar::OnFixedDecimals()
{
    const bool on = form_->id5194->isChecked();
    // The number goes together with the tick, so an old count does not return when the box is
    // ticked again.
    if (!on)
        form_->id5196->clear();
    form_->id5195->setEnabled(on);
    form_->id5196->setEnabled(on);
}

void CDialogConfigVarWizardStepVar::OnValueType()
{
    const int type = form_->id5191->currentIndex();
    if (type < 0)
        return;
    const bool range = type != SRVCFG_VALUE_BOOL;
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id5197, form_->id5198, form_->id5199, form_->id5200})
        w->setEnabled(range);
    // Keeps setChecked below from calling OnFixedDecimals through the toggled signal; each case
    // calls it itself, at the point where its effect is wanted.
    const QSignalBlocker quiet(form_->id5194);
    switch (type) {
    case SRVCFG_VALUE_BOOL:
        form_->id5194->setChecked(true);
        form_->id5194->setEnabled(false);
        // Enables the decimals controls because the box is ticked, so they have to be disabled
        // after this call. The "0" satisfies the builder, which refuses an empty count while the
        // box is ticked, and 0 and 1 pass its range and order tests.
        OnFixedDecimals();
        form_->id5196->setText(QStringLiteral("0"));
        form_->id5195->setEnabled(false);
        form_->id5196->setEnabled(false);
        form_->id5198->setText(QStringLiteral("0"));
        form_->id5200->setText(QStringLiteral("1"));
        break;
    case SRVCFG_VALUE_FLOAT:
        form_->id5194->setChecked(false);
        form_->id5194->setEnabled(false);
        OnFixedDecimals();
        form_->id5196->clear();
        form_->id5195->setEnabled(false);
        form_->id5196->setEnabled(false);
        break;
    // Coming from bool, the box is still ticked with "0" decimals; both are kept and become
    // editable.
    default:
        form_->id5194->setEnabled(true);
        OnFixedDecimals();
        break;
    }
}

// Hands the raw texts to SrvCfgBuildVarInfo and stores the result only when nothing was refused,
// so m_info never holds a half-built string. On a refusal it shows the message and puts the focus
// on the field concerned, if one is named.
bool CDialogConfigVarWizardStepVar::BuildInfo()
{
    srvcfg_var_info_input_t in;
    in.value_type = form_->id5191->currentIndex();
    in.unit_row = form_->id5193->currentIndex();
    in.fixed_decimals = form_->id5194->isChecked();
    in.decimals = form_->id5196->text().toStdString();
    in.minimum = form_->id5198->text().toStdString();
    in.maximum = form_->id5200->text().toStdString();
    in.initial = form_->id5202->text().toStdString();
    in.def_type = m_def->m_type;
    const srvcfg_var_info_result_t r = SrvCfgBuildVarInfo(in);
    if (r.message == 0) {
        m_def->m_info = r.info;
        return true;
    }
    QString text = vqxw::load_string(r.message);
    if (r.message == vqxw::IDS_SRVCFG_UVW_RANGE) {
        const qsizetype first = text.indexOf(QLatin1String("%s"));
        if (first >= 0)
            text.replace(first, 2, uvw_qs(r.low));
        // The search goes on behind the inserted lower bound, so the second "%s" takes the upper
        // one. If the message has no placeholder at all, it is shown unchanged.
        const qsizetype second = text.indexOf(QLatin1String("%s"), first < 0 ? 0 : first + uvw_qs(r.low).size());
        if (second >= 0)
            text.replace(second, 2, uvw_qs(r.high));
    }
    uvw_plain_box(this, text);
    switch (r.focus) {
    case SRVCFG_VAR_FOCUS_TYPE:
        form_->id5191->setFocus();
        break;
    case SRVCFG_VAR_FOCUS_DECIMALS:
        form_->id5196->setFocus();
        break;
    case SRVCFG_VAR_FOCUS_INITIAL:
        form_->id5202->setFocus();
        break;
    default:
        break;
    }
    return false;
}

int CDialogConfigVarWizardStepVar::OnWizardNext()
{
    if (!BuildInfo())
        return -1;
    return wizard_.GetNextPage(IDD);
}

int CDialogConfigVarWizardStepVar::OnWizardBack()
{
    // Going back needs valid fields as well. On a refusal GetPrevPage is not reached, so the
    // history stays as it is.
    if (!BuildInfo())
        return -1;
    return wizard_.GetPrevPage();
}

// ---- The logging step --------------------------------------------------------------------------

CDialogConfigVarWizardStepLog::CDialogConfigVarWizardStepLog(CDialogConfigVarWizard &wizard)
    : CNewWizPage(IDD), wizard_(wizard), form_(new Ui::CDialogConfigVarWizardStepLog)
{
    form_->setupUi(this);
}

CDialogConfigVarWizardStepLog::~CDialogConfigVarWizardStepLog() = default;

bool CDialogConfigVarWizardStepLog::OnCreatePage()
{
    SrvCfgStyleWizardPage(*this);
    loaded_log_ = m_def->m_log;
    const int log = m_def->m_log;
    form_->id5731->setChecked(log != 0);
    if (log != 0) {
        // The value is in seconds: 3725 shows as 01:02:05. Hours wrap at 24, so 90000 shows as
        // 01:00:00. The abs calls are for negative values, whose remainders are negative and would
        // make an invalid QTime.
        const int s = log % 60, m = (log / 60) % 60, h = (log / 3600) % 24;
        form_->id5733->setTime(QTime(std::abs(h), std::abs(m), std::abs(s)));
    }
    OnLogClicked();
    // Set before the signals are connected, so that from here on only changes made after loading
    // count as touched.
    touched_ = false;
    connect(form_->id5731, &QCheckBox::toggled, this, [this] {
        touched_ = true;
        OnLogClicked();
    });
    connect(form_->id5733, &QTimeEdit::timeChanged, this, [this] { touched_ = true; });
    return true;
}

void CDialogConfigVarWizardStepLog::OnLogClicked()
{
    const bool on = form_->id5731->isChecked();
    if (!on) {
        // The reset to 00:00:00 comes from the program, so it must not reach the timeChanged
        // handler that marks the step as touched.
        const QSignalBlocker quiet(form_->id5733);
        form_->id5733->setTime(QTime(0, 0, 0));
    }
    form_->id5732->setEnabled(on);
    form_->id5733->setEnabled(on);
}

void CDialogConfigVarWizardStepLog::SaveLog()
{
    // The time field cannot show every stored value: 90000 appears as 01:00:00 and would be saved
    // as 3600. An untouched step therefore writes back the number it loaded.
    if (!touched_ && loaded_log_ != 0 && form_->id5731->isChecked()) {
        m_def->m_log = loaded_log_;
        return;
    }
    if (!form_->id5731->isChecked()) {
        m_def->m_log = 0;
        return;
    }
    const QTime t = form_->id5733->time();
    m_def->m_log = t.hour() * 3600 + t.minute() * 60 + t.second();
}

int CDialogConfigVarWizardStepLog::OnWizardNext()
{
    SaveLog();
    return wizard_.GetNextPage(IDD);
}

int CDialogConfigVarWizardStepLog::OnWizardBack()
{
    SaveLog();
    return wizard_.GetPrevPage();
}

bool CDialogConfigVarWizardStepLog::OnWizardFinish()
{
    SaveLog();
    return true;
}

// ---- The wizard --------------------------------------------------------------------------------

CDialogConfigVarWizard::CDialogConfigVarWizard(QWidget *parent) : CNewWizDialog(parent, IDD)
{
    setWindowTitle(QStringLiteral("Kreator konfiguracji"));
    Placeholder()->setObjectName(ControlName(IDC_FRAME));
    Placeholder()->setMinimumSize(620, 320);
    type = std::make_unique<CDialogConfigVarWizardStepType>(*this);
    function = std::make_unique<CDialogConfigVarWizardStepFunction>(*this);
    var = std::make_unique<CDialogConfigVarWizardStepVar>(*this);
    log = std::make_unique<CDialogConfigVarWizardStepLog>(*this);
    history_.reserve(10);
    // "Zakończ" only with a configuration.
    disconnect(FinishButton(), nullptr, this, nullptr);
    connect(FinishButton(), &QPushButton::clicked, this, [this] { OnFinish(); });
}

CDialogConfigVarWizard::~CDialogConfigVarWizard() = default;

void CDialogConfigVarWizard::OnFinish()
{
    // Without a configuration the click has no effect and the wizard stays as it is.
    if (m_config == nullptr)
        return;
    CNewWizDialog::OnWizardFinish();
}

void CDialogConfigVarWizard::OnInitDialog()
{
    // Starting from a fresh definition keeps values of an earlier run out. The name must be set
    // before the load, since the definition is all that LoadUserVar is given to find the variable
    // by.
    m_def = CUserVarDef();
    m_def.m_name = m_varName;
    if (m_config != nullptr)
        m_config->LoadUserVar(&m_def);
    // The steps read through these pointers in OnCreatePage, so they have to be set before any
    // page is created. They point to a member of the wizard and stay valid as long as it lives.
    type->m_def = &m_def;
    function->m_def = &m_def;
    function->m_site = m_site;
    function->m_config = m_config;
    var->m_def = &m_def;
    log->m_def = &m_def;
    // The pages are added once, even if the dialog is initialized again.
    if (GetFirstPage() == nullptr) {
        AddPage(type.get(), CDialogConfigVarWizardStepType::IDD);
        AddPage(function.get(), CDialogConfigVarWizardStepFunction::IDD);
        AddPage(var.get(), CDialogConfigVarWizardStepVar::IDD);
        AddPage(log.get(), CDialogConfigVarWizardStepLog::IDD);
    }
    // The frame holds the largest step whole, and every step fills the frame (the base shows a
    // step at its own size, which would cut the longer steps' bottom off).
    const std::array<CNewWizPage *, 4> steps{type.get(), function.get(), var.get(), log.get()};
    QSize size = Placeholder()->minimumSize();
    // Takes the larger width and the larger height separately; the result is final only after this
    // loop, hence the second loop for resizing.
    for (CNewWizPage *page : steps)
        size = size.expandedTo(page->sizeHint());
    Placeholder()->setMinimumSize(size);
    for (CNewWizPage *page : steps)
        page->resize(size);
    CNewWizDialog::OnInitDialog();
}

// Type 1 goes from the type step to the value settings and then to logging; type 2 has the
// function step in between. Any other type gives -1 at the type step, and so does the logging
// step, being the last.
int CDialogConfigVarWizard::GetNextPage(int current)
{
    history_.push_back(current);
    int next = -1;
    if (current == CDialogConfigVarWizardStepFunction::IDD)
        next = CDialogConfigVarWizardStepVar::IDD;
    else if (current == CDialogConfigVarWizardStepType::IDD && m_def.m_type == 1)
        next = CDialogConfigVarWizardStepVar::IDD;
    else if (current == CDialogConfigVarWizardStepType::IDD && m_def.m_type == 2)
        next = CDialogConfigVarWizardStepFunction::IDD;
    else if (current == CDialogConfigVarWizardStepVar::IDD)
        next = CDialogConfigVarWizardStepLog::IDD;
    // The page was pushed before its successor was known; taking it off again keeps a page that
    // was not left out of the history.
    if (next < 0)
        history_.pop_back();
    return next;
}

// The history is needed because the value settings step has two possible predecessors: the type
// step for type 1, the function step for type 2.
int CDialogConfigVarWizard::GetPrevPage() { return PopBackHistory(history_); }

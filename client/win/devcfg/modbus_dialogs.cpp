/*
 * Runs the modal dialogs with which a user edits a Modbus register map: its groups, one register,
 * several registers at once, the scaling factors, and a value to write. Each DeviceModbus function
 * here builds one dialog, runs DoModal and hands the result to the caller after IDOK. Inside a
 * dialog, OnOK passes the contents of the controls to a check that returns a refusal; a refusal is
 * shown and the dialog stays open, otherwise the values are stored and the base class closes it.
 * Small slots keep dependent controls enabled or disabled, and OnInitDialog also calls them
 * directly to settle the starting state.
 */
#include "devcfg/modbus_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "devcfg/bacnet_map.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_dialog_windows.h"
#include "devcfg/modbus_register_table.h"
#include "devcfg/report_list_place.h"
#include "controls/report_ctrl.h"
#include "srvcfg/config_page_util.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_modbus_calc_dialog.h"
#include "ui_modbus_edit_dialog.h"
#include "ui_modbus_edit_set_dialog.h"
#include "ui_modbus_save_dialog.h"
#include "ui_modbus_group_dialog.h"

namespace {

// A null text becomes an empty string.
QString mbdlg_qtext(const char *text)
{
    return QString::fromUtf8(text != nullptr ? text : "");
}

std::string mbdlg_text(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The refusal's box over the dialog; 454 names the other register.
void mbdlg_refuse(QWidget *parent, const modbus_refusal_t &refusal, unsigned type = vqxw::MB_OK)
{
    QString text = vqxw::load_string(refusal.message);
    if (!refusal.argument.empty())
        text.replace(QStringLiteral("%s"), mbdlg_qtext(refusal.argument.c_str()));
    vqxw::message_box(parent, text, QString(), type);
}

// The group combo of the editors: an empty line for none, then the map's groups by name;
// selected (0: none) is the current line, else no line is.
void mbdlg_fill_groups(QComboBox &combo, const std::vector<modbus_universal_group_t> &groups, unsigned selected)
{
    combo.clear();
    combo.addItem(QString());
    int at = -1;
    for (const modbus_universal_group_t &g : groups) {
        // count() is taken before the item is added and so equals the index the item is about to
        // get. The first group with the id wins.
        if (selected != 0 && g.id == selected && at < 0)
            at = combo.count();
        combo.addItem(mbdlg_qtext(g.name));
    }
    combo.setCurrentIndex(at);
}

} // namespace

std::string ModbusRecordText(const QString &text, size_t bytes)
{
    // bytes is the size of the record's field, its closing zero included, and must be at least 1,
    // as bytes - 1 is unsigned. With bytes 4, a text of two 2-byte letters takes 4 bytes, more
    // than 3, so one letter is dropped and 2 bytes remain.
    QString t = text.trimmed();
    // A character outside the basic plane is two UTF-16 units; both go together, since half a pair
    // has no valid UTF-8 form.
    while (!t.isEmpty() && static_cast<size_t>(t.toUtf8().size()) > bytes - 1)
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
    return mbdlg_text(t);
}

// ---- Group dialog ---------------------------------------------------------------------------

CDialogConfigDeviceModbusGroup::CDialogConfigDeviceModbusGroup(const std::vector<modbus_universal_group_t> &page,
                                                               QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigDeviceModbusGroup), m_groups(page)
{
    form_->setupUi(this);
    ConnectButtons();
    // This limit counts UTF-16 units, not bytes: 63 accented letters take more than 63 bytes. The
    // cut by ModbusRecordText is therefore still needed.
    form_->id1502->setMaxLength(63);
    // One column as wide as the list, whole rows selected, a line under each row.
    form_->id1501->setHeaderLabels({vqxw::load_string(vqxw::IDS_MODBUS_GROUP_COLUMN)});
    form_->id1501->header()->setStretchLastSection(true);
    form_->id1501->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(mid); }"
                                                "QTreeView::item:selected { background: palette(highlight);"
                                                " color: palette(highlighted-text); }"));
    connect(form_->id1503, &QPushButton::clicked, this, &CDialogConfigDeviceModbusGroup::OnAdd);
    connect(form_->id1504, &QPushButton::clicked, this, &CDialogConfigDeviceModbusGroup::OnRename);
    connect(form_->id1505, &QPushButton::clicked, this, &CDialogConfigDeviceModbusGroup::OnDelete);
    connect(form_->id1501, &QTreeWidget::itemSelectionChanged, this,
            &CDialogConfigDeviceModbusGroup::OnSelectionChanged);
}

CDialogConfigDeviceModbusGroup::~CDialogConfigDeviceModbusGroup() = default;

void CDialogConfigDeviceModbusGroup::OnInitDialog()
{
    FillList();
    vqxw::dialog::OnInitDialog();
}

// Rows follow the order of m_groups.Groups(), which OnRename relies on when it passes a row as the
// group's index.
void CDialogConfigDeviceModbusGroup::FillList()
{
    QTreeWidget *list = form_->id1501;
    list->clear();
    for (const modbus_universal_group_t &g : m_groups.Groups())
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{mbdlg_qtext(g.name)}));
    // Called directly because filling a list that had no selection emits no selection signal, and
    // Rename and Delete must still be disabled.
    OnSelectionChanged();
}

int CDialogConfigDeviceModbusGroup::Selected() const
{
    const QList<QTreeWidgetItem *> items = form_->id1501->selectedItems();
    return items.isEmpty() ? -1 : form_->id1501->indexOfTopLevelItem(items.front());
}

void CDialogConfigDeviceModbusGroup::Select(int row)
{
    // A row outside the list finds no item and simply leaves nothing selected.
    QTreeWidget *list = form_->id1501;
    list->clearSelection();
    if (QTreeWidgetItem *item = list->topLevelItem(row)) {
        item->setSelected(true);
        list->setCurrentItem(item);
    }
}

void CDialogConfigDeviceModbusGroup::OnSelectionChanged()
{
    const bool selected = Selected() >= 0;
    form_->id1504->setEnabled(selected);
    form_->id1505->setEnabled(selected);
}

// Silent on success, so callers can pass on a result without testing it first.
void CDialogConfigDeviceModbusGroup::Refuse(const modbus_refusal_t &refusal)
{
    if (!refusal.ok())
        mbdlg_refuse(this, refusal);
}

void CDialogConfigDeviceModbusGroup::OnAdd()
{
    // The sizeof takes the name field's size from the record type itself, so the cut follows the
    // field if its size changes. After a refusal the list and the typed name stay as they are.
    const modbus_refusal_t r = m_groups.Add(ModbusRecordText(form_->id1502->text(), sizeof modbus_universal_group_t{}.name));
    Refuse(r);
    if (r.ok())
        FillList();
}

void CDialogConfigDeviceModbusGroup::OnRename()
{
    const int row = Selected();
    if (row < 0)
        return;
    const modbus_refusal_t r = m_groups.Rename(static_cast<size_t>(row),
                                               ModbusRecordText(form_->id1502->text(), sizeof modbus_universal_group_t{}.name));
    Refuse(r);
    // Refilling drops the selection, so the row is selected again and the user can go on with the
    // same group.
    if (r.ok()) {
        FillList();
        Select(row);
    }
}

void CDialogConfigDeviceModbusGroup::OnDelete()
{
    const int row = Selected();
    if (row < 0)
        return;
    // Any answer but Yes, closing the box included, keeps the group.
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_MODBUS_GROUP_DELETE), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // Deletion goes by the name shown in the row, whereas renaming goes by the row's index.
    m_groups.Delete(mbdlg_text(form_->id1501->topLevelItem(row)->text(0)));
    FillList();
}

// The dialog works on a copy, so adds, renames and deletes made in it are dropped as a whole when
// it is cancelled.
bool DeviceModbusEditGroups(QWidget *parent, std::vector<modbus_universal_group_t> &groups)
{
    CDialogConfigDeviceModbusGroup dialog(groups, parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    groups = dialog.Groups();
    return true;
}

// ---- Scaling calculator ---------------------------------------------------------------------

CModbusUniversalCalcHelpDlg::CModbusUniversalCalcHelpDlg(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CModbusUniversalCalcHelpDlg)
{
    form_->setupUi(this);
    ConnectButtons();
}

CModbusUniversalCalcHelpDlg::~CModbusUniversalCalcHelpDlg() = default;

void CModbusUniversalCalcHelpDlg::OnOK()
{
    // The four texts go unparsed to ModbusScaleFromRanges, which fills m_a and m_b. After a
    // refusal the base OnOK is not reached, so the user can correct the ranges.
    const modbus_refusal_t r = ModbusScaleFromRanges(mbdlg_text(form_->id1511->text()), mbdlg_text(form_->id1512->text()),
                                                     mbdlg_text(form_->id1513->text()), mbdlg_text(form_->id1514->text()),
                                                     &m_a, &m_b);
    if (!r.ok()) {
        mbdlg_refuse(this, r);
        return;
    }
    vqxw::dialog::OnOK();
}

// Both pointers must be valid, as they are written without a test. After a cancel neither is
// touched.
bool DeviceModbusScaleCalculator(QWidget *parent, double *a, double *b)
{
    CModbusUniversalCalcHelpDlg dialog(parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    *a = dialog.m_a;
    *b = dialog.m_b;
    return true;
}

// ---- Register editor ------------------------------------------------------------------------

CModbusUniversalEditDlg::CModbusUniversalEditDlg(bool editing, bool filled, CModbusUniversalMap &map, long edited,
                                                 const modbus_universal_reg_t &reg, QWidget *parent)
    : vqxw::dialog(IDD, parent), m_reg(reg), form_(new Ui::CModbusUniversalEditDlg), m_editing(editing),
      m_filled(filled), m_map(map), m_edited(edited)
{
    form_->setupUi(this);
    ConnectButtons();
    // The dialog owns the validator as its parent. An empty text also matches the pattern, so the
    // register number still has to pass the checks of OK.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    form_->id1523->setValidator(digits);
    form_->id1526->setMaxLength(63);
    form_->id1527->setMaxLength(127);
    connect(form_->id1530, &QPushButton::clicked, this, &CModbusUniversalEditDlg::OnGroups);
    connect(form_->id1536, &QPushButton::clicked, this, &CModbusUniversalEditDlg::OnCalc);
    connect(form_->id1533, &QCheckBox::toggled, this, &CModbusUniversalEditDlg::OnScaleChanged);
    connect(form_->id1537, &QCheckBox::toggled, this, &CModbusUniversalEditDlg::OnFilterChanged);
    connect(form_->id1531, &QCheckBox::toggled, this, &CModbusUniversalEditDlg::OnReadOnlyChanged);
    connect(form_->id1541, &QCheckBox::toggled, this, &CModbusUniversalEditDlg::OnRangeChanged);
    connect(form_->id1539, &QCheckBox::toggled, this, &CModbusUniversalEditDlg::OnBitChanged);
    // Choosing a type can switch the decimals on or off. This also covers the change of type that
    // OnKindChanged makes for a coil.
    connect(form_->id1525, &QComboBox::currentIndexChanged, this, &CModbusUniversalEditDlg::DecimalsRule);
    connect(form_->id1524, &QComboBox::currentIndexChanged, this, &CModbusUniversalEditDlg::OnKindChanged);
}

CModbusUniversalEditDlg::~CModbusUniversalEditDlg() = default;

void CModbusUniversalEditDlg::OnInitDialog()
{
    const modbus_universal_reg_t &r = m_reg;
    setWindowTitle(vqxw::load_string(m_editing ? vqxw::IDS_MODBUS_EDIT_TITLE : vqxw::IDS_MODBUS_ADD_TITLE));
    {
        // Both combos stay silent while they are filled, so OnKindChanged and DecimalsRule do not
        // act on half-set controls.
        const QSignalBlocker kind_blocker(form_->id1524), type_blocker(form_->id1525);
        form_->id1528->clear();
        // A unit text that is not in ModbusUnits() falls back to the first entry.
        int unit = 0;
        for (const modbus_unit_t &u : ModbusUnits()) {
            if (std::string(u.text) == r.unit)
                unit = form_->id1528->count();
            form_->id1528->addItem(QString::fromUtf8(u.text));
        }
        form_->id1528->setCurrentIndex(unit);
        form_->id1525->clear();
        // Items are added in the order of the type numbers, so the combo's index is the type
        // itself, and Form() returns it without translation.
        for (int t = 0; t <= kModbusTypeFloat; ++t)
            form_->id1525->addItem(ModbusValueTypeText(t));
        form_->id1525->setCurrentIndex(-1);
        form_->id1524->setCurrentIndex(-1);
    }

    modbus_reg_edit_form_t blank; // a new, empty register
    if (m_filled) {
        form_->id1523->setText(QString::number(r.reg));
        (r.data_number == 0 ? form_->id1521 : form_->id1522)->setChecked(true);
        // A coil gets the coil type whatever type its record holds. For other registers a type of
        // 0 or above kModbusTypeFloat leaves the combo without a choice.
        if (r.read_code == kModbusReadCoil)
            form_->id1525->setCurrentIndex(kModbusTypeCoil);
        else if (r.type > 0 && r.type <= kModbusTypeFloat)
            form_->id1525->setCurrentIndex(r.type);
        // The index of the kind combo is the read code. A code above kModbusReadCoil has no line
        // and selects none.
        form_->id1524->setCurrentIndex(r.read_code <= kModbusReadCoil ? r.read_code : -1);
        form_->id1526->setText(mbdlg_qtext(r.name));
        form_->id1527->setText(mbdlg_qtext(r.description));
    }
    const bool filled = m_filled;
    // Factors, filter value and range are shown only when their option is on, so unused numbers in
    // the record do not appear as if they applied.
    if (filled && r.scale_enable != 0) {
        form_->id1534->setText(bacnet_comma(r.scale_a));
        form_->id1535->setText(bacnet_comma(r.scale_b));
    }
    if (filled && r.filter_enable != 0)
        form_->id1538->setText(bacnet_comma(r.filter_value));
    form_->id1533->setChecked(filled && r.scale_enable != 0);
    form_->id1531->setChecked(filled ? r.read_only != 0 : blank.read_only);
    form_->id1532->setChecked(filled ? r.separate_reading != 0 : blank.separate_reading);
    form_->id1537->setChecked(filled && r.filter_enable != 0);
    form_->id1544->setValue(filled ? r.decimals : 3);
    // Bit numbers count from 1 here; a bit_number of 0 means the register is not a bit.
    form_->id1539->setChecked(filled && r.bit_number > 0);
    form_->id1540->setText(filled && r.bit_number > 0 ? QString::number(r.bit_number) : QString());
    if (filled && r.range_enable != 0) {
        form_->id1542->setText(QString::asprintf("%.03f", static_cast<double>(r.range_from)));
        form_->id1543->setText(QString::asprintf("%.03f", static_cast<double>(r.range_to)));
    }
    form_->id1541->setChecked(filled && r.range_enable != 0);
    m_group_at_open = filled ? r.group_id : 0;
    mbdlg_fill_groups(*form_->id1529, m_map.Groups(), m_group_at_open);

    // A box set to the state it already has emits no toggled signal, so each rule is run once by
    // hand. OnReadOnlyChanged and OnKindChanged enable the boxes that OnRangeChanged and
    // OnBitChanged look at, which is why those two come last.
    OnFilterChanged();
    OnScaleChanged();
    OnReadOnlyChanged();
    DecimalsRule();
    OnKindChanged();
    OnBitChanged();
    OnRangeChanged();
    vqxw::dialog::OnInitDialog();
}

void CModbusUniversalEditDlg::OnScaleChanged()
{
    const bool on = form_->id1533->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1534, form_->id1535, form_->id1536})
        w->setEnabled(on);
    DecimalsRule();
}

void CModbusUniversalEditDlg::DecimalsRule()
{
    // Decimals have a use when the value is scaled or a float. Otherwise the spin box text is
    // emptied, and as Form() reads the text and not the value, an unused count reaches the checks
    // as an empty string.
    const bool on = form_->id1533->isChecked() || form_->id1525->currentIndex() == kModbusTypeFloat;
    form_->id1544->setEnabled(on);
    if (!on)
        form_->id1544->clear();
}

void CModbusUniversalEditDlg::OnFilterChanged()
{
    form_->id1538->setEnabled(form_->id1537->isChecked());
}

void CModbusUniversalEditDlg::OnReadOnlyChanged()
{
    // A read-only register takes no write range. The range box is disabled but keeps its tick, so
    // clearing read only brings the range fields back as they were.
    const bool read_only = form_->id1531->isChecked();
    form_->id1541->setEnabled(!read_only);
    OnRangeChanged();
}

void CModbusUniversalEditDlg::OnRangeChanged()
{
    // The fields need the box both enabled and ticked; a ticked box disabled by read only does not
    // open them.
    const bool on = form_->id1541->isEnabled() && form_->id1541->isChecked();
    form_->id1542->setEnabled(on);
    form_->id1543->setEnabled(on);
}

void CModbusUniversalEditDlg::OnBitChanged()
{
    form_->id1540->setEnabled(form_->id1539->isEnabled() && form_->id1539->isChecked());
}

void CModbusUniversalEditDlg::OnKindChanged()
{
    const int kind = form_->id1524->currentIndex();
    const bool coil = kind == kModbusReadCoil;
    // The bit and separate-reading boxes are unticked before they are disabled, because Form()
    // reads their ticks without asking whether they are enabled.
    if (coil) {
        form_->id1525->setCurrentIndex(kModbusTypeCoil);
        form_->id1539->setChecked(false);
        form_->id1532->setChecked(false);
    }
    form_->id1525->setEnabled(!coil);
    form_->id1539->setEnabled(!coil);
    form_->id1532->setEnabled(!coil);
    // An input register cannot be written, so read only is ticked and locked. Changing to another
    // kind unlocks the box but leaves the tick for the user to clear.
    if (kind == kModbusReadInput)
        form_->id1531->setChecked(true);
    form_->id1531->setEnabled(kind != kModbusReadInput);
    // Enabling or disabling a box emits no toggled signal, so the bit number field has to be
    // updated here.
    OnBitChanged();
}

void CModbusUniversalEditDlg::OnGroups()
{
    // The group dialog is given the map's own list, so groups accepted there stay in the map even
    // if this editor is then cancelled. The combo returns to the group the register had at
    // opening, or to no line if that group is gone.
    if (DeviceModbusEditGroups(this, m_map.Groups()))
        mbdlg_fill_groups(*form_->id1529, m_map.Groups(), m_group_at_open);
}

void CModbusUniversalEditDlg::OnCalc()
{
    double a = 0, b = 0;
    if (!DeviceModbusScaleCalculator(this, &a, &b))
        return;
    // The factors are only put into the fields. They can still be changed by hand, and OK checks
    // them as typed text.
    form_->id1534->setText(bacnet_comma(a));
    form_->id1535->setText(bacnet_comma(b));
}

modbus_reg_edit_form_t CModbusUniversalEditDlg::Form() const
{
    modbus_reg_edit_form_t f;
    f.reg = mbdlg_text(form_->id1523->text());
    // With neither button chosen the value is -1, so a missing choice can be told from a 0.
    // OnInitDialog uses the same pairing: 0 ticks id1521, any other number id1522.
    f.data_number = form_->id1522->isChecked() ? 1 : form_->id1521->isChecked() ? 0 : -1;
    f.read_code = form_->id1524->currentIndex();
    f.type = form_->id1525->currentIndex();
    f.read_only = form_->id1531->isChecked();
    f.separate_reading = form_->id1532->isChecked();
    f.bit = form_->id1539->isChecked();
    f.bit_number = mbdlg_text(form_->id1540->text());
    f.scale = form_->id1533->isChecked();
    f.scale_a = mbdlg_text(form_->id1534->text());
    f.scale_b = mbdlg_text(form_->id1535->text());
    f.filter = form_->id1537->isChecked();
    f.filter_value = mbdlg_text(form_->id1538->text());
    f.decimals = mbdlg_text(form_->id1544->cleanText());
    f.range = form_->id1541->isChecked();
    f.range_from = mbdlg_text(form_->id1542->text());
    f.range_to = mbdlg_text(form_->id1543->text());
    f.unit = form_->id1528->currentIndex();
    f.name = ModbusRecordText(form_->id1526->text(), sizeof m_reg.name);
    f.description = ModbusRecordText(form_->id1527->text(), sizeof m_reg.description);
    f.group = mbdlg_text(form_->id1529->currentText());
    return f;
}

void CModbusUniversalEditDlg::OnOK()
{
    // Accept writes into a copy that starts as m_reg. Fields it does not set keep their values,
    // and a refusal leaves m_reg as it was.
    modbus_universal_reg_t out = m_reg;
    const modbus_refusal_t r = Form().Accept(m_map, m_edited, out);
    if (!r.ok()) {
        mbdlg_refuse(this, r);
        return;
    }
    m_reg = out;
    vqxw::dialog::OnOK();
}

// reg is both the source of the fields shown and the place of the result. After a cancel it keeps
// its old contents.
bool DeviceModbusEditRegister(QWidget *parent, bool editing, CModbusUniversalMap &map, long edited,
                              modbus_universal_reg_t &reg)
{
    // A copy shows its source's fields; a new register comes as a default record, nameless.
    const bool filled = editing || reg.name[0] != '\0';
    CModbusUniversalEditDlg dialog(editing, filled, map, edited, reg, parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    reg = dialog.m_reg;
    return true;
}

// ---- Set editor -----------------------------------------------------------------------------

modbus_refusal_t modbus_set_edit_form_t::Accept(const CModbusUniversalMap &map)
{
    // A refusal returned without a message is a pass. The checks stop at the first failure, so
    // ApplyTo may be used only after a call that passed.
    modbus_refusal_t refusal;
    if (!change_unit && !change_group && !change_read_only && !change_filter && !change_decimals) {
        refusal.message = vqxw::IDS_MODBUS_NO_OPTION;
        return refusal;
    }
    filter_coefficient = 0;
    // The coefficient matters only when the filter is being switched on. Marking the line with the
    // filter unticked switches it off and needs no value.
    if (change_filter && filter) {
        if (QString::fromStdString(filter_value).trimmed().isEmpty()) {
            refusal.message = vqxw::IDS_MODBUS_NO_FILTER;
            return refusal;
        }
        // Both limits are allowed: 0.001 and 0.999 pass, while 0 and 1 are refused.
        if (!ModbusParseReal(filter_value, &filter_coefficient) || filter_coefficient < 0.001 ||
            filter_coefficient > 0.999) {
            refusal.message = vqxw::IDS_MODBUS_FILTER_RANGE;
            return refusal;
        }
    }
    // ApplyTo indexes ModbusUnits() with this number without testing it again, so a missing choice
    // of -1 has to be stopped here.
    if (change_unit && (unit < 0 || unit >= static_cast<int>(ModbusUnits().size()))) {
        refusal.message = vqxw::IDS_MODBUS_NO_UNIT;
        return refusal;
    }
    if (change_decimals) {
        bool ok = false;
        // An empty or non-numeric text makes toInt report failure, so it is refused together with
        // counts outside 0 to kModbusMaxDecimals.
        const int d = QString::fromStdString(decimals).trimmed().toInt(&ok);
        if (!ok || d < 0 || d > static_cast<int>(kModbusMaxDecimals)) {
            refusal.message = vqxw::IDS_MODBUS_DECIMALS;
            return refusal;
        }
        decimals_count = static_cast<unsigned>(d);
    }
    // 0 stands for no group. It remains when the empty line was chosen, and ApplyTo then takes the
    // registers out of their group.
    group_id = 0;
    if (change_group && !group.empty())
        for (const modbus_universal_group_t &g : map.Groups())
            if (group == g.name) {
                group_id = g.id;
                break;
            }
    return refusal;
}

void modbus_set_edit_form_t::ApplyTo(modbus_universal_reg_t &reg) const
{
    if (change_unit) {
        const modbus_unit_t &u = ModbusUnits()[static_cast<size_t>(unit)];
        // snprintf cuts a text that is too long and still ends it with a zero. The unit's text and
        // its code are changed together so that they keep describing the same unit.
        std::snprintf(reg.unit, sizeof reg.unit, "%s", u.text);
        std::snprintf(reg.unit_type, sizeof reg.unit_type, "%s", u.code);
    }
    if (change_group)
        reg.group_id = static_cast<uint16_t>(group_id);
    // Setting read only works on any register, but clearing it skips input registers. With
    // read_only false over an input and a writable register, only the second one is changed.
    if (change_read_only && (read_only || reg.read_code != kModbusReadInput)) {
        reg.read_only = read_only ? 1 : 0;
        if (read_only) {
            reg.range_enable = 0;
            reg.range_from = reg.range_to = 0;
        }
    }
    // A register that stands for a single bit keeps its filter fields, even when the line is
    // marked for change.
    if (change_filter && reg.bit_number == 0) {
        reg.filter_enable = filter ? 1 : 0;
        reg.filter_value = filter ? filter_coefficient : 0;
    }
    if (change_decimals)
        reg.decimals = static_cast<unsigned char>(decimals_count);
}

void ModbusApplySet(CModbusUniversalMap &map, const std::vector<size_t> &positions, const modbus_set_edit_form_t &form)
{
    // positions are indexes into the old order, so the registers are taken out and changed before
    // the first one is put back. InsertRegister then rebuilds the order, as a changed field may
    // move a register.
    std::vector<modbus_universal_reg_t> regs = std::move(map.Registers());
    // A vector that was moved from has an unspecified content, so it is emptied explicitly before
    // the inserts.
    map.Registers().clear();
    // A position past the end is skipped. One that occurs twice does no harm, because applying the
    // same form again gives the same values.
    for (size_t position : positions)
        if (position < regs.size())
            form.ApplyTo(regs[position]);
    for (modbus_universal_reg_t &r : regs)
        map.InsertRegister(r);
}

CModbusUniversalEditSetDlg::CModbusUniversalEditSetDlg(CModbusUniversalMap &map, std::vector<size_t> positions,
                                                       QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CModbusUniversalEditSetDlg), m_map(map), m_positions(std::move(positions))
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id1557, &QPushButton::clicked, this, &CModbusUniversalEditSetDlg::OnGroups);
    // These boxes decide what else is enabled, so each of them leads to Follow, which works out
    // the whole state again. The read-only value box is left out because no other control depends
    // on it.
    for (QCheckBox *box : {form_->id1553, form_->id1555, form_->id1558, form_->id1560, form_->id1561, form_->id1563})
        connect(box, &QCheckBox::toggled, this, &CModbusUniversalEditSetDlg::Follow);
}

CModbusUniversalEditSetDlg::~CModbusUniversalEditSetDlg() = default;

void CModbusUniversalEditSetDlg::OnInitDialog()
{
    SrvCfgSetBold(form_->id1552);
    // The list is created once and then kept, so a second run of OnInitDialog would only refill
    // it. The placeholder's width is read before the list takes its place.
    if (m_list == nullptr) {
        QLabel *place = form_->id1551;
        const int frame = place->minimumWidth();
        m_list = vqxw::report_list_in_place(this, layout(), place, IDC_LIST, RCS_SHOWSELALWAYS, true);
        m_list->SetProperty(3, reinterpret_cast<intptr_t>(""));
        ModbusDefineRegisterTable(*m_list, ModbusDescriptionWidth(frame, m_list->verticalScrollBar()->sizeHint().width()));
    }
    // The starting values are the first register's.
    modbus_universal_reg_t first;
    // The first register means the first position given, not the lowest one. With no usable
    // position a default record supplies the values, with read only cleared.
    if (!m_positions.empty() && m_positions.front() < m_map.Registers().size())
        first = m_map.Registers()[m_positions.front()];
    else
        first.read_only = 0;
    // Has to run before the read-only box is set below, because it works out m_read_only_locked
    // and ticks the box itself when locked.
    FillList();
    int unit = 0;
    for (size_t i = 0; i < ModbusUnits().size(); ++i)
        if (std::string(ModbusUnits()[i].text) == first.unit) {
            unit = static_cast<int>(i);
            break;
        }
    form_->id1554->clear();
    for (const modbus_unit_t &u : ModbusUnits())
        form_->id1554->addItem(QString::fromUtf8(u.text));
    form_->id1554->setCurrentIndex(unit);
    if (!m_read_only_locked)
        form_->id1559->setChecked(first.read_only != 0);
    form_->id1564->setValue(first.decimals);
    m_group_at_open = first.group_id;
    mbdlg_fill_groups(*form_->id1556, m_map.Groups(), m_group_at_open);
    Follow();
    vqxw::dialog::OnInitDialog();
}

void CModbusUniversalEditSetDlg::FillList()
{
    ModbusFillRegisterTable(*m_list, m_map, m_positions);
    m_read_only_locked = m_filter_locked = false;
    // One register is enough to lock a line for the whole set: among ten registers a single input
    // register locks read only, and a single bit register locks the filter. The flags are reset
    // first, so each refill judges the set anew.
    for (size_t position : m_positions) {
        if (position >= m_map.Registers().size())
            continue;
        const modbus_universal_reg_t &r = m_map.Registers()[position];
        m_read_only_locked = m_read_only_locked || r.read_code == kModbusReadInput;
        m_filter_locked = m_filter_locked || r.bit_number != 0;
    }
    if (m_read_only_locked)
        form_->id1559->setChecked(true);
}

// Unticking a box here emits toggled and enters Follow again. The nested run finds the box already
// unticked and emits nothing more, so it ends there.
void CModbusUniversalEditSetDlg::Follow()
{
    form_->id1554->setEnabled(form_->id1553->isChecked());
    form_->id1556->setEnabled(form_->id1555->isChecked());
    form_->id1557->setEnabled(form_->id1555->isChecked());
    form_->id1558->setEnabled(!m_read_only_locked);
    // A locked line is unticked before the control that depends on it is worked out; the filter
    // line follows the same order, down to its value field.
    if (m_read_only_locked)
        form_->id1558->setChecked(false);
    form_->id1559->setEnabled(!m_read_only_locked && form_->id1558->isChecked());
    form_->id1560->setEnabled(!m_filter_locked);
    if (m_filter_locked)
        form_->id1560->setChecked(false);
    form_->id1561->setEnabled(!m_filter_locked && form_->id1560->isChecked());
    form_->id1562->setEnabled(form_->id1561->isEnabled() && form_->id1561->isChecked());
    form_->id1564->setEnabled(form_->id1563->isChecked());
}

void CModbusUniversalEditSetDlg::OnGroups()
{
    // As in the register editor, accepted groups go straight into the map and outlast a cancel of
    // this dialog. The table is filled again from the changed map.
    if (DeviceModbusEditGroups(this, m_map.Groups())) {
        mbdlg_fill_groups(*form_->id1556, m_map.Groups(), m_group_at_open);
        FillList();
    }
}

modbus_set_edit_form_t CModbusUniversalEditSetDlg::Form() const
{
    modbus_set_edit_form_t f;
    f.change_unit = form_->id1553->isChecked();
    f.change_group = form_->id1555->isChecked();
    // A locked line never counts as marked, whatever its tick. The values further down are read in
    // any case; Accept and ApplyTo use them only where the line is marked.
    f.change_read_only = form_->id1558->isEnabled() && form_->id1558->isChecked();
    f.change_filter = form_->id1560->isEnabled() && form_->id1560->isChecked();
    f.change_decimals = form_->id1563->isChecked();
    f.unit = form_->id1554->currentIndex();
    f.group = mbdlg_text(form_->id1556->currentText());
    f.read_only = form_->id1559->isChecked();
    f.filter = form_->id1561->isChecked();
    f.filter_value = mbdlg_text(form_->id1562->text());
    f.decimals = mbdlg_text(form_->id1564->cleanText());
    return f;
}

void CModbusUniversalEditSetDlg::OnOK()
{
    // Accept stores the parsed coefficient, decimals and group id in the form itself. That filled
    // copy is what m_result must hold, as ApplyTo works from those numbers and not from the texts.
    modbus_set_edit_form_t f = Form();
    const modbus_refusal_t r = f.Accept(m_map);
    if (!r.ok()) {
        mbdlg_refuse(this, r);
        return;
    }
    m_result = f;
    vqxw::dialog::OnOK();
}

bool DeviceModbusEditSet(QWidget *parent, CModbusUniversalMap &map, const std::vector<size_t> &rows)
{
    CModbusUniversalEditSetDlg dialog(map, rows, parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    // rows must still fit the map's registers as they were when the dialog opened. Afterwards the
    // registers have been inserted anew, so the same rows may point to different ones.
    ModbusApplySet(map, rows, dialog.m_result);
    return true;
}

// ---- Value-write dialog ---------------------------------------------------------------------

CModbusUniversalSaveDlg::CModbusUniversalSaveDlg(const modbus_universal_reg_t &reg, const QString &current,
                                                 QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CModbusUniversalSaveDlg), m_reg(reg), m_current(current)
{
    form_->setupUi(this);
    ConnectButtons();
}

CModbusUniversalSaveDlg::~CModbusUniversalSaveDlg() = default;

void CModbusUniversalSaveDlg::OnInitDialog()
{
    form_->id1571->setText(mbdlg_qtext(m_reg.name));
    form_->id1572->setText(mbdlg_qtext(m_reg.description));
    form_->id1573->setText(m_current);
    // A range from 0 to 100 is shown as "<0.000; 100.000>"; without a range the field is empty.
    form_->id1574->setText(m_reg.range_enable != 0 ? QString::asprintf("<%.03f; %.03f>", static_cast<double>(m_reg.range_from),
                                                                       static_cast<double>(m_reg.range_to))
                                                   : QString());
    vqxw::dialog::OnInitDialog();
}

bool ModbusWriteValueIsNumber(const modbus_universal_reg_t &reg, const std::string &value)
{
    bool ok = false;
    if (reg.scale_enable != 0 || reg.type == kModbusTypeFloat) {
        double real = 0;
        return ModbusParseReal(value, &real);
    }
    // toLongLong takes whole decimal numbers only, so "12.5" fails for a register that is neither
    // scaled nor a float.
    const qlonglong number = QString::fromStdString(value).toLongLong(&ok);
    // The bounds join the signed and unsigned 32-bit ranges: -2147483648 and 4294967295 pass,
    // 4294967296 does not. The 64-bit parse is what makes the larger values comparable at all.
    return ok && number >= INT32_MIN && number <= static_cast<qlonglong>(UINT32_MAX);
}

void CModbusUniversalSaveDlg::OnOK()
{
    std::string value;
    // ModbusCheckWriteValue comes first because it delivers the value that the number test then
    // looks at. Both kinds of failure share one refusal and one warning box.
    modbus_refusal_t r = ModbusCheckWriteValue(m_reg, mbdlg_text(form_->id1573->text()), &value);
    // A text that is no number of the register's kind would be written as something else.
    if (r.ok() && !ModbusWriteValueIsNumber(m_reg, value))
        r.message = vqxw::IDS_MODBUS_NOT_A_NUMBER;
    if (!r.ok()) {
        mbdlg_refuse(this, r, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    m_value = value;
    vqxw::dialog::OnOK();
}

bool DeviceModbusWriteValue(QWidget *parent, const modbus_universal_reg_t &reg, const std::string &current,
                            std::string *value)
{
    // The current value is placed in the field as the starting text. The caller's value is written
    // only after OK, through a pointer that must be valid.
    CModbusUniversalSaveDlg dialog(reg, QString::fromStdString(current), parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    *value = dialog.m_value;
    return true;
}

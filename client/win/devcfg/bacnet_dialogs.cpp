/*
 * Implements the dialogs for BACnet objects: the editor of one object, the editor of a chosen set,
 * the logging table and the entry of a value to write, with helpers for groups and tables. The
 * first three load a form record, show it in OnInitDialog and let UpdateRules enable fields by the
 * current ticks. OnOK copies the widgets back and has the input checked; a failed check shows its
 * message and keeps the dialog open. Table rows carry an object's index as item data, header rows
 * a negative mark. Two functions at the end adapt device records to the logging and value dialogs
 * and are handed out through hooks.
 */
#include "devcfg/bacnet_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/report_ctrl.h"
#include "device/bacnet_device.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_dialogs.h"
#include "devcfg/modbus_map.h"
#include "devcfg/modbus_register_table.h"
#include "devcfg/report_list_place.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_bacnet_edit_dialog.h"
#include "ui_bacnet_edit_set_dialog.h"
#include "ui_bacnet_log_dialog.h"
#include "ui_bacnet_save_dialog.h"

namespace {

// Item data of a header row of the objects' tables.
constexpr intptr_t bacdlg_header_row = -1;
// The header rows' colour (colour 0 of the tables).
constexpr QRgb bacdlg_header_colour = qRgb(216, 216, 216);

void bacdlg_warn(QWidget *parent, unsigned message)
{
    // The message is given as a string id, the form in which the checks return it.
    vqxw::message_box(parent, vqxw::load_string(message), QString(), vqxw::MB_ICONWARNING);
}

// The decimals edit takes digits only; its up-down writes the edit.
void bacdlg_decimals(QLineEdit *edit, QSpinBox *spin)
{
    // The pattern also admits an empty text and sets no upper limit. The edit, not the spin box,
    // is what the dialogs read on OK.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // setText does not emit textEdited, so this direction does not set off the one below.
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
    QObject::connect(edit, &QLineEdit::textEdited, spin, [spin](const QString &text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok && v >= spin->minimum() && v <= spin->maximum()) {
            // Without the block valueChanged would rewrite the edit while the user types: "02"
            // would turn into "2". A number outside the spin box's range leaves the spin box as it
            // was.
            const QSignalBlocker hold(spin);
            spin->setValue(v);
        }
    });
}

// Sets both widgets from code. setText does not emit textEdited, so the spin box has to be set by
// hand; with an empty text toInt fails and it keeps its old number.
void bacdlg_set_decimals(QLineEdit *edit, QSpinBox *spin, const QString &text)
{
    edit->setText(text);
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && v >= spin->minimum() && v <= spin->maximum()) {
        const QSignalBlocker hold(spin);
        spin->setValue(v);
    }
}

// A header row (a group's name, or "Pozostałe" for null) of an objects' table.
void bacdlg_header(CReportCtrl &list, const bacnet_map_group_t *group, int columns)
{
    const QString title =
        group != nullptr ? QString::fromStdString(group->name) : vqxw::load_string(vqxw::IDS_BACNET_OTHERS);
    const int item =
        list.InsertItem(list.GetItemCount(), title.toStdString().c_str(), group != nullptr ? kModbusImageGroup : -1, -1);
    // The mark is negative so that code reading item data as an object index can tell the row
    // apart, as CDialogBacnetLog::OnTableClick does.
    list.SetItemData(item, bacdlg_header_row);
    // The colour is set cell by cell, so columns must match the table: 6 in the set editor, 3 in
    // the logging dialog.
    for (int c = 0; c < columns; c++)
        list.SetItemColor(item, c, -1, 0);
}

// A list in the place of a static frame, its header colour and columns.
CReportCtrl *bacdlg_list(vqxw::dialog &owner, QLabel *place, unsigned id, uint32_t style,
                         std::span<const unsigned> titles, std::span<const int> widths)
{
    // The label must have a parent widget, because its layout is read without a test.
    CReportCtrl *list = vqxw::report_list_in_place(&owner, place->parentWidget()->layout(), place, id, style, true);
    list->SetItemHeight(list->GetRowHeight() + 2);
    // Goes in before any row is filled, because bacdlg_header refers to this colour by its index
    // 0.
    list->InsertColor(0, bacdlg_header_colour);
    vqxw::define_report_columns(*list, titles, widths);
    // The group, read-only and writable images of the MODBUS map's tables.
    list->SetImageList(&ModbusTableImages(), nullptr, nullptr);
    return list;
}

// The width of a table's last column: the frame less the scroll bar and the other columns,
// at least 70.
int bacdlg_rest_width(const QWidget &place, int others)
{
    // With a frame of 500, a scroll bar of 17 and 297 for the others this gives 186; a frame of
    // 350 would give 36 and is raised to 70.
    return std::max(70, place.minimumWidth() - place.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - others);
}

} // namespace

bool BacnetEditGroups(QWidget *parent, std::vector<bacnet_map_group_t> &groups)
{
    // The MODBUS group editor takes its own record type, so the groups are copied there and back.
    // The caller's vector changes only when the editor returns true.
    std::vector<modbus_universal_group_t> working;
    working.reserve(groups.size());
    for (const bacnet_map_group_t &g : groups) {
        modbus_universal_group_t m;
        // At most one byte less than the field is copied, so a longer name is cut.
        std::strncpy(m.name, g.name.c_str(), sizeof m.name - 1);
        m.id = g.id;
        working.push_back(m);
    }
    if (!DeviceModbusEditGroups(parent, working))
        return false;
    // The edited list replaces the old one whole. strnlen bounds each read to the name field,
    // whether or not a terminator is found in it.
    groups.clear();
    for (const modbus_universal_group_t &m : working)
        groups.push_back({std::string(m.name, strnlen(m.name, sizeof m.name)), m.id});
    return true;
}

void BacnetFillGroupCombo(QComboBox &combo, const std::vector<bacnet_map_group_t> &groups, unsigned selected)
{
    combo.clear();
    // The empty first entry with id 0 stands for no group. Qt selects it on insertion, so a
    // selected id that is 0 or not among the groups ends up here.
    combo.addItem(QString(), 0);
    for (const bacnet_map_group_t &g : groups) {
        combo.addItem(QString::fromStdString(g.name), g.id);
        if (g.id == selected && selected != 0)
            combo.setCurrentIndex(combo.count() - 1);
    }
}

uint16_t BacnetGroupComboId(const QComboBox &combo)
{
    // Index 0 is the empty entry and -1 means nothing is selected; both give 0.
    return combo.currentIndex() > 0 ? static_cast<uint16_t>(combo.currentData().toUInt()) : 0;
}

// ---- Object editor -------------------------------------------------------------------------

CDialogBacnetEdit::CDialogBacnetEdit(bool editing, bacnet_map_object_t &object, bacnet_map_t &map, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogBacnetEdit), m_editing(editing), m_object(object), m_map(map)
{
    form_->setupUi(this);
    ConnectButtons();
    bacdlg_decimals(form_->id1518, form_->id1519);
    // These four boxes govern other fields, and their rules depend on each other, so a toggle
    // recomputes them all.
    for (QCheckBox *box : {form_->id1508, form_->id1509, form_->id1513, form_->id1515})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateRules(); });
    connect(form_->id1507, &QPushButton::clicked, this, [this] { OnGroups(); });
    connect(form_->id1512, &QPushButton::clicked, this, [this] { OnCalculate(); });
}

CDialogBacnetEdit::~CDialogBacnetEdit() = default;

void CDialogBacnetEdit::OnInitDialog()
{
    setWindowTitle(vqxw::load_string(m_editing ? vqxw::IDS_BACNET_EDIT_TITLE : vqxw::IDS_BACNET_ADD_TITLE));
    // Must come first: the group, the ticks and the texts below, and UpdateRules at the end, read
    // the loaded form.
    m_form.Load(m_object);
    form_->id1501->setText(QString::number(m_object.instance));
    form_->id1502->clear();
    for (int t = 0; t < 6; t++)
        form_->id1502->addItem(vqxw::load_string(bacnet_type_text_id(t)));
    // Types outside the six listed have no entry; -1 then leaves the combo without a selection.
    form_->id1502->setCurrentIndex(m_object.type < 6 ? m_object.type : -1);
    form_->id1503->setText(QString::fromStdString(m_object.name));
    form_->id1504->setText(QString::fromStdString(m_object.description));
    form_->id1505->clear();
    // The index to select. count() is the index the next item will get, so the first match after
    // entry 0 is kept; a match on entry 0, or no match at all, leaves 0.
    int unit = 0;
    for (const modbus_unit_t &u : ModbusUnits()) {
        if (unit == 0 && m_object.unit == u.text && form_->id1505->count() > 0)
            unit = form_->id1505->count();
        form_->id1505->addItem(QString::fromUtf8(u.text));
    }
    form_->id1505->setCurrentIndex(unit);
    BacnetFillGroupCombo(*form_->id1506, m_map.groups, m_form.group_id);
    {
        // Without the blocks a changed tick would run UpdateRules on a half-filled form. It is
        // called once below, when the fields are set.
        const QSignalBlocker b1(form_->id1508), b2(form_->id1509), b3(form_->id1513), b4(form_->id1515);
        form_->id1508->setChecked(m_form.read_only);
        form_->id1509->setChecked(m_form.scale_enable);
        form_->id1513->setChecked(m_form.filter_enable);
        form_->id1515->setChecked(m_form.range_enable);
    }
    form_->id1510->setText(m_form.a);
    form_->id1511->setText(m_form.b);
    form_->id1514->setText(m_form.coefficient);
    // UpdateRules clears this text again when the form does not use decimals.
    bacdlg_set_decimals(form_->id1518, form_->id1519, QString::number(m_object.decimals));
    form_->id1516->setText(m_form.from);
    form_->id1517->setText(m_form.to);
    UpdateRules();
    vqxw::dialog::OnInitDialog();
}

void CDialogBacnetEdit::OnObjectTypeChanged()
{
    // Only analog and binary values may be written.
    if (m_form.ReadOnlyFree()) {
        form_->id1508->setEnabled(true);
    } else {
        // toggled leads to UpdateRules, which calls this method, so an unblocked tick would enter
        // it a second time.
        const QSignalBlocker hold(form_->id1508);
        form_->id1508->setChecked(true);
        form_->id1508->setEnabled(false);
    }
}

void CDialogBacnetEdit::UpdateRules()
{
    // Object type first: it may tick the read-only box the range follows.
    OnObjectTypeChanged();
    const bool scale = form_->id1509->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1510, form_->id1511, form_->id1512})
        w->setEnabled(scale);
    // Stored before DecimalsUsed is asked, so the form it judges holds the current tick and not
    // the loaded one.
    m_form.scale_enable = scale;
    const bool decimals = m_form.DecimalsUsed();
    // Only the edit is emptied, the spin box keeps its number. When decimals are allowed again the
    // edit stays blank until the user types or steps.
    if (!decimals)
        form_->id1518->clear();
    form_->id1518->setEnabled(decimals);
    form_->id1519->setEnabled(decimals);
    const bool read_only = form_->id1508->isChecked();
    form_->id1515->setEnabled(!read_only);
    // The limits need a writable object and the range tick. Ticking read only disables them but
    // keeps the range tick, so they open again when the object becomes writable.
    const bool range = !read_only && form_->id1515->isChecked();
    form_->id1516->setEnabled(range);
    form_->id1517->setEnabled(range);
    form_->id1514->setEnabled(form_->id1513->isChecked());
}

// Copies the editable widgets into m_form as flags and raw text, without judging them. Instance,
// type, name, description and unit are displayed but not read back.
void CDialogBacnetEdit::TakeForm()
{
    m_form.read_only = form_->id1508->isChecked();
    m_form.scale_enable = form_->id1509->isChecked();
    m_form.a = form_->id1510->text();
    m_form.b = form_->id1511->text();
    m_form.filter_enable = form_->id1513->isChecked();
    m_form.coefficient = form_->id1514->text();
    m_form.range_enable = form_->id1515->isChecked();
    m_form.from = form_->id1516->text();
    m_form.to = form_->id1517->text();
    m_form.decimals = form_->id1518->text();
    m_form.group_id = BacnetGroupComboId(*form_->id1506);
}

void CDialogBacnetEdit::OnGroups()
{
    // Refilling clears the combo, so it is done only when the group editor returns true.
    if (BacnetEditGroups(this, m_map.groups))
        BacnetFillGroupCombo(*form_->id1506, m_map.groups, m_object.group_id);
}

void CDialogBacnetEdit::OnCalculate()
{
    double a = 0, b = 0;
    // On false both edits keep their text. Accepted factors are written as text and read by
    // TakeForm like typed ones.
    if (!DeviceModbusScaleCalculator(this, &a, &b))
        return;
    form_->id1510->setText(bacnet_comma(a));
    form_->id1511->setText(bacnet_comma(b));
}

void CDialogBacnetEdit::OnOK()
{
    TakeForm();
    // Apply gets the object together with the form just taken. When its check fails the base OnOK
    // is not reached, so the dialog stays open with the user's input for correction.
    if (const bacnet_check_t check = m_form.Apply(m_object); !check.ok()) {
        bacdlg_warn(this, check.message);
        return;
    }
    vqxw::dialog::OnOK();
}

// ---- Object set editor ---------------------------------------------------------------------

CDialogBacnetEditSet::CDialogBacnetEditSet(const std::vector<int> &objects, bacnet_map_t &map, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogBacnetEditSet), m_objects(objects), m_map(map)
{
    form_->setupUi(this);
    ConnectButtons();
    bacdlg_decimals(form_->id1540, form_->id1541);
    // All five boxes end in the same UpdateRules, which derives the whole enabled state anew.
    for (QCheckBox *box : {form_->id1531, form_->id1534, form_->id1536, form_->id1537, form_->id1539})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateRules(); });
    connect(form_->id1533, &QPushButton::clicked, this, [this] {
        if (BacnetEditGroups(this, m_map.groups))
            BacnetFillGroupCombo(*form_->id1532, m_map.groups, m_form.group_id);
    });
}

CDialogBacnetEditSet::~CDialogBacnetEditSet() = default;

void CDialogBacnetEditSet::OnInitDialog()
{
    // The list takes the label's place once; a later OnInitDialog finds it made and only fills it
    // again.
    if (m_list == nullptr) {
        QLabel *place = form_->id1530;
        const unsigned titles[] = {vqxw::IDS_BACNET_COLUMN_NAME, vqxw::IDS_BACNET_COLUMN_NUMBER,
                                   vqxw::IDS_BACNET_COLUMN_TYPE, vqxw::IDS_BACNET_COLUMN_UNIT,
                                   vqxw::IDS_BACNET_COLUMN_RW,   vqxw::IDS_BACNET_COLUMN_DESCRIPTION};
        // The first five widths add up to 292, so the 297 passed on leaves 5 pixels to spare.
        const int widths[] = {90, 50, 75, 40, 37, bacdlg_rest_width(*place, 297)};
        m_list = bacdlg_list(*this, place, IDC_LIST, RCS_SHOWSELALWAYS | RCS_NOSORT, titles, widths);
    }
    // Indexes outside the map are dropped, here and in FillList alike. The pointers lead into
    // m_map.objects and hold only as long as that vector is not changed.
    std::vector<const bacnet_map_object_t *> objects;
    for (int i : m_objects)
        if (i >= 0 && static_cast<size_t>(i) < m_map.objects.size())
            objects.push_back(&m_map.objects[static_cast<size_t>(i)]);
    m_form.Load(objects);
    {
        const QSignalBlocker b1(form_->id1531), b2(form_->id1534), b3(form_->id1536), b4(form_->id1537),
            b5(form_->id1539), b6(form_->id1535);
        // The change boxes start clear, so a setting is changed only when the user ticks it. The
        // read-only box shows the loaded value instead.
        for (QCheckBox *box : {form_->id1531, form_->id1534, form_->id1536, form_->id1537, form_->id1539})
            box->setChecked(false);
        form_->id1535->setChecked(m_form.read_only);
    }
    form_->id1538->clear();
    bacdlg_set_decimals(form_->id1540, form_->id1541, m_form.decimals);
    BacnetFillGroupCombo(*form_->id1532, m_map.groups, m_form.group_id);
    FillList();
    UpdateRules();
    vqxw::dialog::OnInitDialog();
}

void CDialogBacnetEditSet::FillList()
{
    m_list->DeleteAllItems();
    // The rows of the chosen objects alone, in the order given.
    bacnet_map_t shown;
    // Rows() is a method of the map, so the chosen objects are copied into a small map of their
    // own, with all groups for the headings.
    shown.groups = m_map.groups;
    for (int i : m_objects)
        if (i >= 0 && static_cast<size_t>(i) < m_map.objects.size())
            shown.objects.push_back(m_map.objects[static_cast<size_t>(i)]);
    for (const bacnet_map_row_t &row : shown.Rows()) {
        if (row.header()) {
            bacdlg_header(*m_list, row.group, 6);
            continue;
        }
        const bacnet_map_object_t &o = shown.objects[static_cast<size_t>(row.object)];
        const int item = m_list->InsertItem(m_list->GetItemCount(), o.name.c_str());
        // row.object counts within shown, not within m_map: for m_objects {7, 2} the data 0 means
        // object 7 of the map.
        m_list->SetItemData(item, row.object);
        m_list->SetItemText(item, 1, std::to_string(o.instance));
        const unsigned type_text = bacnet_type_text_id(o.type);
        // A type without a text id leaves its cell empty.
        m_list->SetItemText(item, 2, type_text != 0 ? vqxw::load_string(type_text).toStdString() : std::string());
        m_list->SetItemText(item, 3, o.unit);
        m_list->SetItemImage(item, 4, o.read_only ? kModbusImageReadOnly : kModbusImageWritable);
        m_list->SetItemText(item, 5, o.description);
    }
}

void CDialogBacnetEditSet::UpdateRules()
{
    const bool group = form_->id1531->isChecked();
    form_->id1532->setEnabled(group);
    form_->id1533->setEnabled(group);
    if (!m_form.read_only_free) {
        // An object that can never be written is among them: read only stays as it is.
        const QSignalBlocker b1(form_->id1534), b2(form_->id1535);
        // The change tick is cleared as well, so TakeForm reports change_read_only as false for
        // such a set.
        form_->id1534->setChecked(false);
        form_->id1534->setEnabled(false);
        form_->id1535->setChecked(true);
        form_->id1535->setEnabled(false);
    } else {
        form_->id1535->setEnabled(form_->id1534->isChecked());
    }
    // Two stages: the first tick frees the filter box, and the coefficient needs both. With the
    // first one clear, a ticked filter box does not open the coefficient.
    const bool filter = form_->id1536->isChecked();
    form_->id1537->setEnabled(filter);
    form_->id1538->setEnabled(filter && form_->id1537->isChecked());
    const bool decimals = form_->id1539->isChecked();
    form_->id1540->setEnabled(decimals);
    form_->id1541->setEnabled(decimals);
}

// Disabled fields are read too; the change flags say which of the values are meant.
void CDialogBacnetEditSet::TakeForm()
{
    m_form.change_group = form_->id1531->isChecked();
    m_form.group_id = BacnetGroupComboId(*form_->id1532);
    m_form.change_read_only = form_->id1534->isChecked();
    m_form.read_only = form_->id1535->isChecked();
    m_form.change_filter = form_->id1536->isChecked();
    m_form.filter_enable = form_->id1537->isChecked();
    m_form.coefficient = form_->id1538->text();
    m_form.change_decimals = form_->id1539->isChecked();
    m_form.decimals = form_->id1540->text();
}

void CDialogBacnetEditSet::OnOK()
{
    TakeForm();
    // Check is given no objects: OnOK changes none of them, and the accepted values stay in
    // m_form.
    if (const bacnet_check_t check = m_form.Check(); !check.ok()) {
        bacdlg_warn(this, check.message);
        return;
    }
    vqxw::dialog::OnOK();
}

// ---- Logging dialog ------------------------------------------------------------------------

CDialogBacnetLog::CDialogBacnetLog(const QString &display_name, const std::vector<bacnet_map_object_t> &objects,
                                   const std::vector<bacnet_map_group_t> &groups, int period, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogBacnetLog), m_display_name(display_name),
      m_device_period(period)
{
    form_->setupUi(this);
    ConnectButtons();
    setWindowTitle(m_display_name + QStringLiteral(" - ") + windowTitle());
    // Loaded before the filter edit is connected, so the handlers below find a filled form.
    m_form.Load(objects, groups, period);
    form_->id1555->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    connect(form_->id1554, &QCheckBox::toggled, this, [this] { UpdateRules(); });
    // SetFilter's answer decides on the refill; false leaves the table as it stands.
    connect(form_->id1551, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_form.SetFilter(text))
            FillList();
    });
    connect(form_->id1552, &QPushButton::clicked, this, [this] {
        m_form.SetAllShown(true);
        FillList();
    });
    connect(form_->id1553, &QPushButton::clicked, this, [this] {
        m_form.SetAllShown(false);
        FillList();
    });
}

CDialogBacnetLog::~CDialogBacnetLog() = default;

void CDialogBacnetLog::OnInitDialog()
{
    if (m_list == nullptr) {
        QLabel *place = form_->id1550;
        const unsigned titles[] = {vqxw::IDS_BACNET_COLUMN_NAME, vqxw::IDS_BACNET_COLUMN_LOG,
                                   vqxw::IDS_BACNET_COLUMN_DESCRIPTION};
        const int widths[] = {150, 60, bacdlg_rest_width(*place, 215)};
        m_list = bacdlg_list(*this, place, IDC_LIST, RCS_SHOWSELALWAYS | RCS_NOSORT, titles, widths);
        // Clicks and double clicks are handled alike. on_check is true only for a hit on the box
        // in column 1, the log column; n.item is negative for a click on no row, which is dropped.
        m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
            if ((n.code == RCN_CLICK || n.code == RCN_DBLCLICK) && n.item >= 0)
                OnTableClick(n.item, n.subItem == 1 && (n.hitFlags & RCHT_ONCHECK) != 0);
            return 0;
        });
    }
    {
        // The tick follows the device's period: above 0 it is set, otherwise clear. The block
        // leaves the rules to the UpdateRules call below.
        const QSignalBlocker hold(form_->id1554);
        form_->id1554->setChecked(m_device_period > 0);
    }
    form_->id1555->setText(m_form.period);
    FillList();
    UpdateRules();
    vqxw::dialog::OnInitDialog();
}

void CDialogBacnetLog::FillList()
{
    // The filter edit and the two buttons are connected in the constructor, before the list
    // exists.
    if (m_list == nullptr)
        return;
    m_list->DeleteAllItems();
    // The filter limits only the rows. The ticks live in m_form.map, so objects filtered out keep
    // theirs and return with them.
    for (const bacnet_map_row_t &row : m_form.map.Rows(m_form.filter)) {
        if (row.header()) {
            bacdlg_header(*m_list, row.group, 3);
            continue;
        }
        const bacnet_map_object_t &o = m_form.map.objects[static_cast<size_t>(row.object)];
        const int item = m_list->InsertItem(m_list->GetItemCount(), o.name.c_str());
        // This is the index in the unfiltered map: with a filter on, row 2 of the table can carry
        // object 17. OnTableClick relies on it.
        m_list->SetItemData(item, row.object);
        m_list->SetItemCheck(item, 1, o.log_enable ? 1 : 0);
        m_list->SetItemText(item, 2, o.description);
    }
}

void CDialogBacnetLog::OnTableClick(int item, bool on_check)
{
    if (!on_check || m_list == nullptr || item < 0 || item >= m_list->GetItemCount())
        return;
    const intptr_t index = m_list->GetItemData(item);
    // Header rows carry -1 and stop here.
    if (index < 0 || static_cast<size_t>(index) >= m_form.map.objects.size())
        return;
    bacnet_map_object_t &o = m_form.map.objects[static_cast<size_t>(index)];
    // The object's flag is changed first and the box is set from it, so the two agree without
    // refilling the table.
    o.log_enable = !o.log_enable;
    m_list->SetItemCheck(item, 1, o.log_enable ? 1 : 0);
}

void CDialogBacnetLog::UpdateRules()
{
    const bool on = form_->id1554->isChecked();
    // m_list is null until OnInitDialog has made it, hence the test in the loop.
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1555, form_->id1556, form_->id1557, m_list})
        if (w != nullptr)
            w->setEnabled(on);
}

void CDialogBacnetLog::OnOK()
{
    m_form.logging = form_->id1554->isChecked();
    m_form.period = form_->id1555->text();
    // On success m_period and m_entries hold the result that bacdlg_log reads after the dialog
    // closes; on failure the message is shown and the dialog stays.
    if (const bacnet_check_t check = m_form.Result(m_period, m_entries); !check.ok()) {
        bacdlg_warn(this, check.message);
        return;
    }
    vqxw::dialog::OnOK();
}

// ---- Value-write dialog --------------------------------------------------------------------

CDialogBacnetSave::CDialogBacnetSave(const bacnet_map_object_t &object, const QString &value, QWidget *parent)
    : vqxw::dialog(IDD, parent), m_value(value), form_(new Ui::CDialogBacnetSave), m_object(object)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogBacnetSave::~CDialogBacnetSave() = default;

void CDialogBacnetSave::OnInitDialog()
{
    form_->id1570->setText(QString::fromStdString(m_object.name));
    form_->id1571->setText(QString::fromStdString(m_object.description));
    form_->id1572->setText(m_value);
    // An object without a range gets an empty text, so nothing set in the form is left standing
    // there.
    form_->id1573->setText(m_object.range_enable ? bacnet_range_text(m_object) : QString());
    vqxw::dialog::OnInitDialog();
}

void CDialogBacnetSave::OnOK()
{
    QString value;
    // The accepted text comes back in value, and m_value takes it only after the check succeeds. A
    // refused or cancelled entry leaves m_value as the constructor got it.
    if (const bacnet_check_t check = bacnet_check_written_value(m_object, form_->id1572->text(), value); !check.ok()) {
        bacdlg_warn(this, check.message);
        return;
    }
    m_value = value;
    vqxw::dialog::OnOK();
}

// ---- The BACnet device's dialogs -----------------------------------------------------------

namespace {

// The device's object as the map's dialogs take it.
bacnet_map_object_t bacdlg_from_device(const bacnet_object_t &d)
{
    bacnet_map_object_t o;
    o.instance = d.id;
    o.type = d.type;
    // The device's texts are fixed arrays, so strnlen stops at the end of the array when there is
    // no terminator. The description and the unit are read the same way.
    o.name.assign(d.name, strnlen(d.name, sizeof d.name));
    o.description.assign(d.description, strnlen(d.description, sizeof d.description));
    o.unit.assign(d.unit, strnlen(d.unit, sizeof d.unit));
    o.decimals = d.decimals;
    o.scale_enable = d.scale;
    o.scale_a = d.scale_a;
    o.scale_b = d.scale_b;
    o.read_only = d.read_only;
    o.range_enable = d.range;
    o.range_from = d.range_from;
    o.range_to = d.range_to;
    o.log_enable = d.log;
    o.group_id = d.group;
    o.filter_enable = d.filter;
    o.filter_value = d.filter_value;
    o.ticked = true;
    return o;
}

bool bacdlg_log(QWidget *parent, const CDeviceBacnet &device, vqxc_bacnet_logging_t &list)
{
    std::vector<bacnet_map_object_t> objects;
    // list_next returns the entry and moves n on, so the loop has no step of its own; null entries
    // are skipped. The groups are walked in the same manner.
    for (list_node_t *n = list_first(&device.m_entries); n != nullptr;)
        if (const auto *o = static_cast<const bacnet_object_t *>(list_next(&device.m_entries, &n)))
            objects.push_back(bacdlg_from_device(*o));
    std::vector<bacnet_map_group_t> groups;
    for (list_node_t *n = list_first(&device.m_groups); n != nullptr;)
        if (const auto *g = static_cast<const device_group_t *>(list_next(&device.m_groups, &n)))
            groups.push_back({std::string(g->name, strnlen(g->name, sizeof g->name)), g->id});
    CDialogBacnetLog dialog(device.GetDisplayName(), objects, groups, static_cast<int>(device.LogPeriod()), parent);
    // Any answer but IDOK leaves list as it was.
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    list.log_period = static_cast<uint32_t>(dialog.m_period);
    for (const bacnet_map_log_entry_t &e : dialog.m_entries) {
        auto *item = static_cast<vqxc_bacnet_log_item_t *>(std::calloc(1, sizeof(vqxc_bacnet_log_item_t)));
        if (item == nullptr)
            return false;
        item->enable = e.logged ? 1 : 0;
        item->instance = e.instance;
        item->type = e.type;
        // An appended item is left to the list; only one that could not be appended is freed here.
        // Items appended earlier stay in the list even though the result is false.
        if (list_append(&list.items, item) == nullptr) {
            std::free(item);
            return false;
        }
    }
    return true;
}

bool bacdlg_save(QWidget *parent, const bacnet_object_t &object, const QString &current, QString &value)
{
    CDialogBacnetSave dialog(bacdlg_from_device(object), current, parent);
    // value is written only after OK, so on false the caller's string is unchanged.
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    value = dialog.m_value;
    return true;
}

} // namespace

void DeviceRegisterBacnetDialogs()
{
    // Both functions are local to this source and are reached from elsewhere through these hooks,
    // so this must run before a device asks for either dialog.
    bacnet_log_dialog.set(bacdlg_log);
    bacnet_save_dialog.set(bacdlg_save);
}

#include "moc_bacnet_dialogs.cpp"

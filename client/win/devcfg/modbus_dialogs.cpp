#include "devcfg/modbus_dialogs.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_dialog_windows.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_modbus_calc_dialog.h"
#include "ui_modbus_group_dialog.h"

namespace {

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

} // namespace

std::string ModbusRecordText(const QString &text, size_t bytes)
{
    QString t = text.trimmed();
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
    form_->id1502->setMaxLength(63);
    form_->id1501->header()->setStretchLastSection(true);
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

void CDialogConfigDeviceModbusGroup::FillList()
{
    QTreeWidget *list = form_->id1501;
    list->clear();
    for (const modbus_universal_group_t &g : m_groups.Groups())
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{mbdlg_qtext(g.name)}));
    OnSelectionChanged();
}

int CDialogConfigDeviceModbusGroup::Selected() const
{
    const QList<QTreeWidgetItem *> items = form_->id1501->selectedItems();
    return items.isEmpty() ? -1 : form_->id1501->indexOfTopLevelItem(items.front());
}

void CDialogConfigDeviceModbusGroup::Select(int row)
{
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

void CDialogConfigDeviceModbusGroup::Refuse(const modbus_refusal_t &refusal)
{
    if (!refusal.ok())
        mbdlg_refuse(this, refusal);
}

void CDialogConfigDeviceModbusGroup::OnAdd()
{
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
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_MODBUS_GROUP_DELETE), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    m_groups.Delete(mbdlg_text(form_->id1501->topLevelItem(row)->text(0)));
    FillList();
}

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
    const modbus_refusal_t r = ModbusScaleFromRanges(mbdlg_text(form_->id1511->text()), mbdlg_text(form_->id1512->text()),
                                                     mbdlg_text(form_->id1513->text()), mbdlg_text(form_->id1514->text()),
                                                     &m_a, &m_b);
    if (!r.ok()) {
        mbdlg_refuse(this, r);
        return;
    }
    vqxw::dialog::OnOK();
}

bool DeviceModbusScaleCalculator(QWidget *parent, double *a, double *b)
{
    CModbusUniversalCalcHelpDlg dialog(parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    *a = dialog.m_a;
    *b = dialog.m_b;
    return true;
}

/*
 * Holds the BACnet objects of one device in m_map and shows them in a report list, where each row
 * carries its object's index in the map. The map is loaded from the sheet's device keys, refilled
 * from the device, or changed by the editors, and after a change that moves objects FillList
 * rebuilds the table so that the stored indexes fit again. A single tick changes only its object
 * and its row. The device keys are written in Apply alone, which refuses while no object is
 * ticked.
 */
#include "devcfg/device_bacnet_page.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

#include "controls/report_ctrl.h"
#include "devcfg/bacnet_dialogs.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_register_table.h"
#include "devcfg/report_list_place.h"
#include "site/site.h"
#include "site/site_config.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_bacnet_page.h"

namespace {

// The table's columns: name (with the tick), description, instance, unit, type, R/W, scaling,
// filter.
constexpr int bacnet_page_columns = 8;

// Item data of a header row.
constexpr intptr_t bacnet_header_row = -1;

} // namespace

// Connects the buttons only; the table doesn't exist until OnInitDialog, which is why the methods
// that use m_list check it for null. Passing this as the context ends the connections when the
// page is destroyed.
CDialogConfigDeviceBacnet::CDialogConfigDeviceBacnet(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceBacnet)
{
    form_->setupUi(this);
    connect(form_->id1401, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(form_->id1402, &QPushButton::clicked, this, [this] { ReadObjectsFromDevice(); });
    connect(form_->id1403, &QPushButton::clicked, this, [this] { OnTickAll(); });
    connect(form_->id1404, &QPushButton::clicked, this, [this] { OnUntickAll(); });
}

// Defaulted here and not in the header, because the header only forward-declares the form class
// and unique_ptr needs the complete type to delete it.
CDialogConfigDeviceBacnet::~CDialogConfigDeviceBacnet() = default;

void CDialogConfigDeviceBacnet::OnInitDialog()
{
    CDialogConfigDeviceCommon::OnInitDialog();
    // The table is built once. A repeated call skips this block and only reloads the map and the
    // rows; otherwise a second table would be made.
    if (m_list == nullptr) {
        m_list = vqxw::report_list_in_place(this, layout(), form_->id1400, IDC_LIST, RCS_SHOWSELALWAYS, true);
        m_list->SetItemHeight(m_list->GetRowHeight() + 2);
        m_list->SetProperty(3, reinterpret_cast<intptr_t>(""));
        // Colour 0 is the light grey that FillList gives to the cells of header rows.
        m_list->InsertColor(0, qRgb(216, 216, 216));
        const unsigned titles[bacnet_page_columns] = {vqxw::IDS_BACNET_COLUMN_NAME, vqxw::IDS_BACNET_COLUMN_DESCRIPTION,
                                                      vqxw::IDS_BACNET_COLUMN_NUMBER, vqxw::IDS_BACNET_COLUMN_UNIT,
                                                      vqxw::IDS_BACNET_COLUMN_TYPE, vqxw::IDS_BACNET_COLUMN_RW,
                                                      vqxw::IDS_BACNET_COLUMN_SCALE, vqxw::IDS_BACNET_COLUMN_FILTER};
        // Titles and widths are matched by position, and the same position is the column number in
        // FillList. Column 5, for instance, is the R/W column, 37 wide, and gets just an image.
        // Moving a column means changing both arrays and the numbers in FillList together.
        const int widths[bacnet_page_columns] = {120, 120, 50, 50, 110, 37, 90, 50};
        vqxw::define_report_columns(*m_list, titles, widths);
        // The group, read-only and writable images of the MODBUS map's tables.
        m_list->SetImageList(&ModbusTableImages(), nullptr, nullptr);
        // A click or a double click changes only the tick it hits; it never opens an editor.
        m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
            if ((n.code == RCN_CLICK || n.code == RCN_DBLCLICK) && n.item >= 0)
                OnTableClick(n.item, n.subItem == 0 && (n.hitFlags & RCHT_ONCHECK) != 0);
            else if (n.code == RCN_ITEMCHANGED)
                UpdateButtons();
            return 0;
        });
    }
    m_map.LoadObjects(DeviceSheet().DeviceKeys());
    FillList();
}

// Rebuilds the table from m_map.Rows(), which mixes header rows with object rows. It must run
// after objects are inserted, erased or reordered, since the item data are indexes into
// m_map.objects.
void CDialogConfigDeviceBacnet::FillList()
{
    if (m_list == nullptr)
        return;
    m_list->DeleteAllItems();
    int remembered = -1;
    for (const bacnet_map_row_t &row : m_map.Rows()) {
        if (row.header()) {
            const QString title = row.group != nullptr ? QString::fromStdString(row.group->name)
                                                       : vqxw::load_string(vqxw::IDS_BACNET_OTHERS);
            const int item = m_list->InsertItem(m_list->GetItemCount(), title.toStdString().c_str(),
                                                row.group != nullptr ? kModbusImageGroup : -1, -1);
            // A negative value marks the row as no object; the button state, the editors and the
            // tick handling all skip it.
            m_list->SetItemData(item, bacnet_header_row);
            for (int c = 0; c < bacnet_page_columns; c++)
                m_list->SetItemColor(item, c, -1, 0);
            continue;
        }
        const bacnet_map_object_t &o = m_map.objects[static_cast<size_t>(row.object)];
        const int item = m_list->InsertItem(m_list->GetItemCount(), o.name.c_str(), -1, o.ticked ? 1 : 0);
        m_list->SetItemData(item, row.object);
        m_list->SetItemText(item, 1, o.description);
        m_list->SetItemText(item, 2, std::to_string(o.instance));
        m_list->SetItemText(item, 3, o.unit);
        // An id of 0 means the type has no text, and the cell is then left empty.
        const unsigned type_text = bacnet_type_text_id(o.type);
        m_list->SetItemText(item, 4, type_text != 0 ? vqxw::load_string(type_text).toStdString() : std::string());
        m_list->SetItemImage(item, 5, o.read_only ? kModbusImageReadOnly : kModbusImageWritable);
        // The plus sign is fixed text, so a negative scale_b keeps its own sign after it, as in
        // 2*x+-5.
        if (o.scale_enable)
            m_list->SetItemText(item, 6, (bacnet_comma(o.scale_a) + QStringLiteral("*x+") + bacnet_comma(o.scale_b)).toStdString());
        if (o.filter_enable)
            m_list->SetItemText(item, 7, bacnet_comma(o.filter_value).toStdString());
        // Rows are recognised by name, because indexes can change between refills. Among equal
        // names the first one wins, and an empty remembered name selects nothing.
        if (remembered < 0 && !m_remembered.empty() && o.name == m_remembered)
            remembered = item;
    }
    // Sorting changes the rows on screen, not the item numbers, so the remembered item still fits
    // afterwards.
    m_list->ReSort();
    if (remembered >= 0) {
        m_list->SelectItem(remembered, false);
        m_list->EnsureVisible(remembered, false);
    }
    UpdateButtons();
}

void CDialogConfigDeviceBacnet::UpdateButtons()
{
    bool object = false;
    // One selected object is enough to enable the edit button, even when header rows are selected
    // with it.
    if (m_list != nullptr)
        for (int item : m_list->SelectedList())
            object = object || (item >= 0 && item < m_list->GetItemCount() && m_list->GetItemData(item) >= 0);
    form_->id1401->setEnabled(object);
}

void CDialogConfigDeviceBacnet::OnEdit()
{
    if (m_list == nullptr)
        return;
    // The objects of the selected rows in the rows' order (the table may be sorted by a
    // column), header rows skipped.
    std::vector<int> items = m_list->SelectedList();
    // Item numbers follow insertion, rows follow the screen. If items 2 and 5 stand in rows 7 and
    // 3, the result is 5, 2.
    std::sort(items.begin(), items.end(),
              [this](int a, int b) { return m_list->GetRowFromItem(a) < m_list->GetRowFromItem(b); });
    std::vector<int> objects;
    for (int item : items) {
        if (item < 0 || item >= m_list->GetItemCount())
            continue;
        const intptr_t index = m_list->GetItemData(item);
        if (index >= 0 && static_cast<size_t>(index) < m_map.objects.size())
            objects.push_back(static_cast<int>(index));
    }
    // A selection of header rows alone leaves the list empty, and nothing opens.
    if (objects.size() == 1)
        EditObject(objects.front());
    else if (objects.size() > 1)
        EditObjectSet(objects);
}

void CDialogConfigDeviceBacnet::EditObject(int index)
{
    // The dialog works on a copy, which is simply dropped on cancel.
    bacnet_map_object_t object = m_map.objects[static_cast<size_t>(index)];
    CDialogBacnetEdit dialog(true, object, m_map, this);
    if (dialog.DoModal() != vqxw::IDOK) {
        UpdateButtons();
        return;
    }
    // Put back in order: a new group may move it.
    m_map.objects.erase(m_map.objects.begin() + index);
    m_map.InsertObject(object);
    // Taken after the dialog, so a renamed object is still found and selected by FillList.
    m_remembered = object.name;
    FillList();
}

void CDialogConfigDeviceBacnet::EditObjectSet(const std::vector<int> &objects)
{
    CDialogBacnetEditSet dialog(objects, m_map, this);
    if (dialog.DoModal() != vqxw::IDOK) {
        UpdateButtons();
        return;
    }
    std::vector<bacnet_map_object_t> changed;
    // The changed copies are made before anything is erased, while the indexes still point at the
    // right objects.
    for (int i : objects) {
        changed.push_back(m_map.objects[static_cast<size_t>(i)]);
        dialog.m_form.ApplyTo(changed.back());
    }
    // Out of the list from the back so the indexes stay good, then back in order.
    std::vector<int> gone = objects;
    // Sorting through reverse iterators gives descending order: 1, 4, 2 becomes 4, 2, 1. Erasing 1
    // first would move object 4 to index 3.
    std::sort(gone.rbegin(), gone.rend());
    for (int i : gone)
        m_map.objects.erase(m_map.objects.begin() + i);
    for (const bacnet_map_object_t &o : changed)
        m_map.InsertObject(o);
    m_remembered.clear();
    FillList();
}

void CDialogConfigDeviceBacnet::OnTableClick(int item, bool on_check)
{
    if (!on_check || m_list == nullptr || item < 0 || item >= m_list->GetItemCount())
        return;
    const intptr_t index = m_list->GetItemData(item);
    if (index < 0 || static_cast<size_t>(index) >= m_map.objects.size())
        return;
    bacnet_map_object_t &o = m_map.objects[static_cast<size_t>(index)];
    // The map is changed first and the row's check then follows it. No refill is needed, as no
    // index moves.
    o.ticked = !o.ticked;
    m_list->SetItemCheck(item, 0, o.ticked ? 1 : 0);
}

void CDialogConfigDeviceBacnet::SetAllTicks(bool on)
{
    for (bacnet_map_object_t &o : m_map.objects)
        o.ticked = on;
    FillList();
}

void CDialogConfigDeviceBacnet::ReadObjectsFromDevice()
{
    // Without a site there is no server to ask, and the table stays as it is.
    CSite *site = DeviceSheet().Site();
    if (site == nullptr)
        return;
    QStringList lines;
    if (!site->Config().QueryTextList(6, 0, DeviceSheet().ConnectionPath().c_str(), lines, this, true))
        return; // the site showed its error; the list stays
    std::vector<std::string> answer;
    answer.reserve(static_cast<size_t>(lines.size()));
    for (const QString &line : lines)
        answer.push_back(line.toStdString());
    m_map.FillFromDevice(answer);
    FillList();
}

// With no object ticked it warns and returns false before anything is written. Otherwise the
// result is that of writing to the device keys.
bool CDialogConfigDeviceBacnet::Apply()
{
    if (!m_map.AnyTicked()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_BACNET_NONE_TICKED), QString(), vqxw::MB_ICONWARNING);
        UpdateButtons();
        return false;
    }
    return m_map.WriteObjects(DeviceSheet().DeviceKeys());
}

// Registers the page under its form id, 4620; a new page is made for each request from a sheet.
void DeviceRegisterBacnetPage()
{
    DeviceSheetSetPageMaker(CDialogConfigDeviceBacnet::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceBacnet(s); });
}

#include "moc_device_bacnet_page.cpp"

/*
 * Edits a working copy of the device's register map: opening the page loads the key set into
 * m_map, the buttons change m_map and refill the table from it, and Apply checks the page and
 * writes the result back. Register rows carry their position in the map's vector as item data,
 * header rows a negative number, and selections are turned into positions through that data.
 * Positions go stale as soon as registers are inserted or erased, so each such change is followed
 * by FillList. The address, device type and byte orders live in the controls until CheckSettings
 * copies them into the map, which both Apply and the export need first.
 */
#include "devcfg/device_modbus_page.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "controls/report_ctrl.h"
#include "devcfg/bacnet_map.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_dialogs.h"
#include "devcfg/modbus_register_table.h"
#include "devcfg/report_list_place.h"
#include "device/device_host.h"
#include "ui/ddx.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_modbus_page.h"

vqxw::slot<QString(QWidget *parent, bool save, const QString &folder)> device_modbus_map_file_dialog{
    "device_modbus_map_file_dialog"};

namespace {

// The title and width arrays in OnInitDialog have this size, and FillList addresses the columns by
// the fixed numbers 0 to 8, so a new column needs all three places changed.
constexpr int modbus_page_columns = 9;

// Item data of a header row.
constexpr intptr_t modbus_header_row = -1;

// The file errors the import and export pass over: the file is not there.
constexpr int modbus_file_not_found = 2;

// The file dialogs' filter from the string table's "name|pattern|...||" form.
QString modbus_file_filter()
{
    // Only the name half of each pair goes to Qt, which finds the wildcards in the name's own
    // text. "Maps (*.x)|*.x||" splits into four parts: i = 0 keeps "Maps (*.x)", i = 2 meets the
    // empty part left by the closing bars and skips it.
    const QStringList parts = vqxw::load_string(vqxw::IDS_MODBUS_FILE_FILTER).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i];
    // Qt separates the filters of a file dialog with two semicolons.
    return filters.join(QStringLiteral(";;"));
}

void modbus_page_box(QWidget *parent, unsigned id)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_OK);
}

} // namespace

CDialogConfigDeviceModbus::CDialogConfigDeviceModbus(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceModbus)
{
    form_->setupUi(this);
    // Keeps anything but digits from being typed. The pattern also matches an empty field and
    // numbers of any size, so CheckSettings still has to test for both.
    form_->id1005->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), form_->id1005));
    connect(form_->id1001, &QPushButton::clicked, this, [this] { AddRegister(nullptr); });
    connect(form_->id1002, &QPushButton::clicked, this, [this] {
        if (m_list == nullptr)
            return;
        // The first selected row as the table shows them.
        int item = -1;
        // Items are compared by their row, not their number, because sorting can make the two
        // differ. With items 4 and 7 selected in rows 9 and 2, item 7 is the one copied.
        for (int selected : m_list->SelectedList())
            if (item < 0 || m_list->GetRowFromItem(selected) < m_list->GetRowFromItem(item))
                item = selected;
        // With no selection the header value stands in, so the single test below covers an empty
        // selection, a header row and a position outside the map.
        const intptr_t data = item >= 0 ? m_list->GetItemData(item) : modbus_header_row;
        if (data < 0 || static_cast<size_t>(data) >= m_map.Registers().size()) {
            UpdateButtons();
            return;
        }
        // Taken by value, so the pointer handed on does not point into the vector that AddRegister
        // inserts into.
        const modbus_universal_reg_t source = m_map.Registers()[static_cast<size_t>(data)];
        AddRegister(&source);
    });
    connect(form_->id1003, &QPushButton::clicked, this, [this] { EditSelected(); });
    connect(form_->id1004, &QPushButton::clicked, this, [this] { DeleteRegisters(); });
    // This signal also fires when code changes the index, which is why the fill in OnInitDialog
    // and the import block it and then call the handler themselves.
    connect(form_->id1006, &QComboBox::currentIndexChanged, this, [this] { OnDeviceTypeChanged(); });
    connect(form_->id1009, &QPushButton::clicked, this, [this] { ImportMap(); });
    connect(form_->id1010, &QPushButton::clicked, this, [this] { ExportMap(); });
}

// Defined here and not in the header, where the form class is only forward declared and the
// unique_ptr could not delete it.
CDialogConfigDeviceModbus::~CDialogConfigDeviceModbus() = default;

QString CDialogConfigDeviceModbus::MapFileFolder()
{
    // Without a data folder the result is the relative path "modbus", which is then resolved
    // against the process's current directory.
    const QString data = DeviceDataDir();
    return data.isEmpty() ? QStringLiteral("modbus") : QDir(data).filePath(QStringLiteral("modbus"));
}

void CDialogConfigDeviceModbus::OnInitDialog()
{
    CDialogConfigDeviceCommon::OnInitDialog();
    // The table is built once. If the page is initialised again the control is kept and only its
    // contents and the fields are loaded anew.
    if (m_list == nullptr) {
        QLabel *place = form_->id1000;
        m_list = vqxw::report_list_in_place(this, layout(), place, IDC_LIST, RCS_SHOWSELALWAYS, true);
        m_list->SetItemHeight(m_list->GetRowHeight() + 2);
        // Colour 0 is the grey that FillList gives to the header rows by this index.
        m_list->InsertColor(0, qRgb(216, 216, 216));
        m_list->SetImageList(&ModbusTableImages(), nullptr, nullptr);
        const unsigned titles[modbus_page_columns] = {
            vqxw::IDS_MODBUS_COLUMN_NAME,    vqxw::IDS_MODBUS_COLUMN_REGISTER, vqxw::IDS_MODBUS_COLUMN_UNIT,
            vqxw::IDS_MODBUS_COLUMN_TYPE,    vqxw::IDS_MODBUS_COLUMN_SCALE_A,  vqxw::IDS_MODBUS_COLUMN_SCALE_B,
            vqxw::IDS_MODBUS_COLUMN_FILTER,  vqxw::IDS_MODBUS_COLUMN_RW,       vqxw::IDS_MODBUS_COLUMN_DESCRIPTION};
        const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
        // The eight fixed columns add up to 442 and 5 more are left free. The description column
        // takes the rest but at least 70: a place 700 wide with a scroll bar of 17 gives 236, a
        // place 500 wide would give 36 and so gets 70.
        const int last = std::max(70, place->minimumSize().width() - scroll_bar - 447);
        const int widths[modbus_page_columns] = {90, 50, 40, 75, 50, 50, 50, 37, last};
        vqxw::define_report_columns(*m_list, titles, widths);
        // Any selection change re-evaluates the buttons. A double click outside the rows has a
        // negative item and is ignored; one on a row edits the whole selection, not just the row
        // clicked.
        m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
            if (n.code == RCN_ITEMCHANGED)
                UpdateButtons();
            else if (n.code == RCN_DBLCLICK && n.item >= 0)
                EditSelected();
            return 0;
        });
    }
    m_map.LoadMap(DeviceSheet().DeviceKeys());
    m_remembered.clear();
    FillList();
    // The address is kept as text so that an empty or unusable entry can stay in the field until
    // CheckSettings parses it.
    m_address = QString::asprintf("%d", m_map.address);
    QComboBox *type = form_->id1006;
    {
        // Clearing and filling the box would run OnDeviceTypeChanged while the byte order boxes
        // below are not filled yet. It is called once at the end instead.
        const QSignalBlocker quiet(type);
        type->clear();
        type->addItem(vqxw::load_string(vqxw::IDS_MODBUS_DEVICE_STANDARD));
        type->addItem(vqxw::load_string(vqxw::IDS_MODBUS_DEVICE_DA605));
        // The type number serves directly as the box index, so the items must be added in the
        // order of the constants. Any other stored number leaves nothing chosen, and CheckSettings
        // then refuses the page until the user picks one.
        type->setCurrentIndex(m_map.device_type == kModbusDeviceStandard || m_map.device_type == kModbusDeviceDa605
                                  ? m_map.device_type
                                  : -1);
    }
    // The position in this array is what CheckSettings stores as the byte order, and
    // kModbusOrderCdab is used as an index too, so reordering the entries would change the meaning
    // of stored maps.
    const unsigned orders[] = {vqxw::IDS_MODBUS_ORDER_ABCD, vqxw::IDS_MODBUS_ORDER_BADC, vqxw::IDS_MODBUS_ORDER_CDAB,
                               vqxw::IDS_MODBUS_ORDER_DCBA};
    for (QComboBox *combo : {form_->id1007, form_->id1008}) {
        combo->clear();
        for (unsigned id : orders)
            combo->addItem(vqxw::load_string(id));
    }
    form_->id1007->setCurrentIndex(ModbusByteOrder(m_map.int32_order));
    form_->id1008->setCurrentIndex(ModbusByteOrder(m_map.float_order));
    UpdateData(false);
    // Runs after the float order is set, because a DA605 replaces that choice and locks the box.
    OnDeviceTypeChanged();
    UpdateButtons();
}

void CDialogConfigDeviceModbus::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1005, m_address);
}

void CDialogConfigDeviceModbus::OnDeviceTypeChanged()
{
    // A DA605 forces CDAB for floats. Going back to the standard type only unlocks the box: CDAB
    // stays chosen, and the order set before is not restored.
    if (form_->id1006->currentIndex() == kModbusDeviceDa605) {
        form_->id1008->setCurrentIndex(kModbusOrderCdab);
        form_->id1008->setEnabled(false);
    } else {
        form_->id1008->setEnabled(true);
    }
}

std::vector<size_t> CDialogConfigDeviceModbus::SelectedRegisters() const
{
    std::vector<size_t> out;
    if (m_list == nullptr)
        return out;
    std::vector<std::pair<int, size_t>> rows;
    for (int item : m_list->SelectedList()) {
        const intptr_t data = m_list->GetItemData(item);
        if (data >= 0 && static_cast<size_t>(data) < m_map.Registers().size())
            rows.emplace_back(m_list->GetRowFromItem(item), static_cast<size_t>(data));
    }
    // Sorts by row, since the pair's first member is the row. Register 2 in row 5 and register 7
    // in row 3 come out as 7, 2, the order in which the delete question names them.
    std::sort(rows.begin(), rows.end());
    for (const auto &[row, position] : rows)
        out.push_back(position);
    return out;
}

void CDialogConfigDeviceModbus::UpdateButtons()
{
    // A selection made up of header rows only counts as empty here, so copy, edit and delete stay
    // disabled for it.
    const bool any = !SelectedRegisters().empty();
    form_->id1001->setEnabled(true);
    for (QPushButton *b : {form_->id1002, form_->id1003, form_->id1004})
        b->setEnabled(any);
}

void CDialogConfigDeviceModbus::FillList()
{
    if (m_list == nullptr)
        return;
    // Drawing stays off until the rows are sorted; nothing between here and the matching call may
    // return early.
    m_list->SetRedraw(false);
    m_list->DeleteAllItems();
    int remembered = -1;
    const char *previous = nullptr; // the group name of the previous register
    const std::vector<modbus_universal_reg_t> &regs = m_map.Registers();
    auto header = [this](const QString &title) {
        const int item = m_list->InsertItem(m_list->GetItemCount(), title.toStdString().c_str(), IMAGE_GROUP, -1);
        m_list->SetItemData(item, modbus_header_row);
        for (int c = 0; c < modbus_page_columns; c++)
            m_list->SetItemColor(item, c, -1, 0);
    };
    // A header is added where the group name differs from that of the register before. Registers
    // in groups A, A, none, B give the headers A, others, B, while ungrouped registers at the very
    // start get none. The map therefore has to keep a group's registers together, or its header
    // would appear twice.
    for (size_t i = 0; i < regs.size(); i++) {
        const modbus_universal_reg_t &r = regs[i];
        const modbus_universal_group_t *group = m_map.FindGroup(r.group_id);
        if (group != nullptr) {
            if (previous == nullptr || std::strcmp(previous, group->name) != 0)
                header(QString::fromStdString(group->name));
            previous = group->name;
        } else {
            if (previous != nullptr)
                header(vqxw::load_string(vqxw::IDS_MODBUS_OTHERS));
            previous = nullptr;
        }
        const int item = m_list->InsertItem(m_list->GetItemCount(), r.name, -1, -1);
        // Header rows shift the item numbers away from the register positions, so the position has
        // to travel with the item.
        m_list->SetItemData(item, static_cast<intptr_t>(i));
        m_list->SetItemText(item, 1, ModbusRegisterText(r));
        m_list->SetItemText(item, 2, r.unit);
        m_list->SetItemText(item, 3, ModbusRegisterTypeText(r).toStdString());
        // Scale and filter cells stay blank while the feature is off, even though the register may
        // still hold values for it.
        if (r.scale_enable != 0) {
            m_list->SetItemText(item, 4, bacnet_comma(r.scale_a).toStdString());
            m_list->SetItemText(item, 5, bacnet_comma(r.scale_b).toStdString());
        }
        if (r.filter_enable != 0)
            m_list->SetItemText(item, 6, bacnet_comma(r.filter_value).toStdString());
        m_list->SetItemImage(item, 7, r.read_only != 0 ? IMAGE_READ_ONLY : IMAGE_WRITABLE);
        m_list->SetItemText(item, 8, r.description);
        // The first register with the remembered name wins if several share it.
        if (remembered < 0 && !m_remembered.empty() && m_remembered == r.name)
            remembered = item;
    }
    m_list->ReSort();
    m_list->SetRedraw(true);
    // The item number is still good after the sort, as selection goes by item and not by row.
    if (remembered >= 0) {
        m_list->SelectItem(remembered, false);
        m_list->EnsureVisible(remembered, false);
    }
    UpdateButtons();
}

void CDialogConfigDeviceModbus::AddRegister(const modbus_universal_reg_t *source)
{
    modbus_universal_reg_t reg = source != nullptr ? *source : modbus_universal_reg_t();
    // The register dialog works on m_map and can change its groups even when it is then cancelled,
    // so the state before is copied for comparison.
    const std::vector<modbus_universal_group_t> groups = m_map.Groups();
    if (DeviceModbusEditRegister(this, false, m_map, -1, reg)) {
        // A copied register must not carry over these two values from its source; a new one has
        // them at zero anyway.
        reg.index = 0;
        reg.log_enable = 0;
        m_map.InsertRegister(reg);
        // Set before the refill, which selects the row of this name.
        m_remembered = reg.name;
        FillList();
    } else if (m_map.Groups().size() != groups.size() ||
               !std::equal(groups.begin(), groups.end(), m_map.Groups().begin(),
                           [](const modbus_universal_group_t &a, const modbus_universal_group_t &b) {
                               // The sizes are compared first because std::equal reads as many
                               // elements from the second range as the first one has. Groups that
                               // merely changed places count as a change too.
                               return a.id == b.id && std::strcmp(a.name, b.name) == 0;
                           })) {
        // The group dialog changed the groups: the header rows follow them.
        FillList();
    }
    UpdateButtons();
}

void CDialogConfigDeviceModbus::EditSelected()
{
    const std::vector<size_t> positions = SelectedRegisters();
    // One register opens the single dialog, several the common one. With none, as after a double
    // click on a header, nothing happens.
    if (positions.size() == 1)
        EditRegister(positions[0]);
    else if (positions.size() > 1)
        EditRegisterSet(positions);
}

void CDialogConfigDeviceModbus::EditRegister(size_t position)
{
    std::vector<modbus_universal_reg_t> &regs = m_map.Registers();
    if (position >= regs.size())
        return;
    // The dialog works on this copy, so cancelling leaves the stored register untouched.
    modbus_universal_reg_t reg = regs[position];
    const std::vector<modbus_universal_group_t> groups = m_map.Groups();
    if (!DeviceModbusEditRegister(this, true, m_map, static_cast<long>(position), reg)) {
        if (m_map.Groups().size() != groups.size() ||
            !std::equal(groups.begin(), groups.end(), m_map.Groups().begin(),
                        [](const modbus_universal_group_t &a, const modbus_universal_group_t &b) {
                            return a.id == b.id && std::strcmp(a.name, b.name) == 0;
                        }))
            FillList();
        UpdateButtons();
        return;
    }
    // These two come from the stored register whatever the dialog returned, and must be read
    // before the erase below removes it.
    reg.index = regs[position].index;
    reg.log_enable = regs[position].log_enable;
    // Erased and inserted again rather than overwritten in place, so that InsertRegister picks the
    // position anew for the edited values.
    regs.erase(regs.begin() + static_cast<std::ptrdiff_t>(position));
    m_map.InsertRegister(reg);
    m_remembered = reg.name;
    FillList();
}

void CDialogConfigDeviceModbus::EditRegisterSet(const std::vector<size_t> &positions)
{
    if (!DeviceModbusEditSet(this, m_map, positions)) {
        UpdateButtons();
        return;
    }
    // Several registers were edited, so there is no single name to select again.
    m_remembered.clear();
    FillList();
}

void CDialogConfigDeviceModbus::DeleteRegisters()
{
    std::vector<size_t> positions = SelectedRegisters();
    if (positions.empty()) {
        UpdateButtons();
        return;
    }
    QStringList names;
    for (size_t p : positions)
        names << QString::fromUtf8(m_map.Registers()[p].name);
    const QString question = QStringLiteral("%1\n%2?").arg(vqxw::load_string(vqxw::IDS_MODBUS_DELETE_QUESTION),
                                                           names.join(QStringLiteral(", ")));
    if (vqxw::message_box(this, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES) {
        UpdateButtons();
        return;
    }
    // Erasing from the back keeps the remaining positions valid. For 2 and 5, erasing 2 first
    // would move the other register to 4. The sort comes after the question, whose names follow
    // the row order.
    std::sort(positions.begin(), positions.end(), std::greater<size_t>());
    std::vector<modbus_universal_reg_t> &regs = m_map.Registers();
    for (size_t p : positions)
        regs.erase(regs.begin() + static_cast<std::ptrdiff_t>(p));
    m_remembered.clear();
    FillList();
}

bool CDialogConfigDeviceModbus::CheckSettings(bool write)
{
    CConfigTree &keys = DeviceSheet().DeviceKeys();
    // A map without registers can be neither applied nor exported.
    if (m_map.Registers().empty()) {
        modbus_page_box(this, vqxw::IDS_MODBUS_NO_REGISTERS);
        return false;
    }
    bool number = false;
    // An empty field fails the conversion and gets the same box as a number out of range. 1 to 247
    // are the addresses MODBUS gives to single slaves.
    const int address = m_address.trimmed().toInt(&number);
    if (!number || address < 1 || address > 247) {
        modbus_page_box(this, vqxw::IDS_MODBUS_ADDRESS_RANGE);
        form_->id1005->setFocus();
        return false;
    }
    // Set even when nothing is written to the key set, because the export takes the address from
    // the map.
    m_map.address = address;
    if (write && keys.SetInt("", "modbus_address", address) != 0)
        return false;
    // The device type and the two byte orders, in this order; each refused while none is chosen.
    const struct {
        const QComboBox *combo;
        unsigned refusal;
        // A pointer to member lets one loop fill three different fields of the map.
        int CModbusUniversalMap::*field;
        const char *key;
    } choices[] = {
        {form_->id1006, vqxw::IDS_MODBUS_NO_DEVICE_TYPE, &CModbusUniversalMap::device_type, "modbus_device_type"},
        {form_->id1008, vqxw::IDS_MODBUS_NO_FLOAT_ORDER, &CModbusUniversalMap::float_order, "modbus_float_bytes_order"},
        {form_->id1007, vqxw::IDS_MODBUS_NO_INT32_ORDER, &CModbusUniversalMap::int32_order, "modbus_int32_bytes_order"}};
    for (const auto &c : choices) {
        // The box position is the stored value itself; -1 means nothing is chosen.
        const int chosen = c.combo->currentIndex();
        if (chosen < 0) {
            modbus_page_box(this, c.refusal);
            return false;
        }
        m_map.*c.field = chosen;
        if (write && keys.SetInt("", c.key, chosen) != 0)
            return false;
    }
    return true;
}

bool CDialogConfigDeviceModbus::Apply()
{
    // Brings the typed address into m_address, which CheckSettings reads instead of the control.
    if (!UpdateData(true))
        return false;
    if (!CheckSettings(true))
        return false;
    return m_map.StoreMap(DeviceSheet().DeviceKeys());
}

QString CDialogConfigDeviceModbus::ChooseMapFile(bool save)
{
    const QString folder = MapFileFolder();
    if (device_modbus_map_file_dialog.available())
        return device_modbus_map_file_dialog(this, save, folder);
    QFileDialog dialog(this, vqxw::load_string(vqxw::IDS_MODBUS_FILE_TITLE), folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving names a file in an existing folder (asking before one is overwritten); opening an
    // existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(modbus_file_filter());
    dialog.setDefaultSuffix(QStringLiteral("vqa"));
    dialog.setSizeGripEnabled(true);
    // Cancel ends in an empty path, which both callers take as "do nothing".
    if (vqxw::run_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

void CDialogConfigDeviceModbus::ExportMap()
{
    // Checking without writing brings the map up to date with the controls and leaves the device's
    // key set alone.
    if (!UpdateData(true) || !CheckSettings(false))
        return;
    const QString path = ChooseMapFile(true);
    if (path.isEmpty())
        return;
    cfg_node_t file;
    cfg_init(&file);
    m_map.ExportMap(&file);
    const QByteArray name = path.toUtf8();
    const int rc = cfg_save(&file, name.constData());
    // Released before the result is looked at, so success and failure need no separate clean-up.
    cfg_destroy(&file);
    if (rc != 0 && rc != modbus_file_not_found)
        ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_CONFIG_WRITE_ERROR, path);
}

void CDialogConfigDeviceModbus::ImportMap()
{
    const QString path = ChooseMapFile(false);
    if (path.isEmpty())
        return;
    cfg_node_t file;
    cfg_init(&file);
    const QByteArray name = path.toUtf8();
    const int rc = cfg_load(&file, name.constData());
    if (rc != 0 && rc != modbus_file_not_found) {
        cfg_destroy(&file);
        ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_CONFIG_READ_ERROR, path);
        return;
    }
    // The device type stays as chosen unless the file names one.
    m_map.device_type = form_->id1006->currentIndex();
    const bool read = m_map.ImportMap(&file);
    cfg_destroy(&file);
    if (!read) {
        modbus_page_box(this, vqxw::IDS_MODBUS_FILE_NO_MAP);
        return;
    }
    {
        // Keeps the type handler from running before the byte orders of the file are in their
        // boxes.
        const QSignalBlocker quiet(form_->id1006);
        form_->id1006->setCurrentIndex(m_map.device_type);
    }
    form_->id1007->setCurrentIndex(ModbusByteOrder(m_map.int32_order));
    form_->id1008->setCurrentIndex(ModbusByteOrder(m_map.float_order));
    m_remembered.clear();
    FillList();
    // Comes last so that a DA605 ends with CDAB even when the map read names another float order.
    OnDeviceTypeChanged();
}

void DeviceRegisterModbusPage()
{
    // Registers only the maker; a page is built when the maker is called with a sheet.
    DeviceSheetSetPageMaker(CDialogConfigDeviceModbus::IDD,
                            [](CDialogConfigDevice &s) { return new CDialogConfigDeviceModbus(s); });
}

#include "moc_device_modbus_page.cpp"

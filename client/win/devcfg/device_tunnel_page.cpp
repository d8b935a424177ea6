/*
 * Lets the user choose another configured device and one of its inputs as the connection of the
 * device being edited. OnInitDialog lists the possible parents, OnSetActive restores the choice
 * from the sheet's current path, and FillPorts rebuilds the inputs and the extra serial page for
 * the parent selected. The settings split off the path are held in m_settings, so that FillPorts
 * can hand them to the serial page. Apply joins both texts into a path and stores it in the sheet
 * once the conflict check has passed.
 */
#include "devcfg/device_tunnel_page.h"

#include <QComboBox>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/cfg.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "devcfg/serial_settings.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_tunnel_page.h"

namespace {

// A null text matches no prefix, so a parent without a path counts as neither networked nor inet.
bool tunnel_starts(const char *text, const char *prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Compares whole names, case included. kind must not be null here; TunnelParentInputs returns
// before the first call when it is.
bool tunnel_is(const char *kind, std::initializer_list<const char *> kinds)
{
    for (const char *k : kinds)
        if (std::strcmp(kind, k) == 0)
            return true;
    return false;
}

} // namespace

void CDialogConfigDevicePathTunnel::AddNumberedPorts(std::vector<std::string> &out, const char *prefix, unsigned count)
{
    // Counting starts at 1: prefix "K480-" with count 2 appends "K480-1" and "K480-2". An empty
    // prefix gives bare numbers, and a count of 0 appends nothing.
    for (unsigned i = 1; i <= count; i++)
        out.push_back(prefix + std::to_string(i));
}

bool TunnelParentIsSerialGateway(const char *kind)
{
    return kind != nullptr && (std::strcmp(kind, "I7188E") == 0 || std::strcmp(kind, "VIV2UDO") == 0);
}

// The strings returned become the last part of the connection path, so their spelling matters as
// much as their order. A null or unlisted kind gives an empty list, which leaves the user nothing
// to choose.
std::vector<std::string> TunnelParentInputs(const CSiteConfig &config, const char *parent_name,
                                            const char *kind, const char *parent_path)
{
    using page = CDialogConfigDevicePathTunnel;
    std::vector<std::string> out;
    if (kind == nullptr)
        return out;
    const bool inet = tunnel_starts(parent_path, "inet:");
    // Two tests are kept because the kinds differ: ZT424 and ZT438 gain their extra ports on an
    // inet, usb or proxy path, while ZT432 and ZT434 gain theirs on an inet path alone.
    const bool networked = inet || tunnel_starts(parent_path, "usb:") || tunnel_starts(parent_path, "proxy:");
    if (tunnel_is(kind, {"ZT310", "ZT826"})) {
        out.push_back("K480");
    } else if (tunnel_is(kind, {"ZT416", "ZT684"})) {
        page::AddNumberedPorts(out, "", 8);
    } else if (std::strcmp(kind, "ZT424") == 0) {
        page::AddNumberedPorts(out, "IN-", 8);
        page::AddNumberedPorts(out, "K480-", 8);
        if (networked)
            page::AddNumberedPorts(out, "PORT-", 3);
    } else if (std::strcmp(kind, "ZT426") == 0) {
        out = {"ZT652", "ZT620"};
    } else if (std::strcmp(kind, "ZT428") == 0) {
        page::AddNumberedPorts(out, "", 4);
    } else if (std::strcmp(kind, "ZT432") == 0) {
        page::AddNumberedPorts(out, "K480-", 8);
        if (inet)
            page::AddNumberedPorts(out, "PORT", 2);
    } else if (std::strcmp(kind, "ZT434") == 0) {
        out.push_back("K480");
        if (inet)
            page::AddNumberedPorts(out, "COM", 2);
    } else if (std::strcmp(kind, "ZT436") == 0) {
        page::AddNumberedPorts(out, "K480-", 4);
    } else if (std::strcmp(kind, "ZT438") == 0) {
        page::AddNumberedPorts(out, "IN-", 16);
        page::AddNumberedPorts(out, "K480-", 16);
        if (networked)
            page::AddNumberedPorts(out, "PORT-", 6);
    } else if (std::strcmp(kind, "ZT681") == 0) {
        // These inputs are padded to two digits, "01" to "16", which AddNumberedPorts would write
        // as "1" to "16".
        for (unsigned i = 1; i <= 16; i++) {
            char text[8];
            std::snprintf(text, sizeof text, "%02u", i);
            out.push_back(text);
        }
    } else if (std::strcmp(kind, "ZT620C") == 0) {
        out.push_back("ZT944");
    } else if (std::strcmp(kind, "ZT620E") == 0) {
        out.push_back("ZT652");
    } else if (tunnel_is(kind, {"ZT622", "ZT622S", "ZT624", "ZT626"})) {
        page::AddNumberedPorts(out, "K480-", 2);
        out.push_back("0-10V");
    } else if (std::strcmp(kind, "I7188E") == 0) {
        page::AddNumberedPorts(out, "COM", 4);
    } else if (std::strcmp(kind, "DOV2IDI") == 0) {
        // The converter's used ports: the keys "port<n>" of its section.
        const cfg_node_t *tree = config.Tree();
        cfg_iter_t devices;
        // This kind has no fixed inputs. Its section has to be found by the parent's name, so
        // without a name the list stays empty.
        if (parent_name != nullptr && cfg_children_begin(tree, "device", &devices)) {
            while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&devices))) {
                const char *name = cfg_get_value(tree, node, "name");
                if (name == nullptr || std::strcmp(name, parent_name) != 0)
                    continue;
                const std::string section = "device/" + std::string(cfg_iter_key(&devices));
                cfg_iter_t keys;
                // The text after "port" is the input: a key "port3" adds "3". The inputs come in
                // the order in which the section yields its keys.
                if (cfg_values_begin(tree, section.c_str(), &keys))
                    while (const char *key = cfg_iter_next_key(&keys))
                        if (std::strncmp(key, "port", 4) == 0)
                            out.push_back(key + 4);
                // The first device with the parent's name settles the list; later ones of the same
                // name are not read.
                break;
            }
        }
    } else if (std::strcmp(kind, "VIV2UDO") == 0) {
        out.push_back("UART1");
    }
    return out;
}

CDialogConfigDevicePathTunnel::CDialogConfigDevicePathTunnel(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDevicePathTunnel)
{
    form_->setupUi(this);
    // While IsMade() is false a change of the parent is ignored, so FillPorts is not run by the
    // combo's own setup.
    connect(form_->id1060, &QComboBox::currentIndexChanged, this, [this] {
        if (IsMade())
            FillPorts();
    });
}

CDialogConfigDevicePathTunnel::~CDialogConfigDevicePathTunnel() = default;

void CDialogConfigDevicePathTunnel::DoDataExchange(vqxw::data_exchange &)
{
    // The lists are read where they are used.
}

void CDialogConfigDevicePathTunnel::OnInitDialog()
{
    CDialogConfigDevice &sheet = DeviceSheet();
    QStringList parents;
    if (CSiteConfig *config = sheet.Config()) {
        const cfg_node_t *tree = config->Tree();
        cfg_iter_t it;
        if (cfg_children_begin(tree, "device", &it)) {
            while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *name = cfg_get_value(tree, node, "name");
                // The device being edited is never its own parent (a ring the engine could not
                // open).
                if (name == nullptr || "device/" + std::string(cfg_iter_key(&it)) == sheet.SectionPath())
                    continue;
                // Other devices are offered only when their kind can carry a connection for
                // another one.
                if (DeviceKindParentCapable(config->GetDeviceTypeByName(name)))
                    parents << QString::fromUtf8(name);
            }
        }
    }
    // The list is sorted, as the form's sorted list shows it.
    std::sort(parents.begin(), parents.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // Filling an empty combo makes Qt select its first item. With the signals blocked this does
    // not start FillPorts, and the index of -1 then takes the selection away, so no parent is
    // chosen by accident.
    form_->id1060->blockSignals(true);
    form_->id1060->clear();
    form_->id1060->addItems(parents);
    form_->id1060->setCurrentIndex(-1);
    form_->id1060->blockSignals(false);
    CDialogConfigDeviceCommon::OnInitDialog();
}

bool CDialogConfigDevicePathTunnel::OnSetActive()
{
    CDialogConfigDevice &sheet = DeviceSheet();
    // Cleared first, so that settings of an earlier path cannot reach a gateway when the present
    // path does not split.
    m_settings.clear();
    std::string parent, input;
    // When the sheet's path is not a tunnel path, the texts now in the two combos are kept. They
    // are read before the inputs are refilled below.
    if (!SerialTunnelPathSplit(sheet.ConnectionPath(), &parent, &input, &m_settings)) {
        parent = form_->id1060->currentText().toStdString();
        input = form_->id1061->currentText().toStdString();
    }
    // The signals are blocked and FillPorts is called by hand, so it runs exactly once, even when
    // the index does not change and Qt would emit nothing. A parent no longer listed gives index
    // -1.
    form_->id1060->blockSignals(true);
    form_->id1060->setCurrentIndex(form_->id1060->findText(QString::fromStdString(parent), Qt::MatchExactly));
    form_->id1060->blockSignals(false);
    FillPorts();
    // This has to follow FillPorts, which clears the list and would itself restore only the text
    // shown before.
    form_->id1061->setCurrentIndex(form_->id1061->findText(QString::fromStdString(input), Qt::MatchExactly));
    UpdateWizardButtons();
    return CDialogConfigDeviceCommon::OnSetActive();
}

void CDialogConfigDevicePathTunnel::FillPorts()
{
    CDialogConfigDevice &sheet = DeviceSheet();
    CSiteConfig *config = sheet.Config();
    if (config == nullptr)
        return;
    const std::string parent = form_->id1060->currentText().toStdString();
    const char *kind = config->GetDeviceTypeByName(parent.c_str());
    const char *path = config->GetDevicePath(parent.c_str());
    // Without a known kind and path the inputs, the extra page and the buttons stay as they were.
    if (kind == nullptr || path == nullptr)
        return;
    QComboBox *inputs = form_->id1061;
    // An input both parents have survives the change: "K480-1" stays selected between a ZT424 and
    // a ZT432. One the new parent lacks ends with no selection.
    const QString remembered = inputs->currentText();
    inputs->clear();
    for (const std::string &input : TunnelParentInputs(*config, parent.c_str(), kind, path))
        inputs->addItem(QString::fromStdString(input));
    inputs->setCurrentIndex(inputs->findText(remembered, Qt::MatchExactly));
    // The extra page is dropped first, so changing from a gateway to another kind of parent does
    // not leave the serial page behind. The pages are rebuilt after the choice is made.
    sheet.SetExtraPage(0);
    if (TunnelParentIsSerialGateway(kind)) {
        sheet.SetSerialPortMode(false);
        sheet.SetGatewaySettings(m_settings);
        sheet.SetExtraPage(DEVICE_PAGE_SERIAL);
    }
    sheet.RebuildPages(this);
    UpdateWizardButtons();
}

// Returns false after telling the user which of the two choices is missing, or when the conflict
// check fails. The sheet's path is then unchanged.
bool CDialogConfigDevicePathTunnel::Apply()
{
    const QString parent = form_->id1060->currentText().trimmed();
    const QString input = form_->id1061->currentText().trimmed();
    if (parent.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_NO_PARENT), QString(), vqxw::MB_ICONERROR);
        return false;
    }
    if (input.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_NO_PARENT_INPUT), QString(), vqxw::MB_ICONERROR);
        return false;
    }
    // Parent "Gate" with input "COM1" gives "device:Gate/COM1". The line settings of a gateway are
    // not part of it at this point.
    const std::string path = "device:" + parent.toStdString() + "/" + input.toStdString();
    CDialogConfigDevice &sheet = DeviceSheet();
    if (!sheet.CheckPathConflict(path, true, true))
        return false;
    sheet.SetConnectionPath(path);
    return true;
}

#include "moc_device_tunnel_page.cpp"

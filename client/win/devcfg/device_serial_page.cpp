/*
 * Runs the serial port page, which edits a port and its line settings as parts of one connection
 * path. OnSetActive takes the sheet's path apart into members and moves them to the controls;
 * DoDataExchange links the two, and Apply puts the path together again. The sheet's SerialPortMode
 * decides whether the port belongs to the page or only the settings behind a tunnel path.
 * m_basePath carries the part in front of the settings from one step to the next.
 */
#include "devcfg/device_serial_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_serial_page.h"

CDialogConfigDeviceSerial::CDialogConfigDeviceSerial(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceSerial)
{
    form_->setupUi(this);
    connect(form_->id1051, &QPushButton::clicked, this, [this] { DetectPorts(); });
    for (QRadioButton *radio : {form_->id1052, form_->id1053})
        connect(radio, &QRadioButton::toggled, this, [this] { EnableSettings(); });
}

CDialogConfigDeviceSerial::~CDialogConfigDeviceSerial() = default;

void CDialogConfigDeviceSerial::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1050->lineEdit(), m_port);
    // Index 0 is the default settings and 1 the individual ones, as OnSetActive and Apply expect.
    RadioGroup(dx, IDC_DEFAULT, 2, m_individual);
    for (int part = 0; part < SERIAL_PARTS; part++)
        RadioGroup(dx, kFirstRadio[part], SerialPartCount(part), m_settings.part[static_cast<size_t>(part)]);
}

int CDialogConfigDeviceSerial::GetDefaultSettingsClass() const
{
    CDialogConfigDevice &sheet = DeviceSheet();
    return SerialDefaultSettingsClass(sheet.KindKey(), cfg_get_value(sheet.DeviceKeys().Tree(), nullptr, "modem_type"));
}

// Everything is read anew at each activation, since another page may have changed the path. The
// members must be complete before UpdateData(false) copies them to the controls. Empty settings
// select the default button, and the groups then show the values of the kind's default class.
bool CDialogConfigDeviceSerial::OnSetActive()
{
    CDialogConfigDevice &sheet = DeviceSheet();
    m_basePath = sheet.ConnectionPath();
    std::string port, settings;
    const bool port_mode = sheet.SerialPortMode();
    form_->id1050->setEnabled(port_mode);
    form_->id1051->setEnabled(port_mode);
    if (port_mode) {
        SerialPathSplit(m_basePath, &port, &settings);
    } else {
        settings = sheet.GatewaySettings();
        m_basePath = SerialTunnelBasePath(m_basePath);
    }
    m_port = QString::fromStdString(port);
    m_defaultClass = GetDefaultSettingsClass();
    m_individual = settings.empty() ? 0 : 1;
    m_settings = m_individual ? SerialSettingsParse(settings) : SerialClassSettings(m_defaultClass);
    UpdateData(false);
    // Called directly as well, because toggled is not sent when the exchange leaves the radio
    // buttons as they were.
    EnableSettings();
    return CDialogConfigDeviceCommon::OnSetActive();
}

void CDialogConfigDeviceSerial::EnableSettings()
{
    // Reads the button and not m_individual, which does not follow a click until the next data
    // exchange.
    const bool individual = form_->id1053->isChecked();
    for (unsigned id : kGroup)
        if (auto *group = Control<QGroupBox>(id))
            group->setEnabled(individual);
}

bool CDialogConfigDeviceSerial::Apply()
{
    CDialogConfigDevice &sheet = DeviceSheet();
    if (sheet.SerialPortMode()) {
        // Trimming comes first, as a leading blank would make the first section below empty. "COM3
        // (USB Serial)" becomes "COM3", and the path "serial:COM3".
        QString port = m_port.trimmed();
        if (port.isEmpty()) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_NO_SERIAL_PORT), QString(), vqxw::MB_ICONERROR);
            return false;
        }
        // A detected entry reads the port, a blank and its description.
        port = port.section(QLatin1Char(' '), 0, 0);
        const std::string path = "serial:" + port.toStdString();
        if (!sheet.CheckPathConflict(path, true, true))
            return false;
        sheet.SetConnectionPath(path);
        m_basePath = path;
    }
    // In port mode the path stored above then stands without a settings part, which OnSetActive
    // reads back as the default choice.
    if (m_individual != 1)
        return true;
    if (!SerialSettingsComplete(m_settings)) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_SERIAL_INCOMPLETE), QString(), vqxw::MB_ICONERROR);
        return false;
    }
    // In port mode m_basePath is the path just stored, so the result is "serial:COM3:" and the
    // formatted settings; otherwise it is the tunnel's base path.
    const std::string path = m_basePath + ":" + SerialSettingsFormat(m_settings);
    if (!sheet.CheckPathConflict(path, true, true))
        return false;
    sheet.SetConnectionPath(path);
    return true;
}

void CDialogConfigDeviceSerial::DetectPorts()
{
    CSite *site = DeviceSheet().Site();
    if (site == nullptr)
        return;
    QStringList lines;
    if (!site->Config().QueryTextList(2, 0, "", lines, this, true))
        return; // the site showed its error
    if (lines.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_NO_SERIAL_PORTS_FOUND), QString(),
                          vqxw::MB_ICONINFORMATION);
        return;
    }
    QComboBox *list = form_->id1050;
    const QString typed = list->currentText();
    list->clear();
    for (const QString &line : lines) {
        // An entry "COM3:USB Serial" is listed as "COM3 (USB Serial)", the form from which Apply
        // takes the port up to the first blank. Only the first colon divides, so the description
        // may contain more; a line without one is listed unchanged.
        const int colon = line.indexOf(QLatin1Char(':'));
        list->addItem(colon < 0 ? line : line.left(colon) + QStringLiteral(" (") + line.mid(colon + 1) + QLatin1Char(')'));
    }
    if (!typed.isEmpty())
        list->setEditText(typed);
    if (list->isVisible())
        list->showPopup();
}

#include "moc_device_serial_page.cpp"

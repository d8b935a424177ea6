/*
 * Builds the connection pages of the device sheet and turns what the user enters into a connection
 * path. On opening, a page parses the sheet's current path and fills its fields only if the path
 * is of its own kind. When the sheet applies a page, OnApply calls the page's Apply, which hands
 * the field texts to a builder function, and the result ends in StorePath: it shows a refusal,
 * runs the conflict check or stores the path. The sheet is the state the pages share, so one page
 * sees what another has stored. The detect buttons fill a drop-down list through DetectInto. The
 * makers at the end create a page from its form id.
 */
#include "devcfg/device_path_pages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStringList>

#include "devcfg/connection_path.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_pages.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_path_bacnet_page.h"
#include "ui_device_path_incoming_page.h"
#include "ui_device_path_inet_page.h"
#include "ui_device_path_proxy_page.h"
#include "ui_device_path_udps_multiplexed_page.h"
#include "ui_device_path_udps_page.h"
#include "ui_device_path_usb_page.h"

namespace {

// A port field: digits only.
void devkind_digits_only(QLineEdit *edit)
{
    // The validator is a child of the edit and goes with it. It limits typing only: setText with
    // other characters is still taken. With five digits 99999 fits too, so the field does not
    // settle the port's range.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(5);
}

// The fields of the sheet's path when it is of that kind.
bool devkind_path_of(const CDeviceSheetLink &sheet, unsigned kind, connection_path_t *fields)
{
    // The path is parsed into the fields before the kinds are compared, so on false the fields may
    // hold the parts of a path of another kind. Callers must use them only after true.
    return ParseConnectionPath(sheet.ConnectionPath(), fields) && fields->kind == kind;
}

// Paths are handled as UTF-8 std::string and the fields as QString; this function and
// devkind_qtext are the two directions of that conversion.
std::string devkind_text(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString devkind_qtext(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// ---- What the pages share ---------------------------------------------------------------------

CDialogConfigDevicePathPage::CDialogConfigDevicePathPage(unsigned template_id, CDeviceSheetLink &sheet, QWidget *parent)
    : vqxw::property_page(template_id, parent), m_sheet(sheet)
{
}

CDialogConfigDevicePathPage::~CDialogConfigDevicePathPage() = default;

// The buttons follow the page's current place, so they are worked out again at each activation.
// With three pages, index 1 gives 2 >= 3, false, and Next is on; index 2 gives 3 >= 3 and Finish
// takes its place. Outside a wizard, or before the page is in a sheet, nothing happens.
void CDialogConfigDevicePathPage::UpdateWizardButtons()
{
    vqxw::property_sheet *sheet = Sheet();
    if (sheet == nullptr || !sheet->IsWizard())
        return;
    const bool last = sheet->GetActiveIndex() + 1 >= sheet->GetPageCount();
    sheet->SetWizardButtons(true, !last, last);
}

bool CDialogConfigDevicePathPage::OnSetActive()
{
    UpdateWizardButtons();
    return vqxw::property_page::OnSetActive();
}

// The page's own Apply runs first; if it returns false, the base class is not called and the false
// result goes back to the sheet.
bool CDialogConfigDevicePathPage::OnApply()
{
    return Apply() && vqxw::property_page::OnApply();
}

// Each page's Apply ends here. A refusal other than 0 is the string id of the message to show, and
// the sheet's path is then left untouched. The field may be null, in which case the focus stays
// where it is.
bool CDialogConfigDevicePathPage::StorePath(const path_build_t &built, QWidget *field)
{
    if (built.refusal != 0) {
        // The too-long message is a format string that takes built.path as its argument; the other
        // refusals are plain texts.
        const QString text = built.refusal == vqxw::IDS_CONFIG_VALUE_TOO_LONG
                                 ? vqxw::format_string(built.refusal, built.path)
                                 : vqxw::load_string(built.refusal);
        const unsigned icon = built.refusal == vqxw::IDS_DEVICE_NO_BACNET_ADDRESS || built.refusal == vqxw::IDS_CONFIG_VALUE_TOO_LONG
                                  ? vqxw::MB_ICONWARNING
                                  : vqxw::MB_ICONERROR;
        vqxw::message_box(this, text, QString(), icon);
        if (field != nullptr)
            field->setFocus();
        return false;
    }
    // The builder decides whether the path needs a conflict check and whether sharing counts in
    // it; with path_check_t::none the path is stored unchecked. The check must come before
    // SetConnectionPath, so that a conflict leaves the old path in the sheet.
    if (built.check != path_check_t::none &&
        !m_sheet.CheckPathConflict(built.path, built.check == path_check_t::with_sharing, true))
        return false;
    m_sheet.SetConnectionPath(built.path);
    return true;
}

// Works only on the drop-down list; the sheet's path changes when the page is applied. On a failed
// query or an empty answer the list keeps its old entries.
void CDialogConfigDevicePathPage::DetectInto(QComboBox *list, uint8_t kind, uint32_t parameter, const std::string &text,
                                             unsigned none_found)
{
    CSite *site = m_sheet.Site();
    if (site == nullptr)
        return;
    QStringList lines;
    if (!site->Config().QueryTextList(kind, parameter, text.c_str(), lines, this, true))
        return; // the site has shown its error
    if (lines.isEmpty()) {
        vqxw::message_box(this, vqxw::load_string(none_found), QString(), vqxw::MB_ICONINFORMATION);
        return;
    }
    // The typed text is read before clear(), which also empties the edit of an editable list. It
    // is put back after addItems(), because filling an empty list can select its first entry and
    // replace the text. If nothing was typed, that selection stands.
    const QString typed = list->currentText();
    list->clear();
    list->addItems(lines);
    if (!typed.isEmpty())
        list->setEditText(typed);
    list->showPopup();
}

// ---- USB --------------------------------------------------------------------------------------

CDialogConfigDevicePathUSB::CDialogConfigDevicePathUSB(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPage(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathUSB)
{
    // setupUi creates the controls as children of the page, so the page owns them; form_ only
    // holds pointers to them. The connect must come after it, when the button exists.
    form_->setupUi(this);
    connect(form_->id1192, &QPushButton::clicked, this, [this] { DetectDevices(); });
}

// Defined here and not in the header, because unique_ptr needs the complete Ui class to delete it
// and the header only declares that class. The same holds for the other pages with a form_.
CDialogConfigDevicePathUSB::~CDialogConfigDevicePathUSB() = default;

void CDialogConfigDevicePathUSB::OnInitDialog()
{
    CDialogConfigDevicePathPage::OnInitDialog();
    connection_path_t fields;
    if (devkind_path_of(DeviceSheet(), DEVICE_CONNECTION_USB, &fields))
        form_->id1191->setEditText(devkind_qtext(fields.address));
    form_->id1192->setEnabled(DeviceSheet().Site() != nullptr);
}

bool CDialogConfigDevicePathUSB::Apply()
{
    const path_build_t built = BuildUsbPath(devkind_text(form_->id1191->currentText()));
    // An accepted path that asks for no conflict check brings up the question about the missing
    // serial number. Any answer but Yes keeps the page open and the sheet's path as it was. A
    // refused path skips the question, and StorePath shows its message.
    if (built.refusal == 0 && built.check == path_check_t::none &&
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_USB_NO_SERIAL), QString(),
                          vqxw::MB_ICONWARNING | vqxw::MB_YESNO) != vqxw::IDYES)
        return false;
    return StorePath(built, form_->id1191);
}

void CDialogConfigDevicePathUSB::DetectDevices()
{
    // The kind key is the text sent with the query, so without a kind there is nothing to ask for.
    if (DeviceSheet().KindKey().empty())
        return;
    DetectInto(form_->id1191, 4, 2, DeviceSheet().KindKey(), vqxw::IDS_DEVICE_USB_NONE_FOUND);
}

// ---- TCP/IP -----------------------------------------------------------------------------------

CDialogConfigDevicePathInet::CDialogConfigDevicePathInet(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPage(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathInet)
{
    form_->setupUi(this);
    devkind_digits_only(form_->id1194);
}

CDialogConfigDevicePathInet::~CDialogConfigDevicePathInet() = default;

void CDialogConfigDevicePathInet::OnInitDialog()
{
    CDialogConfigDevicePathPage::OnInitDialog();
    connection_path_t fields;
    if (devkind_path_of(DeviceSheet(), DEVICE_CONNECTION_INET, &fields)) {
        form_->id1193->setText(devkind_qtext(fields.address));
        form_->id1194->setText(devkind_qtext(fields.port));
    }
    // A converter's ports are set on its own page.
    const std::string &kind = DeviceSheet().KindKey();
    // Disabling the edit only stops typing: its text is still read in Apply and passed to
    // BuildInetPath.
    form_->id1194->setEnabled(kind != "I7188E" && kind != "DOV2IDI");
}

bool CDialogConfigDevicePathInet::Apply()
{
    const path_build_t built = BuildInetPath(devkind_text(form_->id1193->text()), devkind_text(form_->id1194->text()));
    return StorePath(built, form_->id1193);
}

// ---- One port ---------------------------------------------------------------------------------

CDialogConfigDevicePathPort::CDialogConfigDevicePathPort(unsigned template_id, CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPage(template_id, sheet, parent)
{
}

CDialogConfigDevicePathPort::~CDialogConfigDevicePathPort() = default;

// Must be called in the derived constructor after setupUi, as OnInitDialog and Apply use m_port
// without a null test. The edit belongs to the form's page; m_port does not own it.
void CDialogConfigDevicePathPort::SetPortEdit(QLineEdit *edit)
{
    m_port = edit;
    devkind_digits_only(edit);
}

void CDialogConfigDevicePathPort::OnInitDialog()
{
    CDialogConfigDevicePathPage::OnInitDialog();
    // One class serves three forms and tells them apart by the template id. Mind the crossed
    // names: the UDPS page goes with DEVICE_CONNECTION_INET_UDPS, while the multiplexed page goes
    // with DEVICE_CONNECTION_UDPS. Any further form id would be treated as incoming TCP/IP, here
    // and in Apply.
    const unsigned kind = TemplateId() == CDialogConfigDevicePathUDPS::IDD             ? DEVICE_CONNECTION_INET_UDPS
                          : TemplateId() == CDialogConfigDevicePathUDPSMultiplexed::IDD ? DEVICE_CONNECTION_UDPS
                                                                                         : DEVICE_CONNECTION_INCOMING;
    // If the path is of another kind, the incoming TCP/IP page starts with an empty port, while
    // the two UDP pages keep the text their form was set up with.
    connection_path_t fields;
    if (devkind_path_of(DeviceSheet(), kind, &fields))
        m_port->setText(devkind_qtext(fields.port));
    else if (kind == DEVICE_CONNECTION_INCOMING)
        m_port->clear();
}

bool CDialogConfigDevicePathPort::Apply()
{
    const std::string port = devkind_text(m_port->text());
    // The choice of builder must stay in step with the choice of kind in OnInitDialog, or a page
    // would store a path that it does not recognise when it is opened again.
    const path_build_t built = TemplateId() == CDialogConfigDevicePathUDPS::IDD ? BuildUdpsPath(port)
                               : TemplateId() == CDialogConfigDevicePathUDPSMultiplexed::IDD
                                   ? BuildUdpsMultiplexedPath(port)
                                   : BuildIncomingPath(port);
    return StorePath(built, m_port);
}

CDialogConfigDevicePathUDPS::CDialogConfigDevicePathUDPS(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPort(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathUDPS)
{
    form_->setupUi(this);
    SetPortEdit(form_->id1195);
}

CDialogConfigDevicePathUDPS::~CDialogConfigDevicePathUDPS() = default;

CDialogConfigDevicePathUDPSMultiplexed::CDialogConfigDevicePathUDPSMultiplexed(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPort(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathUDPSMultiplexed)
{
    form_->setupUi(this);
    SetPortEdit(form_->id1195);
}

CDialogConfigDevicePathUDPSMultiplexed::~CDialogConfigDevicePathUDPSMultiplexed() = default;

CDialogConfigDevicePathIncoming::CDialogConfigDevicePathIncoming(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPort(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathIncoming)
{
    form_->setupUi(this);
    SetPortEdit(form_->id1195);
}

CDialogConfigDevicePathIncoming::~CDialogConfigDevicePathIncoming() = default;

// ---- Relay proxy ------------------------------------------------------------------------------

CDialogConfigDevicePathProxy::CDialogConfigDevicePathProxy(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPage(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathProxy)
{
    form_->setupUi(this);
    devkind_digits_only(form_->id1197);
}

CDialogConfigDevicePathProxy::~CDialogConfigDevicePathProxy()
{
    // The form and its controls still exist in the destructor's body; the members and the child
    // widgets go after it.
    form_->id1198->clear();
}

void CDialogConfigDevicePathProxy::OnInitDialog()
{
    CDialogConfigDevicePathPage::OnInitDialog();
    connection_path_t fields;
    if (devkind_path_of(DeviceSheet(), DEVICE_CONNECTION_PROXY, &fields)) {
        form_->id1196->setText(devkind_qtext(fields.address));
        form_->id1197->setText(devkind_qtext(fields.port));
        form_->id1198->setText(devkind_qtext(fields.password));
    }
    // Stands outside the if because the parse may have filled the password even when the kind did
    // not match.
    std::fill(fields.password.begin(), fields.password.end(), '\0');
}

bool CDialogConfigDevicePathProxy::Apply()
{
    std::string password = devkind_text(form_->id1198->text());
    const path_build_t built =
        BuildProxyPath(devkind_text(form_->id1196->text()), devkind_text(form_->id1197->text()), password);
    // Must follow BuildProxyPath, which needs the real password. The fill keeps the string's
    // length and overwrites its characters.
    std::fill(password.begin(), password.end(), '\0');
    if (built.refusal == 0)
        form_->id1197->setText(devkind_qtext(built.port)); // the default port shown
    // A missing password puts the focus in the password field; any other refusal puts it in the
    // address field.
    QWidget *field = built.refusal == vqxw::IDS_DEVICE_NO_PROXY_PASSWORD ? form_->id1198 : form_->id1196;
    return StorePath(built, field);
}

// ---- BACnet -----------------------------------------------------------------------------------

CDialogConfigDevicePathBacnet::CDialogConfigDevicePathBacnet(CDeviceSheetLink &sheet, QWidget *parent)
    : CDialogConfigDevicePathPage(IDD, sheet, parent), form_(new Ui::CDialogConfigDevicePathBacnet)
{
    form_->setupUi(this);
    // Four octets 0-255, each may still be empty while typed.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?");
    // The pattern accepts unfinished input: "10.", "10..3" and an empty field all pass. "256" and
    // "01" cannot be typed, since no alternative matches them, and a fourth dot is refused by the
    // {0,3}.
    form_->id1199->setValidator(new QRegularExpressionValidator(
        QRegularExpression(octet + QStringLiteral("(\\.") + octet + QStringLiteral("){0,3}")), form_->id1199));
    connect(form_->id1201, &QPushButton::clicked, this, [this] { DetectDevices(); });
}

CDialogConfigDevicePathBacnet::~CDialogConfigDevicePathBacnet() = default;

// Always fills all four octets. "10..3" splits into "10", "" and "3" and gives 10, 0, 3, 0: the
// empty part fails toInt and the missing fourth part counts as 0. A part above 255 also becomes 0,
// and parts after the fourth are ignored.
void CDialogConfigDevicePathBacnet::InterfaceOctets(const QString &text, unsigned char octets[4])
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < 4; i++) {
        bool ok = false;
        const int value = i < parts.size() ? parts[i].toInt(&ok) : 0;
        octets[i] = ok && value >= 0 && value <= 255 ? static_cast<unsigned char>(value) : 0;
    }
}

void CDialogConfigDevicePathBacnet::OnInitDialog()
{
    CDialogConfigDevicePathPage::OnInitDialog();
    connection_path_t fields;
    if (devkind_path_of(DeviceSheet(), DEVICE_CONNECTION_BACNET, &fields)) {
        form_->id1200->setEditText(devkind_qtext(fields.address));
        if (!fields.interface_address.empty())
            form_->id1199->setText(devkind_qtext(fields.interface_address));
    }
    form_->id1201->setEnabled(DeviceSheet().Site() != nullptr);
}

bool CDialogConfigDevicePathBacnet::Apply()
{
    unsigned char octets[4];
    InterfaceOctets(form_->id1199->text(), octets);
    return StorePath(BuildBacnetPath(devkind_text(form_->id1200->currentText()), octets), form_->id1200);
}

void CDialogConfigDevicePathBacnet::DetectDevices()
{
    unsigned char octets[4];
    InterfaceOctets(form_->id1199->text(), octets);
    std::string iface;
    if ((octets[0] | octets[1] | octets[2] | octets[3]) != 0)
        iface = std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
                std::to_string(octets[3]);
    DetectInto(form_->id1200, 5, 0, iface, vqxw::IDS_DEVICE_BACNET_NONE_FOUND);
}

// ---- Makers -----------------------------------------------------------------------------------

namespace {

// Each id listed here has a case in MakeDevicePathPage; a new page needs an entry in both.
const unsigned devkind_path_page_ids[] = {
    CDialogConfigDevicePathUSB::IDD,     CDialogConfigDevicePathInet::IDD,
    CDialogConfigDevicePathUDPS::IDD,    CDialogConfigDevicePathUDPSMultiplexed::IDD,
    CDialogConfigDevicePathIncoming::IDD, CDialogConfigDevicePathProxy::IDD,
    CDialogConfigDevicePathBacnet::IDD,
};

} // namespace

// The span points to a static array, so callers may keep it.
std::span<const unsigned> DevicePathPageIds()
{
    return devkind_path_page_ids;
}

// Returns a new page without a parent, so the caller must see to its ownership. An id that is not
// one of these pages gives null, which the caller must test for.
vqxw::property_page *MakeDevicePathPage(unsigned form_id, CDeviceSheetLink &sheet)
{
    switch (form_id) {
    case CDialogConfigDevicePathUSB::IDD:
        return new CDialogConfigDevicePathUSB(sheet);
    case CDialogConfigDevicePathInet::IDD:
        return new CDialogConfigDevicePathInet(sheet);
    case CDialogConfigDevicePathUDPS::IDD:
        return new CDialogConfigDevicePathUDPS(sheet);
    case CDialogConfigDevicePathUDPSMultiplexed::IDD:
        return new CDialogConfigDevicePathUDPSMultiplexed(sheet);
    case CDialogConfigDevicePathIncoming::IDD:
        return new CDialogConfigDevicePathIncoming(sheet);
    case CDialogConfigDevicePathProxy::IDD:
        return new CDialogConfigDevicePathProxy(sheet);
    case CDialogConfigDevicePathBacnet::IDD:
        return new CDialogConfigDevicePathBacnet(sheet);
    default:
        return nullptr;
    }
}

#include "moc_device_path_pages.cpp"

#include "devcfg/device_general_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cstring>

#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_pages.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_general_page.h"

// ---- The form ---------------------------------------------------------------------------------

void CDeviceGeneralForm::Load(const std::string &kind_key, const std::string &name,
                              const std::string &connection_path, bool edit)
{
    m_edit = edit;
    m_kind = -1;
    m_connection = -1;
    FillDeviceKinds(QString::fromStdString(kind_key));
    m_name = QString::fromStdString(name);
    m_storedName = m_name;
    FillConnectionKinds(connection_path);
}

void CDeviceGeneralForm::FillDeviceKinds(const QString &current)
{
    m_kinds.clear();
    m_kind = -1;
    const device_kind_t *rows = DeviceKinds();
    for (int i = 0; rows[i].model_key != nullptr; i++) {
        const QString display = QString::fromUtf8(rows[i].display_name);
        const bool is_current = display == current || QString::fromUtf8(rows[i].model_key) == current;
        if (is_current || m_filter.isEmpty() || display.toUpper().contains(m_filter)) {
            m_kinds.push_back(i);
            if (is_current && m_kind < 0)
                m_kind = i;
        }
    }
}

bool CDeviceGeneralForm::SetFilter(const QString &text)
{
    const QString filter = text.trimmed().toUpper();
    if (filter == m_filter)
        return false;
    m_filter = filter;
    FillDeviceKinds(m_kind >= 0 ? QString::fromUtf8(DeviceKinds()[m_kind].display_name) : QString());
    return true;
}

std::string CDeviceGeneralForm::KindKey() const
{
    return m_kind >= 0 ? std::string(DeviceKinds()[m_kind].model_key) : std::string();
}

unsigned CDeviceGeneralForm::ModelPageId() const
{
    const device_model_page_t *page = m_kind >= 0 ? FindDeviceModelPage(DeviceKinds()[m_kind].model_key) : nullptr;
    return page != nullptr ? page->page_id : 0;
}

void CDeviceGeneralForm::FillConnectionKinds(const std::string &connection_path)
{
    const int previous = m_connection;
    m_connections.clear();
    m_connection = -1;
    if (m_kind < 0)
        return;
    const unsigned mask = DeviceKinds()[m_kind].connection_mask;
    for (const device_connection_kind_t *kind = DeviceConnectionKinds(); kind->bit != 0; ++kind) {
        if ((mask & kind->bit) == 0)
            continue;
        m_connections.push_back(kind->bit);
        if (static_cast<int>(kind->bit) == previous) {
            m_connection = previous;
        } else if (previous == -1 && connection_path.compare(0, std::strlen(kind->prefix), kind->prefix) == 0) {
            // "inet:" only while nothing is chosen; "inet:udps/" then takes the choice over.
            if (kind->bit != DEVICE_CONNECTION_INET || m_connection == -1)
                m_connection = static_cast<int>(kind->bit);
        }
    }
}

unsigned CDeviceGeneralForm::ConnectionPageId() const
{
    const device_connection_kind_t *kind = m_connection > 0 ? FindDeviceConnectionKind(static_cast<unsigned>(m_connection)) : nullptr;
    return kind != nullptr ? kind->page_id : 0;
}

std::string CDeviceGeneralForm::PagelessPath() const
{
    if (m_connection == static_cast<int>(DEVICE_CONNECTION_DEMO))
        return "demo:";
    if (m_connection == static_cast<int>(DEVICE_CONNECTION_BLE))
        return "ble:";
    return std::string();
}

CDeviceGeneralForm::refusal_t CDeviceGeneralForm::Validate(const CSiteConfig *config, const std::string &section,
                                                           const QString &typed_name, bool show_name_box)
{
    refusal_t r;
    if (m_kind < 0) {
        r.message = vqxw::IDS_DEVICE_NO_KIND;
        r.field = CDialogConfigDeviceGeneral::IDC_KIND;
        return r;
    }
    const QString name = typed_name.trimmed();
    if ((name.isEmpty() || name != m_storedName) && config != nullptr &&
        !config->CheckDeviceOrOutputName(name.toUtf8().constData(), section.c_str(), show_name_box)) {
        r.by_name_check = true;
        r.field = CDialogConfigDeviceGeneral::IDC_NAME;
        return r;
    }
    m_name = name;
    if (m_connection < 0) {
        r.message = vqxw::IDS_DEVICE_NO_CONNECTION;
        r.field = CDialogConfigDeviceGeneral::IDC_CONNECTION;
        return r;
    }
    return r;
}

// ---- The page ---------------------------------------------------------------------------------

CDialogConfigDeviceGeneral::CDialogConfigDeviceGeneral(CDeviceSheetLink &sheet, QWidget *parent)
    : vqxw::property_page(IDD, parent), m_sheet(sheet), form_(new Ui::CDialogConfigDeviceGeneral)
{
    form_->setupUi(this);
    connect(form_->id1182, &QComboBox::currentIndexChanged, this, [this] { OnKindChanged(); });
    connect(form_->id1184, &QComboBox::currentIndexChanged, this, [this] { OnConnectionChanged(); });
    connect(form_->id1181, &QLineEdit::textChanged, this, [this] { OnFilterChanged(); });
}

CDialogConfigDeviceGeneral::~CDialogConfigDeviceGeneral() = default;

void CDialogConfigDeviceGeneral::FillDeviceKinds()
{
    const QSignalBlocker hold(form_->id1182);
    form_->id1182->clear();
    const device_kind_t *rows = DeviceKinds();
    for (int row : m_form.Kinds()) {
        form_->id1182->addItem(QString::fromUtf8(rows[row].display_name), row);
        if (row == m_form.Kind())
            form_->id1182->setCurrentIndex(form_->id1182->count() - 1);
    }
    if (m_form.Kind() < 0)
        form_->id1182->setCurrentIndex(-1);
    // The kind of a stored device cannot change.
    form_->id1182->setEnabled(!m_form.IsEdit());
    form_->id1181->setEnabled(!m_form.IsEdit());
}

void CDialogConfigDeviceGeneral::FillConnectionKinds()
{
    const QSignalBlocker hold(form_->id1184);
    form_->id1184->clear();
    for (unsigned bit : m_form.Connections()) {
        const device_connection_kind_t *kind = FindDeviceConnectionKind(bit);
        form_->id1184->addItem(vqxw::load_string(kind->text_id), bit);
        if (static_cast<int>(bit) == m_form.GetConnectionKind())
            form_->id1184->setCurrentIndex(form_->id1184->count() - 1);
    }
    if (m_form.GetConnectionKind() < 0)
        form_->id1184->setCurrentIndex(-1);
}

void CDialogConfigDeviceGeneral::SelectModelPage()
{
    m_sheet.SetKindKey(m_form.KindKey());
    m_sheet.SetModelPage(m_form.ModelPageId());
    m_sheet.RebuildPages(this);
    m_form.FillConnectionKinds(m_sheet.ConnectionPath());
    FillConnectionKinds();
    UpdateWizardButtons();
}

void CDialogConfigDeviceGeneral::SelectConnectionPage()
{
    const unsigned page = m_form.ConnectionPageId();
    if (m_form.GetConnectionKind() == static_cast<int>(DEVICE_CONNECTION_SERIAL))
        m_sheet.SetSerialPortMode(true);
    m_sheet.SetConnectionPage(page);
    m_sheet.RebuildPages(this);
}

void CDialogConfigDeviceGeneral::UpdateWizardButtons()
{
    if (Sheet() == nullptr)
        return;
    const bool alone = Sheet()->GetPageCount() < 2;
    Sheet()->SetWizardButtons(false, !alone, alone);
}

void CDialogConfigDeviceGeneral::OnInitDialog()
{
    m_initialising = true;
    vqxw::property_page::OnInitDialog();
    m_form.Load(m_sheet.KindKey(), m_sheet.DeviceName(), m_sheet.ConnectionPath(), m_sheet.IsEdit());
    FillDeviceKinds();
    form_->id1183->setText(m_form.Name());
    // The pages the stored choices lead to; the device key set stays.
    SelectModelPage();
    SelectConnectionPage();
    UpdateWizardButtons();
    m_initialising = false;
}

bool CDialogConfigDeviceGeneral::OnSetActive()
{
    UpdateWizardButtons();
    return vqxw::property_page::OnSetActive();
}

bool CDialogConfigDeviceGeneral::OnKillActive()
{
    const CDeviceGeneralForm::refusal_t r =
        m_form.Validate(m_sheet.Config(), m_sheet.SectionPath(), form_->id1183->text(), true);
    if (r.refused()) {
        if (r.message != 0)
            vqxw::message_box(this, vqxw::load_string(r.message), QString(), vqxw::MB_ICONERROR);
        if (QWidget *field = Control(r.field))
            field->setFocus();
        return false;
    }
    m_sheet.SetDeviceName(m_form.Name().toStdString());
    // A connection without a page: its path is the prefix alone.
    if (m_form.ConnectionPageId() == 0) {
        const std::string path = m_form.PagelessPath();
        if (!path.empty())
            m_sheet.SetConnectionPath(path);
    }
    return vqxw::property_page::OnKillActive();
}

void CDialogConfigDeviceGeneral::OnKindChanged()
{
    m_form.ChooseKind(form_->id1182->currentIndex() >= 0 ? form_->id1182->currentData().toInt() : -1);
    SelectModelPage();
    // A new kind: the keys the model page had written go.
    cfg_clear(m_sheet.DeviceKeys().Tree());
}

void CDialogConfigDeviceGeneral::OnConnectionChanged()
{
    if (m_initialising)
        return;
    m_form.ChooseConnection(form_->id1184->currentIndex() >= 0 ? form_->id1184->currentData().toInt() : -1);
    m_form.FillConnectionKinds(m_sheet.ConnectionPath());
    FillConnectionKinds();
    SelectConnectionPage();
    UpdateWizardButtons();
}

void CDialogConfigDeviceGeneral::OnFilterChanged()
{
    if (m_form.SetFilter(form_->id1181->text()))
        FillDeviceKinds();
}

// ---- Maker ------------------------------------------------------------------------------------

vqxw::property_page *MakeDeviceGeneralPage(CDeviceSheetLink &sheet)
{
    return new CDialogConfigDeviceGeneral(sheet);
}

#include "moc_device_general_page.cpp"

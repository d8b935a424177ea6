/*
 * Moves two sections of a configuration tree into form fields and back. On each page OnInitDialog
 * fills the members from the tree before calling the base class, DoDataExchange links members and
 * controls in both directions, and OnKillActive collects the input and passes it to cgp_write.
 * OnKillActive returns false when an input check or a tree write fails. With no tree the pages run
 * on their member defaults and store nothing.
 */
#include "climate/col_group_pages.h"

#include <QCheckBox>
#include <QLineEdit>

#include "climate/climate_string_ids.h"
#include "controls/config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_col_floor_hum_page.h"
#include "ui_col_watering_page.h"

namespace {

constexpr const char *kFloorHum = "ctlprehum";
constexpr const char *kWatering = "col_watering";

// Writes the keys in order; false at the first the tree refuses. Raises the flag after a write.
bool cgp_write(const col_group_page_host &host, const char *section,
               std::initializer_list<std::pair<const char *, int>> keys)
{
    // Without a tree there is nothing to store, and true keeps the page from being held back for
    // it.
    if (host.config == nullptr)
        return true;
    for (const auto &[key, value] : keys)
        if (host.config->SetInt(section, key, value) != 0)
            return false;
    // The flag is optional and is only ever raised here, so a change noted by another page
    // survives.
    if (host.changed != nullptr)
        *host.changed = true;
    return true;
}

} // namespace

// --- central floor humidification ------------------------------------------------------------

CDialogConfigSiteColFloorHum::CDialogConfigSiteColFloorHum(const col_group_page_host &host,
                                                           QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteColFloorHum), host_(host)
{
    form_->setupUi(this);
}

// Defined here, where the generated form class is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
CDialogConfigSiteColFloorHum::~CDialogConfigSiteColFloorHum() = default;

void CDialogConfigSiteColFloorHum::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(form_->id2403, m_enable);
    // The limits belong to the single fields. The relation between the two times is checked in
    // OnKillActive, once both have been read.
    dx.text(form_->id3755, m_max_count, 0, 99);
    dx.text(form_->id3756, m_min_time, 1, 3600);
    dx.text(form_->id3757, m_max_time, 1, 3600);
}

void CDialogConfigSiteColFloorHum::OnInitDialog()
{
    if (host_.config != nullptr) {
        // Any nonzero value counts as on and goes back as 1, so a stored 5 becomes 1 when the page
        // is left.
        m_enable = host_.config->GetInt(kFloorHum, "enable", 0) != 0;
        m_max_count = host_.config->GetInt(kFloorHum, "max_cnt", 0);
        m_min_time = host_.config->GetInt(kFloorHum, "min_time", 10);
        m_max_time = host_.config->GetInt(kFloorHum, "max_time", 10);
    }
    vqxw::property_page::OnInitDialog();
}

bool CDialogConfigSiteColFloorHum::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    // Runs after UpdateData, which brings both members up to date. Equal times pass: 10 and 10 are
    // stored, a minimum of 20 with a maximum of 10 is refused and the focus moves to the maximum.
    if (m_max_time < m_min_time) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_COL_FLOOR_HUM_MAX_LESS), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        form_->id3757->setFocus();
        return false;
    }
    return cgp_write(host_, kFloorHum,
                     {{"enable", m_enable ? 1 : 0},
                      {"max_cnt", m_max_count},
                      {"min_time", m_min_time},
                      {"max_time", m_max_time}});
}

// --- central watering ------------------------------------------------------------------------

CDialogConfigSiteColWatering::CDialogConfigSiteColWatering(const col_group_page_host &host,
                                                           QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteColWatering), host_(host)
{
    form_->setupUi(this);
    // Disabled for good: the page displays this setting but offers no way to change it.
    form_->id2403->setEnabled(false);
}

CDialogConfigSiteColWatering::~CDialogConfigSiteColWatering() = default;

void CDialogConfigSiteColWatering::DoDataExchange(vqxw::data_exchange &dx)
{
    // The check box shows the stored value and cannot be changed: the value goes back as read.
    if (!dx.saving())
        form_->id2403->setChecked(m_enable != 0);
    // These ranges are the only checks on this page; OnKillActive compares no fields with each
    // other.
    dx.text(form_->id3919, m_fill, 0, 99);
    dx.text(form_->id3921, m_loss, 0, 50);
    dx.check(form_->id2404, m_pump);
    dx.text(form_->id3756, m_block_time, 1, 255);
    dx.text(form_->id3920, m_block_flow, 1, 255);
}

void CDialogConfigSiteColWatering::OnInitDialog()
{
    if (host_.config != nullptr) {
        // Kept as a number, unlike the enable of the other page, so that a stored value such as 2
        // is written back as 2. The defaults in this block equal the member initialisers.
        m_enable = host_.config->GetInt(kWatering, "enable", 1);
        m_fill = host_.config->GetInt(kWatering, "fill_duration", 0);
        m_loss = host_.config->GetInt(kWatering, "loss_coeff", 0);
        m_pump = host_.config->GetInt(kWatering, "pump_during_pause", 0) != 0;
        m_block_time = host_.config->GetInt(kWatering, "block_detect_duration", 10);
        m_block_flow = host_.config->GetInt(kWatering, "block_detect_flow", 1);
    }
    vqxw::property_page::OnInitDialog();
}

bool CDialogConfigSiteColWatering::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    return cgp_write(host_, kWatering,
                     {{"enable", m_enable},
                      {"fill_duration", m_fill},
                      {"loss_coeff", m_loss},
                      {"pump_during_pause", m_pump ? 1 : 0},
                      {"block_detect_duration", m_block_time},
                      {"block_detect_flow", m_block_flow}});
}

#include "moc_col_group_pages.cpp"

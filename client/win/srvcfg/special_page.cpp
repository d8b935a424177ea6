/*
 * Moves the page's settings between the configuration tree and the form's widgets. OnInitDialog
 * reads the tree into the widgets, and OnKillActive checks the widgets and writes them back,
 * returning false at the first value that is refused. The heliograph choice and the two constants
 * are written one by one as they pass, while the three map values are written only after all of
 * them have been checked. The combo box keeps the variable's name as item data behind the
 * displayed text, and both methods rely on that.
 */
#include "srvcfg/special_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <charconv>

#include "controls/config_tree.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/www_page.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_special_page.h"

namespace {

// Both energy limits are themselves accepted, while the gas constant must lie strictly between 0
// and its maximum. The refusal texts in srvcfg_strings.cpp spell out the same numbers, so a limit
// changed here needs its text changed too.
constexpr double special_energy_min = 42.0;
constexpr double special_energy_max = 125.0;
constexpr double special_gas_max = 100.0;
constexpr int special_default_map_port = 80;

// A host name or address for the tile server: no blank or control character anywhere.
bool special_address_usable(const QString &address)
{
    // An empty address passes, because the loop finds nothing to object to; OnKillActive refuses
    // emptiness separately, and only when the map server is the chosen source.
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.unicode() == 0x7f)
            return false;
    return true;
}

} // namespace

double SrvCfgTextToDouble(const QString &text)
{
    // std::from_chars ignores the locale but accepts neither leading blanks nor a plus sign, so
    // both are removed first. It stops at the first character that cannot continue the number: "
    // +8.314x" gives 8.314, and "8,314" gives 8.
    const std::string bytes = SrvCfgUtf8(text.trimmed());
    const char *first = bytes.data();
    const char *last = first + bytes.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0;
    // Text without a number and a number out of double's range, such as "1e999", both end here as
    // 0, which lies outside both ranges OnKillActive accepts.
    if (std::from_chars(first, last, value, std::chars_format::general).ec != std::errc())
        return 0;
    return value;
}

CDialogConfigSiteSpecial::CDialogConfigSiteSpecial(CConfigTree *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteSpecial), config_(config),
      site_(site)
{
    form_->setupUi(this);
    connect(form_->id5681, &QCheckBox::toggled, form_->id5683, &QWidget::setEnabled);
}

// Defined here because unique_ptr needs the complete form type to delete it, and the header only
// forward-declares that type.
CDialogConfigSiteSpecial::~CDialogConfigSiteSpecial() = default;

std::vector<QRadioButton *> CDialogConfigSiteSpecial::MapButtons() const
{
    // The order is part of the stored format: the position in this list, 0 or 1, is the value kept
    // under kMapServerEnable.
    return {form_->id5692, form_->id5693};
}

void CDialogConfigSiteSpecial::OnInitDialog()
{
    SrvCfgSetBold(form_->id5680);
    SrvCfgSetBold(form_->id5684);
    SrvCfgSetBold(form_->id5691);
    form_->id5681->setChecked(config_->Get(server_cfg::kHeliographEnable) != 0);
    const QString chosen = QString::fromUtf8(config_->Get(server_cfg::kHeliographVar));
    std::vector<srvcfg_variable_t> variables;
    // When the variables cannot be read the list starts empty and the page still opens; a stored
    // name is then added below.
    if (!SrvCfgSiteVariables(site_, &variables))
        variables.clear();
    int selected = -1;
    for (const srvcfg_variable_t &v : variables) {
        const QString name = QString::fromStdString(v.name);
        // The count before the insertion is the index the new row will get: with two rows already
        // present, a match on the third variable selects index 2.
        if (name == chosen)
            selected = form_->id5683->count();
        form_->id5683->addItem(QString::fromStdString(v.display), name);
    }
    // Without this extra row a stored name that is not in the list would leave nothing selected,
    // and OnKillActive would then refuse the page or store an empty name.
    if (!chosen.isEmpty() && selected < 0) {
        selected = form_->id5683->count();
        const QByteArray name = chosen.toUtf8();
        form_->id5683->addItem(QString::fromStdString(SrvCfgVarDisplayName(site_, name.constData())),
                               chosen);
    }
    // Qt selects the first row by itself when an empty combo box gets one, so setting -1 matters
    // too: it clears that selection when no variable is stored.
    form_->id5683->setCurrentIndex(selected);
    form_->id5686->setText(QString::fromUtf8(config_->Get(server_cfg::kMktActivationEnergy)));
    form_->id5689->setText(QString::fromUtf8(config_->Get(server_cfg::kMktGasConstant)));
    SrvCfgSetRadio(MapButtons(), config_->Get(server_cfg::kMapServerEnable) != 0 ? 1 : 0);
    form_->id5695->setText(QString::fromUtf8(config_->Get(server_cfg::kMapServerAddress)));
    form_->id5697->setText(QString::number(config_->Get(server_cfg::kMapServerPort)));
    // The toggled signal fires only on a change, so a box that already had the stored state would
    // not have updated the combo box.
    form_->id5683->setEnabled(form_->id5681->isChecked());
}

bool CDialogConfigSiteSpecial::OnKillActive()
{
    auto refuse = [this](unsigned id, QWidget *field) {
        vqxw::message_box(this, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        field->setFocus();
        return false;
    };
    const bool heliograph = form_->id5681->isChecked();
    const int index = form_->id5683->currentIndex();
    const QString variable = index >= 0 ? form_->id5683->itemData(index).toString() : QString();
    // A variable is required only while the heliograph is on. When it is off, the current choice,
    // even an empty one, is still stored.
    if (heliograph && variable.isEmpty())
        return refuse(vqxw::IDS_SRVCFG_SPECIAL_NO_VARIABLE, form_->id5683);
    if (config_->Set(server_cfg::kHeliographEnable, heliograph ? 1 : 0) != 0)
        return false;
    // A name too long for the configuration is refused with the tree's own warning.
    if (config_->Set(server_cfg::kHeliographVar, SrvCfgUtf8(variable).c_str(), true) != 0) {
        form_->id5683->setFocus();
        return false;
    }
    const QString energy = form_->id5686->text();
    const double e = SrvCfgTextToDouble(energy);
    // The negated form also refuses NaN, which from_chars can read from "nan" and for which every
    // comparison is false. An empty field reads as 0 and is refused, while "42" passes. The number
    // serves only this check; the text itself is what gets stored.
    if (!(e >= special_energy_min && e <= special_energy_max))
        return refuse(vqxw::IDS_SRVCFG_SPECIAL_ENERGY_RANGE, form_->id5686);
    if (config_->Set(server_cfg::kMktActivationEnergy, SrvCfgUtf8(energy).c_str(), true) != 0)
        return false;
    const QString gas = form_->id5689->text();
    const double g = SrvCfgTextToDouble(gas);
    if (!(g > 0 && g < special_gas_max))
        return refuse(vqxw::IDS_SRVCFG_SPECIAL_GAS_RANGE, form_->id5689);
    if (config_->Set(server_cfg::kMktGasConstant, SrvCfgUtf8(gas).c_str(), true) != 0)
        return false;
    const int source = SrvCfgRadio(MapButtons());
    if (source < 0)
        return refuse(vqxw::IDS_SRVCFG_SPECIAL_NO_MAP, form_->id5692);
    const QString address = form_->id5695->text().trimmed();
    if (source == 1 && address.isEmpty())
        return refuse(vqxw::IDS_SRVCFG_SPECIAL_NO_MAP_SERVER, form_->id5695);
    if (!special_address_usable(address))
        return refuse(vqxw::IDS_SRVCFG_SPECIAL_BAD_MAP_SERVER, form_->id5695);
    const QString port_text = form_->id5697->text().trimmed();
    // An empty port field or a plain "0" keeps this default of 80. Text such as "8080" goes
    // through SrvCfgPortNumber, where a result of 0 means refusal.
    int port = special_default_map_port;
    if (!port_text.isEmpty() && !(SrvCfgIsDigits(port_text) && port_text.toInt() == 0)) {
        port = SrvCfgPortNumber(port_text);
        if (port == 0)
            return refuse(vqxw::IDS_SRVCFG_TCP_PORT_ERROR, form_->id5697);
    }
    // Source, address and port have all passed by now, so a refused port cannot leave a new source
    // or address in the tree.
    if (config_->Set(server_cfg::kMapServerEnable, source) != 0)
        return false;
    if (config_->Set(server_cfg::kMapServerAddress, SrvCfgUtf8(address).c_str(), true) != 0)
        return false;
    return config_->Set(server_cfg::kMapServerPort, port) == 0;
}

#include "moc_special_page.cpp"

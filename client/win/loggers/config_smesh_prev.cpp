// The radio route's preceding-device dialog (config_smesh_prev.h).
#include "loggers/config_smesh_prev.h"

#include <QComboBox>
#include <QLabel>

#include "devcfg/device_smesh_page.h"
#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"
#include "ui_config_smesh_prev.h"

CConfigSmeshPrev::CConfigSmeshPrev(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CConfigSmeshPrev)
{
    form_->setupUi(this);
    ConnectButtons();
}

CConfigSmeshPrev::~CConfigSmeshPrev() = default;

// The interface item goes in first, so it is always index 0 and the loggers follow in the caller's
// order. With configured 3, preceding 5 and loggers {3, 5, 7} the items carry 0, 5 and 7, and
// selected is 1.
smesh_prev_choices_t SmeshPrevChoices(int configured, int preceding, const std::vector<int> &loggers)
{
    smesh_prev_choices_t c;
    c.items.emplace_back(vqxw::load_string(vqxw::IDS_SMESH_PREV_INTERFACE), 0);
    if (preceding == 0)
        c.selected = 0;
    for (int address : loggers) {
        if (address == configured)
            continue;
        c.items.emplace_back(vqxw::format_string(vqxw::IDS_SMESH_PREV_LOGGER, address), address);
        // The test for a negative index keeps the first match when an address is listed twice, and
        // keeps the interface item once it has been chosen.
        if (address == preceding && c.selected < 0)
            c.selected = static_cast<int>(c.items.size()) - 1;
    }
    return c;
}

void CConfigSmeshPrev::OnInitDialog()
{
    form_->id2649->setText(vqxw::format_string(vqxw::IDS_SMESH_PREV_CONFIGURED, m_configured));
    QComboBox *list = form_->id2667;
    list->clear();
    const smesh_prev_choices_t choices = SmeshPrevChoices(m_configured, m_preceding, m_loggers);
    for (const auto &[text, address] : choices.items)
        list->addItem(text, address);
    // Needed even for -1: a combo box selects its first item by itself when filled from empty,
    // which would show the interface as the current choice although nothing matched.
    list->setCurrentIndex(choices.selected);
    vqxw::dialog::OnInitDialog();
}

void CConfigSmeshPrev::OnOK()
{
    const int index = form_->id2667->currentIndex();
    if (index < 0)
        return;
    m_preceding = form_->id2667->itemData(index).toInt();
    EndDialog(vqxw::IDOK);
}

void LoggersRegisterSmeshPrev()
{
    DeviceSetRelayDialog([](QWidget *parent, int serial, int *relay,
                            const std::vector<smesh_logger_t> &loggers) {
        CConfigSmeshPrev dialog(parent);
        dialog.m_configured = serial;
        dialog.m_preceding = *relay;
        for (const smesh_logger_t &l : loggers)
            dialog.m_loggers.push_back(l.serial);
        // The caller's relay is written only after IDOK, so a cancelled dialog leaves it as it
        // was.
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        *relay = dialog.m_preceding;
        return true;
    });
}

void LoggersUnregisterSmeshPrev() { DeviceSetRelayDialog({}); }

#include "moc_config_smesh_prev.cpp"

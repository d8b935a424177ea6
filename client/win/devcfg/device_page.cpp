/*
 * Ties a device page to its place in the sheet and to the sheet's apply step. Initialising or
 * activating the page recomputes the wizard buttons from the sheet's active index. Applying runs
 * the derived page's Apply first, then the base handler. A shared helper moves radio groups to and
 * from an integer position.
 */
#include "devcfg/device_page.h"

#include <QRadioButton>

#include "devcfg/device_sheet.h"

CDialogConfigDeviceCommon::CDialogConfigDeviceCommon(unsigned template_id, CDialogConfigDevice &sheet)
    : vqxw::property_page(template_id), sheet_(sheet)
{
}

CDialogConfigDeviceCommon::~CDialogConfigDeviceCommon() = default;

void CDialogConfigDeviceCommon::UpdateWizardButtons()
{
    const int index = sheet_.GetActiveIndex();
    if (sheet_.GetPage(index) != this)
        return; // not shown yet: the sheet sets the buttons when it shows the page
    // With three pages, index 2 gives 3 >= 3, so Finish replaces Next; index 1 keeps Next.
    const bool last = index + 1 >= sheet_.GetPageCount();
    sheet_.SetWizardButtons(true, !last, last);
}

void CDialogConfigDeviceCommon::RadioGroup(vqxw::data_exchange &dx, unsigned first_id, int count, int &position)
{
    if (dx.failed())
        return;
    if (dx.saving()) {
        // Stays -1 when no button is ticked; a missing control is skipped without shifting later
        // positions.
        position = -1;
        for (int i = 0; i < count; i++) {
            auto *radio = Control<QRadioButton>(first_id + static_cast<unsigned>(i));
            if (radio != nullptr && radio->isChecked())
                position = i;
        }
        return;
    }
    for (int i = 0; i < count; i++) {
        auto *radio = Control<QRadioButton>(first_id + static_cast<unsigned>(i));
        if (radio == nullptr)
            continue;
        // A group without a choice: the buttons cannot be unticked while they exclude each
        // other.
        const bool exclusive = radio->autoExclusive();
        radio->setAutoExclusive(false);
        radio->setChecked(i == position);
        radio->setAutoExclusive(exclusive);
    }
}

void CDialogConfigDeviceCommon::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    UpdateWizardButtons();
}

bool CDialogConfigDeviceCommon::OnSetActive()
{
    UpdateWizardButtons();
    return vqxw::property_page::OnSetActive();
}

bool CDialogConfigDeviceCommon::OnApply()
{
    // The short circuit matters: a refused Apply must not reach the base handler.
    return Apply() && vqxw::property_page::OnApply();
}

#include "moc_device_page.cpp"

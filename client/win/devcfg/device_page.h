// CDialogConfigDeviceCommon: the base of every page of the device sheet except the general
// page. A page reads the sheet's device key set (or its connection path) when it is made and
// writes it in Apply, which the sheet runs when the user goes forward or finishes, never when
// the user goes back (the layer's wizard mode). The wizard buttons follow the page's place:
// Back and Next, Back and Finish on the last page.
#pragma once

#include "ui/property_sheet.h"

class CDialogConfigDevice;

class CDialogConfigDeviceCommon : public vqxw::property_page {
    Q_OBJECT
public:
    CDialogConfigDeviceCommon(unsigned template_id, CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceCommon() override;

    CDialogConfigDevice &DeviceSheet() const { return sheet_; }

    // Sets the sheet's buttons by the page's place (while the page is shown).
    virtual void UpdateWizardButtons();
    // Checks the page and writes it into the device key set (the connection pages: the
    // sheet's connection path); false keeps the page, its message shown.
    virtual bool Apply() { return true; }

protected:
    // The exchange of a group of radio buttons of consecutive ids: the position of the ticked
    // one, -1 for none (loading -1 unticks them all).
    void RadioGroup(vqxw::data_exchange &dx, unsigned first_id, int count, int &position);

    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;

private:
    CDialogConfigDevice &sheet_;
};

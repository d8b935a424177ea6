/*
 * Runs the certificates dialog modally on one site, after filling it with the model keys to offer
 * and with callbacks for lookups, reading, writing, exclusive access and help. The callbacks hold
 * references to the site and the dialog, which is sound because they are stored in that same local
 * dialog and end with it. The caller's values change only after OK.
 */
#include "shell/shell_calibrations.h"

#include <QStringList>

#include <string>

#include "controls/format.h"
#include "devcfg/device_kind.h"
#include "device/device_factory.h"
#include "site/progress_config.h"
#include "site/progress_dialog.h"
#include "site/progress_logdata.h"
#include "site/site.h"
#include "site/site_config.h"
#include "sitedlg/calibration_cert.h"
#include "sitedlg/calibration_dialog.h"
#include "ui/dialog.h"

bool ShellEditCalibrations(QWidget *parent, CSite &site, int *enable, bool *changed)
{
    CDialogSiteCal dialog(parent);
    dialog.m_enable = *enable;
    // The kind table ends with a row whose model_key is null. Only rows with service_variant 0 and
    // a nonzero calibration_offered are listed.
    for (const device_kind_t *kind = DeviceKinds(); kind->model_key != nullptr; ++kind)
        if (kind->service_variant == 0 && kind->calibration_offered != 0)
            dialog.m_model_keys.push_back(QString::fromUtf8(kind->model_key));
    dialog.m_lookup.allowed = [&site](uint32_t device) { return site.Config().CheckDeviceRights(device, 0, 2); };
    dialog.m_lookup.type_name = [](uint32_t type) {
        const char *model = DeviceFactoryRow(static_cast<int>(type)).model;
        return model != nullptr ? QString::fromUtf8(model) : QString();
    };
    dialog.m_lookup.device_name = [&site](uint32_t device) {
        CDeviceGeneric *found = FindDevice(site, static_cast<int>(device), false);
        return found != nullptr ? found->GetName() : QString();
    };
    dialog.m_lookup.format_date = [](int64_t time) {
        std::string text;
        FormatDate(text, static_cast<uint32_t>(time));
        return QString::fromStdString(text);
    };
    dialog.m_read = [&site, &dialog](std::vector<vqxc_calibration_cert_t> *certificates,
                                     std::vector<vqxc_calibration_in_use_t> *in_use) {
        // The wait dialog gets the certificates dialog as its parent and lives for this one read.
        // A failure is shown here through the site, so the dialog itself learns only false.
        CSiteProgress progress(&site, &dialog);
        if (progress.Config().GetCalibrationLists(certificates, in_use) == 0)
            return true;
        site.ShowError(QString());
        return false;
    };
    dialog.m_write = [&site, &dialog](const site_cal_answer_t &record, bool insert, bool remove) {
        // The encoded record stays in a local until AddRecord returns, since the call gets just a
        // pointer to its bytes and the fixed record size.
        const auto bytes = SiteCalEncodeRecord(record);
        CSiteProgress progress(&site, &dialog);
        if (progress.LogData().AddRecord(SITE_CAL_TABLE_TYPE, SITE_CAL_TABLE_NAME, insert, remove,
                                         SITE_CAL_RECORD_SIZE, bytes.data()) == 0)
            return true;
        site.ShowError(QString());
        return false;
    };
    dialog.m_exclusive = [&site, &dialog] { return site.Config().RequestExclusiveAccess(&dialog); };
    dialog.m_help = [&site] { site.ShowHelp(CDialogSiteCal::IDD); };
    // Any other way out leaves *enable and *changed as the caller set them. Nothing here takes
    // back records that m_write has already stored.
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    *enable = dialog.m_enable;
    *changed = dialog.m_changed;
    return true;
}

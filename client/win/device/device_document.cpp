// The document of a device window: its pseudo-path resolved to a site and a device.
#include "device/device_document.h"

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"

CDocDevice::~CDocDevice()
{
    // The menu record that opened this document forgets it.
    for (CSite *site : SiteDocumentsSites())
        if (site->Menu() != nullptr)
            site->Menu()->ForgetDocument(this);
}

bool CDocDevice::on_open_document(const QString &path)
{
    QString rest;
    site_ = SiteDocumentsFindById(path, &rest);
    if (site_ == nullptr)
        return false;
    device_ = FindDevice(*site_, static_cast<int>(SiteDocumentsLeadingNumber(rest)), false);
    return device_ == nullptr || SiteDocumentsDeviceVisible(*site_, device_->GetId());
}

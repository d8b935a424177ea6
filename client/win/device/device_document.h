// CDocDevice: the document behind a device window. It shows no file: it is opened through its
// template with the pseudo-path "<site id>:<device number>" (the number the site's menus open
// it with), which it reads to find the site among the site documents' sites
// (site/site_documents.h) and the device in that site's list, and checks that the logged user
// may see it. It holds no data of its own and is never saved; its pointers are borrowed (a
// site's documents are closed before the site goes).
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include "ui/doc_template.h"

class CSite;
class CDeviceGeneric;

class CDocDevice : public vqxw::document {
public:
    ~CDocDevice() override;
    // Opens when the site exists and the device is missing (no device) or the user may see
    // it; refuses when no site matches or the device is not his to see.
    bool on_open_document(const QString &path) override;
    CSite *Site() const { return site_; }
    // Null for a device number the site does not have.
    CDeviceGeneric *Device() const { return device_; }

private:
    CSite *site_ = nullptr;
    CDeviceGeneric *device_ = nullptr;
};

// The documents behind the site windows. These windows show no file: a site's active alarms,
// a note, the system report, one variable or the list of variables. Each is opened
// through its document template with a pseudo-path, which its document reads to find the
// site (by its id or, for variables, its name, case-sensitive) and the device or variable in
// the site list, and checks what the logged user may see. The documents hold no data of their
// own and are never saved; the pointers they keep are borrowed (a site's documents are closed
// before the site goes).
//
// Pseudo-paths (the device window's document, CDocDevice, is the device folder's:
// device/device_document.h):
//   CDocActiveAlarms  "<site id>:" and anything after it
//   CDocNoteEditor    "<site id>:<device id>[:<number>[:<text>]]"
//   CDocSystemReport  anything
//   CDocVar           "<site name>/<variable name>"
//   CDocVars          "<site name>/<rest>"
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "site/var_link.h"
#include "ui/doc_template.h"

class CSite;

// The sites the documents look in (the application's site list, SiteListApp, in its order;
// none before it is made); tests give their own.
void SiteDocumentsSetSites(std::vector<CSite *> (*sites)());
std::vector<CSite *> SiteDocumentsSites();

// The first site whose "%d:" prefix of its id begins the path, or null; *rest gets what
// follows the prefix.
CSite *SiteDocumentsFindById(const QString &path, QString *rest = nullptr);

class CDocActiveAlarms : public vqxw::document {
public:
    bool on_open_document(const QString &path) override;
    CSite *Site() const { return site_; }

private:
    CSite *site_ = nullptr;
};

class CDocNoteEditor : public vqxw::document {
public:
    // The site must be connected; a device other than 0 must be the user's to see.
    bool on_open_document(const QString &path) override;
    CSite *Site() const { return site_; }
    int DeviceId() const { return device_id_; }
    uint32_t Number() const { return number_; }
    const QString &Text() const { return text_; }

private:
    CSite *site_ = nullptr;
    int device_id_ = 0;
    uint32_t number_ = 0;
    QString text_;
};

class CDocSystemReport : public vqxw::document {
public:
    bool on_open_document(const QString &) override { return true; }
};

class CDocVar : public vqxw::document {
public:
    // Opens when a connected site of that exact name exists and its variable is missing (no
    // table, or none of that name) or the user may see it; the variable link follows the
    // full path.
    bool on_open_document(const QString &path) override;
    CSite *Site() const { return site_; }
    const QString &VariableName() const { return variable_; }
    CVarLink &Link() { return link_; }

private:
    CSite *site_ = nullptr;
    QString variable_;
    CVarLink link_;
};

class CDocVars : public vqxw::document {
public:
    // Opens when a connected site of that exact name exists.
    bool on_open_document(const QString &path) override;
    CSite *Site() const { return site_; }
    // What follows the site name and its slash: the list's selection.
    const QString &Rest() const { return rest_; }

private:
    CSite *site_ = nullptr;
    QString rest_;
};

// The site name and the rest of a variable path split at its first '/' (no '/': an empty
// site name and the whole path).
void SiteDocumentsSplitName(const QString &path, QString *site_name, QString *rest);
// The first connected site of exactly that name, or null.
CSite *SiteDocumentsFindByName(const QString &name);
// The decimal digits at the start of a text as an unsigned number (atoi's way: none gives 0,
// more than UINT32_MAX gives UINT32_MAX).
uint32_t SiteDocumentsLeadingNumber(const QString &text);
// Whether the logged user may see the site's device of that number (a site without menus:
// yes).
bool SiteDocumentsDeviceVisible(CSite &site, int device_number);

// The documents of the logged-data windows: CDocLogData, the base of the document of a site's
// local cache (CDocLogDataCache) and of a data file (CDocLogDataFDB), and what a view of such a
// document tells the rest of the client about itself (CLogDataView).
//
// The openers of the panes are members of the document; each shows its settings dialog and
// answers true when the view was opened. The viewer's document classes fill them; until their
// templates have factories nothing is opened on these documents (the templates refuse).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "ui/doc_template.h"

class CSite;
class QWidget;

// The key of one info pack: the name of its info-pack table and the pack's id.
struct log_info_pack_key_t {
    std::string table;
    uint32_t pack = 0;
};

// A view on a logged-data document: its class (the view class of its template,
// "CViewLogDataMap", "CViewLogDataInfoPack" ...) and the info pack it shows.
class CLogDataView {
public:
    virtual ~CLogDataView();
    virtual const char *LogViewClass() const = 0;
    // The pack shown; false when the view shows none.
    virtual bool GetInfoPackKey(log_info_pack_key_t *key) const = 0;

    // The logged-data side of a view widget (null when it is not one).
    static CLogDataView *Of(QWidget *view);
};

class CDocLogData : public vqxw::document {
public:
    CDocLogData();
    ~CDocLogData() override;

    // The site of the document (null for a data file of no site).
    CSite *GetSite() const { return site_; }
    void SetSite(CSite *site) { site_ = site; }

    // The openers: series prefixes (null-terminated) and the option or profile; the camera
    // names and mode; the pictures' filter text, value and device name; the info-pack table
    // and pack.
    virtual bool OpenGraph(const char *const *series, int option) = 0;
    virtual bool OpenReport(const char *const *series, int option) = 0;
    virtual bool OpenMap(const char *const *series, int option) = 0;
    virtual bool OpenCameraImages(const QStringList &cameras, int mode) = 0;
    virtual bool OpenCameraImageRange(const QString &filter, int value, const QString &device) = 0;
    virtual bool OpenInfoPackMap(const std::string &table, uint32_t pack) = 0;
    virtual bool OpenInfoPackList(const std::string &table, uint32_t pack) = 0;

private:
    CSite *site_ = nullptr;
};

// The document of a site's local cache (path "<site id>:").
class CDocLogDataCache : public CDocLogData {
public:
    static constexpr const char *kClassName = "CDocLogDataCache";
};

// The document of a data file (".fdb"). A temporary file (an image of a device's logging
// memory) is removed when its document goes.
class CDocLogDataFDB : public CDocLogData {
public:
    static constexpr const char *kClassName = "CDocLogDataFDB";
    ~CDocLogDataFDB() override;
    bool IsTemporary() const { return temporary_; }
    void SetTemporary(bool temporary) { temporary_ = temporary; }

private:
    bool temporary_ = false;
};

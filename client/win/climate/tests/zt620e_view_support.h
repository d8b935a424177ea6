// The ZT620E views' tests: an offline site holding one ZT620E whose record the test sets, with
// the device documents reaching it while the bench lives.
#pragma once

#include <QString>

#include <cstring>
#include <vector>

#include "device/device_document.h"
#include "device/tests/device_test_support.h"
#include "records/zt620e_record.h"
#include "site/site_documents.h"

namespace zt620e_test {

// A record of a ZT620E controller, every field zero.
inline zt620e_data_t e_record()
{
    zt620e_data_t d;
    std::memset(&d, 0, sizeof d);
    d.ident.model = 'E';
    return d;
}

// The site with the ZT620E as device 4, its device objects made from the record given.
struct e_site {
    static constexpr int kNumber = 4;

    explicit e_site(const zt620e_data_t &d)
    {
        record(d);
        s.parts.MenuOf(s.site)->CreateDevices();
        current = &s.site;
        SiteDocumentsSetSites([] { return std::vector<CSite *>{current}; });
    }
    ~e_site()
    {
        SiteDocumentsSetSites(nullptr);
        current = nullptr;
    }
    e_site(const e_site &) = delete;
    e_site &operator=(const e_site &) = delete;

    // The controller's next record, in the program state given.
    void record(const zt620e_data_t &d, int32_t state = 0)
    {
        device_test::record_at(s.library[kNumber], d, device_test::model_version(s.library[kNumber]), state);
    }
    // Opens the document of the ZT620E.
    bool open(CDocDevice &doc) { return doc.on_open_document(QStringLiteral("%1:%2").arg(s.site.GetId()).arg(kNumber)); }

    device_test::offline_site<> s{{{kNumber, "ZT620E"}}};
    static inline CSite *current = nullptr;
};

} // namespace zt620e_test

// CWarningHelper: the client's view of all warnings together, the site warnings every connected
// site's server sends and the client's own (CAppWarning). It answers the overall worst level
// and the number of errors for the main frame, the level, texts, fix and help of one warning
// for the system report, and opens the system report when the overall level worsens. The
// helper reaches sites only through the sources the application gives it, so that this layer
// needs no site code. User-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "client/site_tables.h"

class CSite;
class CAppWarning;
struct cfg_node_t;

// Where a referenced warning lives.
enum : uint8_t { WARNING_REF_SITE = 1, WARNING_REF_APP = 2 };

// One warning as the system report keeps it per row: a site warning by its sequence within
// the site, or an application warning by its id.
struct WarningRef {
    uint8_t source = 0;
    uint32_t id = 0;
    CSite *site = nullptr;
};

// The text ids of one category and kind of site warnings: the text at level 1, the title, the
// description and the advice. The markers stand for texts made from the site's state.
enum : unsigned {
    WARNING_TEXT_QUESTION = 0xFFFFFF00u, // "?"
    WARNING_TEXT_ALARM_ERRORS,           // CWarningHelper::GetAlarmErrorText
    WARNING_TEXT_DEVICE_PROBLEMS,        // CWarningHelper::GetDeviceProblemText
    WARNING_TEXT_LONG_OPERATION,         // the site's long-operation text
};
struct warning_text_row_t {
    unsigned ok;
    unsigned brief;
    unsigned detail;
    unsigned advice;
};
warning_text_row_t WarningTextRow(uint16_t category, uint16_t kind);

// The report's word for a level ("OK", "Ostrzeżenie", "Błąd", "Porada"; other levels "OK").
unsigned WarningLevelTextId(int level);

// The description of an alarm configuration error: the heading, then the alarms of
// "alarm/action" whose "valid" is not 1, by "alarm_name" or "Alarm<child number>".
QString WarningAlarmErrorText(const cfg_node_t *config);

// One device as the device problem text reads it: its state code and flags.
struct warning_device_t {
    QString name;
    int32_t code = 0;
    int32_t flags = 0;
};
// The description of a device warning of that kind: the heading, then the devices that match.
QString WarningDeviceProblemText(uint16_t kind, const std::vector<warning_device_t> &devices);

class CWarningHelper {
public:
    // What the helper uses of the application and its sites. Every member may stay empty: no
    // sites, no texts from sites, no fixes, help or report.
    struct sources_t {
        std::function<std::vector<CSite *>()> sites;            // the site list in its order
        std::function<vqxc_warnings_t *(CSite *)> table;        // null: no table
        std::function<void(CSite *, const std::function<void(const cfg_node_t *)> &)>
            with_config;                                        // walks the cached configuration
        std::function<std::vector<warning_device_t>(CSite *)> devices;
        std::function<QString(CSite *, const vqxc::warning_entry &)> long_operation_text;
        std::function<bool(CSite *, const vqxc::warning_entry &, bool query)> fix;
        std::function<void(CSite *, const vqxc::warning_entry &)> help;
        std::function<void(const QString &text)> show_text;     // an OK box
        std::function<bool()> report_enabled;                   // option "system-report-show"
        std::function<void()> open_report;                      // command 33019
        std::function<QString(CSite *)> site_name;              // the site's display name
    };

    CWarningHelper(CAppWarning *app, sources_t sources);

    // The sum of the sites' table revisions and the application warnings' counter.
    int GetRevision() const;
    int GetWorstLevel();
    int CountErrors();

    bool FindSiteWarning(const WarningRef &ref, vqxc::warning_entry *out) const;
    int GetLevel(const WarningRef &ref) const;
    QString GetText(const WarningRef &ref, bool advice) const;
    void GetWarningText(CSite *site, const vqxc::warning_entry &warning, bool brief, bool advice,
                        QString *out) const;
    QString GetAlarmErrorText(CSite *site) const;
    QString GetDeviceProblemText(CSite *site, uint16_t kind) const;
    // A warning that no longer exists has no fix (false).
    bool Fix(const WarningRef &ref, bool query);
    void ShowHelp(const WarningRef &ref);
    void CheckAndNotify(bool force);

    // What the system report lists: the application warnings, the sites in their order, each
    // site's warnings table (null: none) and display name (empty without the source).
    CAppWarning *AppWarnings() const { return app_; }
    std::vector<CSite *> Sites() const;
    vqxc_warnings_t *Table(CSite *site) const;
    QString SiteName(CSite *site) const;

    // How many times the tables were walked (the caches are kept between changes).
    int WalkCount() const { return walks_; }

private:
    // The application warnings' counter and each site with its table revision. The caches are
    // kept by this key rather than by the sum alone, which a site's table going back to 0 at a
    // disconnect could bring back to an earlier value.
    std::vector<uintptr_t> RevisionKey() const;
    // Visits every level, application warnings first; a visit answering false ends the walk.
    void Walk(const std::function<bool(int level)> &visit);

    CAppWarning *app_;
    sources_t src_;
    std::vector<uintptr_t> count_revision_{0};
    std::vector<uintptr_t> level_revision_{0};
    int error_count_ = 0;
    int worst_level_ = 1;
    int notified_level_ = 1;
    int walks_ = 0;
};

// CDialogDeviceLogComment ("Dodawanie komentarza"): the comment an operator attaches, with a
// time, to the logged data of a site: the site as a whole, a device, a variable or a table.
// The caller stores the answer as one record (time, text) in the site's comment table of the
// chosen target (command 44).
//
// A target is the name of a comment table relative to the site, always ending in "komentarz":
// "komentarz" itself, "<name>/komentarz" for a device, a variable, a table or any shorter
// prefix of their names, or an existing comment table. The candidates come from the devices,
// the variables and the cache tables the logged user may see (comment_sources_t, read from the
// site by CommentSourcesOf); BuildCommentTargets turns them into the list the dialog shows,
// filtered and sorted by display name. Targets of 80 characters or more are never offered.
//
// Threads: the user-interface thread; the site's variables are copied under their lock and
// checked after it is released (the rights check takes the lock itself).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog.h"

namespace Ui {
class CDialogDeviceLogComment;
}
class CDeviceSiteParts;
class CReportCtrl;
class CSite;
class CSiteRights;
struct site_comment_form_t;

// Longest comment (bytes of its text; the record holds 254 and a terminator) and how far back
// a comment's time may lie (732 days).
constexpr size_t kCommentMaxLength = 254;
constexpr int64_t kCommentMaxAge = 63244800;
// A target of this many characters or more is never offered.
constexpr size_t kCommentTargetLimit = 80;

// What the targets are made from, each already allowed for the logged user.
struct comment_sources_t {
    std::string site_name;
    // The devices with a client device object: number and name.
    std::vector<std::pair<uint32_t, std::string>> devices;
    // The device the comment is about (0: none): its target is the default.
    uint32_t device = 0;
    // The device variables (kind 0): name and whether the info string begins with "T".
    std::vector<std::pair<std::string, bool>> variables;
    // The cache tables of types 2 and 17, by their full names.
    std::vector<std::string> tables;
    // A target the caller chose (may be empty): offered and made the default.
    std::string preselected;
};

// The list the dialog shows.
struct comment_targets_t {
    std::vector<std::string> targets; // in the order added
    // One row per display name (a later target of the same display name replaces the earlier
    // one), sorted by display name: display name, target.
    std::vector<std::pair<QString, std::string>> rows;
    std::string default_target;
};
// The display name of a target (the variables' display names: alias map and all).
using comment_display_t = std::function<QString(const std::string &target)>;
// The targets of the sources whose upper-case display name contains filter (upper case; empty:
// all).
comment_targets_t BuildCommentTargets(const comment_sources_t &sources, const QString &filter,
                                      const comment_display_t &display);

// The sources of a connected site for the logged user: devices by CheckDeviceRights(number, 0,
// 2), device variables by CheckVariableRights, tables by rights->CheckTableRights (null: the
// tables the catalogue holds).
comment_sources_t CommentSourcesOf(CSite &site, uint32_t device, const std::string &preselected,
                                   const CSiteRights *rights);

class CDialogDeviceLogComment : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 229;
    static constexpr unsigned IDC_COMMENT = 1636;
    static constexpr unsigned IDC_TIME_NOW = 3569;
    static constexpr unsigned IDC_TIME_PAST = 3570;
    static constexpr unsigned IDC_DATE = 2696;
    static constexpr unsigned IDC_TIME = 2024;
    static constexpr unsigned IDC_LIST_PLACE = 2685;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_FILTER = 3020;

    explicit CDialogDeviceLogComment(QWidget *parent = nullptr);
    ~CDialogDeviceLogComment() override;

    // Inputs: the site (its sources are read when the dialog opens; without a site the
    // caller's m_sources stand), the rights table of its logged user (may be null), the
    // device, the preselected target and the preset time (0: none).
    CSite *m_pSite = nullptr;
    const CSiteRights *m_pRights = nullptr;
    uint32_t m_device = 0;
    std::string m_preselected;
    uint32_t m_presetTime = 0;
    comment_sources_t m_sources;
    // The display names (null: the variables' display names of the site).
    comment_display_t m_display;

    // Outputs after OK: the comment, the chosen target, the chosen time (0: the time of saving).
    QString m_comment;
    std::string m_target;
    uint32_t m_time = 0;

    // What the dialog shows (for its tests).
    CReportCtrl *List() const { return list_; }
    const comment_targets_t &Targets() const { return targets_; }
    // Selects the row of that display name; false when it is not listed.
    bool SelectRow(const QString &display);

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void OnFilter(const QString &text);
    void OnTimeMode();
    void BuildList();
    QString DisplayName(const std::string &target) const;

    std::unique_ptr<Ui::CDialogDeviceLogComment> form_;
    CReportCtrl *list_ = nullptr;
    QString filter_;
    comment_targets_t targets_;
};

// The site's add-comment dialog (site/site_reports.h, CSiteReports::AddComment): runs
// CDialogDeviceLogComment for the form's device, target and time, the targets those the
// logged user may see by parts' rights table of the site (null: the catalogue's tables); on OK
// the form holds the text, the chosen target and time.
std::function<bool(QWidget *parent, CSite &site, site_comment_form_t &form)>
CommentAddDialogFor(CDeviceSiteParts *parts);


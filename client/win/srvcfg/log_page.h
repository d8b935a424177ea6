// CDialogConfigSiteLog: the page "Log" (form 483) of the advanced server sheet: the name of the
// server's event log file in its "log" folder, a custom size limit, the level of the events
// logged and, at the debug level, the modules logged. It edits the section "log" of the sheet's
// configuration copy; the sheet finds it by its form id (config_pages.h).
//
// The name is a plain file name: besides the separators, "..", a leading dot and control
// characters are refused, as the server refuses them when it opens its log.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "ui/property_sheet.h"

class CConfigTree;
class QRadioButton;

namespace Ui {
class CDialogConfigSiteLog;
}

// The string id that refuses a log file name (0 when it may be used): empty 2145, a path or a
// name that could leave the log folder 2705, the debug file's name 2694.
unsigned SrvCfgLogNameRefusal(const QString &name);

class CDialogConfigSiteLog : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 483;
    static constexpr unsigned IDC_NAME = 4833;
    static constexpr unsigned IDC_LIMIT_CHECK = 4834;
    static constexpr unsigned IDC_LIMIT = 4835;
    static constexpr unsigned IDC_LEVEL_ERROR = 4840; // ... 4844 debug
    static constexpr unsigned IDC_MODULES = 4845;

    explicit CDialogConfigSiteLog(CConfigTree *config, QWidget *parent = nullptr);
    ~CDialogConfigSiteLog() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    // The limit box and the level buttons: the enabling, "50" while no limit is set.
    void OnChange();
    std::vector<QRadioButton *> Levels() const;

    std::unique_ptr<Ui::CDialogConfigSiteLog> form_;
    CConfigTree *config_;
};

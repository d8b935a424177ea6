// CDialogConfigSiteSQL: the page "PostgreSQL" (form 532) of the advanced server sheet: the
// server's copy of its measurements into a PostgreSQL database, switched on with the address,
// port, database and login of that database. It edits the section "sql" of the sheet's
// configuration copy. The port must be a TCP port (1-65535; empty is the standard 5432); the
// password edit is masked, and a masked value the server sent in place of the stored one is
// written back as it came, which the server takes as "unchanged".
#pragma once

#include <memory>

#include "ui/property_sheet.h"

class CConfigTree;

namespace Ui {
class CDialogConfigSiteSQL;
}

class CDialogConfigSiteSQL : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 532;
    static constexpr unsigned IDC_ENABLE = 5320;
    static constexpr unsigned IDC_HOST = 5321;
    static constexpr unsigned IDC_PORT = 5322;
    static constexpr unsigned IDC_DB = 5323;
    static constexpr unsigned IDC_LOGIN = 5324;
    static constexpr unsigned IDC_PASSWORD = 5325;

    explicit CDialogConfigSiteSQL(CConfigTree *config, QWidget *parent = nullptr);
    ~CDialogConfigSiteSQL() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    void OnEnable();

    std::unique_ptr<Ui::CDialogConfigSiteSQL> form_;
    CConfigTree *config_;
};

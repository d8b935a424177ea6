// The two pages of the advanced server configuration sheet for the groups the server runs over
// several ZT622 controllers: CDialogConfigSiteColFloorHum (form col_floor_hum_page.ui, 4596,
// section "ctlprehum") and CDialogConfigSiteColWatering (form col_watering_page.ui, 5460,
// section "col_watering").
//
// The sheet hands each page its host: the site, the site's configuration tree (the client's copy
// of the server configuration) and the sheet's change flag. A page reads its section when it is
// made and, each time it is left, takes its values with their range checks and writes every key
// of its section into the tree, raising the change flag. Nothing is sent by the pages; a page
// never opened neither reads nor writes.
//
// Threads: user-interface thread.
#pragma once

#include <memory>

#include "ui/property_sheet.h"

class CConfigTree;
class CSite;

namespace Ui {
class CDialogConfigSiteColFloorHum;
class CDialogConfigSiteColWatering;
}

// What the sheet hands the pages.
struct col_group_page_host {
    CSite *site = nullptr;
    CConfigTree *config = nullptr;
    bool *changed = nullptr; // raised when a page wrote its section
};

class CDialogConfigSiteColFloorHum : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4596;
    static constexpr unsigned IDC_ENABLE = 2403, IDC_MAX_COUNT = 3755, IDC_MIN_TIME = 3756,
                              IDC_MAX_TIME = 3757;

    explicit CDialogConfigSiteColFloorHum(const col_group_page_host &host,
                                          QWidget *parent = nullptr);
    ~CDialogConfigSiteColFloorHum() override;

    bool m_enable = false;
    int m_max_count = 0, m_min_time = 10, m_max_time = 10;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogConfigSiteColFloorHum> form_;
    col_group_page_host host_;
};

class CDialogConfigSiteColWatering : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 5460;
    static constexpr unsigned IDC_ENABLE = 2403, IDC_FILL = 3919, IDC_LOSS = 3921,
                              IDC_PUMP = 2404, IDC_BLOCK_TIME = 3756, IDC_BLOCK_FLOW = 3920;

    explicit CDialogConfigSiteColWatering(const col_group_page_host &host,
                                          QWidget *parent = nullptr);
    ~CDialogConfigSiteColWatering() override;

    int m_enable = 1; // written back as read
    int m_fill = 0, m_loss = 0;
    bool m_pump = false;
    int m_block_time = 10, m_block_flow = 1;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogConfigSiteColWatering> form_;
    col_group_page_host host_;
};

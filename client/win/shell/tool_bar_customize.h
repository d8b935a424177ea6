// The choice of a tool bar's buttons: the item table a tool bar hands over, the items it
// shows by the stored choice (CustomizeShownItems), and the dialog in which the user ticks
// them, CDialogCustomizeOptions ("Wybór przycisków", dialog 5444, form tool_bar_customize.ui).
//
// The choice is CClientConfig's (GetCustomizeEnable, SetCustomizeEnable): kind 0, the chart of
// logged data, keeps it under customize_options/graph; other kinds have no storage and always
// show their defaults. The dialog lists the offered items under their group rows with a check
// box each (a click on a row or the space key flips it); OK stores every item's tick in the
// configuration tree, which the next save of the configuration writes; Cancel stores nothing.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>

#include "controls/tool_bar_button_set.h"
#include "ui/dialog.h"

class CClientConfig;
class CReportCtrl;

namespace Ui {
class CDialogCustomizeOptions;
}

// The item table (customize_item_t) and CustomizeShownItems are the tool bars' own
// (controls/tool_bar_button_set.h), so that the panes below the shell build their bars from
// the same table.

class CDialogCustomizeOptions : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 5444;
    static constexpr unsigned IDC_PLACE = 2685;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_DEFAULTS = 3479;

    // The table stays the caller's while the dialog lives. The choice is read from and
    // stored into config (the application's when null).
    CDialogCustomizeOptions(const customize_item_t *table, QWidget *parent = nullptr,
                            CClientConfig *config = nullptr);
    ~CDialogCustomizeOptions() override;

    void SetKind(int kind) { m_kind = kind; }
    int Kind() const { return m_kind; }
    // The list (null before the dialog opens).
    CReportCtrl *List() const { return m_list; }

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    // Fills the list from the stored choice, or with every tick from the table's defaults.
    void FillList(bool defaults);
    void ToggleItem(int item);
    void OnDefaults();

    std::unique_ptr<Ui::CDialogCustomizeOptions> form_;
    const customize_item_t *m_table;
    CClientConfig *m_config;
    int m_kind = CUSTOMIZE_KIND_GRAPH;
    CReportCtrl *m_list = nullptr;
};

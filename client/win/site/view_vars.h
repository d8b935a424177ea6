// The views of a site's current variable values: CViewVar, one variable with its full name and
// value (document CDocVar), and CViewVars, every variable of a site in the variables grid with
// a name filter, grouping by device and by input and a size slider (document CDocVars). Both
// refresh on the site's data change (WM_DATA_CHANGED) and describe themselves to view profiles
// (WM_SAVE_VIEW_STATE): kind 6 with "<site>/<variable>", kind 11 with "<site>/<title>".
//
// Forms: view_var.ui (1046 the name cell, 1049 the value cell), view_vars.ui (3615 the filter,
// 3616 "Grupuj urządzenia", 3617 "Grupuj wejścia", 3618 the size slider, 2685 the hidden place
// the grid 1700 takes). SiteSetVarTemplates gives both templates their factories.
//
// Threads: user-interface thread only; the variables are read under the site's variables lock.
#pragma once

#include <QWidget>

#include <memory>

#include "ui/message.h"

class CDocVar;
class CDocVars;
class CGridVarsCtrl;
class CStaticTextDisplay;
namespace Ui {
class CViewVar;
class CViewVars;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

class CViewVar : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewVar";
    static constexpr unsigned IDD = 147;
    static constexpr unsigned IDC_NAME = 1046;
    static constexpr unsigned IDC_VALUE = 1049;
    static constexpr int kProfileKind = 6;

    explicit CViewVar(CDocVar &document, QWidget *parent = nullptr);
    ~CViewVar() override;

    // Once the view is in its frame: the title "Zmienna: %s", the cells' tips, the first
    // refresh; the view becomes the current one.
    void OnInitialUpdate();
    // The name and value cells (nothing before OnInitialUpdate): " <name>" or "???", the value
    // in the preferred unit with its unit or " ---".
    void OnUpdate();
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

    CStaticTextDisplay *NameCell() const;
    CStaticTextDisplay *ValueCell() const;
    bool Initialised() const { return initialised_; }

private:
    void OnSaveViewState(intptr_t record);

    CDocVar &document_;
    std::unique_ptr<Ui::CViewVar> form_;
    bool initialised_ = false;
};

class CViewVars : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewVars";
    static constexpr unsigned IDD = 3159;
    static constexpr unsigned IDC_GRID = 1700;
    static constexpr unsigned IDC_FILTER = 3615;
    static constexpr unsigned IDC_GROUP_DEVICES = 3616;
    static constexpr unsigned IDC_GROUP_INPUTS = 3617;
    static constexpr unsigned IDC_SIZE = 3618;
    static constexpr unsigned kFilterTimer = 1025;
    static constexpr unsigned kFilterPeriodMs = 1000;
    static constexpr int kProfileKind = 11;

    explicit CViewVars(CDocVars &document, QWidget *parent = nullptr);
    ~CViewVars() override;

    // Once the view is in its frame: slider, grid in the hidden static's place with its three
    // columns, both groupings on, the caption from the document's title, the first refresh and
    // the filter timer; the view becomes the current one.
    void OnInitialUpdate();
    // The grid's values again (nothing before OnInitialUpdate).
    void OnUpdate();
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    // The filter timer: the edit's text, upper-cased and trimmed, goes to the grid when it
    // differs from the one applied last.
    void on_timer(unsigned id) override;

    // 3616: off also turns 3617 off; 3617 is enabled exactly while 3616 is on.
    void OnGroupDevices();
    void OnGroupInputs();
    // The slider's position p: the grid's zoom p/100 (0 is not applied).
    void OnSizeChanged(int position);

    CGridVarsCtrl *Grid() const { return grid_; }
    const QString &AppliedFilter() const { return filter_; }
    bool Initialised() const { return initialised_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnSaveViewState(intptr_t record);
    void Layout();

    CDocVars &document_;
    std::unique_ptr<Ui::CViewVars> form_;
    CGridVarsCtrl *grid_ = nullptr;
    QString filter_;
    bool initialised_ = false;
};

// The factories of the templates of both views: the documents CDocVar and CDocVars, the views,
// a CChildFrame in the logged-data windows' MDI area, then the view's OnInitialUpdate.
void SiteSetVarTemplates(vqxw::doc_template_registry &templates);

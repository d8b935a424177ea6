// The options sheet "Opcje" (CDialogOptions) and its four pages: the user options of
// "vqxc.cfg" (sections "options", "options/format", "options/graph", "options/units").
//
// The pages only hold values: plain int fields in the client configuration's own terms
// (characters for the separators, unit codes, colours as 0x00BBGGRR). What the radios show is
// worked out when a page opens and turned back into those values once every page's checks
// passed at OK. The options command copies the configuration into the fields and back
// (OptionsSheetLoad, OptionsSheetStore, OptionsSheetRun); the application saves the file
// (CApp::OpenOptions).
//
// The range checks are the data exchange's integer checks: a value outside refuses the
// change of page, or the OK, with the exchange's range box; the sheet stays open on the page
// of the refused field.
//
// Forms: the sheet's frame (ui/property_sheet.ui), options_graph.ui (page 106), options_formats.ui
// (107), options_units.ui (495), options_general.ui (292); controls by id as the forms name
// them. Everything here runs on the user-interface thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "controls/wnd_attr.h"
#include "ui/property_sheet.h"

class CClientConfig;
class QRadioButton;

namespace Ui {
class CDialogOptionsGraph;
class CDialogOptionsFormats;
class CDialogOptionsUnits;
class CDialogOptionsGeneral;
} // namespace Ui

// One page of the sheet: its controls and their exchange, on the sheet's page base.
class COptionsPage : public vqxw::property_page {
    Q_OBJECT
  public:
    COptionsPage(unsigned template_id, QWidget *parent);

  protected:
    // When the page is made (the sheet makes every page as it opens): what the controls show
    // is worked out from the fields (the radio groups' picks from their codes), then loaded.
    void OnInitDialog() override;
    // At OK, once every page's checks passed: the fields from what the page holds (the radio
    // groups' codes from their picks).
    bool OnApply() override;
    // The exchange of the page's controls; the radio groups' by default.
    void DoDataExchange(vqxw::data_exchange &dx) override;
    // A 0/1 field through a check box.
    static void CheckInt(vqxw::data_exchange &dx, QAbstractButton *button, int32_t &value);
    // The index of the checked radio of a group (first = 0); loading an index outside checks
    // none, saving with none checked keeps the index.
    void Radio(vqxw::data_exchange &dx, const std::vector<unsigned> &ids, int &index);
    // A group of radios editing field: radio n stands for codes[n]; a code the table lacks
    // opens as radio 0.
    void AddRadioGroup(std::vector<unsigned> ids, std::vector<int> codes, int32_t *field);
    // The page's four group titles in bold.
    static void BoldTitles(CWndAttr (&attrs)[4], std::initializer_list<QWidget *> titles);

  private:
    struct radio_group {
        std::vector<unsigned> ids;
        std::vector<int> codes;
        int32_t *field;
        int index;
    };
    std::vector<radio_group> radio_groups_;
};

class CDialogOptionsGraph : public COptionsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 106;
    static constexpr unsigned IDC_MARGIN = 1097, IDC_LEGEND = 1100, IDC_MINMAX = 1114,
                              IDC_GRID_X = 1103, IDC_GRID_Y = 1113, IDC_POINT_INTERVAL = 2129,
                              IDC_LINE_WIDTH = 2130, IDC_WHITE_ON_BLACK = 1106,
                              IDC_BLACK_ON_WHITE = 1107, IDC_CUSTOM = 1108, IDC_BK_COLOR = 1101,
                              IDC_FG_COLOR = 1102;
    static constexpr uint32_t kWhite = 16777215, kBlack = 0;

    explicit CDialogOptionsGraph(QWidget *parent = nullptr);
    ~CDialogOptionsGraph() override;

    int32_t m_autoRangeMargin = 0;
    int32_t m_legend = 0;
    int32_t m_minMax = 0;
    int32_t m_gridX = 0;
    int32_t m_gridY = 0;
    int32_t m_drawPointInterval = 0;
    int32_t m_lineWidth = 1;
    int32_t m_bkColor = 0;
    int32_t m_fgColor = 0;
    // 0 white on black, 1 black on white, 2 the buttons' colours.
    int m_colorScheme = 2;

  protected:
    void OnInitDialog() override;
    bool OnApply() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;

  private:
    void OnSchemeClicked();

    std::unique_ptr<Ui::CDialogOptionsGraph> form_;
    CWndAttr m_title[4];
    uint32_t m_bkButton = 0; // the buttons' colours
    uint32_t m_fgButton = 0;
};

class CDialogOptionsFormats : public COptionsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 107;

    explicit CDialogOptionsFormats(QWidget *parent = nullptr);
    ~CDialogOptionsFormats() override;

    int32_t m_decSeparator = 0;  // 0 (the system's), '.' or ','
    int32_t m_listSeparator = 0; // 0 (the system's), ';', tab or ','
    int32_t m_dateFormat = 0;
    int32_t m_timeFormat = 0;

  private:
    std::unique_ptr<Ui::CDialogOptionsFormats> form_;
    CWndAttr m_title[4];
};

class CDialogOptionsUnits : public COptionsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 495;

    explicit CDialogOptionsUnits(QWidget *parent = nullptr);
    ~CDialogOptionsUnits() override;

    // Unit codes; 0 the device's own unit.
    int32_t m_tempUnit = 0;
    int32_t m_pressUnit = 0;
    int32_t m_distUnit = 0;
    int32_t m_speedUnit = 0;

  private:
    std::unique_ptr<Ui::CDialogOptionsUnits> form_;
    CWndAttr m_title[4];
};

class CDialogOptionsGeneral : public COptionsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 292;
    static constexpr unsigned IDC_INTERVAL = 2741;

    explicit CDialogOptionsGeneral(QWidget *parent = nullptr);
    ~CDialogOptionsGeneral() override;

    int32_t m_profileViewInterval = 1; // seconds, 1..60
    int32_t m_profileViewStart = 0;
    int32_t m_showModeStart = 0;
    int32_t m_clientLog = 0;
    int32_t m_zt681Opt2 = 0;
    int32_t m_systemReportShow = 0;
    int32_t m_showSignature = 0;
    int32_t m_showVersion = 0;

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;

  private:
    std::unique_ptr<Ui::CDialogOptionsGeneral> form_;
};

// The sheet, captioned "Opcje" (string 1490); its pages are tabs in this order, all made as
// it opens.
class CDialogOptions : public vqxw::property_sheet {
    Q_OBJECT
  public:
    // A sheet has no form id of its own: it goes by its caption's string.
    static constexpr unsigned IDD = 1490;
    enum { PAGE_GRAPH, PAGE_FORMATS, PAGE_UNITS, PAGE_GENERAL, PAGE_COUNT };

    explicit CDialogOptions(QWidget *parent = nullptr);
    ~CDialogOptions() override;

    // The page the sheet opens on (an index outside: the first), the page shown and the
    // change of page (refused, false, while the page shown fails its checks) are the sheet's:
    // SetStartPage, GetActiveIndex, SetActivePage.
    COptionsPage *Page(int page) const;

    CDialogOptionsGraph *m_pageGraph;
    CDialogOptionsFormats *m_pageFormats;
    CDialogOptionsUnits *m_pageUnits;
    CDialogOptionsGeneral *m_pageGeneral;

  protected:
    void OnInitDialog() override;
};

// The options command's copies between the client configuration and the sheet's fields: the
// separators through the configuration's setters (0: the user locale's), the units through
// theirs, the rest directly.
void OptionsSheetLoad(CDialogOptions &sheet, const CClientConfig &config);
void OptionsSheetStore(const CDialogOptions &sheet, CClientConfig &config);
// Fills a sheet from config, runs it on page and on OK copies its values back: true when
// the user confirmed. Nothing is saved; Cancel leaves config as it was.
bool OptionsSheetRun(CClientConfig &config, int page, QWidget *parent);

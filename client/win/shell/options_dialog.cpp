/*
 * Shows the client's options on a sheet of four pages and copies them back to the configuration
 * when the user confirms. OptionsSheetRun drives it: OptionsSheetLoad fills the page members from
 * CClientConfig, the pages move them to their controls and back through DoDataExchange, and
 * OptionsSheetStore writes them to the configuration after IDOK. COptionsPage supplies what the
 * pages share, above all radio groups that translate between a button's position and a stored
 * code. The members are thus a working copy, and a cancelled sheet leaves the configuration as it
 * was.
 */
#include "shell/options_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "controls/color_controls.h"
#include "controls/client_config.h"
#include "ui/message_box.h"
#include "shell/shell_string_ids.h"
#include "ui/strings.h"
#include "ui_options_formats.h"
#include "ui_options_general.h"
#include "ui_options_graph.h"
#include "ui_options_units.h"

// ---- Page base ------------------------------------------------------------------------------

COptionsPage::COptionsPage(unsigned template_id, QWidget *parent)
    : vqxw::property_page(template_id, parent) {}

// attrs has four places, one for each title; further titles are ignored instead of written past
// the end.
void COptionsPage::BoldTitles(CWndAttr (&attrs)[4], std::initializer_list<QWidget *> titles) {
    int i = 0;
    for (QWidget *title : titles) {
        if (i == 4) break;
        attrs[i].AttachControl(title);
        attrs[i++].SetBold(true);
    }
}

// ids and codes run in parallel: the button at position i stands for codes[i]. The page keeps the
// field pointer and uses it in OnInitDialog and OnApply, so the field must live as long as the
// page; the pages here pass their own members. Groups have to be added before OnInitDialog, which
// the constructors do.
void COptionsPage::AddRadioGroup(std::vector<unsigned> ids, std::vector<int> codes, int32_t *field) {
    radio_groups_.push_back({std::move(ids), std::move(codes), field, 0});
}

// Turns each stored code into a button position before UpdateData(false) shows it. A code that is
// not in the list selects the first button, and a later OnApply then stores that button's code in
// its place.
void COptionsPage::OnInitDialog() {
    for (radio_group &g : radio_groups_) {
        auto found = std::find(g.codes.begin(), g.codes.end(), *g.field);
        g.index = found != g.codes.end() ? static_cast<int>(found - g.codes.begin()) : 0;
    }
    UpdateData(false);
}

// The reverse of OnInitDialog: position to code. It uses the positions last saved by
// DoDataExchange, so the controls must have been read before. In the distance group position 2,
// button 2301, gives code 19.
bool COptionsPage::OnApply() {
    for (const radio_group &g : radio_groups_)
        if (g.index >= 0 && g.index < static_cast<int>(g.codes.size()))
            *g.field = g.codes[static_cast<size_t>(g.index)];
    return vqxw::property_page::OnApply();
}

void COptionsPage::DoDataExchange(vqxw::data_exchange &dx) {
    for (radio_group &g : radio_groups_) Radio(dx, g.ids, g.index);
}

// Any value but 0 shows as checked. Saving writes back 1 or 0 only, so a stored 5 returns as 1 if
// the box stays checked. The value is left alone when the exchange fails or only fills the
// controls.
void COptionsPage::CheckInt(vqxw::data_exchange &dx, QAbstractButton *button, int32_t &value) {
    bool on = value != 0;
    if (dx.check(button, on) && dx.saving()) value = on ? 1 : 0;
}

// Exchanges one group by position. Nothing happens once an earlier field of the same exchange has
// failed.
void COptionsPage::Radio(vqxw::data_exchange &dx, const std::vector<unsigned> &ids, int &index) {
    if (dx.failed()) return;
    std::vector<QRadioButton *> radios;
    // A button that is not found stays in the list as null, so that the later ones keep the
    // positions that match ids and codes. Both loops below skip such entries.
    for (unsigned id : ids)
        radios.push_back(findChild<QRadioButton *>(vqxw::dialog::ControlName(id)));
    if (!dx.saving()) {
        for (size_t i = 0; i < radios.size(); i++) {
            if (radios[i] == nullptr) continue;
            // A checked auto-exclusive radio cannot be unchecked: exclusivity waits meanwhile.
            radios[i]->setAutoExclusive(false);
            radios[i]->setChecked(static_cast<int>(i) == index);
            radios[i]->setAutoExclusive(true);
        }
        return;
    }
    // If no button is checked, index keeps its former value.
    for (size_t i = 0; i < radios.size(); i++)
        if (radios[i] != nullptr && radios[i]->isChecked()) index = static_cast<int>(i);
}

// ---- Graph page -----------------------------------------------------------------------------

CDialogOptionsGraph::CDialogOptionsGraph(QWidget *parent)
    : COptionsPage(IDD, parent), form_(new Ui::CDialogOptionsGraph) {
    form_->setupUi(this);
    BoldTitles(m_title, {form_->id1109, form_->id1110, form_->id1111, form_->id1112});
    // clicked comes from the user's clicks and not from setChecked, so filling the radios in
    // OnInitDialog does not run OnSchemeClicked.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{form_->id1106, form_->id1107, form_->id1108})
        connect(b, &QAbstractButton::clicked, this, [this] { OnSchemeClicked(); });
}

CDialogOptionsGraph::~CDialogOptionsGraph() = default;

// The scheme itself is not stored but recognised from the two colours: white on black is 0, black
// on white is 1, any other pair is 2. A custom scheme set to plain white on black therefore comes
// back as scheme 0 the next time.
void CDialogOptionsGraph::OnInitDialog() {
    if (static_cast<uint32_t>(m_fgColor) == kWhite && static_cast<uint32_t>(m_bkColor) == kBlack)
        m_colorScheme = 0;
    else if (static_cast<uint32_t>(m_fgColor) == kBlack && static_cast<uint32_t>(m_bkColor) == kWhite)
        m_colorScheme = 1;
    else
        m_colorScheme = 2;
    // The colour buttons take the current colours whatever the scheme, so a user who changes to
    // custom starts from the colours in use. This has to precede UpdateData(false), which shows
    // them.
    m_bkButton = static_cast<uint32_t>(m_bkColor);
    m_fgButton = static_cast<uint32_t>(m_fgColor);
    UpdateData(false);
    // The colour buttons start enabled; a click on a scheme decides from then on.
    form_->id1101->setEnabled(true);
    form_->id1102->setEnabled(true);
}

// Only the custom scheme leaves the colours to the user. The buttons keep their colours while
// disabled, so going back to custom brings them back.
void CDialogOptionsGraph::OnSchemeClicked() {
    const bool custom = form_->id1108->isChecked();
    form_->id1101->setEnabled(custom);
    form_->id1102->setEnabled(custom);
}

void CDialogOptionsGraph::DoDataExchange(vqxw::data_exchange &dx) {
    // The two numbers are the limits of the entry: 0 to 1000 here, 0 to 10000 for the point
    // interval and 1 to 16 for the line width.
    dx.text(form_->id1097, m_autoRangeMargin, 0, 1000);
    CheckInt(dx, form_->id1100, m_legend);
    CheckInt(dx, form_->id1114, m_minMax);
    CheckInt(dx, form_->id1103, m_gridX);
    CheckInt(dx, form_->id1113, m_gridY);
    dx.text(form_->id2129, m_drawPointInterval, 0, 10000);
    dx.text(form_->id2130, m_lineWidth, 1, 16);
    // The order of the ids defines the scheme numbers 0, 1 and 2 that OnInitDialog sets and
    // OnApply switches on; change them together.
    Radio(dx, {IDC_WHITE_ON_BLACK, IDC_BLACK_ON_WHITE, IDC_CUSTOM}, m_colorScheme);
    // Radio leaves the exchange untouched after a failure, and this return does the same for the
    // colour buttons.
    if (dx.failed()) return;
    DDX_ColorButton(dx, form_->id1101, m_bkButton);
    DDX_ColorButton(dx, form_->id1102, m_fgButton);
}

// Turns the scheme back into the two colours that OptionsSheetStore copies. The colour buttons
// count only for the custom scheme; the other two ignore what they hold. The page registers no
// radio groups, so it goes straight to the property page's OnApply.
bool CDialogOptionsGraph::OnApply() {
    switch (m_colorScheme) {
    case 0:
        m_fgColor = static_cast<int32_t>(kWhite);
        m_bkColor = static_cast<int32_t>(kBlack);
        break;
    case 1:
        m_fgColor = static_cast<int32_t>(kBlack);
        m_bkColor = static_cast<int32_t>(kWhite);
        break;
    default:
        m_fgColor = static_cast<int32_t>(m_fgButton);
        m_bkColor = static_cast<int32_t>(m_bkButton);
        break;
    }
    return vqxw::property_page::OnApply();
}

// ---- Formats page ---------------------------------------------------------------------------

CDialogOptionsFormats::CDialogOptionsFormats(QWidget *parent)
    : COptionsPage(IDD, parent), form_(new Ui::CDialogOptionsFormats) {
    form_->setupUi(this);
    BoldTitles(m_title, {form_->id1123, form_->id1127, form_->id1131, form_->id1134});
    // The separator codes are the characters themselves, held as integers: the third button stores
    // 44, the comma. The first button stores 0.
    AddRadioGroup({1120, 1121, 1122}, {0, '.', ','}, &m_decSeparator);
    AddRadioGroup({1124, 1125, 1126, 1130}, {0, ';', '\t', ','}, &m_listSeparator);
    AddRadioGroup({1128, 1129, 1135}, {0, 1, 2}, &m_dateFormat);
    AddRadioGroup({1132, 1133}, {0, 1}, &m_timeFormat);
}

CDialogOptionsFormats::~CDialogOptionsFormats() = default;

// ---- Units page -----------------------------------------------------------------------------

CDialogOptionsUnits::CDialogOptionsUnits(QWidget *parent)
    : COptionsPage(IDD, parent), form_(new Ui::CDialogOptionsUnits) {
    form_->setupUi(this);
    BoldTitles(m_title, {form_->id2281, form_->id2283, form_->id2297, form_->id2306});
    AddRadioGroup({2278, 2279, 2280, 2282}, {0, 1, 2, 3}, &m_tempUnit);
    // After the first button the code is the position plus 4: button 2287 at position 3 stores 7.
    // Both lists have 13 entries and must grow together.
    AddRadioGroup({2284, 2285, 2286, 2287, 2288, 2289, 2290, 2291, 2292, 2293, 2294, 2295, 2296},
                  {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, &m_pressUnit);
    // Buttons 2301 and 2300 stand out of numeric order on purpose of pairing: 2301 goes with 19
    // and 2300 with 17. Sorting the ids alone would swap these two units.
    AddRadioGroup({2298, 2299, 2301, 2300}, {0, 18, 19, 17}, &m_distUnit);
    AddRadioGroup({2307, 2308, 2309}, {0, 24, 34}, &m_speedUnit);
}

CDialogOptionsUnits::~CDialogOptionsUnits() = default;

// ---- General page ---------------------------------------------------------------------------

CDialogOptionsGeneral::CDialogOptionsGeneral(QWidget *parent)
    : COptionsPage(IDD, parent), form_(new Ui::CDialogOptionsGeneral) {
    form_->setupUi(this);
}

CDialogOptionsGeneral::~CDialogOptionsGeneral() = default;

// The interval accepts 1 to 60; the others are check boxes kept as 0 or 1. This page has no radio
// groups, so the base version is not called, while the inherited OnInitDialog still fills the
// controls through UpdateData(false).
void CDialogOptionsGeneral::DoDataExchange(vqxw::data_exchange &dx) {
    dx.text(form_->id2741, m_profileViewInterval, 1, 60);
    CheckInt(dx, form_->id1903, m_profileViewStart);
    CheckInt(dx, form_->id1906, m_showModeStart);
    CheckInt(dx, form_->id1901, m_clientLog);
    CheckInt(dx, form_->id1902, m_zt681Opt2);
    CheckInt(dx, form_->id1904, m_systemReportShow);
    CheckInt(dx, form_->id1905, m_showSignature);
    CheckInt(dx, form_->id1907, m_showVersion);
}

// ---- The sheet ------------------------------------------------------------------------------

CDialogOptions::CDialogOptions(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_OPTIONS_CAPTION), parent) {
    m_pageGraph = new CDialogOptionsGraph;
    m_pageFormats = new CDialogOptionsFormats;
    m_pageUnits = new CDialogOptionsUnits;
    m_pageGeneral = new CDialogOptionsGeneral;
    // Page reads the four members, so all of them must be set before this loop. Adding them by
    // PAGE_ number makes a page's place in the sheet equal to its constant.
    for (int i = 0; i < PAGE_COUNT; i++) AddPage(Page(i));
}

CDialogOptions::~CDialogOptions() = default;

// Gives null for a number outside the PAGE_ constants.
COptionsPage *CDialogOptions::Page(int page) const {
    switch (page) {
    case PAGE_GRAPH:
        return m_pageGraph;
    case PAGE_FORMATS:
        return m_pageFormats;
    case PAGE_UNITS:
        return m_pageUnits;
    case PAGE_GENERAL:
        return m_pageGeneral;
    default:
        return nullptr;
    }
}

void CDialogOptions::OnInitDialog() {
    // The start page first, then the others: OK checks every page, shown or not.
    vqxw::property_sheet::OnInitDialog();
    for (int i = 0; i < PAGE_COUNT; i++) MakePage(i);
}

// ---- The options command's copies ------------------------------------------------------------

void OptionsSheetLoad(CDialogOptions &sheet, const CClientConfig &c) {
    // These copies must be made before the sheet runs, because the pages derive their button
    // positions and colour scheme from them in OnInitDialog.
    CDialogOptionsGraph &g = *sheet.m_pageGraph;
    g.m_autoRangeMargin = c.m_autoRangeMargin;
    g.m_legend = c.m_graphLegend;
    g.m_minMax = c.m_graphMinMax;
    g.m_gridX = c.m_graphGridX;
    g.m_gridY = c.m_graphGridY;
    g.m_drawPointInterval = c.m_drawPointInterval;
    g.m_lineWidth = c.m_graphLineWidth;
    g.m_bkColor = c.m_graphBkColor;
    g.m_fgColor = c.m_graphFgColor;

    CDialogOptionsFormats &f = *sheet.m_pageFormats;
    // Going through unsigned char gives 0 to 255 even where char is signed, so the value can be
    // compared with the codes of the radio group: a comma arrives as 44 and selects position 2.
    f.m_decSeparator = static_cast<unsigned char>(c.m_decSeparatorOption);
    f.m_listSeparator = static_cast<unsigned char>(c.m_listSeparatorOption);
    f.m_dateFormat = c.m_dateFormat;
    f.m_timeFormat = c.m_timeFormat;

    CDialogOptionsUnits &u = *sheet.m_pageUnits;
    u.m_tempUnit = c.GetTempUnit();
    u.m_pressUnit = c.GetPressUnit();
    u.m_distUnit = c.GetDistUnit();
    u.m_speedUnit = c.GetSpeedUnit();

    CDialogOptionsGeneral &n = *sheet.m_pageGeneral;
    n.m_profileViewInterval = c.m_profileViewInterval;
    n.m_profileViewStart = c.m_profileViewStart;
    n.m_showModeStart = c.m_showModeStart;
    n.m_clientLog = c.m_clientLog;
    n.m_zt681Opt2 = c.m_zt681Opt2;
    n.m_systemReportShow = c.m_systemReportShow;
    n.m_showSignature = c.m_showSignature;
    n.m_showVersion = c.m_showVersion;
}

// The mirror of OptionsSheetLoad. It writes back every option, changed or not, so a new option
// needs a line in both functions; with the load line missing, the page's initial value would
// overwrite the configuration.
void OptionsSheetStore(const CDialogOptions &sheet, CClientConfig &c) {
    const CDialogOptionsGraph &g = *sheet.m_pageGraph;
    c.m_autoRangeMargin = g.m_autoRangeMargin;
    c.m_graphLegend = g.m_legend;
    c.m_graphMinMax = g.m_minMax;
    c.m_graphGridX = g.m_gridX;
    c.m_graphGridY = g.m_gridY;
    c.m_drawPointInterval = g.m_drawPointInterval;
    c.m_graphLineWidth = g.m_lineWidth;
    c.m_graphBkColor = g.m_bkColor;
    c.m_graphFgColor = g.m_fgColor;

    const CDialogOptionsFormats &f = *sheet.m_pageFormats;
    // The separators and the units go back through setters, while the other options are assigned
    // directly. The cast returns the integer code to the character it came from.
    c.SetDecimalSeparator(static_cast<char>(f.m_decSeparator));
    c.SetListSeparator(static_cast<char>(f.m_listSeparator));
    c.m_dateFormat = f.m_dateFormat;
    c.m_timeFormat = f.m_timeFormat;

    const CDialogOptionsUnits &u = *sheet.m_pageUnits;
    c.SetTempUnit(u.m_tempUnit);
    c.SetPressUnit(u.m_pressUnit);
    c.SetDistUnit(u.m_distUnit);
    c.SetSpeedUnit(u.m_speedUnit);

    const CDialogOptionsGeneral &n = *sheet.m_pageGeneral;
    c.m_profileViewInterval = n.m_profileViewInterval;
    c.m_profileViewStart = n.m_profileViewStart;
    c.m_showModeStart = n.m_showModeStart;
    c.m_clientLog = n.m_clientLog;
    c.m_zt681Opt2 = n.m_zt681Opt2;
    c.m_systemReportShow = n.m_systemReportShow;
    c.m_showSignature = n.m_showSignature;
    c.m_showVersion = n.m_showVersion;
}

// page is one of the PAGE_ constants and selects the page shown first. Returns true only after
// IDOK, when config has taken the new values; on any other result config is not touched.
bool OptionsSheetRun(CClientConfig &config, int page, QWidget *parent) {
    CDialogOptions sheet(parent);
    OptionsSheetLoad(sheet, config);
    sheet.SetStartPage(page);
    if (sheet.DoModal() != vqxw::IDOK) return false;
    OptionsSheetStore(sheet, config);
    return true;
}

#include "moc_options_dialog.cpp"

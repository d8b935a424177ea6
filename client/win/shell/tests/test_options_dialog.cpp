// The options sheet: what the user confirms reaches "vqxc.cfg", refused values keep the sheet
// open and write nothing, the colour schemes and the radios' codes both ways, the refused page
// change, and the application's options command saving only on OK.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QRadioButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/color_controls.h"
#include "shell/app.h"
#include "controls/client_config.h"
#include "shell/options_dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

using run = vqxw::dialog_script::run;

// Binary mode keeps line ends as they are on disk, so two results can be compared byte for byte. A
// file that cannot be opened gives an empty string, not an error.
std::string opts_read(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Fixed answers in place of the machine's locale: ',' for the list separator (true) and '.' for
// the decimal one (false), so the expected values hold on every machine.
char opts_dot_locale(bool list) {
    return list ? ',' : '.';
}

// A configuration file in a scratch folder, written from a tree that holds the given keys.
class OptionsSheetTest : public ::testing::Test {
  protected:
    // The source is set through a static call and so outlives the test's own objects. TearDown has
    // to clear it, or later tests would get these separators too.
    void SetUp() override { CClientConfig::SetLocaleSeparatorSource(opts_dot_locale); }
    void TearDown() override { CClientConfig::SetLocaleSeparatorSource(nullptr); }

    fs::path file() const { return dir.path() / "vqxc.cfg"; }

    // Builds the starting file in two passes: the tree with the test's keys is written as text,
    // then a CClientConfig loads and saves it. It returns void because the ASSERT macros inside
    // need that.
    void write_file(const std::function<void(CConfigTree &)> &fill) {
        CConfigTree tree;
        tree.SetString("site/1", "name", "Stacja", false); // a section the sheet never touches
        fill(tree);
        char *text = nullptr;
        // The text comes back through the pointer and belongs to this function, which releases it
        // with free() once the stream has written it.
        ASSERT_EQ(cfg_to_text(tree.Tree(), &text), 0);
        std::ofstream(file(), std::ios::binary) << text;
        free(text);
        // As the client writes it: converted to the current layout, every option present.
        CClientConfig written;
        // Without this load and save, a later Save could change the file merely by completing it,
        // and the byte comparisons with an earlier read would fail for the wrong reason.
        ASSERT_EQ(written.Load(file().c_str(), true), 0);
        ASSERT_EQ(written.Save(true), 0);
    }
    // The file as a client configuration reads it.
    int stored(const vqxw::int_setting &key) {
        // Parses the file afresh into its own tree, so the checks see what is on disk and not what
        // a CClientConfig still holds in memory.
        CConfigTree tree;
        EXPECT_EQ(cfg_parse_text(tree.Tree(), opts_read(file()).c_str()), 0);
        return tree.Get(key);
    }

    vqx_test::temp_dir dir{"options-sheet-"};
    // Stands for the whole test. Where a test makes a script of its own inside, that one gets the
    // boxes shown during its life and this one stays empty.
    vqxw::message_box_script boxes;
};

TEST_F(OptionsSheetTest, ConfirmedValuesAreWrittenToTheFile) {
    write_file([](CConfigTree &) {});
    CClientConfig config;
    ASSERT_EQ(config.Load(file().c_str(), true), 0);

    // The script must exist before OptionsSheetRun, which answers the sheet from it during the
    // call. The steps name controls by number on all the pages, with no page change between them.
    vqxw::dialog_script script{run()
                                   .fill(1097, "120")
                                   .check(1100, false)
                                   .check(1114, false)
                                   .check(1103, false)
                                   .check(1113, false)
                                   .fill(2129, "30")
                                   .fill(2130, "5")
                                   .check(1121, true)
                                   .check(1126, true)
                                   .check(1129, true)
                                   .check(1133, true)
                                   .check(2282, true)
                                   .check(2289, true)
                                   .check(2300, true)
                                   .check(2309, true)
                                   .fill(2741, "60")
                                   .check(1903, true)
                                   .check(1906, true)
                                   .check(1901, true)
                                   .check(1902, true)
                                   .check(1904, false)
                                   .check(1905, false)
                                   .check(1907, false)
                                   .press(vqxw::IDOK)};
    // A true result means the values have reached config. The file is written by the separate Save
    // below.
    ASSERT_TRUE(OptionsSheetRun(config, 0, nullptr));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].dialog, "CDialogOptions");
    EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
    EXPECT_EQ(script.dialogs()[0].refused, 0);
    ASSERT_EQ(config.Save(false), 0);
    // The locale of these tests gives '.' and ',', so the tab can only come from radio 1126. The
    // '.' would look the same with the system's choice; the stored code below tells them apart,
    // '.' against 0.
    EXPECT_EQ(config.GetDecimalSeparator(), '.');
    EXPECT_EQ(config.GetListSeparator(), '\t');

    namespace k = client_cfg;
    // The file holds codes, not radio numbers: 2282 is stored as 3, 2289 as 9, 2300 as 17 and 2309
    // as 34. No step touches the two colours, so their rows check that OK leaves white on black as
    // it was.
    const struct {
        const vqxw::int_setting &key;
        int value;
    } expected[] = {
        {k::kAutoRangeMargin, 120}, {k::kGraphLegend, 0},      {k::kGraphMinMax, 0},
        {k::kGraphGridX, 0},        {k::kGraphGridY, 0},       {k::kDrawPointInterval, 30},
        {k::kGraphLineWidth, 5},    {k::kGraphFgColor, 16777215}, {k::kGraphBkColor, 0},
        {k::kDecSeparator, '.'},    {k::kListSeparator, '\t'}, {k::kDateFormat, 1},
        {k::kTimeFormat, 1},        {k::kTempUnit, 3},         {k::kPressUnit, 9},
        {k::kDistUnit, 17},         {k::kSpeedUnit, 34},       {k::kProfileViewInterval, 60},
        {k::kProfileViewStart, 1},  {k::kShowModeStart, 1},    {k::kClientLog, 1},
        {k::kZt681Opt2, 1},         {k::kSystemReportShow, 0}, {k::kShowSignature, 0},
        {k::kShowVersion, 0},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(std::string(e.key.section) + "/" + e.key.key);
        EXPECT_EQ(stored(e.key), e.value);
    }
    // The save must carry over sections the sheet knows nothing about, not replace the file with
    // the options alone.
    EXPECT_NE(opts_read(file()).find("Stacja"), std::string::npos);
}

TEST_F(OptionsSheetTest, RefusedValuesKeepTheSheetOpenAndWriteNothing) {
    write_file([](CConfigTree &) {});
    const std::string before = opts_read(file());
    // Each text lies one step outside its range, such as 61 for 1 to 60 or -1 for 0 to 1000. The
    // limits are listed because the message has to name them.
    const struct {
        unsigned control;
        const char *text;
        int min, max;
        int page; // where the refused field is
    } cases[] = {
        {2741, "0", 1, 60, CDialogOptions::PAGE_GENERAL},
        {2741, "61", 1, 60, CDialogOptions::PAGE_GENERAL},
        {2129, "10001", 0, 10000, CDialogOptions::PAGE_GRAPH},
        {2130, "0", 1, 16, CDialogOptions::PAGE_GRAPH},
        {2130, "17", 1, 16, CDialogOptions::PAGE_GRAPH},
        {1097, "1001", 0, 1000, CDialogOptions::PAGE_GRAPH},
        {1097, "-1", 0, 1000, CDialogOptions::PAGE_GRAPH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " = " + c.text);
        // A new object for each case, loaded from the file that must still be unchanged, so no
        // case starts from another's edits.
        CClientConfig config;
        ASSERT_EQ(config.Load(file().c_str(), true), 0);
        vqxw::message_box_script seen;
        // No page has the index -1, so the comparison below fails if the look step did not run.
        int page_after = -1;
        // The refused OK leaves the sheet open, so the script goes on: it reads the page in front,
        // then cancels to end the run. The sheet starts on page 0, so the 2741 cases also need the
        // refusal to bring another page forward.
        vqxw::dialog_script script{run()
                                       .check(1907, false) // a change elsewhere is lost too
                                       .fill(c.control, c.text)
                                       .press(vqxw::IDOK)
                                       .look([&](vqxw::dialog &d) {
                                           page_after = static_cast<CDialogOptions &>(d).GetActiveIndex();
                                       })
                                       .press(vqxw::IDCANCEL)};
        EXPECT_FALSE(OptionsSheetRun(config, 0, nullptr));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        EXPECT_EQ(page_after, c.page);
        const auto shown = seen.boxes();
        ASSERT_EQ(shown.size(), 1u);
        // Built from the same string resource as the message, so a change of wording does not
        // break the test but wrong limits do.
        EXPECT_EQ(shown[0].text, vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, QString::number(c.min),
                                                     QString::number(c.max)));
        // Control 1907 was unchecked before the refusal; had any of the sheet been applied, this
        // would be 0.
        EXPECT_EQ(config.m_showVersion, 1);
        // Saving after the cancel must succeed and still leave the same bytes, which shows that
        // config took over nothing to write.
        EXPECT_EQ(config.Save(false), 0);
        EXPECT_EQ(opts_read(file()), before);
    }
    // The limits themselves pass.
    CClientConfig config;
    ASSERT_EQ(config.Load(file().c_str(), true), 0);
    // Two runs, used in order by the two OptionsSheetRun calls below. Between them they give each
    // field both ends of its range, for example 16 and then 1 for control 2130.
    vqxw::dialog_script script{
        run().fill(2741, "60").fill(2129, "10000").fill(2130, "16").fill(1097, "0").press(vqxw::IDOK),
        run().fill(2741, "1").fill(2129, "0").fill(2130, "1").fill(1097, "1000").press(vqxw::IDOK)};
    EXPECT_TRUE(OptionsSheetRun(config, 0, nullptr));
    EXPECT_EQ(config.m_profileViewInterval, 60);
    EXPECT_EQ(config.m_drawPointInterval, 10000);
    // Starts from the config the first run left, so 1 and 1000 here must replace the 60 and 0
    // confirmed before.
    EXPECT_TRUE(OptionsSheetRun(config, 0, nullptr));
    EXPECT_EQ(config.m_profileViewInterval, 1);
    EXPECT_EQ(config.m_autoRangeMargin, 1000);
    // The refusals of the loop went to its own scripts, so a box here could only come from a limit
    // that was wrongly refused.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(OptionsSheetTest, PagesInOrderWithTheirGroupTitlesInBold) {
    CDialogOptions sheet;
    // Listed in tab order, in step with the captions. Both arrays need an entry for each page,
    // since the loop indexes them up to PAGE_COUNT.
    const unsigned pages[] = {106, 107, 495, 292};
    const char *captions[] = {"Wykres", "Formaty", "Jednostki", "Ogólne"};
    for (int i = 0; i < CDialogOptions::PAGE_COUNT; i++) {
        EXPECT_EQ(sheet.Page(i)->TemplateId(), pages[i]);
        EXPECT_EQ(sheet.Page(i)->windowTitle(), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Opcje"));
    for (unsigned id : {1109u, 1110u, 1111u, 1112u, 1123u, 1127u, 1131u, 1134u, 2281u, 2283u, 2297u, 2306u}) {
        SCOPED_TRACE(id);
        QWidget *title = sheet.Control<QWidget>(id);
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->font().bold());
    }
    // The counter-check: an ordinary control keeps its plain font, so a sheet set in bold
    // throughout would not pass.
    EXPECT_FALSE(sheet.Control<QWidget>(1100)->font().bold());
}

TEST_F(OptionsSheetTest, RefusedValueKeepsItsPageInFront) {
    write_file([](CConfigTree &) {});
    CClientConfig config;
    ASSERT_EQ(config.Load(file().c_str(), true), 0);
    bool left_refused = false, left_later = false;
    int start = -1;
    // With "0" in the field the change to page 0 is refused and a box is shown. With "10" the
    // change to page 1 goes through and OK closes the sheet, which leaves exactly one box.
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &d) { start = static_cast<CDialogOptions &>(d).GetActiveIndex(); })
                                   .fill(2741, "0")
                                   .look([&](vqxw::dialog &d) {
                                       left_refused = static_cast<CDialogOptions &>(d).SetActivePage(0);
                                   })
                                   .fill(2741, "10")
                                   .look([&](vqxw::dialog &d) {
                                       left_later = static_cast<CDialogOptions &>(d).SetActivePage(1);
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(OptionsSheetRun(config, CDialogOptions::PAGE_GENERAL, nullptr));
    EXPECT_EQ(start, CDialogOptions::PAGE_GENERAL);
    EXPECT_FALSE(left_refused);
    EXPECT_TRUE(left_later);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(config.m_profileViewInterval, 10);
}

TEST_F(OptionsSheetTest, ColourSchemes) {
    const uint32_t white = 16777215, green = 65280;
    // Radio 1106 is white on black, 1107 black on white and 1108 the custom pair. Clicking 1107 on
    // a custom 0 on green stores 0 on white and disables both colour buttons. Opening on a preset
    // without a click leaves them enabled, yet a colour set there is dropped while the preset
    // stays chosen, as the last row checks.
    const struct {
        const char *label;
        uint32_t fg, bk;
        unsigned open_radio;           // checked when the sheet opens
        unsigned click;                // 0: none
        // As 0 means no change, a row cannot use this field to set the button to black.
        uint32_t new_bk_button;        // 0: the button keeps its colour
        bool buttons_enabled;          // after the click
        uint32_t fg_after, bk_after;
    } cases[] = {
        {"white on black kept", white, 0, 1106, 0, 0, true, white, 0},
        {"black on white kept", 0, white, 1107, 0, 0, true, 0, white},
        {"custom, black on white chosen", 0, green, 1108, 1107, 0, false, 0, white},
        {"custom, white on black chosen", 255, green, 1108, 1106, 0, false, white, 0},
        {"custom keeps the buttons' colours", 255, green, 1108, 1108, 0x123456, true, 255, 0x123456},
        {"white on black, the buttons' colours ignored", white, 0, 1106, 0, 0x123456, true, white, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        CClientConfig config;
        config.m_graphFgColor = static_cast<int32_t>(c.fg);
        config.m_graphBkColor = static_cast<int32_t>(c.bk);
        bool opened_checked = false, enabled = false;
        vqxw::dialog_script script{run()
                                       .look([&](vqxw::dialog &d) {
                                           opened_checked = d.Control<QRadioButton>(c.open_radio)->isChecked();
                                           // click() emits clicked() as a user's click does;
                                           // setChecked() would not, and code that listens for the
                                           // click would not run.
                                           if (c.click != 0) d.Control<QAbstractButton>(c.click)->click();
                                           auto *bk = d.Control<CColorSelectButton>(1101);
                                           if (c.new_bk_button != 0) bk->SetColor(c.new_bk_button);
                                           // Read only after the click, since the click is what
                                           // changes the buttons' state.
                                           enabled = bk->isEnabled() && d.Control<QWidget>(1102)->isEnabled();
                                       })
                                       .press(vqxw::IDOK)};
        ASSERT_TRUE(OptionsSheetRun(config, 0, nullptr));
        EXPECT_TRUE(opened_checked);
        EXPECT_EQ(enabled, c.buttons_enabled);
        EXPECT_EQ(static_cast<uint32_t>(config.m_graphFgColor), c.fg_after);
        EXPECT_EQ(static_cast<uint32_t>(config.m_graphBkColor), c.bk_after);
    }
}

TEST_F(OptionsSheetTest, RadiosShowAndStoreTheirCodes) {
    namespace k = client_cfg;
    // The radios' numbers do not follow the codes: for the distance, 2299 is 18, 2300 is 17 and
    // 2301 is 19. A new radio therefore needs its own row. In the rows that choose nothing, OK
    // alone still rewrites the file: a stored '|' opens on 1124 and comes back as 0.
    const struct {
        const vqxw::int_setting &key;
        int stored;       // in the file before
        unsigned open;    // the radio checked when the sheet opens
        unsigned choose;  // 0: none
        int after;        // in the file after OK
    } cases[] = {
        {k::kListSeparator, '|', 1124, 0, 0}, // not offered: the system's
        {k::kListSeparator, '\t', 1126, 1130, ','},
        {k::kListSeparator, ',', 1130, 1125, ';'},
        {k::kDecSeparator, ',', 1122, 1121, '.'},
        {k::kDecSeparator, '.', 1121, 1120, 0},
        {k::kDateFormat, 2, 1135, 1128, 0},
        {k::kTimeFormat, 0, 1132, 1133, 1},
        {k::kTempUnit, 3, 2282, 2280, 2},
        {k::kTempUnit, 7, 2278, 2279, 1},
        {k::kPressUnit, 4, 2284, 0, 0}, // percent is no pressure unit
        {k::kPressUnit, 16, 2296, 2285, 5},
        {k::kPressUnit, 0, 2284, 2292, 12},
        {k::kDistUnit, 17, 2300, 2301, 19},
        {k::kDistUnit, 19, 2301, 2299, 18},
        {k::kSpeedUnit, 34, 2309, 2308, 24},
        {k::kSpeedUnit, 24, 2308, 2307, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key.key) + " " + std::to_string(c.stored) + " -> " + std::to_string(c.choose));
        write_file([&](CConfigTree &t) { t.Set(c.key, c.stored); });
        CClientConfig config;
        ASSERT_EQ(config.Load(file().c_str(), true), 0);
        bool open_checked = false;
        // Built step by step because the choice is optional. The look comes first, so it sees the
        // radio the stored code selected and not the one chosen afterwards.
        run r;
        r.look([&](vqxw::dialog &d) { open_checked = d.Control<QRadioButton>(c.open)->isChecked(); });
        if (c.choose != 0) r.check(c.choose, true);
        r.press(vqxw::IDOK);
        vqxw::dialog_script script{r};
        ASSERT_TRUE(OptionsSheetRun(config, 0, nullptr));
        EXPECT_TRUE(open_checked);
        ASSERT_EQ(config.Save(false), 0);
        EXPECT_EQ(stored(c.key), c.after);
    }
}

// A view that records the window messages it receives.
class opts_recording_view : public vqxw::window<QWidget> {
  public:
    // Answers 0 to each message without passing it to the base class, so recording is all that
    // happens.
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t) override {
        messages.push_back(msg);
        return 0;
    }
    // Kept in order of arrival, as the test compares the whole sequence.
    std::vector<unsigned> messages;
};

// The messages posted so far, delivered (a bounded number of rounds).
void opts_deliver() {
    for (int i = 0; i < 5; i++) QCoreApplication::processEvents();
}

// The application's command on the client's own configuration.
class OptionsCommandTest : public OptionsSheetTest {
  protected:
    void TearDown() override {
        // The command works on the shared configuration, so it must be turned away from the
        // scratch file before later tests use it.
        GetClientConfig()->Load(nullptr, false); // the application's file again
        OptionsSheetTest::TearDown();
    }
};

TEST_F(OptionsCommandTest, SavesOnlyWhatIsConfirmed) {
    // Set to 1 explicitly, so that unchecking 1907 later is a real change in the file and in the
    // title.
    write_file([](CConfigTree &t) { t.Set(client_cfg::kShowVersion, 1); });
    CClientConfig *config = GetClientConfig();
    ASSERT_EQ(config->Load(file().c_str(), true), 0);
    const std::string before = opts_read(file());
    CApp app;
    // One open view, to see what the views are told.
    vqxw::doc_template tpl;
    tpl.view_class = QStringLiteral("opts_recording_view");
    tpl.make_document = [] { return std::make_unique<vqxw::document>(); };
    opts_recording_view *view = nullptr;
    // The lambda keeps the raw pointer in the local variable, by reference, for the checks on the
    // messages; the variable must therefore outlive the opening of the document.
    tpl.make_view = [&view](vqxw::document &) { return view = new opts_recording_view; };
    tpl.make_frame = [](vqxw::document &, QWidget *v) { return v; };
    // The template is moved from here, so the document is opened through the returned pointer and
    // not through tpl.
    vqxw::doc_template *added = app.Templates().add(std::move(tpl));
    ASSERT_NE(app.Templates().open_document(added, QStringLiteral("view")), nullptr);
    ASSERT_NE(view, nullptr);

    // Cancel after changing every page: neither the file nor the running client changes.
    {
        // The inner block ends this script before the next one is made, so the second command is
        // answered by its own steps only.
        vqxw::dialog_script script{run()
                                       .fill(1097, "7")
                                       .check(1121, true)
                                       .check(2279, true)
                                       .check(1907, false)
                                       .press(vqxw::IDCANCEL)};
        app.OpenOptions(0);
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    // Messages may be posted, not sent, so the queue is emptied first; otherwise the empty list
    // below would prove nothing.
    opts_deliver();
    EXPECT_TRUE(view->messages.empty());
    EXPECT_EQ(opts_read(file()), before);
    EXPECT_EQ(config->m_showVersion, 1);
    EXPECT_EQ(config->m_autoRangeMargin, client_cfg::kAutoRangeMargin.def);
    // Radio 2279 stands for code 1, so 0 shows that the cancelled choice did not reach the running
    // configuration.
    EXPECT_EQ(config->GetTempUnit(), 0);

    // OK: saved at once, the title follows.
    const QString titled = app.BuildTitle();
    {
        vqxw::dialog_script script{run().check(1907, false).press(vqxw::IDOK)};
        app.OpenOptions(CDialogOptions::PAGE_GENERAL);
    }
    opts_deliver();
    // Exactly these two messages in this order: a repeated notice or an extra one fails the test
    // as well as a missing one.
    EXPECT_EQ(view->messages, (std::vector<unsigned>{vqxw::WM_DATA_CHANGED, vqxw::WM_PROGRESS_UPDATE}));
    EXPECT_EQ(stored(client_cfg::kShowVersion), 0);
    EXPECT_NE(app.BuildTitle(), titled);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace

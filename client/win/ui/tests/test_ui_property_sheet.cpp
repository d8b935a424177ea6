// The property sheet and its wizard mode, run through the scripted runner over a sheet of three
// tiny forms (sheet_page_<n>.ui: one number edit, control <n>01, 0..99): pages made on their
// first show, a page that refuses keeping the sheet on it, OK and Apply over the made pages
// only, the caption, the start page, and the wizard's Next, Back and Finish with a list rebuilt
// behind the page shown.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "ui_sheet_page_1.h"
#include "ui_sheet_page_2.h"
#include "ui_sheet_page_3.h"

namespace {

using run = vqxw::dialog_script::run;
using vqxw::ID_APPLY_NOW;
using vqxw::ID_WIZBACK;
using vqxw::ID_WIZFINISH;
using vqxw::ID_WIZNEXT;
using vqxw::IDCANCEL;
using vqxw::IDOK;

// What the pages were asked, in order: "made 1", "set 2", "kill 1", "apply 3", ...
using sheet_log = std::vector<std::string>;

// A page that notes its calls and refuses what the test tells it to. Page n is template n, its
// number edit control n01.
class sheet_page : public vqxw::property_page {
public:
    // The number goes to the base as the page's id and is kept for the log entries. The log is
    // held by reference, so it must outlive the page.
    sheet_page(unsigned n, sheet_log &log) : vqxw::property_page(n), n_(n), log_(log) {}

    // Each hook writes its log entry before it looks at its flag, so a refusal still shows that
    // the page was asked.
    bool refuse_kill = false, refuse_set = false, refuse_apply = false, refuse_cancel = false;
    // Answers for the wizard hooks: 0 goes to the neighbouring page, -1 stays, and another number
    // names a page by its id, not by its index.
    int next = 0, back = 0;
    std::function<void(sheet_page &)> on_next; // before it answers Next
    std::function<void(sheet_page &)> on_made; // at the end of its OnInitDialog
    int value = 0;
    // -1 lies outside the field's 0..99 and so means that no apply has succeeded yet.
    int applied_value = -1;

protected:
    void note(const char *what) { log_.push_back(std::string(what) + " " + std::to_string(n_)); }
    // The control number follows from the page: page 2 edits control 201. A typed 100 breaks the
    // range and makes the save fail with a box.
    void DoDataExchange(vqxw::data_exchange &dx) override { dx.text(Control<QLineEdit>(n_ * 100 + 1), value, 0, 99); }
    void OnInitDialog() override
    {
        // The note comes before the base call and on_made after it, so a callback that adds rows
        // runs once the page's own setup is done.
        note("made");
        vqxw::property_page::OnInitDialog();
        if (on_made)
            on_made(*this);
    }
    // The comma operator logs first and then yields the answer; the hooks below use the same form.
    bool OnSetActive() override { return note("set"), !refuse_set; }
    // A forced refusal short-circuits and skips the base check. Otherwise the base saves the
    // controls into value, which is how an out-of-range number keeps the page in front.
    bool OnKillActive() override { return note("kill"), !refuse_kill && vqxw::property_page::OnKillActive(); }
    bool OnApply() override
    {
        note("apply");
        if (refuse_apply)
            return false;
        // This copies value as the last save left it and does not read the control, so
        // OnKillActive has to have run first.
        applied_value = value;
        return vqxw::property_page::OnApply();
    }
    bool OnQueryCancel() override { return note("cancel"), !refuse_cancel; }
    int OnWizardNext() override
    {
        note("next");
        if (on_next)
            on_next(*this);
        return next;
    }
    int OnWizardBack() override { return note("back"), back; }
    bool OnWizardFinish() override { return note("finish"), true; }

private:
    unsigned n_;
    sheet_log &log_;
};

template <class Form> class sheet_form_page : public sheet_page {
public:
    // The controls must exist before the page is made, because DoDataExchange looks them up by
    // number. The template parameter only selects which generated form creates them.
    sheet_form_page(unsigned n, sheet_log &log) : sheet_page(n, log) { form_.setupUi(this); }

private:
    Form form_;
};

// Any number other than 1 or 2 gives the third form, so callers should pass 1 to 3; another n
// would make the page look for controls that this form lacks.
sheet_page *sheet_make(unsigned n, sheet_log &log)
{
    switch (n) {
    case 1:
        return new sheet_form_page<Ui::sheet_page_1>(n, log);
    case 2:
        return new sheet_form_page<Ui::sheet_page_2>(n, log);
    default:
        return new sheet_form_page<Ui::sheet_page_3>(n, log);
    }
}

// The fixture sheet: page 1 made by the opener, pages 2 and 3 by their rows on first show.
struct sheet_fixture {
    explicit sheet_fixture(bool wizard = false)
    {
        sheet.SetWizardMode(wizard);
        sheet.AddPage(sheet_make(1, log));
        // The makers run long after this loop has ended, so n is captured by value. They also keep
        // this, so the fixture must not be copied or moved.
        for (unsigned n : {2u, 3u})
            sheet.AddPage(n, QString(), [this, n] { return sheet_make(n, log); });
    }
    // The result is null for a row whose page has not been created yet. The downcast holds because
    // the pages in these tests come from sheet_make.
    sheet_page *page(int index) const { return static_cast<sheet_page *>(sheet.GetPage(index)); }
    // The made pages, by index.
    std::vector<int> made() const
    {
        std::vector<int> out;
        // Both checks are needed: rows 2 and 3 have no page object at first, while page 1 exists
        // from the start but is not made until the sheet first shows it.
        for (int i = 0; i < sheet.GetPageCount(); i++)
            if (sheet.GetPage(i) != nullptr && sheet.GetPage(i)->IsMade())
                out.push_back(i);
        return out;
    }
    // Back, Next and Finish enabled.
    std::vector<bool> wizard_buttons() const
    {
        return {sheet.Button(ID_WIZBACK)->isEnabled(), sheet.Button(ID_WIZNEXT)->isEnabled(),
                sheet.Button(ID_WIZFINISH)->isEnabled()};
    }
    // Valid only for scripts run on a property sheet, since the dialog handed to a step is cast
    // without a check.
    static bool to(vqxw::dialog &d, int index) { return static_cast<vqxw::property_sheet &>(d).SetActivePage(index); }

    // Declared before the sheet and so destroyed after it, which keeps the pages' reference to the
    // log valid. The box script below is alive for the whole test and catches the boxes that pages
    // raise.
    sheet_log log;
    vqxw::property_sheet sheet{77, QStringLiteral("konfiguracja")};
    vqxw::message_box_script boxes;
};

std::string sheet_join(const sheet_log &log)
{
    std::string out;
    for (const std::string &s : log)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

// The log without the Cancel's questions at the end of a run.
std::string sheet_join_before_cancel(const sheet_log &log)
{
    sheet_log kept;
    // rfind with position 0 matches at the start of the entry only, so this drops "cancel 1" and
    // keeps the rest in order.
    for (const std::string &s : log)
        if (s.rfind("cancel", 0) != 0)
            kept.push_back(s);
    return sheet_join(kept);
}

} // namespace

TEST(UiPropertySheet, StartPageIsMadeFirstAndTheOthersOnTheirFirstShow)
{
    const struct {
        int start;
        int opens_on;
    } cases[] = {{0, 0}, {2, 2}, {1, 1}, {7, 0}, {-1, 0}};
    // Start indexes outside the three rows, 7 and -1, fall back to the first page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        sheet_fixture f;
        f.sheet.SetStartPage(c.start);
        std::vector<int> made_at_open;
        bool later_missing = false;
        // Picks a page other than the opening one, wrapping round: opening on index 2 gives index
        // 0, whose edit is control 101.
        const int later = (c.opens_on + 1) % 3;
        vqxw::dialog_script script{run()
                                       .look([&](vqxw::dialog &d) {
                                           // The list is taken while the sheet is open, before the
                                           // next step makes a second page; after DoModal it would
                                           // hold both.
                                           made_at_open = f.made();
                                           later_missing = d.Control<QLineEdit>((later + 1) * 100 + 1) == nullptr;
                                           sheet_fixture::to(d, later);
                                       })
                                       .fill((later + 1) * 100 + 1, "5")
                                       .press(IDOK)};
        EXPECT_EQ(f.sheet.DoModal(), IDOK);
        EXPECT_EQ(made_at_open, std::vector<int>{c.opens_on});
        EXPECT_EQ(later_missing, later != 0); // the opener's page is in the sheet from the start
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        // The opening page and the one visited later; the third was never shown and so never made.
        EXPECT_EQ(f.made().size(), 2u);
        EXPECT_EQ(f.page(later)->applied_value, 5);
        // A page is made once however often it shows.
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "made " + std::to_string(c.opens_on + 1)), 1);
    }
}

TEST(UiPropertySheet, ARefusingPageKeepsTheSheetOnIt)
{
    // The expected logs give the order of a change: the page in front is asked to let go, then the
    // new one is made if need be and activated. When the new page refuses, the old one is
    // activated again, hence "kill 1, set 2, set 1".
    const struct {
        const char *label;
        bool refuse_kill, refuse_set;
        const char *value; // typed on page 1 first
        bool by_tab;       // the tab clicked rather than SetActivePage
        bool moved;        // the sheet on page 2 after
        const char *log;   // of the change
        size_t boxes;
    } cases[] = {
        {"plain change", false, false, "4", false, true, "kill 1, made 2, set 2", 0},
        {"by the tab", false, false, "4", true, true, "kill 1, made 2, set 2", 0},
        {"page 1 refuses to be left", true, false, "4", false, false, "kill 1", 0},
        {"the tab goes back", true, false, "4", true, false, "kill 1", 0},
        {"a value out of range", false, false, "100", false, false, "kill 1", 1},
        {"page 2 refuses to be shown", false, true, "4", false, false, "kill 1, set 2, set 1", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        sheet_fixture f;
        f.page(0)->refuse_kill = c.refuse_kill;
        bool moved = false;
        int tab = -1;
        vqxw::dialog_script script{run()
                                       .fill(101, c.value)
                                       .look([&](vqxw::dialog &d) {
                                           if (c.refuse_set) {
                                               // Page 2 has to exist before its flag can be set, so
                                               // it is made ahead of the change. That is why this
                                               // row's log has no "made 2".
                                               f.sheet.MakePage(1);
                                               f.page(1)->refuse_set = true;
                                           }
                                           // Drops the entries from opening the sheet, so that the
                                           // comparison covers the change alone.
                                           f.log.clear();
                                           // Changing the tab widget directly takes the path of a
                                           // user's click: the tab has already moved when the page
                                           // is asked, so a refusal must also put the tab back.
                                           auto *tabs = d.findChild<QTabWidget *>(QStringLiteral("pages"));
                                           if (c.by_tab)
                                               tabs->setCurrentIndex(1);
                                           else
                                               sheet_fixture::to(d, 1);
                                           moved = f.sheet.GetActiveIndex() == 1;
                                           tab = tabs->currentIndex();
                                       })
                                       .press(IDCANCEL)};
        EXPECT_EQ(f.sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(tab, f.sheet.GetActiveIndex()); // what shows is the page in front
        EXPECT_EQ(sheet_join_before_cancel(f.log), c.log);
        EXPECT_EQ(f.boxes.boxes().size(), c.boxes);
    }
}

TEST(UiPropertySheet, OkChecksThenAppliesTheMadePagesStoppingAtTheFirstRefusal)
{
    // OK first asks the shown page, then the other made pages in list order, and applies only
    // after all have agreed. With page 3 in front that gives kill 3, kill 1, kill 2, then apply 1,
    // 2, 3. A refused check applies nothing; an apply refused by page 2 leaves page 1 applied and
    // page 3 untouched. The refusing page ends up in front.
    const struct {
        const char *label;
        bool show_third;    // page 3 made before OK
        int refuse_kill;    // page index refusing its checks at OK, -1 none
        int refuse_apply;   // page index refusing its apply, -1 none
        bool ends;          // at OK
        int active_after;
        const char *log;    // from OK on
    } cases[] = {
        {"two made, both pass", false, -1, -1, true, 1, "kill 2, kill 1, apply 1, apply 2"},
        {"three made, the shown one first", true, -1, -1, true, 2,
         "kill 3, kill 1, kill 2, apply 1, apply 2, apply 3"},
        {"the shown page refuses", false, 1, -1, false, 1, "kill 2"},
        {"another page refuses: shown, nothing applied", true, 0, -1, false, 0, "kill 3, kill 1, set 1"},
        {"an apply refused stops the rest", true, -1, 1, false, 1,
         "kill 3, kill 1, kill 2, apply 1, apply 2, set 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        sheet_fixture f;
        vqxw::dialog_script script{run()
                                       .look([&](vqxw::dialog &d) {
                                           // The pages are visited before any refusal is switched
                                           // on, because leaving a page runs the same OnKillActive
                                           // and would be stopped by it.
                                           sheet_fixture::to(d, 1);
                                           if (c.show_third)
                                               sheet_fixture::to(d, 2);
                                           if (c.refuse_kill >= 0)
                                               f.page(c.refuse_kill)->refuse_kill = true;
                                           if (c.refuse_apply >= 0)
                                               f.page(c.refuse_apply)->refuse_apply = true;
                                           f.log.clear();
                                       })
                                       .press(IDOK)
                                       .press(IDCANCEL)};
        EXPECT_EQ(f.sheet.DoModal(), c.ends ? IDOK : IDCANCEL);
        // An OK that leaves the sheet open counts as one refused press, and the Cancel after it
        // then ends the run.
        EXPECT_EQ(script.dialogs()[0].refused, c.ends ? 0 : 1);
        EXPECT_EQ(f.sheet.GetActiveIndex(), c.active_after);
        EXPECT_EQ(sheet_join_before_cancel(f.log), c.log);
    }
}

TEST(UiPropertySheet, ApplyFollowsTheModifiedMarksOfTheMadePages)
{
    sheet_fixture f;
    f.sheet.SetApplyButton(true);
    // The button exists before the sheet is run, so one pointer serves the script's steps and the
    // checks after DoModal.
    QPushButton *apply = f.sheet.Button(ID_APPLY_NOW);
    std::vector<bool> states;
    auto state = [&](vqxw::dialog &) { states.push_back(apply->isEnabled()); };
    vqxw::dialog_script script{run()
                                   .look(state)                                           // nothing changed
                                   .look([&](vqxw::dialog &) { f.page(0)->SetModified(); })
                                   .look(state)                                           // page 1 marked
                                   .fill(101, "42")
                                   .look([&](vqxw::dialog &) { f.log.clear(); })
                                   .press(ID_APPLY_NOW)                                   // applies, stays open
                                   .look(state)                                           // marks cleared
                                   .look([&](vqxw::dialog &d) {
                                       // Showing page 2 creates it; before this step page(1) is
                                       // null and could not be marked.
                                       sheet_fixture::to(d, 1);
                                       f.page(1)->SetModified();
                                       f.page(1)->refuse_apply = true;
                                   })
                                   .look(state)
                                   .press(ID_APPLY_NOW)                                   // refused: still marked
                                   .look(state)
                                   .press(IDCANCEL)};
    EXPECT_EQ(f.sheet.DoModal(), IDCANCEL);
    // In order: nothing changed, page 1 marked, marks cleared by a successful apply, page 2
    // marked, and still marked after its apply was refused.
    EXPECT_EQ(states, (std::vector<bool>{false, true, false, true, true}));
    EXPECT_EQ(f.page(0)->applied_value, 42);
    EXPECT_EQ(f.page(2), nullptr); // never shown, never made
    EXPECT_FALSE(apply->isHidden());

    sheet_fixture plain;
    EXPECT_TRUE(plain.sheet.Button(ID_APPLY_NOW)->isHidden()); // none unless asked
}

TEST(UiPropertySheet, CaptionIsDisplayNameThenTitle)
{
    const struct {
        const char *name, *title, *caption;
    } cases[] = {
        {"", "konfiguracja", "konfiguracja"},
        {"Stacja 1", "konfiguracja", "Stacja 1 - konfiguracja"},
        {"Stacja 1", "", "Stacja 1 - "},
    };
    for (const auto &c : cases) {
        vqxw::property_sheet sheet(77, QString::fromUtf8(c.title));
        sheet.SetDisplayName(QString::fromUtf8(c.name));
        EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8(c.caption)) << c.name << "|" << c.title;
    }
}

TEST(UiPropertySheet, WizardAppliesForwardAndOnFinishNeverOnBack)
{
    const unsigned N = ID_WIZNEXT, B = ID_WIZBACK, F = ID_WIZFINISH;
    const struct {
        const char *label;
        std::vector<unsigned> presses;
        // Runs as the first step of the script, with the sheet already open on page 1.
        std::function<void(sheet_fixture &)> setup;
        // 0 marks a run that Finish does not end; the check after the run reads it as IDCANCEL.
        int result;
        int active_after;
        // Next applies the page being left, so Next, Back, Next applies page 1 twice and page 2
        // never. A page that stays, or names an id with no page, is not applied at all, so its
        // answer to Next is settled before the apply. The jump to id 3 lands on index 2.
        std::vector<std::string> applies; // in order
    } cases[] = {
        {"through to Finish", {N, N, F}, nullptr, IDOK, 2, {"apply 1", "apply 2", "apply 3"}},
        {"Back applies nothing", {N, B}, nullptr, 0, 0, {"apply 1"}},
        {"Back then Next applies again", {N, B, N}, nullptr, 0, 1, {"apply 1", "apply 1"}},
        {"a page that may not be left", {N}, [](sheet_fixture &f) { f.page(0)->refuse_kill = true; }, 0, 0, {}},
        {"a page that stays", {N}, [](sheet_fixture &f) { f.page(0)->next = -1; }, 0, 0, {}},
        {"a jump by id", {N}, [](sheet_fixture &f) { f.page(0)->next = 3; }, 0, 2, {"apply 1"}},
        {"an id without a page", {N}, [](sheet_fixture &f) { f.page(0)->next = 8; }, 0, 0, {}},
        {"an apply refused", {N}, [](sheet_fixture &f) { f.page(0)->refuse_apply = true; }, 0, 0, {"apply 1"}},
        {"Finish before the last page is off", {F}, nullptr, 0, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        sheet_fixture f(true);
        run r;
        // The step refers to the table row and the fixture, and both outlive DoModal.
        r.look([&](vqxw::dialog &) {
            if (c.setup)
                c.setup(f);
        });
        for (unsigned p : c.presses)
            r.press(p);
        // Closes the runs that end with the wizard still open; after a successful Finish it is not
        // needed.
        r.press(IDCANCEL);
        vqxw::dialog_script script{r};
        const int result = f.sheet.DoModal();
        EXPECT_EQ(result, c.result == IDOK ? IDOK : IDCANCEL);
        EXPECT_EQ(f.sheet.GetActiveIndex(), c.active_after); // Cancel leaves the page as it was
        std::vector<std::string> applies;
        for (const std::string &s : f.log)
            if (s.rfind("apply", 0) == 0)
                applies.push_back(s);
        EXPECT_EQ(applies, c.applies) << sheet_join(f.log);
    }
}

TEST(UiPropertySheet, WizardButtonsFollowThePlaceInTheList)
{
    sheet_fixture f(true);
    std::vector<std::vector<bool>> states;
    auto state = [&](vqxw::dialog &) { states.push_back(f.wizard_buttons()); };
    vqxw::dialog_script script{run()
                                   .look(state)
                                   .press(ID_WIZNEXT)
                                   .look(state)
                                   .press(ID_WIZNEXT)
                                   .look(state)
                                   .press(ID_WIZBACK)
                                   .look(state)
                                   .press(IDCANCEL)};
    f.sheet.DoModal();
    using b = std::vector<bool>;
    // Each triple is Back, Next, Finish. The first page has no Back, and the last swaps Next for
    // Finish; going back from it restores the middle page's state.
    EXPECT_EQ(states, (std::vector<b>{{false, true, false}, {true, true, false}, {true, false, true}, {true, true, false}}));
    EXPECT_TRUE(f.sheet.Button(IDOK)->isHidden());
    // The sheet is closed by now, so isVisible would be false in any case. isVisibleTo tells
    // whether the tabs would show if the sheet did.
    EXPECT_FALSE(f.sheet.findChild<QTabWidget *>(QStringLiteral("pages"))->isVisibleTo(&f.sheet));
}

TEST(UiPropertySheet, WizardListRebuiltBehindThePageShown)
{
    // Page 1's value chooses what follows: 1 the pages 2 and 3, else page 3 alone.
    sheet_fixture f(true);
    // Called from OnWizardNext, before the sheet picks its next page, so the rows added here
    // decide where Next leads. The value typed on the page has been saved by then.
    f.page(0)->on_next = [&f](sheet_page &p) {
        // Clearing comes first, since new rows would otherwise land behind the old ones. The first
        // Next goes from three rows to one and back to three; the second, with value 2, ends with
        // two.
        f.sheet.RemovePagesAfterActive();
        // This maker outlives the callback, so it refers to the fixture itself and to nothing
        // local to the call.
        if (p.value == 1)
            f.sheet.AddPage(2, QString(), [&f] { return sheet_make(2, f.log); });
        f.sheet.AddPage(3, QString(), [&f] { return sheet_make(3, f.log); });
    };
    int count_long = 0, count_short = 0, active_short = -1;
    std::vector<bool> buttons_short;
    // Page 2 is filled and then left by Back, and the rebuilt list no longer has it, so its 7 is
    // never applied.
    vqxw::dialog_script script{run()
                                   .fill(101, "1")
                                   .press(ID_WIZNEXT)
                                   .look([&](vqxw::dialog &) { count_long = f.sheet.GetPageCount(); })
                                   .fill(201, "7")
                                   .press(ID_WIZBACK)
                                   .fill(101, "2")
                                   .press(ID_WIZNEXT)
                                   .look([&](vqxw::dialog &) {
                                       count_short = f.sheet.GetPageCount();
                                       active_short = f.sheet.GetActiveIndex();
                                       buttons_short = f.wizard_buttons();
                                   })
                                   .fill(301, "9")
                                   .press(ID_WIZFINISH)};
    EXPECT_EQ(f.sheet.DoModal(), IDOK);
    EXPECT_EQ(count_long, 3);
    EXPECT_EQ(count_short, 2);
    EXPECT_EQ(active_short, 1);
    // Index 1 is now the last of two rows, so Finish is on and Next is off.
    EXPECT_EQ(buttons_short, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(f.page(0)->applied_value, 2);
    EXPECT_EQ(f.page(1)->applied_value, 9); // page 3, now second
    // FindPage searches by page id and gives -1 when no row has it.
    EXPECT_EQ(f.sheet.FindPage(2), -1);
    EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
}

TEST(UiPropertySheet, APageMadeOnItsShowMayAddTheRowsBehindIt)
{
    // The first page is made as the wizard opens and lays out the list behind itself then, as
    // a page whose choices decide what follows does: the rows it adds move the sheet's list.
    sheet_log log;
    // The fixture is not used here because its first page exists before the sheet opens; this test
    // needs page 1 created by its row's maker.
    vqxw::property_sheet sheet{77, QStringLiteral("konfiguracja")};
    vqxw::message_box_script boxes;
    sheet.SetWizardMode(true);
    sheet.AddPage(1, QString(), [&] {
        sheet_page *page = sheet_make(1, log);
        // Has to be set before the page is returned, because the sheet makes it afterwards and
        // on_made runs at the end of that.
        page->on_made = [&](sheet_page &) {
            // The ids alternate between 2 and 3, and i is captured by value because the makers run
            // after the loop. The rows arrive while the sheet is still busy with row 0, so it must
            // not depend on that row's old place in memory.
            for (unsigned i = 0; i < 16; i++)
                sheet.AddPage(2 + i % 2, QString(), [&log, i] { return sheet_make(2 + i % 2, log); });
        };
        return page;
    });
    int count = 0, first = -1, second = -1;
    std::vector<bool> buttons;
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &) {
                                       count = sheet.GetPageCount();
                                       first = sheet.GetActiveIndex();
                                       buttons = {sheet.Button(ID_WIZBACK)->isEnabled(), sheet.Button(ID_WIZNEXT)->isEnabled(),
                                                  sheet.Button(ID_WIZFINISH)->isEnabled()};
                                   })
                                   .press(ID_WIZNEXT)
                                   .look([&](vqxw::dialog &) { second = sheet.GetActiveIndex(); })
                                   .press(IDCANCEL)};
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The first row plus the sixteen it added.
    EXPECT_EQ(count, 17);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(buttons, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(second, 1);
    // Only the start of the log is compared: page 1 must still be activated after its making has
    // changed the list.
    EXPECT_EQ(sheet_join_before_cancel(log).rfind("made 1, set 1", 0), 0u) << sheet_join(log);
}

TEST(UiPropertySheet, CancelAsksTheMadePages)
{
    // With no refusal Cancel closes the sheet at once and the second step never runs; with one,
    // the sheet stays open and that step records it. Both runs end in IDCANCEL, so open_after is
    // what tells them apart.
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        sheet_fixture f;
        f.page(0)->refuse_cancel = refuse;
        bool open_after = false;
        vqxw::dialog_script script{run()
                                       .press(IDCANCEL)
                                       .look([&](vqxw::dialog &) {
                                           open_after = true;
                                           f.page(0)->refuse_cancel = false; // the script's end cancels
                                       })};
        EXPECT_EQ(f.sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(open_after, refuse);
        EXPECT_EQ(sheet_join(f.log).find("cancel 2"), std::string::npos); // never made: not asked
    }
}

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <vector>

#include "controls/wizard.h"
#include "ui/message_box.h"

namespace {

// A page whose answers the test sets, and which notes the calls it gets.
class ctlwiz_page : public CNewWizPage {
  public:
    explicit ctlwiz_page(int id) : CNewWizPage(id) {}
    int next = 0, back = 0;
    bool cancel = true, finish = true, leave = true;
    int created = 0, activated = 0, finished = 0;
    bool OnCreatePage() override { return ++created, true; }
    void OnSetActive() override { activated++; }
    bool OnKillActive() override { return leave; }
    bool OnQueryCancel() override { return cancel; }
    int OnWizardBack() override { return back; }
    int OnWizardNext() override { return next; }
    bool OnWizardFinish() override { return ++finished, finish; }
};

struct ctlwiz {
    explicit ctlwiz(int count) {
        for (int i = 0; i < count; i++) {
            pages.push_back(std::make_unique<ctlwiz_page>(100 + i));
            dialog.AddPage(pages.back().get(), 100 + i);
        }
        dialog.ShowFirstPage();
    }
    // Back, Next, Finish and Cancel enabled.
    std::vector<bool> buttons() const {
        return {dialog.BackButton()->isEnabled(), dialog.NextButton()->isEnabled(),
                dialog.FinishButton()->isEnabled(), dialog.CancelButton()->isEnabled()};
    }
    int active() const { return dialog.GetActivePage() ? dialog.GetActivePage()->Id() : -1; }
    std::vector<std::unique_ptr<ctlwiz_page>> pages;
    CNewWizDialog dialog;
};

using ctlwiz_b = std::vector<bool>;

} // namespace

TEST(CtlWizard, StartButtonsByPageCount) {
    ctlwiz one(1);
    EXPECT_EQ(one.buttons(), (ctlwiz_b{false, false, true, true}));
    EXPECT_EQ(one.active(), 100);
    ctlwiz three(3);
    EXPECT_EQ(three.buttons(), (ctlwiz_b{false, true, false, true}));
    EXPECT_EQ(three.pages[0]->created, 1);
    EXPECT_EQ(three.pages[1]->created, 0);
}

TEST(CtlWizard, NextBackAndJumpsFollowThePages) {
    ctlwiz w(4);
    // Stay: the page and the four buttons as they were.
    w.pages[0]->next = -1;
    w.dialog.OnWizardNext();
    EXPECT_EQ(w.active(), 100);
    EXPECT_EQ(w.buttons(), (ctlwiz_b{false, true, false, true}));
    // An id without a page stays too.
    w.pages[0]->next = 999;
    w.dialog.OnWizardNext();
    EXPECT_EQ(w.active(), 100);
    // Jump by id.
    w.pages[0]->next = 102;
    w.dialog.OnWizardNext();
    EXPECT_EQ(w.active(), 102);
    EXPECT_EQ(w.buttons(), (ctlwiz_b{true, true, false, true}));
    // A page that may not be left keeps the wizard on it.
    w.pages[2]->leave = false;
    w.dialog.OnWizardNext();
    EXPECT_EQ(w.active(), 102);
    w.pages[2]->leave = true;
    // The last page: Back and Next off, Finish on.
    w.dialog.OnWizardNext();
    EXPECT_EQ(w.active(), 103);
    EXPECT_EQ(w.buttons(), (ctlwiz_b{false, false, true, true}));
    // Back to the previous page in the list, then by id to the first.
    w.dialog.OnWizardBack();
    EXPECT_EQ(w.active(), 102);
    EXPECT_EQ(w.buttons(), (ctlwiz_b{false, true, true, true}));
    w.pages[2]->back = 100;
    w.dialog.OnWizardBack();
    EXPECT_EQ(w.active(), 100);
    EXPECT_EQ(w.buttons(), (ctlwiz_b{false, true, false, true}));
    // Pages are made once and keep their state between activations.
    EXPECT_EQ(w.pages[2]->created, 1);
    EXPECT_EQ(w.pages[2]->activated, 2);
    EXPECT_EQ(w.pages[1]->created, 0);
}

TEST(CtlWizard, CancelAndFinishAskTheCreatedPages) {
    ctlwiz w(3);
    w.dialog.OnWizardNext();
    w.pages[0]->cancel = false;
    w.dialog.OnCancel();
    EXPECT_EQ(w.dialog.result(), 0);
    EXPECT_TRUE(w.dialog.GetActivePage() != nullptr);
    // A page never shown is not asked.
    w.pages[0]->cancel = true;
    w.pages[2]->cancel = false;
    w.dialog.OnCancel();
    EXPECT_EQ(w.dialog.result(), QDialog::Rejected);

    ctlwiz f(3);
    f.dialog.OnWizardNext();
    f.pages[0]->finish = false;
    f.dialog.OnWizardFinish();
    EXPECT_NE(f.dialog.result(), CNewWizDialog::kFinishResult);
    EXPECT_EQ(f.pages[1]->finished, 0); // the first refusal stops
    f.pages[0]->finish = true;
    f.dialog.OnWizardFinish();
    EXPECT_EQ(f.dialog.result(), CNewWizDialog::kFinishResult);
    EXPECT_EQ(f.pages[2]->finished, 0);
}

TEST(CtlWizard, RunsThroughTheScriptedRunner) {
    using run = vqxw::dialog_script::run;
    const unsigned back = CNewWizDialog::IDC_BACK, next = CNewWizDialog::IDC_NEXT,
                   finish = CNewWizDialog::IDC_FINISH, cancel = vqxw::IDCANCEL;
    const struct {
        const char *label;
        std::vector<unsigned> presses;
        int result;
        int last_page;
        int refused; // presses after which it stayed open
        bool unanswered;
    } cases[] = {
        {"through to Finish", {next, next, finish}, CNewWizDialog::kFinishResult, 102, 2, false},
        {"Cancel", {cancel}, QDialog::Rejected, 100, 0, false},
        {"Finish is off before the last page", {next, back, finish}, QDialog::Rejected, 100, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::unique_ptr<ctlwiz_page>> pages;
        CNewWizDialog dialog;
        for (int i = 0; i < 3; i++) {
            pages.push_back(std::make_unique<ctlwiz_page>(100 + i));
            dialog.AddPage(pages.back().get(), 100 + i);
        }
        // The second page's control, as its form would have it.
        (new QLineEdit(pages[1].get()))->setObjectName(vqxw::dialog::ControlName(501));
        int first = -1, last = -1;
        run r;
        r.look([&](vqxw::dialog &) { first = dialog.GetActivePage() ? dialog.GetActivePage()->Id() : -1; });
        for (size_t i = 0; i < c.presses.size(); i++) {
            r.press(c.presses[i]);
            if (i == 0 && c.presses[i] == next) r.fill(501, QStringLiteral("x"));
        }
        r.look([&](vqxw::dialog &) { last = dialog.GetActivePage() ? dialog.GetActivePage()->Id() : -1; });
        vqxw::dialog_script script{r};
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(first, 100); // the run begins on the first page
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, c.refused);
        EXPECT_EQ(script.dialogs()[0].unanswered, c.unanswered);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(c.unanswered ? last : dialog.GetActivePage()->Id(), c.last_page);
    }
}

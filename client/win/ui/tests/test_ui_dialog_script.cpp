// The dialog base and its scripted runner: a script fills, ticks and presses in order, a press
// a rule refuses leaves the dialog open for the next steps, and a dialog nobody answers ends
// as Cancel instead of waiting.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

// A dialog as a form would make it: a name (up to 8 characters, not empty), a count of 1 to 60,
// a box, OK and Cancel.
class ui_script_dialog : public vqxw::dialog {
    Q_OBJECT
public:
    ui_script_dialog() : vqxw::dialog(900)
    {
        auto *layout = new QVBoxLayout(this);
        for (const char *name : {"id1001", "id1002"}) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QString::fromLatin1(name));
            layout->addWidget(edit);
        }
        auto *box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("id1003"));
        layout->addWidget(box);
        for (const char *name : {"id1", "id2"}) {
            auto *button = new QPushButton(this);
            button->setObjectName(QString::fromLatin1(name));
            layout->addWidget(button);
        }
        ConnectButtons();
    }

    QString name = QStringLiteral("Hala");
    int count = 5;
    bool flag = false;
    int destroyed = 0;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override
    {
        dx.text(Control<QLineEdit>(1001), name, 8);
        dx.text(Control<QLineEdit>(1002), count, 1, 60);
        dx.check(Control<QCheckBox>(1003), flag);
    }
    void OnOK() override
    {
        // A rule of the dialog's own after the exchange.
        if (!UpdateData(true))
            return;
        if (name.isEmpty()) {
            vqxw::message_box(this, QStringLiteral("Podaj nazwę"), QString(), vqxw::MB_OK);
            return;
        }
        EndDialog(vqxw::IDOK);
    }
    void OnDestroy() override { ++destroyed; }
};

using run = vqxw::dialog_script::run;

} // namespace

TEST(UiDialogScript, PlaysEachScriptOnTheDialog)
{
    const QString out_of_range = vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, "1", "60");
    const QString not_integer = vqxw::load_string(vqxw::IDS_DDX_NOT_INTEGER);
    struct script_case {
        const char *name;
        run user;
        int result;
        int refused;
        bool unanswered;
        QStringList missing;
        QStringList boxes;
        const char *answer_name; // the members after the run
        int answer_count;
        bool answer_flag;
    };
    const script_case cases[] = {
        {"fill and OK", run().fill(1001, "Kocioł").fill(1002, "42").check(1003, true).press(vqxw::IDOK),
         vqxw::IDOK, 0, false, {}, {}, "Kocioł", 42, true},
        {"Cancel keeps the members", run().fill(1001, "Zmiana").fill(1002, "7").press(vqxw::IDCANCEL),
         vqxw::IDCANCEL, 0, false, {}, {}, "Hala", 5, false},
        {"a refused field, then mended",
         run().fill(1002, "61").press(vqxw::IDOK).fill(1002, "60").press(vqxw::IDOK), vqxw::IDOK, 1,
         false, {}, {out_of_range}, "Hala", 60, false},
        {"a refused field left as it is: nobody answers, so Cancel",
         run().fill(1002, "abc").press(vqxw::IDOK), vqxw::IDCANCEL, 1, true, {}, {not_integer}, "Hala",
         5, false},
        {"the dialog's own rule refuses", run().fill(1001, "").press(vqxw::IDOK).press(vqxw::IDCANCEL),
         vqxw::IDCANCEL, 1, false, {}, {"Podaj nazwę"}, "", 5, false},
        {"the steps after the end are not played",
         run().press(vqxw::IDOK).fill(1001, "Po końcu").press(vqxw::IDCANCEL), vqxw::IDOK, 0, false, {},
         {}, "Hala", 5, false},
        {"a control the dialog does not have", run().fill(1999, "x").check(1001, true).press(vqxw::IDOK),
         vqxw::IDOK, 0, false, {"id1999", "id1001"}, {}, "Hala", 5, false},
        {"no steps at all", run(), vqxw::IDCANCEL, 0, true, {}, {}, "Hala", 5, false},
    };
    for (const script_case &c : cases) {
        SCOPED_TRACE(c.name);
        ui_script_dialog dialog;
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{c.user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.destroyed, 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        const vqxw::dialog_script::shown &shown = script.dialogs()[0];
        EXPECT_EQ(shown.dialog, QStringLiteral("ui_script_dialog"));
        EXPECT_EQ(shown.template_id, 900u);
        EXPECT_EQ(shown.result, c.result);
        EXPECT_EQ(shown.refused, c.refused);
        EXPECT_EQ(shown.unanswered, c.unanswered);
        EXPECT_EQ(shown.missing, c.missing);
        QStringList texts;
        for (const auto &b : boxes.boxes())
            texts << b.text;
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(dialog.name, QString::fromUtf8(c.answer_name));
        EXPECT_EQ(dialog.count, c.answer_count);
        EXPECT_EQ(dialog.flag, c.answer_flag);
        EXPECT_EQ(script.left(), 0u);
    }
}

TEST(UiDialogScript, DialogsTakeTheRunsInOrderAndTheRunnerComesBack)
{
    vqxw::dialog_runner *application = vqxw::dialog_runner_in_use();
    {
        vqxw::dialog_script script{run().press(vqxw::IDOK)};
        EXPECT_NE(vqxw::dialog_runner_in_use(), application);
        script.push(run().fill(1002, "9").press(vqxw::IDOK));
        ui_script_dialog first;
        ui_script_dialog second;
        ui_script_dialog third;
        EXPECT_EQ(first.DoModal(), vqxw::IDOK);
        EXPECT_EQ(script.left(), 1u);
        EXPECT_EQ(second.DoModal(), vqxw::IDOK);
        EXPECT_EQ(second.count, 9);
        // The script has run out: the next dialog ends as Cancel at once.
        EXPECT_EQ(third.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(script.dialogs().size(), 3u);
        EXPECT_TRUE(script.dialogs()[2].unanswered);
        // A second DoModal of one dialog starts afresh.
        script.push(run().press(vqxw::IDCANCEL));
        EXPECT_EQ(first.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(first.Result(), vqxw::IDCANCEL);
    }
    EXPECT_EQ(vqxw::dialog_runner_in_use(), application);
}

// A dialog of Qt's own (the print dialogs) takes its run from the script as well: OK accepts
// it, Cancel rejects it, a run without either leaves it unanswered (rejected), and a control it
// cannot fill is named missing; nothing is shown.
TEST(UiDialogScript, QtDialogsTakeTheirRunsFromTheScript)
{
    const struct {
        const char *name;
        run user;
        int result;
        bool unanswered;
        QStringList missing;
    } cases[] = {
        {"OK", run().press(vqxw::IDOK), QDialog::Accepted, false, {}},
        {"Cancel", run().press(vqxw::IDCANCEL), QDialog::Rejected, false, {}},
        {"no press", run(), QDialog::Rejected, true, {}},
        {"a field it has not, then OK", run().fill(1001, "x").press(vqxw::IDOK), QDialog::Accepted,
         false, {QStringLiteral("id1001")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vqxw::dialog_script script{c.user};
        QDialog dialog;
        EXPECT_EQ(vqxw::run_modal(dialog), c.result);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].dialog, QStringLiteral("QDialog"));
        EXPECT_EQ(script.dialogs()[0].unanswered, c.unanswered);
        EXPECT_EQ(script.dialogs()[0].missing, c.missing);
        EXPECT_EQ(script.left(), 0u);
    }
}

#include "test_ui_dialog_script.moc"

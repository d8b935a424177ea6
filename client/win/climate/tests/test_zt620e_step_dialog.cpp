// The ZT620E work-cycle step dialog through a dialog script: the duration's range check before
// OK and before the file dialog, the empty file refused, the chosen file taken and shown, the
// file dialog's title, filter and start folder, and Cancel leaving the caller's values.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt620e_step_dialog.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using Dlg = CDialogZT620ESchedulerItem;

// The file dialog's part: what it was asked and what it answers.
struct step_chooser {
    // The installed hook captures this object's address, so a step_chooser has to stay where it
    // was built; a copy or a moved object would not be the one that receives the asks.
    explicit step_chooser(QString answer)
    {
        DeviceSetFileChooserIn([this, answer](QWidget *, const QString &title, const QString &filter,
                                              const QString &folder) {
            // The hook gets title, filter, folder while ask holds title, folder, filter. All three
            // are QString, so a swapped pair would still compile and only the checks in run_step
            // would show it.
            asked.push_back({title, folder, filter});
            return answer;
        });
    }
    // Replaces the hook before asked goes away, since a later file dialog would otherwise write
    // through a dangling this.
    ~step_chooser() { DeviceSetFileChooserIn(nullptr); }
    struct ask {
        QString title, folder, filter;
    };
    std::vector<ask> asked;
};

// What is left of one dialog run, copied out so that it can be checked after the dialog and its
// scripts are destroyed.
struct step_run {
    int result = 0;
    int duration = 0;
    QString file;
    QStringList boxes;
    vqxw::dialog_script::shown shown;
};
// Runs the dialog once with the caller's duration and file, playing the presses in user and
// answering a file dialog with chosen. The members are read back after DoModal whatever the result
// was.
step_run run_step(int duration, const QString &file, const QString &chosen, run user)
{
    // The chooser and both scripts have to be in place before DoModal, which would otherwise wait
    // for a real user. Being declared before dlg, they are also destroyed after it.
    step_chooser chooser(chosen);
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{user};
    Dlg dlg;
    dlg.m_duration = duration;
    dlg.m_file = file;
    // Replaces the folder the constructor derives from the host, so the folder check below does
    // not depend on which host is set.
    dlg.m_startFolder = QStringLiteral("/data/settings");
    step_run r;
    r.result = dlg.DoModal();
    r.duration = dlg.m_duration;
    r.file = dlg.m_file;
    for (const auto &b : boxes.boxes())
        r.boxes << b.text;
    // With no dialog recorded, front() would be undefined; shown then keeps its defaults.
    if (!script.dialogs().empty())
        r.shown = script.dialogs().front();
    EXPECT_LE(chooser.asked.size(), 1u);
    for (const auto &a : chooser.asked) {
        EXPECT_EQ(a.title, QStringLiteral("Wybierz plik"));
        EXPECT_EQ(a.folder, QStringLiteral("/data/settings"));
        EXPECT_EQ(a.filter, vqxw::load_string(vqxw::IDS_ZT620E_SET_FILTER));
    }
    return r;
}

TEST(Zt620eStepDialog, OkAndChoosingCheckTheDurationAndTheFile)
{
    const QString no_file = QStringLiteral("Brak nazwy pliku z ustawieniami !");
    // The rows fix the duration's range at 1 to 60000: 0 and 60001 are refused, 1 and 60000
    // accepted. The first row lacks a file as well, yet expects a box other than the no-file one,
    // so the duration is checked before the file.
    const struct {
        const char *what;
        int duration;       // given by the caller
        QString file;       // given by the caller
        const char *typed;  // into the duration, null: untouched
        bool choose;        // "Wybierz plik" pressed before OK
        QString chosen;     // the file dialog's answer
        int result;
        // Compared, like file_after, only in rows that end with OK.
        int duration_after;
        QString file_after;
        // Also the number of message boxes expected. With a file to choose but 0 minutes it is 2:
        // one for the choose button, one for OK.
        int refused;        // presses after which the dialog stayed open
        bool box_no_file;   // else a range box when refused
    } cases[] = {
        {"new step, OK at once", 0, QString(), nullptr, false, QString(), vqxw::IDCANCEL, 0, QString(), 1, false},
        {"new step, a file, 0 min", 0, QString(), nullptr, true, QStringLiteral("/d/a.set"), vqxw::IDCANCEL, 0, QString(), 2, false},
        {"no file", 0, QString(), "15", false, QString(), vqxw::IDCANCEL, 0, QString(), 1, true},
        {"file chosen", 0, QString(), "60000", true, QStringLiteral("/d/b.set"), vqxw::IDOK, 60000, QStringLiteral("/d/b.set"), 0, false},
        {"file dialog cancelled keeps the file", 5, QStringLiteral("/d/c.set"), nullptr, true, QString(), vqxw::IDOK, 5, QStringLiteral("/d/c.set"), 0, false},
        {"past the range", 5, QStringLiteral("/d/c.set"), "60001", false, QString(), vqxw::IDCANCEL, 5, QStringLiteral("/d/c.set"), 1, false},
        {"empty duration", 5, QStringLiteral("/d/c.set"), "", false, QString(), vqxw::IDCANCEL, 5, QStringLiteral("/d/c.set"), 1, false},
        {"edited step", 5, QStringLiteral("/d/c.set"), "1", false, QString(), vqxw::IDOK, 1, QStringLiteral("/d/c.set"), 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run user;
        // Null and "" differ here: null leaves the caller's duration in the field, "" empties it,
        // which is refused.
        if (c.typed != nullptr)
            user.fill(Dlg::IDC_DURATION, QString::fromUtf8(c.typed));
        if (c.choose)
            user.press(Dlg::IDC_CHOOSE);
        user.press(vqxw::IDOK);
        // A refused OK leaves the dialog open, so the script needs a Cancel to let DoModal return.
        if (c.result != vqxw::IDOK)
            user.press(vqxw::IDCANCEL);
        const step_run r = run_step(c.duration, c.file, c.chosen, user);
        EXPECT_EQ(r.result, c.result);
        EXPECT_TRUE(r.shown.missing.isEmpty()) << r.shown.missing.join(u',').toStdString();
        if (c.result == vqxw::IDOK) {
            EXPECT_EQ(r.duration, c.duration_after);
            EXPECT_EQ(r.file, c.file_after);
        }
        ASSERT_EQ(r.boxes.size(), size_t(c.refused));
        for (const QString &b : r.boxes) {
            // A range box is recognised only by not being the no-file text; its own wording is not
            // compared.
            if (c.box_no_file)
                EXPECT_EQ(b, no_file);
            else
                EXPECT_NE(b, no_file);
        }
    }
}

TEST(Zt620eStepDialog, ChoosingShowsThePathAndTheFieldIsReadOnly)
{
    QString shown;
    bool read_only = false;
    run user;
    // The duration is filled first because a new step starts at 0, and choosing is refused while
    // the duration is out of range. The callback looks at the field while the dialog is still open
    // and stores what it saw in the locals above.
    user.fill(Dlg::IDC_DURATION, QStringLiteral("30")).press(Dlg::IDC_CHOOSE).look([&](vqxw::dialog &d) {
        auto *field = d.Control<QLineEdit>(Dlg::IDC_FILE);
        // Inside the lambda this ASSERT leaves only the lambda; shown then stays empty and the
        // comparison after the run fails too.
        ASSERT_NE(field, nullptr);
        shown = field->text();
        read_only = field->isReadOnly();
    });
    user.press(vqxw::IDCANCEL);
    const step_run r = run_step(0, QString(), QStringLiteral("/d/x.set"), user);
    EXPECT_EQ(r.result, vqxw::IDCANCEL);
    EXPECT_EQ(shown, QStringLiteral("/d/x.set"));
    EXPECT_TRUE(read_only);
}

// Both conditions are needed: a directory configured as separate and a path that is not empty.
// "/srv/vqx" then gives "/srv/vqx/settings", and the other two rows give an empty folder.
TEST(Zt620eStepDialog, StartFolderOnlyWithASeparateDataDirectory)
{
    const struct {
        bool separate;
        QString dir, expected;
    } cases[] = {
        {true, QStringLiteral("/srv/vqx"), QStringLiteral("/srv/vqx/settings")},
        {false, QStringLiteral("/opt/vqx"), QString()},
        {true, QString(), QString()},
    };
    for (const auto &c : cases) {
        device_host_t host;
        host.data_dir = [&c] { return c.dir; };
        host.data_dir_configured = [&c] { return c.separate; };
        DeviceSetHost(host);
        EXPECT_EQ(DeviceDataSubfolder(QStringLiteral("settings")), c.expected) << c.dir.toStdString();
        // A new dialog is built for each row because the start folder is taken at construction, so
        // the host has to be set first.
        EXPECT_EQ(Dlg().m_startFolder, c.expected) << c.dir.toStdString();
    }
    // The last host's lambdas refer to a row of the local table, so it is replaced before the
    // table goes out of scope.
    DeviceSetHost({});
}

} // namespace

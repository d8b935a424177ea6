// The report settings dialog: the arrangement options' rules and their controls' enabling,
// the series chosen at the start (initial names, the caller's list), the results handed back
// only after the cache holds the range, the report profiles as they stand in "vqxc.cfg", and
// the ends of an opening that fails.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/client_config.h"
#include "log_tables_fake.h"
#include "series_dialog_openings.h"
#include "logdata/log_report_dialog.h"
#include "logdata/log_profile_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// The span from here to the latest data is 600000 seconds, a little under seven days.
constexpr int64_t report_t0 = 1700000000;  // the earliest data
constexpr int64_t report_t1 = 1700600000;  // the latest data
// This is 100000 seconds after the latest data, about 28 hours. The same number becomes the id of
// a profile saved through the dialog, which is why "1700700000" appears in the expected sections.
constexpr int64_t report_now = 1700700000; // within 7 days of the latest: preset 8 by default

// A fixed time makes both the default preset and the ids of saved profiles predictable.
int64_t report_clock() { return report_now; }

// The tables behind the dialog. Types 2 and 17 are offered as columns and type 15 is not.
// "s/komentarz" ends 100 seconds after the others and so sets the end of the whole span, and
// "s/hidden", marked false, must not be offered at all.
std::vector<fake_log_table> report_catalogue()
{
    return {
        {"s/temp", 2, report_t0, report_t1, 10},
        {"s/temp_res1", 2, report_t0, report_t1, 4},
        {"s/alarm", 15, report_t0 - 5000, report_t1 + 5000, 2}, // not a report's series, nor its span
        {"s/temp_res2", 2, report_t0, report_t1, 4},
        {"s/tempo", 2, report_t0, report_t1, 4},
        {"s/wilg", 2, report_t0, report_t1, 10},
        {"s/dev/a", 2, report_t0, report_t1, 3},
        {"s/dev/EVENT", 17, report_t0, report_t1, 3},
        {"s/komentarz", 17, report_t0 + 100, report_t1 + 100, 3},
        {"s/hidden", 2, report_t0, report_t1, 1, false},
    };
}

// Gives the first column of a list from top to bottom. The order matters, because the order of the
// chosen series is the order of the report's columns.
QStringList report_rows(vqxw::dialog &d, unsigned list)
{
    QStringList rows;
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) rows << tree->topLevelItem(i)->text(0);
    return rows;
}

// Highlights the row with this text after clearing the earlier highlight, so that Add or Remove
// acts on it alone. A text that isn't in the list leaves nothing highlighted.
void report_highlight(vqxw::dialog &d, unsigned list, const QString &text)
{
    auto *tree = d.Control<QTreeWidget>(list);
    tree->clearSelection();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text) tree->topLevelItem(i)->setSelected(true);
}

// A request list as lines "type name from to".
std::vector<std::string> report_requests(const std::vector<log_cache_request_t> &requests)
{
    std::vector<std::string> out;
    // One line for each request, in the order given, such as "2 s/temp 1700000000 1700600100".
    for (const log_cache_request_t &r : requests)
        out.push_back(std::to_string(r.type) + " " + r.name + " " + std::to_string(r.from) + " " + std::to_string(r.to));
    return out;
}

// The cast isn't checked at run time, so this may be used just in steps that run on the report
// dialog, not in those of the name dialog.
CDialogLogDataReport &report_of(vqxw::dialog &d) { return static_cast<CDialogLogDataReport &>(d); }

// Holds what a caller of the dialog would own: the tables, the list of chosen series and the
// configuration. The dialogs get pointers to these members and are local to each test, so they end
// before the members do.
class LogReportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables_.tables = report_catalogue();
        dir_ = std::filesystem::temp_directory_path() /
               ("logreport-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "vqxc.cfg").string();
        {
            // The block closes the stream before Load reads the file.
            std::ofstream f(path_);
            // The one stored profile has a series of site "t". The dialogs here work on site "s",
            // so it must not be listed, and saving or deleting must leave its section as it is.
            f << "/options\nvqxc-log 0\n"
                 "/profiles/report/100\nname Obca\n/profiles/report/100/series/0000\nvar t/temp\n";
        }
        ASSERT_EQ(config_.Load(path_.c_str(), false), 0);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Gives a dialog everything it needs and has to run before DoModal. The dialog writes its
    // result to selection_ through the pointer, so a test reads the accepted series there.
    void Prepare(CDialogLogDataReport &d)
    {
        d.m_tables = &tables_;
        d.m_site_name = "s";
        d.m_config = &config_;
        d.m_selection = &selection_;
        d.m_clock = report_clock;
    }
    // The lines of the file's "/profiles/report" sections.
    std::string ReportSections() const { return logdata_test::ProfileFileSections(path_, "/profiles/report"); }

    fake_log_tables tables_;
    // One offered series is chosen by default, so tests about other settings aren't stopped by the
    // refusal of an empty list.
    std::vector<SeriesChoice> selection_ = {{"s/wilg", 2, 0}};
    std::filesystem::path dir_;
    std::string path_;
    CClientConfig config_;
};

} // namespace

// Each case types the options, presses OK and then Cancel. An accepted case ends at OK; a refused
// one shows its message, keeps the dialog open and ends at Cancel.
TEST_F(LogReportDialog, ArrangementRulesRefuseWithTheirMessages)
{
    // One set of typed options with its outcome. The fields of accepted follow report_align_t:
    // time change, shift, division on, division, fill empty cells, fill with the average, rows by
    // variables.
    struct align_case {
        const char *name;
        bool enable;
        const char *move;
        bool equal_enable;
        const char *equal;
        const char *refusal; // null: accepted
        report_align_t accepted;
    };
    // The shift is limited to 1 to 3600, and a division of 0 or 86401 is refused. The shift is
    // also held against half the division: 16 over 30 fails, while 15 passes over 29 although half
    // of 29 is 14.5. Spaces around a number are dropped, but "5 min" isn't a number. With the
    // division off, its text isn't read, so "abc" is accepted and gives 0.
    const align_case cases[] = {
        {"shift 16 over a division of 30", true, "16", true, "30",
         "Dopuszczale przesunięcie nie może być większe niż połowa nowego podziału czasu", {}},
        {"shift 15 with a division of 29", true, "15", true, "29", nullptr, {1, 15, 1, 29, 0, 1, 0}},
        {"half of an even division", true, "3600", true, "7200", nullptr, {1, 3600, 1, 7200, 0, 1, 0}},
        {"shift 0", true, "0", false, "30",
         "Należy podać dopuszczalne przesunięcie używane do korekty czasów w tabeli (np. 5 minut)", {}},
        {"shift 3601", true, "3601", false, "30",
         "Należy podać dopuszczalne przesunięcie używane do korekty czasów w tabeli (np. 5 minut)", {}},
        {"shift not a number", true, "5 min", false, "30",
         "Należy podać dopuszczalne przesunięcie używane do korekty czasów w tabeli (np. 5 minut)", {}},
        {"division 86401", true, "5", true, "86401", "Należy podać nowy podział czasów w tabeli (np. 60 minut)", {}},
        {"division 0", true, "5", true, "0", "Należy podać nowy podział czasów w tabeli (np. 60 minut)", {}},
        {"shift alone", true, " 7 ", false, "abc", nullptr, {1, 7, 0, 0, 0, 1, 0}},
        // With the time change off nothing of it is read: both numbers stay 0.
        {"time change off", false, "abc", true, "99999", nullptr, {0, 0, 0, 0, 0, 1, 0}},
    };
    for (const align_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogDataReport dialog;
        Prepare(dialog);
        // Everything starts at 0, so a 1 or a number in the result comes from the steps below and
        // not from the defaults.
        dialog.m_align = {0, 0, 0, 0, 0, 0, 0};
        vqxw::dialog_script::run user;
        // The time change is set before the other options because its check is what enables them.
        user.check(CDialogLogDataReport::IDC_ALIGN_ENABLE, c.enable)
            .check(CDialogLogDataReport::IDC_ALIGN_EQUAL_ENABLE, c.equal_enable)
            .fill(CDialogLogDataReport::IDC_ALIGN_MOVE, QString::fromUtf8(c.move))
            .fill(CDialogLogDataReport::IDC_ALIGN_EQUAL, QString::fromUtf8(c.equal))
            .check(CDialogLogDataReport::IDC_ALIGN_FILL_AVERAGE, true)
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const int result = dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
        // A refusal has to come before the cache is asked for anything, so no request may be
        // recorded. The box is an error box with the message of the rule that failed.
        if (c.refusal != nullptr) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            EXPECT_EQ(script.dialogs()[0].refused, 1);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
            EXPECT_TRUE(tables_.request_fills.empty());
        } else {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_TRUE(boxes.boxes().empty());
            // The whole set is compared, so a value that should have been left unread shows up as
            // a difference.
            EXPECT_EQ(dialog.m_align, c.accepted);
        }
        // The tables belong to the fixture and are shared by all cases. Requests of an accepted
        // case would otherwise count against the next refused one.
        tables_.request_fills.clear();
    }
}

TEST_F(LogReportDialog, ArrangementControlsFollowTheirChecks)
{
    // A picture of the arrangement controls: whether each one is enabled, and for the rows by
    // variables also whether it is checked.
    struct enabled_t {
        bool move, equal_enable, equal, fill_average, vertically, vertically_checked;
        // The compiler's memberwise comparison, which the comparison of the whole vector at the
        // end relies on.
        bool operator==(const enabled_t &) const = default;
    };
    const auto state = [](vqxw::dialog &d) {
        // Asks for the control as a plain QWidget, so the same lambda serves check boxes and
        // edits.
        const auto on = [&](unsigned id) { return d.Control<QWidget>(id)->isEnabled(); };
        return enabled_t{on(CDialogLogDataReport::IDC_ALIGN_MOVE), on(CDialogLogDataReport::IDC_ALIGN_EQUAL_ENABLE),
                         on(CDialogLogDataReport::IDC_ALIGN_EQUAL), on(CDialogLogDataReport::IDC_ALIGN_FILL_AVERAGE),
                         on(CDialogLogDataReport::IDC_ALIGN_VERTICALLY),
                         d.Control<QCheckBox>(CDialogLogDataReport::IDC_ALIGN_VERTICALLY)->isChecked()};
    };
    CDialogLogDataReport dialog;
    Prepare(dialog);
    dialog.m_align = {0, 0, 0, 0, 0, 1, 1}; // rows by variables, no time change
    // The states are collected while the dialog runs and compared afterwards, because the steps
    // are played inside DoModal.
    std::vector<enabled_t> seen;
    QString move_text, equal_text;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            seen.push_back(state(d));
            move_text = d.Control<QLineEdit>(CDialogLogDataReport::IDC_ALIGN_MOVE)->text();
            equal_text = d.Control<QLineEdit>(CDialogLogDataReport::IDC_ALIGN_EQUAL)->text();
        })
        .check(CDialogLogDataReport::IDC_ALIGN_ENABLE, true)
        .look([&](vqxw::dialog &d) { seen.push_back(state(d)); })
        .check(CDialogLogDataReport::IDC_ALIGN_EQUAL_ENABLE, true)
        .look([&](vqxw::dialog &d) { seen.push_back(state(d)); })
        // The division stays checked while disabled and still keeps the rows by time.
        .check(CDialogLogDataReport::IDC_ALIGN_ENABLE, false)
        .look([&](vqxw::dialog &d) { seen.push_back(state(d)); })
        .check(CDialogLogDataReport::IDC_ALIGN_ENABLE, true)
        .check(CDialogLogDataReport::IDC_ALIGN_EQUAL_ENABLE, false)
        .check(CDialogLogDataReport::IDC_ALIGN_ENABLE, false)
        .look([&](vqxw::dialog &d) { seen.push_back(state(d)); })
        .check(CDialogLogDataReport::IDC_ALIGN_FILL, true)
        .look([&](vqxw::dialog &d) { seen.push_back(state(d)); })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    // A shift or a division of 0 shows the suggested 5 and 30.
    EXPECT_EQ(move_text, QStringLiteral("5"));
    // The suggestions are in the edits from the opening, even though the time change is off and
    // both edits are disabled.
    EXPECT_EQ(equal_text, QStringLiteral("30"));
    // The shift needs the time change, and the division's minutes need both checks. Rows by
    // variables are enabled while the time change, the division and the filling are all unchecked,
    // so the fourth state keeps them disabled because of the division that is still checked. Once
    // cleared, the rows' own check isn't brought back: the fifth state has it enabled but
    // unchecked.
    const std::vector<enabled_t> expected = {
        {false, false, false, false, true, true}, // as opened
        {true, true, false, false, false, false}, // time change on: rows by variables cleared
        {true, true, true, false, false, false},  // the division's minutes
        {false, false, false, false, false, false},
        {false, false, false, false, true, false}, // everything clear again
        {false, false, false, true, false, false}, // filling empty cells
    };
    EXPECT_EQ(seen, expected);
}

// Follows one whole run: the starting choice, the filter, Add, Remove, a new range and OK, then
// what the caller receives and what the cache was asked for.
TEST_F(LogReportDialog, ChoosesTheStartingSeriesAndHandsThemBackAfterTheCacheFill)
{
    CDialogLogDataReport dialog;
    Prepare(dialog);
    dialog.m_configuration = true;
    dialog.m_initial_names = {"s/temp", "s/dev/"};
    // Three entries of the caller's list: one offered, one without a table and one that is hidden.
    // Just the first may appear among the chosen series, and its position 4 must not be carried
    // over.
    selection_ = {{"s/komentarz", 17, 4}, {"s/gone", 2, 1}, {"s/hidden", 2, 2}};
    QStringList chosen_at_start, offered_at_start, filtered;
    QString ok_text, cancel_text, earliest, latest;
    int preset_at_start = -1;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            chosen_at_start = report_rows(d, CDialogLogDataReport::IDC_SELECTED);
            offered_at_start = report_rows(d, CDialogLogDataReport::IDC_AVAILABLE);
            ok_text = d.Control<QPushButton>(1u)->text();
            cancel_text = d.Control<QPushButton>(2u)->text();
            earliest = d.Control<QLabel>(CDialogLogDataReport::IDC_EARLIEST)->text();
            latest = d.Control<QLabel>(CDialogLogDataReport::IDC_LATEST)->text();
            preset_at_start = d.Control<QComboBox>(CDialogLogDataReport::IDC_PRESET)->currentIndex();
        })
        .fill(CDialogLogDataReport::IDC_FILTER, QStringLiteral("  wil "))
        .look([&](vqxw::dialog &d) {
            // The filter's text has spaces around it, and they are dropped: "wil" leaves one row.
            // Filtering narrows the available list, and the row it leaves can be highlighted and
            // added as usual.
            filtered = report_rows(d, CDialogLogDataReport::IDC_AVAILABLE);
            report_highlight(d, CDialogLogDataReport::IDC_AVAILABLE, QStringLiteral("D:s/wilg"));
        })
        .press(CDialogLogDataReport::IDC_ADD)
        .look([&](vqxw::dialog &d) { report_highlight(d, CDialogLogDataReport::IDC_SELECTED, QStringLiteral("D:s/temp_res2")); })
        .press(CDialogLogDataReport::IDC_REMOVE)
        .look([&](vqxw::dialog &d) { report_of(d).OnTimeRangeChanged(0); }) // "wszystko"
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    // Initial names: the table with its older versions (not "s/tempo"), a prefix without its
    // "/EVENT" table; then the caller's entries that are offered, each with position -1.
    EXPECT_EQ(chosen_at_start, (QStringList{"D:s/temp", "D:s/temp_res1", "D:s/temp_res2", "D:s/dev/a", "D:s/komentarz"}));
    // A chosen series leaves the available list. "s/dev/EVENT" stays there because the prefix
    // skipped it, and the alarm and the hidden table are in neither list.
    EXPECT_EQ(offered_at_start, (QStringList{"D:s/tempo", "D:s/wilg", "D:s/dev/EVENT"}));
    EXPECT_EQ(filtered, QStringList{"D:s/wilg"});
    EXPECT_EQ(ok_text, QStringLiteral("OK"));
    EXPECT_EQ(cancel_text, QStringLiteral("Anuluj"));
    EXPECT_FALSE(earliest.isEmpty());
    EXPECT_NE(earliest, latest);
    EXPECT_EQ(preset_at_start, 8); // the latest data lies within the last seven days
    // The order is that of the chosen list: the starting series without the removed "s/temp_res2",
    // then "s/wilg" at the end because it was added last.
    const std::vector<SeriesChoice> out = {{"s/temp", 2, -1},  {"s/temp_res1", 2, -1}, {"s/dev/a", 2, -1},
                                           {"s/komentarz", 17, -1}, {"s/wilg", 2, -1}};
    EXPECT_EQ(selection_, out);
    EXPECT_EQ(dialog.m_preset, 0);
    // The whole span of the history and text tables (the alarm table aside), one request per
    // series in column order, all in one run.
    EXPECT_EQ(dialog.m_start, report_t0);
    // The end comes from "s/komentarz", 100 seconds after the other tables. Had the alarm table
    // counted, the range would be 5000 seconds wider on each side.
    EXPECT_EQ(dialog.m_end, report_t1 + 100);
    // Asserted because the single run is indexed below.
    ASSERT_EQ(tables_.request_fills.size(), 1u);
    // All series are requested for the same range, even where a table's own data ends earlier.
    const std::string range = " " + std::to_string(report_t0) + " " + std::to_string(report_t1 + 100);
    EXPECT_EQ(report_requests(tables_.request_fills[0]),
              (std::vector<std::string>{"2 s/temp" + range, "2 s/temp_res1" + range, "2 s/dev/a" + range,
                                        "17 s/komentarz" + range, "2 s/wilg" + range}));
    EXPECT_TRUE(tables_.fills.empty());
    // Each lock taken on the tables has been released by the time the dialog is closed.
    EXPECT_EQ(tables_.locks, tables_.unlocks);
}

// The user changes the series, the range and the options, and the cache then refuses. Since
// results are handed back after the fill, the caller must find each setting as it was.
TEST_F(LogReportDialog, AFailedCacheFillLeavesTheCallersSettings)
{
    tables_.fill_answer = false;
    selection_ = {{"s/wilg", 2, 3}};
    CDialogLogDataReport dialog;
    Prepare(dialog);
    // These settings differ from what the steps below choose, so a value written back too early
    // would show.
    dialog.m_preset = 1;
    dialog.m_start = report_t0 + 10;
    dialog.m_end = report_t1 - 10;
    dialog.m_profile = QStringLiteral("Obca");
    // Taken before the dialog runs, for comparison with the options after the failed OK, when the
    // user has turned the time change on.
    const report_align_t align_in = dialog.m_align;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) { report_highlight(d, CDialogLogDataReport::IDC_AVAILABLE, QStringLiteral("D:s/temp")); })
        .press(CDialogLogDataReport::IDC_ADD)
        .check(CDialogLogDataReport::IDC_ALIGN_ENABLE, true)
        .fill(CDialogLogDataReport::IDC_ALIGN_MOVE, QStringLiteral("10"))
        .look([&](vqxw::dialog &d) { report_of(d).OnTimeRangeChanged(0); })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    // The script presses OK and nothing after it: the failed fill itself closes the dialog, with
    // the result of a cancel.
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(tables_.request_fills.size(), 1u);
    // The cache was asked for both the old and the added series, so the failure came after the
    // user's choice had been read.
    ASSERT_EQ(tables_.request_fills[0].size(), 2u);
    EXPECT_EQ(tables_.request_fills[0][0].name, "s/wilg");
    EXPECT_EQ(tables_.request_fills[0][1].name, "s/temp");
    // The position 3 is still there. An accepted dialog would have written -1 and added "s/temp".
    EXPECT_EQ(selection_, (std::vector<SeriesChoice>{{"s/wilg", 2, 3}}));
    EXPECT_EQ(dialog.m_preset, 1);
    EXPECT_EQ(dialog.m_start, report_t0 + 10);
    EXPECT_EQ(dialog.m_end, report_t1 - 10);
    EXPECT_EQ(dialog.m_profile, QStringLiteral("Obca"));
    EXPECT_EQ(dialog.m_align, align_in);
}

TEST_F(LogReportDialog, RefusesAnEmptySelection)
{
    // Without this the default "s/wilg" would be chosen and OK accepted.
    selection_.clear();
    CDialogLogDataReport dialog;
    Prepare(dialog);
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK).press(vqxw::IDCANCEL)};
    vqxw::message_box_script boxes;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    // The refused OK leaves the dialog open, and the Cancel that follows closes it. No request
    // reaches the cache.
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie wybrano żadnych kolumn !"));
    EXPECT_TRUE(tables_.request_fills.empty());
}

// Three dialogs run one after another on the same file: the first two save a profile each, and the
// third loads both. Each of the first two is in a block of its own and is gone before the file's
// text is compared.
TEST_F(LogReportDialog, ProfilesAreWrittenAndReadAsTheirKeys)
{
    // Saved with "od ... do ...": the range, the series with their types and positions, the
    // seven options; the other site's profile is not listed.
    selection_ = {{"s/temp", 2, 0}, {"s/komentarz", 17, 0}};
    QStringList listed;
    {
        CDialogLogDataReport dialog;
        Prepare(dialog);
        // Preset 1 is the range given by its two ends, so the profile has to store both.
        dialog.m_preset = 1;
        dialog.m_start = report_t0 + 3600;
        dialog.m_end = report_t1 - 3600;
        vqxw::dialog_script::run user;
        // The names are collected at the start, before anything is saved, and must not include the
        // other site's profile.
        user.look([&](vqxw::dialog &d) {
                auto *list = d.Control<QComboBox>(CDialogLogDataReport::IDC_PROFILE);
                for (int i = 0; i < list->count(); ++i) listed << list->itemText(i);
            })
            .check(CDialogLogDataReport::IDC_ALIGN_ENABLE, true)
            .fill(CDialogLogDataReport::IDC_ALIGN_MOVE, QStringLiteral("10"))
            .check(CDialogLogDataReport::IDC_ALIGN_EQUAL_ENABLE, true)
            .fill(CDialogLogDataReport::IDC_ALIGN_EQUAL, QStringLiteral("60"))
            .check(CDialogLogDataReport::IDC_ALIGN_FILL, true)
            .check(CDialogLogDataReport::IDC_ALIGN_FILL_AVERAGE, false)
            .press(CDialogLogDataReport::IDC_PROFILE_SAVE)
            // A shift above half the division refuses the save before the name is asked.
            .fill(CDialogLogDataReport::IDC_ALIGN_MOVE, QStringLiteral("31"))
            .press(CDialogLogDataReport::IDC_PROFILE_SAVE)
            .press(vqxw::IDCANCEL);
        // The two runs are played in the order in which the dialogs open: the report dialog, then
        // the name dialog from its save button. The second press of that button is refused before
        // a name is asked, so there are two dialogs and not three.
        vqxw::dialog_script script{user, vqxw::dialog_script::run().fill(CDialogLogDataProfileSave::IDC_NAME, QStringLiteral("Kotłownia")).press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(script.dialogs().size(), 2u);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("Dopuszczale przesunięcie nie może być większe niż połowa nowego podziału czasu"));
    }
    EXPECT_TRUE(listed.isEmpty());
    const std::string from = std::to_string(report_t0 + 3600), to = std::to_string(report_t1 - 3600);
    // The keys stand in name order, which puts the name and the range among the options. The id is
    // the fixed clock's time. The positions are written as -1, although the caller's list had 0.
    const std::string first =
        "/profiles/report/100\nname Obca\n/profiles/report/100/series/0000\nvar t/temp\n"
        "/profiles/report/1700700000\nalign_enable 1\nalign_equal 60\nalign_equal_enable 1\nalign_fill_av 0\n"
        "align_fill_enable 1\nalign_move 10\nalign_vertically 0\nfrom " + from + "\nname Kotłownia\ntimespan 1\nto " + to + "\n"
        "/profiles/report/1700700000/series/0000\npos -1\ntype 2\nvar s/temp\n"
        "/profiles/report/1700700000/series/0001\npos -1\ntype 17\nvar s/komentarz\n";
    // The report dialog was cancelled, yet the profile is in the file: saving a profile writes at
    // once and doesn't wait for OK.
    EXPECT_EQ(ReportSections(), first);

    // "wszystko" writes neither "from" nor "to"; a second save in the same second takes the
    // next id.
    {
        CDialogLogDataReport dialog;
        Prepare(dialog);
        // Preset 0 covers all the data and has no ends of its own. The series are again the two
        // from selection_, since the cancelled dialog before left that list alone.
        dialog.m_preset = 0;
        vqxw::dialog_script::run user;
        user.press(CDialogLogDataReport::IDC_PROFILE_SAVE).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user, vqxw::dialog_script::run().fill(CDialogLogDataProfileSave::IDC_NAME, QStringLiteral("Całość")).press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    }
    // The options are a new dialog's defaults: all 0 except filling with the average. The earlier
    // profile's options must not appear here.
    EXPECT_EQ(ReportSections(), first +
                                    "/profiles/report/1700700001\nalign_enable 0\nalign_equal 0\nalign_equal_enable 0\n"
                                    "align_fill_av 1\nalign_fill_enable 0\nalign_move 0\nalign_vertically 0\n"
                                    "name Całość\ntimespan 0\n"
                                    "/profiles/report/1700700001/series/0000\npos -1\ntype 2\nvar s/temp\n"
                                    "/profiles/report/1700700001/series/0001\npos -1\ntype 17\nvar s/komentarz\n");

    // Loading: the series with their stored positions, the options into their controls, the
    // range of preset 1; then the profile of preset 0 keeps that remembered range.
    selection_ = {{"s/wilg", 2, 0}};
    CDialogLogDataReport dialog;
    Prepare(dialog);
    dialog.m_profile = QStringLiteral("kot"); // selected by its beginning, not loaded
    QString selected_at_start;
    QStringList chosen_after_load, chosen_after_second;
    // The starting values are the opposite of the expected ones, so a load that doesn't reach the
    // controls is noticed.
    bool division_on = false, fill_average = true;
    int64_t start_after_load = 0, start_after_second = 0;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogLogDataReport::IDC_PROFILE);
            selected_at_start = list->currentText();
            // The row is set in code and LoadProfile is called directly, in place of the user's
            // choice from the list.
            list->setCurrentIndex(list->findText(QStringLiteral("Kotłownia")));
            report_of(d).LoadProfile();
            chosen_after_load = report_rows(d, CDialogLogDataReport::IDC_SELECTED);
            division_on = d.Control<QCheckBox>(CDialogLogDataReport::IDC_ALIGN_EQUAL_ENABLE)->isChecked() &&
                          d.Control<QLineEdit>(CDialogLogDataReport::IDC_ALIGN_EQUAL)->text() == QStringLiteral("60");
            fill_average = d.Control<QCheckBox>(CDialogLogDataReport::IDC_ALIGN_FILL_AVERAGE)->isChecked();
            // Reads the start of the range as the pickers show it, which is now the one stored
            // with "Kotłownia".
            start_after_load = report_of(d).Picked(false);
            list->setCurrentIndex(list->findText(QStringLiteral("Całość")));
            report_of(d).LoadProfile();
            // Goes from "wszystko" back to the range given by its ends. The profile loaded last
            // has no ends, so the start from "Kotłownia" must return.
            report_of(d).OnTimeRangeChanged(1);
            chosen_after_second = report_rows(d, CDialogLogDataReport::IDC_SELECTED);
            start_after_second = report_of(d).Picked(false);
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(selected_at_start, QStringLiteral("Kotłownia"));
    EXPECT_EQ(chosen_after_load, (QStringList{"D:s/temp", "D:s/komentarz"}));
    EXPECT_TRUE(division_on);
    EXPECT_FALSE(fill_average);
    EXPECT_EQ(start_after_load, report_t0 + 3600);
    // The second load replaces the series as well; they aren't appended to the two already there.
    EXPECT_EQ(chosen_after_second, (QStringList{"D:s/temp", "D:s/komentarz"}));
    EXPECT_EQ(start_after_second, report_t0 + 3600);
    // The time-range change cleared the profile's selection: OK hands back no name.
    EXPECT_TRUE(dialog.m_profile.isEmpty());
    // These are the options of "Całość". Loading it turned off the time change and the division
    // and set the average again, so nothing of "Kotłownia" is left.
    EXPECT_EQ(dialog.m_align, (report_align_t{0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(LogReportDialog, AFailedOpeningEndsAsCancel)
{
    // The helper runs the openings itself, so it gets the catalogue and a function that prepares
    // each dialog the way the other tests do.
    logdata_test::ExpectFailedOpeningsCancel<CDialogLogDataReport>(report_catalogue(),
                                                                   [this](CDialogLogDataReport &d) { Prepare(d); });
}

TEST_F(LogReportDialog, DeletingTheLoadedProfileClearsTheSeriesAndTheRange)
{
    // A profile with a ten-minute range, far from the data's default, so that going back to the
    // default preset can be seen.
    report_profile_t stored;
    stored.preset = 1;
    stored.from = report_t0 + 600;
    stored.to = report_t0 + 1200;
    stored.series = {{"s/temp", 2, 0}};
    // The conversion covers the settings and the series; the name is set separately, before the
    // save that needs it.
    log_profile_t profile = ReportProfileValues(stored);
    profile.name = "Stary";
    ASSERT_EQ(SaveLogProfile(config_, log_profile_kind::report, profile, "", 500, nullptr), 0);
    selection_ = {{"s/wilg", 2, 0}};
    CDialogLogDataReport dialog;
    Prepare(dialog);
    QStringList chosen_after_load, chosen_after_delete, listed_after_delete;
    int preset_after_delete = -1;
    bool delete_on = true;
    unsigned help_asked = 0;
    // The hook is shared by the dialogs and captures a local variable by reference, so it has to
    // be cleared again before this test ends.
    logdata_dialog_help.set([&](QWidget *, unsigned id) { help_asked = id; });
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogLogDataReport::IDC_PROFILE);
            list->setCurrentIndex(list->findText(QStringLiteral("Stary")));
            // Loading replaces "s/wilg" with the profile's "s/temp". The delete that follows acts
            // on this selected profile.
            report_of(d).LoadProfile();
            chosen_after_load = report_rows(d, CDialogLogDataReport::IDC_SELECTED);
        })
        .press(CDialogLogDataReport::IDC_PROFILE_DELETE)
        .look([&](vqxw::dialog &d) {
            chosen_after_delete = report_rows(d, CDialogLogDataReport::IDC_SELECTED);
            auto *list = d.Control<QComboBox>(CDialogLogDataReport::IDC_PROFILE);
            for (int i = 0; i < list->count(); ++i) listed_after_delete << list->itemText(i);
            preset_after_delete = d.Control<QComboBox>(CDialogLogDataReport::IDC_PRESET)->currentIndex();
            delete_on = d.Control<QPushButton>(CDialogLogDataReport::IDC_PROFILE_DELETE)->isEnabled();
        })
        .press(CDialogLogDataReport::IDC_HELP)
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes{vqxw::IDYES};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    // Cleared right after the dialog closes and before the assertions, since a failed one would
    // leave the function with the hook still set.
    logdata_dialog_help.clear();
    EXPECT_EQ(chosen_after_load, QStringList{"D:s/temp"});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Czy na pewno chcesz usunąć profil Stary ?"));
    // The list is emptied. The "s/wilg" with which the dialog was opened doesn't come back.
    EXPECT_TRUE(chosen_after_delete.isEmpty());
    // "Stary" was the one profile of this site. "Obca" is still in the file but isn't listed here.
    EXPECT_TRUE(listed_after_delete.isEmpty());
    EXPECT_EQ(preset_after_delete, 8); // the default of the data
    EXPECT_FALSE(delete_on);
    // The help button passes on the dialog's own id.
    EXPECT_EQ(help_asked, CDialogLogDataReport::IDD);
    // The deletion was written to the file at once, although the dialog was cancelled afterwards,
    // and the other site's profile is unchanged.
    EXPECT_EQ(ReportSections(), "/profiles/report/100\nname Obca\n/profiles/report/100/series/0000\nvar t/temp\n");
    // Cancel: the caller's list as it was.
    EXPECT_EQ(selection_, (std::vector<SeriesChoice>{{"s/wilg", 2, 0}}));
}

// The map settings dialog over a data file written by the database layer: what it chooses at
// the start (the preselection of a logger's prefix and of a table with its "_res" versions,
// the caller's series, the span kind), the route it requires before OK, the results handed
// back (the series in row order with their newest times, the range, the cache requests), the
// map profiles as they stand in "vqxc.cfg", and the ends of an opening that fails.
#include <gtest/gtest.h>

#include <QComboBox>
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
#include "logdata/log_db_tables.h"
#include "logdata/log_map_dialog.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_series_picker.h"
#include "logdata_test_files.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using logdata_test::kT0;

// This description and the longitude's below differ in one field, the fourth: 42 here, 43 there.
// The tables "logger1/lat" and "lat2" share this one, which is what lets a test offer two
// latitudes at once.
constexpr const char *mapdlg_lat_info = "x3.4|deg|888.8888|42|4|80000000|7fffffff|7fffffff|7fffffff|7";
constexpr const char *mapdlg_lon_info = "x3.4|deg|888.8888|43|4|80000000|7fffffff|7fffffff|7fffffff|7";
// The data's last sample, and the clock ten days after the first one.
constexpr int32_t mapdlg_last = kT0 + 7200;
// Ten days is chosen against the default span: seven days back from here is kT0 plus three days,
// while the data ends at kT0 + 7200. The default range therefore holds no sample at all, and a
// newest time found with it must come from before the range.
constexpr int64_t mapdlg_now = kT0 + 10 * 86400;

// A fixed clock makes the expected range ends exact, and also the key of a saved profile, since
// the profile's section is named after this time.
int64_t mapdlg_clock() { return mapdlg_now; }

// One table to write. The info is null for the text table, which has no measurement description.
struct mapdlg_table {
    int32_t type;
    const char *name;
    const char *info;
};

// The tables of the file, in the order they are written.
const mapdlg_table mapdlg_tables[] = {
    {VQXDB_TYPE_DATA, "logger1/lat", mapdlg_lat_info},
    {VQXDB_TYPE_DATA, "logger1/lon", mapdlg_lon_info},
    {VQXDB_TYPE_DATA, "logger1/temp", logdata_test::kTempInfo},
    {VQXDB_TYPE_ALARM_PERIOD, "logger1/temp", logdata_test::kTempInfo},
    {VQXDB_TYPE_TEXT, "logger1/EVENT", nullptr},
    {VQXDB_TYPE_DATA, "t1", logdata_test::kTempInfo},
    {VQXDB_TYPE_DATA, "t1_res2", logdata_test::kTempInfo},
    {VQXDB_TYPE_DATA, "t1_res1", logdata_test::kTempInfo},
    {VQXDB_TYPE_DATA, "t10", logdata_test::kTempInfo},
    {VQXDB_TYPE_DATA, "lat2", mapdlg_lat_info},
    {VQXDB_TYPE_ALARM_PERIOD, "lon2", mapdlg_lon_info},
    {VQXDB_TYPE_DATA, "hidden", logdata_test::kTempInfo},
};

// Builds the records for one table: three of them, at kT0, kT0 + 3600 and kT0 + 7200, whatever the
// type. Tables thus differ in kind and description but share their times. A type other than the
// three tested gives an empty vector.
std::vector<std::vector<uint8_t>> mapdlg_records(int32_t type)
{
    std::vector<std::vector<uint8_t>> out;
    for (int32_t t = kT0; t <= mapdlg_last; t += 3600) {
        if (type == VQXDB_TYPE_DATA) out.push_back(logdata_test::history_record(t, 521));
        // The period begins at the sample time and lasts one minute, so successive periods never
        // overlap.
        if (type == VQXDB_TYPE_ALARM_PERIOD) out.push_back(logdata_test::period_record(t, t + 60));
        if (type == VQXDB_TYPE_TEXT) out.push_back(logdata_test::text_record(t, "zdarzenie"));
    }
    return out;
}

// Reads a list's rows from top to bottom as "name:type". The type has to be part of the text
// because one name can stand twice: "logger1/temp" is both a history (2) and a set of alarm
// periods (15). The choice is taken from the row's own data, not from the displayed columns.
QStringList mapdlg_rows(vqxw::dialog &d, unsigned list)
{
    QStringList rows;
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const SeriesChoice c = SeriesPickerRowChoice(tree->topLevelItem(i));
        rows << QString::fromStdString(c.name + ":" + std::to_string(c.type));
    }
    return rows;
}

// Highlights the rows "name:type" of a list.
void mapdlg_highlight(vqxw::dialog &d, unsigned list, const QStringList &rows)
{
    auto *tree = d.Control<QTreeWidget>(list);
    // Drops whatever the dialog highlighted itself, so that the following add, remove or move acts
    // on the named rows alone. A name that isn't in the list is passed over silently; the checks
    // after the action have to catch it.
    tree->clearSelection();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const SeriesChoice c = SeriesPickerRowChoice(tree->topLevelItem(i));
        if (rows.contains(QString::fromStdString(c.name + ":" + std::to_string(c.type))))
            tree->topLevelItem(i)->setSelected(true);
    }
}

// The series of a list as "name:type:order".
std::vector<std::string> mapdlg_series(const CMapSeriesList &list)
{
    std::vector<std::string> out;
    // The order is -1 while the dialog is still open and becomes the row number, from 0, once OK
    // is accepted. Expected strings therefore end in ":-1" when taken inside a look step and in
    // ":0", ":1" and so on after DoModal.
    for (const CMapSeries *s : list.Series())
        out.push_back(s->name + ":" + std::to_string(s->table_type) + ":" + std::to_string(s->order));
    return out;
}

// The cast is unchecked, so it may be used just in the steps of a run that drives the map dialog,
// not in those of the nested profile-save dialog.
CDialogLogDataMap &mapdlg_of(vqxw::dialog &d) { return static_cast<CDialogLogDataMap &>(d); }

// Gives each test its own database file, catalogue and configuration file, and records what the
// dialog asks of them. Prepare links a dialog to these by pointer, so a dialog must not outlive
// the fixture; the tests keep theirs as locals.
class LogMapDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes running side by side out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("logmap-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(logdata_test::open_file(&db_, (dir_ / "map.fdb").string()));
        // Set after the assertion on purpose: a failed ASSERT leaves SetUp, yet TearDown still
        // runs and must close the database only if it was opened.
        open_ = true;
        for (const mapdlg_table &t : mapdlg_tables)
            ASSERT_TRUE(logdata_test::append(&db_, t.type, t.name, t.info, mapdlg_records(t.type)));
        tables_ = std::make_unique<CLogDataTablesOfDb>(&db_);
        // "hidden" is written to the file like the other tables but refused here, so the expected
        // lists of offered rows leave it out.
        tables_->can_read = [](const std::string &name) { return name != "hidden"; };
        tables_->show_error = [this](int code) { errors_.push_back(code); };
        // Each call is kept as one batch, so the number of batches tells how often OK got as far
        // as the cache. The answer comes from fill_answer_, which a test sets to false to play a
        // refused fill.
        tables_->fill_requests = [this](const std::vector<log_cache_request_t> &r, QWidget *) {
            requests_.push_back(r);
            return fill_answer_;
        };
        path_ = (dir_ / "vqxc.cfg").string();
        {
            // The enclosing block closes the stream, so the text is on disk before Load reads the
            // file.
            std::ofstream f(path_);
            // Profile 100 belongs to another site: its variable is "other/lat" while the dialogs
            // run for "logger1". It must not be offered, and must come through saving and deleting
            // unchanged.
            f << "/options\nvqxc-log 0\n"
                 "/profiles/map/100\nname Obca\n/profiles/map/100/series/0000\nvar other/lat\n";
        }
        ASSERT_EQ(config_.Load(path_.c_str(), false), 0);
    }
    void TearDown() override
    {
        if (open_) vqxdb_close(&db_);
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Fits a dialog out before DoModal. Preselection, range, series and profile name are left at
    // their defaults for the test to set afterwards.
    void Prepare(CDialogLogDataMap &d)
    {
        d.m_tables = tables_.get();
        d.m_database = &db_;
        d.m_site_name = "logger1";
        d.m_config = &config_;
        d.m_clock = mapdlg_clock;
    }
    // The lines of the file's "/profiles/map" sections.
    std::string MapSections() const { return logdata_test::ProfileFileSections(path_, "/profiles/map"); }

    std::filesystem::path dir_;
    std::string path_;
    vqxdb_t db_{};
    bool open_ = false;
    std::unique_ptr<CLogDataTablesOfDb> tables_;
    std::vector<int> errors_;
    std::vector<std::vector<log_cache_request_t>> requests_;
    // Accepts the fill unless a test changes it before DoModal.
    bool fill_answer_ = true;
    CClientConfig config_;
};

// The steps of the run are carried out while DoModal is running, so what the controls show is
// copied into locals there and checked after the return.
TEST_F(LogMapDialog, PreselectionChoosesTheLoggerAndTheTableWithItsVersions)
{
    CDialogLogDataMap dialog;
    Prepare(dialog);
    dialog.m_preselection = {"logger1/", "t1"};
    QStringList chosen, offered;
    // The starting values are ones the later checks refuse, so a look step that never ran can't
    // pass unnoticed.
    int span = -1;
    bool from_on = true, to_on = true;
    QString ok_text, cancel_text;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            chosen = mapdlg_rows(d, CDialogLogDataMap::IDC_SELECTED);
            offered = mapdlg_rows(d, CDialogLogDataMap::IDC_AVAILABLE);
            span = d.Control<QComboBox>(CDialogLogDataMap::IDC_SPAN)->currentIndex();
            from_on = d.Control<QWidget>(CDialogLogDataMap::IDC_FROM_DATE)->isEnabled();
            to_on = d.Control<QWidget>(CDialogLogDataMap::IDC_TO_TIME)->isEnabled();
            ok_text = d.Control<QPushButton>(1u)->text();
            cancel_text = d.Control<QPushButton>(2u)->text();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    // The logger's tables of every type but its "/EVENT" texts; "t1" with its versions but not
    // "t10"; the rows stand in the series list's (natural) order.
    const QStringList expected = {"logger1/lat:2", "logger1/lon:2",  "logger1/temp:2", "logger1/temp:15",
                                  "t1:2",          "t1_res1:2",      "t1_res2:2"};
    EXPECT_EQ(chosen, expected);
    // What is left, in the catalogue's order (by type, then name).
    EXPECT_EQ(offered, (QStringList{"lat2:2", "t10:2", "lon2:15", "logger1/EVENT:17"}));
    // The whole data asked for: the last seven days, neither end typed.
    EXPECT_EQ(span, CDialogLogDataMap::kDefaultSpan);
    EXPECT_FALSE(from_on);
    EXPECT_FALSE(to_on);
    EXPECT_EQ(ok_text, QStringLiteral("Pokaż"));
    EXPECT_EQ(cancel_text, QStringLiteral("Zamknij"));
    EXPECT_EQ(dialog.m_span, CDialogLogDataMap::kDefaultSpan);
    // With the clock at kT0 + 864000, seven days (604800 s) back gives kT0 + 259200.
    EXPECT_EQ(dialog.m_from, mapdlg_now - 7 * 86400);
    EXPECT_EQ(dialog.m_to, mapdlg_now);
    // The series in row order, each with its row's order and its table's newest time (the
    // range ends after the data).
    const std::vector<std::string> out = {"logger1/lat:2:0", "logger1/lon:2:1",  "logger1/temp:2:2",
                                          "logger1/temp:15:3", "t1:2:4", "t1_res1:2:5", "t1_res2:2:6"};
    EXPECT_EQ(mapdlg_series(dialog.m_series), out);
    // Just a lower bound: the time must lie past the table's first sample.
    for (const CMapSeries *s : dialog.m_series.Series()) EXPECT_GT(s->newest_time, static_cast<uint32_t>(kT0)) << s->name;
    // One OK makes one fill call carrying a request for each of the seven series. Index 3 is
    // looked at because it is the alarm-period row, whose name equals that of the history before
    // it; a mix-up of types would show there.
    ASSERT_EQ(requests_.size(), 1u);
    ASSERT_EQ(requests_[0].size(), out.size());
    EXPECT_EQ(requests_[0][3].type, VQXDB_TYPE_ALARM_PERIOD);
    EXPECT_EQ(requests_[0][3].name, "logger1/temp");
    EXPECT_EQ(requests_[0][3].from, dialog.m_from);
    EXPECT_EQ(requests_[0][3].to, dialog.m_to);
    EXPECT_TRUE(errors_.empty());
}

// Reopens the dialog with series and a range already set, as for a map being changed, then moves a
// row and checks that the new order comes back.
TEST_F(LogMapDialog, TheCallersSeriesAndRangeComeBackIntoTheControls)
{
    // The map's list, copied as its settings command does.
    CMapSeriesList map_series;
    ASSERT_NE(map_series.AddSeries(nullptr, &db_, "logger1/lon", 2, 1), nullptr);
    CDialogLogDataMap dialog;
    Prepare(dialog);
    // With this flag set the buttons are expected to read "OK" and "Anuluj" instead of "Pokaż" and
    // "Zamknij".
    dialog.m_from_pane = true;
    dialog.m_series.Copy(map_series);
    // The latitude is added second but carries order 0, against 1 for the longitude, and is
    // expected as the first row.
    ASSERT_NE(dialog.m_series.AddSeries(nullptr, &db_, "logger1/lat", 2, 0), nullptr);
    // The range cuts into the data: samples stand at kT0 + 3600 and kT0 + 7200, none at kT0 +
    // 5400. A newest time equal to the range's end thus shows that the end was used and not a
    // sample's time.
    dialog.m_from = kT0 + 3600;
    dialog.m_to = kT0 + 5400;
    QStringList chosen;
    int span = -1;
    bool from_on = false;
    QString ok_text, cancel_text;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            chosen = mapdlg_rows(d, CDialogLogDataMap::IDC_SELECTED);
            span = d.Control<QComboBox>(CDialogLogDataMap::IDC_SPAN)->currentIndex();
            from_on = d.Control<QWidget>(CDialogLogDataMap::IDC_FROM_DATE)->isEnabled();
            ok_text = d.Control<QPushButton>(1u)->text();
            cancel_text = d.Control<QPushButton>(2u)->text();
            // "dół" on the latitude: it follows the longitude.
            mapdlg_highlight(d, CDialogLogDataMap::IDC_SELECTED, {"logger1/lat:2"});
        })
        .press(CDialogLogDataMap::IDC_DOWN)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(chosen, (QStringList{"logger1/lat:2", "logger1/lon:2"}));
    EXPECT_EQ(span, 1); // a range of the caller's own
    EXPECT_TRUE(from_on);
    EXPECT_EQ(ok_text, QStringLiteral("OK"));
    EXPECT_EQ(cancel_text, QStringLiteral("Anuluj"));
    EXPECT_EQ(dialog.m_span, 1);
    EXPECT_EQ(dialog.m_from, kT0 + 3600);
    EXPECT_EQ(dialog.m_to, kT0 + 5400);
    // The orders are the reverse of those handed in: after the move the longitude has 0 and the
    // latitude 1, so OK numbers the series anew from the rows.
    EXPECT_EQ(mapdlg_series(dialog.m_series), (std::vector<std::string>{"logger1/lon:2:0", "logger1/lat:2:1"}));
    // The newest time is the range's end where the table goes on.
    for (const CMapSeries *s : dialog.m_series.Series()) EXPECT_EQ(s->newest_time, static_cast<uint32_t>(kT0 + 5400));
}

// Each case opens a fresh dialog without a preselection, moves its rows over and presses OK. An
// accepted choice ends with IDOK; a refused one leaves the dialog open for the Cancel step, so the
// result tells the two apart.
TEST_F(LogMapDialog, OkRequiresOneLatitudeAndOneLongitudeHistory)
{
    struct route_case {
        const char *name;
        QStringList rows;
        const char *refusal; // null: accepted
    };
    // One text serves both a missing coordinate and a doubled one.
    const char *const one_route =
        "Należy wybrać jedną trasę - jedną zmienną długości geograficznej i jedną zmienną szerokości geograficznej";
    const route_case cases[] = {
        {"route", {"logger1/lat:2", "logger1/lon:2"}, nullptr},
        {"route with measurements", {"logger1/lat:2", "logger1/lon:2", "logger1/temp:2", "logger1/temp:15"}, nullptr},
        {"no longitude", {"logger1/lat:2", "logger1/temp:2"}, one_route},
        {"two latitudes", {"logger1/lat:2", "lat2:2", "logger1/lon:2"}, one_route},
        // A longitude's alarm periods are no longitude history.
        {"longitude periods", {"logger1/lat:2", "lon2:15"}, one_route},
        {"nothing chosen", {}, "Nie wybrano żadnych kolumn !"},
    };
    for (const route_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, and each counts its own batches.
        requests_.clear();
        CDialogLogDataMap dialog;
        Prepare(dialog);
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                // For the case without rows this highlights nothing, so OnAdd has nothing to move
                // and the chosen list stays empty.
                mapdlg_highlight(d, CDialogLogDataMap::IDC_AVAILABLE, c.rows);
                mapdlg_of(d).OnAdd();
            })
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const int result = dialog.DoModal();
        ASSERT_EQ(script.dialogs().size(), 1u);
        if (c.refusal == nullptr) {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_TRUE(boxes.boxes().empty());
            // Measurements are handed back along with the route: two rows give two series, four
            // give four.
            EXPECT_EQ(dialog.m_series.Series().size(), static_cast<size_t>(c.rows.size()));
            EXPECT_EQ(requests_.size(), 1u);
            continue;
        }
        EXPECT_EQ(result, vqxw::IDCANCEL);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
        // The choice is checked before the cache is asked, so a refusal must leave no request
        // behind.
        EXPECT_TRUE(requests_.empty());
    }
}

// Two things in one opening: removing rows takes their series out at once, before OK, and a cache
// fill answered with false counts as a refused OK that keeps the dialog open.
TEST_F(LogMapDialog, RowsMovedBackLeaveTheSeriesAndARefusedCacheFillKeepsTheDialog)
{
    fill_answer_ = false;
    CDialogLogDataMap dialog;
    Prepare(dialog);
    dialog.m_preselection = {"logger1/"};
    QStringList offered_after_remove;
    std::vector<std::string> series_after_remove;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            mapdlg_highlight(d, CDialogLogDataMap::IDC_SELECTED, {"logger1/temp:2", "logger1/temp:15"});
            mapdlg_of(d).OnRemove();
            offered_after_remove = mapdlg_rows(d, CDialogLogDataMap::IDC_AVAILABLE);
            series_after_remove = mapdlg_series(mapdlg_of(d).m_series);
        })
        .press(vqxw::IDOK)
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    // Back in the catalogue's order; the history and the periods of one name each in its place.
    EXPECT_EQ(offered_after_remove, (QStringList{"lat2:2", "logger1/temp:2", "t1:2", "t10:2", "t1_res1:2", "t1_res2:2",
                                                 "logger1/temp:15", "lon2:15", "logger1/EVENT:17"}));
    EXPECT_EQ(series_after_remove, (std::vector<std::string>{"logger1/lat:2:-1", "logger1/lon:2:-1"}));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    // The single batch is from the refused OK; Cancel asks for nothing.
    EXPECT_EQ(requests_.size(), 1u);
}

// Three dialogs in turn work on the same configuration, each starting from what the one before
// left in it, so the blocks can't be reordered. The stored text is compared after each stage.
TEST_F(LogMapDialog, ProfilesAreSavedListedLoadedAndDeleted)
{
    // Saving the logger's route over a typed range.
    {
        CDialogLogDataMap dialog;
        Prepare(dialog);
        dialog.m_preselection = {"logger1/lat", "logger1/lon"};
        // A typed range makes the profile store its ends with "timespan 1", the index of the
        // caller's own range in the span list.
        dialog.m_from = kT0 + 3600;
        dialog.m_to = kT0 + 5400;
        QStringList listed;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                auto *list = d.Control<QComboBox>(CDialogLogDataMap::IDC_PROFILE);
                for (int i = 0; i < list->count(); ++i) listed << list->itemText(i);
            })
            .press(CDialogLogDataMap::IDC_PROFILE_SAVE)
            .press(vqxw::IDCANCEL);
        // The second run drives the name dialog that the save button opens while the first is
        // still in progress; runs are given in the order the dialogs open.
        vqxw::dialog_script script{
            user, vqxw::dialog_script::run().fill(CDialogLogDataProfileSave::IDC_NAME, QStringLiteral("Trasa")).press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        // Another site's profile is not offered.
        EXPECT_TRUE(listed.isEmpty());
    }
    // The new section is keyed by the clock's time. The positions are -1 because the profile is
    // saved before any OK has numbered the rows. The other site's section stands first, untouched.
    const std::string stored = "/profiles/map/100\nname Obca\n/profiles/map/100/series/0000\nvar other/lat\n"
                               "/profiles/map/" + std::to_string(mapdlg_now) + "\nfrom " + std::to_string(kT0 + 3600) +
                               "\nname Trasa\ntimespan 1\nto " + std::to_string(kT0 + 5400) + "\n"
                               "/profiles/map/" + std::to_string(mapdlg_now) + "/series/0000\npos -1\ntype 2\nvar logger1/lat\n"
                               "/profiles/map/" + std::to_string(mapdlg_now) + "/series/0001\npos -1\ntype 2\nvar logger1/lon\n";
    EXPECT_EQ(MapSections(), stored);

    // The same name again: No keeps the profile as it was.
    {
        CDialogLogDataMap dialog;
        Prepare(dialog);
        // Different rows from the saved route, so that a replacement made in spite of the No would
        // change the file's text.
        dialog.m_preselection = {"t1"};
        vqxw::dialog_script::run user;
        user.press(CDialogLogDataMap::IDC_PROFILE_SAVE).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{
            user, vqxw::dialog_script::run().fill(CDialogLogDataProfileSave::IDC_NAME, QStringLiteral("Trasa")).press(vqxw::IDOK)};
        vqxw::message_box_script boxes{vqxw::IDNO};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Profil Trasa już istnieje.\nCzy chcesz go zastąpić ?"));
    }
    EXPECT_EQ(MapSections(), stored);

    // Loading it (selected at the start by the remembered name's beginning), then deleting it.
    CDialogLogDataMap dialog;
    Prepare(dialog);
    dialog.m_preselection = {"t1"};
    // Shorter than the saved "Trasa" and in lower case, so the match must ignore case as well.
    dialog.m_profile = QStringLiteral("tra");
    QString selected_at_start;
    QStringList chosen_after_load, chosen_after_delete;
    std::vector<std::string> series_after_load;
    int span_after_load = -1, span_after_delete = -1;
    int64_t from_after_load = 0;
    bool delete_on = true;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogLogDataMap::IDC_PROFILE);
            selected_at_start = list->currentText();
            // Loading replaces the chosen rows: the preselected "t1" is gone from the list
            // expected afterwards.
            mapdlg_of(d).LoadProfile();
            chosen_after_load = mapdlg_rows(d, CDialogLogDataMap::IDC_SELECTED);
            series_after_load = mapdlg_series(mapdlg_of(d).m_series);
            span_after_load = d.Control<QComboBox>(CDialogLogDataMap::IDC_SPAN)->currentIndex();
            // Picked(false) is read here as the start of the range, set from the profile to kT0 +
            // 3600.
            from_after_load = mapdlg_of(d).Picked(false);
        })
        .press(CDialogLogDataMap::IDC_PROFILE_DELETE)
        .look([&](vqxw::dialog &d) {
            chosen_after_delete = mapdlg_rows(d, CDialogLogDataMap::IDC_SELECTED);
            span_after_delete = d.Control<QComboBox>(CDialogLogDataMap::IDC_SPAN)->currentIndex();
            delete_on = d.Control<QPushButton>(CDialogLogDataMap::IDC_PROFILE_DELETE)->isEnabled();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    // Answers the question asked before the deletion.
    vqxw::message_box_script boxes{vqxw::IDYES};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(selected_at_start, QStringLiteral("Trasa"));
    EXPECT_EQ(chosen_after_load, (QStringList{"logger1/lat:2", "logger1/lon:2"}));
    EXPECT_EQ(series_after_load, (std::vector<std::string>{"logger1/lat:2:-1", "logger1/lon:2:-1"}));
    EXPECT_EQ(span_after_load, 1);
    EXPECT_EQ(from_after_load, kT0 + 3600);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Czy na pewno chcesz usunąć profil Trasa ?"));
    EXPECT_TRUE(chosen_after_delete.isEmpty());
    EXPECT_EQ(span_after_delete, CDialogLogDataMap::kDefaultSpan);
    // The deleted profile was the site's last one, leaving nothing for the button to act on.
    EXPECT_FALSE(delete_on);
    // Both the profile's own section and its series sections have to go, leaving the file's map
    // part as SetUp wrote it.
    EXPECT_EQ(MapSections(), "/profiles/map/100\nname Obca\n/profiles/map/100/series/0000\nvar other/lat\n");
}

// The failing openings are run by a shared helper; this test supplies a catalogue with a single
// table and the function that fits out a dialog.
TEST_F(LogMapDialog, AFailedOpeningEndsAsCancel)
{
    const std::vector<fake_log_table> catalogue{{"logger1/lat", 2, kT0, mapdlg_last, 3}};
    logdata_test::ExpectFailedOpeningsCancel<CDialogLogDataMap>(catalogue,
                                                                [this](CDialogLogDataMap &d) { Prepare(d); });
}

} // namespace

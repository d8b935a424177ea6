// Viewer profiles: the store in the configuration tree (find, list by site, read, save with
// its checks, ids and replacement, delete) and the dialogs' part over a real "vqxc.cfg" (the
// name dialog, the replace and delete questions, the file's profile sections).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "controls/client_config.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_profiles.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Renders one kind's section as text, so that a test can compare the whole of it at once. A child
// gives one line: its id, the name, the values, then the series. Each key of a series row gets its
// own brackets, so a single row with a color and a var prints as "[color=255] [var=s1/t3]".
std::string profile_tree_text(const CConfigTree &cfg, const char *section)
{
    std::ostringstream out;
    cfg_iter_t it;
    cfg_children_begin(cfg.Tree(), section, &it);
    // The iterator hands out child names and ends with null, so a section without children gives
    // an empty string.
    while (const char *child = cfg_iter_next(&it)) {
        log_profile_t p;
        const std::string path = std::string(section) + "/" + child;
        ReadLogProfile(cfg, path, &p);
        out << child << ":" << p.name;
        for (const auto &[k, v] : p.values) out << " " << k << "=" << v;
        for (const auto &row : p.series)
            for (const auto &[k, v] : row) out << " [" << k << "=" << v << "]";
        out << "\n";
    }
    return out.str();
}

// Builds a profile with two fixed values and one series row for each entry of vars; an empty vars
// gives a profile without series. The rows are built with "var" before "color", while a profile
// read back has its keys in name order, so expected rows are written with "color" first.
log_profile_t graph_profile(const std::string &name, std::vector<std::string> vars)
{
    log_profile_t p;
    p.name = name;
    p.values = {{"preset", "8"}, {"title", "Temperatury"}};
    for (const auto &v : vars) p.series.push_back({{"var", v}, {"color", "255"}});
    return p;
}

} // namespace

TEST(LogProfiles, SaveFindReadAndDelete)
{
    CConfigTree cfg;
    std::string first, second;
    // The empty string says that no profile is replaced, and 1000 is the time from which the id is
    // made. The section chosen comes back through the last argument.
    ASSERT_EQ(SaveLogProfile(cfg, log_profile_kind::graph, graph_profile("Kocioł", {"s1/t1", "s1/t2"}), "", 1000, &first), 0);
    ASSERT_EQ(SaveLogProfile(cfg, log_profile_kind::graph, graph_profile("kocioł", {"s1/t3"}), "", 1000, &second), 0);
    // Two saves in one second: the next free number after the time.
    EXPECT_EQ(first, "profiles/graph/1000");
    EXPECT_EQ(second, "profiles/graph/1001");
    // Names compare exactly, case kept.
    EXPECT_EQ(FindLogProfile(cfg, log_profile_kind::graph, "Kocioł"), first);
    EXPECT_EQ(FindLogProfile(cfg, log_profile_kind::graph, "kocioł"), second);
    // A trailing space makes another name: the search doesn't trim what it is given. An empty path
    // is the answer for "not found".
    EXPECT_EQ(FindLogProfile(cfg, log_profile_kind::graph, "Kocioł "), "");
    // Each kind has its own section, so a graph's name isn't found among the reports.
    EXPECT_EQ(FindLogProfile(cfg, log_profile_kind::report, "Kocioł"), "");
    log_profile_t read;
    ASSERT_TRUE(ReadLogProfile(cfg, first, &read));
    EXPECT_EQ(read.name, "Kocioł");
    // The size is asserted before row 1 is indexed, because a shorter list would make the next
    // line read past its end.
    ASSERT_EQ(read.series.size(), 2u);
    EXPECT_EQ(read.series[1], (log_profile_values_t{{"color", "255"}, {"var", "s1/t2"}}));
    // Series rows are stored as child sections numbered from 0000 with four digits, so the second
    // row is 0001.
    EXPECT_EQ(cfg_get_value_at(cfg.Tree(), "profiles/graph/1000/series/0001", "var"), std::string("s1/t2"));

    // A replacement writes the new section and then removes the old one.
    std::string replaced;
    // The time is 1000 again, and ids 1000 and 1001 are both taken. The old section still exists
    // while the new id is chosen, so its number isn't reused and the result is 1002.
    ASSERT_EQ(SaveLogProfile(cfg, log_profile_kind::graph, graph_profile("Kocioł", {"s1/t9"}), first, 1000, &replaced), 0);
    EXPECT_EQ(replaced, "profiles/graph/1002");
    EXPECT_EQ(profile_tree_text(cfg, "profiles/graph"),
              "1001:kocioł preset=8 title=Temperatury [color=255] [var=s1/t3]\n"
              "1002:Kocioł preset=8 title=Temperatury [color=255] [var=s1/t9]\n");
    // Deleting goes by exact name and kind. The second call finds nothing and returns false, and
    // "Kocioł", which differs just in case, must survive both calls.
    EXPECT_TRUE(DeleteLogProfile(cfg, log_profile_kind::graph, "kocioł"));
    EXPECT_FALSE(DeleteLogProfile(cfg, log_profile_kind::graph, "kocioł"));
    EXPECT_EQ(ListLogProfiles(cfg, log_profile_kind::graph, ""), std::vector<std::string>{"Kocioł"});
}

// Each case tries to replace a stored profile with one that can't be written. The old profile must
// remain and no part of the new one may stay behind, whether the refusal comes from the length
// check or from the tree itself.
TEST(LogProfiles, ARefusedValueOrWriteKeepsTheOldProfile)
{
    // One refused save: the profile offered, the code that the save returns and the number of
    // message boxes it shows.
    struct refusal_case {
        const char *name;
        log_profile_t profile;
        int code;
        size_t boxes;
    };
    log_profile_t long_value = graph_profile("A", {"s/t"});
    // 512 is one more than the longest accepted value; the end of this test saves 511
    // successfully.
    long_value.values.push_back({"title2", std::string(512, 'x')});
    // The length check has to reach into the series rows too, not just the profile's own values.
    log_profile_t long_series = graph_profile("A", {std::string(600, 'v')});
    log_profile_t long_name = graph_profile(std::string(512, 'n'), {"s/t"});
    log_profile_t bad_key = graph_profile("A", {"s/t"});
    // This key passes the length check and fails when it is written to the tree. The tree's own
    // code is returned then, and no box is shown.
    bad_key.values.push_back({"line\nbreak", "1"});
    const refusal_case cases[] = {
        {"value of 512 characters", long_value, LOG_PROFILE_REFUSED, 1},
        {"series of 600 characters", long_series, LOG_PROFILE_REFUSED, 1},
        {"name of 512 characters", long_name, LOG_PROFILE_REFUSED, 1},
        {"a key the tree refuses", bad_key, 0x20000003, 0},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps the ids and the comparison independent of the case
        // before.
        CConfigTree cfg;
        std::string old;
        ASSERT_EQ(SaveLogProfile(cfg, log_profile_kind::graph, graph_profile("A", {"s/old"}), "", 50, &old), 0);
        const std::string before = profile_tree_text(cfg, "profiles/graph");
        vqxw::message_box_script boxes;
        // The save runs at time 50, the id of the profile being replaced, so both would share the
        // section compared below. Null is passed for the resulting path, which a caller may do
        // when it doesn't need it.
        EXPECT_EQ(SaveLogProfile(cfg, log_profile_kind::graph, c.profile, old, 50, nullptr), c.code);
        // Comparing the whole section shows two things at once: the old profile is still there,
        // and no half-written new section stands beside it.
        EXPECT_EQ(profile_tree_text(cfg, "profiles/graph"), before);
        // Asserted, not just expected, because the first box is indexed next. The case refused by
        // the tree has none.
        ASSERT_EQ(boxes.boxes().size(), c.boxes);
        if (c.boxes > 0) {
            // The beginning of the message is compared, which leaves the text after the heading
            // free.
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Błąd zapisu do pliku konfiguracyjnego.\nPodana wartość jest zbyt długa:\n")));
            EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        }
    }
    // 511 characters are still a value.
    CConfigTree cfg;
    log_profile_t fits = graph_profile("B", {"s/t"});
    fits.values.push_back({"title2", std::string(511, 'x')});
    EXPECT_EQ(SaveLogProfile(cfg, log_profile_kind::graph, fits, "", 1, nullptr), 0);
}

TEST(LogProfiles, ListingBySite)
{
    CConfigTree cfg;
    // Saves a profile under a chosen id. The assertion inside returns from the lambda alone, so a
    // failed save is reported while the test goes on to the listing.
    const auto save = [&](log_profile_kind kind, const char *name, std::vector<std::string> vars, std::time_t id) {
        log_profile_t p = graph_profile(name, std::move(vars));
        // A histogram is stored without series, which is what lets the listing treat it as
        // belonging to every site asked for below.
        if (kind == log_profile_kind::histogram) p.series.clear();
        ASSERT_EQ(SaveLogProfile(cfg, kind, p, "", id, nullptr), 0);
    };
    save(log_profile_kind::graph, "a only", {"a/t1"}, 10);
    // Site "ab" begins with "a". Listing for "a" must not take it, so the comparison has to
    // include the slash after the site's name.
    save(log_profile_kind::graph, "ab only", {"ab/t1"}, 11);
    // One series of the site is enough, and it needn't be the first: "c/t1" comes before "a/t2"
    // here, and the profile is still listed for "a".
    save(log_profile_kind::graph, "mixed", {"c/t1", "a/t2"}, 12);
    save(log_profile_kind::graph, "no series", {}, 13);
    // A series named "a" with nothing after it isn't a series of site "a". This profile appears
    // just in the listing for the empty site, as does the one without series.
    save(log_profile_kind::graph, "site name alone", {"a"}, 14);
    save(log_profile_kind::histogram, "hist", {}, 15);
    cfg_set_string_at(cfg.Tree(), "profiles/graph/16", "other", "no name"); // not a profile
    struct list_case {
        log_profile_kind kind;
        const char *site;
        std::vector<std::string> names;
    };
    // An empty site means no filter and gives every named profile of the kind. Site "x" has no
    // series, and no map was saved, so both give empty lists.
    const list_case cases[] = {
        {log_profile_kind::graph, "a", {"a only", "mixed"}},
        {log_profile_kind::graph, "ab", {"ab only"}},
        {log_profile_kind::graph, "", {"a only", "ab only", "mixed", "no series", "site name alone"}},
        {log_profile_kind::graph, "x", {}},
        {log_profile_kind::histogram, "a", {"hist"}},
        {log_profile_kind::map, "a", {}},
    };
    for (const list_case &c : cases)
        EXPECT_EQ(ListLogProfiles(cfg, c.kind, c.site), c.names) << c.site << " " << static_cast<int>(c.kind);
}

namespace {

// A settings dialog's profile controls over a configuration file of its own.
class LogProfileFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name make the directory unique, so tests running in
        // parallel processes don't write over each other's file.
        dir_ = std::filesystem::temp_directory_path() /
               ("logprof-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "vqxc.cfg").string();
        {
            // The stream lives in a block of its own, so the text is flushed and the file closed
            // before the configuration loads it.
            std::ofstream f(path_);
            f << "/options\nvqxc-log 0\n/profiles/graph/100\nname Stary\n/profiles/graph/100/series/0000\nvar s1/t1\n"
                 "/profiles/report/100\nname Raport\n";
        }
        ASSERT_EQ(config_.Load(path_.c_str(), false), 0);
        chooser_ = std::make_unique<CLogProfileChooser>(log_profile_kind::graph, &list_, &remove_, &config_);
        // The chooser asks this clock for the time that becomes a new profile's id. It reads now_
        // at each call, so a test can move the time after the setup.
        chooser_->clock = [this] { return now_; };
    }
    void TearDown() override
    {
        // The overload with an error code doesn't throw, so a directory that can't be removed
        // doesn't turn a passed test into a failed one.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The lines of the file's "/profiles/graph" sections.
    std::string GraphSections() const
    {
        // Reads the file on disk and not the tree in memory, so a change that was made but not
        // saved doesn't show here.
        std::ifstream f(path_);
        std::string line, out;
        bool in = false;
        while (std::getline(f, line)) {
            // A line beginning with "/" opens a section, and the flag holds until the next such
            // line. The comparison is by prefix, so "/profiles/graph/100/series/0000" is taken
            // along with its profile.
            if (!line.empty() && line[0] == '/') in = line.rfind("/profiles/graph", 0) == 0;
            if (in) out += line + "\n";
        }
        return out;
    }
    QStringList Listed() const
    {
        QStringList names;
        for (int i = 0; i < list_.count(); ++i) names << list_.itemText(i);
        return names;
    }
    // The name is left empty because the chooser puts in the one typed in the name dialog.
    log_profile_t Content(const char *var) const { return graph_profile("", {var}); }

    std::filesystem::path dir_;
    std::string path_;
    CClientConfig config_;
    QComboBox list_;
    QPushButton remove_;
    std::unique_ptr<CLogProfileChooser> chooser_;
    std::time_t now_ = 2000;
};

// The script of one name dialog: the name is typed over the proposed text and OK is pressed.
vqxw::dialog_script::run name_typed(const QString &name)
{
    vqxw::dialog_script::run r;
    r.fill(CDialogLogDataProfileSave::IDC_NAME, name).press(vqxw::IDOK);
    return r;
}

} // namespace

TEST_F(LogProfileFile, SaveReplaceAndDeleteInTheFile)
{
    chooser_->Fill("s1", QStringLiteral("sta"));
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Stary")});
    // The current name is found by its beginning, any case: selected, not loaded.
    EXPECT_EQ(chooser_->SelectedName(), QStringLiteral("Stary"));
    EXPECT_TRUE(remove_.isEnabled());

    // A new name: a new section, listed and selected.
    {
        // The script has to exist while Save runs, since it plays the user in the name dialog. The
        // block ends it before the next step installs another.
        vqxw::dialog_script script{name_typed(QStringLiteral("Nowy"))};
        QString proposed;
        ASSERT_TRUE(chooser_->Save(nullptr, [&] { return Content("s1/t5"); }));
        EXPECT_EQ(script.dialogs().size(), 1u);
    }
    // The list isn't in the file's order: "Nowy" with id 2000 stands before "Stary" with id 100.
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("Nowy"), QStringLiteral("Stary")}));
    EXPECT_EQ(chooser_->SelectedName(), QStringLiteral("Nowy"));
    const std::string after_new = GraphSections();
    EXPECT_EQ(after_new, "/profiles/graph/100\nname Stary\n/profiles/graph/100/series/0000\nvar s1/t1\n"
                         "/profiles/graph/2000\nname Nowy\npreset 8\ntitle Temperatury\n"
                         "/profiles/graph/2000/series/0000\ncolor 255\nvar s1/t5\n");

    // The same name answered No: the file and the list stay.
    {
        vqxw::dialog_script script{name_typed(QStringLiteral("Stary"))};
        vqxw::message_box_script boxes{vqxw::IDNO};
        // Answering No makes Save return false, just as cancelling the name dialog does.
        EXPECT_FALSE(chooser_->Save(nullptr, [&] { return Content("s1/t6"); }));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Profil Stary już istnieje.\nCzy chcesz go zastąpić ?"));
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
    }
    EXPECT_EQ(GraphSections(), after_new);
    EXPECT_EQ(Listed().size(), 2);

    // Yes: one profile of that name, with a new id, selected.
    now_ = 2000; // the same second as the first save
    {
        vqxw::dialog_script script{name_typed(QStringLiteral("Stary"))};
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_TRUE(chooser_->Save(nullptr, [&] { return Content("s1/t6"); }));
    }
    // "Nowy" already holds 2000, so the replacement takes 2001. Section 100 is gone together with
    // its series row.
    EXPECT_EQ(GraphSections(), "/profiles/graph/2000\nname Nowy\npreset 8\ntitle Temperatury\n"
                               "/profiles/graph/2000/series/0000\ncolor 255\nvar s1/t5\n"
                               "/profiles/graph/2001\nname Stary\npreset 8\ntitle Temperatury\n"
                               "/profiles/graph/2001/series/0000\ncolor 255\nvar s1/t6\n");
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("Nowy"), QStringLiteral("Stary")}));
    EXPECT_EQ(chooser_->SelectedName(), QStringLiteral("Stary"));

    // Delete answered No, then Yes.
    {
        vqxw::message_box_script boxes{vqxw::IDNO};
        // The question names the selected profile; after No the selection stays, so the same
        // profile can be deleted in the next step.
        EXPECT_FALSE(chooser_->Delete(nullptr));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Czy na pewno chcesz usunąć profil Stary ?"));
    }
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_TRUE(chooser_->Delete(nullptr));
    }
    EXPECT_EQ(GraphSections(), "/profiles/graph/2000\nname Nowy\npreset 8\ntitle Temperatury\n"
                               "/profiles/graph/2000/series/0000\ncolor 255\nvar s1/t5\n");
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Nowy")});
    // After the delete no other profile is selected in its place, and the button is disabled
    // although "Nowy" is still listed.
    EXPECT_TRUE(chooser_->SelectedName().isEmpty());
    EXPECT_FALSE(remove_.isEnabled());
    EXPECT_TRUE(chooser_->ResultName().isEmpty());
    // The other kinds' sections are untouched.
    EXPECT_EQ(cfg_get_value_at(config_.Tree(), "profiles/report/100", "name"), std::string("Raport"));
}

TEST_F(LogProfileFile, NameDialogAndSelection)
{
    chooser_->Fill("", QString());
    EXPECT_TRUE(chooser_->SelectedName().isEmpty());
    EXPECT_FALSE(remove_.isEnabled());
    // Nothing selected and no current name: the edit starts empty and OK is refused.
    {
        // Both variables start with the opposite of what is expected, so the checks fail if the
        // look step doesn't run.
        QString shown = QStringLiteral("?");
        bool ok_enabled = true;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            shown = d.Control<QLineEdit>(CDialogLogDataProfileSave::IDC_NAME)->text();
            ok_enabled = d.Control<QPushButton>(1u)->isEnabled();
        });
        // OK is disabled, so pressing it is counted as refused and leaves the dialog open. Cancel
        // then ends it and makes Save return false.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_FALSE(chooser_->Save(nullptr, [&] { return Content("t"); }));
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(ok_enabled);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(script.dialogs()[0].template_id, 152u);
    }
    // A selection, then a change of the settings: the selected name becomes the current one
    // and is proposed; the list shows nothing selected.
    list_.setCurrentIndex(0);
    log_profile_t loaded;
    // Reading the profile is a separate step from selecting its row; the result is the stored row
    // with its single key.
    ASSERT_TRUE(chooser_->LoadSelected(&loaded));
    EXPECT_EQ(loaded.series, (std::vector<log_profile_values_t>{{{"var", "s1/t1"}}}));
    EXPECT_TRUE(remove_.isEnabled());
    // Called when the settings no longer match the loaded profile. The name moves from the
    // selection to the current name, which is not a result: ResultName stays empty.
    chooser_->ClearProfileSelection();
    EXPECT_EQ(chooser_->CurrentName(), QStringLiteral("Stary"));
    EXPECT_TRUE(chooser_->ResultName().isEmpty());
    {
        QString shown;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { shown = d.Control<QLineEdit>(CDialogLogDataProfileSave::IDC_NAME)->text(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_FALSE(chooser_->Save(nullptr, [&] { return Content("t"); }));
        EXPECT_EQ(shown, QStringLiteral("Stary"));
    }
    // Deleting with nothing selected asks nothing.
    vqxw::message_box_script boxes;
    EXPECT_FALSE(chooser_->Delete(nullptr));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LogProfileFile, TwoOfOneNameAndOneEditedAway)
{
    // Two profiles of one name (an edited file): both listed; the first in child order is read
    // and replaced.
    cfg_set_string_at(config_.Tree(), "profiles/graph/50", "name", "Stary");
    cfg_set_string_at(config_.Tree(), "profiles/graph/50/series/0000", "var", "s1/first");
    chooser_->Fill("s1", QString());
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("Stary"), QStringLiteral("Stary")}));
    // The second row is selected, yet the profile with id 50 is read: the row gives just a name,
    // and the search by name stops at the first match.
    list_.setCurrentIndex(1);
    log_profile_t loaded;
    ASSERT_TRUE(chooser_->LoadSelected(&loaded));
    EXPECT_EQ(loaded.series[0], (log_profile_values_t{{"var", "s1/first"}}));
    {
        vqxw::dialog_script script{name_typed(QStringLiteral("Stary"))};
        vqxw::message_box_script boxes{vqxw::IDYES};
        ASSERT_TRUE(chooser_->Save(nullptr, [&] { return Content("s1/t7"); }));
    }
    // The replacement removed the one section that the name search found. The other "Stary" stays,
    // so the name is still used twice, by 100 and by the new 2000.
    EXPECT_EQ(cfg_find_node(config_.Tree(), nullptr, "profiles/graph/50"), nullptr);
    EXPECT_NE(cfg_find_node(config_.Tree(), nullptr, "profiles/graph/100"), nullptr);

    // A profile deleted from the tree meanwhile: the question is asked, nothing changes.
    cfg_delete_section(config_.Tree(), "profiles/graph/100");
    cfg_delete_section(config_.Tree(), "profiles/graph/2000");
    // Written out before the text is taken, so that the later comparison starts from a file
    // without the two sections.
    config_.Save(true);
    const std::string before = GraphSections();
    const QStringList listed = Listed();
    vqxw::message_box_script boxes{vqxw::IDYES};
    EXPECT_FALSE(chooser_->Delete(nullptr));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(Listed(), listed);
    EXPECT_EQ(GraphSections(), before);
}

TEST_F(LogProfileFile, ARefusedValueLeavesTheFileAndTheList)
{
    chooser_->Fill("", QStringLiteral("Stary"));
    const std::string before = GraphSections();
    vqxw::dialog_script script{name_typed(QStringLiteral("Stary"))};
    vqxw::message_box_script boxes{vqxw::IDYES};
    // The temporary string lives until the end of the full expression, long enough for Content to
    // copy its text into the profile.
    EXPECT_FALSE(chooser_->Save(nullptr, [&] { return Content(std::string(700, 'z').c_str()); }));
    ASSERT_EQ(boxes.boxes().size(), 2u); // the question, then the refusal
    EXPECT_EQ(boxes.boxes()[1].type, vqxw::MB_OK | vqxw::MB_ICONWARNING);
    // Writing the tree out after the refusal would bring any remains of the new section into the
    // file, where the next line would find them.
    config_.Save(true);
    EXPECT_EQ(GraphSections(), before);
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Stary")});
}

// The warnings of all sources together: worst level, error count, the opening of the system
// report on a worsening, and the level, texts, fix and help of one warning.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "common/cfg.h"
#include "controls/app_warning.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "sitedlg/warning_helper.h"
#include "ui/strings.h"

namespace {

// Sites stand for themselves by the address of their warnings table; the helper never reads
// through a site pointer, it only hands it back to the sources.
struct warnhelp_sites {
    // Each table is allocated on its own, so its address stays the same when the vector grows;
    // site() relies on that, as the address is the site's identity. EXPECT is used because the
    // ASSERT macros return from the function, which a constructor does not allow.
    warnhelp_sites(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto t = std::make_unique<vqxc_site_tables_t>();
            EXPECT_EQ(vqxc_site_tables_create(t.get()), 0);
            tables.push_back(std::move(t));
        }
    }
    // Releases what the create call set up inside each table; the unique_ptr then frees the
    // structure itself. The sources point into this object, so it has to outlive the helper that
    // uses them, and the tests declare it first.
    ~warnhelp_sites()
    {
        for (auto &t : tables) vqxc_site_tables_destroy(t.get());
    }
    // No CSite object exists behind this pointer. It may be compared, passed on or cast back as
    // the table source does, but not read through.
    CSite *site(size_t i) { return reinterpret_cast<CSite *>(tables[i].get()); }
    vqxc_warnings_t &warnings(size_t i) { return tables[i]->warnings; }
    // Replaces the site's table as the poll thread does: new entries, next revision.
    void set(size_t i, const std::vector<vqxc::warning_entry> &entries)
    {
        warnings(i).entries = entries;
        // The revision is what makes the helper look at the entries again. Without this step it
        // would go on answering from its last walk.
        ++warnings(i).revision;
    }
    // Builds one entry per level, numbered from 1 and all of category 3, where only the level
    // matters to the caller. An empty list clears the table but still raises the revision.
    void set_levels(size_t i, const std::vector<int> &levels)
    {
        std::vector<vqxc::warning_entry> entries;
        uint32_t seq = 1;
        for (int l : levels) {
            vqxc::warning_entry w;
            w.sequence = seq++;
            w.category = 3;
            w.state = static_cast<uint8_t>(l);
            entries.push_back(w);
        }
        set(i, entries);
    }
    // Gives the sources needed for levels and notifications. Tests that need texts, fixes or help
    // add those callbacks to the returned copy before they build the helper.
    CWarningHelper::sources_t sources()
    {
        CWarningHelper::sources_t s;
        s.sites = [this] {
            std::vector<CSite *> out;
            for (size_t i = 0; i < tables.size(); ++i) out.push_back(site(i));
            return out;
        };
        s.table = [](CSite *site) {
            return &reinterpret_cast<vqxc_site_tables_t *>(site)->warnings;
        };
        s.open_report = [this] { ++opened; };
        // Read on each call, so report_on takes effect whenever it is set, also after the helper
        // was built.
        s.report_enabled = [this] { return report_on; };
        return s;
    }
    std::vector<std::unique_ptr<vqxc_site_tables_t>> tables;
    int opened = 0;
    bool report_on = true;
};

void warnhelp_add_app(CAppWarning &app, const std::vector<int> &levels)
{
    int n = 0;
    for (int l : levels) {
        // Numbers the texts so that two warnings in one list differ in more than their level.
        const std::string text = "w" + std::to_string(n++);
        app.Set(nullptr, l, APP_WARNING_SETUP, 1, text.c_str(), false);
    }
}

} // namespace

TEST(WarningHelper, WorstLevelAndErrorsOverBothSources)
{
    struct level_case {
        std::vector<int> app, site0, site1;
        int worst;
        int errors;
    };
    // The order of severity is 3, 2, 4, 1 and not the numeric one. Levels 2 and 3 both count as
    // errors: {3}, {2, 2}, {4, 3} gives 1 + 2 + 1 = 4 with 3 as the worst. With no warnings at all
    // the worst level is 1, not 0.
    const level_case cases[] = {
        {{}, {}, {}, 1, 0},
        {{1}, {1, 1}, {}, 1, 0},
        {{4}, {2}, {}, 2, 1},       // a warning outranks advice in any order
        {{2}, {}, {4}, 2, 1},
        {{}, {4, 1}, {}, 4, 0},
        {{4}, {1}, {3}, 3, 1},      // an error anywhere decides
        {{3}, {2, 2}, {4, 3}, 3, 4},
        {{}, {0, 7}, {}, 1, 0},     // unknown levels count for nothing
    };
    for (const level_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.app) + ::testing::PrintToString(c.site0) +
                     ::testing::PrintToString(c.site1));
        warnhelp_sites sites(2);
        CAppWarning app;
        warnhelp_add_app(app, c.app);
        sites.set_levels(0, c.site0);
        sites.set_levels(1, c.site1);
        // A new helper for each case, so that no result kept from the case before can answer this
        // one.
        CWarningHelper helper(&app, sites.sources());
        EXPECT_EQ(helper.GetWorstLevel(), c.worst);
        EXPECT_EQ(helper.CountErrors(), c.errors);
    }
}

TEST(WarningHelper, WalksAgainOnlyWhenSomethingChanged)
{
    warnhelp_sites sites(2);
    CAppWarning app;
    sites.set_levels(0, {2});
    CWarningHelper helper(&app, sites.sources());
    EXPECT_EQ(helper.GetWorstLevel(), 2);
    EXPECT_EQ(helper.CountErrors(), 1);
    // Taken after both values were read once. Reading them again with unchanged revisions must
    // leave the count as it is.
    const int walks = helper.WalkCount();
    EXPECT_EQ(helper.GetWorstLevel(), 2);
    EXPECT_EQ(helper.CountErrors(), 1);
    EXPECT_EQ(helper.WalkCount(), walks);

    // A change the poll thread makes without a new revision is not seen until one comes.
    sites.warnings(1).entries.push_back({9, 3, 0, 0, 0, 3});
    // The new error is already in the table, but its revision has not moved, so the earlier answer
    // stands.
    EXPECT_EQ(helper.GetWorstLevel(), 2);
    ++sites.warnings(1).revision;
    EXPECT_EQ(helper.GetWorstLevel(), 3);
    // The warning of site 0 and the error just added to site 1.
    EXPECT_EQ(helper.CountErrors(), 2);

    // No revision is raised by hand here: Set() on the application's warnings has to move its own
    // counter, or the helper would still answer 2.
    warnhelp_add_app(app, {3});
    EXPECT_EQ(helper.CountErrors(), 3);
    // The helper's revision is the sum of the application's counter and those of all sites.
    EXPECT_EQ(helper.GetRevision(),
              static_cast<int>(app.GetRevision() + sites.warnings(0).revision +
                               sites.warnings(1).revision));
}

TEST(WarningHelper, DisconnectedSiteIsNotKeptByAnEqualRevisionSum)
{
    // Site 0 has revision 1, the application counter 1: sum 2. The site disconnects (table
    // cleared, revision 0) while the client adds a warning of its own: the sum is 2 again.
    warnhelp_sites sites(1);
    CAppWarning app;
    app.Set(nullptr, APP_WARNING_FINE, APP_WARNING_SETUP, 1, "a", false);
    sites.set_levels(0, {3});
    CWarningHelper helper(&app, sites.sources());
    const int before = helper.GetRevision();
    EXPECT_EQ(helper.GetWorstLevel(), 3);
    // Takes away the site's error and sets its revision back, while the next line raises the
    // application's counter by the same amount.
    vqxc_site_tables_clear(sites.tables[0].get());
    app.Set(nullptr, APP_WARNING_FINE, APP_WARNING_SETUP, 2, "b", false);
    // If the sums differed, the checks below would pass without proving anything, so the test
    // stops here.
    ASSERT_EQ(helper.GetRevision(), before);
    // Both warnings left are of level 1. A helper that compared only the sum would still report
    // level 3 and one error.
    EXPECT_EQ(helper.GetWorstLevel(), 1);
    EXPECT_EQ(helper.CountErrors(), 0);
}

TEST(WarningHelper, ReportOpensWhenTheLevelWorsens)
{
    struct notify_step {
        int level; // of the one site warning
        bool force;
        int opened; // reports opened so far
    };
    struct notify_case {
        const char *name;
        std::vector<notify_step> steps;
        bool report_on;
    };
    // Unforced, the report opens at 2 or 3 when the level goes above what was reached since the
    // last 1. After 3, 2 a second 3 is therefore quiet, while 2, 1, 2 opens twice. The step from 4
    // to 2 is quiet as well, although 2 is the more severe. Forced, each call at 2 or 3 opens it
    // again.
    const notify_case cases[] = {
        {"1 to 2 once, on to 3 again", {{1, false, 0}, {2, false, 1}, {2, false, 1},
                                        {3, false, 2}, {3, false, 2}}, true},
        {"3 to 2 and back to 3 stays quiet", {{3, false, 1}, {2, false, 1}, {3, false, 1}}, true},
        {"advice to warning is quiet unless forced", {{4, false, 0}, {2, false, 0},
                                                      {2, true, 1}}, true},
        {"forced after a connect opens at 2 and 3", {{2, true, 1}, {2, true, 2}, {3, true, 3}},
         true},
        {"level 1 or 4 never opens, even forced", {{1, true, 0}, {4, true, 0}}, true},
        {"1 again arms the next warning", {{2, false, 1}, {1, false, 1}, {2, false, 2}}, true},
        {"option off: nothing opens", {{2, false, 0}, {3, true, 0}}, false},
    };
    for (const notify_case &c : cases) {
        SCOPED_TRACE(c.name);
        warnhelp_sites sites(1);
        sites.report_on = c.report_on;
        // One helper serves all steps of a case, because it has to remember the earlier levels.
        // The null application shows that it also works with the sites alone.
        CWarningHelper helper(nullptr, sites.sources());
        for (const notify_step &s : c.steps) {
            // Raises the revision even when the level is the same. A repeated 2 thus reaches the
            // helper as a changed table and still must not open a second report.
            sites.set_levels(0, {s.level});
            helper.CheckAndNotify(s.force);
            EXPECT_EQ(sites.opened, s.opened) << "level " << s.level;
        }
    }
}

TEST(WarningHelper, TextsOfSiteWarningsByCategoryKindAndLevel)
{
    struct text_case {
        uint16_t category, kind;
        uint8_t state;
        bool brief, advice;
        const char *text;
    };
    // With neither flag set the text is the full description, which for some kinds has the advice
    // joined on after a line break, as for 4/18 at level 2. An unknown kind falls back to the
    // general text of its category, as 2/99 does. The unknown category 9 has only a general
    // description at an error level; its brief text and advice are "?".
    const text_case cases[] = {
        {2, 7, 2, false, false, "Brak konfiguracji alarmu bazy danych."},
        {2, 7, 1, false, false, "Alarmy rejestracji zostały skonfigurowane."},
        {2, 11, 3, true, false, "Brak konfiguracji alarmu globalnego."},
        {2, 99, 2, true, false, "Błąd konfiguracji alarmów."},
        {2, 99, 2, false, true, "Należy sprawdzić ustawienia alarmów zawierających błąd "
                                 "konfiguracji (ikona braku aktywności przy nazwie alarmu).\n"
                                 "Należy wybrać z menu Serwer->Alarmy."},
        {3, 5, 2, true, false, "Sprawdź komunikaty błędów"},
        {4, 18, 2, false, false, "Jedno z urządzeń działa w trybie serwisowym.\n"
                                  "Należy skontaktować się z serwisem firmy TOVRAN."},
        {4, 18, 1, false, true, "Należy skontaktować się z serwisem firmy TOVRAN."},
        {4, 1, 2, false, false, "Błąd urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia "
                                 "działają prawidłowo."},
        {5, 12, 1, true, false, "Wszystkie świadectwa wzorcowania dla dołączonych czujników "
                                 "są ważne przez przynajmniej 30 dni.\nDodatkowe informacje są "
                                 "dostępne z menu 'Serwer->Wzorcowania'."},
        {5, 13, 2, true, false, "Brak informacji o świadectwie wzorcowania dla jednego z "
                                 "urządzeń"},
        {6, 0, 2, false, true, "Serwer wykonuje czasochłonną operację. Należy czekać do jej "
                                "zakończenia."},
        {6, 0, 2, true, false, "long:6"},
        {7, 16, 4, true, false, "W pliku log włączono rejestrowanie informacji "
                                 "uruchomieniowych i diagnostycznych.\nPo zapisaniu "
                                 "oczekiwanych danych należy przywrócić mniej szczegółowy "
                                 "poziom rejestrowanych zdarzeń.\nDodatkowe informacje są "
                                 "dostępne w menu 'Serwer->Konfiguracja zaawansowana->Log'."},
        {9, 0, 2, true, false, "?"},
        {9, 0, 2, false, false, "Wykryto błąd w działaniu serwera."},
        {9, 0, 1, false, false, "?"},
        {9, 0, 3, false, true, "?"},
    };
    warnhelp_sites sites(1);
    CWarningHelper::sources_t src = sites.sources();
    // Category 6 gets its brief text from this callback. The marker with the category number shows
    // that the answer came from here and that the right entry was passed.
    src.long_operation_text = [](CSite *, const vqxc::warning_entry &w) {
        return QStringLiteral("long:%1").arg(w.category);
    };
    CWarningHelper helper(nullptr, src);
    for (const text_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.category << "/" << c.kind << " level "
                                          << int(c.state) << " brief " << c.brief << " advice "
                                          << c.advice);
        vqxc::warning_entry w;
        w.category = c.category;
        w.kind = c.kind;
        w.state = c.state;
        QString text;
        // The entry is in no table: the text is made from the warning passed in, without looking
        // it up at the site.
        helper.GetWarningText(sites.site(0), w, c.brief, c.advice, &text);
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

TEST(WarningHelper, AlarmErrorsListTheInvalidAlarms)
{
    cfg_node_t config;
    cfg_init(&config);
    // Expected in the list are the alarms whose valid is 0 or 2. Valid 1 keeps an alarm out, and
    // so does a missing valid key, as for 1700000002.
    ASSERT_EQ(cfg_set_int_at(&config, "alarm/action/1700000000", "valid", 0), 0);
    ASSERT_EQ(cfg_set_string_at(&config, "alarm/action/1700000000", "alarm_name", "Próg"), 0);
    ASSERT_EQ(cfg_set_int_at(&config, "alarm/action/1700000001", "valid", 1), 0);
    ASSERT_EQ(cfg_set_string_at(&config, "alarm/action/1700000001", "alarm_name", "Dobry"), 0);
    ASSERT_EQ(cfg_set_string_at(&config, "alarm/action/1700000002", "alarm_name", "Bez klucza"),
              0);
    // This alarm has no name set, so it is listed under its key, as Alarm12.
    ASSERT_EQ(cfg_set_int_at(&config, "alarm/action/12", "valid", 2), 0);
    ASSERT_EQ(cfg_set_int_at(&config, "alarm/action/13", "valid", 0), 0);
    ASSERT_EQ(cfg_set_string_at(&config, "alarm/action/13", "alarm_name", ""), 0);
    const std::string head = "Błąd konfiguracji alarmów.\nNależy sprawdzić ustawienia "
                             "alarmów zawierających błąd konfiguracji (ikona braku aktywności "
                             "przy nazwie alarmu). Część zdarzeń alarmowych może nie działać "
                             "poprawnie.";
    const std::string listed = WarningAlarmErrorText(&config).toStdString();
    // The text was copied into a string of its own, so the configuration can go before the checks.
    cfg_destroy(&config);
    // The configuration keeps its children in its own order; the names are all there.
    EXPECT_EQ(listed.rfind(head + "\nAlarm(y): ", 0), 0u) << listed;
    for (const char *name : {"Próg", "Alarm12", "Alarm13"})
        EXPECT_NE(listed.find(name), std::string::npos) << name;
    for (const char *name : {"Dobry", "Bez klucza"})
        EXPECT_EQ(listed.find(name), std::string::npos) << name;
    EXPECT_EQ(listed.back(), '.');
    // Without a configuration the general text remains and no list of alarms follows.
    EXPECT_EQ(WarningAlarmErrorText(nullptr).toStdString(), head);
}

TEST(WarningHelper, DeviceProblemsListTheDevicesOfTheKind)
{
    // The two numbers decide which lists a device is in. For kind 8 the first number counts: 3 and
    // 5 are listed, 0 and 7 are not. Kinds 20 and 21 look for 4 and 8 in the second number, so 12,
    // which is 4 + 8, puts "Obie" in both. "Zła" also has 12 but appears only under kind 8, as its
    // first number is not 0.
    const std::vector<warning_device_t> devices = {
        {"Stacja 1", 0, 0}, {"Stacja 2", 3, 0}, {"Łódź", 7, 0},
        {"Hala", 0, 4},     {"Piec", 0, 8},     {"Obie", 0, 12}, {"Zła", 5, 12},
    };
    struct device_case {
        uint16_t kind;
        const char *text;
    };
    const device_case cases[] = {
        {8, "Brak komunikacji z urządzeniami.\nNiektóre urządzenia nie komunikują się z "
            "programem. W panelu bocznym są oznaczone ikoną przekreślonej żarówki.\n"
            "Urządzenie(a): Stacja 2, Zła."},
        {20, "Błąd konfiguracji w jednym z urządzeń.\nNależy sprawdzić konfigurację "
             "urządzenia.\nUrządzenie(a): Hala, Obie."},
        {21, "Jedno z urządzeń nie działa prawidłowo.\nNależy sprawdzić status urządzenia.\n"
             "Urządzenie(a): Piec, Obie."},
        {5, "Błąd urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia działają prawidłowo."},
    };
    for (const device_case &c : cases)
        EXPECT_EQ(WarningDeviceProblemText(c.kind, devices).toStdString(), c.text) << c.kind;
    // When no device matches, the line that would name the devices is left out altogether.
    EXPECT_EQ(WarningDeviceProblemText(8, {{"Stacja 1", 0, 0}}).toStdString(),
              "Brak komunikacji z urządzeniami.\nNiektóre urządzenia nie komunikują się z "
              "programem. W panelu bocznym są oznaczone ikoną przekreślonej żarówki.");
}

TEST(WarningHelper, OneWarningByReferenceAndVanishedOnes)
{
    warnhelp_sites sites(1);
    CAppWarning app;
    app.Set(nullptr, APP_WARNING_WARNING, APP_WARNING_SETUP, 1, "Własny tekst", false);
    // The application gives out the id itself, so it is read back here for the references below.
    const uint32_t app_id = app.Snapshot().front().id;
    std::vector<unsigned> posted;
    app.SetShowPoster([&](unsigned, uint32_t id) {
        posted.push_back(id);
        return true;
    });
    // Each entry starts with sequence, category and kind and ends with the level. References find
    // an entry by its sequence, and the level 9 of entry 6 is outside the known ones.
    sites.set(0, {{5, 7, 16, 0, 0, 4}, {6, 3, 0, 0, 0, 9}, {8, 4, 99, 0, 0, 3}});

    CWarningHelper::sources_t src = sites.sources();
    std::vector<std::pair<uint32_t, bool>> fixes;
    std::vector<uint32_t> helped;
    std::vector<QString> shown;
    // Records queries as well as real runs, so the order and number of calls to the site can be
    // checked at the end.
    src.fix = [&](CSite *, const vqxc::warning_entry &w, bool query) {
        fixes.emplace_back(w.sequence, query);
        return w.category == 7; // only the log level has a place to fix it
    };
    src.help = [&](CSite *, const vqxc::warning_entry &w) { helped.push_back(w.sequence); };
    src.show_text = [&](const QString &t) { shown.push_back(t); };
    // The callbacks refer to the local lists above, which are declared before the helper and so
    // outlive it.
    CWarningHelper helper(&app, src);

    const WarningRef log_ref{WARNING_REF_SITE, 5, sites.site(0)};
    const WarningRef odd_level{WARNING_REF_SITE, 6, sites.site(0)};
    const WarningRef device_ref{WARNING_REF_SITE, 8, sites.site(0)};
    const WarningRef gone{WARNING_REF_SITE, 77, sites.site(0)};
    const WarningRef no_site{WARNING_REF_SITE, 5, nullptr};
    const WarningRef mine{WARNING_REF_APP, app_id, nullptr};
    const WarningRef mine_gone{WARNING_REF_APP, app_id + 100, nullptr};
    const WarningRef other{7, 5, sites.site(0)};

    EXPECT_EQ(helper.GetLevel(log_ref), 4);
    // An unknown level in the table is reported as 1.
    EXPECT_EQ(helper.GetLevel(odd_level), 1);
    EXPECT_EQ(helper.GetLevel(mine), 2);
    // A sequence that is not there, a missing site, an unknown application id and an unknown kind
    // of reference all behave alike: level 1, empty texts, and nothing to fix.
    for (const WarningRef &r : {gone, no_site, mine_gone, other}) {
        EXPECT_EQ(helper.GetLevel(r), 1);
        EXPECT_TRUE(helper.GetText(r, false).isEmpty());
        EXPECT_TRUE(helper.GetText(r, true).isEmpty());
        EXPECT_FALSE(helper.Fix(r, true));
        EXPECT_FALSE(helper.Fix(r, false));
        helper.ShowHelp(r);
    }
    EXPECT_TRUE(helped.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(posted.empty());
    // For such references the site is not even asked whether it has a fix.
    EXPECT_TRUE(fixes.empty());

    EXPECT_EQ(helper.GetText(mine, false).toStdString(), "Własny tekst");
    EXPECT_EQ(helper.GetText(device_ref, true).toStdString(),
              "Nieznany błąd jednego z urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia "
              "działają prawidłowo.");

    // A site fix runs through the site; without one the description is shown instead.
    EXPECT_TRUE(helper.Fix(log_ref, true));
    EXPECT_TRUE(helper.Fix(log_ref, false));
    EXPECT_FALSE(helper.Fix(device_ref, true));
    EXPECT_TRUE(shown.empty());
    // The result is still false although the description is shown, so it tells whether a fix ran
    // and not whether the user saw something.
    EXPECT_FALSE(helper.Fix(device_ref, false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], helper.GetText(device_ref, false));
    // One call per Fix(): a real run goes straight to the site, without a query before it.
    EXPECT_EQ(fixes, (std::vector<std::pair<uint32_t, bool>>{
                         {5, true}, {5, false}, {8, true}, {8, false}}));

    // The client's own warnings are shown by the main frame.
    EXPECT_TRUE(helper.Fix(mine, true));
    // A query only answers that the warning can be shown; the message is posted by the real run
    // below.
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(helper.Fix(mine, false));
    EXPECT_EQ(posted, std::vector<unsigned>{app_id});

    // Help does not depend on a fix: this warning has none and still reaches the callback.
    helper.ShowHelp(device_ref);
    EXPECT_EQ(helped, std::vector<uint32_t>{8});
}

// Level 0 reads as "OK", in line with the helper, which treats unknown levels as 1.
TEST(WarningHelper, LevelWords)
{
    const std::pair<int, const char *> cases[] = {
        {1, "OK"}, {2, "Ostrzeżenie"}, {3, "Błąd"}, {4, "Porada"}, {0, "OK"}};
    for (const auto &[level, word] : cases)
        EXPECT_EQ(vqxw::load_string(WarningLevelTextId(level)).toStdString(), word) << level;
}

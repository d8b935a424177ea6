/*
 * Checks the client's list of warnings: how entries are keyed, removed, worded, shown and ranked,
 * and how it holds up under several threads. The fixture replaces the window message and the help
 * viewer with callbacks that record into vectors, which the tests then read. The list's revision
 * links most of the checks: it starts at 0, rises with each real change, and its value at the
 * moment an entry is made becomes that entry's id. The order of the Set and Remove calls within a
 * test therefore decides the ids and revisions it expects.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "controls/app_warning.h"

namespace {

// Gives distinct non-null addresses to tell sites apart, 0x2000 for n = 2. No object stands behind
// them, so they may be compared but never dereferenced.
CSite *app_warning_site(int n) {
    return reinterpret_cast<CSite *>(static_cast<uintptr_t>(0x1000 * n));
}

struct AppWarningPost {
    unsigned message;
    uint32_t id;
};

class AppWarningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Returning true reports the message as posted. The callback holds the fixture's address,
        // so it must not be called once the fixture is gone.
        warnings.SetShowPoster([this](unsigned message, uint32_t id) {
            posts.push_back({message, id});
            return true;
        });
        warnings.SetHelpOpener([this](uint32_t topic) { topics.push_back(topic); });
    }
    size_t count() const { return warnings.Snapshot().size(); }

    CAppWarning warnings;
    std::vector<AppWarningPost> posts;
    std::vector<uint32_t> topics;
};

TEST_F(AppWarningTest, SetChangesLevelsAndRaisesTheRevisionOnlyOnChange) {
    // The arguments are site, level, category, sub-type, text and whether to show the entry when
    // it is made.
    warnings.Set(nullptr, 2, 4, 1, nullptr, false);
    EXPECT_EQ(warnings.GetRevision(), 1u);
    warnings.Set(nullptr, 2, 4, 1, nullptr, false);
    EXPECT_EQ(warnings.GetRevision(), 1u);
    // The level goes from 2 to 1, which raises the revision, while the count stays at 1: null and
    // "" lead to the same entry.
    warnings.Set(nullptr, 1, 4, 1, "", false); // an empty text is no text
    EXPECT_EQ(warnings.GetRevision(), 2u);
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(warnings.GetLevel(0), 1);
    // The first entry has id 0, the revision before it was added. An unknown id also reads as
    // level 1, so that result does not prove that an entry exists.
    EXPECT_EQ(warnings.GetLevel(77), 1); // no such entry
}

TEST_F(AppWarningTest, EntriesAreKeyedBySiteCategorySubTypeAndText) {
    struct Step {
        int site;
        int category, subType;
        const char *text;
        size_t entries_after;
    } steps[] = {
        {1, 1, 1, "Klient: 1\nSerwer: 2", 1},
        {2, 1, 1, "Klient: 1\nSerwer: 2", 2}, // another site
        {1, 1, 1, "Klient: 1\nSerwer: 2", 2}, // same site, same text
        {1, 1, 1, "Klient: 1\nSerwer: 3", 3}, // same site, other text
        {1, 2, 2, nullptr, 4},
        {0, 2, 2, nullptr, 5}, // the client itself
        {1, 2, 3, nullptr, 6},
    };
    // The list is kept from row to row, so the expected counts build up and the rows cannot be
    // reordered.
    for (const Step &s : steps) {
        warnings.Set(s.site ? app_warning_site(s.site) : nullptr, 3, s.category, s.subType, s.text,
                     false);
        EXPECT_EQ(count(), s.entries_after) << s.site << " " << s.category << "/" << s.subType;
    }
    // Ids are the revision at the time each entry was made, in insertion order.
    std::vector<uint32_t> ids;
    // GetNext returns a pointer to an entry and moves the position on, so the lock is held for the
    // whole walk.
    warnings.Lock();
    for (CAppWarning::Position pos = warnings.GetFirst(); pos;)
        ids.push_back(warnings.GetNext(pos)->id);
    warnings.Unlock();
    // Seven steps made six entries. The repeated third step raised no revision, so the ids have no
    // gap.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(AppWarningTest, RemoveBySiteAndKind) {
    CSite *a = app_warning_site(1), *b = app_warning_site(2);
    warnings.Set(a, 2, 2, 1, nullptr, false);
    warnings.Set(a, 2, 2, 2, nullptr, false);
    warnings.Set(a, 3, 3, 0, nullptr, false);
    warnings.Set(b, 2, 2, 1, nullptr, false);
    warnings.Set(nullptr, 2, 4, 2, nullptr, false);
    // Five entries were made from an empty list, so this is 5.
    const uint32_t before = warnings.GetRevision();
    warnings.Remove(a, 2, 1);
    EXPECT_EQ(count(), 4u);
    EXPECT_EQ(warnings.GetRevision(), before + 1);
    // Category 0 with sub-type 0 matches every kind. Two entries of this site are left and each
    // removal counts, so the revision goes from 6 to 8.
    warnings.Remove(a, 0, 0); // everything of the site
    auto left = warnings.Snapshot();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].site, b);
    EXPECT_EQ(left[1].site, nullptr);
    warnings.Remove(nullptr, 4, 3); // nothing matches: no change
    EXPECT_EQ(warnings.GetRevision(), before + 3);
    // A new entry never takes an old id.
    warnings.Set(a, 2, 2, 1, nullptr, false);
    // An id taken from the list's length would be 2 here, which the removed 3/0 entry once had.
    EXPECT_EQ(warnings.Snapshot().back().id, before + 3);
}

TEST_F(AppWarningTest, OwnTextIsCutTo255Characters) {
    const std::string text(300, 'x');
    warnings.Set(nullptr, 3, 1, 1, text.c_str(), false);
    // The comparison has to use the cut text. With all 300 characters compared, each repeated call
    // would add another entry.
    warnings.Set(nullptr, 3, 1, 1, text.c_str(), false); // matches the stored, cut text
    auto all = warnings.Snapshot();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::string(all[0].text), text.substr(0, 255));
}

TEST(AppWarningText, StandardTextsByCategoryLevelAndForm) {
    struct Case {
        int category, subType, level;
        const char *own;
        bool brief, advice;
        const char *expected; // nullptr: the output is left as it was
    } cases[] = {
        {2, 2, 2, nullptr, false, false, nullptr},
        {2, 2, 2, nullptr, true, false, "Są aktywne alarmy"},
        {2, 2, 1, nullptr, false, false,
         "Nie ma aktywnych alarmów.\nInformacje o aktywnych alarmach są dostępne z menu "
         "'Serwer->Aktywne Alarmy'."},
        {2, 2, 1, nullptr, true, false,
         "Nie ma aktywnych alarmów.\nInformacje o aktywnych alarmach są dostępne z menu "
         "'Serwer->Aktywne Alarmy'."},
        {2, 9, 2, nullptr, true, false, "Sprawdź aktywne alarmy"},
        {3, 0, 3, nullptr, false, false, "Żądanie rozłączenia z serwerem"},
        {3, 0, 1, nullptr, false, false, "Nie ma żądania rozłączenia z serwerem."},
        {4, 1, 2, nullptr, false, false, "Brak hasła administratora"},
        {4, 2, 2, nullptr, true, false, "Brak skonfigurowanego połączenia do serwera VQX."},
        {4, 3, 1, nullptr, false, false, "Serwer działa w trybie usługi systemowej."},
        {4, 9, 2, nullptr, true, false, nullptr},
        {4, 9, 2, nullptr, false, true, nullptr},
        {7, 1, 2, nullptr, false, false, nullptr},
        {7, 1, 2, nullptr, true, false, "?"},
        {7, 1, 1, nullptr, false, false, "?"},
        {7, 1, 2, nullptr, false, true, "?"},
        {1, 1, 3, "Klient: 1", true, false, "Klient: 1"},
        {1, 1, 3, "Klient: 1", false, false, "Klient: 1"},
        {1, 1, 3, "Klient: 1", false, true,
         "Należy zaktualizować program klienta VQX lub serwer VQX do nowszej wersji.\n"
         "Wszystkie wersje programu są dostępne na stronie internetowej producenta."},
        {1, 1, 3, nullptr, true, false, "Różne wersje klienta i serwera."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.category << "/" << c.subType << " level " << c.level
                                          << " brief " << c.brief << " advice " << c.advice);
        // GetText is static and works on a single entry, so the entry is filled by hand. Zeroing
        // leaves its text empty, which stands for no text of its own.
        CAppWarning::Entry e{};
        if (c.own) snprintf(e.text, sizeof e.text, "%s", c.own);
        e.category = static_cast<uint16_t>(c.category);
        e.subType = static_cast<uint16_t>(c.subType);
        e.level = static_cast<uint8_t>(c.level);
        // A marker that no case expects as a text tells an output left alone from one that was
        // written.
        std::string out = "unchanged";
        CAppWarning::GetText(e, &out, c.brief, c.advice);
        EXPECT_EQ(out, c.expected ? c.expected : "unchanged");
    }
}

TEST_F(AppWarningTest, ShowPostsToTheMainFrameExceptForVersions) {
    // This entry gets id 0. Category 1 is refused both when made and by Show, whatever the flag.
    warnings.Set(app_warning_site(1), 3, 1, 1, "v", true); // version difference: not shown
    EXPECT_TRUE(posts.empty());
    EXPECT_FALSE(warnings.Show(0, false));
    EXPECT_FALSE(warnings.Show(0, true));
    warnings.Set(app_warning_site(1), 3, 3, 0, nullptr, true); // shown when made
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message, 1035u);
    EXPECT_EQ(posts[0].id, 1u);
    // The key equals that of entry 1, so only its level changes, and the show request has no
    // effect on an existing entry.
    warnings.Set(app_warning_site(1), 1, 3, 0, nullptr, true); // a level change is not shown
    EXPECT_EQ(posts.size(), 1u);
    // With true, Show answers that the entry can be shown but posts nothing.
    EXPECT_TRUE(warnings.Show(1, true));
    EXPECT_EQ(posts.size(), 1u);
    // Without a main frame nothing is posted.
    warnings.SetShowPoster({});
    EXPECT_FALSE(warnings.Show(1, false));
}

TEST_F(AppWarningTest, HelpTopicsByCategory) {
    struct Case {
        int category, subType;
        uint32_t topic;
    } cases[] = {{2, 1, 0x20000 + 245}, {2, 3, 0x20000 + 245}, {3, 0, 0x20000 + 651},
                 {4, 1, 0x20000 + 676}, {4, 2, 0x20000 + 817}, {4, 3, 0x20000 + 818},
                 {4, 4, 0x20000 + 813}, {1, 1, 0x20000 + 813}};
    for (const Case &c : cases) {
        // Each row has a new category and sub-type, so it adds an entry at the end, where back()
        // finds it.
        warnings.Set(nullptr, 2, c.category, c.subType, nullptr, false);
        uint32_t id = warnings.Snapshot().back().id;
        warnings.ShowHelp(id);
        ASSERT_FALSE(topics.empty());
        EXPECT_EQ(topics.back(), c.topic) << c.category << "/" << c.subType;
    }
    // An unknown id still opens help, at the same topic as kinds without one of their own.
    warnings.ShowHelp(9999);
    EXPECT_EQ(topics.back(), 0x20000u + 813);
}

TEST_F(AppWarningTest, WorstLevelOrder) {
    struct Case {
        std::vector<int> levels;
        int worst;
    } cases[] = {{{}, 1}, {{1}, 1}, {{1, 4}, 4}, {{4, 2}, 2}, {{2, 3, 4, 1}, 3}, {{3, 2}, 3}};
    // The levels rank 1, 4, 2, 3 from mildest to worst, so a plain maximum would fail: {4, 2}
    // gives 2. An empty list gives 1.
    for (const Case &c : cases) {
        CAppWarning w;
        int sub = 0;
        // A new sub-type for each level keeps the entries apart; with the same key, each Set would
        // overwrite the one before.
        for (int level : c.levels)
            w.Set(nullptr, level, 2, ++sub, nullptr, false);
        EXPECT_EQ(w.GetWorstLevel(), c.worst) << ::testing::PrintToString(c.levels);
    }
}

// Poll threads set and remove while the user-interface thread walks the list under the lock.
TEST_F(AppWarningTest, WritersAndAWalkerShareTheLock) {
    std::vector<std::thread> writers;
    for (int t = 1; t <= 3; t++) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < 300; i++) {
                // The level alternates between 2 and 3, so that nearly every call changes the
                // entry instead of finding it as it was.
                warnings.Set(app_warning_site(t), 2 + i % 2, 2, 2, nullptr, false);
                if (i % 50 == 0) warnings.Remove(app_warning_site(t), 0, 0);
            }
        });
    }
    for (int i = 0; i < 300; i++) {
        warnings.Lock();
        for (CAppWarning::Position pos = warnings.GetFirst(); pos;) {
            const CAppWarning::Entry *e = warnings.GetNext(pos);
            ASSERT_EQ(e->category, 2);
        }
        warnings.Unlock();
    }
    // The last removal comes at i = 250 and later rounds set the entry again, so after the joins
    // each of the three sites has exactly one.
    for (auto &w : writers)
        w.join();
    EXPECT_EQ(count(), 3u);
}

} // namespace

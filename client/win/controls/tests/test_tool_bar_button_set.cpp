// The graph pane's tool-bar button set: the buttons and separators the stored choice shows,
// the dynamic ids every row takes and gives back, a pressed button found as its row, and the
// icons drawn for every row.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QToolBar>

#include <set>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/tool_bar_button_set.h"
#include "ui/command.h"
#include "ui/command_ids.h"

namespace {

// The dynamic range as the site list hands it out: the first free id, 0 when none is left.
struct buttons_pool {
    std::set<unsigned> used;
    unsigned last = vqxw::ID_DYNAMIC_LAST;
    std::vector<unsigned> released;
    CToolBarButtonSet::id_pool pool()
    {
        return {[this]() -> unsigned {
                    for (unsigned id = vqxw::ID_DYNAMIC_FIRST; id <= last; ++id)
                        if (used.insert(id).second) return id;
                    return 0;
                },
                [this](unsigned id) {
                    released.push_back(id);
                    used.erase(id);
                }};
    }
};

// The bar as a line: each button's text, "|" for a separator.
std::string buttons_line(const QToolBar *bar)
{
    std::string line;
    for (const QAction *a : bar->actions()) {
        if (!line.empty()) line += " ";
        line += a->isSeparator() ? "|" : a->text().toStdString();
    }
    return line;
}

int buttons_rows()
{
    int n = 0;
    for (const customize_item_t *e = kGraphToolBarButtons; e->id != CUSTOMIZE_END; ++e) ++n;
    return n;
}

class ToolBarButtonSet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(set_.Create(kGraphToolBarButtons, &frame_, pool_.pool(), &config_)); }
    CChildFrame frame_;
    CClientConfig config_;
    buttons_pool pool_;
    CToolBarButtonSet set_;
};

} // namespace

TEST_F(ToolBarButtonSet, TheChoiceDecidesTheButtonsAndSeparators)
{
    struct choice_case {
        const char *name;
        std::vector<std::pair<int, bool>> choice;
        const char *line;
    };
    const choice_case cases[] = {
        {"defaults: 11 buttons, 4 separators, no time ranges", {},
         "Wybór przycisków | Ustawienia Opcje globalne | Informacje Legenda Min/Max/Śr Opis | Przybliż Oddal | "
         "Komentarz Drukuj"},
        // With both zoom buttons hidden their separators meet: one is left.
        {"no zoom", {{GRAPH_TB_ZOOM_IN, false}, {GRAPH_TB_ZOOM_OUT, false}},
         "Wybór przycisków | Ustawienia Opcje globalne | Informacje Legenda Min/Max/Śr Opis | Komentarz Drukuj"},
        {"nothing before the first separator but the choice",
         {{GRAPH_TB_SETTINGS, false}, {GRAPH_TB_GLOBAL_OPTIONS, false}, {GRAPH_TB_INFO, false}, {GRAPH_TB_LEGEND, false},
          {GRAPH_TB_MIN_MAX, false}, {GRAPH_TB_DESCRIPTION, false}, {GRAPH_TB_COMMENT, false}, {GRAPH_TB_PRINT, false}},
         "Wybór przycisków | Przybliż Oddal |"},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.name);
        CClientConfig config;
        for (const auto &[id, on] : c.choice) config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, id, on);
        CChildFrame frame;
        buttons_pool pool;
        CToolBarButtonSet set;
        ASSERT_TRUE(set.Create(kGraphToolBarButtons, &frame, pool.pool(), &config));
        set.UpdateButtons();
        EXPECT_EQ(buttons_line(set.ToolBar()), c.line);
        EXPECT_EQ(set.ToolBar(), frame.ToolBar(0));
        for (const QAction *a : set.ToolBar()->actions())
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
            }
    }
}

TEST_F(ToolBarButtonSet, NoToolBarNoSet)
{
    // The frame's first slot is the set's already: a second set gets no bar and builds nothing.
    buttons_pool pool;
    CToolBarButtonSet second;
    EXPECT_FALSE(second.Create(kGraphToolBarButtons, &frame_, pool.pool(), &config_));
    second.UpdateButtons();
    EXPECT_TRUE(pool.used.empty());
    EXPECT_EQ(second.ToolBar(), nullptr);
    EXPECT_FALSE(CToolBarButtonSet().Create(kGraphToolBarButtons, nullptr, pool.pool(), &config_));
}

TEST_F(ToolBarButtonSet, TimeRangeButtonsShowWhenChosen)
{
    config_.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 10, true);
    config_.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 19, true);
    set_.UpdateButtons();
    // After "Oddal" and its separator: "wszystko" and "dziś", then the separator before
    // "Komentarz".
    std::vector<int32_t> rows;
    for (const QAction *a : set_.ToolBar()->actions()) {
        customize_item_t row{};
        if (a->isSeparator())
            rows.push_back(CUSTOMIZE_SEPARATOR);
        else if (set_.Lookup(vqxw::action_command(a), &row))
            rows.push_back(row.id);
    }
    const std::vector<int32_t> expected = {CUSTOMIZE_SELF, CUSTOMIZE_SEPARATOR, 0, 1, CUSTOMIZE_SEPARATOR, 3, 4, 9, 5,
                                           CUSTOMIZE_SEPARATOR, 6, 7, CUSTOMIZE_SEPARATOR, 10, 19,
                                           CUSTOMIZE_SEPARATOR, 2, 8};
    EXPECT_EQ(rows, expected);
}

TEST_F(ToolBarButtonSet, EveryRowTakesAnIdAndARebuildGivesThemBack)
{
    const int rows = buttons_rows();
    ASSERT_EQ(rows, 27);
    set_.UpdateButtons();
    const std::set<unsigned> first = pool_.used;
    EXPECT_EQ(static_cast<int>(first.size()), rows); // separators and hidden rows too
    customize_item_t row{};
    for (unsigned id : first) EXPECT_TRUE(set_.Lookup(id, &row)) << id;
    EXPECT_TRUE(set_.Lookup(vqxw::ID_DYNAMIC_FIRST + 2, &row));
    EXPECT_EQ(row.id, GRAPH_TB_SETTINGS);
    EXPECT_FALSE(set_.Lookup(vqxw::ID_DYNAMIC_FIRST + static_cast<unsigned>(rows), &row));

    set_.UpdateButtons();
    EXPECT_EQ(std::set<unsigned>(pool_.released.begin(), pool_.released.end()), first);
    EXPECT_EQ(pool_.released.size(), first.size());
    EXPECT_EQ(static_cast<int>(pool_.used.size()), rows);

    // An exhausted pool: the rows after the tenth get 0, which names no row.
    CChildFrame frame;
    buttons_pool short_pool;
    short_pool.last = vqxw::ID_DYNAMIC_FIRST + 9;
    {
        CToolBarButtonSet set;
        ASSERT_TRUE(set.Create(kGraphToolBarButtons, &frame, short_pool.pool(), &config_));
        set.UpdateButtons();
        EXPECT_EQ(short_pool.used.size(), 10u);
        EXPECT_FALSE(set.Lookup(0, &row));
        EXPECT_EQ(buttons_line(set.ToolBar()).rfind("Wybór przycisków |", 0), 0u);
    }
    // The set's end gives its ids back.
    EXPECT_TRUE(short_pool.used.empty());
}

TEST_F(ToolBarButtonSet, APressedButtonReachesTheFrameAsItsRow)
{
    // The owner routes the dynamic range of its frame, then builds the buttons.
    std::vector<int32_t> ran;
    frame_.Commands().commands().on_range(vqxw::ID_DYNAMIC_FIRST, vqxw::ID_DYNAMIC_LAST, [&](unsigned id) {
        customize_item_t row{};
        if (!set_.Lookup(id, &row)) return false;
        ran.push_back(row.id);
        return true;
    });
    set_.UpdateButtons();
    for (QAction *a : set_.ToolBar()->actions())
        if (a->text() == QStringLiteral("Przybliż") || a->text() == QStringLiteral("Wybór przycisków")) a->trigger();
    EXPECT_EQ(ran, (std::vector<int32_t>{CUSTOMIZE_SELF, GRAPH_TB_ZOOM_IN}));
}

TEST(ToolBarButtonIcons, EveryIconIsDrawnAndDiffers)
{
    std::vector<std::pair<int32_t, QImage>> seen;
    for (const customize_item_t *e = kGraphToolBarButtons; e->id != CUSTOMIZE_END; ++e) {
        if (e->id == CUSTOMIZE_SEPARATOR) continue;
        const QImage image = ToolBarButtonIcon(e->icon).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << e->icon;
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(opaque, 20) << e->icon;
        EXPECT_LT(opaque, 256) << e->icon; // a picture, not a filled square
        for (const auto &[icon, other] : seen)
            if (icon != e->icon) {
                EXPECT_NE(image, other) << e->icon << " and " << icon;
            }
        seen.emplace_back(e->icon, image);
    }
    EXPECT_TRUE(ToolBarButtonIcon(9999).isNull());
}

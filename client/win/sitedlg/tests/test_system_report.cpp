// The system report window over a warning helper of made-up sites and application warnings:
// what it lists and the summary by level, the filter, places and one-line titles, the texts
// and buttons of the selection, the selection kept across a rebuild, and the fix and help runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/app_warning.h"
#include "picture_support.h"
#include "controls/report_ctrl.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "sitedlg/view_system_report.h"
#include "sitedlg/warning_helper.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/strings.h"

namespace {

// Sites stand for themselves by the address of their tables; the helper and the view only hand
// them back to the sources.
struct sysrep_world {
    explicit sysrep_world(int sites = 1)
    {
        for (int i = 0; i < sites; ++i) {
            auto t = std::make_unique<vqxc_site_tables_t>();
            EXPECT_EQ(vqxc_site_tables_create(t.get()), 0);
            tables.push_back(std::move(t));
        }
        CWarningHelper::sources_t s;
        s.sites = [this] {
            std::vector<CSite *> out;
            for (size_t i = 0; i < tables.size(); ++i) out.push_back(site(i));
            return out;
        };
        s.table = [](CSite *site) { return &reinterpret_cast<vqxc_site_tables_t *>(site)->warnings; };
        s.site_name = [this](CSite *site) {
            for (size_t i = 0; i < tables.size(); ++i)
                if (this->site(i) == site) return QStringLiteral("Serwer %1").arg(i + 1);
            return QString();
        };
        s.fix = [this](CSite *site, const vqxc::warning_entry &w, bool query) {
            // The alarm warnings have a fix, the others not.
            if (w.category != 2) return false;
            if (!query) fixed.push_back({site, w.sequence});
            return true;
        };
        s.help = [this](CSite *site, const vqxc::warning_entry &w) { helped.push_back({site, w.sequence}); };
        s.show_text = [this](const QString &text) { shown.push_back(text); };
        helper = std::make_unique<CWarningHelper>(&app, std::move(s));
        app.SetShowPoster([this](unsigned message, uint32_t id) {
            posted.push_back({message, id});
            return true;
        });
    }
    ~sysrep_world()
    {
        view.reset();
        for (auto &t : tables) vqxc_site_tables_destroy(t.get());
    }
    CSite *site(size_t i) { return reinterpret_cast<CSite *>(tables[i].get()); }
    // Replaces the site's table as the poll thread does: new entries, next revision.
    void set(size_t i, const std::vector<vqxc::warning_entry> &entries)
    {
        tables[i]->warnings.entries = entries;
        ++tables[i]->warnings.revision;
    }
    CViewSystemReport &open()
    {
        view = std::make_unique<CViewSystemReport>(doc, helper.get());
        view->resize(640, 420);
        view->OnInitialUpdate();
        return *view;
    }
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> out;
        CReportCtrl &list = view->List();
        for (int row = 0; row < list.GetItemCount(); ++row)
            out.push_back(list.GetItemText(list.GetItemFromRow(row), c));
        return out;
    }
    // The item of the row whose title column reads text, -1 when none does.
    int item_of(const std::string &text) const
    {
        CReportCtrl &list = view->List();
        for (int item = 0; item < list.GetItemCount(); ++item)
            if (list.GetItemText(item, 3) == text) return item;
        return -1;
    }
    void select(const std::string &text)
    {
        const int item = item_of(text);
        ASSERT_GE(item, 0) << text;
        view->List().SelectItem(item, false);
        view->UpdateTexts();
    }

    std::vector<std::unique_ptr<vqxc_site_tables_t>> tables;
    CAppWarning app;
    std::unique_ptr<CWarningHelper> helper;
    vqxw::document doc;
    std::unique_ptr<CViewSystemReport> view;
    std::vector<std::pair<CSite *, uint32_t>> fixed, helped;
    std::vector<QString> shown;
    std::vector<std::pair<unsigned, uint32_t>> posted;
};

vqxc::warning_entry sysrep_entry(uint32_t sequence, uint16_t category, uint16_t kind, int level,
                                 uint32_t id = 0, uint32_t sub_id = 0)
{
    vqxc::warning_entry w;
    w.sequence = sequence;
    w.category = category;
    w.kind = kind;
    w.state = static_cast<uint8_t>(level);
    w.id = id;
    w.sub_id = sub_id;
    return w;
}

std::string sysrep_text(unsigned id) { return vqxw::load_string(id).toStdString(); }

} // namespace

// Which warnings are listed with the filter on and off, and the summary by the worst listed
// level (3 above 2 above 4 above 1).
TEST(SystemReportView, ListsAndSummary)
{
    struct Case {
        const char *name;
        std::vector<int> app_levels, site_levels;
        bool errors_only;
        size_t rows;
        int summary;
    };
    const Case cases[] = {
        {"nothing", {}, {}, false, 0, 1},
        {"only OK, filter on", {1}, {1, 1}, true, 0, 1},
        {"only OK, filter off", {1}, {1, 1}, false, 3, 1},
        {"advice", {}, {4, 1}, false, 2, 4},
        {"advice and warning", {4}, {2}, false, 2, 2},
        {"error among others", {2, 4}, {1, 3}, true, 3, 3},
        {"levels outside 1 to 4 left out", {}, {0, 5, 2}, false, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sysrep_world w;
        int n = 0;
        for (int level : c.app_levels) {
            const std::string text = "a" + std::to_string(n++);
            w.app.Set(nullptr, level, APP_WARNING_SETUP, n, text.c_str(), false);
        }
        std::vector<vqxc::warning_entry> entries;
        uint32_t seq = 1;
        for (int level : c.site_levels) entries.push_back(sysrep_entry(seq++, 3, 0, level));
        w.set(0, entries);
        CViewSystemReport &view = w.open();
        if (c.errors_only) view.SetErrorsOnly(true);
        EXPECT_EQ(static_cast<size_t>(view.List().GetItemCount()), c.rows);
        EXPECT_EQ(view.SummaryLevel(), c.summary);
        const unsigned summary = c.summary == 1   ? vqxw::IDS_SYSREP_NO_PROBLEMS
                                 : c.summary == 4 ? vqxw::IDS_SYSREP_ADVICE
                                                  : vqxw::IDS_SYSREP_PROBLEMS;
        EXPECT_EQ(view.Summary()->text().toStdString(), sysrep_text(summary));
        // Errors first, then warnings, advice, OK.
        std::vector<int> images;
        for (int row = 0; row < view.List().GetItemCount(); ++row)
            images.push_back(view.List().GetItemImage(view.List().GetItemFromRow(row), 0));
        EXPECT_TRUE(std::is_sorted(images.begin(), images.end()));
    }
}

// Places, status words and titles: the client's own warning without a site is "<klient>", a
// site's warning its site's name; a title with line breaks is one line in the list and keeps its
// breaks in "Opis".
TEST(SystemReportView, PlacesAndTexts)
{
    sysrep_world w(2);
    w.app.Set(nullptr, APP_WARNING_WARNING, APP_WARNING_SETUP, 1, "Pierwszy\nwiersz", false);
    w.app.Set(w.site(1), APP_WARNING_NOTICE, APP_WARNING_SETUP, 2, "Porada serwera", false);
    w.set(0, {sysrep_entry(1, 4, 10, 3)});
    CViewSystemReport &view = w.open();
    ASSERT_EQ(view.List().GetItemCount(), 3);
    const std::string firmware = sysrep_text(165);
    EXPECT_EQ(w.column(1), (std::vector<std::string>{sysrep_text(557), sysrep_text(559), sysrep_text(641)}));
    EXPECT_EQ(w.column(2), (std::vector<std::string>{"Serwer 1", sysrep_text(vqxw::IDS_SYSREP_CLIENT), "Serwer 2"}));
    EXPECT_EQ(w.column(3), (std::vector<std::string>{firmware, "Pierwszy wiersz", "Porada serwera"}));

    w.select("Pierwszy wiersz");
    EXPECT_EQ(view.Description()->text(), QStringLiteral("Pierwszy\nwiersz"));
    // The site's error: its long text and its advice.
    w.select(firmware);
    EXPECT_EQ(view.Description()->text(), vqxw::load_string(174));
    EXPECT_EQ(view.Solution()->text(), vqxw::load_string(598));
}

// The buttons and texts of the selection: an OK warning shows its text, no solution and no
// fix; a warning with a fix enables "Napraw"; without a selection, or once the warning went,
// both buttons are off and the texts empty.
TEST(SystemReportView, SelectionTextsAndButtons)
{
    sysrep_world w;
    w.set(0, {sysrep_entry(1, 2, 7, 1), sysrep_entry(2, 2, 7, 2), sysrep_entry(3, 3, 0, 2)});
    CViewSystemReport &view = w.open();
    QPushButton *fix = view.Button(CViewSystemReport::IDC_FIX);
    QPushButton *help = view.Button(CViewSystemReport::IDC_HELP);
    EXPECT_FALSE(fix->isEnabled());
    EXPECT_FALSE(help->isEnabled());

    struct Case {
        unsigned title; // the row's title text
        bool fix;
        bool solution;
    };
    // Category 2 kind 7 at level 1 shows its OK text 563 as title; at level 2 the title 19.
    const Case cases[] = {{563, false, false}, {19, true, true}, {162, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        w.select(sysrep_text(c.title));
        EXPECT_FALSE(view.Description()->text().isEmpty());
        EXPECT_EQ(!view.Solution()->text().isEmpty(), c.solution);
        EXPECT_EQ(fix->isEnabled(), c.fix);
        EXPECT_TRUE(help->isEnabled());
    }

    // The table changes under the selection before the next rebuild.
    w.set(0, {});
    view.UpdateTexts();
    EXPECT_TRUE(view.Description()->text().isEmpty());
    EXPECT_TRUE(view.Solution()->text().isEmpty());
    EXPECT_FALSE(fix->isEnabled());
    EXPECT_FALSE(help->isEnabled());
}

// A rebuild runs only when the revision or the filter changed, and keeps the same warning
// selected by what it is although its row and its sequence changed.
TEST(SystemReportView, RebuildKeepsSelection)
{
    sysrep_world w;
    w.set(0, {sysrep_entry(1, 3, 0, 2, 5, 6), sysrep_entry(2, 2, 7, 4)});
    CViewSystemReport &view = w.open();
    const int rebuilds = view.RebuildCount();
    view.OnUpdate();
    view.on_message(vqxw::WM_DATA_CHANGED, 0, 0);
    EXPECT_EQ(view.RebuildCount(), rebuilds);

    const std::string messages = sysrep_text(162);
    w.select(messages);
    const int row_before = view.List().GetRowFromItem(view.SelectedItem());
    // The poll thread's next copy: an error comes first, the same warning under a new sequence.
    w.set(0, {sysrep_entry(9, 4, 10, 3), sysrep_entry(2, 2, 7, 4), sysrep_entry(7, 3, 0, 2, 5, 6)});
    view.on_message(vqxw::WM_DATA_CHANGED, 0, 0);
    EXPECT_EQ(view.RebuildCount(), rebuilds + 1);
    ASSERT_GE(view.SelectedItem(), 0);
    EXPECT_EQ(view.List().GetItemText(view.SelectedItem(), 3), messages);
    EXPECT_NE(view.List().GetRowFromItem(view.SelectedItem()), row_before);
    EXPECT_EQ(view.RefOf(view.SelectedItem())->id, 7u);

    // Another warning of the same kind with other ids is not the selected one.
    w.set(0, {sysrep_entry(8, 3, 0, 2, 5, 99)});
    view.OnUpdate();
    EXPECT_LT(view.SelectedItem(), 0);

    // The check box rebuilds even without a new revision.
    view.ErrorsOnly()->click();
    EXPECT_EQ(view.RebuildCount(), rebuilds + 3);
}

// "Napraw" posts the fix of the selected row, which runs once the notification returned: a site
// warning through the site's fix; the client's own warning shows itself through the main
// frame; a site warning without a fix shows its description instead. "Pomoc" opens the help of
// the selected warning. A double click fixes like the button.
TEST(SystemReportView, FixAndHelp)
{
    sysrep_world w;
    w.app.Set(nullptr, APP_WARNING_WARNING, APP_WARNING_SETUP, 1, "Brak serwera", false);
    w.set(0, {sysrep_entry(4, 2, 7, 2), sysrep_entry(5, 3, 0, 2)});
    CViewSystemReport &view = w.open();

    w.select(sysrep_text(19));
    view.Button(CViewSystemReport::IDC_FIX)->click();
    EXPECT_TRUE(w.fixed.empty()); // not before the posted message
    QCoreApplication::sendPostedEvents(&view);
    ASSERT_EQ(w.fixed.size(), 1u);
    EXPECT_EQ(w.fixed[0], std::make_pair(w.site(0), 4u));

    view.Button(CViewSystemReport::IDC_HELP)->click();
    ASSERT_EQ(w.helped.size(), 1u);
    EXPECT_EQ(w.helped[0], std::make_pair(w.site(0), 4u));

    w.select("Brak serwera");
    EXPECT_TRUE(view.Button(CViewSystemReport::IDC_FIX)->isEnabled());
    view.OnFix();
    QCoreApplication::sendPostedEvents(&view);
    ASSERT_EQ(w.posted.size(), 1u);
    EXPECT_EQ(w.posted[0].first, vqxw::WM_SHOW_WARNING);

    // Without a fix of its own, the description in a box (the message as a double click sends it).
    w.select(sysrep_text(162));
    EXPECT_FALSE(view.Button(CViewSystemReport::IDC_FIX)->isEnabled());
    view.on_message(CViewSystemReport::WM_FIX_WARNING, static_cast<uintptr_t>(view.SelectedItem()), 0);
    ASSERT_EQ(w.shown.size(), 1u);
    EXPECT_EQ(w.shown[0], vqxw::load_string(172));
    EXPECT_EQ(w.fixed.size(), 1u);

    // Nothing selected: nothing runs.
    view.List().ClearSelection();
    view.OnFix();
    view.OnHelp();
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(w.fixed.size(), 1u);
    EXPECT_EQ(w.helped.size(), 1u);
}

// On a virtual X display (picture.sh): the window with one warning of each level, grabbed into
// a picture beside the test program; the summary line is red over a problem, and each row's
// picture has its level's colour (error red, warning yellow, advice blue, OK green), errors
// first.
TEST(SystemReportPicture, LevelColours)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    sysrep_world w;
    w.app.Set(nullptr, APP_WARNING_NOTICE, APP_WARNING_SETUP, 1, "Porada klienta", false);
    w.set(0, {sysrep_entry(1, 3, 0, 1), sysrep_entry(2, 2, 7, 2), sysrep_entry(3, 4, 10, 3)});
    CViewSystemReport &view = w.open();
    view.setWindowTitle(QStringLiteral("system report picture"));
    view.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view.isVisible(); }));
    w.select(sysrep_text(19));
    ASSERT_EQ(view.List().GetItemCount(), 4);
    const QImage shot = vqxc_test::picture_grab_screen("system_report_picture.png");
    ASSERT_FALSE(shot.isNull());

    auto global = [](const QWidget *widget, const QRect &r) {
        return QRect(widget->mapToGlobal(r.topLeft()), r.size());
    };
    auto count = [&](const QRect &r, QColor want, int tolerance) {
        return vqxc_test::picture_count(shot, r, [&](QColor c) { return vqxc_test::picture_near(c, want, tolerance); });
    };
    QLabel *summary = view.Summary();
    EXPECT_GT(count(global(summary, summary->rect()), QColor(255, 0, 0), 40), 20);

    struct Want {
        QColor colour;
        const char *name;
    };
    const Want wants[] = {{QColor(220, 0, 0), "error"}, {QColor(255, 200, 0), "warning"},
                          {QColor(40, 110, 230), "advice"}, {QColor(30, 170, 60), "OK"}};
    CReportCtrl &list = view.List();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(wants[row].name);
        QRect cell = list.GetItemRect(row);
        cell.setWidth(30);
        EXPECT_GT(count(global(list.viewport(), cell), wants[row].colour, 30), 15);
    }
}

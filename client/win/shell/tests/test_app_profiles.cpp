// The application's side of the view profiles: windows captured into a profile, a profile
// applied (windows of several kinds at their saved rectangles, one outside the main window
// skipped, the maximised one placed last), the profile commands and the rotation through
// the profiles. The windows are test views behind the variable, variable-list and
// system-report templates; ProfilePicture checks the placement on a virtual X display.
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fake_service_runner.h"
#include "controls/client_config.h"
#include "shell/app.h"
#include "controls/child_frame.h"
#include "shell/password_dialogs.h"
#include "shell/profile_dialogs.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "picture_support.h"

namespace fs = std::filesystem;

namespace {

using ProfileRec = CProfileView::ProfileWnd;

// A view that can be saved: its kind and name, its column widths, the widths given back and
// the record the application held while it was made.
class profile_test_view : public vqxw::window<QWidget> {
  public:
    profile_test_view(int kind, const QString &name, QColor color) : kind_(kind), name_(name), color_(color) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
        setMinimumSize(20, 20);
        setWindowTitle(name.isEmpty() ? QStringLiteral("raport") : name);
    }
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override {
        auto *record = reinterpret_cast<ProfileRec *>(lparam);
        if (msg == vqxw::WM_SAVE_VIEW_STATE && record != nullptr && !name_.startsWith(QLatin1String("tmp"))) {
            record->kind = kind_;
            record->name = kind_ == CProfileView::kSystemReport ? std::string() : name_.toStdString();
            record->columnWidths = widths;
            record->hasColumnWidths = widths.empty() ? 0 : 1;
            record->keep = 1;
        } else if (msg == vqxw::WM_RESTORE_VIEW_STATE && record != nullptr) {
            restored = record->hasColumnWidths != 0 ? record->columnWidths : std::string("(none)");
        }
        return 0;
    }
    int kind_;
    QString name_;
    QColor color_;
    std::string widths;
    std::string restored;
    std::string applied_name; // the apply record's name while the view was made
    bool applying = false;
};

QColor profile_color(const QString &name) {
    const uint h = qHash(name);
    return QColor::fromRgb(64 + (h & 0x7F), 64 + ((h >> 8) & 0x7F), 64 + ((h >> 16) & 0x7F));
}

ProfileRec profile_record(int kind, const char *name, QRect r, int show = CMainFrame::kShowNormal) {
    ProfileRec w;
    w.kind = kind;
    w.name = name;
    w.left = r.x();
    w.top = r.y();
    w.right = r.x() + r.width();
    w.bottom = r.y() + r.height();
    w.showCmd = show;
    return w;
}

class AppProfiles : public ::testing::Test {
  public:
    void SetUp() override {
        prog = dir.path() / "prog";
        fs::create_directories(prog);
        fs::create_directories(dir.path() / "marks");
        app = std::make_unique<CApp>();
        CAppHooks &h = app->Hooks();
        h.service_runner = &service;
        const QString program = QString::fromStdString((prog / "vqxcwin").string());
        h.program_path = [program] { return program; };
        h.current_time = [](int64_t *t) {
            *t = 1700000000;
            return true;
        };
        h.user_name = [] { return QStringLiteral("tester"); };
        const QString marks = QString::fromStdString((dir.path() / "marks").string());
        h.mark_dir = [marks] { return marks; };
        h.set_working_dir = [](const QString &) { return true; };
        h.ask_language = [] { return QStringLiteral("pl"); };
        h.run_wizard = [] {};
        ASSERT_TRUE(app->InitInstance({QStringLiteral("-nologo")}));
        area = app->MainFrame()->MdiArea();
        app->MainFrame()->resize(1000, 760);
        GetClientConfig()->m_profiles.clear();
        GetClientConfig()->m_defaultProfile.clear();
        // The variable (row 12) and variable-list (row 13) views register themselves as
        // the current view; the system report (row 17) does not.
        Serve(12, CProfileView::kVariable, true);
        Serve(13, CProfileView::kVariableList, true);
        Serve(17, CProfileView::kSystemReport, false);
    }
    void TearDown() override {
        GetClientConfig()->EnableAdminPassword(0);
        GetClientConfig()->m_profiles.clear();
        GetClientConfig()->m_defaultProfile.clear();
        app->CloseAllDocuments();
        app->ExitInstance();
        app.reset();
    }

    void Serve(int row, int kind, bool registers) {
        vqxw::doc_template *t = app->Template(row);
        ASSERT_NE(t, nullptr);
        t->make_document = [] { return std::make_unique<vqxw::document>(); };
        t->make_view = [this, kind, registers](vqxw::document &d) -> QWidget * {
            auto *view = new profile_test_view(kind, d.path_name(), profile_color(d.path_name()));
            if (const ProfileRec *r = app->ApplyRecord()) view->applied_name = r->name;
            view->applying = app->IsApplyingProfile();
            if (registers) app->SetCurrentView(view);
            if (on_view) on_view(*view);
            return view;
        };
        t->make_frame = [this](vqxw::document &, QWidget *view) -> QWidget * {
            auto *frame = new CChildFrame;
            if (!frame->Create(view, area, QRect(0, 0, 120, 90))) {
                delete frame;
                return nullptr;
            }
            return frame;
        };
    }

    // Opens a variable window by hand, as the user would.
    profile_test_view *Open(int row, const QString &name, QRect place = {}) {
        vqxw::document *doc = app->Templates().open_document(app->Template(row), name);
        if (doc == nullptr) return nullptr;
        auto *view = static_cast<profile_test_view *>(doc->views().back());
        if (place.isValid()) app->MainFrame()->ChildFrameOf(view)->setGeometry(place);
        app->SetCurrentView(nullptr);
        return view;
    }

    // The open test views by name (the system report's by an empty one).
    std::map<std::string, profile_test_view *> Views() const {
        std::map<std::string, profile_test_view *> out;
        for (QWidget *w : app->AllViews())
            if (auto *v = dynamic_cast<profile_test_view *>(w))
                out[v->kind_ == CProfileView::kSystemReport ? std::string() : v->name_.toStdString()] = v;
        return out;
    }
    QMdiSubWindow *Frame(QWidget *view) const { return app->MainFrame()->ChildFrameOf(view); }

    void AddProfile(const char *name, std::vector<ProfileRec> windows) {
        auto p = std::make_unique<CProfileView>();
        p->m_name = name;
        p->m_windows = std::move(windows);
        GetClientConfig()->m_profiles.push_back(std::move(p));
    }
    std::vector<std::string> StoredNames() const {
        CClientConfig stored;
        EXPECT_EQ(stored.Load(GetClientConfig()->Path().c_str(), false), 0);
        std::vector<std::string> names;
        for (const auto &p : stored.m_profiles) names.push_back(p->m_name);
        return names;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto &p : GetClientConfig()->m_profiles) names.push_back(p->m_name);
        return names;
    }

    vqx_test::temp_dir dir{"app-profiles-"};
    fs::path prog;
    fake_service_runner service;
    std::unique_ptr<CApp> app;
    QMdiArea *area = nullptr;
    std::function<void(profile_test_view &)> on_view;
};

// The profile of the apply tests: windows of three kinds, one outside the main window, two
// maximised (the later one is placed last), and kinds that open nothing here.
const QRect kRectA(10, 10, 200, 150);
const QRect kRectB(30, 40, 300, 200);
const QRect kRectReport(50, 60, 300, 200);
const QRect kRectD(70, 80, 300, 200);

std::vector<ProfileRec> profile_hala() {
    ProfileRec a = profile_record(CProfileView::kVariable, "a", kRectA);
    a.columnWidths = "40;60;";
    a.hasColumnWidths = 1;
    ProfileRec chart = profile_record(CProfileView::kGraph, "", QRect(5, 5, 100, 100));
    chart.site = "brak";
    return {a,
            profile_record(CProfileView::kVariableList, "b", kRectB, CMainFrame::kShowMaximized),
            profile_record(CProfileView::kVariable, "c", QRect(5000, 5000, 200, 200)),
            profile_record(CProfileView::kSystemReport, "", kRectReport),
            profile_record(CProfileView::kVariable, "d", kRectD, CMainFrame::kShowMaximized),
            profile_record(CProfileView::kScreen, "ekran", QRect(5, 5, 100, 100)),
            chart};
}

TEST_F(AppProfiles, ApplyReopensTheWindowsInTheirPlaces) {
    AddProfile("Hala", profile_hala());
    ASSERT_NE(Open(12, QStringLiteral("stary")), nullptr);

    // No profile of that name: nothing is closed.
    app->ApplyProfile(QStringLiteral("hala"));
    EXPECT_EQ(Views().count("stary"), 1u);

    // An apply asked for while one runs (the rotation, the panel) does nothing.
    int nested = 0;
    on_view = [&](profile_test_view &) {
        ++nested;
        app->ApplyProfile(QStringLiteral("Hala"));
    };
    app->ApplyProfile(QStringLiteral("Hala"));
    on_view = nullptr;
    EXPECT_EQ(nested, 4);
    EXPECT_FALSE(app->IsApplyingProfile());
    EXPECT_EQ(app->ApplyRecord(), nullptr);

    auto views = Views();
    std::vector<std::string> open;
    for (const auto &[name, view] : views) open.push_back(name);
    // The old window is gone; "c" lay outside; the screen and the chart of a missing site
    // opened nothing.
    EXPECT_EQ(open, (std::vector<std::string>{"", "a", "b", "d"}));
    for (const auto &[name, view] : views) {
        SCOPED_TRACE(name);
        EXPECT_EQ(view->applied_name, name);
        EXPECT_TRUE(view->applying);
    }
    EXPECT_EQ(Frame(views["a"])->geometry(), kRectA);
    EXPECT_EQ(Frame(views[""])->geometry(), kRectReport);
    EXPECT_EQ(Frame(views["b"])->geometry(), kRectB);
    EXPECT_FALSE(Frame(views["b"])->isMaximized());
    EXPECT_TRUE(Frame(views["d"])->isMaximized());
    EXPECT_EQ(main_frame_normal_rect(Frame(views["d"])), kRectD);
    // Only the record with column widths gives them back to its view.
    EXPECT_EQ(views["a"]->restored, "40;60;");
    EXPECT_EQ(views["b"]->restored, "");
}

// The windows of a site whose views are not in the program (their templates have no
// factories yet), and a device the site does not have, open nothing; the rest still opens,
// without a box.
TEST_F(AppProfiles, SiteWindowsWithoutTheirViewsArePassedOver) {
    CSite *site = nullptr;
    ASSERT_TRUE(GetSiteList()->AddSite("Kotlownia", "", "inet:tcp/127.0.0.1/1", "adm", "", SITE_CONNECT_MANUAL,
                                       false, &site));
    std::vector<ProfileRec> windows;
    for (int kind : {0, 1, 2, 3, 4, 7, 8, 9, 12, 13, 14, 15, 16}) {
        ProfileRec w = profile_record(kind, "", QRect(5, 5, 100, 100));
        w.site = "Kotlownia";
        w.device = "brak";
        windows.push_back(w);
    }
    windows.push_back(profile_record(CProfileView::kVariable, "v", kRectB));
    AddProfile("Kotlownia", windows);
    vqxw::message_box_script boxes;
    app->ApplyProfile(QStringLiteral("Kotlownia"));
    GetSiteList()->RemoveSite(site);
    auto views = Views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(Frame(views["v"])->geometry(), kRectB);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(app->IsApplyingProfile());
}

TEST_F(AppProfiles, AddCapturesTheKeptWindowsAndStoresThem) {
    // Nothing to keep: the profile is not stored.
    ASSERT_NE(Open(12, QStringLiteral("tmp1")), nullptr);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        app->AddProfile();
    }
    EXPECT_TRUE(Names().empty());

    profile_test_view *a = Open(12, QStringLiteral("a"), kRectA);
    a->widths = "12;34;";
    Open(13, QStringLiteral("b"), kRectB);
    profile_test_view *d = Open(12, QStringLiteral("d"), kRectD);
    Frame(d)->showMaximized();
    vqxw::dialog_script script{vqxw::dialog_script::run().check(CDialogProfileViewName::IDC_DEFAULT, true).press(vqxw::IDOK)};
    app->AddProfile();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Widok1"}));
    EXPECT_EQ(GetClientConfig()->m_defaultProfile, "Widok1");

    // Templates in registration order, documents and views in theirs.
    CClientConfig stored;
    ASSERT_EQ(stored.Load(GetClientConfig()->Path().c_str(), false), 0);
    ASSERT_EQ(stored.m_profiles.size(), 1u);
    EXPECT_EQ(stored.m_defaultProfile, "Widok1");
    const std::vector<ProfileRec> &w = stored.m_profiles[0]->m_windows;
    ASSERT_EQ(w.size(), 3u);
    ProfileRec want_a = profile_record(CProfileView::kVariable, "a", kRectA);
    want_a.columnWidths = "12;34;";
    want_a.hasColumnWidths = 1;
    EXPECT_EQ(w[0], want_a);
    EXPECT_EQ(w[1], profile_record(CProfileView::kVariable, "d", kRectD, CMainFrame::kShowMaximized));
    EXPECT_EQ(w[2], profile_record(CProfileView::kVariableList, "b", kRectB));

    // The stored profile opens the same windows again.
    app->ApplyProfile(QStringLiteral("Widok1"));
    auto views = Views();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(Frame(views["a"])->geometry(), kRectA);
    EXPECT_EQ(views["a"]->restored, "12;34;");
    EXPECT_TRUE(Frame(views["d"])->isMaximized());
}

TEST_F(AppProfiles, ReplaceRenameDeleteAndTheDefault) {
    AddProfile("Hala", {profile_record(CProfileView::kVariable, "x", kRectA)});
    AddProfile("Biuro", {profile_record(CProfileView::kVariable, "y", kRectA)});
    AddProfile("Hala", {profile_record(CProfileView::kVariable, "z", kRectA)});
    GetClientConfig()->m_defaultProfile = "Biuro";
    ASSERT_EQ(GetClientConfig()->Save(true), 0);
    Open(12, QStringLiteral("nowy"), kRectB);
    const QString replace_ask = vqxw::format_string(vqxw::IDS_PROFILE_VIEW_REPLACE_ASK, QStringLiteral("Hala"));

    {
        // "No" keeps the list.
        vqxw::message_box_script boxes{vqxw::IDNO};
        app->ReplaceProfile(QStringLiteral("Hala"));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, replace_ask);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Hala", "Biuro", "Hala"}));
    }
    {
        // "Yes": every profile of the name goes, the new one comes last and is stored.
        vqxw::message_box_script boxes{vqxw::IDYES};
        app->ReplaceProfile(QStringLiteral("Hala"));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Biuro", "Hala"}));
        EXPECT_EQ(GetClientConfig()->m_profiles[1]->m_windows.at(0).name, "nowy");
        EXPECT_EQ(StoredNames(), Names());
    }
    {
        // Without a name the user picks the profile; cancel ends it.
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL),
                                   vqxw::dialog_script::run()
                                       .look([](vqxw::dialog &d) {
                                           d.Control<QComboBox>(CDialogProfileViewReplace::IDC_PROFILE)->setCurrentIndex(0);
                                       })
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes{vqxw::IDYES};
        app->ReplaceProfile(QString());
        EXPECT_TRUE(boxes.boxes().empty());
        app->ReplaceProfile(QString());
        EXPECT_EQ(Names(), (std::vector<std::string>{"Hala", "Biuro"}));
    }
    {
        // Renaming the default profile with the box left empty clears the default; a name
        // another profile has is not refused.
        vqxw::dialog_script script{
            vqxw::dialog_script::run().check(CDialogProfileViewName::IDC_DEFAULT, false).fill(CDialogProfileViewName::IDC_NAME, QStringLiteral(" Hala ")).press(vqxw::IDOK),
            vqxw::dialog_script::run().check(CDialogProfileViewName::IDC_DEFAULT, true).fill(CDialogProfileViewName::IDC_NAME, QStringLiteral("Magazyn")).press(vqxw::IDOK)};
        app->RenameProfile(QStringLiteral("Biuro"));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Hala", "Hala"}));
        EXPECT_EQ(GetClientConfig()->m_defaultProfile, "");
        app->RenameProfile(QStringLiteral("Hala")); // the first of the name
        EXPECT_EQ(Names(), (std::vector<std::string>{"Magazyn", "Hala"}));
        EXPECT_EQ(GetClientConfig()->m_defaultProfile, "Magazyn");
        EXPECT_EQ(StoredNames(), Names());
    }
    {
        // Deleting asks, and leaves the file as it is until the next save.
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
        app->DeleteProfile(QStringLiteral("Hala"));
        app->DeleteProfile(QStringLiteral("Hala"));
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Usunąć widok: Hala?"));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Magazyn"}));
        EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Magazyn", "Hala"}));
        app->DeleteProfile(QStringLiteral("brak")); // none: no question
        EXPECT_EQ(boxes.boxes().size(), 2u);
    }
    app->SetDefaultProfile(QStringLiteral("Magazyn"));
    EXPECT_TRUE(app->HasDefaultProfile());
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Magazyn"}));
    app->ClearDefaultProfile();
    CClientConfig stored;
    ASSERT_EQ(stored.Load(GetClientConfig()->Path().c_str(), false), 0);
    EXPECT_EQ(stored.GetStringF("default_view", "profiles", nullptr), nullptr);
}

// A deleted profile stays in the file until the next save, at the latest when the main window
// closes.
TEST_F(AppProfiles, DeletedProfileIsGoneOnceTheWindowCloses) {
    AddProfile("Hala", {profile_record(CProfileView::kVariable, "x", kRectA)});
    AddProfile("Biuro", {profile_record(CProfileView::kVariable, "y", kRectA)});
    ASSERT_EQ(GetClientConfig()->Save(true), 0);
    vqxw::message_box_script boxes{vqxw::IDYES};
    app->DeleteProfile(QStringLiteral("Hala"));
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Hala", "Biuro"}));
    ASSERT_TRUE(app->MainFrame()->CloseWithoutAsking());
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Biuro"}));
}

// Every profile command asks for the administrator password first while one is set: a wrong
// one (message 42) or Cancel changes nothing; the right one lets the command run.
TEST_F(AppProfiles, CommandsPassTheAdministratorCheckFirst) {
    AddProfile("Hala", {profile_record(CProfileView::kVariable, "x", kRectA)});
    GetClientConfig()->m_defaultProfile = "Hala";
    ASSERT_TRUE(GetClientConfig()->SetAdminPassword("tajne"));
    ASSERT_EQ(GetClientConfig()->Save(true), 0);
    Open(12, QStringLiteral("nowy"), kRectB);
    const auto prompt = [](const char *typed) {
        vqxw::dialog_script::run r;
        if (typed != nullptr) r.fill(CDialogPasswordAdmin::IDC_PASSWORD, QString::fromUtf8(typed));
        r.press(typed != nullptr ? vqxw::IDOK : vqxw::IDCANCEL);
        return r;
    };
    const struct {
        const char *name;
        std::function<void()> run;
    } commands[] = {
        {"add", [&] { app->AddProfile(); }},
        {"replace", [&] { app->ReplaceProfile(QStringLiteral("Hala")); }},
        {"rename", [&] { app->RenameProfile(QStringLiteral("Hala")); }},
        {"delete", [&] { app->DeleteProfile(QStringLiteral("Hala")); }},
        {"set default", [&] { app->SetDefaultProfile(QStringLiteral("Biuro")); }},
        {"clear default", [&] { app->ClearDefaultProfile(); }},
    };
    const QString wrong = vqxw::load_string(vqxw::IDS_ADMIN_PASSWORD_WRONG);
    for (const auto &c : commands) {
        for (const char *typed : {"zle", static_cast<const char *>(nullptr)}) {
            SCOPED_TRACE(std::string(c.name) + (typed != nullptr ? " wrong" : " cancelled"));
            vqxw::dialog_script script{prompt(typed)};
            vqxw::message_box_script boxes{vqxw::IDYES};
            c.run();
            ASSERT_EQ(script.dialogs().size(), 1u); // the prompt only
            EXPECT_EQ(script.dialogs()[0].template_id, CDialogPasswordAdmin::IDD);
            ASSERT_EQ(boxes.boxes().size(), typed != nullptr ? 1u : 0u);
            if (typed != nullptr) {
                EXPECT_EQ(boxes.boxes()[0].text, wrong);
            }
            EXPECT_EQ(Names(), (std::vector<std::string>{"Hala"}));
            EXPECT_EQ(GetClientConfig()->m_defaultProfile, "Hala");
        }
    }
    vqxw::dialog_script script{prompt("tajne")};
    vqxw::message_box_script boxes{vqxw::IDYES};
    app->DeleteProfile(QStringLiteral("Hala"));
    EXPECT_TRUE(Names().empty());
}

// The rotation's timer steps through the profiles in list order, each apply replacing the
// windows of the one before.
TEST_F(AppProfiles, RotationAppliesTheProfilesInTurn) {
    AddProfile("P2", {profile_record(CProfileView::kVariable, "r2", kRectB)});
    AddProfile("P1", {profile_record(CProfileView::kVariable, "r1", kRectA)});
    GetClientConfig()->m_profileViewInterval = 7;
    CMainFrame *frame = app->MainFrame();
    EXPECT_EQ(app->ProfileNames(), (QStringList{"P2", "P1"}));
    frame->on_message(vqxw::WM_START_ROTATION, 0, 0);
    ASSERT_TRUE(frame->IsRotating());
    EXPECT_EQ(frame->timer_period(CMainFrame::kRotationTimer), 7000u);
    for (const char *expected : {"r2", "r1", "r2"}) {
        SCOPED_TRACE(expected);
        auto views = Views();
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views.begin()->first, expected);
        EXPECT_EQ(Frame(views.begin()->second)->geometry(), std::string(expected) == "r1" ? kRectA : kRectB);
        frame->on_timer(CMainFrame::kRotationTimer);
    }
    frame->StopRotation();
    EXPECT_FALSE(frame->IsRotating());
}

// Under Xvfb: a profile applied puts two windows at their saved rectangles on the screen.
class ProfilePicture : public AppProfiles {};

TEST_F(ProfilePicture, TwoWindowsAtTheirRectangles) {
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    CMainFrame *main = app->MainFrame();
    main->show();
    const QRect first(20, 20, 260, 180);
    const QRect second(320, 140, 300, 220);
    AddProfile("Obraz", {profile_record(CProfileView::kVariable, "lewy", first),
                         profile_record(CProfileView::kVariableList, "prawy", second)});
    app->ApplyProfile(QStringLiteral("Obraz"));
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        if (main->isVisible() && area->viewport()->isVisible()) break;
    }
    QCoreApplication::processEvents();
    auto views = Views();
    ASSERT_EQ(views.size(), 2u);
    const QImage shot = area->viewport()->grab().toImage();
    const QString png = QString::fromUtf8(VQX_TEST_BINARY_DIR) + QStringLiteral("/profile_picture.png");
    shot.save(png);
    struct placed {
        const char *name;
        QRect rect;
    } rows[] = {{"lewy", first}, {"prawy", second}};
    for (const placed &r : rows) {
        SCOPED_TRACE(r.name);
        profile_test_view *view = views[r.name];
        QMdiSubWindow *frame = Frame(view);
        EXPECT_EQ(frame->geometry(), r.rect);
        EXPECT_TRUE(frame->isVisible());
        // The view's colour fills the frame's inside near its lower edge, and the frame ends
        // at the rectangle: just outside it the area's background shows.
        const QPoint inside(r.rect.center().x(), r.rect.bottom() - 12);
        EXPECT_EQ(QColor(shot.pixel(inside)).rgb(), view->color_.rgb());
        const QPoint below(r.rect.center().x(), r.rect.bottom() + 4);
        EXPECT_NE(QColor(shot.pixel(below)).rgb(), view->color_.rgb());
        const QPoint left_of(r.rect.x() - 4, r.rect.center().y());
        EXPECT_NE(QColor(shot.pixel(left_of)).rgb(), view->color_.rgb());
    }
}

} // namespace

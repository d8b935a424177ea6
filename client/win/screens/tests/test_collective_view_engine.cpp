// The runtime screen view against a real server (vqxdnt as a child): a value field follows its
// variable from one poll to the next, sends an edited number and refuses a text that is not one;
// under Xvfb, the picture of a screen with a value field in alarm on the screen's colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstring>
#include <memory>

#include "client/site_tables.h"
#include "controls/client_config.h"
#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "screens/screen_docs.h"
#include "screens/screen_list.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "picture_support.h"
#include "site_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The main window: counts the data changes of the polls and passes them to the view, as the
// main frame does; a lost site is disconnected.
class scve_window : public vqxw::window<QWidget> {
  public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override
    {
        if (msg == vqxw::WM_SITE_LOST) reinterpret_cast<CSite *>(lparam)->Disconnect(true);
        if (msg == vqxw::WM_DATA_CHANGED) {
            ++polls;
            if (view != nullptr) vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        }
        return 0;
    }
    int polls = 0;
    QWidget *view = nullptr;
};

class scve_host : public site_test_host {
  public:
    scve_host() : site_test_host("scrview-home-") {}
    QWidget *MainWindow() override { return &window; }
    bool AskLogin(const QString &, site_login_t *) override { return false; }
    bool SaveSites() override { return true; }
    scve_window window;
};

class scve_list : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return sites; }
    std::vector<CSite *> sites;
};

bool scve_wait(const std::function<bool()> &cond)
{
    return vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return cond();
    });
}

// Tenths of °C within -100.0 and 100.0, 21.5 at the start.
const char kScveInfo[] = "x3.1|\xC2\xB0" "C|888.8|6|4|fc18|03e8|7fff|00d7|12";

class ScreenViewEngine : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        vqxc_test::server_options o;
        o.rows = {{"user_var/1", "name", "user/nastawa"}, {"user_var/1", "info", kScveInfo},
                  {"user_var/1", "type", "1"},           {"user_var/2", "name", "user/awaria"},
                  {"user_var/2", "info", "b1||8|0|4|00|01|ff|00|8"}, {"user_var/2", "type", "1"},
                  {"user_var/3", "name", "user/awaria2"},           {"user_var/3", "info", "b1||8|0|4|00|01|ff|00|8"},
                  {"user_var/3", "type", "1"}};
        server_ = new vqxc_test::server_child(o);
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server_->running()) << server_->output();
        SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
        VarNamesSetSiteList(&list_);
        saved_sep_ = GetClientConfig()->m_decSeparatorOption;
        GetClientConfig()->SetDecimalSeparator('.');
        site_ = std::make_unique<CSite>();
        site_->SetHost(&host_);
        site_->SetId(1);
        const std::string digest = vqxc_test::password_digest("haslo");
        ASSERT_TRUE(site_->Init("Zaklad", "", server_->local_path().c_str(), "adm", digest.c_str(),
                                SITE_CONNECT_MANUAL, false));
        list_.sites.push_back(site_.get());
        vqxw::message_box_script boxes;
        ASSERT_TRUE(site_->Connect(false));
        site_->channel()->restart_wait_ms = 0;
        ASSERT_TRUE(scve_wait([&] {
            vqxc_vars_t *vars = site_->GetVariables();
            if (vars == nullptr || !LockSiteVariables(vars)) return false;
            bool found = vqxc_vars_find(vars, "user/nastawa") != nullptr;
            UnlockSiteVariables(vars);
            return found;
        }));
        full_ = site_->GetName().toStdString() + "/user/nastawa";
    }
    void TearDown() override
    {
        host_.window.view = nullptr;
        SiteDocumentsSetSites(nullptr);
        if (site_) ForgetScreenList(*site_);
        if (site_ && site_->IsConnected(true)) site_->Disconnect(false);
        site_.reset();
        VarNamesSetSiteList(nullptr);
        SetProgressFrameLink({});
        GetClientConfig()->SetDecimalSeparator(saved_sep_);
    }
    // The variable set from another link of the client, as another operator would.
    void SetFromOutside(double value, const char *variable = "user/nastawa", char type = 'x', int decimals = 1)
    {
        CVarLink other;
        other.SetName(&list_, (site_->GetName().toStdString() + "/" + variable).c_str());
        uint8_t cell[5];
        ASSERT_TRUE(EncodeScreenValue(value, type, decimals, cell));
        ASSERT_TRUE(other.SetValue(cell, true));
    }
    std::string ServerText()
    {
        CVarLink reader;
        reader.SetName(&list_, full_.c_str());
        std::string out;
        reader.GetValueText(false, false, out);
        return out;
    }

    static inline vqxc_test::server_child *server_ = nullptr;
    scve_host host_;
    scve_list list_;
    std::unique_ptr<CSite> site_;
    char saved_sep_ = '.';
    std::string full_;
};

} // namespace

namespace {

CSite *g_scve_site = nullptr;
std::vector<CSite *> scve_sites() { return {g_scve_site}; }

} // namespace

TEST_F(ScreenViewEngine, OpensTheSitesScreenFromItsPath)
{
    // "Ekran 1" stored through the site (command 69) with one value field, the list renewed.
    auto screen = std::make_unique<CCollectiveScreen>();
    screen->name = "Ekran 1";
    screen->background_mode = 1;
    screen->color = ScreenRgb(200, 220, 240);
    CCollectiveControlType field;
    field.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    field.SetDefaults();
    field.control_id = 1;
    field.var_control_mode = 1;
    field.AddVarName(full_);
    screen->records.push_back(field);
    CCollectiveScreenList &list = ScreenListOf(*site_);
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(list.SaveScreen(screen)) << server_->output();
        ASSERT_TRUE(site_->Config().LoadServerConfig(true));
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }

    // The runtime template opens "1:Ekran 1" (the frame here is the view itself).
    g_scve_site = site_.get();
    SiteDocumentsSetSites(scve_sites);
    vqxw::doc_template_registry docs;
    vqxw::doc_template row;
    row.document_class = QStringLiteral("CDocCollective");
    row.view_class = QLatin1String(CViewCollective::kViewClass);
    vqxw::doc_template *tpl = docs.add(std::move(row));
    ScreensSetRuntimeViewTemplate(docs);
    ASSERT_TRUE(tpl->make_document && tpl->make_view && tpl->make_frame);
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        static_cast<CViewCollective *>(view)->OnInitialUpdate();
        return view;
    };
    vqxw::message_box_script boxes;
    int code = -1;
    vqxw::document *doc = docs.open_document(tpl, QStringLiteral("1:Ekran 1"), &code);
    ASSERT_NE(doc, nullptr) << code;
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    ASSERT_EQ(doc->views().size(), 1u);
    auto *view = qobject_cast<CViewCollective *>(doc->views()[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Ekran 1"));
    host_.window.view = view;
    auto *screen_doc = dynamic_cast<CDocCollective *>(doc);
    ASSERT_NE(screen_doc, nullptr);
    ASSERT_EQ(screen_doc->Controls().size(), 1u);
    auto *edit = dynamic_cast<CCollectiveControlEdit *>(screen_doc->Controls()[0].get());
    ASSERT_NE(edit, nullptr);
    const QString now = QString::fromStdString(ServerText());
    ASSERT_TRUE(scve_wait([&] { return edit->Widget()->text() == now; })) << edit->Widget()->text().toStdString();
    // The screen's colour behind the field.
    EXPECT_EQ(QColor(view->Canvas()->grab().toImage().pixel(300, 300)), QColor(200, 220, 240));
    host_.window.view = nullptr;
    docs.close_document(doc);
}

TEST_F(ScreenViewEngine, FurtherVariablesDriveTheEnabledSlotsInOrder)
{
    // Slots 1 and 3 enabled: the second variable drives slot 1, the third slot 3.
    CCollectiveViewScreen doc;
    doc.site = site_.get();
    CCollectiveControlType field;
    field.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    field.SetDefaults();
    field.settings.alarm[0] = 1;
    field.settings.alarm[2] = 1;
    field.AddVarName(full_);
    const std::string site_name = site_->GetName().toStdString();
    field.AddVarName(site_name + "/user/awaria");
    field.AddVarName(site_name + "/user/awaria2");
    doc.screen.records.push_back(field);
    CViewCollective view(doc);
    view.OnInitialUpdate();
    host_.window.view = &view;
    auto *edit = dynamic_cast<CCollectiveControlEdit *>(doc.controls.at(0).get());
    ASSERT_NE(edit, nullptr);
    struct row {
        int first, second;
        colorref_t background;
    } rows[] = {
        {0, 1, ScreenRgb(0, 128, 204)}, // slot 3's colour
        {1, 0, ScreenRgb(255, 0, 0)},   // slot 1's
        {0, 0, 0},                      // the normal black
    };
    for (const row &r : rows) {
        SetFromOutside(r.first, "user/awaria", 'b', 0);
        SetFromOutside(r.second, "user/awaria2", 'b', 0);
        EXPECT_TRUE(scve_wait([&] { return edit->CurrentBkColor() == r.background; }))
            << r.first << r.second << " " << edit->CurrentBkColor();
    }
    host_.window.view = nullptr;
}

TEST_F(ScreenViewEngine, ValueFieldFollowsTheVariableAndWritesOnlyNumbers)
{
    CCollectiveViewScreen doc;
    doc.site = site_.get();
    doc.screen.name = "Ekran 1";
    CCollectiveControlType field;
    field.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    field.SetDefaults();
    field.control_id = 1;
    field.var_control_mode = 1;
    field.left = 20, field.top = 20, field.right = 120, field.bottom = 44;
    field.AddVarName(full_);
    doc.screen.records.push_back(field);
    CViewCollective view(doc);
    view.OnInitialUpdate();
    view.show();
    host_.window.view = &view;
    ASSERT_EQ(doc.controls.size(), 1u);
    auto *edit = dynamic_cast<CCollectiveControlEdit *>(doc.controls[0].get());
    ASSERT_NE(edit, nullptr);

    // Shown from the first refresh, then each change within two polls.
    ASSERT_TRUE(scve_wait([&] { return edit->Widget()->text() == QStringLiteral("21.5"); }))
        << edit->Widget()->text().toStdString();
    for (double v : {33.3, -4.0}) {
        SetFromOutside(v);
        const int before = host_.window.polls;
        const QString want = QString::number(v, 'f', 1);
        ASSERT_TRUE(scve_wait([&] { return edit->Widget()->text() == want; })) << v;
        EXPECT_LE(host_.window.polls - before, 2) << v;
    }

    // The operator types into the field: "abc" writes nothing and the value comes back; "12,5"
    // is sent.
    auto type_and_enter = [&](const QString &text) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(edit->Widget(), &press);
        ASSERT_TRUE(edit->InInputMode());
        edit->Widget()->selectAll();
        for (QChar c : text) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit->Widget(), &k);
        }
        edit->CommitInput(true);
    };
    type_and_enter(QStringLiteral("abc"));
    EXPECT_EQ(edit->Widget()->text(), QStringLiteral("-4.0"));
    // Two polls later the server still has the old value.
    const int after_abc = host_.window.polls;
    ASSERT_TRUE(scve_wait([&] { return host_.window.polls >= after_abc + 2; }));
    EXPECT_EQ(ServerText(), "-4.0");
    EXPECT_EQ(edit->Widget()->text(), QStringLiteral("-4.0"));
    type_and_enter(QStringLiteral("12,5"));
    ASSERT_TRUE(scve_wait([&] { return ServerText() == "12.5"; })) << ServerText();
    ASSERT_TRUE(scve_wait([&] { return edit->Widget()->text() == QStringLiteral("12.5"); }));
}

namespace {

// The same engine and site, for the picture (the engine starts only under Xvfb).
class ScreenViewPicture : public ScreenViewEngine {
  protected:
    static void SetUpTestSuite()
    {
        if (vqxc_test::picture_in_process()) ScreenViewEngine::SetUpTestSuite();
    }
    void SetUp() override
    {
        if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
        ScreenViewEngine::SetUp();
    }
};

} // namespace

TEST_F(ScreenViewPicture, ValueFieldInAlarmOnTheScreenColour)
{
    vqxc_test::picture_fixed_look();
    CCollectiveViewScreen doc;
    doc.site = site_.get();
    doc.screen.name = "Ekran 1";
    doc.screen.width = 320, doc.screen.height = 200;
    doc.screen.background_mode = 1;
    doc.screen.color = ScreenRgb(40, 90, 160);
    // The first field in alarm (slot 1 on through the binary variable), the second plain.
    for (int i = 0; i < 2; ++i) {
        CCollectiveControlType field;
        field.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
        field.SetDefaults();
        field.control_id = i + 1;
        field.left = 40, field.top = 40 + 70 * i, field.right = 200, field.bottom = 80 + 70 * i;
        field.settings.font_height = -20;
        field.settings.show_unit = 1;
        field.AddVarName(full_);
        if (i == 0) {
            field.settings.alarm[0] = 1;
            field.AddVarName(site_->GetName().toStdString() + "/user/awaria");
        }
        doc.screen.records.push_back(field);
    }
    SetFromOutside(1, "user/awaria", 'b', 0);
    CViewCollective view(doc);
    view.OnInitialUpdate();
    view.move(0, 0);
    view.resize(320, 200);
    view.show();
    host_.window.view = &view;
    auto *alarm = dynamic_cast<CCollectiveControlEdit *>(doc.controls.at(0).get());
    auto *plain = dynamic_cast<CCollectiveControlEdit *>(doc.controls.at(1).get());
    ASSERT_NE(alarm, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(scve_wait([&] {
        return alarm->CurrentBkColor() == ScreenRgb(255, 0, 0) && !plain->Widget()->text().startsWith(QLatin1Char(' '));
    })) << alarm->Widget()->text().toStdString();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view.isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("screenview_picture.png");
    ASSERT_FALSE(shot.isNull());
    const QPoint origin = view.mapToGlobal(QPoint(0, 0));
    auto at = [&](int x, int y) { return QColor(shot.pixel(origin.x() + x, origin.y() + y)); };
    EXPECT_TRUE(vqxc_test::picture_near(at(10, 10), QColor(40, 90, 160))) << at(10, 10).name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(at(300, 190), QColor(40, 90, 160)));
    // The alarm field's special colour near its left edge (the text is centred), the plain
    // field's black.
    EXPECT_TRUE(vqxc_test::picture_near(at(50, 60), QColor(255, 0, 0))) << at(50, 60).name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(at(50, 130), QColor(0, 0, 0))) << at(50, 130).name().toStdString();
    // Some of the plain field's text in its yellow.
    EXPECT_GT(vqxc_test::picture_count(shot, QRect(origin + QPoint(40, 110), QSize(160, 40)),
                                       [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 0), 60); }),
              10);
}

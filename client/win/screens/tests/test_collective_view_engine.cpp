// The runtime screen view against a real server (vqxdnt as a child): a value field follows its
// variable from one poll to the next, sends an edited number and refuses a text that is not one;
// under Xvfb, the picture of one screen with a control of each kind on the screen's colour (the
// label's colours, the link's text, a value field in alarm beside a plain one, the meter's
// needle, a knob's range colour, the gauge's fill, the switch's on colours, the chart's series
// and the wind rose's arrow), checked at chosen pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <cstring>
#include <numbers>
#include <memory>

#include "client/site_tables.h"
#include "controls/client_config.h"
#include "controls/tests/graph_test_series.h"
#include "screens/analog_meter.h"
#include "screens/collective_edit.h"
#include "screens/collective_graph.h"
#include "screens/collective_view.h"
#include "screens/collective_wind.h"
#include "screens/gauge_controls.h"
#include "screens/screen_label.h"
#include "screens/wind_rose.h"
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
#include "screen_test_util.h"
#include <QMdiArea>
#include <QDir>
#include <QMenu>
#include "controls/child_frame.h"
#include "screens/collective_editor.h"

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

CSite *g_scve_site = nullptr;
std::vector<CSite *> scve_sites() { return {g_scve_site}; }

// An empty screen of that name and size on a plain background.
std::unique_ptr<CCollectiveScreen> scve_screen(const char *name, int width, int height)
{
    auto screen = std::make_unique<CCollectiveScreen>();
    screen->name = name;
    screen->width = width, screen->height = height;
    screen->background_mode = 1;
    return screen;
}

// The runtime template of the screens, its frame the view itself.
struct scve_runtime {
    vqxw::doc_template_registry docs;
    vqxw::doc_template *tpl = nullptr;

    scve_runtime()
    {
        vqxw::doc_template row;
        row.document_class = QStringLiteral("CDocCollective");
        row.view_class = QLatin1String(CViewCollective::kViewClass);
        tpl = docs.add(std::move(row));
        ScreensSetRuntimeViewTemplate(docs);
    }
    // Whether the template got its factories; the frame's is then the view itself.
    bool Ready()
    {
        if (!tpl->make_document || !tpl->make_view || !tpl->make_frame) return false;
        tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
            static_cast<CViewCollective *>(view)->OnInitialUpdate();
            return view;
        };
        return true;
    }
};

class ScreenViewEngine : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        vqxc_test::server_options o;
        o.rows = {{"user_var/1", "name", "user/nastawa"}, {"user_var/1", "info", kScveInfo},
                  {"user_var/1", "type", "1"},           {"user_var/2", "name", "user/awaria"},
                  {"user_var/2", "info", "b1||8|0|4|00|01|ff|00|8"}, {"user_var/2", "type", "1"},
                  {"user_var/3", "name", "user/awaria2"},           {"user_var/3", "info", "b1||8|0|4|00|01|ff|00|8"},
                  {"user_var/3", "type", "1"},
                  // Whole degrees 0-360, 225 at the start.
                  {"user_var/4", "name", "user/kierunek"},
                  {"user_var/4", "info", "x3.0|\xC2\xB0|888|6|4|0000|0168|7fff|00e1|12"},
                  {"user_var/4", "type", "1"}};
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
    // The screen stored through the site (command 69) and the server's configuration read
    // again, every box shown a failure when boxes_fail; the site is the one the screen
    // documents open on.
    ::testing::AssertionResult StoreScreen(std::unique_ptr<CCollectiveScreen> &screen, bool boxes_fail = false)
    {
        vqxw::message_box_script boxes;
        if (!ScreenListOf(*site_).SaveScreen(screen)) return ::testing::AssertionFailure() << server_->output();
        if (!site_->Config().LoadServerConfig(true)) return ::testing::AssertionFailure() << "configuration";
        if (boxes_fail && !boxes.boxes().empty())
            return ::testing::AssertionFailure() << boxes.boxes().front().text.toStdString();
        g_scve_site = site_.get();
        SiteDocumentsSetSites(scve_sites);
        return ::testing::AssertionSuccess();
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
    ASSERT_TRUE(StoreScreen(screen, true));

    // The runtime template opens "1:Ekran 1" (the frame here is the view itself).
    scve_runtime runtime;
    ASSERT_TRUE(runtime.Ready());
    vqxw::doc_template_registry &docs = runtime.docs;
    vqxw::doc_template *tpl = runtime.tpl;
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

namespace {

CCollectiveControlType scve_record(const char *type, int id, int left, int top, int right, int bottom)
{
    return screen_test_record(type, id, left, top, right, bottom);
}

// Pixels of colour near want inside the widget's rectangle of the shot.
int scve_count(const QImage &shot, const QWidget *w, QColor want, int tolerance = 24)
{
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return vqxc_test::picture_count(shot, r, [&](QColor c) { return vqxc_test::picture_near(c, want, tolerance); });
}

} // namespace

TEST_F(ScreenViewPicture, OneControlOfEachKindOnTheScreenColour)
{
    vqxc_test::picture_fixed_look();
    graph_test::time_zone tz{"UTC"};
    const std::string site_name = site_->GetName().toStdString();
    const std::string alarm_var = site_name + "/user/awaria";
    CCollectiveViewScreen doc;
    doc.site = site_.get();
    doc.screen.name = "Ekran 1";
    doc.screen.width = 900, doc.screen.height = 560;
    doc.screen.background_mode = 1;
    doc.screen.color = ScreenRgb(40, 90, 160);
    std::vector<CCollectiveControlType> &records = doc.screen.records;

    // 0: the label, bold blue on yellow; 1: the link to another screen.
    CCollectiveControlType label = scve_record(COLLECTIVE_CONTROL_TYPE_STATIC, 1, 20, 20, 220, 70);
    ScreenSetText(label.settings.static_text, "Zbiornik 1");
    label.settings.bk_color = ScreenRgb(255, 255, 0);
    label.settings.text_color = ScreenRgb(0, 0, 160);
    label.settings.font_height = -24;
    ScreenSetText(label.settings.font_name, "DejaVu Sans");
    label.settings.font_wieght = 700;
    records.push_back(label);
    CCollectiveControlType link = scve_record(COLLECTIVE_CONTROL_TYPE_HYPERLINK, 2, 20, 90, 220, 130);
    ScreenSetText(link.settings.static_text, "Kotłownia");
    ScreenSetText(link.settings.screen, "Kotłownia");
    ScreenSetText(link.settings.font_name, "DejaVu Sans");
    records.push_back(link);
    // 2, 3: two value fields of the set-point, the first in alarm (slot 1 on through the binary
    // variable), the second plain.
    for (int i = 0; i < 2; ++i) {
        CCollectiveControlType field = scve_record(COLLECTIVE_CONTROL_TYPE_EDIT, 3 + i, 20, 150 + 60 * i, 200,
                                                   190 + 60 * i);
        field.settings.font_height = -20;
        field.settings.show_unit = 1;
        field.AddVarName(full_);
        if (i == 0) {
            field.settings.alarm[0] = 1;
            field.AddVarName(alarm_var);
        }
        records.push_back(field);
    }
    // 4: the analog meter of the set-point.
    CCollectiveControlType meter = scve_record(COLLECTIVE_CONTROL_TYPE_ANALOG_METER, 5, 250, 20, 450, 220);
    meter.AddVarName(full_);
    records.push_back(meter);
    // 5: the knob of the set-point, its first range green from 0 to 40.
    CCollectiveControlType knob = scve_record(COLLECTIVE_CONTROL_TYPE_KNOB, 6, 470, 20, 670, 220);
    knob.settings.range_color_enable[0] = 1;
    knob.settings.range_color_left[0] = ScreenRgb(0, 170, 0);
    knob.settings.range_color_right[0] = ScreenRgb(0, 170, 0);
    knob.settings.range_color_max[0] = 40;
    knob.var_control_mode = 1;
    knob.AddVarName(full_);
    records.push_back(knob);
    // 6: the linear gauge of the set-point, filled in blue; 7: the switch of the alarm variable
    // in its on colours.
    CCollectiveControlType gauge = scve_record(COLLECTIVE_CONTROL_TYPE_SLIDE, 7, 690, 40, 890, 100);
    gauge.settings.color_fill = ScreenRgb(0, 0, 255);
    gauge.AddVarName(full_);
    records.push_back(gauge);
    CCollectiveControlType sw = scve_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 8, 720, 140, 860, 190);
    sw.settings.style = 2;
    sw.settings.color_on = ScreenRgb(200, 30, 30);
    sw.settings.color_on_gradient = ScreenRgb(255, 120, 0);
    sw.var_control_mode = 1;
    sw.AddVarName(alarm_var);
    records.push_back(sw);
    // 8: the chart; 9: the wind rose of the wind direction.
    records.push_back(scve_record(COLLECTIVE_CONTROL_TYPE_GRAPH, 9, 20, 300, 500, 540));
    CCollectiveControlType wind = scve_record(COLLECTIVE_CONTROL_TYPE_WIND, 10, 560, 280, 800, 520);
    wind.AddVarName(site_name + "/user/kierunek");
    records.push_back(wind);

    SetFromOutside(60);
    SetFromOutside(1, "user/awaria", 'b', 0);
    SetFromOutside(225, "user/kierunek", 'x', 0);
    CViewCollective view(doc);
    view.OnInitialUpdate();
    ASSERT_EQ(doc.controls.size(), records.size());
    auto *label_c = dynamic_cast<CCollectiveControlLabel *>(doc.controls[0].get());
    auto *link_c = dynamic_cast<CCollectiveControlLabel *>(doc.controls[1].get());
    auto *alarm = dynamic_cast<CCollectiveControlEdit *>(doc.controls[2].get());
    auto *plain = dynamic_cast<CCollectiveControlEdit *>(doc.controls[3].get());
    auto *meter_c = dynamic_cast<CCollectiveControlAnalogMeter *>(doc.controls[4].get());
    auto *knob_c = dynamic_cast<CCollectiveControlBCGKnob *>(doc.controls[5].get());
    auto *gauge_c = dynamic_cast<CCollectiveControlBCGLinearGauge *>(doc.controls[6].get());
    auto *sw_c = dynamic_cast<CCollectiveControlBCGSwitch *>(doc.controls[7].get());
    auto *chart_c = dynamic_cast<CCollectiveControlGraph *>(doc.controls[8].get());
    auto *wind_c = dynamic_cast<CCollectiveControlWind *>(doc.controls[9].get());
    ASSERT_TRUE(label_c && link_c && alarm && plain && meter_c && knob_c && gauge_c && sw_c && chart_c && wind_c);
    // The chart's data in memory (the engine logs no history of user variables): one history
    // in green, 50.0 of 0-100 over six hours.
    CGraphCtrl *chart = chart_c->Chart();
    ASSERT_NE(chart, nullptr);
    graph_options opts;
    screen_test_green_history(*chart, opts);

    view.move(0, 0);
    view.resize(900, 560);
    view.show();
    host_.window.view = &view;
    ASSERT_TRUE(scve_wait([&] {
        return alarm->CurrentBkColor() == ScreenRgb(255, 0, 0) && plain->Widget()->text().startsWith(QLatin1String("60")) &&
               knob_c->ShownValue() == 60 && sw_c->GetSwitchState() == 1 && wind_c->GetNoValue() == 0 &&
               meter_c->GetNoValue() == 0;
    })) << plain->Widget()->text().toStdString() << " " << knob_c->ShownValue() << " " << wind_c->GetNoValue();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view.isVisible() && !chart->CachedPicture().isNull(); }));
    const QImage shot = vqxc_test::picture_grab_screen("screenview_picture.png");
    ASSERT_FALSE(shot.isNull());
    const QPoint origin = view.mapToGlobal(QPoint(0, 0));
    auto at = [&](int x, int y) { return QColor(shot.pixel(origin.x() + x, origin.y() + y)); };
    auto in = [&](const QWidget *w, QPointF p) { return shot.pixelColor(w->mapToGlobal(p.toPoint())); };

    // The screen's colour where no control is.
    EXPECT_TRUE(vqxc_test::picture_near(at(10, 10), QColor(40, 90, 160))) << at(10, 10).name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(at(890, 550), QColor(40, 90, 160)));

    // The label's yellow and its bold blue text; the link's blue text.
    QWidget *lw = label_c->Label();
    EXPECT_TRUE(vqxc_test::picture_near(in(lw, QPointF(3, 3)), QColor(255, 255, 0))) << in(lw, QPointF(3, 3)).name().toStdString();
    EXPECT_GT(scve_count(shot, lw, QColor(0, 0, 160)), 40);
    EXPECT_GT(scve_count(shot, link_c->Label(), QColor(0, 0, 255)), 20);

    // The alarm field's special colour near its left edge (the text is centred), the plain
    // field's black with some of its text in yellow.
    EXPECT_TRUE(vqxc_test::picture_near(at(30, 170), QColor(255, 0, 0))) << at(30, 170).name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(at(30, 230), QColor(0, 0, 0))) << at(30, 230).name().toStdString();
    EXPECT_GT(scve_count(shot, plain->Widget(), QColor(255, 255, 0), 60), 10);

    // The meter's red needle half way out at 60 of 0..100, its white dial beside.
    const QWidget *mw = meter_c->GetControlWindow();
    const meter_geometry_t &g = meter_c->Geometry();
    const double a = MeterNeedleAngle(g, 60);
    const QPointF mid(MeterNearest(g.cx + g.radius * 0.5 * std::sin(a)), MeterNearest(g.cy - g.radius * 0.5 * std::cos(a)));
    EXPECT_EQ(in(mw, mid), QColor(255, 0, 0)) << in(mw, mid).name().toStdString();
    EXPECT_EQ(in(mw, QPointF(g.cx + 20, g.cy - 60)), QColor(255, 255, 255));

    // On the knob's band at 20 (its first range): the range's green; at 80, not.
    const QWidget *kw = knob_c->Knob();
    const double r = (std::min(kw->width(), kw->height()) - 4) / 2.0;
    const QPointF c(kw->width() / 2.0, kw->height() / 2.0);
    auto on_band = [&](double share) {
        const double rad = (225 - 270 * share) * std::numbers::pi / 180;
        return in(kw, c + QPointF(0.86 * r * std::cos(rad), -0.86 * r * std::sin(rad)));
    };
    EXPECT_TRUE(vqxc_test::picture_near(on_band(0.2), QColor(0, 170, 0), 12)) << on_band(0.2).name().toStdString();
    EXPECT_FALSE(vqxc_test::picture_near(on_band(0.8), QColor(0, 170, 0), 40)) << on_band(0.8).name().toStdString();

    // The gauge's blue fill near its minimum; beyond 60 unfilled.
    const QWidget *gw = gauge_c->Linear();
    const QColor fill = in(gw, QPointF(30, 17));
    EXPECT_GT(fill.blue(), 200) << fill.name().toStdString();
    EXPECT_LT(fill.red(), 120) << fill.name().toStdString();
    EXPECT_FALSE(vqxc_test::picture_near(in(gw, QPointF(170, 17)), fill, 30));

    // The switch is on: its free left part in the on colours, top to bottom.
    const QWidget *sww = sw_c->Switch();
    const QColor top = in(sww, QPointF(14, 4));
    const QColor bottom = in(sww, QPointF(14, sww->height() - 5));
    EXPECT_TRUE(vqxc_test::picture_near(top, QColor(200, 30, 30), 16)) << top.name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(bottom, QColor(255, 120, 0), 16)) << bottom.name().toStdString();

    // The chart's green series at 02:00 (50.0 of 0-100).
    const graph_layout &L = chart->m_layout;
    ASSERT_GT(L.plot_width, 100);
    const int x = MulDiv(L.plot_width, 2 * 3600, 6 * 3600) + L.plot_left;
    const int y = L.plot_bottom - 500 * L.plot_height / 1000;
    bool green = false;
    for (int dy = -2; dy <= 2 && !green; ++dy)
        green = vqxc_test::picture_near(in(chart, QPointF(x + 3, y + dy)), QColor(0, 200, 0), 40);
    EXPECT_TRUE(green);

    // The rose's red arrow on its way to the south-west.
    const QWidget *ww = wind_c->GetControlWindow();
    const wind_rose_geometry_t wg = WindRoseGeometry(0, 0, 240, 240, 225, true, false, true);
    const QPointF arrow((wg.cx + wg.tail.x) / 2, (wg.cy + wg.tail.y) / 2);
    EXPECT_TRUE(vqxc_test::picture_near(in(ww, arrow), QColor(255, 0, 0), 40)) << in(ww, arrow).name().toStdString();
    host_.window.view = nullptr;
}

namespace {

// The editor of a stored screen opened through its template, in a child frame of a local MDI
// area (the application's area is not there).
struct scve_editor {
    vqxw::doc_template_registry docs;
    vqxw::doc_template *tpl = nullptr;
    QMdiArea mdi;
    CDocCollectiveEditor *doc = nullptr;
    CViewCollectiveEditor *view = nullptr;

    bool Open(const QString &path)
    {
        vqxw::doc_template row;
        row.document_class = QStringLiteral("CDocCollectiveEditor");
        row.view_class = QLatin1String(CViewCollectiveEditor::kViewClass);
        tpl = docs.add(std::move(row));
        ScreensSetEditorViewTemplate(docs);
        if (!tpl->make_document || !tpl->make_view || !tpl->make_frame) return false;
        tpl->make_frame = [this](vqxw::document &, QWidget *v) -> QWidget * {
            auto *frame = new CChildFrame;
            if (!frame->Create(v, &mdi, QRect(0, 0, 760, 560))) return nullptr;
            static_cast<CViewCollectiveEditor *>(v)->OnInitialUpdate(frame);
            return frame;
        };
        mdi.resize(800, 600);
        mdi.show();
        vqxw::document *d = docs.open_document(tpl, path);
        doc = dynamic_cast<CDocCollectiveEditor *>(d);
        if (doc == nullptr || doc->views().size() != 1u) return false;
        view = qobject_cast<CViewCollectiveEditor *>(doc->views()[0]);
        return view != nullptr;
    }
    // A left click (press and release) at p of the canvas, on the window under it.
    void Click(QPoint p) const
    {
        QWidget *canvas = view->Canvas();
        QWidget *w = canvas->childAt(p) != nullptr ? canvas->childAt(p) : canvas;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(w->mapFrom(canvas, p)), QPointF(canvas->mapToGlobal(p)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
            QCoreApplication::processEvents();
        }
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(view->Selected()->GetControlWindow(), &press);
    }
};

} // namespace

TEST_F(ScreenViewEngine, EditorPlacesBindsSavesAndTheScreenReopensInOrder)
{
    // An empty "Hala" on the server, opened in the editor.
    auto screen = scve_screen("Hala", 500, 300);
    ASSERT_TRUE(StoreScreen(screen));
    vqxw::message_box_script boxes;
    scve_editor ed;
    ASSERT_TRUE(ed.Open(QStringLiteral("old:1:Hala")));
    EXPECT_EQ(ed.view->Frame()->windowTitle(), QString::fromUtf8(u8"Edytor ekranów użytkownika - Hala"));

    // A knob and a value field placed from the palette, each bound to the set-point.
    screen_choose_variable.set([&](CCollectiveControl &control, QWidget *) {
        control.Record().AddVarName(full_);
        return true;
    });
    ASSERT_TRUE(ed.view->RunCommand(CViewCollectiveEditor::kCmdAddKnob));
    ed.Click(QPoint(100, 100));
    ASSERT_TRUE(ed.view->RunCommand(CViewCollectiveEditor::kCmdAddEdit));
    ed.Click(QPoint(350, 250));
    screen_choose_variable.clear();
    ASSERT_EQ(ed.doc->Controls().size(), 2u);
    // The field (selected) moved 6 pixels left with Shift; the knob's value is live.
    ed.Key(Qt::Key_Left, Qt::ShiftModifier);
    const screen_edit_rect field = CViewCollectiveEditor::ControlRect(*ed.doc->Controls()[1]);
    EXPECT_EQ(field, (screen_edit_rect{294, 230, 394, 252}));
    auto *knob = dynamic_cast<CCollectiveControlBCGKnob *>(ed.doc->Controls()[0].get());
    ASSERT_NE(knob, nullptr);
    SetFromOutside(42.5);
    ASSERT_TRUE(scve_wait([&] {
        vqxw::send_message(ed.view, vqxw::WM_DATA_CHANGED);
        return std::abs(knob->ShownValue() - 42.5) < 0.01;
    })) << knob->ShownValue();

    // Saved (command 69) from the bar's button.
    ASSERT_TRUE(ed.view->RunCommand(CViewCollectiveEditor::kCmdSave));
    EXPECT_EQ(ed.doc->modified, 0);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();

    ed.docs.close_document(ed.doc);

    // At run time: the knob, then the field, where they were placed, bound to the set-point.
    scve_runtime runtime;
    ASSERT_TRUE(runtime.Ready());
    auto *doc = dynamic_cast<CDocCollective *>(runtime.docs.open_document(runtime.tpl, QStringLiteral("1:Hala")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->records.size(), 2u);
    ASSERT_EQ(doc->Controls().size(), 2u);
    const CCollectiveControlType &k = doc->Controls()[0]->Record();
    const CCollectiveControlType &f = doc->Controls()[1]->Record();
    EXPECT_EQ(k.control_type, COLLECTIVE_CONTROL_TYPE_KNOB);
    EXPECT_EQ((screen_edit_rect{k.left, k.top, k.right, k.bottom}), (screen_edit_rect{30, 30, 170, 170}));
    EXPECT_EQ(k.control_id, 1);
    EXPECT_EQ(f.control_type, COLLECTIVE_CONTROL_TYPE_EDIT);
    EXPECT_EQ((screen_edit_rect{f.left, f.top, f.right, f.bottom}), field);
    EXPECT_EQ(f.control_id, 2);
    EXPECT_EQ(k.var_names, std::vector<std::string>{full_});
    EXPECT_EQ(f.var_names, std::vector<std::string>{full_});
    runtime.docs.close_document(doc);
}

TEST_F(ScreenViewEngine, EditorTakesABackgroundPictureIntoTheScreenFolder)
{
    auto screen = scve_screen("Tlo", 300, 200);
    ASSERT_TRUE(StoreScreen(screen));
    vqxw::message_box_script boxes;
    scve_editor ed;
    ASSERT_TRUE(ed.Open(QStringLiteral("old:1:Tlo")));
    // Two pictures of one name in two folders outside the screen's.
    const QString outside = QString::fromStdString((host_.dir.path() / "pictures").string());
    for (const char *sub : {"/a", "/b"}) {
        ASSERT_TRUE(QDir().mkpath(outside + QLatin1String(sub)));
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(sub[1] == 'a' ? QColor(250, 0, 0) : QColor(0, 0, 250));
        ASSERT_TRUE(img.save(outside + QLatin1String(sub) + QStringLiteral("/tlo.bmp")));
    }
    QString pick = outside + QStringLiteral("/a/tlo.bmp");
    CViewCollectiveEditor::choose_picture_file = [&](QWidget *, const QString &) { return pick; };
    ASSERT_TRUE(ed.view->RunCommand(CViewCollectiveEditor::kCmdPictureButton));
    const QString copy = QString::fromStdString(GetCollectiveScreenPath(site_.get(), "Tlo")) + QStringLiteral("/tlo.bmp");
    EXPECT_EQ(QImage(copy).pixelColor(5, 5), QColor(250, 0, 0));
    EXPECT_EQ(ed.doc->picture_file, "tlo.bmp");
    EXPECT_EQ(ed.doc->background_mode, 0);
    EXPECT_EQ(ed.doc->picture_changed, 1);
    EXPECT_TRUE(ed.view->HasBackgroundPicture());
    EXPECT_TRUE(boxes.boxes().empty());
    // The same name from another folder changes nothing and asks nothing.
    pick = outside + QStringLiteral("/b/tlo.bmp");
    ed.doc->modified = 0;
    ASSERT_TRUE(ed.view->RunCommand(CViewCollectiveEditor::kCmdPictureButton));
    EXPECT_EQ(QImage(copy).pixelColor(5, 5), QColor(250, 0, 0));
    EXPECT_EQ(ed.doc->modified, 0);
    EXPECT_TRUE(boxes.boxes().empty());
    CViewCollectiveEditor::choose_picture_file = nullptr;
    // Saved with its picture; the screen opens at run time on it.
    ASSERT_TRUE(ed.view->RunCommand(CViewCollectiveEditor::kCmdSave));
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    ed.docs.close_document(ed.doc);
    CCollectiveScreen stored;
    ASSERT_TRUE(ScreenListOf(*site_).GetScreen("Tlo", stored));
    EXPECT_EQ(stored.picture_file, "tlo.bmp");
    EXPECT_EQ(stored.background_mode, 0);
}

TEST_F(ScreenViewPicture, EditorShowsTheSelectedControlsHandles)
{
    vqxc_test::picture_fixed_look();
    auto screen = scve_screen("Obraz", 500, 300);
    screen->color = ScreenRgb(40, 90, 160);
    CCollectiveControlType knob = scve_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 60, 40, 200, 180);
    knob.AddVarName(full_);
    screen->records.push_back(knob);
    ASSERT_TRUE(StoreScreen(screen));
    vqxw::message_box_script boxes;
    scve_editor ed;
    ed.mdi.move(0, 0);
    ASSERT_TRUE(ed.Open(QStringLiteral("old:1:Obraz")));
    ed.Click(QPoint(130, 110));
    ASSERT_NE(ed.view->Selected(), nullptr);
    QWidget *kw = ed.view->Selected()->GetControlWindow();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return kw->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("screeneditor_picture.png");
    ASSERT_FALSE(shot.isNull());
    auto at = [&](QWidget *w, QPoint p) { return QColor(shot.pixel(w->mapToGlobal(p))); };
    QWidget *canvas = ed.view->Canvas();
    // The handle squares at the knob's corners, the screen's colour beside it, the margin's
    // shadow and the dotted band right of the screen.
    EXPECT_TRUE(vqxc_test::picture_near(at(kw, QPoint(2, 2)), QColor(153, 180, 209), 12)) << at(kw, QPoint(2, 2)).name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(at(kw, QPoint(kw->width() - 3, kw->height() - 3)), QColor(153, 180, 209), 12));
    EXPECT_TRUE(vqxc_test::picture_near(at(canvas, QPoint(300, 250)), QColor(40, 90, 160)));
    EXPECT_TRUE(vqxc_test::picture_near(at(canvas, QPoint(560, 150)), QColor(160, 160, 160)));
    EXPECT_EQ(ed.view->Frame()->StatusText().left(3), QString::fromStdString(ed.view->Selected()->GetDescription()).left(3));
    ed.docs.close_document(ed.doc);
}

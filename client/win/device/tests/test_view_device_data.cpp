// The device view base on a K480-family device of an engine child ("demo:" path): a model
// class of the tests (a factory row) and its view opened through a document template; the
// documents of the site windows resolving their pseudo-paths.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QToolBar>

#include <memory>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/status_bar.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "device/view_device_data.h"
#include "device/view_device_report.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "site/var_link.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "device/device_string_ids.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "picture_support.h"

namespace {

constexpr int kViewTestType = 14; // ZT652

// Commands of the test model: 4 and 5 on the tool bar around two separators, 1 the default
// view, 2 only in the menus (so the tool bar ends with the other-commands button).
const site_command_row_t kViewTestCommands[] = {
    {1, static_cast<int>(vqxw::IDS_DEVICE_CMD_DATA), 0, 0, 1, nullptr, 0, 1, 0},
    {0, 0, 0, 1, 0, nullptr, 0, 0, 0},
    {4, static_cast<int>(vqxw::IDS_DEVICE_CMD_DATABASE), 0, 1, 1, nullptr, 0, 0, 0},
    {0, 0, 0, 1, 0, nullptr, 0, 0, 0},
    {0, 0, 0, 1, 0, nullptr, 0, 0, 0},
    {5, static_cast<int>(vqxw::IDS_DEVICE_CMD_GRAPH_24H), 0, 1, 0, nullptr, 0, 0, 0},
    {2, static_cast<int>(vqxw::IDS_DEVICE_CMD_INFO), 0, 0, 0, nullptr, 0, 0, 0},
    {SITE_COMMAND_TABLE_END},
};

// A model class of the tests: its command table, and a state the test may impose.
class view_test_model : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override { return kViewTestCommands; }
    CDeviceState GetState() const override
    {
        return imposed ? *imposed : CDeviceGeneric::GetState();
    }
    std::optional<CDeviceState> imposed;
    // The device lock fails (as a lock the system cannot take).
    bool fail_lock = false;
    void Lock() override
    {
        if (fail_lock)
            throw std::system_error(EDEADLK, std::generic_category(), "device lock");
        CDeviceGeneric::Lock();
    }
};

// Its view: counts the refreshes, the device state each saw and whether the device lock was
// held (the lock is recursive: held by this thread, it is taken again at once).
class view_test_view : public CViewDeviceData {
public:
    explicit view_test_view(CDocDevice &doc) : CViewDeviceData(doc, 778) {}
    std::vector<bool> refreshes;
    bool own_status = false;

protected:
    bool UpdateView(bool device_ok) override
    {
        refreshes.push_back(device_ok);
        return own_status;
    }
};

// A report view of the tests: groups of rows made at its set-up.
class report_test_view : public CViewDeviceDataReport {
public:
    explicit report_test_view(CDocDevice &doc) : CViewDeviceDataReport(doc) {}
    int rows = 4;

protected:
    bool InitView() override
    {
        CreateReport(true, true, 0, 0);
        report_tree_node *g = Report()->AddGroupText(QStringLiteral("Pomiary"), nullptr, true);
        for (int i = 0; i < rows; ++i)
            SetValueNumber(Report()->AddItemText(i % 2 == 0 ? QStringLiteral("Temperatura %1").arg(i)
                                                            : QStringLiteral("Wilgotność %1").arg(i),
                                                 g, false),
                           i, i % 2 == 0 ? "°C" : nullptr);
        ResizeToReport();
        return false;
    }
};

class DeviceViewEngine
    : public device_engine_suite<DeviceViewEngine, void, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Oczyszczalnia"},
                  {"device/1", "type", "ZT652"}, {"device/1", "name", "Czujnik 10"},
                  {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "ZT661"}, {"device/2", "name", "Czujnik 2"},
                  {"device/2", "id", "6"},       {"device/2", "path", "demo:k481"},
                  // A device whose path cannot be opened: a serial port that does not exist.
                  {"device/3", "type", "ZT652"}, {"device/3", "name", "Czujnik 3"},
                  {"device/3", "id", "8"},
                  {"device/3", "path", "serial:/dev/vqx-no-such-port"}};
        return o;
    }

protected:
    DeviceViewEngine() : device_engine_suite("devview-home-")
    {
        DeviceFactoryRegister(kViewTestType, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
            return new view_test_model(d, s);
        });
        SiteDocumentsSetSites([] { return g_sites; });
        area_.resize(800, 600);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewTestData");
        DeviceViewSetTemplate(
            tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new view_test_view(doc); },
            [this] { return &area_; });
        template_ = docs_.add(std::move(tpl));
        ids_.docs = &docs_;
        vqxw::doc_template report_tpl;
        report_tpl.resource_id = 225;
        report_tpl.document_class = QStringLiteral("CDocDevice");
        report_tpl.view_class = QStringLiteral("CViewTestReport");
        DeviceViewSetTemplate(
            report_tpl,
            [this](CDocDevice &doc) -> CViewDeviceData * {
                auto *view = new report_test_view(doc);
                view->rows = report_rows_;
                return view;
            },
            [this] { return &area_; });
        report_template_ = docs_.add(std::move(report_tpl));
    }
    ~DeviceViewEngine() override
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
        release();
        DeviceFactoryRegister(kViewTestType, nullptr);
    }
    CSite *connect()
    {
        CSite *site = device_engine_suite::connect();
        site->SetId(7);
        g_sites = {site};
        return site;
    }
    view_test_view *open(const QString &path)
    {
        vqxw::document *doc = docs_.open_document(template_, path);
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<view_test_view *>(doc->views().front());
    }

    static std::vector<CSite *> g_sites;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    vqxw::doc_template *template_ = nullptr;
    vqxw::doc_template *report_template_ = nullptr;
    int report_rows_ = 4;
};

std::vector<CSite *> DeviceViewEngine::g_sites;

// The tool bar's items: command numbers of its buttons (by their records), 0 for separators.
std::vector<int> tool_bar_commands(CSite &site, QToolBar *bar)
{
    std::vector<int> out;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator()) {
            out.push_back(0);
            continue;
        }
        const CSiteMapItem *item = site.Menu()->FindMenuItem(static_cast<int>(vqxw::action_command(a)));
        out.push_back(item != nullptr ? item->command : -1);
    }
    return out;
}

} // namespace

// The view of a device: its tool bar from the registered commands, its title, a refresh on
// every data change under the device lock with the state in the status line.
TEST_F(DeviceViewEngine, ViewFollowsItsDevice)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *model = dynamic_cast<view_test_model *>(FindDevice(*site, 5, false));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return model->GetState().code == DEVICE_STATE_OK; }));

    view_test_view *view = open(QStringLiteral("7:5"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Initialised());
    EXPECT_EQ(view->Device(), model);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Czujnik 10"));
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_EQ(view->Frame()->windowTitle(), QStringLiteral("Czujnik 10"));

    // No separator first, never two in a row; the other-commands button after a separator.
    ASSERT_NE(view->DeviceToolBar(), nullptr);
    EXPECT_EQ(tool_bar_commands(*site, view->DeviceToolBar()),
              (std::vector<int>{DEVICE_CMD_DATABASE, 0, DEVICE_CMD_GRAPH_24H, 0, DEVICE_CMD_OTHER}));
    const QAction *first = view->DeviceToolBar()->actions().front();
    EXPECT_EQ(first->toolTip(), QStringLiteral("Baza danych"));
    EXPECT_EQ(view->ToolTipText(vqxw::action_command(first)), QStringLiteral("Baza danych"));
    EXPECT_EQ(view->ToolTipText(1), QString());

    // The first refresh ran at the set-up; each data change refreshes again.
    ASSERT_EQ(view->refreshes, (std::vector<bool>{true}));
    EXPECT_EQ(view->Frame()->StatusLineText(), QStringLiteral("Połączenie: OK"));
    EXPECT_FALSE(view->Frame()->StatusLineError());

    const struct {
        int32_t code, flags;
        const char *text;
        bool error;
    } states[] = {
        {8, 0, "Brak połączenia !", true},
        {5, 0, "Otwieranie połączenia ...", false},
        {7, 0, "Trwa nawiązywanie komunikacji ...", false},
        {12, 0, "Status nieznany: 12", true},
        {0, DEVICE_FLAG_MALFUNCTION, "Problem z działaniem urządzenia, sprawdź status", true},
        {0, 0, "Połączenie: OK", false},
    };
    for (const auto &s : states) {
        model->imposed = CDeviceState{s.code, s.flags};
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        EXPECT_EQ(view->Frame()->StatusLineText().toStdString(), s.text) << s.code;
        EXPECT_EQ(view->Frame()->StatusLineError(), s.error) << s.code;
        EXPECT_EQ(view->refreshes.back(), s.code == DEVICE_STATE_OK) << s.code;
    }
    EXPECT_EQ(view->refreshes.size(), 1u + std::size(states));

    // A lock that fails during a refresh: logged and shown once, nothing leaves the handler.
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        model->fail_lock = true;
        const size_t before = view->refreshes.size();
        EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
        model->fail_lock = false;
        EXPECT_EQ(view->refreshes.size(), before);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }

    // A view that writes its own status line keeps it.
    view->own_status = true;
    view->Frame()->SetStatusLine(QStringLiteral("Oczekiwanie na dane ..."), false);
    model->imposed = CDeviceState{8, 0};
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(view->Frame()->StatusLineText(), QStringLiteral("Oczekiwanie na dane ..."));

    // The profile record names the site, the device and the command that opens the view.
    CProfileView::ProfileWnd record;
    view->viewParam = 3;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kDeviceData);
    EXPECT_EQ(record.site, site->GetName().toStdString());
    EXPECT_EQ(record.device, "Czujnik 10");
    EXPECT_EQ(record.param1, 3u);
    EXPECT_EQ(record.command, DEVICE_CMD_DATA);
    EXPECT_EQ(record.keep, 1);

    // The device's own command opens its window once; a second time activates it.
    EXPECT_TRUE(site->Menu()->OpenDeviceWindow(model, DEVICE_CMD_DATA, template_, false));
    EXPECT_EQ(docs_.document_count(), 2u);
    EXPECT_TRUE(site->Menu()->OpenDeviceWindow(model, DEVICE_CMD_DATA, template_, false));
    EXPECT_EQ(docs_.document_count(), 2u);
    EXPECT_EQ(model->OpenView(DEVICE_CMD_DATA, template_, 0), 0);
    EXPECT_EQ(docs_.document_count(), 2u);
    EXPECT_EQ(model->OpenView(DEVICE_CMD_DATA, template_, 1), 0);
    EXPECT_EQ(docs_.document_count(), 3u);
    // A closed document is forgotten by the command that opened it: the next open makes one.
    vqxw::document *last = docs_.templates().front()->documents().back();
    docs_.close_document(last);
    EXPECT_EQ(docs_.document_count(), 2u);
    EXPECT_EQ(model->OpenView(DEVICE_CMD_DATA, template_, 0), 0);
    EXPECT_EQ(docs_.document_count(), 3u);
}

// A device without tool-bar or menu-only commands gets no tool bar; a document of a number
// the site does not have opens with an empty form that never refreshes.
TEST_F(DeviceViewEngine, PlainDeviceAndMissingDevice)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    view_test_view *plain = open(QStringLiteral("7:6"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->DeviceToolBar(), nullptr);
    EXPECT_EQ(plain->refreshes.size(), 1u);

    view_test_view *none = open(QStringLiteral("7:99"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Device(), nullptr);
    EXPECT_EQ(none->DeviceToolBar(), nullptr);
    vqxw::send_message(none, vqxw::WM_DATA_CHANGED);
    EXPECT_TRUE(none->refreshes.empty());

    // A path of no site opens nothing.
    vqxw::message_box_script boxes;
    EXPECT_EQ(open(QStringLiteral("8:5")), nullptr);
}

// A template without an area of its own opens its frames in the host's MDI area, and the view
// is the host's current view until it goes; without a host nothing opens.
TEST_F(DeviceViewEngine, ViewOpensInTheHostsArea)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::doc_template tpl;
    tpl.resource_id = 225;
    tpl.document_class = QStringLiteral("CDocDevice");
    tpl.view_class = QStringLiteral("CViewTestHost");
    DeviceViewSetTemplate(
        tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new view_test_view(doc); });
    vqxw::doc_template *host_template = docs_.add(std::move(tpl));

    QMdiArea host_area;
    QWidget *current = nullptr;
    device_host_t host;
    host.mdi_area = [&] { return &host_area; };
    host.current_view = [&] { return current; };
    host.set_current_view = [&](QWidget *view) { current = view; };
    DeviceSetHost(host);
    vqxw::document *doc = docs_.open_document(host_template, QStringLiteral("7:5"));
    ASSERT_NE(doc, nullptr);
    auto *view = dynamic_cast<view_test_view *>(doc->views().front());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_EQ(view->Frame()->mdiArea(), &host_area);
    EXPECT_EQ(current, view);
    docs_.close_document(doc);
    EXPECT_EQ(current, nullptr);

    DeviceSetHost({});
    vqxw::message_box_script boxes;
    EXPECT_EQ(docs_.open_document(host_template, QStringLiteral("7:5")), nullptr);
}

// The documents' pseudo-paths: a site by the "%d:" prefix of its id (1 is no prefix of
// "12:5"), a note of a connected site only, variables by the site's exact name.
TEST_F(DeviceViewEngine, DocumentPseudoPaths)
{
    CSite *connected = connect();
    ASSERT_TRUE(connected->IsConnected());
    connected->SetId(12);
    CSite other;
    other.SetId(1);
    g_sites = {&other, connected};

    const QString name = connected->GetName();
    const struct {
        const char *path;
        CSite *site;
    } alarm_cases[] = {{"12:5", connected}, {"1:5", &other}, {"12:", connected},
                       {"1:", &other},      {"3:", nullptr}, {"12", nullptr}};
    for (const auto &c : alarm_cases) {
        CDocActiveAlarms doc;
        EXPECT_EQ(doc.on_open_document(QString::fromUtf8(c.path)), c.site != nullptr) << c.path;
        EXPECT_EQ(doc.Site(), c.site) << c.path;
    }

    CDocDevice device_doc;
    EXPECT_TRUE(device_doc.on_open_document(QStringLiteral("12:5")));
    EXPECT_EQ(device_doc.Site(), connected);
    ASSERT_NE(device_doc.Device(), nullptr);
    EXPECT_EQ(device_doc.Device()->GetId(), 5);
    CDocDevice other_doc;
    EXPECT_TRUE(other_doc.on_open_document(QStringLiteral("1:5")));
    EXPECT_EQ(other_doc.Site(), &other);
    EXPECT_EQ(other_doc.Device(), nullptr);
    CDocDevice no_site;
    EXPECT_FALSE(no_site.on_open_document(QStringLiteral("4:5")));

    const struct {
        const char *path;
        bool opens;
        int device;
        uint32_t number;
        const char *text;
    } note_cases[] = {
        {"12:0:7:Pomiar: kontrolny", true, 0, 7, "Pomiar: kontrolny"},
        {"12:5", true, 5, 0, ""},
        {"12:5:", true, 5, 0, ""},
        {"1:0:7:tekst", false, 0, 7, "tekst"}, // site 1 is not connected
        {":12:0", false, 0, 0, ""},
        {"12", false, 0, 0, ""},
    };
    for (const auto &c : note_cases) {
        CDocNoteEditor doc;
        EXPECT_EQ(doc.on_open_document(QString::fromUtf8(c.path)), c.opens) << c.path;
        if (!c.opens)
            continue;
        EXPECT_EQ(doc.Site(), connected) << c.path;
        EXPECT_EQ(doc.DeviceId(), c.device) << c.path;
        EXPECT_EQ(doc.Number(), c.number) << c.path;
        EXPECT_EQ(doc.Text().toStdString(), c.text) << c.path;
    }

    CDocVars vars;
    EXPECT_TRUE(vars.on_open_document(name + QStringLiteral("/Czujnik 10/")));
    EXPECT_EQ(vars.Site(), connected);
    EXPECT_EQ(vars.Rest(), QStringLiteral("Czujnik 10/"));
    ASSERT_EQ(name, QStringLiteral("Oczyszczalnia"));
    CDocVars other_case;
    EXPECT_FALSE(other_case.on_open_document(QStringLiteral("OCZYSZCZALNIA/x")));
    CDocVars no_slash;
    EXPECT_FALSE(no_slash.on_open_document(name));
    // One variable: a variable of the site's table that the user may see, or one the table
    // does not hold, opens; another site's name does not.
    std::string first_var;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_vars_t *vars = connected->GetVariables();
        if (vars == nullptr || !LockSiteVariables(vars))
            return false;
        vqxc_vars_iter_t it;
        const vqxc::var_entry *v = vqxc_vars_first(vars, &it);
        if (v != nullptr)
            first_var = v->name;
        UnlockSiteVariables(vars);
        return !first_var.empty();
    }));
    CDocVar var;
    EXPECT_TRUE(var.on_open_document(name + QStringLiteral("/") + QString::fromStdString(first_var)));
    EXPECT_EQ(var.Site(), connected);
    EXPECT_EQ(var.VariableName().toStdString(), first_var);
    CDocVar missing_var;
    EXPECT_TRUE(missing_var.on_open_document(name + QStringLiteral("/nie_ma/takiej")));
    CDocVar wrong_site;
    EXPECT_FALSE(wrong_site.on_open_document(QStringLiteral("Inna/") +
                                             QString::fromStdString(first_var)));
    CDocSystemReport report;
    EXPECT_TRUE(report.on_open_document(QStringLiteral("cokolwiek")));
    g_sites = {connected};
}

// The report view: the filter box after the device's buttons filters by its trimmed, upper-case
// text; the view fits its list, at most 600 pixels high while the list keeps its whole height.
TEST_F(DeviceViewEngine, ReportViewFiltersAndFits)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    vqxw::document *doc = docs_.open_document(report_template_, QStringLiteral("7:5"));
    ASSERT_NE(doc, nullptr);
    auto *view = dynamic_cast<report_test_view *>(doc->views().front());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->FilterEdit(), nullptr);
    EXPECT_TRUE(view->has_timer(CViewDeviceDataReport::kFilterTimer));
    EXPECT_EQ(view->timer_period(CViewDeviceDataReport::kFilterTimer), 1000u);
    EXPECT_EQ(view->Margin(), 5);
    ASSERT_NE(view->Report(), nullptr);
    EXPECT_EQ(view->Report()->GetRowCount(), 5);
    EXPECT_EQ(view->Report()->Value(view->Report()->GetTreeItem(view->Report()->GetItemFromRow(1))),
              QStringLiteral("0 °C"));

    view->FilterEdit()->setText(QStringLiteral("  wilgotność "));
    view->OnFilterTimer();
    EXPECT_EQ(view->FilterText(), QStringLiteral("WILGOTNOŚĆ"));
    EXPECT_EQ(view->Report()->GetRowCount(), 3); // the group and its two matching rows
    view->FilterEdit()->clear();
    view->OnFilterTimer();
    EXPECT_EQ(view->Report()->GetRowCount(), 5);

    // Small content: the view is the content plus its margins.
    const QSize content = view->Report()->GetContentSize();
    view->ResizeToReport();
    EXPECT_EQ(view->height(), content.height() + 5);
    EXPECT_EQ(view->width(), content.width() + 10);
    docs_.close_document(doc);

    // Tall content: 600 pixels, the list at its whole height.
    report_rows_ = 80;
    doc = docs_.open_document(report_template_, QStringLiteral("7:5"));
    ASSERT_NE(doc, nullptr);
    view = dynamic_cast<report_test_view *>(doc->views().front());
    ASSERT_NE(view, nullptr);
    view->ResizeToReport();
    EXPECT_EQ(view->height(), kDataReportMaxHeight);
    EXPECT_EQ(view->Report()->geometry().height(), view->Report()->GetContentSize().height());
    EXPECT_GT(view->Report()->geometry().height(), kDataReportMaxHeight);
}

// On a virtual X display: the view of a working device shows its tool bar and "Połączenie: OK"
// in the normal colour; the view of a device whose path cannot be opened shows the error text
// in the error colour.
class DeviceViewPicture : public DeviceViewEngine {};

TEST_F(DeviceViewPicture, WorkingAndFailingDevice)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *working = FindDevice(*site, 5, false);
    CDeviceGeneric *broken = FindDevice(*site, 8, false);
    ASSERT_NE(working, nullptr);
    ASSERT_NE(broken, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return working->GetState().code == DEVICE_STATE_OK; }));
    const auto failing = [](int code) { return code != 0 && code != 5 && code != 7 && code != 21; };
    ASSERT_TRUE(vqx_test::wait_until([&] { return failing(broken->GetState().code); })) << broken->GetState().code;

    area_.setGeometry(0, 0, 900, 600);
    area_.show();
    view_test_view *ok_view = open(QStringLiteral("7:5"));
    view_test_view *bad_view = open(QStringLiteral("7:8"));
    ASSERT_NE(ok_view, nullptr);
    ASSERT_NE(bad_view, nullptr);
    ok_view->Frame()->setGeometry(10, 10, 420, 220);
    bad_view->Frame()->setGeometry(450, 10, 420, 220);
    vqxw::send_message(ok_view, vqxw::WM_DATA_CHANGED);
    vqxw::send_message(bad_view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(ok_view->Frame()->StatusLineText(), QStringLiteral("Połączenie: OK"));
    EXPECT_TRUE(bad_view->Frame()->StatusLineError());
    EXPECT_EQ(bad_view->Frame()->StatusLineText(), DeviceStateText(broken->GetState()));
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return ok_view->isVisible() && bad_view->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("device_view_picture.png");
    ASSERT_FALSE(shot.isNull());
    const auto status_rect = [](view_test_view *v) {
        QWidget *bar = v->Frame()->ColorStatusBar();
        return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    };
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    const auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    EXPECT_EQ(vqxc_test::picture_count(shot, status_rect(ok_view), red), 0);
    EXPECT_GT(vqxc_test::picture_count(shot, status_rect(ok_view), dark), 20);
    EXPECT_GT(vqxc_test::picture_count(shot, status_rect(bad_view), red), 20);
    // The tool bar of the working device is on the screen with its buttons.
    QToolBar *bar = ok_view->DeviceToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    const QRect bar_rect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_GT(vqxc_test::picture_count(shot, bar_rect, dark), 20);
}

// The background picture is drawn from the view's origin on the background colour.
TEST(DeviceViewBackground, PictureOnItsColour)
{
    QPixmap picture(100, 50);
    picture.fill(QColor(255, 0, 0));
    vqxw::register_bitmap(64001, picture);
    CDocDevice doc;
    view_test_view view(doc);
    view.SetBackground(64001, qRgb(0, 255, 0));
    view.resize(200, 100);
    QImage painted(view.size(), QImage::Format_RGB32);
    painted.fill(Qt::black);
    view.render(&painted);
    EXPECT_EQ(painted.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(painted.pixelColor(150, 80), QColor(0, 255, 0));
}

// The comment dialog's targets (devices, variables and their prefixes, cache tables, the
// preselected one, the 80-character limit, the filter) and its OK rules (length, the past
// time's two years, a chosen row), run through dialog scripts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDateTimeEdit>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "device/device_factory.h"
#include "shell/log_comments.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/site_reports.h"
#include "site_engine_fixture.h"
#include "alarmcond/device_site_parts.h"
#include "alarmcond/site_rights.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "shell/shell_string_ids.h"
#include "ui/strings.h"

namespace {

// The display name is the target itself, so the expected rows and filters can be written as plain
// targets.
QString plain(const std::string &t) { return QString::fromStdString(t); }

// Mixes sources that make targets with ones that must not: a variable flagged true, the user,
// alarm and EVENT tables, and a table whose target exists already. Inny/x does not begin with the
// site's name.
comment_sources_t hall_sources() {
    comment_sources_t s;
    s.site_name = "Zaklad";
    s.devices = {{1, "Piec"}, {2, "Kociol"}};
    s.variables = {{"hall/t1", false}, {"hall/t2", false}, {"Piec/opis", true}};
    s.tables = {"Zaklad/hall/komentarz", "Zaklad/Piec/T",   "Zaklad/user/u1",
                "Zaklad/alarm/a1",       "Zaklad/Piec/EVENT", "Inny/x"};
    return s;
}

std::vector<std::string> targets_of(const comment_sources_t &s, const QString &filter = {}) {
    return BuildCommentTargets(s, filter, plain).targets;
}

} // namespace

TEST(LogCommentTargets, FromDevicesVariablesAndTables) {
    // With devices alone the list is the site's own komentarz first, then one target per device in
    // the order given.
    comment_sources_t bare;
    bare.devices = {{1, "Piec"}, {2, "Kociol"}};
    EXPECT_EQ(targets_of(bare),
              (std::vector<std::string>{"komentarz", "Piec/komentarz", "Kociol/komentarz"}));

    // How the list comes about: hall/t1 gives its own target and that of its prefix hall; hall/t2
    // adds just its own, as hall is there already. Zaklad/Piec/T loses the site's name and gives
    // Piec/T/komentarz. Inny/x keeps its first part, so it gives both Inny/x and Inny. Piec/opis
    // gives nothing.
    const std::vector<std::string> all = {
        "komentarz",          "Piec/komentarz", "Kociol/komentarz", "hall/t1/komentarz",
        "hall/komentarz",     "hall/t2/komentarz", "Piec/T/komentarz", "Inny/x/komentarz",
        "Inny/komentarz"};
    EXPECT_EQ(targets_of(hall_sources()), all);

    // The filter keeps the targets whose display name holds it, in any case.
    EXPECT_EQ(targets_of(hall_sources(), QStringLiteral("HALL")),
              (std::vector<std::string>{"hall/t1/komentarz", "hall/komentarz",
                                        "hall/t2/komentarz"}));

    // Rows sorted by display name; a preselected target no rule makes is listed and default,
    // as is the device's.
    comment_sources_t s = hall_sources();
    // The default follows the device's number, not its place in the list: number 2 is Kociol.
    s.device = 2;
    comment_targets_t t = BuildCommentTargets(s, {}, plain);
    EXPECT_EQ(t.default_target, "Kociol/komentarz");
    // The device stays set to 2, so this also shows that a preselected target goes before the
    // device's.
    s.preselected = "magazyn/rampa/komentarz";
    t = BuildCommentTargets(s, {}, plain);
    EXPECT_EQ(t.default_target, "magazyn/rampa/komentarz");
    // The nine targets and the preselected one. It comes last in the sorted rows because capitals
    // sort before small letters, and magazyn comes after hall and komentarz.
    ASSERT_EQ(t.rows.size(), all.size() + 1);
    EXPECT_TRUE(std::is_sorted(t.rows.begin(), t.rows.end()));
    EXPECT_EQ(t.rows.back().second, "magazyn/rampa/komentarz");

    // Targets of 80 characters or more are never offered; a later target of the same display
    // name takes the row.
    comment_sources_t limits;
    // The suffix /komentarz has 10 characters. So 69 + 10 = 79 is still offered, 70 + 10 = 80 is
    // refused, and the preselected 71 + 10 = 81 is refused as well.
    limits.devices = {{1, std::string(69, 'a')}, {2, std::string(70, 'b')}};
    limits.preselected = std::string(71, 'c') + "/komentarz";
    t = BuildCommentTargets(limits, {}, [](const std::string &x) {
        return x == "komentarz" ? QStringLiteral("A") : QStringLiteral("B");
    });
    EXPECT_EQ(t.targets, (std::vector<std::string>{"komentarz", std::string(69, 'a') + "/komentarz"}));
    // The refused preselected target must not survive as the default, and no device is set here
    // that could supply another.
    EXPECT_TRUE(t.default_target.empty());
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].second, std::string(69, 'a') + "/komentarz");
}

namespace {

// The fixture holds the clock at a known second, so the age limits of a comment can be tested
// exactly at their edges. The destructor takes the fake clock away again, for the tests that run
// after it.
class LogCommentDialog : public ::testing::Test {
  protected:
    LogCommentDialog() { sys_fake_clock_install(1000, now, 0); }
    ~LogCommentDialog() override { sys_fake_clock_remove(); }

    // Device 1 is Piec, so a dialog that nobody reselects a row in answers Piec/komentarz.
    void prepare(CDialogDeviceLogComment &dlg) {
        dlg.m_sources = hall_sources();
        dlg.m_display = plain;
        dlg.m_device = 1;
    }
    // The returned step runs later, inside DoModal, so it holds the time by value. It sets date
    // and time through the time picker alone; OkRules then expects m_time to be that very second,
    // the date included.
    static std::function<void(vqxw::dialog &)> set_time(int64_t t) {
        return [t](vqxw::dialog &d) {
            d.Control<QDateTimeEdit>(CDialogDeviceLogComment::IDC_TIME)
                ->setDateTime(QDateTime::fromSecsSinceEpoch(t));
        };
    }

    static constexpr uint32_t now = 1750000000;
};

} // namespace

// Each refused OK shows its message and keeps the dialog; the accepted one answers the trimmed
// comment, the chosen row's target and the time.
TEST_F(LogCommentDialog, OkRules) {
    // Both ends of the allowed time belong to it: oldest and now are accepted, oldest - 1 and now
    // + 1 are refused. The sums are made in 64 bits because now is an unsigned 32-bit value.
    const int64_t oldest = int64_t{now} - kCommentMaxAge;
    struct row {
        QString text;
        bool past;
        int64_t time;
        bool deselect;
        unsigned message; // 0: accepted
    };
    // The length is taken after trimming. Blanks and a newline count as empty, 255 letters are too
    // many, and 254 letters between two spaces pass although the typed text has 256 characters.
    const row rows[] = {
        {QString(), false, 0, false, vqxw::IDS_COMMENT_LENGTH},
        {QStringLiteral("   \n "), false, 0, false, vqxw::IDS_COMMENT_LENGTH},
        {QString(255, QLatin1Char('x')), false, 0, false, vqxw::IDS_COMMENT_LENGTH},
        {QStringLiteral(" ") + QString(254, QLatin1Char('x')) + QStringLiteral(" "), false, 0,
         false, 0},
        {QStringLiteral("Przegląd"), true, oldest, false, 0},
        {QStringLiteral("Przegląd"), true, oldest - 1, false, vqxw::IDS_COMMENT_TIME_RANGE},
        {QStringLiteral("Przegląd"), true, int64_t{now} + 1, false, vqxw::IDS_COMMENT_TIME_RANGE},
        {QStringLiteral("Przegląd"), true, now, false, 0},
        {QStringLiteral("Przegląd"), false, 0, true, vqxw::IDS_COMMENT_NO_TARGET},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text.left(20).toStdString() + " " + std::to_string(r.time));
        vqxw::message_box_script boxes;
        auto run = vqxw::dialog_script::run().fill(CDialogDeviceLogComment::IDC_COMMENT, r.text);
        // The past time is chosen before the picker is set, because the pickers are enabled by the
        // radio buttons.
        if (r.past) run.check(CDialogDeviceLogComment::IDC_TIME_PAST, true).look(set_time(r.time));
        if (r.deselect)
            run.look([](vqxw::dialog &d) {
                static_cast<CDialogDeviceLogComment &>(d).List()->ClearSelection();
            });
        run.press(vqxw::IDOK);
        // The script has to exist before DoModal, which would otherwise wait for an answer; its
        // steps run in the order they were added.
        vqxw::dialog_script script{run};
        CDialogDeviceLogComment dlg;
        prepare(dlg);
        const int result = dlg.DoModal();
        if (r.message == 0) {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(dlg.m_comment, r.text.trimmed());
            EXPECT_EQ(dlg.m_target, "Piec/komentarz"); // the device's target, selected
            // Without the past time the dialog answers 0, not the current second.
            EXPECT_EQ(dlg.m_time, r.past ? static_cast<uint32_t>(r.time) : 0u);
        } else {
            // A refused OK does not end the dialog. The script has no further step, so the run
            // ends in IDCANCEL, and refused tells this from a plain Cancel.
            EXPECT_EQ(result, vqxw::IDCANCEL);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(r.message));
            EXPECT_EQ(script.dialogs().at(0).refused, 1);
        }
    }
}

// Opening with a preset time chooses the past time and shows it; the pickers follow the radio
// buttons; a typed filter rebuilds the list; the preselected target is selected after sorting.
TEST_F(LogCommentDialog, OpeningFilterAndPreselection) {
    vqxw::message_box_script boxes;
    // The steps share one dialog, so each builds on the state the step before left: preset time,
    // then the present time, then the filter, then OK.
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([](vqxw::dialog &d) {
                auto &dlg = static_cast<CDialogDeviceLogComment &>(d);
                EXPECT_TRUE(d.Control<QRadioButton>(CDialogDeviceLogComment::IDC_TIME_PAST)->isChecked());
                EXPECT_EQ(d.Control<QDateTimeEdit>(CDialogDeviceLogComment::IDC_DATE)
                              ->dateTime()
                              .toSecsSinceEpoch(),
                          int64_t{now} - 3600);
                EXPECT_TRUE(d.Control<QDateTimeEdit>(CDialogDeviceLogComment::IDC_TIME)->isEnabled());
                // Nine targets come from hall_sources, and the tenth is the preselected
                // zz/komentarz.
                EXPECT_EQ(dlg.List()->GetItemCount(), 10);
                const int row = dlg.List()->GetFirstSelectedItem();
                ASSERT_GE(row, 0);
                EXPECT_EQ(dlg.List()->GetItemText(row, 0), "zz/komentarz");
                // The zz target sorts to the end. The selection has to be found by target after
                // the sort, as a row number taken earlier could point at another target.
                EXPECT_EQ(row, dlg.List()->GetItemCount() - 1);
            })
            .check(CDialogDeviceLogComment::IDC_TIME_NOW, true)
            .look([](vqxw::dialog &d) {
                EXPECT_FALSE(d.Control<QDateTimeEdit>(CDialogDeviceLogComment::IDC_DATE)->isEnabled());
            })
            .fill(CDialogDeviceLogComment::IDC_FILTER, QStringLiteral(" hall "))
            .look([](vqxw::dialog &d) {
                auto &dlg = static_cast<CDialogDeviceLogComment &>(d);
                // The spaces around the typed filter are not part of it, so the same three hall
                // targets stay as for HALL above. The preselected zz row is filtered out, so the
                // test picks a row itself.
                EXPECT_EQ(dlg.List()->GetItemCount(), 3);
                EXPECT_TRUE(dlg.SelectRow(QStringLiteral("hall/komentarz")));
            })
            .fill(CDialogDeviceLogComment::IDC_COMMENT, QStringLiteral("Wymiana czujnika"))
            .press(vqxw::IDOK)};
    CDialogDeviceLogComment dlg;
    prepare(dlg);
    dlg.m_preselected = "zz/komentarz";
    dlg.m_presetTime = now - 3600;
    ASSERT_EQ(dlg.DoModal(), vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(dlg.m_target, "hall/komentarz");
    // The preset time is dropped, since the script switched to the present time before OK.
    EXPECT_EQ(dlg.m_time, 0u);
    EXPECT_EQ(dlg.m_comment, QStringLiteral("Wymiana czujnika"));
}

namespace {

// The application's host: the factory's devices, seen by the rights of the parts.
class comment_engine_host : public engine_site_ids {
  public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override {
        return DeviceFactoryMakeDevices(site);
    }
    // Uses parts without a check, so the pointer must be set before a site asks about a device.
    bool CanSeeDevice(CSite &site, int device) override {
        return parts->Rights(site).CheckDeviceRights(static_cast<uint32_t>(device), 0,
                                                     RIGHTS_KIND_VISIBLE);
    }
    // Set after construction, because the parts are themselves built from this host and neither
    // can be given to the other's constructor first.
    CDeviceSiteParts *parts = nullptr;
};

// Two devices; "ola" may see only the first (id 5).
class LogCommentEngine : public vqxc_test::engine_suite<LogCommentEngine> {
  public:
    // The rights rows name user 11 and device 5; there is none for device 7, which is what keeps
    // Hala out of the list for "ola".
    static vqxc_test::server_options options() {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"},   {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},         {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "ZT652"},   {"device/2", "name", "Hala"},
                  {"device/2", "id", "7"},         {"device/2", "path", "demo:k481"},
                  {"user/1", "id", "11"},          {"dev_rights/1", "user", "11"},
                  {"dev_rights/1", "device", "5"}, {"dev_rights/1", "input", "1"},
                  {"dev_rights/1", "type", "1"}};
        return o;
    }

  protected:
    LogCommentEngine() {
        host_.parts = &parts_;
        engine_site_use_window(site_host_);
    }
    // The site is released together with its parts here, while the host and the window's host it
    // was connected with still exist; the members go afterwards in reverse order.
    ~LogCommentEngine() override { engine_site_release(site_, parts_); }

    engine_site_host site_host_{"comment-home-"};
    comment_engine_host host_;
    CDeviceSiteParts parts_{host_};
    std::unique_ptr<CSite> site_;
};

// rfind with position 0 compares at the start alone, so a prefix found later in the name does not
// count.
bool has_prefix(const std::vector<std::pair<std::string, bool>> &vars, const char *prefix) {
    return std::any_of(vars.begin(), vars.end(),
                       [&](const auto &v) { return v.first.rfind(prefix, 0) == 0; });
}

} // namespace

// The sources of a connected site follow the logged user's rights: "ola" is offered only the
// device he may see and nothing of the other one; the administrator gets both devices' variables
// with their prefixes, the device the dialog is about as the default.
TEST_F(LogCommentEngine, SourcesFollowTheRights) {
    site_ = engine_site_connect(*server_, site_host_, parts_, "ola");
    ASSERT_TRUE(site_->IsConnected());
    comment_sources_t s;
    // What a site knows arrives after the connection, so the sources are read anew on each try and
    // s keeps the last reading. The server's output is printed if the wait runs out.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        s = CommentSourcesOf(*site_, 1, std::string(), &parts_.Rights(*site_));
        return !s.devices.empty();
    })) << server_->output();
    EXPECT_EQ(s.site_name, site_->name());
    ASSERT_EQ(s.devices.size(), 1u);
    EXPECT_EQ(s.devices[0].second, "Piec");
    // The hidden device is looked for in three places: variables begin with its name, tables carry
    // it after the site's name, and the built targets must not begin with it either.
    EXPECT_FALSE(has_prefix(s.variables, "Hala/"));
    for (const std::string &t : s.tables)
        EXPECT_EQ(t.find("/Hala/"), std::string::npos) << t;
    for (const std::string &t : BuildCommentTargets(s, {}, plain).targets)
        EXPECT_EQ(t.rfind("Hala", 0), std::string::npos) << t;
    // The first user's site is released and the window set up again before the next connection,
    // because the fixture has room for one site.
    engine_site_release(site_, parts_);
    engine_site_use_window(site_host_);

    site_ = engine_site_connect(*server_, site_host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    const uint32_t piec = static_cast<uint32_t>(site_->Menu()->Devices().front()->device->GetNumber());
    // Waits for the variables of both devices, since seeing one device's does not show that the
    // other's have come.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        s = CommentSourcesOf(*site_, piec, std::string(), &parts_.Rights(*site_));
        return has_prefix(s.variables, "Piec/") && has_prefix(s.variables, "Hala/");
    })) << server_->output();
    EXPECT_EQ(s.devices.size(), 2u);
    const comment_targets_t targets = BuildCommentTargets(s, {}, plain);
    for (const char *t : {"komentarz", "Piec/komentarz", "Hala/komentarz", "Piec/T/komentarz",
                          "Hala/RH/komentarz"})
        EXPECT_NE(std::find(targets.targets.begin(), targets.targets.end(), t),
                  targets.targets.end())
            << t;
    const std::string expected_default =
        site_->Menu()->Devices().front()->device->GetName().toStdString() + "/komentarz";
    EXPECT_EQ(targets.default_target, expected_default);
}

// The site's add-comment operation runs this dialog: Cancel stores nothing; OK stores the text
// under the default target, the device the comment is about (command 44 accepted by the engine).
TEST_F(LogCommentEngine, SiteOperationRunsTheDialog) {
    site_ = engine_site_connect(*server_, site_host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    const uint32_t piec = static_cast<uint32_t>(site_->Menu()->Devices().front()->device->GetNumber());
    const QString device_name = site_->Menu()->Devices().front()->device->GetName();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return !CommentSourcesOf(*site_, piec, std::string(), &parts_.Rights(*site_)).variables.empty();
    })) << server_->output();
    // The dialog hook is shared by the whole program, so the former one is kept and put back at
    // the end of the test.
    const auto before = site_add_comment_dialog.get();
    site_add_comment_dialog.set(CommentAddDialogFor(&parts_));
    {
        // Each script lives in its own block, so the Cancel run is over before the script with OK
        // is installed.
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
        QString target;
        EXPECT_FALSE(site_->Reports().AddComment(piec, &target, 0));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogDeviceLogComment::IDD);
    }
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogDeviceLogComment::IDC_COMMENT,
                                             QStringLiteral("Kalibracja"))
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        QString target;
        EXPECT_TRUE(site_->Reports().AddComment(piec, &target, 0));
        EXPECT_TRUE(boxes.boxes().empty());
        // The dialog itself works with targets without the site's name; the operation answers the
        // full one, as site/device/komentarz.
        EXPECT_EQ(target, site_->GetName() + QLatin1Char('/') + device_name +
                              QStringLiteral("/komentarz"));
    }
    site_add_comment_dialog.set(before);
}


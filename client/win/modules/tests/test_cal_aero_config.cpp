// The calibration stations' page of the advanced server sheet over a configuration of the test:
// the nozzle coefficients and station names the dialog takes, its checks in order, a station
// added through the page's dialog with its "device/<n>" keys (a second one added at once in
// another section), an edit that keeps the keys the station wrote itself, a rename refused
// onto another device's name, and a deletion asked for.
#include <gtest/gtest.h>

#include <QComboBox>

#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "modules/cal_aero_config.h"
#include "modules/modules_string_ids.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

// A server with two transmitters, a fan and another device.
void fill_config(CSiteConfig &config, const std::string &more = std::string())
{
    const std::string text =
        std::string("/device/1\nid 1\nname Sonda\ntype ZT702SER\npath serial:/dev/x\n"
                    "/device/2\nid 2\nname Sonda2\ntype ZT548SER\npath serial:/dev/y\n"
                    "/device/3\nid 7\nname Falownik\ntype ODE2\npath inet:tcp/192.0.2.1/9\n"
                    "/device/4\nid 3\nname Licznik\ntype CUMULATIVE\npath demo:\n") +
        more;
    ASSERT_EQ(cfg_parse_text(config.Tree(), text.c_str()),
              0);
}

const cal_aero_config_vars_t kVars = {{"Manometr/P1", QStringLiteral("Manometr P1")},
                                      {"Manometr/P2", QStringLiteral("Manometr P2")}};

// The dialog's choices: name, probe, fan, the four variables by index, the coefficients.
vqxw::dialog_script::run station_dialog(const QString &name, int probe, int fan,
                                        std::vector<QString> coefficients = {})
{
    vqxw::dialog_script::run d;
    d.fill(1861, name).look([probe, fan](vqxw::dialog &dlg) {
        dlg.Control<QComboBox>(2019)->setCurrentIndex(probe);
        dlg.Control<QComboBox>(3103)->setCurrentIndex(fan);
        for (unsigned id : {3104u, 3105u, 3106u, 3107u})
            dlg.Control<QComboBox>(id)->setCurrentIndex(id == 3104u ? 1 : 0);
    });
    for (size_t i = 0; i < coefficients.size(); ++i)
        d.fill(static_cast<unsigned>(1862 + i), coefficients[i]);
    return d;
}

std::vector<std::string> station_sections(const CSiteConfig &config)
{
    std::vector<std::string> out;
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it))
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *type = cfg_get_value(tree, node, "type");
            if (type != nullptr && std::string(type) == "CAL_AERO")
                out.emplace_back(cfg_iter_key(&it));
        }
    return out;
}

std::vector<QString> config_box_texts(const vqxw::message_box_script &script)
{
    std::vector<QString> out;
    for (const auto &b : script.boxes())
        out.push_back(b.text);
    return out;
}

} // namespace

// The coefficients as the dialog reads them, checked before the conversion; the names that
// would break tunnel paths.
TEST(CalAeroConfig, CoefficientsAndNames)
{
    struct coefficient_case {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"0,6", true, 600},     {"0.6", true, 600},     {" 1,2345 ", true, 1234},
        {"1", true, 1000},      {"2000", true, 2000000}, {"1.2x", true, 1200},
        {"0", false, 0},        {"0,0004", false, 0},   {"-1", false, 0},
        {"abc", false, 0},      {"", false, 0},         {"2000.5", false, 0},
        {"1e300", false, 0},    {"nan", false, 0},      {"4294967.296", false, 0},
    };
    for (const coefficient_case &c : cases) {
        int value = -1;
        EXPECT_EQ(CalAeroConfigCoefficient(QString::fromLatin1(c.text), &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_TRUE(CalAeroConfigNameAllowed(QStringLiteral("Tunel 1")));
    for (const char *bad : {"a/b", "a:b", "a\tb", "a\nb", "\x7f"})
        EXPECT_FALSE(CalAeroConfigNameAllowed(QString::fromLatin1(bad))) << bad;
}

// The checks in their order: each case one field wrong, the message of the first refusal.
TEST(CalAeroConfig, ChecksInOrder)
{
    CSiteConfig config;
    fill_config(config);
    auto good = [] {
        cal_aero_config_form_t f;
        f.name = QStringLiteral("Tunel");
        f.cal_dev = QStringLiteral("Sonda");
        f.fan_dev = QStringLiteral("Falownik");
        for (std::string &v : f.vars)
            v = "Manometr/P1";
        f.ShowValues();
        return f;
    };
    struct check_case {
        const char *what;
        std::function<void(cal_aero_config_form_t &)> change;
        unsigned message;
    } cases[] = {
        {"good", [](cal_aero_config_form_t &) {}, 0},
        {"blank name", [](cal_aero_config_form_t &f) { f.name = QStringLiteral("  "); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_NAME},
        {"slash", [](cal_aero_config_form_t &f) { f.name = QStringLiteral("T/1"); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_BAD_NAME},
        {"no probe", [](cal_aero_config_form_t &f) { f.cal_dev.clear(); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_PROBE},
        {"no fan", [](cal_aero_config_form_t &f) { f.fan_dev.clear(); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_FAN},
        {"no throttle", [](cal_aero_config_form_t &f) { f.vars[1].clear(); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_THROTTLE},
        {"no static", [](cal_aero_config_form_t &f) { f.vars[3].clear(); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_STATIC},
        {"E zero", [](cal_aero_config_form_t &f) { f.coefficients[1] = QStringLiteral("0"); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_E},
        {"P text", [](cal_aero_config_form_t &f) { f.coefficients[3] = QStringLiteral("x"); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NO_P},
        {"taken", [](cal_aero_config_form_t &f) { f.name = QStringLiteral("Licznik"); },
         vqxw::IDS_MODULES_CAL_AERO_CFG_NAME_TAKEN},
        {"own name kept",
         [](cal_aero_config_form_t &f) {
             f.name = QStringLiteral("Licznik");
             f.name_before = "Licznik";
         },
         0},
    };
    for (const check_case &c : cases) {
        cal_aero_config_form_t f = good();
        c.change(f);
        EXPECT_EQ(f.Validate(config), c.message) << c.what;
    }
    cal_aero_config_form_t f = good();
    f.coefficients[2] = QStringLiteral("0,6");
    ASSERT_EQ(f.Validate(config), 0u);
    EXPECT_EQ(f.values[2], 600);
}

class CalAeroConfigPage : public ::testing::Test {
protected:
    CalAeroConfigPage() { fill_config(config_); }
    // One sheet run of the page: the page's own script (its buttons, then the sheet's OK) and
    // the dialogs' scripts after it.
    void RunSheet(vqxw::dialog_script::run page, std::vector<vqxw::dialog_script::run> dialogs,
                  std::function<void(CDialogConfigSiteCalAero &)> before = {})
    {
        vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja zaawansowana"));
        cal_aero_config_host host{nullptr, &config_, &modified_, [] { return kVars; }};
        auto *p = new CDialogConfigSiteCalAero(host);
        sheet.AddPage(p);
        if (before)
            page.look([p, before](vqxw::dialog &) { before(*p); });
        vqxw::dialog_script script{page.press(vqxw::IDOK)};
        for (auto &d : dialogs)
            script.push(d);
        EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
    }
    CSiteConfig config_;
    bool modified_ = false;
};

// Added through the page: every key of the station in its section, a new id; a second station
// added at once gets a section of its own; Cancel adds nothing.
TEST_F(CalAeroConfigPage, StationsAdded)
{
    vqxw::message_box_script boxes;
    RunSheet(vqxw::dialog_script::run().press(1001).press(1001).press(1001),
             {station_dialog(QStringLiteral(" Tunel "), 0, 0, {"1", "1,5", "0,6", "1.2"})
                  .press(vqxw::IDOK),
              station_dialog(QStringLiteral("Tunel 2"), 1, 0).press(vqxw::IDOK),
              vqxw::dialog_script::run().press(vqxw::IDCANCEL)});
    EXPECT_TRUE(config_box_texts(boxes).empty()) << config_box_texts(boxes).front().toStdString();
    EXPECT_TRUE(modified_);
    const std::vector<std::string> sections = station_sections(config_);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_NE(sections[0], sections[1]);
    const cfg_node_t *tree = config_.Tree();
    const cfg_node_t *first = config_.FindDevice("Tunel");
    ASSERT_NE(first, nullptr);
    const std::pair<const char *, const char *> keys[] = {
        {"type", "CAL_AERO"},          {"path", "demo:"},
        {"id", "8"},                   {"cal_aero_cal_dev", "Sonda"},
        {"cal_aero_fan_dev", "Falownik"}, {"cal_aero_p_in", "Manometr/P2"},
        {"cal_aero_p_out", "Manometr/P1"}, {"cal_aero_p_nozzle", "Manometr/P1"},
        {"cal_aero_p_static_nozzle", "Manometr/P1"}, {"cal_aero_nozzle_c", "1000"},
        {"cal_aero_nozzle_e", "1500"}, {"cal_aero_nozzle_b", "600"},
        {"cal_aero_nozzle_p", "1200"},
    };
    for (const auto &[key, value] : keys)
        EXPECT_STREQ(cfg_get_value(tree, first, key), value) << key;
    const cfg_node_t *second = config_.FindDevice("Tunel 2");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(cfg_get_value(tree, second, "id"), "9");
    EXPECT_STREQ(cfg_get_value(tree, second, "cal_aero_cal_dev"), "Sonda2");
    EXPECT_STREQ(cfg_get_value(tree, second, "cal_aero_nozzle_b"), "600");
}

// Edited: the stored values shown, the station's own keys kept, a stored variable the site
// lacks still offered; a rename onto another device refused, then kept; a deletion asked.
TEST_F(CalAeroConfigPage, StationEditedRenamedAndDeleted)
{
    fill_config(config_, "/device/9\nid 9\nname Tunel\ntype CAL_AERO\npath demo:\n"
                         "cal_aero_cal_dev Sonda\ncal_aero_fan_dev Falownik\n"
                         "cal_aero_p_in Stary/P\ncal_aero_p_out Manometr/P1\n"
                         "cal_aero_p_nozzle Manometr/P1\ncal_aero_p_static_nozzle Manometr/P2\n"
                         "cal_aero_nozzle_b 700\ncal_aero_p_default 101325\n");
    // The sheet's run: the station's row selected, then the edit or the deletion.
    const auto select_then = [](bool edit) {
        return vqxw::dialog_script::run().look([edit](vqxw::dialog &sheet) {
            auto *p = sheet.findChild<CDialogConfigSiteCalAero *>();
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->List()->GetItemCount(), 1);
            p->List()->SetItemState(0, RCIS_SELECTED, RCIS_SELECTED);
            ASSERT_EQ(p->GetSelectedSection(), "9");
            if (edit)
                p->EditDevice(true);
            else
                p->OnDelete();
        });
    };
    QStringList seen;
    vqxw::dialog_script::run edit;
    edit.look([&seen](vqxw::dialog &d) {
            auto *pitot = d.Control<QComboBox>(3104);
            seen << pitot->currentText() << d.Control<QComboBox>(3103)->currentText()
                 << d.Control<QLineEdit>(1864)->text();
        })
        .fill(1861, QStringLiteral("Licznik"))
        .press(vqxw::IDOK)
        .fill(1861, QStringLiteral("Tunel A"))
        .press(vqxw::IDOK);
    vqxw::message_box_script boxes{vqxw::IDOK};
    RunSheet(select_then(true), {edit});
    EXPECT_EQ(config_box_texts(boxes),
              (std::vector<QString>{vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_CFG_NAME_TAKEN)}));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1], QStringLiteral("Falownik"));
    EXPECT_EQ(seen[2], QStringLiteral("0.700"));
    EXPECT_FALSE(seen[0].isEmpty());
    const cfg_node_t *tree = config_.Tree();
    const cfg_node_t *station = cfg_find_node(tree, nullptr, "device/9");
    ASSERT_NE(station, nullptr);
    EXPECT_STREQ(cfg_get_value(tree, station, "name"), "Tunel A");
    EXPECT_STREQ(cfg_get_value(tree, station, "id"), "9");
    EXPECT_STREQ(cfg_get_value(tree, station, "cal_aero_p_default"), "101325");
    EXPECT_STREQ(cfg_get_value(tree, station, "cal_aero_p_in"), "Stary/P");
    EXPECT_STREQ(cfg_get_value(tree, station, "cal_aero_nozzle_b"), "700");

    // Deleted after the plain question.
    vqxw::message_box_script asked{vqxw::IDYES};
    RunSheet(select_then(false), {});
    ASSERT_EQ(asked.boxes().size(), 1u);
    EXPECT_TRUE(asked.boxes()[0].text.contains(QStringLiteral("Tunel A")));
    EXPECT_EQ(cfg_find_node(tree, nullptr, "device/9"), nullptr);
}

// Without a transmitter on the server the dialog does not open: message 471.
TEST_F(CalAeroConfigPage, NoTransmitter)
{
    CSiteConfig empty;
    ASSERT_EQ(cfg_parse_text(empty.Tree(), "/device/1\nid 1\nname F\ntype ODE2\n"), 0);
    CDialogConfigCalAeroSelection dialog(empty, kVars);
    vqxw::message_box_script boxes{vqxw::IDOK};
    EXPECT_FALSE(dialog.CheckSources());
    EXPECT_EQ(config_box_texts(boxes),
              (std::vector<QString>{vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_CFG_NO_PROBES)}));
}

// The ZT624 and ZT626 data and status views against a vqxdnt child whose controllers are
// emulators in the test program on loopback UDP: each view opens from its device command, shows
// the values the emulator holds, follows a change, disables its cells with the device state in
// the status line when the controller stops answering properly, and comes back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>

#include <functional>
#include <vector>

#include "climate/zt624_device.h"
#include "climate/zt62x_status_views.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device_engine_fixture.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "vqx_test.h"
#include "zt62x_engine_support.h"
#include "zt62x_view_bench.h"
#include "zt624_emu.h"

namespace {

// Both emulators start in the constructor and stop in the destructor. The && skips the second
// start when the first fails; ok then stays false and SetUp reports it.
struct zt62x_view_peers {
    zt62x_view_peers() { ok = zt624.start_udp() == 0 && zt626.start_udp() == 0; }
    ~zt62x_view_peers()
    {
        zt624.stop();
        zt626.stop();
    }
    // The last numbers, 3 and 4, appear again as the strings "3" and "4" in options(); keep each
    // pair in step.
    vqx_test::zt624_emu zt624{624, 2, 0, 3};
    vqx_test::zt624_emu zt626{626, 9, 7, 4};
    bool ok = false;
};

// Device 1 the ZT624, device 2 the ZT626.
class Zt62xViewsEngine
    : public device_engine_suite<Zt62xViewsEngine, zt62x_view_peers, device_engine_doc_ids> {
public:
    // The device paths are taken from the emulators, so peers_ must already exist and be serving
    // when this is called.
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}};
        zt62x_engine_device(o, 1, "ZT624", "Komora ", peers_->zt624.inet_path(), "3");
        zt62x_engine_device(o, 2, "ZT626", "Komora ", peers_->zt626.inet_path(), "4");
        return o;
    }

protected:
    Zt62xViewsEngine() : device_engine_suite("zt62xviews-home-")
    {
        area_.resize(1000, 700);
        ids_.docs = &docs_;
        // The lambda can go without a capture because sites_ is static. It reads the list at the
        // time of the call, so it gives an empty list until SetUp has connected.
        SiteDocumentsSetSites([] { return sites_; });
        const auto add = [this](const char *name, device_view_maker_t make) {
            zt62x_add_view(docs_, area_, name, std::move(make));
        };
        // The names registered here are the ones open() looks up, so both places must spell them
        // alike.
        add("CViewZT624Data", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT624Data(d); });
        add("CViewZT624Status", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT624Status(d); });
        add("CViewZT626Data", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Data(d); });
        add("CViewZT626Status", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Status(d); });
    }
    ~Zt62xViewsEngine() override
    {
        // The emulators are reached through the static peers_ and don't belong to this object. A
        // test that ends early at an ASSERT could leave them corrupting answers for the next one,
        // so both are reset here.
        peers_->zt624.corrupt(0);
        peers_->zt626.corrupt(0);
        // The documents close while the sites are still listed; only then is the list emptied and
        // the provider removed, with release() last.
        docs_.close_all_documents(false);
        sites_.clear();
        SiteDocumentsSetSites(nullptr);
        release();
    }
    void SetUp() override
    {
        // Checked before the base SetUp, so an emulator that didn't start is reported as such and
        // not as a failed connection. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
        sites_ = {device_engine_suite::connect()};
        ASSERT_NE(sites_[0], nullptr);
    }
    // The view the command opened (the template's first document's view).
    template <class View> View *open(CDeviceGeneric &device, int command, const char *name)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        // The callers assert on the returned pointer instead.
        EXPECT_TRUE(device.IsCommandEnabled(command, 0)) << name;
        device.ExecuteCommand(command, 0, 0);
        vqxw::doc_template *tpl = docs_.find_template(QString::fromLatin1(name));
        if (tpl == nullptr || tpl->documents().empty() || tpl->documents().front()->views().empty())
            return nullptr;
        // Gives null as well when the view is of another class than the caller asked for.
        return dynamic_cast<View *>(tpl->documents().front()->views().front());
    }
    // Waits for cond while the site's data changes reach the open views, as the main frame
    // passes them on.
    bool until(const std::function<bool()> &cond)
    {
        // Each round handles the pending Qt events first, then refreshes every open device view,
        // and only then tests cond, so cond sees cells filled from the newest data. The message
        // goes out whether or not anything changed.
        return vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            for (const auto &tpl : docs_.templates())
                for (vqxw::document *doc : tpl->documents())
                    for (QWidget *view : doc->views())
                        if (auto *v = dynamic_cast<CViewDeviceData *>(view))
                            vqxw::send_message(v, vqxw::WM_DATA_CHANGED);
            return cond();
        });
    }
    static QString text(CViewZT62xForm *view, unsigned id)
    {
        CStaticTextDisplay *cell = view->Cell(id);
        return cell != nullptr ? QString::fromStdString(cell->State().Text()) : QStringLiteral("<no cell>");
    }
    // True means that the cell exists and isn't disabled. A missing cell gives false, so waiting
    // for !enabled says something only about an id known to be on the form.
    static bool enabled(CViewZT62xForm *view, unsigned id)
    {
        CStaticTextDisplay *cell = view->Cell(id);
        return cell != nullptr && !cell->State().Disabled();
    }

    // Shared by all tests of the suite, hence the clear() in the destructor.
    static inline std::vector<CSite *> sites_;
    // Declared before docs_, so it is destroyed after the registry whose templates were given it.
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

} // namespace

TEST_F(Zt62xViewsEngine, Zt624ViewsShowTheControllerAndFollowItsState)
{
    vqx_test::zt624_emu &emu = peers_->zt624;
    emu.put8(1, 43, 2);         // phase: incubation 2
    // 3661 is 3600 + 60 + 1 seconds, which the data view must show as "0 d 01 h 01 m 01 s ".
    emu.put32(1, 44, 3661);     // in the phase for 1 h 1 min 1 s
    emu.put16(1, 119, 215);     // air temperature 21.5
    emu.put16(1, 127, 1450);    // CO2
    emu.put8(4, 2, 3);          // Modbus address
    for (int i = 0; i < 6; ++i) // the name
        emu.put8(4, uint32_t(3 + i), uint8_t("Tunel1"[i]));
    auto *device = working<CDeviceZT624Family>(1);
    ASSERT_NE(device, nullptr);

    auto *data = open<CViewZT624Data>(*device, ZT624_CMD_DATA, "CViewZT624Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->windowTitle(), device->GetDisplayName());
    // Only the phase is waited for. The cells checked next are read at once, so they have to be
    // filled by the same refresh.
    EXPECT_TRUE(until([&] { return text(data, 2537) == QStringLiteral("Inkubacja 2"); })) << text(data, 2537).toStdString();
    EXPECT_EQ(text(data, 2538), QStringLiteral("0 d 01 h 01 m 01 s "));
    EXPECT_EQ(text(data, 2417), QStringLiteral("1450 "));
    EXPECT_TRUE(enabled(data, 2904));

    auto *status = open<CViewZT624Status>(*device, ZT624_CMD_STATUS, "CViewZT624Status");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(until([&] { return text(status, 1782) == QStringLiteral("Tunel1"); })) << text(status, 1782).toStdString();
    EXPECT_EQ(text(status, 1830), QStringLiteral("3"));
    EXPECT_EQ(text(status, 2467), QStringLiteral("19200 bps 8E1")) << "the format byte's 0 is read as 66";
    EXPECT_TRUE(text(status, 1813).startsWith(QStringLiteral("ZT-")));

    // A change of the controller reaches the view with the next data change.
    emu.put16(1, 127, 1600);
    // The view isn't reopened: the refreshes sent by until() must turn "1450 " into "1600 ".
    EXPECT_TRUE(until([&] { return text(data, 2417) == QStringLiteral("1600 "); }));

    // Answers cut short: the device state is lost, the cells disabled, the state written.
    emu.corrupt(1000000);
    // Both views show the same device, so both must be disabled in the same round.
    EXPECT_TRUE(until([&] { return !enabled(data, 2904) && !enabled(status, 1813); }));
    ASSERT_NE(data->Frame(), nullptr);
    EXPECT_FALSE(data->Frame()->StatusLineText().isEmpty());
    EXPECT_EQ(text(data, 2417), QStringLiteral("1600 ")) << "the cells keep their texts";
    emu.corrupt(0);
    // Nothing is written to the emulator again; good answers alone must enable both views and
    // bring back the name.
    EXPECT_TRUE(until([&] { return enabled(data, 2904) && enabled(status, 1782); }));
    EXPECT_EQ(text(status, 1782), QStringLiteral("Tunel1"));
}

TEST_F(Zt62xViewsEngine, Zt626ViewsShowTheControllerAndFollowItsState)
{
    vqx_test::zt624_emu &emu = peers_->zt626;
    // The ZT626 keeps its fields at other places than the ZT624: the name at (1, 3) instead of (4,
    // 3) and CO2 at (2, 107) instead of (1, 127). The put calls of the two tests can't be
    // exchanged.
    for (int i = 0; i < 6; ++i) // the name
        emu.put8(1, uint32_t(3 + i), uint8_t("Komora"[i]));
    // 70000 is above the 16-bit limit of 65535, so the status cell shows it correctly only if all
    // 32 bits get through; cut to 16 bits it would read 4464.
    emu.put32(1, 137, 70000);   // power-ons
    emu.put8(2, 35, 1);         // phase: working
    emu.put16(2, 107, 980);     // CO2
    emu.put16(2, 93, 123);      // inside temperature 12.3
    // Device 2 is fetched as the same family class as the ZT624; the command and view names below
    // are what make it a ZT626 test.
    auto *device = working<CDeviceZT624Family>(2);
    ASSERT_NE(device, nullptr);

    auto *data = open<CViewZT626Data>(*device, ZT626_CMD_DATA, "CViewZT626Data");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(until([&] { return text(data, 2417) == QStringLiteral("980 "); })) << text(data, 2417).toStdString();
    // The leading blank belongs to the expected text.
    EXPECT_EQ(text(data, 2537), QStringLiteral(" praca"));
    EXPECT_TRUE(text(data, 3058).contains(QStringLiteral("12"))) << text(data, 3058).toStdString();

    auto *status = open<CViewZT626Status>(*device, ZT626_CMD_STATUS, "CViewZT626Status");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(until([&] { return text(status, 1782) == QStringLiteral("Komora"); })) << text(status, 1782).toStdString();
    EXPECT_EQ(text(status, 3008), QStringLiteral("70000"));

    emu.corrupt(1000000);
    // Again both views are open on one device, and neither may stay enabled while the answers are
    // bad.
    EXPECT_TRUE(until([&] { return !enabled(data, 2417) && !enabled(status, 1813); }));
    emu.corrupt(0);
    EXPECT_TRUE(until([&] { return enabled(data, 2417) && enabled(status, 1782); }));
}

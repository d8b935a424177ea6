// The ZT624 data view and the ZT622 status report on an offline site: the cells and rows the
// record gives, and a refresh whose device lock fails (caught by the view: the cells disabled,
// the report emptied, one error box, nothing thrown out of the handler).
#include <gtest/gtest.h>

#include <QMdiArea>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "climate/zt622_device.h"
#include "climate/zt624_device.h"
#include "climate/zt62x_status_views.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/tests/device_test_support.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "zt62x_view_bench.h"

namespace {

// Wraps the record bytes in a struct of exactly N bytes, so a test can zero it with one memset,
// fill it at the layout's offsets and hand the same object to publish more than once.
template <size_t N> struct zt62xv_raw {
    uint8_t bytes[N];
};

// A ZT624 or ZT622 whose device lock can be made to fail.
template <class Base> class zt62xv_lockable : public Base {
public:
    using Base::Base;
    // Stays set until the test clears it; a throw doesn't reset it. The tests raise it around a
    // single WM_DATA_CHANGED and lower it before they publish again.
    bool fail_lock = false;
    void Lock() override
    {
        // Throws before Base::Lock is reached, so a failed call leaves the device unlocked and the
        // next call with the flag down works as usual. std::system_error is also what a standard
        // mutex throws when locking fails.
        if (fail_lock)
            throw std::system_error(EDEADLK, std::generic_category(), "device lock");
        Base::Lock();
    }
};

// The type code `code` made as the lockable class while the bench lives (the folder's classes
// back after).
template <class Device> struct zt62xv_factory {
    explicit zt62xv_factory(int code)
    {
        // The lambda captures nothing: the class to make comes from the template parameter, and
        // the device and site arrive as arguments.
        DeviceFactoryRegister(code, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
            return new zt62xv_lockable<Device>(d, s);
        });
    }
    ~zt62xv_factory() { ClimateRegisterZT62x(); }
};

// Device 1 of the type (type code `code`, its class the lockable one) on an offline site, the
// view's template with the view's factory.
template <class Device> struct zt62xv_bench : zt62xv_factory<Device>, zt62x_view_bench {
    // Bases are built in the order they are declared, so the lockable class is registered before
    // zt62x_view_bench starts. They are destroyed in reverse, so the bench is gone before the
    // folder's own classes are registered again. Swapping the two bases would break both.
    zt62xv_bench(int code, const char *type, const char *view_class, device_view_maker_t make)
        : zt62xv_factory<Device>(code), zt62x_view_bench(type, 1000, 700), view_class_(view_class)
    {
        add_view(view_class, std::move(make));
    }
    // The call is qualified because this open hides the base's, which needs the view class name as
    // an argument.
    template <class View> View *open() { return zt62x_view_bench::open<View>(view_class_); }
    // Asks for the lockable type rather than plain Device, since fail_lock exists only there.
    zt62xv_lockable<Device> *device() { return zt62x_view_bench::device<zt62xv_lockable<Device>>(); }

    // Only the pointer is kept, so the name must outlive the bench; the tests pass string
    // literals.
    const char *view_class_;
};

QString zt62xv_text(CViewZT62xForm *view, unsigned id)
{
    CStaticTextDisplay *cell = view->Cell(id);
    // A missing cell gives a marker instead of a null dereference, so a wrong id shows up as a
    // readable mismatch and can't be mistaken for an empty cell.
    return cell != nullptr ? QString::fromStdString(cell->State().Text()) : QStringLiteral("<none>");
}

} // namespace

TEST(Zt62xStatusViews, Zt624DataViewFillsItsFormAndSurvivesALockFailure)
{
    zt62xv_bench<CDeviceZT624> bench(57, "ZT624", "CViewZT624Data",
                                     [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT624Data(d); });
    auto *view = bench.open<CViewZT624Data>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(bench.device(), nullptr);
    EXPECT_EQ(view->viewParam, ZT624_CMD_DATA);
    // Every cell the presenter names is on the form.
    for (unsigned id : Zt624DataCellIds())
        EXPECT_NE(view->Control(id), nullptr) << id;

    // All fields start at zero and just two are set: phase 1 must read "Inkubacja 1" and a CO2 of
    // 900 must read "900 ", with the trailing blank as part of the text.
    zt62xv_raw<ZT624_D_SIZE> r;
    std::memset(&r, 0, sizeof r);
    r.bytes[ZT624_D_PHASE] = 1;
    zt62x_put_i16(r.bytes, ZT624_D_CO2, 900);
    bench.publish(view, r);
    EXPECT_EQ(zt62xv_text(view, 2537), QStringLiteral("Inkubacja 1"));
    EXPECT_EQ(zt62xv_text(view, 2417), QStringLiteral("900 "));
    ASSERT_NE(view->Cell(2417), nullptr);
    EXPECT_FALSE(view->Cell(2417)->State().Disabled());

    // The script has to exist before the failing refresh, and it holds one answer for the one box
    // expected.
    vqxw::message_box_script boxes({vqxw::IDOK});
    bench.device()->fail_lock = true;
    EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
    bench.device()->fail_lock = false;
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(view->Cell(2417)->State().Disabled());
    EXPECT_EQ(zt62xv_text(view, 2417), QStringLiteral("900 ")) << "the cells keep their texts";
    // Publishes the same record again: a refresh that succeeds is enough to enable the cell, even
    // though no value has changed.
    bench.publish(view, r);
    EXPECT_FALSE(view->Cell(2417)->State().Disabled());
}

// Each block has its own bench, destroyed at the closing brace, so one type's registration is
// undone before the next is made. The ids come from the presenters' lists, and a failure prints
// the id that the form lacks.
TEST(Zt62xStatusViews, StatusFormsHaveEveryCell)
{
    {
        zt62xv_bench<CDeviceZT624> bench(57, "ZT624", "CViewZT624Status",
                                         [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT624Status(d); });
        auto *view = bench.open<CViewZT624Status>();
        ASSERT_NE(view, nullptr);
        for (unsigned id : Zt624StatusCellIds())
            EXPECT_NE(view->Cell(id), nullptr) << id;
    }
    {
        zt62xv_bench<CDeviceZT626> bench(58, "ZT626", "CViewZT626Status",
                                         [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Status(d); });
        auto *view = bench.open<CViewZT626Status>();
        ASSERT_NE(view, nullptr);
        for (unsigned id : Zt626StatusCellIds())
            EXPECT_NE(view->Cell(id), nullptr) << id;
    }
    {
        zt62xv_bench<CDeviceZT626> bench(58, "ZT626", "CViewZT626Data",
                                         [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Data(d); });
        auto *view = bench.open<CViewZT626Data>();
        ASSERT_NE(view, nullptr);
        for (unsigned id : Zt626DataCellIds())
            EXPECT_NE(view->Cell(id), nullptr) << id;
    }
}

TEST(Zt62xStatusViews, Zt622ReportRowsAndALockFailure)
{
    zt62xv_bench<CDeviceZT622M> bench(55, "ZT622", "CViewZT622Status",
                                      [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT622Status(d); });
    auto *view = bench.open<CViewZT622Status>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(bench.device(), nullptr);
    EXPECT_EQ(view->viewParam, CViewZT622Status::kCommand);
    zt62xv_raw<ZT622_D_SIZE> r;
    std::memset(&r, 0, sizeof r);
    zt62x_put_u32(r.bytes, ZT622_D_TYPE, 0x06020200u);
    r.bytes[ZT622_D_STATUS_PRESENT] = 1;
    // Copies the six characters without a terminator; the bytes after them are still zero from the
    // memset.
    std::memcpy(r.bytes + ZT622_D_NAME, "Hala 2", 6);
    bench.publish(view, r);
    ASSERT_NE(view->Row(ZT622ST_NAME), nullptr);
    EXPECT_EQ(view->Report()->Value(view->Row(ZT622ST_NAME)), QStringLiteral("Hala 2"));
    EXPECT_EQ(view->Report()->Value(view->Row(ZT622ST_TYPE)), QStringLiteral("ZT-622"));
    // Checks the row's name, not its value, as the record sets nothing for it.
    EXPECT_EQ(view->Report()->Name(view->Row(ZT622ST_G_K480)), QStringLiteral("K480"));

    vqxw::message_box_script boxes({vqxw::IDOK});
    bench.device()->fail_lock = true;
    EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
    bench.device()->fail_lock = false;
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // Unlike the ZT624 form, which keeps its old texts, the report loses its rows. A row pointer
    // must therefore not be kept across a refresh, and the test asks Row again each time.
    EXPECT_EQ(view->Row(ZT622ST_NAME), nullptr);
    EXPECT_EQ(view->Report()->GetItemCount(), 0);
    bench.publish(view, r);
    ASSERT_NE(view->Row(ZT622ST_NAME), nullptr);
    EXPECT_EQ(view->Report()->Value(view->Row(ZT622ST_NAME)), QStringLiteral("Hala 2"));
}

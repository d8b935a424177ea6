// The runtime screen view without a site: its background (colour, tiled picture, the second
// attempt at a picture), the gauges' operator actions reaching the view and written in control
// mode with at most one in flight, Enter leaving a value field, the tool-tip text and the saved
// view state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "screens/gauge_controls.h"
#include "screens/screen_picture.h"
#include "ui/message_box.h"
#include "screen_test_util.h"

namespace {

// The writes a test control records instead of sending; a write may run steps of the test
// meanwhile (as a nested event loop would), once.
struct scv_writes {
    void RecordWrite(double value)
    {
        ++in_flight;
        max_in_flight = std::max(max_in_flight, in_flight);
        written.push_back(value);
        if (during_write) {
            auto f = std::move(during_write);
            during_write = nullptr;
            f();
        }
        --in_flight;
    }
    std::vector<double> written;
    std::function<void()> during_write;
    int in_flight = 0, max_in_flight = 0;
};

// A control that records its writes.
class scv_control : public CCollectiveControlEdit, public scv_writes {
  public:
    bool WriteValue(double value, int) override
    {
        RecordWrite(value);
        return true;
    }
    bool IsShowingValue(double value) override { return value == showing; }
    void SetInfo(const std::string &text) { m_info_text = text; }

    double showing = -1;
};

// A knob or switch whose writes are recorded instead of sent; a write may run steps of the
// test meanwhile.
template <class Base> class scv_gauge : public Base, public scv_writes {
  public:
    bool WriteValue(double value, int flag) override
    {
        RecordWrite(value);
        if (flag) this->ShowWritten(value);
        return true;
    }
};
using scv_knob = scv_gauge<CCollectiveControlBCGKnob>;
using scv_switch = scv_gauge<CCollectiveControlBCGSwitch>;

// A screen whose controls record their writes: knobs and switches of their own kinds, the
// others value fields.
class scv_document : public CCollectiveViewScreen {
  public:
    CCollectiveControl *CreateControl(QWidget *view, const CCollectiveControlType &record, QWidget *focus) override
    {
        std::unique_ptr<CCollectiveControl> c;
        if (record.Kind() == collective_kind::kKnob)
            c = std::make_unique<scv_knob>();
        else if (record.Kind() == collective_kind::kButton)
            c = std::make_unique<scv_switch>();
        else
            c = std::make_unique<scv_control>();
        c->Record().CopyFrom(record);
        if (!c->CreateControl(view, screen.name, false, false)) return nullptr;
        c->SetFocusWindow(focus);
        c->GetControlWindow()->show();
        controls.push_back(std::move(c));
        return controls.back().get();
    }
    scv_control *control(size_t i) { return static_cast<scv_control *>(controls.at(i).get()); }
    template <class T> T *gauge(size_t i) { return dynamic_cast<T *>(controls.at(i).get()); }
};

CCollectiveControlType scv_record(const char *type, int id, int mode, int left, int top)
{
    CCollectiveControlType r = screen_test_record(type, id, left, top, left + 80, top + 24);
    r.var_control_mode = mode;
    return r;
}

void scv_mouse(QWidget *w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QRgb scv_pixel(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixel(x, y);
}

} // namespace

TEST(CollectiveView, BackgroundColourOrTiledPicture)
{
    CCollectiveViewScreen colour;
    colour.screen.name = "Ekran 1";
    colour.screen.width = 200, colour.screen.height = 100;
    colour.screen.background_mode = 1;
    colour.screen.color = ScreenRgb(10, 120, 200);
    CViewCollective a(colour);
    a.OnInitialUpdate();
    a.resize(200, 100);
    EXPECT_EQ(QColor(scv_pixel(a.Canvas(), 150, 50)), QColor(10, 120, 200));
    EXPECT_TRUE(a.BackgroundApplied());
    EXPECT_FALSE(a.HasBackgroundPicture());

    // A 3 x 2 picture of two columns of colour, tiled from the screen origin.
    QTemporaryDir dir;
    QImage tile(3, 2, QImage::Format_RGB32);
    tile.fill(QColor(255, 0, 0));
    for (int y = 0; y < 2; ++y) tile.setPixel(2, y, qRgb(0, 0, 255));
    const QString path = dir.filePath(QStringLiteral("tlo.png"));
    ASSERT_TRUE(tile.save(path));
    CCollectiveViewScreen picture;
    picture.screen.width = 60, picture.screen.height = 40;
    picture.screen.background_mode = 0;
    picture.picture_path = path.toStdString();
    CViewCollective b(picture);
    b.OnInitialUpdate();
    b.resize(60, 40);
    const QImage shot = b.Canvas()->grab().toImage();
    for (int x : {0, 1, 3, 4, 30}) EXPECT_EQ(QColor(shot.pixel(x, 5)), QColor(255, 0, 0)) << x;
    for (int x : {2, 5, 32, 59}) EXPECT_EQ(QColor(shot.pixel(x, 7)), QColor(0, 0, 255)) << x;
    EXPECT_TRUE(b.HasBackgroundPicture());
}

TEST(CollectiveView, PictureReadAtTheSecondAttemptOrTheBoxShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pozniej.png"));
    for (bool appears : {true, false}) {
        QFile::remove(path);
        CCollectiveViewScreen doc;
        doc.screen.width = 40, doc.screen.height = 40;
        doc.screen.background_mode = 0;
        doc.picture_path = path.toStdString();
        vqxw::message_box_script boxes({vqxw::IDOK});
        CViewCollective view(doc);
        view.OnInitialUpdate();
        view.ApplyBackground();
        ASSERT_TRUE(view.has_timer(CViewCollective::kTimerPictureRetry));
        EXPECT_EQ(view.timer_period(CViewCollective::kTimerPictureRetry), CViewCollective::kPictureRetryMs);
        if (appears) {
            QImage green(4, 4, QImage::Format_RGB32);
            green.fill(QColor(0, 200, 0));
            ASSERT_TRUE(green.save(path));
        }
        view.on_timer(CViewCollective::kTimerPictureRetry);
        EXPECT_FALSE(view.has_timer(CViewCollective::kTimerPictureRetry));
        EXPECT_EQ(view.HasBackgroundPicture(), appears);
        if (appears) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(QColor(scv_pixel(view.Canvas(), 20, 20)), QColor(0, 200, 0));
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie można ustawić pliku tła: ") + path);
        }
    }
}

TEST(CollectiveView, GaugeActionsReachTheViewAndWriteOneAtATime)
{
    scv_document doc;
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 1, 0, 0));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_KNOB, 2, 0, 0, 100));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 3, 1, 0, 200));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 4, 0, 0, 240));
    // A second knob of id 1: its actions come to the view, which writes the first of the id.
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 1, 200, 0));
    for (size_t i : {0, 1, 4}) {
        doc.screen.records[i].right = doc.screen.records[i].left + 100;
        doc.screen.records[i].bottom = doc.screen.records[i].top + 100;
    }
    CViewCollective view(doc);
    view.OnInitialUpdate();
    ASSERT_EQ(doc.controls.size(), 5u);
    scv_knob *knob = doc.gauge<scv_knob>(0);
    ASSERT_NE(knob, nullptr);
    QWidget *k = knob->GetControlWindow();
    EXPECT_EQ(CViewCollective::OfControlWindow(k), &view);
    QWidget loose;
    EXPECT_EQ(CViewCollective::OfControlWindow(&loose), nullptr);

    // The operator drags the knob: the press writes 1/6 of the scale; the moves that come while
    // that write is out (a nested event loop) wait and only the newest follows it; the finish
    // where the last move was is written again.
    knob->during_write = [&] {
        scv_mouse(k, QEvent::MouseMove, QPointF(50, 5), Qt::LeftButton);
        scv_mouse(k, QEvent::MouseMove, QPointF(95, 50), Qt::LeftButton);
        EXPECT_EQ(knob->written.size(), 1u);
    };
    scv_mouse(k, QEvent::MouseButtonPress, QPointF(5, 50), Qt::LeftButton);
    scv_mouse(k, QEvent::MouseButtonRelease, QPointF(95, 50), Qt::NoButton);
    ASSERT_EQ(knob->written.size(), 3u);
    EXPECT_NEAR(knob->written[0], 100.0 / 6, 1e-6);
    EXPECT_NEAR(knob->written[1], 100 - 100.0 / 6, 1e-6);
    EXPECT_EQ(knob->written[2], knob->written[1]);
    EXPECT_EQ(knob->max_in_flight, 1);
    EXPECT_EQ(knob->WriteThrottle().MostInFlight(), 1);
    // A step to the value shown writes nothing; the finish always writes.
    knob->OnGaugeTrack(1, knob->ShownValue());
    EXPECT_EQ(knob->written.size(), 3u);
    knob->OnGaugeFinish(1, knob->ShownValue());
    EXPECT_EQ(knob->written.size(), 4u);
    // The other knob of id 1 moves the first one's variable.
    scv_knob *twin = doc.gauge<scv_knob>(4);
    twin->OnGaugeTrack(1, 40);
    EXPECT_EQ(knob->written.back(), 40);
    EXPECT_TRUE(twin->written.empty());

    // Out of control mode and for an unknown id nothing is written, whoever asks.
    scv_knob *shown = doc.gauge<scv_knob>(1);
    shown->OnGaugeTrack(2, 3);
    shown->OnGaugeFinish(2, 3);
    view.OnGaugeTrack(2, 3, true);
    view.OnGaugeTrack(99, 3, true);
    EXPECT_TRUE(shown->written.empty());
    EXPECT_EQ(shown->WriteThrottle().WritesBegun(), 0u);

    // The switch clicked by the operator writes value_on when it now shows on, else value_off;
    // in view mode it writes nothing, and a knob is not clicked.
    scv_switch *sw = doc.gauge<scv_switch>(2);
    QWidget *s = sw->GetControlWindow();
    const int before = sw->GetSwitchState();
    for (int i = 0; i < 2; ++i) {
        scv_mouse(s, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
        scv_mouse(s, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::NoButton);
    }
    EXPECT_EQ(sw->written, before ? (std::vector<double>{0, 1}) : (std::vector<double>{1, 0}));
    scv_switch *off = doc.gauge<scv_switch>(3);
    off->OnGaugeClick(4);
    view.OnGaugeClick(4);
    view.OnGaugeClick(1);
    EXPECT_TRUE(off->written.empty());
    EXPECT_EQ(knob->written.size(), 5u);
}

TEST(CollectiveView, EnterLeavesTheValueFieldAndSendsIt)
{
    scv_document doc;
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_EDIT, 1, 1, 10, 10));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    view.show();
    QApplication::setActiveWindow(&view);
    scv_control *field = doc.control(0);
    QWidget *w = field->GetControlWindow();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    ASSERT_TRUE(field->InInputMode());
    w->setFocus();
    static_cast<QLineEdit *>(w)->selectAll();
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    QApplication::sendEvent(w, &digit);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_FALSE(field->InInputMode());
    EXPECT_FALSE(w->hasFocus());
    EXPECT_EQ(field->written, (std::vector<double>{4}));
}

TEST(CollectiveView, ToolTipTextAndViewState)
{
    scv_document doc;
    doc.screen.name = "Kotłownia";
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_EDIT, 1, 0, 0, 0));
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_STATIC, 2, 0, 0, 40));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    ASSERT_EQ(doc.controls.size(), 2u);
    // The info text of the control, cut to 79 characters; labels give none.
    const std::string long_text = "Nazwa: " + std::string(100, 'x');
    doc.control(0)->SetInfo(long_text);
    doc.control(1)->SetInfo("Nazwa: etykieta");
    EXPECT_EQ(view.ToolTipText(doc.control(0)->GetControlWindow()), QString::fromStdString(long_text.substr(0, 79)));
    doc.control(0)->SetInfo("Nazwa: T1 Jednostka: °C");
    EXPECT_EQ(view.ToolTipText(doc.control(0)->GetControlWindow()), QStringLiteral("Nazwa: T1 Jednostka: °C"));
    EXPECT_EQ(view.ToolTipText(doc.control(1)->GetControlWindow()), QString());
    EXPECT_EQ(view.ToolTipText(&view), QString());

    CProfileView::ProfileWnd record;
    vqxw::send_message(&view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kScreen);
    EXPECT_EQ(record.name, "Kotłownia");
    EXPECT_EQ(record.keep, 1);
}

TEST(CollectiveView, LargeScreenScrollsWithItsControls)
{
    scv_document doc;
    doc.screen.width = 1200, doc.screen.height = 800;
    doc.screen.records.push_back(scv_record(COLLECTIVE_CONTROL_TYPE_EDIT, 1, 0, 400, 300));
    CViewCollective view(doc);
    view.OnInitialUpdate();
    EXPECT_EQ(view.sizeHint(), QSize(1200, 800));
    view.resize(300, 200);
    view.show();
    QCoreApplication::processEvents();
    QScrollArea *area = view.ScrollArea();
    ASSERT_GT(area->horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    area->horizontalScrollBar()->setValue(150);
    area->verticalScrollBar()->setValue(120);
    // The canvas (picture and controls on it) moved together.
    EXPECT_EQ(view.Canvas()->pos(), QPoint(-150, -120));
    QWidget *field = doc.control(0)->GetControlWindow();
    EXPECT_EQ(field->mapTo(&view, QPoint(0, 0)), QPoint(400 - 150, 300 - 120));
}

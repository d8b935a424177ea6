// The text label, the screen link and the label's tooltip, offscreen: alignment bits, the
// record of a new label and the look of a stored one, the link's font, target and clicks, and
// the tooltip's size and its tick over cursor, button and focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "screens/screen_label.h"
#include "site/site.h"
#include "screen_test_util.h"

namespace {

// Builds label and link controls from records, then compares what the widgets report or paint with
// tables of expected values. A test fills the record's settings, scl_make() passes it to the
// control factory, and scl_label() reaches the widget inside the control. The alignment functions,
// the placeholder swap and the tooltip are also driven directly, with no record. One record field
// has two uses: settings.screen holds the tooltip text of a static label but the target screen's
// name of a link. Most tables hold independent rows, but the tooltip ticks run in order on one
// object and depend on the state left by the row before.
CCollectiveControlType scl_record(const char *type) { return screen_test_record(type, 0, 10, 20, 130, 60); }

// The two flags are easy to swap: edit comes first and means the control sits in the editor, fresh
// means it is new and gets default settings instead of the record's own. A stored control at run
// time is therefore (false, false). The caller owns the result, and site may stay null for tests
// that follow no link.
std::unique_ptr<CCollectiveControl> scl_make(QWidget *parent, const CCollectiveControlType &r, bool edit,
                                             bool fresh, CSite *site = nullptr)
{
    return CreateCollectiveControl(site, parent, r, edit, fresh, "Hala", parent);
}

// The cast is unchecked, so c must be non-null and hold a static label or a link; callers assert
// the control first. The returned pointer is borrowed from the control.
CScreenLabel *scl_label(const std::unique_ptr<CCollectiveControl> &c)
{
    return static_cast<CCollectiveControlLabel *>(c.get())->Label();
}

} // namespace

TEST(ScreenLabel, AlignmentBitsAndTextFlags)
{
    // Bits 1, 2, 4 are left, centre, right and 8, 16, 32 are top, vertical centre, bottom. Given
    // horizontal bits replace the whole alignment, while vertical bits alone are added to it: 18
    // with 56 gives 18 + 32 = 50, keeping the 16. Zero bits change nothing.
    struct row {
        int present, bits, want;
    } rows[] = {
        {9, 18, 18},  // centre, vertical centre
        {9, 3, 1},    // left wins over centre; no vertical bit given: none kept
        {9, 6, 2},    // centre wins over right
        {18, 56, 50}, // no horizontal bit: bottom added to the present alignment
        {18, 0, 18},
        {9, 4 | 8 | 16 | 32, 36}, // bottom wins over both other vertical bits
    };
    for (const auto &r : rows) EXPECT_EQ(LabelAlignmentAfter(r.present, r.bits), r.want) << r.present << "/" << r.bits;

    // The single-line flag is expected only for vertically centred text without a line break. With
    // 50 both 16 and 32 are set, and bottom decides, so that flag is absent as well.
    struct flags_row {
        int alignment;
        const char *text;
        int want;
    } frows[] = {
        {18, "a", Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine},
        {18, "a\nb", Qt::AlignHCenter | Qt::AlignVCenter}, // centred as a block
        {9, "a", Qt::AlignLeft | Qt::AlignTop},
        {36, "a", Qt::AlignRight | Qt::AlignBottom},
        {50, "a", Qt::AlignHCenter | Qt::AlignBottom}, // bottom before vertical centre
    };
    for (const auto &f : frows)
        EXPECT_EQ(LabelTextFlags(f.alignment, QString::fromUtf8(f.text)), f.want) << f.alignment << " " << f.text;
}

TEST(ScreenLabel, TextIsPaintedWhereItsAlignmentSays)
{
    // Rows and columns of text pixels in a 120 x 90 label of two short lines, split in thirds.
    struct row {
        int alignment;
        // A third is 40 pixels wide and 30 high, so a pixel at (85, 65) falls in band 2, 2.
        int band_x, band_y; // the third (0, 1, 2) holding all the text
    } rows[] = {
        {LABEL_ALIGN_LEFT | LABEL_ALIGN_TOP, 0, 0},
        {LABEL_ALIGN_CENTER | LABEL_ALIGN_VCENTER, 1, 1}, // two lines centred as a block
        {LABEL_ALIGN_RIGHT | LABEL_ALIGN_BOTTOM, 2, 2},
    };
    for (const auto &r : rows) {
        CScreenLabel label;
        label.resize(120, 90);
        label.SetLabelBkColor(ScreenRgb(255, 255, 255));
        label.SetLabelTextColor(ScreenRgb(0, 0, 0));
        QFont f = label.GetLabelFont();
        // Both lines together must fit one 30-pixel band; a larger font would spill into the next
        // band and count as outside.
        f.setPixelSize(12);
        label.SetLabelFont(f);
        label.SetLabelText(QStringLiteral("ab\ncd"));
        label.SetLabelAlignment(r.alignment);
        const QImage shot = label.grab().toImage();
        int dark = 0, outside = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                // Glyph edges may be blended with the white background, so the darker half of the
                // lightness range counts as text.
                if (shot.pixelColor(x, y).lightness() > 128) continue;
                ++dark;
                if (x / 40 != r.band_x || y / 30 != r.band_y) ++outside;
            }
        // Without this check a label that painted nothing would pass, since it has no pixels
        // outside the band either.
        EXPECT_GT(dark, 10) << r.alignment;
        EXPECT_EQ(outside, 0) << r.alignment;
    }
}

TEST(ScreenLabel, AttachedLabelTakesThePlaceholdersPlaceTextAndAlignment)
{
    struct row {
        Qt::Alignment placeholder;
        int want; // over the starting left, top
    } rows[] = {
        {Qt::AlignLeft | Qt::AlignTop, 9},
        {Qt::AlignHCenter | Qt::AlignTop, 10},
        {Qt::AlignRight | Qt::AlignTop, 12},
        {Qt::AlignLeft | Qt::AlignVCenter, 17},
        {Qt::AlignCenter, 18},
        {Qt::AlignRight | Qt::AlignBottom, 12}, // bottom has no counterpart: the top stays
    };
    for (const auto &r : rows) EXPECT_EQ(LabelAlignmentOfPlaceholder(9, r.placeholder), r.want) << r.want;
    // 36 is right + bottom. A placeholder with only a horizontal flag swaps the 4 for 2 and leaves
    // the 32, giving 34.
    EXPECT_EQ(LabelAlignmentOfPlaceholder(36, Qt::AlignHCenter), 34); // the vertical part stays

    QWidget dialog;
    auto *layout = new QVBoxLayout(&dialog);
    // Puts the placeholder at index 1, so a replacement inserted at the front of the layout would
    // be noticed.
    auto *above = new QLabel(QStringLiteral("nad"), &dialog);
    auto *preview = new QLabel(QStringLiteral("Podgląd"), &dialog);
    preview->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(above);
    layout->addWidget(preview);
    CScreenLabel *label = CScreenLabel::Attach(preview);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parentWidget(), &dialog);
    EXPECT_EQ(layout->indexOf(label), 1);
    EXPECT_EQ(layout->indexOf(preview), -1);
    // The dialog is never shown, so isVisible() would be false for both widgets. isHidden() tells
    // the one hidden on its own account from the one merely waiting for its parent.
    EXPECT_TRUE(preview->isHidden());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->LabelText(), QStringLiteral("Podgląd"));
    EXPECT_EQ(label->LabelAlignment(), LABEL_ALIGN_RIGHT | LABEL_ALIGN_VCENTER);
}

TEST(ScreenLabel, NewLabelStoresTheSystemLookAndStoredOnesShowTheirRecord)
{
    QWidget parent;
    parent.resize(300, 200);
    CCollectiveControlType r = scl_record(COLLECTIVE_CONTROL_TYPE_STATIC);
    // Deliberately not the defaults: a new control must overwrite this colour and alignment in its
    // record, as the checks below confirm.
    r.settings.bk_color = ScreenRgb(1, 2, 3);
    r.settings.horz_alignment = 4;
    auto fresh = scl_make(&parent, r, true, true);
    ASSERT_TRUE(fresh);
    const collective_settings_t &s = fresh->Record().settings;
    EXPECT_EQ(s.bk_color, kScreenButtonFace);
    EXPECT_EQ(s.text_color, kLabelWindowText);
    // The record keeps just the horizontal part. The label adds vertical centre itself, hence 2
    // here and 2 + 16 = 18 from LabelAlignment() below.
    EXPECT_EQ(s.horz_alignment, 2);
    EXPECT_STREQ(s.screen, ""); // no tooltip
    const QFont gui = QApplication::font();
    EXPECT_EQ(s.font_name, gui.family().toStdString());
    // A negative height means a pixel size, as in Windows font records. QFontInfo is asked because
    // a QFont set in points reports -1 as its own pixel size.
    EXPECT_EQ(s.font_height, -QFontInfo(gui).pixelSize());
    EXPECT_EQ(s.font_wieght, static_cast<int>(gui.weight()));
    CScreenLabel *label = scl_label(fresh);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->LabelAlignment(), 18);
    EXPECT_FALSE(label->HasBorder());
    EXPECT_FALSE(label->IsSunken());
    EXPECT_EQ(label->PaintedBackground(), LabelColor(kScreenButtonFace));
    EXPECT_EQ(label->LabelText(), QStringLiteral("abcd"));
    EXPECT_EQ(label->ToolTip().Window(), nullptr);
    EXPECT_EQ(fresh->GetNoValue(), 0); // never the red frame of a control without its value

    // The last row leaves height, face and weight at zero or empty, which must still produce a
    // working label.
    struct row {
        colorref_t bk, text;
        int horz;
        int height;
        const char *face;
        int italic, weight;
        const char *tooltip;
    } rows[] = {
        {ScreenRgb(255, 255, 0), ScreenRgb(0, 0, 128), 1, -20, "DejaVu Serif", 1, 700, "Pompa\nP1"},
        {ScreenRgb(0, 128, 0), ScreenRgb(255, 255, 255), 2, -12, "DejaVu Sans", 0, 400, ""},
        {ScreenRgb(10, 20, 30), ScreenRgb(200, 100, 50), 4, 0, "", 0, 0, "x"},
    };
    for (const auto &w : rows) {
        // The alignment differs in the three rows, so it is enough to identify the failing one.
        SCOPED_TRACE(w.horz);
        CCollectiveControlType st = scl_record(COLLECTIVE_CONTROL_TYPE_STATIC);
        st.settings.bk_color = w.bk;
        st.settings.text_color = w.text;
        st.settings.horz_alignment = w.horz;
        st.settings.font_height = w.height;
        ScreenSetText(st.settings.font_name, w.face);
        st.settings.font_italic = static_cast<uint8_t>(w.italic);
        st.settings.font_wieght = w.weight;
        ScreenSetText(st.settings.screen, w.tooltip);
        ScreenSetText(st.settings.static_text, "Zbiornik");
        auto c = scl_make(&parent, st, false, false);
        ASSERT_TRUE(c);
        CScreenLabel *l = scl_label(c);
        // For example, a stored 1 (left) becomes 17, left and vertically centred.
        EXPECT_EQ(l->LabelAlignment(), w.horz + 16);
        EXPECT_EQ(l->PaintedBackground(), LabelColor(w.bk));
        EXPECT_EQ(l->PaintedTextColor(), LabelColor(w.text));
        const QFont f = l->GetLabelFont();
        EXPECT_EQ(f.italic(), w.italic != 0);
        EXPECT_FALSE(f.underline());
        // A zero height, like an empty face or zero weight below, requests no particular value, so
        // there is nothing in the record to compare with.
        if (w.height != 0) {
            EXPECT_EQ(f.pixelSize(), -w.height);
        }
        if (*w.face) {
            // family() returns the requested name, not the font matched to it, so this holds even
            // where the face is not installed.
            EXPECT_EQ(f.family(), QString::fromUtf8(w.face));
        }
        if (w.weight) {
            EXPECT_EQ(static_cast<int>(f.weight()), w.weight);
        }
        // A tooltip text alone creates the popup window and starts its timer when the control is
        // built; an empty one creates neither.
        EXPECT_EQ(l->ToolTip().Window() != nullptr, *w.tooltip != 0);
        EXPECT_EQ(l->ToolTip().TimerActive(), *w.tooltip != 0);
        EXPECT_FALSE(l->ToolTip().ButtonRequired());
        // The client area is the background colour up to the window's edges.
        const QImage shot = l->grab().toImage();
        EXPECT_EQ(shot.pixelColor(0, 0), LabelColor(w.bk));
        EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), LabelColor(w.bk));
        EXPECT_EQ(l->windowTitle(), QStringLiteral("Zbiornik"));
        // Title and text are tied in both directions: the title reads back the label's text, and
        // setting the title changes that text.
        l->setWindowTitle(QStringLiteral("Zbiornik 2"));
        EXPECT_EQ(l->LabelText(), QStringLiteral("Zbiornik 2"));
        // The tooltip goes with its label.
        QPointer<QWidget> popup = l->ToolTip().Window();
        // The parent widget lives on, so the control itself must take the label and popup down. It
        // must happen at once: no events run before the check, so a deferred deletion would leave
        // the pointer set. For the row without a tooltip the pointer is null from the start.
        c.reset();
        EXPECT_TRUE(popup.isNull());
    }
}

TEST(ScreenLabel, LinkIsUnderlinedAndOpensItsTargetOnlyAtRunTime)
{
    QWidget parent;
    CSite site;
    std::vector<std::pair<CSite *, QString>> opened;
    // Replaces the opening of a screen with a recorder, so clicks can be checked by site and name
    // without a real screen.
    screen_link_open.set([&](CSite *s, const QString &name) {
        opened.emplace_back(s, name);
        return true;
    });
    for (int italic = 0; italic < 2; ++italic) {
        for (int weight : {400, 700}) {
            CCollectiveControlType r = scl_record(COLLECTIVE_CONTROL_TYPE_HYPERLINK);
            r.settings.font_italic = static_cast<uint8_t>(italic);
            r.settings.font_wieght = weight;
            auto c = scl_make(&parent, r, false, false);
            ASSERT_TRUE(c);
            const QFont f = scl_label(c)->GetLabelFont();
            // The record sets no underline, and the static labels above have none, so it comes
            // from the control being a link, whatever its italic and weight.
            EXPECT_TRUE(f.underline()) << italic << " " << weight;
            EXPECT_EQ(f.italic(), italic != 0);
            EXPECT_EQ(f.pixelSize(), 21);
            EXPECT_EQ(scl_label(c)->PaintedTextColor(), QColor(0, 0, 255));
        }
    }

    // Opening needs three things at once: run time, a non-empty target and a site. The first row
    // has them all, and the others each lack exactly one.
    struct row {
        bool edit;
        const char *target;
        bool with_site;
        bool opens;
    } rows[] = {
        {false, "Kotłownia", true, true},
        {true, "Kotłownia", true, false}, // the editor's click
        {false, "", true, false},         // no target
        {false, "Kotłownia", false, false},
    };
    for (const auto &w : rows) {
        opened.clear();
        CCollectiveControlType r = scl_record(COLLECTIVE_CONTROL_TYPE_HYPERLINK);
        // For a link this field is the target, which is why the tooltip window is expected to be
        // null even when the text is not empty.
        ScreenSetText(r.settings.screen, w.target);
        r.settings.bk_color = ScreenRgb(9, 9, 9);
        auto c = scl_make(&parent, r, w.edit, false, w.with_site ? &site : nullptr);
        ASSERT_TRUE(c);
        auto *link = static_cast<CCollectiveControlHyperlink *>(c.get());
        EXPECT_EQ(link->TargetScreen(), w.target);
        EXPECT_EQ(link->HoldingScreen(), "Hala");
        EXPECT_EQ(link->Label()->PaintedBackground(), QColor(9, 9, 9));
        EXPECT_EQ(link->Label()->ToolTip().Window(), nullptr);
        // The press alone must open the target; no release is sent. sendEvent() delivers before it
        // returns, so the recorder is already filled at the next check.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(link->Label(), &press);
        // Must stop the test on a mismatch, as opened[0] is read next and would be out of range in
        // an empty vector.
        ASSERT_EQ(opened.size(), w.opens ? 1u : 0u) << w.edit << " '" << w.target << "'";
        if (w.opens) {
            EXPECT_EQ(opened[0].first, &site);
            EXPECT_EQ(opened[0].second, QString::fromUtf8(w.target));
        }
    }
    // A new link keeps the screen's button face in its record.
    CCollectiveControlType r = scl_record(COLLECTIVE_CONTROL_TYPE_HYPERLINK);
    // The stored links above kept this same colour; a new one must replace it.
    r.settings.bk_color = ScreenRgb(9, 9, 9);
    auto fresh = scl_make(&parent, r, true, true);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Record().settings.bk_color, kScreenButtonFace);
    // The hook outlives this test, while its lambda refers to the local vector, so it has to be
    // removed before that vector goes out of scope.
    screen_link_open.clear();
}

TEST(ScreenLabel, TooltipSizeFollowsItsWidestLine)
{
    QWidget owner;
    CControlToolTip tip;
    // The expected sizes are measured in the application font, the one the tooltip has to use for
    // them to match.
    const QFontMetrics fm(QApplication::font());
    tip.SetText(QStringLiteral("krótki\nznacznie dłuższy wiersz\nśredni wiersz"));
    EXPECT_EQ(tip.Window(), nullptr); // no window until shown
    ASSERT_TRUE(tip.Show(&owner));
    // The widest line is in the middle, so measuring just the first or last would fail. Width is
    // that line plus 4 pixels, height is three line heights plus 4.
    EXPECT_EQ(tip.WindowSize(),
              QSize(fm.horizontalAdvance(QStringLiteral("znacznie dłuższy wiersz")) + 4, fm.height() * 3 + 4));
    // Changing the text of a tooltip already shown must resize it without another Show().
    tip.SetText(QStringLiteral("jeden"));
    EXPECT_EQ(tip.WindowSize(), QSize(fm.horizontalAdvance(QStringLiteral("jeden")) + 4, fm.height() + 4));
    // Longer than the limit, so the text must be cut to exactly kTextMax characters.
    tip.SetText(QString(2000, QLatin1Char('x')));
    EXPECT_EQ(tip.Text().size(), CControlToolTip::kTextMax);
    // Hide() undoes Show() completely: window, timer and owner all go. A tick that hides the popup
    // keeps the window for the next tick.
    tip.Hide();
    EXPECT_EQ(tip.Window(), nullptr);
    EXPECT_FALSE(tip.TimerActive());
    EXPECT_EQ(tip.Owner(), nullptr);
}

TEST(ScreenLabel, TooltipTickOverCursorButtonAndFocus)
{
    QWidget view;
    view.setGeometry(100, 100, 300, 200);
    auto *owner = new QWidget(&view);
    owner->setGeometry(20, 30, 80, 40);
    auto *sibling = new QWidget(&view); // holds the focus on the screen
    // A second top-level window: focus on its child means the user is in another window, while
    // sibling shares the owner's window.
    QWidget elsewhere;
    auto *foreign = new QWidget(&elsewhere);
    view.show();
    const QPoint o = owner->mapToGlobal(QPoint(0, 0));

    // Rows share one tooltip, so their order matters: the fifth starts hidden because the fourth
    // left the owner, whereas the seventh starts shown by the sixth. The owner is 80 x 40, and its
    // far edges are inclusive, so x = 80 is still inside and 81 is not.
    struct tick {
        QPoint cursor; // relative to the owner's top left
        bool left_down;
        QWidget *focus;
        bool required;
        bool visible_after;
    } ticks[] = {
        {{10, 10}, false, sibling, false, true},   // over it, no button needed
        {{10, 10}, false, sibling, false, true},   // stays
        {{80, 40}, false, sibling, false, true},   // the edges count as inside
        {{81, 10}, false, sibling, false, false},  // left it
        {{10, 10}, false, foreign, false, false},  // focus elsewhere: a hidden one stays hidden
        {{10, 10}, false, sibling, false, true},
        {{10, 10}, false, foreign, false, false},  // a shown one hides when the focus leaves
        {{10, 10}, false, nullptr, false, false},
        {{10, 10}, false, sibling, true, false},   // the button is required and up
        {{10, 10}, true, sibling, true, true},     // and down
        {{10, 10}, false, sibling, true, false},
    };
    CControlToolTip tip;
    tip.SetText(QStringLiteral("Temperatura zasilania"));
    tooltip_input_t input;
    // The lambda captures input by reference, so values assigned before a Tick() are what that
    // tick sees, in place of the real mouse and focus.
    tip.SetInputSource([&] { return input; });
    ASSERT_TRUE(tip.Show(owner));
    ASSERT_TRUE(tip.TimerActive());
    ASSERT_TRUE(tip.Window());
    // Show() only prepares the window and starts the timer; a tick decides whether it becomes
    // visible.
    EXPECT_FALSE(tip.Window()->isVisible());
    int n = 0;
    for (const auto &t : ticks) {
        input.cursor = o + t.cursor;
        input.left_down = t.left_down;
        input.focus = t.focus;
        tip.SetButtonRequired(t.required);
        // Called directly, so the result does not hang on when the timer fires.
        tip.Tick();
        EXPECT_EQ(tip.Window()->isVisible(), t.visible_after) << "tick " << n;
        if (t.visible_after) {
            // The popup opens directly under the owner, aligned with its left edge: 40 pixels
            // below its top here, wherever the cursor is.
            EXPECT_EQ(tip.Window()->geometry().topLeft(), owner->mapToGlobal(QPoint(0, owner->height())));
            EXPECT_EQ(tip.Window()->size(), tip.WindowSize());
            EXPECT_TRUE(tip.Window()->isWindow());
        }
        ++n;
    }
    // An empty text hides a shown popup.
    input = {o + QPoint(5, 5), false, sibling};
    // The last row left the popup hidden with the button required, so it has to be brought back
    // before hiding by empty text can be shown.
    tip.SetButtonRequired(false);
    tip.Tick();
    ASSERT_TRUE(tip.Window()->isVisible());
    // No tick follows: SetText() must hide the popup itself, yet keep the window, which is still
    // queried below.
    tip.SetText(QString());
    EXPECT_FALSE(tip.Window()->isVisible());
}

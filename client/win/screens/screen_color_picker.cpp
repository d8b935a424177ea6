/*
 * Builds a button whose popup menu holds one panel: a caption, a grid of coloured squares and a
 * button for the full colour dialog. Both ways of choosing end in Pick, which stores the colour
 * through SetColor, closes the menu and emits picked. SetColor by itself just stores and repaints,
 * so a colour can be preset without a signal. Colours are kept as numbers and turned into QColor
 * where Qt needs one.
 */
#include "screens/screen_color_picker.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "screens/screens_string_ids.h"
#include "ui/dialog.h"
#include "ui/strings.h"

namespace {

QColor picker_qcolor(uint32_t c)
{
    // 0x0000FF gives pure red and 0xFF0000 pure blue; bits above the low 24 are ignored.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

uint32_t picker_rgb(const QColor &c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

} // namespace

const std::vector<uint32_t> &CScreenColorPicker::Palette()
{
    // Four rows of 14: greys, full hues, light hues, dark hues.
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> p;
        for (int i = 0; i < kColumns; ++i) {
            // The first column is 0 (black), the second 255 / 13 = 19, and the last exactly 255
            // (white).
            const int v = 255 * i / (kColumns - 1);
            p.push_back(picker_rgb(QColor(v, v, v)));
        }
        for (int row = 0; row < 3; ++row) {
            for (int i = 0; i < kColumns; ++i) {
                // The last column gives 360 * 13 / 14 = 334, so the hue stays within the 0 to 359
                // that fromHsv accepts.
                const int hue = 360 * i / kColumns;
                const int sat = row == 1 ? 90 : 255;
                const int val = row == 2 ? 128 : 255;
                p.push_back(picker_rgb(QColor::fromHsv(hue, sat, val)));
            }
        }
        return p;
    }();
    return palette;
}

CScreenColorPicker::CScreenColorPicker(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(this);
    auto *panel = new QWidget(menu_);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(vqxw::load_string(vqxw::IDS_SCREEN_PROP_PICKER_CUSTOM), panel));
    auto *grid = new QGridLayout();
    grid->setSpacing(2);
    const std::vector<uint32_t> &palette = Palette();
    for (size_t i = 0; i < palette.size(); ++i) {
        auto *square = new QPushButton(panel);
        square->setFixedSize(14, 14);
        square->setFlat(true);
        // Most styles paint no background for a flat button; the automatic fill with the Button
        // role is what shows the colour.
        square->setAutoFillBackground(true);
        QPalette pal = square->palette();
        pal.setColor(QPalette::Button, picker_qcolor(palette[i]));
        square->setPalette(pal);
        const uint32_t colour = palette[i];
        connect(square, &QPushButton::clicked, this, [this, colour] { Pick(colour); });
        // Square 15 lands in row 1, column 1.
        grid->addWidget(square, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    }
    layout->addLayout(grid);
    auto *other = new QPushButton(vqxw::load_string(vqxw::IDS_SCREEN_PROP_PICKER_OTHER), panel);
    connect(other, &QPushButton::clicked, this, [this] {
        // The popup goes first, so that it does not stay open over the modal dialog.
        menu_->close();
        ChooseOther();
    });
    layout->addWidget(other);
    auto *action = new QWidgetAction(menu_);
    action->setDefaultWidget(panel);
    menu_->addAction(action);
    setMenu(menu_);
}

CScreenColorPicker::~CScreenColorPicker() = default;

void CScreenColorPicker::SetColor(uint32_t colour)
{
    colour_ = colour & 0xFFFFFF;
    update();
}

void CScreenColorPicker::Pick(uint32_t colour)
{
    SetColor(colour);
    // After ChooseOther the menu is closed already.
    if (menu_->isVisible()) menu_->close();
    emit picked(colour_);
}

void CScreenColorPicker::ChooseOther()
{
    QColorDialog box(picker_qcolor(colour_), this);
    if (vqxw::run_modal(box) != QDialog::Accepted) return;
    const QColor chosen = box.currentColor();
    if (chosen.isValid()) Pick(picker_rgb(chosen));
}

void CScreenColorPicker::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter p(this);
    QRect r = rect().adjusted(4, 4, -4, -4);
    // Room for the menu arrow on the right.
    r.setRight(r.right() - 10);
    p.fillRect(r, picker_qcolor(colour_));
    p.setPen(Qt::black);
    // drawRect's outline reaches one pixel past the rectangle's size, hence the reduction by one.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

#include "moc_screen_color_picker.cpp"

#include "shell/language_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QRadioButton>
#include <cmath>

#include "ui/ddx.h"
#include "ui/resources.h"

#include "ui_language_dialog.h"

namespace {

constexpr int kFlagWidth = 30;
constexpr int kFlagHeight = 20;

// Horizontal bands of equal height, top first.
void language_bands(QPainter &p, std::initializer_list<QColor> colours)
{
    const int n = static_cast<int>(colours.size());
    int i = 0;
    for (const QColor &c : colours) {
        const int top = kFlagHeight * i / n;
        const int bottom = kFlagHeight * (i + 1) / n;
        p.fillRect(0, top, kFlagWidth, bottom - top, c);
        ++i;
    }
}

QPixmap language_draw_flag(int index)
{
    QPixmap flag(kFlagWidth, kFlagHeight);
    QPainter p(&flag);
    switch (index) {
    case 0: // Polish: white over red
        language_bands(p, {QColor(0xff, 0xff, 0xff), QColor(0xdc, 0x14, 0x3c)});
        break;
    case 1: { // English: a red cross edged in white on blue
        p.fillRect(flag.rect(), QColor(0x01, 0x21, 0x69));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(kFlagWidth / 2 - 4, 0, 8, kFlagHeight);
        p.drawRect(0, kFlagHeight / 2 - 4, kFlagWidth, 8);
        p.setBrush(QColor(0xc8, 0x10, 0x2e));
        p.drawRect(kFlagWidth / 2 - 2, 0, 4, kFlagHeight);
        p.drawRect(0, kFlagHeight / 2 - 2, kFlagWidth, 4);
        break;
    }
    case 2: // Russian: white, blue, red
        language_bands(p, {QColor(0xff, 0xff, 0xff), QColor(0x00, 0x39, 0xa6), QColor(0xd5, 0x2b, 0x1e)});
        break;
    default: { // Chinese: a yellow star on red
        p.fillRect(flag.rect(), QColor(0xde, 0x29, 0x10));
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            const double r = (k % 2 == 0) ? 5.0 : 2.0;
            const double a = -M_PI / 2 + k * M_PI / 5;
            star << QPointF(7 + r * std::cos(a), 6 + r * std::sin(a));
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xde, 0x00));
        p.drawPolygon(star);
        break;
    }
    }
    p.end();
    return flag;
}

} // namespace

CDialogLanguage::CDialogLanguage(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLanguage)
{
    form_->setupUi(this);
    ConnectButtons();
    QLabel *flags[4] = {form_->flag_0, form_->flag_1, form_->flag_2, form_->flag_3};
    for (int i = 0; i < 4; ++i)
        flags[i]->setPixmap(Flag(i));
}

CDialogLanguage::~CDialogLanguage() = default;

QPixmap CDialogLanguage::Flag(int index)
{
    if (index < 0 || index > 3)
        return {};
    QPixmap flag = vqxw::load_bitmap(kFlags[index]);
    if (flag.isNull()) {
        flag = language_draw_flag(index);
        vqxw::register_bitmap(kFlags[index], flag);
    }
    return flag;
}

void CDialogLanguage::DoDataExchange(vqxw::data_exchange &dx)
{
    for (int i = 0; i < 4; ++i) {
        auto *radio = Control<QRadioButton>(kRadios[i]);
        if (radio == nullptr)
            continue;
        if (dx.saving()) {
            if (radio->isChecked())
                m_index = i;
        } else {
            radio->setChecked(i == m_index);
        }
    }
}

void CDialogLanguage::OnInitDialog()
{
    if (m_index < 0 || m_index > 3)
        m_index = 0;
    vqxw::dialog::OnInitDialog();
}

#include "moc_language_dialog.cpp"

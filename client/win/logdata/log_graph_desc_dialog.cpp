/*
 * Edits the chart's header and footer texts, their print-only flags and their fonts. The fonts
 * live in the dialog as graph_logfont and become a QFont just while the font dialog runs, so the
 * two conversion functions have to mirror each other. Unset fonts are filled in before the base
 * class initialises the dialog.
 */
#include "logdata/log_graph_desc_dialog.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui_log_graph_desc_dialog.h"

graph_logfont GraphLogFontFromQFont(const QFont &font, int dpi)
{
    graph_logfont out;
    int pixels = font.pixelSize();
    // A QFont set in points reports no pixel size: 10 points at 96 dpi are 13.33, so the height
    // becomes -13.
    if (pixels <= 0) pixels = static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
    // At least one pixel, because height 0 marks a font that is not set.
    out.height = -std::max(pixels, 1);
    const QByteArray face = font.family().toUtf8();
    std::memset(out.face, 0, sizeof out.face);
    // Copies at most one byte less than the field, so the zeroed last byte still ends the name.
    std::memcpy(out.face, face.constData(), std::min<size_t>(face.size(), sizeof out.face - 1));
    out.italic = font.italic() ? 1 : 0;
    // Qt's weights are those of the platform's fonts (400 normal, 700 bold).
    out.weight = static_cast<int32_t>(font.weight());
    return out;
}

QFont GraphQFontFromLogFont(const graph_logfont &font)
{
    // The bounded length also copes with a face that fills the field without a terminator.
    QFont out(QString::fromUtf8(font.face, static_cast<int>(strnlen(font.face, sizeof font.face))));
    if (font.height < 0) out.setPixelSize(-font.height);
    else if (font.height > 0) out.setPointSize(font.height);
    out.setItalic(font.italic != 0);
    if (font.weight > 0) out.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    return out;
}

void GraphDefaultTitleFont(graph_logfont &font, const QFont &dialog_font, bool header)
{
    // A font that already has a height is left alone, small or not.
    if (font.height != 0) return;
    font = GraphLogFontFromQFont(dialog_font);
    const int small = header ? -31 : -18;
    // A dialog font of -13 becomes -32 for the header and -19 for the footer; one of -40 stays.
    if (font.height >= small && font.height <= -1) font.height = header ? -32 : -19;
}

CDialogLogDataGraphDesc::CDialogLogDataGraphDesc(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataGraphDesc)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2759, &QPushButton::clicked, this, [this] { OnHeaderFont(); });
    connect(form_->id2761, &QPushButton::clicked, this, [this] { OnFooterFont(); });
}

CDialogLogDataGraphDesc::~CDialogLogDataGraphDesc() = default;

void CDialogLogDataGraphDesc::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2756, m_header);
    dx.text(form_->id2758, m_footer);
    dx.check(form_->id2757, m_headerPrintOnly);
    dx.check(form_->id2760, m_footerPrintOnly);
}

void CDialogLogDataGraphDesc::OnInitDialog()
{
    GraphDefaultTitleFont(m_headerFont, font(), true);
    GraphDefaultTitleFont(m_footerFont, font(), false);
    vqxw::dialog::OnInitDialog();
}

void CDialogLogDataGraphDesc::ChooseFont(graph_logfont &font)
{
    QFontDialog box(GraphQFontFromLogFont(font), this);
    // Cancelling keeps the previous font.
    if (vqxw::run_modal(box) != QDialog::Accepted) return;
    font = GraphLogFontFromQFont(box.currentFont());
}

#include "moc_log_graph_desc_dialog.cpp"

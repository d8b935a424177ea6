// CDialogLogDataGraphDesc (dialog 3153, "Konfiguracja wykresu - opisy"): the chart's header
// (2756, print-only 2757, font 2759) and footer (2758, print-only 2760, font 2761). The fonts
// are the chart's font fields (graph_logfont); the font buttons run Qt's font dialog through the
// modal runner, so a test's script answers it.
#pragma once

#include <QFont>
#include <QString>

#include <memory>

#include "controls/graph_model.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataGraphDesc;
}

// A font's fields from a QFont at a resolution (height: minus the character height in pixels)
// and the QFont of the fields (the face as given, the pixel size of -height, or the points of a
// positive height).
graph_logfont GraphLogFontFromQFont(const QFont &font, int dpi = 96);
QFont GraphQFontFromLogFont(const graph_logfont &font);
// A header (footer: false) font of height 0 takes the dialog's font, then a height between -31
// and -1 (footer -18 and -1) becomes -32 (footer -19).
void GraphDefaultTitleFont(graph_logfont &font, const QFont &dialog_font, bool header);

class CDialogLogDataGraphDesc : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3153;
    static constexpr unsigned IDC_HEADER = 2756;
    static constexpr unsigned IDC_HEADER_PRINT_ONLY = 2757;
    static constexpr unsigned IDC_FOOTER = 2758;
    static constexpr unsigned IDC_HEADER_FONT = 2759;
    static constexpr unsigned IDC_FOOTER_PRINT_ONLY = 2760;
    static constexpr unsigned IDC_FOOTER_FONT = 2761;

    explicit CDialogLogDataGraphDesc(QWidget *parent = nullptr);
    ~CDialogLogDataGraphDesc() override;

    // Set before DoModal, read after IDOK.
    QString m_header;
    QString m_footer;
    bool m_headerPrintOnly = false;
    bool m_footerPrintOnly = false;
    graph_logfont m_headerFont;
    graph_logfont m_footerFont;

    void OnHeaderFont() { ChooseFont(m_headerFont); }
    void OnFooterFont() { ChooseFont(m_footerFont); }

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    void ChooseFont(graph_logfont &font);

    std::unique_ptr<Ui::CDialogLogDataGraphDesc> form_;
};

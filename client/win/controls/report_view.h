// CReportView: a document view whose client area is one report control, with an optional
// information line under it: a 20-pixel strip in the button colour with the text in red, single
// line, cut with an ellipsis, 10 pixels from the left. The view's style (low 16 bits) is the
// control's style; the focus given to the view goes on to the control.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class CReportCtrl;

class CReportView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInfoHeight = 20;
    static constexpr int kControlId = 1700;

    explicit CReportView(QWidget *parent = nullptr, uint32_t style = 0);
    ~CReportView() override;

    virtual CReportCtrl &GetReportCtrl() { return *m_report; }
    const CReportCtrl &GetReportCtrl() const { return *m_report; }
    // Sets the information line; the control is laid out again when the text changed.
    void SetInfoText(const QString &text);
    const QString &InfoText() const { return m_info; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void LayoutControl();

    CReportCtrl *m_report;
    QString m_info;
};

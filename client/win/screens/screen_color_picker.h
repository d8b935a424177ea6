// CScreenColorPicker: the colour picker of the gauge property dialogs. The button shows its
// colour; its menu offers a fixed palette of 14 columns under "Kolory niestandardowe" and the
// button "Inne", which opens the full colour dialog. A colour picked either way is kept and
// reported with picked(). Colours are Windows RGB values (red in the lowest byte).
//
// Threads: the user-interface thread.
#pragma once

#include <QToolButton>
#include <cstdint>
#include <vector>

class QMenu;

class CScreenColorPicker : public QToolButton {
    Q_OBJECT
  public:
    static constexpr int kColumns = 14;

    explicit CScreenColorPicker(QWidget *parent = nullptr);
    ~CScreenColorPicker() override;

    void SetColor(uint32_t colour);
    uint32_t GetColor() const { return colour_; }
    // The palette of the menu, row by row.
    static const std::vector<uint32_t> &Palette();
    // What a palette square does: keeps the colour, closes the menu and reports it.
    void Pick(uint32_t colour);
    // "Inne": the colour dialog on the present colour; a colour accepted there is picked.
    void ChooseOther();

  signals:
    void picked(uint32_t colour);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    uint32_t colour_ = 0;
    QMenu *menu_ = nullptr;
};

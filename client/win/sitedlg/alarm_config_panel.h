// The cells of the "Aktualna konfiguracja:" panel of the active alarms view: label/value pairs
// in a grid of five rows and four columns (label, value, label, value). Pair n goes to row
// n mod 5, into columns 0 and 1 below the fifth pair and 2 and 3 up to the tenth; later pairs
// are dropped. A label is shown with ":" after it. Refilled from nothing at every selection.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class CAlarmConfigPanel {
public:
    static constexpr int kRows = 5;
    static constexpr int kColumns = 4;
    static constexpr int kPairs = 10;

    void Clear();
    // False when the panel is full and the pair was dropped.
    bool AddConfigLine(const QString &label, const QString &value);
    int Pairs() const { return pairs_; }
    const QString &Cell(int row, int column) const { return cells_[row][column]; }

private:
    std::array<std::array<QString, kColumns>, kRows> cells_;
    int pairs_ = 0;
};

// The minimum duration's text: "m:ss" below an hour, else "h:mm:ss".
QString AlarmMinDurationText(uint32_t seconds);

// CStringTable: a fixed list of string-table ids whose texts are loaded together on first use
// (the lists of device input types, port functions, controller phases ... are built on it).
// GetAt gives the text of a position of the list; a position outside it gives "?". An id 0
// stands for an empty text. User-interface thread only.
#pragma once

#include <QString>
#include <initializer_list>
#include <vector>

class CStringTable {
public:
    CStringTable(std::initializer_list<unsigned> ids) : ids_(ids) {}

    QString GetAt(int index) const;
    int GetCount() const { return static_cast<int>(ids_.size()); }

private:
    std::vector<unsigned> ids_;
    mutable std::vector<QString> texts_; // empty until the first GetAt
    mutable bool loaded_ = false;
};

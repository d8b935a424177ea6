/*
 * Loads the texts of the whole list at the first GetAt, whatever its index, and answers later
 * calls from that copy.
 */
#include "ui/string_table.h"

#include "ui/strings.h"

QString CStringTable::GetAt(int index) const
{
    if (!loaded_) {
        texts_.reserve(ids_.size());
        for (unsigned id : ids_)
            texts_.push_back(id != 0 ? vqxw::load_string(id) : QString());
        loaded_ = true;
    }
    if (index < 0 || index >= GetCount())
        return QStringLiteral("?");
    return texts_[static_cast<size_t>(index)];
}

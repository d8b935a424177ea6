// The texts of the ui folder, one row per string id, each text exactly as the user sees
// it; the ids are in string_ids.h, the folder's registration adds the rows to the lookup.
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row ui_rows[] = {
    // Dialog data exchange.
    {IDS_DDX_NO_VALUE, u8"Brak podanej wartości !"},
    {IDS_DDX_OUT_OF_RANGE, u8"Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu %s do %s"},
    {IDS_DDX_NOT_INTEGER, u8"Wprowadź liczbę całkowitą."},
    {IDS_DDX_NOT_NUMBER, u8"Wprowadź liczbę."},
    {IDS_DDX_TOO_LONG, u8"Wprowadź nie więcej niż %u znaków."},
    {IDS_DOC_NO_VIEW, u8"Okno \"%s\" nie jest dostępne w tej wersji programu."},
};

} // namespace

std::span<const string_row> ui_strings()
{
    return ui_rows;
}

} // namespace vqxw

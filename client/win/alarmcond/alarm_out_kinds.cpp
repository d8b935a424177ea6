/*
 * Holds the fixed table that ties an output's "type" keyword to its dialog, device model and list
 * image, with the lookups over it. The spans and kind pointers handed out refer to static arrays
 * and stay valid for the whole run, while the info text may point into the caller's own strings.
 */
#include "alarmcond/alarm_out_kinds.h"

#include <cstring>

namespace {

// A row's position must equal its index, because MakeAlarmOutDialog uses the kind number as a
// subscript. Rows may share a dialog and differ in type and model: 4, 13 and 15 all open 371.
const alarm_out_kind_t alarmout_kinds[] = {
    {0, "Wysyłanie wiadomości e-mail", "email", 368, 0, nullptr},
    {1, "Telefon z powiadomieniem", "phone", 369, 1, nullptr},
    {2, "Dźwięk z komputera", "sound", 376, 4, nullptr},
    {3, "Brzęczyk/przekaźnik w ZT-416", "ZT416", 407, 2, "ZT416"},
    {4, "Modem GSM (podłączony do PC)", "GSM", 371, 3, "GSM"},
    {5, "Uruchomienie dowolnego programu", "exec", 409, 5, nullptr},
    {6, "Brzęczyk/przekaźnik w ZT-681", "ZT681", 569, 6, "ZT681"},
    {7, "Brzęczyk/przekaźnik w ZT-420", "ZT420", 571, 7, "ZT420"},
    {8, "Przekaźnik w ZT-432", "ZT432", 578, 8, "ZT432"},
    {9, "Przekaźnik w ZT-821", "ZT821", 597, 9, "ZT821"},
    {10, "Wyświetlacz znakowy ASC 105", "ASC105", 622, 10, "ASC105"},
    {11, "Wyświetlacz znakowy DWK", "DWK", 734, 11, "DWK"},
    {12, "Wyjścia cyfrowe i przekaźniki w ZT-424", "ZT424DOUT", 823, 12, "ZT424"},
    {13, "Modem GSM w ZT-424", "ZT424SMS", 371, 3, "ZT424"},
    {14, "Wyjścia cyfrowe i przekaźniki w ZT-438", "ZT438DOUT", 823, 13, "ZT438"},
    {15, "Modem GSM w ZT-438", "ZT438SMS", 371, 3, "ZT438"},
};

// Subscripted by a row's image: kind 4 has image 3, which is bitmap 374. An image number past the
// end gets an empty icon.
const unsigned alarmout_bitmaps[] = {371, 372, 374, 373, 376, 397, 429, 430, 432, 463, 435, 701, 705, 3510};

} // namespace

std::span<const alarm_out_kind_t> AlarmOutKinds()
{
    return alarmout_kinds;
}

const alarm_out_kind_t *FindAlarmOutKind(const char *type)
{
    if (type == nullptr)
        return nullptr;
    for (const alarm_out_kind_t &k : alarmout_kinds)
        if (std::strcmp(k.type, type) == 0)
            return &k;
    return nullptr;
}

std::span<const unsigned> AlarmOutImageBitmaps()
{
    return alarmout_bitmaps;
}

const char *AlarmOutInfoText(const char *type, const char *default_recipient,
                             const char *default_action)
{
    if (type == nullptr)
        return "";
    if (std::strcmp(type, "email") == 0)
        return default_recipient != nullptr ? default_recipient : "";
    if (std::strcmp(type, "GSM") == 0 || std::strcmp(type, "ZT424SMS") == 0 ||
        std::strcmp(type, "ZT438SMS") == 0) {
        if (default_action == nullptr)
            return "";
        // "sms:123" gives "123" as a pointer four characters into the argument, so the result
        // lives no longer than the argument does.
        return std::strncmp(default_action, "sms:", 4) == 0 ? default_action + 4 : default_action;
    }
    return "";
}

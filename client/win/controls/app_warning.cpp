/*
 * Keeps a list of warnings that several threads may change, and turns an entry into text, a
 * message to the main frame or a help topic. Set and Remove work under one recursive lock and
 * raise a revision counter, which also supplies the id of the next new entry; Show, GetLevel and
 * the help methods look an entry up by that id. Texts come from the entry itself or, when it has
 * none, from a table by category and sub-type. The installed poster and help opener are copied
 * under the lock and called after it is released here. GetFirst, GetNext and FindById take no
 * lock, so their caller must hold it.
 */
#include "controls/app_warning.h"

#include <algorithm>
#include <cstring>

#include "controls/controls_string_ids.h"
#include "ui/strings.h"

namespace {

// WM_SHOW_WARNING of the main frame.
constexpr unsigned app_warning_show_message = 1024 + 11;

// String ids of the standard texts of a category and sub-type; 0 where there is none.
struct AppWarningTexts {
    unsigned title, description, advice, fine;
};

// false when the category has no texts of its own (the "?" rule applies); texts of 0 for a
// category 4 entry of an unknown sub-type (no text at all).
bool app_warning_texts(int category, int subType, AppWarningTexts *t) {
    switch (category) {
    case APP_WARNING_VERSION:
        *t = {vqxw::IDS_WARN_VERSION, vqxw::IDS_WARN_VERSION_DESC, vqxw::IDS_WARN_VERSION_ADVICE,
              vqxw::IDS_WARN_VERSION_FINE};
        return true;
    case APP_WARNING_ALARMS:
        switch (subType) {
        case 1:
            *t = {vqxw::IDS_WARN_NEW_ALARM, vqxw::IDS_WARN_NEW_ALARM_DESC,
                  vqxw::IDS_WARN_NEW_ALARM_ADVICE, vqxw::IDS_WARN_NEW_ALARM_FINE};
            return true;
        // The 0 here and in case 3 means there is no standard description. GetText then leaves the
        // caller's string as it was.
        case 2:
            *t = {vqxw::IDS_WARN_ACTIVE_ALARMS, 0, vqxw::IDS_WARN_ACTIVE_ALARMS_ADVICE,
                  vqxw::IDS_WARN_ACTIVE_ALARMS_FINE};
            return true;
        case 3:
            *t = {vqxw::IDS_WARN_GLOBAL_ALARM, 0, vqxw::IDS_WARN_GLOBAL_ALARM_ADVICE,
                  vqxw::IDS_WARN_GLOBAL_ALARM_FINE};
            return true;
        // Unlike the set-up category, an alarm sub-type outside 1 to 3 still gets texts, the
        // general "check alarms" ones.
        default:
            *t = {vqxw::IDS_WARN_CHECK_ALARMS, vqxw::IDS_WARN_CHECK_ALARMS_DESC,
                  vqxw::IDS_WARN_CHECK_ALARMS_ADVICE, vqxw::IDS_WARN_CHECK_ALARMS_FINE};
            return true;
        }
    case APP_WARNING_DISCONNECT:
        *t = {vqxw::IDS_WARN_DISCONNECT, vqxw::IDS_WARN_DISCONNECT_DESC,
              vqxw::IDS_WARN_DISCONNECT_ADVICE, vqxw::IDS_WARN_DISCONNECT_FINE};
        return true;
    case APP_WARNING_SETUP:
        switch (subType) {
        case 1:
            *t = {vqxw::IDS_WARN_NO_ADMIN_PASSWORD, vqxw::IDS_WARN_NO_ADMIN_PASSWORD,
                  vqxw::IDS_WARN_ADMIN_PASSWORD_ADVICE, vqxw::IDS_WARN_ADMIN_PASSWORD_FINE};
            return true;
        case 2:
            *t = {vqxw::IDS_WARN_NO_SERVER, vqxw::IDS_WARN_NO_SERVER,
                  vqxw::IDS_WARN_NO_SERVER_ADVICE, vqxw::IDS_WARN_NO_SERVER_FINE};
            return true;
        case 3:
            *t = {vqxw::IDS_WARN_NO_SERVICE, vqxw::IDS_WARN_NO_SERVICE,
                  vqxw::IDS_WARN_NO_SERVICE_ADVICE, vqxw::IDS_WARN_NO_SERVICE_FINE};
            return true;
        default:
            *t = {0, 0, 0, 0};
            return true;
        }
    default:
        return false;
    }
}

// The level numbers are not in order of severity: a notice is 4 but ranks below a warning, which
// is 2. Levels must be compared through this rank, never directly; an unknown level ranks with
// "fine".
int app_warning_rank(int level) {
    switch (level) {
    case APP_WARNING_ERROR:
        return 3;
    case APP_WARNING_WARNING:
        return 2;
    case APP_WARNING_NOTICE:
        return 1;
    default:
        return 0;
    }
}

void app_warning_copy_text(char (&dest)[256], const char *text) {
    // The length stops at 255 to leave room for the terminator, so a text of 300 characters keeps
    // its first 255. A null text becomes an empty one.
    size_t n = text ? strnlen(text, sizeof dest - 1) : 0;
    if (n) memcpy(dest, text, n);
    dest[n] = '\0';
}

} // namespace

CAppWarning::CAppWarning() = default;
CAppWarning::~CAppWarning() = default;

void CAppWarning::Set(CSite *site, int level, int category, int subType, const char *text,
                      bool show) {
    char own[256];
    // The text is cut before the search, so that an overlong text matches the entry stored from it
    // earlier instead of being added again on every call.
    app_warning_copy_text(own, text);
    uint32_t new_id = 0;
    bool added = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
            return e.site == site && e.category == category && e.subType == subType &&
                   strcmp(e.text, own) == 0;
        });
        if (it == m_entries.end()) {
            Entry e{};
            memcpy(e.text, own, sizeof own);
            e.site = site;
            e.category = static_cast<uint16_t>(category);
            e.subType = static_cast<uint16_t>(subType);
            e.level = static_cast<uint8_t>(level);
            // The id is the revision before it is raised. The first entry gets id 0, so 0 is a
            // valid id; if its level then changes, the revision goes from 1 to 2 and the next
            // entry gets id 2. The counter never goes back, so removed ids are not handed out
            // again.
            e.id = m_revision;
            m_entries.push_back(e); // std::bad_alloc leaves the list as it was
            new_id = e.id;
            added = true;
            m_revision++;
        } else if (it->level != static_cast<uint8_t>(level)) {
            it->level = static_cast<uint8_t>(level);
            // Repeating a Set with the same level leaves the revision alone, so a reader comparing
            // revisions sees no change.
            m_revision++;
        }
    }
    // Show runs after the block above has released the lock, so the poster does not run under it.
    // A level change of an existing entry is not shown again.
    if (added && show) Show(new_id, false);
}

void CAppWarning::Remove(CSite *site, int category, int subType) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Category 0 ignores the sub-type as well. A null site matches only the client's own
        // warnings, not those of every site.
        bool match = it->site == site &&
                     (category == 0 || (it->category == category && it->subType == subType));
        if (match) {
            it = m_entries.erase(it);
            m_revision++;
        } else {
            ++it;
        }
    }
}

CAppWarning::Position CAppWarning::GetFirst() const {
    Position pos;
    pos.m_it = m_entries.begin();
    pos.m_valid = pos.m_it != m_entries.end();
    return pos;
}

const CAppWarning::Entry *CAppWarning::GetNext(Position &pos) const {
    if (!pos.m_valid) return nullptr;
    // The position steps on before the entry is returned, so it turns false together with the last
    // entry and a loop that tests it first still gets that one. The pointer refers into the list
    // and holds only until the entry is erased.
    const Entry *e = &*pos.m_it;
    ++pos.m_it;
    pos.m_valid = pos.m_it != m_entries.end();
    return e;
}

const CAppWarning::Entry *CAppWarning::FindById(uint32_t id) const {
    for (const Entry &e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

int CAppWarning::GetLevel(uint32_t id) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const Entry *e = FindById(id);
    return e ? int(e->level) : int(APP_WARNING_FINE);
}

uint32_t CAppWarning::GetRevision() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_revision;
}

std::vector<CAppWarning::Entry> CAppWarning::Snapshot() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The entries are copied with their texts, but site is still a bare pointer, and a copy does
    // not keep that site alive.
    return {m_entries.begin(), m_entries.end()};
}

void CAppWarning::GetText(const Entry &entry, std::string *out, bool brief, bool advice) {
    if (!out) return;
    // An entry's own text wins over title, description and fine text alike; only a request for
    // advice goes past it to the standard texts.
    if (!advice && entry.text[0]) {
        *out = entry.text;
        return;
    }
    AppWarningTexts t;
    if (!app_warning_texts(entry.category, entry.subType, &t)) {
        // For an unknown category only a plain description request above level "fine" leaves the
        // string untouched; every other request gives "?".
        if (advice || entry.level == APP_WARNING_FINE || brief) *out = "?";
        return;
    }
    // The order of the tests matters: advice comes before the level, and level "fine" before
    // brief, so a fine entry gives the same text for title and description.
    unsigned id = advice                            ? t.advice
                  : entry.level == APP_WARNING_FINE ? t.fine
                  : brief                           ? t.title
                                                    : t.description;
    if (id != 0) *out = vqxw::load_string(id).toStdString();
}

bool CAppWarning::Show(uint32_t id, bool testOnly) {
    std::function<bool(unsigned, uint32_t)> poster;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const Entry *e = FindById(id);
        // A version difference is refused before testOnly is looked at, so a test call gives the
        // same answer for it as a real one.
        if (e && e->category == APP_WARNING_VERSION && e->subType == 1) return false;
        if (testOnly) return true;
        poster = m_poster;
    }
    // Without a poster nothing can be shown and the result is false; otherwise it is the poster's
    // own answer.
    return poster ? poster(app_warning_show_message, id) : false;
}

uint32_t CAppWarning::GetHelpTopic(uint32_t id) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const Entry *e = FindById(id);
    // The topic used when no case below applies: an id without an entry, a version warning or an
    // unknown set-up sub-type. It gives 0x20000 + 813 = 0x2032D.
    uint32_t dialog = 813;
    if (e) {
        if (e->category == APP_WARNING_ALARMS)
            dialog = 245;
        else if (e->category == APP_WARNING_DISCONNECT)
            dialog = 651;
        else if (e->category == APP_WARNING_SETUP && e->subType == 1)
            dialog = 676;
        else if (e->category == APP_WARNING_SETUP && e->subType == 2)
            dialog = 817;
        else if (e->category == APP_WARNING_SETUP && e->subType == 3)
            dialog = 818;
    }
    return 0x20000 + dialog;
}

void CAppWarning::ShowHelp(uint32_t id) {
    // GetHelpTopic takes and releases the lock itself. The opener is then copied under a second
    // hold, so it runs unlocked and may be replaced meanwhile.
    uint32_t topic = GetHelpTopic(id);
    std::function<void(uint32_t)> opener;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        opener = m_helpOpener;
    }
    if (opener) opener(topic);
}

void CAppWarning::SetShowPoster(std::function<bool(unsigned, uint32_t)> poster) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_poster = std::move(poster);
}

void CAppWarning::SetHelpOpener(std::function<void(uint32_t)> opener) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_helpOpener = std::move(opener);
}

int CAppWarning::WorseLevel(int a, int b) {
    // On equal rank the first argument stays. For example, 4 and 2 give 2, because a warning ranks
    // 2 and a notice 1.
    return app_warning_rank(b) > app_warning_rank(a) ? b : a;
}

int CAppWarning::GetWorstLevel() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Starting from "fine" makes an empty list report level 1.
    int worst = APP_WARNING_FINE;
    for (const Entry &e : m_entries)
        worst = WorseLevel(worst, e.level);
    return worst;
}

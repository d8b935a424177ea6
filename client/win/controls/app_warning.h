// CAppWarning: the client's own list of conditions an operator should know about (versions of
// client and server differ, alarms of a connected site, a disconnect request, set-up problems
// of the client), each by site, category, sub-type and level. Sites set and remove entries from
// their poll threads; the main frame, its status bar and the system report read them on the
// user-interface thread. One lock guards the list and every entry; readers that walk the list
// hold it for the whole walk (Lock/Unlock) or work on copies (Snapshot).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

class CSite;

// Levels, categories and sub-types of the client's warnings.
enum : uint8_t {
    APP_WARNING_FINE = 1,
    APP_WARNING_WARNING = 2,
    APP_WARNING_ERROR = 3,
    APP_WARNING_NOTICE = 4,
};
enum : uint16_t {
    APP_WARNING_VERSION = 1,    // sub-type 1: client and server versions differ
    APP_WARNING_ALARMS = 2,     // 1 new alarm, 2 active alarms, 3 global alarm
    APP_WARNING_DISCONNECT = 3, // sub-type 0: another user asks this client to disconnect
    APP_WARNING_SETUP = 4,      // 1 no administrator password, 2 no server, 3 no local service
};

class CAppWarning {
public:
    struct Entry {
        char text[256];  // own text, empty when the standard texts apply
        CSite *site;     // nullptr for warnings of the client itself
        uint16_t category;
        uint16_t subType;
        uint8_t level;
        uint32_t id;     // unique for the life of the program
    };

    // A place in the list for GetNext; false once the walk is over.
    class Position {
    public:
        explicit operator bool() const { return m_valid; }

    private:
        friend class CAppWarning;
        std::list<Entry>::const_iterator m_it;
        bool m_valid = false;
    };

    CAppWarning();
    virtual ~CAppWarning();
    CAppWarning(const CAppWarning &) = delete;
    CAppWarning &operator=(const CAppWarning &) = delete;

    // Adds the warning, or changes the level of the entry with the same site, category,
    // sub-type and text. With show set, a new entry is shown (Show) once the lock is released.
    void Set(CSite *site, int level, int category, int subType, const char *text, bool show);
    // Removes the site's entries of that category and sub-type; category 0: all of the site's.
    void Remove(CSite *site, int category, int subType);

    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }
    // Walk in insertion order; the caller holds the lock.
    Position GetFirst() const;
    const Entry *GetNext(Position &pos) const;
    const Entry *FindById(uint32_t id) const;

    // The entry's level (1 when there is no such entry).
    int GetLevel(uint32_t id) const;
    // Raised by every addition, level change and removal; the id of the next new entry.
    uint32_t GetRevision() const;
    // Copies of all entries in insertion order, taken under the lock.
    std::vector<Entry> Snapshot() const;

    // The entry's text into out: its own text, or the standard title (brief), description or
    // advice, or the fine text at level 1. Some combinations leave out unchanged.
    static void GetText(const Entry &entry, std::string *out, bool brief, bool advice);

    // Posts WM_SHOW_WARNING with the id to the main frame (through the poster the application
    // installs); never for a version difference. testOnly: only whether it would be shown.
    bool Show(uint32_t id, bool testOnly);
    // Opens the help topic of the entry's category (through the installed help opener).
    void ShowHelp(uint32_t id);
    // The help context of an entry: 0x20000 plus the dialog number of its category.
    uint32_t GetHelpTopic(uint32_t id) const;

    // Installed by the application: posts WM_SHOW_WARNING to the main frame, false when the
    // main window is not the main frame; and opens a help topic.
    void SetShowPoster(std::function<bool(unsigned message, uint32_t id)> poster);
    void SetHelpOpener(std::function<void(uint32_t topic)> opener);

    // Worst level: 3 before 2 before 4 before 1.
    static int WorseLevel(int a, int b);
    int GetWorstLevel() const;

private:
    mutable std::recursive_mutex m_lock;
    std::list<Entry> m_entries;
    uint32_t m_revision = 0;
    std::function<bool(unsigned, uint32_t)> m_poster;
    std::function<void(uint32_t)> m_helpOpener;
};

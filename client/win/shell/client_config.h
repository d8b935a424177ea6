// CClientConfig: the client's own settings file "vqxc.cfg" parsed into a configuration tree,
// with cached copies of the values the client reads often. One global instance (start-up
// loads it with conversion); the configuration wizard makes further instances to read other
// files.
//
// The option fields are plain public members: the options dialogs copy them in and out, and
// Save writes them back into the tree before it writes the file. Sections kept by other parts
// of the client (the site list, the logged-data profiles, "options/cal-dir", "zt432/scale-res")
// live only in the tree and are read and changed through the CConfigTree operations.
//
// The file is written atomically with mode 0600 (it holds password digests). A file that
// cannot be read as a configuration is set aside as "<name>.damaged-<UTC time>" and reported;
// it is never replaced by defaults behind the user's back.
//
// Threads: everything runs on the user-interface thread, except that the four map fields are
// guarded by their own lock for readers on other threads (GetMapSettings).
// No Qt here.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/config_tree.h"
#include "shell/profile_view.h"

// The map tile server settings: the client's own, or those a server hands over.
struct ClientMapSettings {
    int32_t enabled = 0;
    std::string address;
    uint16_t port = 80;
    int32_t valid = 0;
};

class CClientConfig : public CConfigTree {
public:
    // The current revision of the file layout.
    static constexpr int kRevision = 2;

    CClientConfig();
    ~CClientConfig();

    // Where the application keeps its files, set once by start-up: the default path of Load
    // (and of Save before any load) and the data directory whose "controls" folder the
    // conversion from revision 0 tidies.
    static void SetAppPaths(const std::string &configPath, const std::string &dataDir);
    static const std::string &AppConfigPath();

    // Reads the file of path (the application's configuration path when empty). A missing
    // file is no error: every value takes its default. With convert set, a file of an older
    // revision is converted and written back at once. Any other failure shows the read error
    // box and returns its code; a file whose content is not a configuration is set aside.
    int Load(const char *path, bool convert);
    // Writes the cached values into the tree and the tree to the file the object was loaded
    // from (the application's path when it was not). force writes even when nothing changed.
    int Save(bool force);
    // The file Save writes.
    const std::string &Path() const;

    // Revision conversions (1 = done).
    int Convert(int revision);
    int ConvertToRev1();
    int ConvertToRev2();

    char GetDecimalSeparator() const { return m_decSeparator; }
    char GetListSeparator() const { return m_listSeparator; }
    // Store the option (0 = the user locale's) and compute the effective separator.
    void SetDecimalSeparator(char option);
    void SetListSeparator(char option);
    // The locale's separators (0 when it gives none), replaceable by tests.
    using LocaleSeparatorFn = char (*)(bool list);
    static void SetLocaleSeparatorSource(LocaleSeparatorFn fn);

    int GetTempUnit() const { return m_tempUnit; }
    int GetPressUnit() const { return m_pressUnit; }
    int GetDistUnit() const { return m_distUnit; }
    int GetSpeedUnit() const { return m_speedUnit; }
    // The display unit of a kind of quantity: 0 temperature, 1 pressure, 2 percent (4),
    // 3 distance, 4 radiation, 5 speed, 6 none (0); def for any other kind.
    int GetUnit(int kind, int def) const;
    void SetTempUnit(int unit) { m_tempUnit = unit; }
    void SetPressUnit(int unit) { m_pressUnit = unit; }
    void SetRadUnit(int unit) { m_radUnit = unit; }
    void SetDistUnit(int unit) { m_distUnit = unit; }
    void SetSpeedUnit(int unit) { m_speedUnit = unit; }

    // Whether a configured site has the path "local:" (matchLocal) or "local_internal:"
    // (matchInProcess).
    bool HasLocalSite(bool matchLocal, bool matchInProcess) const;
    // A server's map settings: ignored when not valid, and from a site other than the
    // in-process one while a local site is configured and the client's own are valid;
    // otherwise they replace the client's. Runs on the user-interface thread (it reads the
    // site list of the tree): a site's poll thread hands the settings over by a message.
    void TakeServerMapSettings(bool inProcess, const ClientMapSettings &server);
    ClientMapSettings GetMapSettings() const;
    void SetMapSettings(const ClientMapSettings &settings);

    // The administrator password.
    static std::string HashPassword(const std::string &text);
    bool IsAdminPasswordActive() const;
    bool VerifyAdminPassword(const std::string &text) const;
    void SetAdminPassword(const std::string &text);
    void EnableAdminPassword(int enable);

    // The chart tool-bar choice under customize_options/graph (kind 0; other kinds: the
    // default, nothing stored).
    bool GetCustomizeEnable(int kind, int id, bool def) const;
    void SetCustomizeEnable(int kind, int id, bool enable);

    // Fields, with the keys they mirror.
    std::string m_adminDigest;          // password/admin
    int32_t m_passwordEnable = 1;       // password/password_enable
    int32_t m_orfe = 0;                 // options/orfe (read only)
    int32_t m_zt681Opt2 = 0;            // options/view-data-zt681-opt2
    int32_t m_clientLog = 0;            // options/vqxc-log
    int32_t m_systemReportShow = 1;     // options/system-report-show
    char m_decSeparatorOption = 0;      // options/format/dec-separator
    char m_decSeparator = 0;            // effective
    char m_listSeparatorOption = 0;     // options/format/list-separator
    char m_listSeparator = 0;           // effective
    int32_t m_dateFormat = 0;           // options/format/date-format
    int32_t m_timeFormat = 0;           // options/format/time-format
    int32_t m_profileViewInterval = 5;  // options/profile-view-interval
    int32_t m_profileViewStart = 0;     // options/profile-view-start
    int32_t m_showModeStart = 0;        // options/show-mode-start
    int32_t m_autoRangeMargin = 50;     // options/graph/auto-range-margin
    int32_t m_graphBkColor = 0;         // options/graph/bk-color
    int32_t m_graphFgColor = 16777215;  // options/graph/fg-color
    int32_t m_graphLegend = 1;          // options/graph/legend
    int32_t m_graphGridX = 1;           // options/graph/grid-x
    int32_t m_graphGridY = 1;           // options/graph/grid-y
    int32_t m_drawPointInterval = 60;   // options/graph/draw-point-interval
    int32_t m_graphMinMax = 1;          // options/graph/min-max
    int32_t m_graphLineWidth = 2;       // options/graph/line-width
    int32_t m_showSignature = 1;        // options/show-signature
    int32_t m_showVersion = 1;          // options/show-version
    std::vector<std::unique_ptr<CProfileView>> m_profiles; // profiles/view/...
    std::string m_defaultProfile;       // profiles/default_view
    int32_t m_tempUnit = 0;             // options/units/temp-unit
    int32_t m_pressUnit = 0;            // options/units/press-unit
    int32_t m_radUnit = 0;              // options/units/rad-unit
    int32_t m_distUnit = 0;             // options/units/dist-unit
    int32_t m_speedUnit = 0;            // options/units/speed-unit

private:
    void ReadOptions();
    void ReadProfiles();
    void ReadPassword();
    void ReadMap();
    int WritePassword();
    void WriteOptions();
    int WriteProfiles();
    int WriteMap();
    int SetAsideDamaged(const std::string &path);

    std::string m_path;
    mutable std::mutex m_mapLock; // guards m_map
    ClientMapSettings m_map;      // map/server_enable, server_address, server_port, valid
};

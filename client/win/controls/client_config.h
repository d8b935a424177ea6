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

#include "controls/client_settings.h"
#include "controls/config_tree.h"
#include "controls/profile_view.h"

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

    // The administrator password. HashPassword: the MD5 digest of the text (32 lower-case
    // hexadecimal digits). The stored entry is the salted PBKDF2 form of that digest
    // (common/password.h); an entry of an older client holds the digest itself, is accepted
    // and replaced by the salted form at the next right password (saved by the caller).
    // Comparisons run in constant time. SetAdminPassword is false (nothing changed) when no
    // salt could be made.
    static std::string HashPassword(const std::string &text);
    bool IsAdminPasswordActive() const;
    bool VerifyAdminPassword(const std::string &text);
    bool SetAdminPassword(const std::string &text);
    void EnableAdminPassword(int enable);

    // The chart tool-bar choice under customize_options/graph (kind 0; other kinds: the
    // default, nothing stored).
    bool GetCustomizeEnable(int kind, int id, bool def) const;
    void SetCustomizeEnable(int kind, int id, bool enable);
    // The section of a kind's choice: "customize_options/graph" for kind 0, null for others.
    static const char *GetCustomizeSection(int kind);

    // Fields, with the keys they mirror (controls/client_settings.h).
    std::string m_adminDigest;                                                      // kAdminDigest
    int32_t m_passwordEnable = client_cfg::kPasswordEnable.def;
    int32_t m_orfe = client_cfg::kOrfe.def; // read only
    int32_t m_zt681Opt2 = client_cfg::kZt681Opt2.def;
    int32_t m_clientLog = client_cfg::kClientLog.def;
    int32_t m_systemReportShow = client_cfg::kSystemReportShow.def;
    char m_decSeparatorOption = 0;                                                  // kDecSeparator
    char m_decSeparator = 0;                                                        // effective
    char m_listSeparatorOption = 0;                                                 // kListSeparator
    char m_listSeparator = 0;                                                       // effective
    int32_t m_dateFormat = client_cfg::kDateFormat.def;
    int32_t m_timeFormat = client_cfg::kTimeFormat.def;
    int32_t m_profileViewInterval = client_cfg::kProfileViewInterval.def;
    int32_t m_profileViewStart = client_cfg::kProfileViewStart.def;
    int32_t m_showModeStart = client_cfg::kShowModeStart.def;
    int32_t m_autoRangeMargin = client_cfg::kAutoRangeMargin.def;
    int32_t m_graphBkColor = client_cfg::kGraphBkColor.def;
    int32_t m_graphFgColor = client_cfg::kGraphFgColor.def;
    int32_t m_graphLegend = client_cfg::kGraphLegend.def;
    int32_t m_graphGridX = client_cfg::kGraphGridX.def;
    int32_t m_graphGridY = client_cfg::kGraphGridY.def;
    int32_t m_drawPointInterval = client_cfg::kDrawPointInterval.def;
    int32_t m_graphMinMax = client_cfg::kGraphMinMax.def;
    int32_t m_graphLineWidth = client_cfg::kGraphLineWidth.def;
    int32_t m_showSignature = client_cfg::kShowSignature.def;
    int32_t m_showVersion = client_cfg::kShowVersion.def;
    std::vector<std::unique_ptr<CProfileView>> m_profiles; // profiles/view/...
    std::string m_defaultProfile;                          // kDefaultProfile
    int32_t m_tempUnit = client_cfg::kTempUnit.def;
    int32_t m_pressUnit = client_cfg::kPressUnit.def;
    int32_t m_radUnit = client_cfg::kRadUnit.def;
    int32_t m_distUnit = client_cfg::kDistUnit.def;
    int32_t m_speedUnit = client_cfg::kSpeedUnit.def;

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
    ClientMapSettings m_map;      // kMapServerEnable, kMapServerAddress, kMapServerPort, kMapValid
};

// The client's one configuration ("vqxc.cfg" once the application has loaded it), made on
// first use and kept until the program ends.
CClientConfig *GetClientConfig();

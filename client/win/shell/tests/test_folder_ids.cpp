// The whole program's string table and command ids, every folder's registered as the client
// has them (this program runs every folder's registration): ids given once, each text there,
// no folder's table or list refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "site/site_string_ids.h"
#include "ui/command_ids.h"
#include "ui/registration.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

TEST(UiStrings, IdsAreUniqueAndTextsPresent)
{
    std::set<unsigned> seen;
    for (const auto &row : vqxw::string_table()) {
        EXPECT_TRUE(seen.insert(row.id).second) << "string id " << row.id << " twice";
        ASSERT_NE(row.text, nullptr) << row.id;
        EXPECT_FALSE(vqxw::load_string(row.id).isEmpty()) << row.id;
    }
}

TEST(UiStrings, LookUpKeepsPolishLettersAndUnknownIsEmpty)
{
    EXPECT_EQ(vqxw::load_string(vqxw::IDS_DDX_NO_VALUE), QStringLiteral("Brak podanej wartości !"));
    EXPECT_TRUE(vqxw::load_string(4000000000u).isEmpty());
    // The server ("serwer", masculine) that runs as a service.
    EXPECT_TRUE(vqxw::load_string(vqxw::IDS_SITE_HOST_RUNNING)
                    .startsWith(QString::fromUtf8(
                        u8"Wykryto uruchomiony serwer VQX działający jako usługa systemowa.\n")));
}

// The client runs on Linux: no text sends its user to Windows programs or settings.
TEST(UiStrings, NoTextSpeaksOfWindowsProgramsOrSettings)
{
    const char *const foreign[] = {".exe", "Windows", "wyjątków zapory"};
    for (const auto &row : vqxw::string_table())
        for (const char *word : foreign)
            EXPECT_FALSE(QString::fromUtf8(row.text).contains(QString::fromUtf8(word)))
                << "string " << row.id << " names " << word;
}

// Each folder's table comes from its own registration, in the layer order the registrations
// ran; the folders that have texts today are all there.
TEST(UiStrings, EveryFolderTableIsRegisteredAndNoneRefused)
{
    EXPECT_TRUE(vqxw::refused_string_tables().empty());
    const std::vector<std::string> ran = vqxw::registered_folders();
    const std::vector<std::string> tables = vqxw::string_table_folders();
    size_t at = 0;
    for (const std::string &folder : tables) {
        while (at < ran.size() && ran[at] != folder)
            ++at;
        EXPECT_LT(at, ran.size()) << folder << ": not a registered folder, or out of layer order";
    }
    for (const char *folder : {"ui", "controls", "site", "device", "alarmcond", "shell"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), folder), tables.end()) << folder;
}

TEST(UiCommands, NoFolderCommandListRefused)
{
    EXPECT_TRUE(vqxw::refused_command_ids().empty());
}

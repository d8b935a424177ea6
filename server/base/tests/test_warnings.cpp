/*
 * Checks the warnings list and the texts made for its entries. A fixture starts a fresh list for
 * each of its tests, and the tests drive it through the C functions, then compare copied entries,
 * the change counter, serialized bytes or finished text. Names of devices and certificates come
 * from file-level vectors through two provider functions defined here, which also note the kind
 * they were asked for. The last test works without the fixture, because its list needs a real
 * configuration read from a temporary file.
 */
#include "base/warnings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "vqx_test.h"

// Detail providers of the device manager and the calibration manager as the text builder sees
// them: the tests hand in lists of names through these.
namespace {
std::vector<std::string> g_devices;
std::vector<std::pair<std::string, unsigned long>> g_certificates;
// Both providers append here, so the order of requests across the two managers can be checked as
// one sequence.
std::vector<int> g_kinds_asked;
} // namespace

// Defined outside the unnamed namespace, as is the certificate provider below, because the text
// builder has to link to it. The manager pointer is ignored and must not be dereferenced: the
// tests pass a made-up address.
void vqxs_device_manager_warning_devices(vqxs::device_manager *, int kind,
                                         void (*add)(void *ctx, const char *name), void *ctx) {
    // Noted before the names are handed out, so a request is recorded even when the list of names
    // is empty.
    g_kinds_asked.push_back(kind);
    for (const std::string &n : g_devices)
        add(ctx, n.c_str());
}

void vqxs_calibration_manager_warning_certificates(vqxs::calibration_manager *, int kind,
                                                   void (*add)(void *ctx, const char *name,
                                                               unsigned long number),
                                                   void *ctx) {
    g_kinds_asked.push_back(kind);
    for (const auto &[name, number] : g_certificates)
        add(ctx, name.c_str(), number);
}

namespace {

// Stand-ins for the managers: only their addresses are handed around.
vqxs::device_manager *const kDevices = reinterpret_cast<vqxs::device_manager *>(0x10);
vqxs::calibration_manager *const kCalibration = reinterpret_cast<vqxs::calibration_manager *>(0x20);

// Tests that need alarm names cannot use this fixture's list, as it is started with a null
// configuration.
class WarningsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_warnings_init(&list_);
        ASSERT_EQ(vqxs_warnings_start(&list_, nullptr, kCalibration, kDevices), 0);
        // The vectors outlive a single test, so names left by an earlier one would otherwise show
        // up in this one's texts.
        g_devices.clear();
        g_certificates.clear();
        g_kinds_asked.clear();
    }
    void TearDown() override {
        EXPECT_EQ(vqxs_warnings_stop(&list_), 0);
        EXPECT_EQ(vqxs_warnings_stop(&list_), 0); // a stopped list is left alone
    }

    // A copy of one entry that can be compared as a whole. The state comes last here, whereas
    // vqxs_warnings_add takes it first, before category, kind, id and sub id.
    struct Row {
        uint32_t seq;
        int16_t cat, kind;
        uint32_t id, sub;
        uint8_t state;
        bool operator==(const Row &) const = default;
    };
    // Walks the list under its lock and copies each entry, so the result stays usable after the
    // unlock and keeps the list's order.
    std::vector<Row> rows() {
        std::vector<Row> r;
        EXPECT_EQ(vqxs_warnings_lock(&list_), 0);
        list_node_t *it;
        for (auto *w = vqxs_warnings_first(&list_, &it); w; w = vqxs_warnings_next(&list_, &it))
            r.push_back({w->sequence, w->category, w->kind, w->id, w->sub_id, w->state});
        EXPECT_EQ(vqxs_warnings_unlock(&list_), 0);
        return r;
    }
    // Builds the record on the stack and never adds it to the list; the result therefore depends
    // on category, kind, buffer size and the provider vectors, not on entries added earlier.
    std::string text(int16_t cat, int16_t kind, size_t size = 2048) {
        vqxs_warning_t w{cat, kind, 0, 0, 3, 0};
        std::vector<char> buf(size);
        EXPECT_EQ(vqxs_warning_get_text(&list_, &w, buf.data(), buf.size()), 0);
        return buf.data();
    }

    vqxs_warnings_t list_;
};

TEST_F(WarningsTest, AddSetsStateOnceAndCountsOnlyChanges) {
    EXPECT_EQ(vqxs_warnings_change_counter(&list_), 0u);
    ASSERT_EQ(vqxs_warnings_add(&list_, 3, 4, 8, 0, 0), 0);
    ASSERT_EQ(vqxs_warnings_add(&list_, 2, 6, 20, 5, 1), 0);
    EXPECT_EQ(vqxs_warnings_change_counter(&list_), 2u);

    ASSERT_EQ(vqxs_warnings_add(&list_, 3, 4, 8, 0, 0), 0); // same identity, same state
    EXPECT_EQ(vqxs_warnings_change_counter(&list_), 2u);
    ASSERT_EQ(vqxs_warnings_add(&list_, 1, 4, 8, 0, 0), 0); // same identity, new state
    EXPECT_EQ(vqxs_warnings_change_counter(&list_), 3u);
    ASSERT_EQ(vqxs_warnings_add(&list_, 2, 6, 20, 5, 2), 0); // another sub id: a new entry
    // The state change from 3 to 1 kept the first entry's sequence number 0 and its place; only
    // the new sub id made a further entry.
    EXPECT_EQ(rows(),
              (std::vector<Row>{{0, 4, 8, 0, 0, 1}, {1, 6, 20, 5, 1, 2}, {2, 6, 20, 5, 2, 2}}));
}

TEST_F(WarningsTest, RemoveMatchesZeroAsAnyAndCountsEachRemoval) {
    // Each case removes from the same six entries, numbered 0 to 5 in the order they are added
    // below. For example 6/20/0/0 takes 3 and 4, 6/20/7/0 takes only 3, and 6/20/7/9 takes none
    // because a nonzero sub id must match exactly.
    struct Case {
        int16_t cat, kind;
        uint32_t id, sub;
        std::vector<uint32_t> left; // sequence numbers
    } cases[] = {
        {4, 0, 0, 0, {3, 4, 5}}, // every device warning
        {6, 20, 0, 0, {0, 1, 2, 5}},       {6, 20, 7, 0, {0, 1, 2, 4, 5}},
        {6, 20, 7, 9, {0, 1, 2, 3, 4, 5}}, {6, 20, 7, 1, {0, 1, 2, 4, 5}},
        {5, 0, 0, 0, {0, 1, 2, 3, 4, 5}}, // nothing of that category
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cat << "/" << c.kind << "/" << c.id << "/" << c.sub);
        // Stopping and starting again empties the list and sets the sequence numbers back to 0,
        // which the expected numbers of each case rely on.
        vqxs_warnings_stop(&list_);
        ASSERT_EQ(vqxs_warnings_start(&list_, nullptr, nullptr, nullptr), 0);
        vqxs_warnings_add(&list_, 3, 4, 8, 0, 0);
        vqxs_warnings_add(&list_, 3, 4, 10, 0, 0);
        vqxs_warnings_add(&list_, 3, 4, 21, 2, 0);
        vqxs_warnings_add(&list_, 2, 6, 20, 7, 1);
        vqxs_warnings_add(&list_, 2, 6, 20, 8, 1);
        vqxs_warnings_add(&list_, 2, 7, 16, 0, 0);
        // Read after the six additions, so that the difference below comes from the removal alone:
        // 4/0/0/0 leaves three entries and must raise the counter by 3.
        uint32_t before = vqxs_warnings_change_counter(&list_);
        ASSERT_EQ(vqxs_warnings_remove(&list_, c.cat, c.kind, c.id, c.sub), 0);
        std::vector<uint32_t> left;
        for (const Row &r : rows())
            left.push_back(r.seq);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(vqxs_warnings_change_counter(&list_), before + (6 - c.left.size()));
    }
    // Sequence numbers go on after removals.
    vqxs_warnings_add(&list_, 2, 3, 0, 0, 0);
    EXPECT_EQ(rows().back().seq, 6u);
}

TEST_F(WarningsTest, SerializeSendsEntriesOnlyWhenTheClientCounterDiffers) {
    vqxs_warnings_add(&list_, 3, 4, 8, 0, 0);
    vqxs_warnings_add(&list_, 2, 6, -2, 0x01020304, 0xA0B0C0D0);
    pbuf_t pb;
    pbuf_init(&pb);

    // Two additions made the counter 2. A client that already has 2 gets just those four bytes,
    // without even an entry count.
    ASSERT_EQ(vqxs_warnings_serialize(&list_, &pb, 2), 0);
    EXPECT_EQ(pb.length, 4u);
    EXPECT_EQ(std::vector<uint8_t>(pb.data, pb.data + pb.length),
              (std::vector<uint8_t>{2, 0, 0, 0}));

    // Back to length 0, so the second reply is compared from its first byte.
    pbuf_reset(&pb, 0);
    ASSERT_EQ(vqxs_warnings_serialize(&list_, &pb, 0), 0);
    // Numbers are little-endian. An entry takes 17 bytes: sequence 4, category 2, kind 2, id 4,
    // sub id 4, state 1; the whole reply is 4 + 4 + 2 * 17 = 42. Kind -2 appears as FE FF.
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0, // change counter
        2, 0, 0, 0, // entries
        0, 0, 0, 0, 4, 0, 8,    0,    0,    0,    0,    0,    0,    0,    0,    0,    3,
        1, 0, 0, 0, 6, 0, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0, 2,
    };
    EXPECT_EQ(std::vector<uint8_t>(pb.data, pb.data + pb.length), expected);
    pbuf_free(&pb);
}

TEST_F(WarningsTest, SerializeThrowsAWriteFailureAndReleasesTheLock) {
    vqxs_warnings_add(&list_, 3, 4, 8, 0, 0);
    EXPECT_THROW(vqxs_warnings_serialize(&list_, nullptr, 0), std::system_error);
    // A count left above 0 would mean the exception had skipped the unlock.
    EXPECT_EQ(list_.mutex.count, 0u);
}

TEST_F(WarningsTest, NotStartedListRefusesChanges) {
    // Initialized but never started: changes are refused, while stopping still succeeds.
    vqxs_warnings_t idle;
    vqxs_warnings_init(&idle);
    EXPECT_EQ(vqxs_warnings_add(&idle, 3, 4, 8, 0, 0), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_warnings_remove(&idle, 4, 0, 0, 0), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_warnings_stop(&idle), 0);
}

TEST_F(WarningsTest, BaseTextsByCategoryAndKind) {
    // Kind 99 has no text of its own and shows the fallback of its category; categories 1 and 9
    // show the general server text.
    struct Case {
        int16_t cat, kind;
        const char *start;
    } cases[] = {
        {2, 6, "Błąd konfiguracji alarmów.\nNależy sprawdzić"},
        {2, 7, "Brak konfiguracji alarmów rejestracji."},
        {2, 11, "Brak konfiguracji alarmu globalnego."},
        {2, 17, "Brak konfiguracji alarmów dla urządzeń."},
        {2, 99, "Błąd konfiguracji alarmów\nNależy"},
        {3, 0, "Sprawdź komunikaty błędów."},
        {4, 14, "Nie dodano obsługi żadnego urządzenia."},
        {4, 10, "Błąd firmware w jednym z urządzeń.\n"},
        {4, 99, "Błąd urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia działają prawidłowo."},
        {5, 13, "Brak informacji o świadectwie wzorcowania"},
        {5, 1, "Błąd w świadectwach wzorcowania."},
        {6, 22, "Zaplanowana operacja na serwerze trwa zbyt długo."},
        {7, 15, "Brak konfiguracji konta zwykłego użytkownika (nie administratora).\n"},
        {7, 16, "W pliku log włączono rejestrowanie"},
        {7, 1, "Błąd konfiguracji serwera VQX."},
        {1, 0, "Wykryto błąd w działaniu serwera VQX."},
        {9, 3, "Wykryto błąd w działaniu serwera VQX."},
    };
    for (const Case &c : cases) {
        std::string t = text(c.cat, c.kind);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(t.rfind(c.start, 0), 0u) << c.cat << "/" << c.kind << ": " << t;
        EXPECT_EQ(t.back(), '.');
    }
    // The position found must equal the text's length minus the phrase's length, which holds only
    // if the phrase closes the text.
    EXPECT_EQ(text(4, 10).find("jest także dostępny na " VQXS_WARNING_FIRMWARE_SITE "."),
              text(4, 10).size() -
                  strlen("jest także dostępny na " VQXS_WARNING_FIRMWARE_SITE "."));
}

TEST_F(WarningsTest, DetailLinesNameDevicesAndCertificates) {
    g_devices = {"Stacja 1", "Łódź"};
    EXPECT_EQ(text(4, 8), "Brak komunikacji z urządzeniami.\nUrządzenie(a): Stacja 1, Łódź.");
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so a signed conversion
    // would print a wrong number.
    g_certificates = {{"Termometr", 12}, {"Higrometr", 4000000000ul}};
    EXPECT_EQ(text(5, 12).substr(text(5, 12).rfind('\n') + 1),
              "Świadectwa(o): Termometr nr: 12, Higrometr nr: 4000000000.");
    // Kind 12 is there twice because the certificate text is built twice in the expectation above.
    EXPECT_EQ(g_kinds_asked, (std::vector<int>{8, 12, 12}));

    // No device concerned: no detail line.
    g_devices.clear();
    EXPECT_EQ(text(4, 20), "Jedno z urządzeń jest nieprawidłowo skonfigurowane.\nNależy "
                           "sprawdzić konfigurację urządzenia.");
    // Kinds without details do not ask.
    g_kinds_asked.clear();
    text(4, 14);
    EXPECT_TRUE(g_kinds_asked.empty());
}

TEST_F(WarningsTest, ADetailCutRightAfterACommaEndsWithAFullStop) {
    // "Urządzenie(a): " takes 16 bytes; a first name of `first` bytes, then names of 9 bytes
    // joined by ", " (11 bytes each). With 7 the comma after the 22nd name is byte 255.
    struct Case {
        size_t first;
        const char *end;
        // The detail is cut at 255 bytes before it is closed. First name 7: the 22nd name ends at
        // 16 + 7 + 21 * 11 = 254, and the comma at 255 turns into the full stop. First name 6:
        // comma and space fill 254 and 255, so the stop is appended as byte 256. First name 8: the
        // name itself ends at 255 and the stop follows.
        size_t size;
    } cases[] = {{7, "Urzadz_30.", 255}, {6, "Urzadz_30, .", 256}, {8, "Urzadz_30.", 256}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        g_devices.assign(1, std::string(c.first, 'P'));
        // Numbers 10 to 49 keep every name at 9 bytes, and 40 of them run well past the cut.
        for (int i = 0; i < 40; i++)
            g_devices.push_back("Urzadz_" + std::to_string(10 + i));
        std::string t = text(4, 21);
        std::string detail = t.substr(t.rfind('\n') + 1);
        EXPECT_EQ(detail.size(), c.size);
        EXPECT_EQ(detail.substr(detail.size() - strlen(c.end)), c.end);
    }
}

TEST_F(WarningsTest, TextIsCutToTheBufferAtACharacterBoundary) {
    std::string full = text(4, 14);
    // "Nie dodano obsługi" has a two-byte 'ł' at bytes 14 and 15.
    EXPECT_EQ(text(4, 14, 16), full.substr(0, 14));
    // One byte is needed for the NUL. Size 16 leaves 15, which would split the 'ł', so the text
    // stops at 14; size 17 leaves 16 and the letter fits whole.
    EXPECT_EQ(text(4, 14, 17), full.substr(0, 16));
    vqxs_warning_t w{4, 14, 0, 0, 3, 0};
    EXPECT_EQ(vqxs_warning_get_text(&list_, &w, nullptr, 10), SYS_ERROR_INVALID_PARAMETER);
}

TEST(WarningsAlarms, InvalidAlarmActionsAreNamedFromTheConfiguration) {
    vqx_test::temp_dir tmp("vqxs_warnings_");
    // Action 3 is valid and stays out of the text. Action 7 has no keys at all and counts as
    // invalid; it and action 9, whose name is 129 bytes long, are shown as "Alarm" plus their
    // number.
    std::ofstream((tmp.path() / "vqxs.cfg").string())
        << "/version\nrevision 8\n/alarm/action/3\nvalid 1\nalarm_name ok\n"
           "/alarm/action/5\nvalid 0\nalarm_name \"Próg temperatury\"\n/alarm/action/7\n"
           "/alarm/action/9\nvalid 0\nalarm_name "
        << std::string(129, 'n') << "\n";
    // Kept in named strings, as is the directory, because the path array holds only pointers into
    // them.
    std::string cfg_path = (tmp.path() / "vqxs.cfg").string();
    std::string dir = tmp.path().string();
    const char *paths[VQXS_PATH_COUNT] = {cfg_path.c_str()};
    for (int i = 1; i < VQXS_PATH_COUNT; i++)
        paths[i] = dir.c_str();
    vqxs::config cfg(vqxs_config_create_t{paths, nullptr, nullptr, nullptr});

    vqxs_warnings_t list;
    vqxs_warnings_init(&list);
    ASSERT_EQ(vqxs_warnings_start(&list, &cfg, nullptr, nullptr), 0);
    vqxs_warning_t w{2, 6, 0, 0, 3, 0};
    char buf[1024];
    // The text is requested with the list's lock held by this same thread, so building it must
    // work in that state.
    ASSERT_EQ(vqxs_warnings_lock(&list), 0);
    ASSERT_EQ(vqxs_warning_get_text(&list, &w, buf, sizeof buf), 0);
    ASSERT_EQ(vqxs_warnings_unlock(&list), 0);
    std::string t = buf;
    EXPECT_EQ(t.substr(t.find('\n', t.find("poprawnie.")) + 1),
              "Alarm(y): Próg temperatury, Alarm7, Alarm9.");
    // Reading the alarm names must leave the configuration's own lock released.
    EXPECT_EQ(cfg.mutex.count, 0u);
    vqxs_warnings_stop(&list);
}

} // namespace

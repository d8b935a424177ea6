// The file commands over the client protocol: reading (20) and writing (71) file chunks,
// deleting files (72), saving and deleting user screens (69, 70), the diagnostic archive
// (40), the database copy (41) and the data directory test (50), with their rights, their
// refusals of names that would leave their folder, and the configuration backup.
#include "core/commands/cmd_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/call_data.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "base/config.h"
#include "core/server.h"
#include "base/status.h"
#include "core/users.h"
#include "devices/db_files.h"
#include "engine_home.h"
#include "config_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// SetUp stores this value as email/password and the diagnostic archive test searches the unpacked
// vqxs.cfg for it. Both sides must use the same text, or the check that it is hidden would pass
// for nothing.
constexpr const char *files_secret = "tajne-haslo-smtp";

// Runs one of the protocol's record encoders into a temporary buffer. The bytes are copied out
// with their length, so embedded NULs survive, and the copy must come before pbuf_free. A failed
// encode is reported but does not stop the test.
template <class R> std::string files_encode(int (*fn)(pbuf_t *, int, R *, uint32_t *), R *rec) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(call_data_encode(&pb, fn, rec), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

// Request of command 72. The record starts zeroed, and snprintf cuts a name that is too long for
// its field and still terminates it.
std::string files_name_request(const char *name, uint8_t kind) {
    call_data_string_u8_t rec{};
    snprintf(rec.string, sizeof rec.string, "%s", name);
    rec.u8 = kind;
    return files_encode(call_data_string_u8, &rec);
}

// Request of command 20. Chunks count from 0, so chunk n starts at byte n * VQXS_FILE_CHUNK_SIZE
// of the file.
std::string files_read_request(const char *name, uint8_t kind, uint16_t chunk) {
    call_data_string_u8_u16_t rec{};
    snprintf(rec.string, sizeof rec.string, "%s", name);
    rec.u8 = kind;
    rec.u16 = chunk;
    return files_encode(call_data_string_u8_u16, &rec);
}

std::string files_write_request(const char *name, uint8_t kind, uint16_t chunk,
                                const std::string &bytes) {
    call_data_string_u8_u16_blob_t rec{};
    snprintf(rec.string, sizeof rec.string, "%s", name);
    rec.u8 = kind;
    rec.u16 = chunk;
    // The record borrows the caller's bytes instead of copying them. That holds because they are
    // encoded before this function returns. The cast is there because the field is not const, and
    // nothing here writes through it.
    rec.blob = const_cast<char *>(bytes.data());
    rec.blob_size = static_cast<uint32_t>(bytes.size());
    return files_encode(call_data_string_u8_u16_blob, &rec);
}

std::string files_copy_request(const char *name) {
    call_data_string_t rec{};
    snprintf(rec.string, sizeof rec.string, "%s", name);
    return files_encode(call_data_string, &rec);
}

// Request of command 69: a screen name, the ids of its users and the screen's own configuration
// tree. The single item text put in here is what SaveAndDeleteUserScreens later looks for in the
// saved screen.cfg.
std::string files_screen_request(const char *name, const std::vector<std::string> &ids) {
    cfg_node_t tree;
    cfg_init(&tree);
    EXPECT_EQ(cfg_set_string_at(&tree, "item/1", "text", "Temperatura hali"), 0);
    call_data_site_config_t rec;
    call_data_site_config_init(&rec);
    snprintf(rec.name, sizeof rec.name, "%s", name);
    for (const std::string &id : ids)
        list_append(&rec.ids, strdup(id.c_str()));
    // The record points at the local tree, so the tree has to stay alive through the encoding. It
    // is destroyed separately, after the record.
    rec.config = &tree;
    std::string out = files_encode(call_data_site_config, &rec);
    call_data_site_config_destroy(&rec);
    cfg_destroy(&tree);
    return out;
}

// Request of command 70. It is a bare string put straight into the buffer, not a record that goes
// through files_encode.
std::string files_string_request(const char *name) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(pbuf_put_string(&pb, name), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

// Reads a little-endian number by starting at the highest byte, at + 3, and shifting down to at.
// The bytes 60 E3 16 00 give 0x0016E360, which is 1500000. The cast to uint8_t keeps a byte above
// 0x7F from being sign-extended. The string must hold four bytes from at.
uint32_t files_le32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Repeatable bytes for telling chunks apart: with seed 7 they begin 7, 38, 69. The pattern repeats
// after 256 bytes, and a chunk of 1000000 bytes is not a multiple of that. Chunk 1 therefore
// starts with 199 and not 7, so an answer with the wrong chunk fails the comparison.
std::string files_pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return s;
}

// Replaces whatever the file held. The stream is flushed and closed on return, so a request sent
// afterwards sees the whole content.
void files_write(const fs::path &p, const std::string &bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a program without a shell; its exit code and standard output.
int files_run(const std::vector<std::string> &args, std::string *out) {
    // Each argument goes into single quotes, so the shell that popen starts passes spaces and
    // wildcards through unchanged. Arguments must not contain a single quote themselves. {"unzip",
    // "-tq"} becomes 'unzip' '-tq' followed by the redirection.
    std::string line;
    for (const std::string &a : args)
        line += "'" + a + "' ";
    FILE *p = popen((line + "2>/dev/null").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    // The output is read to its end even when the caller does not want it, so the program can
    // finish writing before pclose waits for it.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (out != nullptr) out->append(buf, n);
    // pclose returns a wait status, not an exit code. A program ended by a signal gives -1, the
    // same as a failed popen, while a program the shell cannot find gives the shell's 127.
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// An engine in service mode with a reading user "ola", an operating user "jan" and an
// administrator "adm", and a secret in its configuration.
class FilesCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        // The section numbers double as the user ids that the screen requests send, so "1" is ola,
        // "2" is jan and "3" is adm.
        const char *values[][3] = {
            {"user/1", "login", "ola"},          {"user/1", "rights", "r"},
            {"user/2", "login", "jan"},          {"user/2", "rights", "w"},
            {"user/3", "login", "adm"},          {"user/3", "rights", "a"},
            {"email", "password", files_secret},
        };
        engine_test::write_config(home_, values, {"user/1", "user/2", "user/3"});
        ports_ = engine_test::open_service(srv_, home_);
        // The method as() takes ports_[0], so an engine that did not open has to stop the test
        // here. A fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(ports_.empty());
        // The settings are read under the lock and copied into path members, so the tests can use
        // the folders later without holding it.
        const vqxs_config_settings_t *s = vqxs_config_lock_paths(srv_.cfg());
        archive_ = s->dir_archive;
        camera_ = s->dir_camera;
        // Screens lie one level below the configured directory, in the folder "1". The
        // configuration backup copies the tree from the configured directory, so there the "1"
        // appears in the path.
        screens_ = fs::path(s->dir_user_screens) / "1";
        backup_ = s->dir_backup;
        vqxs_config_unlock_paths(srv_.cfg());
        // The camera folder is not made here, and the test that reads from it creates it itself.
        // The backup folder may be missing too, which backup_folders() counts as 0.
        fs::create_directories(archive_);
        fs::create_directories(screens_);
        // Lies beside the folders the commands serve and is the target of the links that lead out
        // of them.
        outside_ = home_.root() / "outside";
        fs::create_directories(outside_);
    }
    void TearDown() override {
        // The connection goes before the engine it talks to.
        client_.reset();
        srv_.close(nullptr);
    }
    // A connection logged in as user.
    void as(const char *user) { client_ = engine_test::logged_in(ports_[0], user); }
    // Sends one request and returns the result code from the reply's header. A failed exchange is
    // reported separately by the EXPECT, so a code such as VQXS_E_ACCESS_DENIED counts as a
    // successful exchange. The caller's out is replaced on each call, also when the command was
    // refused.
    int call(uint32_t command, const std::string &data, std::string *out = nullptr,
             std::vector<uint8_t> *progress = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, 0, data, &rep,
                                   [&](const vqx_test::packet &p) {
                                       // Packets that arrive before the reply are collected only
                                       // if they carry the progress event and exactly one byte.
                                       // Values are appended, so a caller that reuses the vector
                                       // has to clear it first.
                                       if (progress != nullptr && p.data.size() == 1 &&
                                           p.header.parameter == VQXS_EVENT_PROGRESS)
                                           progress->push_back(static_cast<uint8_t>(p.data[0]));
                                   }),
                  0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    std::string config_value(const char *path, const char *key) {
        cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
        const char *v = cfg_get_value_at(tree, path, key);
        std::string out = v != nullptr ? v : "<none>";
        vqxs_config_unlock(srv_.cfg());
        return out;
    }
    // The sections below "collective_screen" as "name:id,id;", sorted by name.
    std::string screens_in_config() {
        // The text is built while the configuration is locked, and the names and ids are copied
        // into strings before the unlock. A screen saved for users 2 and 1 reads "Hala:1,2;".
        std::vector<std::string> entries;
        cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
        cfg_iter_t it;
        cfg_children_begin(tree, "collective_screen", &it);
        while (void *item = cfg_iter_next_item(&it)) {
            auto *screen = static_cast<cfg_node_t *>(item);
            std::string out = cfg_get_string(tree, screen, "name", "?");
            out += ":";
            std::vector<std::string> ids;
            cfg_iter_t u;
            cfg_node_t *users = cfg_find_node(tree, screen, "user");
            // A screen without a user section still gets an entry, with nothing after the colon,
            // as in "Magazyn:;".
            if (users != nullptr) {
                cfg_node_children_begin(tree, users, &u);
                while (void *ui = cfg_iter_next_item(&u))
                    ids.push_back(cfg_get_string(tree, static_cast<cfg_node_t *>(ui), "id", "?"));
            }
            // Sorting makes the result independent of the order in the tree. Duplicates are kept,
            // so an id stored twice would show up in a comparison.
            std::sort(ids.begin(), ids.end());
            for (size_t i = 0; i < ids.size(); ++i)
                out += (i ? "," : "") + ids[i];
            entries.push_back(out + ";");
        }
        vqxs_config_unlock(srv_.cfg());
        std::sort(entries.begin(), entries.end());
        std::string all;
        for (const std::string &e : entries)
            all += e;
        return all;
    }
    size_t backup_folders() {
        size_t n = 0;
        // With an error code the iterator does not throw on a missing directory but starts at its
        // end, so the count is 0.
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(backup_, ec))
            n += e.path().filename().string().rfind("backup_", 0) == 0 ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the client goes before the engine and the engine
    // before its home folder, even if TearDown did not reset them.
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    fs::path archive_, camera_, screens_, backup_, outside_;
};

TEST_F(FilesCommands, RightsOfEachCommand) {
    // Needed by ola's read in the first row. Its content also shows at the end whether her refused
    // write and delete changed anything.
    files_write(screens_ / "a.png", "x");
    struct row {
        const char *user;
        uint32_t command;
        std::string request;
        bool denied;
    };
    // The order of the rows matters: jan first writes b.png and then deletes that same file. The
    // database copy is refused even to the operating user, so it needs more than the right to
    // write.
    const row rows[] = {
        {"ola", 20, files_read_request("a.png", 2, 0), false},
        {"ola", 50, "", false},
        {"ola", 41, files_copy_request("k.fdb"), true},
        {"ola", 69, files_screen_request("Hala", {"1"}), true},
        {"ola", 70, files_string_request("Hala"), true},
        {"ola", 71, files_write_request("a.png", 2, 0, "y"), true},
        {"ola", 72, files_name_request("a.png", 2), true},
        {"jan", 41, files_copy_request("k.fdb"), true},
        {"jan", 71, files_write_request("b.png", 2, 0, "y"), false},
        {"jan", 72, files_name_request("b.png", 2), false},
    };
    // Rows of one user follow each other: one login each.
    std::string user;
    for (const row &r : rows) {
        // The variable starts empty, so the first row logs in as well.
        if (user != r.user) as(r.user);
        user = r.user;
        int rc = call(r.command, r.request);
        if (r.denied)
            EXPECT_EQ(rc, VQXS_E_ACCESS_DENIED) << r.user << " " << r.command;
        else
            EXPECT_EQ(rc, 0) << r.user << " " << r.command;
    }
    // A refusal must come before any effect: the file still holds "x" and not the "y" of the
    // refused write, and no database copy was begun.
    EXPECT_EQ(vqx_test::read_file(screens_ / "a.png"), "x");
    EXPECT_FALSE(fs::exists(archive_ / "k.fdb"));
}

TEST_F(FilesCommands, ReadFileInChunksFromEachFolder) {
    // One full chunk and a remainder: 1500000 bytes are 1000000 in chunk 0 and 500000 in chunk 1,
    // so chunk 2 lies past the end.
    const std::string big = files_pattern(1500000, 7);
    files_write(archive_ / "archiwum.fdb", big);
    fs::create_directories(camera_);
    files_write(camera_ / "obraz.jpg", "JPEG");
    files_write(screens_ / "tlo.png", "PNG");
    as("ola");
    std::string out;
    ASSERT_EQ(call(20, files_read_request("archiwum.fdb", 0, 0), &out), 0);
    ASSERT_EQ(out.size(), 4u + VQXS_FILE_CHUNK_SIZE);
    // The four bytes in front of the data give the size of the whole file, not of this chunk. Both
    // chunks therefore announce 1500000, and a client can tell from the first how many to ask for.
    EXPECT_EQ(files_le32(out, 0), 1500000u);
    EXPECT_TRUE(out.compare(4, std::string::npos, big, 0, VQXS_FILE_CHUNK_SIZE) == 0);
    ASSERT_EQ(call(20, files_read_request("archiwum.fdb", 0, 1), &out), 0);
    ASSERT_EQ(out.size(), 4u + 500000u);
    EXPECT_EQ(files_le32(out, 0), 1500000u);
    EXPECT_TRUE(out.compare(4, std::string::npos, big, VQXS_FILE_CHUNK_SIZE) == 0);
    // Past the end of the file.
    EXPECT_EQ(call(20, files_read_request("archiwum.fdb", 0, 2), &out), VQXS_E_SYSTEM);
    EXPECT_TRUE(out.empty());

    struct row {
        const char *name;
        uint8_t kind;
        int rc;
        const char *content;
    };
    // Kind 0 is the archive, 1 the camera folder, and 2 and 3 both lead to the screens. An unknown
    // kind and a missing file are told apart by their codes.
    const row rows[] = {
        {"obraz.jpg", 1, 0, "JPEG"},
        {"tlo.png", 2, 0, "PNG"},
        {"tlo.png", 3, 0, "PNG"},
        {"tlo.png", 4, VQXS_E_INTERNAL, nullptr},
        {"brak.png", 2, VQXS_E_SYSTEM, nullptr},
    };
    for (const row &r : rows) {
        EXPECT_EQ(call(20, files_read_request(r.name, r.kind, 0), &out), r.rc) << r.name;
        if (r.content != nullptr) {
            ASSERT_EQ(out.size(), 4 + strlen(r.content));
            EXPECT_EQ(out.substr(4), r.content);
        }
    }
    // A request whose total does not match.
    std::string bad = files_read_request("tlo.png", 2, 0);
    // The encoded record begins with its total, so raising the first byte by one makes it disagree
    // with the bytes sent.
    bad[0] = static_cast<char>(bad[0] + 1);
    EXPECT_EQ(call(20, bad), SYS_E_INTERNAL);
}

TEST_F(FilesCommands, WriteFileChunksFollowTheFile) {
    as("jan");
    // Exactly one full chunk, so that chunk 1 begins where the file ends.
    const std::string first = files_pattern(VQXS_FILE_CHUNK_SIZE, 3);
    const fs::path file = screens_ / "tlo.png";
    ASSERT_EQ(call(71, files_write_request("tlo.png", 2, 0, first)), 0);
    EXPECT_EQ(fs::file_size(file), VQXS_FILE_CHUNK_SIZE);
    // Chunk 2 would leave a gap.
    EXPECT_EQ(call(71, files_write_request("tlo.png", 2, 2, "za daleko")), SYS_E_INTERNAL);
    EXPECT_EQ(fs::file_size(file), VQXS_FILE_CHUNK_SIZE);
    // A later chunk is accepted when the file ends exactly where the chunk starts. Chunk 1 needs
    // 1000000 bytes and finds them. Afterwards the file has 1000006, so neither chunk 1 nor chunk
    // 2 fits.
    ASSERT_EQ(call(71, files_write_request("tlo.png", 2, 1, "koniec")), 0);
    EXPECT_EQ(fs::file_size(file), VQXS_FILE_CHUNK_SIZE + 6);
    // Repeating chunk 1 does not match the size any more.
    EXPECT_EQ(call(71, files_write_request("tlo.png", 2, 1, "koniec")), SYS_E_INTERNAL);
    std::string out;
    ASSERT_EQ(call(20, files_read_request("tlo.png", 2, 1), &out), 0);
    EXPECT_EQ(out.substr(4), "koniec");
    // Chunk 0 starts anew.
    ASSERT_EQ(call(71, files_write_request("tlo.png", 2, 0, "nowy")), 0);
    // Chunk 0 cuts the old file off: of the 1000006 bytes only the four new ones remain.
    EXPECT_EQ(vqx_test::read_file(file), "nowy");
    // Other folder kinds are not written.
    EXPECT_EQ(call(71, files_write_request("tlo.png", 0, 0, "x")), VQXS_E_INTERNAL);
    EXPECT_FALSE(fs::exists(archive_ / "tlo.png"));
    // A block larger than a chunk does not fit the record.
    EXPECT_EQ(
        call(71, files_write_request("duzy.png", 2, 0, std::string(VQXS_FILE_CHUNK_SIZE + 1, 'x'))),
        SYS_E_INTERNAL);
    EXPECT_FALSE(fs::exists(screens_ / "duzy.png"));

    // Delete, and delete again.
    EXPECT_EQ(call(72, files_name_request("tlo.png", 0)), VQXS_E_INTERNAL);
    // The same name with the archive kind was refused just before, so deleting works on the screen
    // folder.
    EXPECT_EQ(call(72, files_name_request("tlo.png", 2)), 0);
    EXPECT_FALSE(fs::exists(file));
    // Deleting a missing file is an error here, unlike command 70, which answers 0 for a screen
    // that does not exist.
    EXPECT_EQ(call(72, files_name_request("tlo.png", 2)), SYS_ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesCommands, NamesThatLeaveTheirFolderAreRefused) {
    // Links inside the folders that lead out of them.
    files_write(outside_ / "cel.txt", "poza");
    fs::create_symlink(outside_ / "cel.txt", screens_ / "link.txt");
    fs::create_symlink(outside_, screens_ / "link_dir");
    fs::create_symlink(outside_ / "cel.txt", archive_ / "link.fdb");
    // The list covers parent steps, both separators, an absolute path, a leading dot, control
    // characters and the empty name. "a..b" shows that two dots are refused even inside an
    // otherwise plain name.
    const std::vector<std::string> names = {
        "../cel.txt", "..",   "a/b", "/etc/passwd", "a\\b", "..\\cel.txt", ".ukryty",
        "x\x01y",     "x\ny", "",    "a..b"};
    // An administrator is used so that each refusal comes from the name and not from missing
    // rights.
    as("adm");
    for (const std::string &n : names) {
        const char *name = n.c_str();
        SCOPED_TRACE(testing::Message() << "name \"" << n << "\"");
        // "a/b" and "a\\b" name file b of screen a in the screen folder (FilesCommands.
        // ScreenFolderFilesLieInTheirScreensFolder).
        const bool screen_file = n == "a/b" || n == "a\\b";
        if (!screen_file) {
            EXPECT_EQ(call(20, files_read_request(name, 2, 0)), VQXS_E_INTERNAL);
            EXPECT_EQ(call(71, files_write_request(name, 2, 0, "zly")), VQXS_E_INTERNAL);
            EXPECT_EQ(call(72, files_name_request(name, 2)), VQXS_E_INTERNAL);
        }
        // Splitting a name into screen and file applies to the screen folder alone. In the archive
        // folder "a/b" and "a\b" are refused like the rest, and so they are as a screen name or a
        // copy's name.
        EXPECT_EQ(call(20, files_read_request(name, 0, 0)), VQXS_E_INTERNAL);
        EXPECT_EQ(call(69, files_screen_request(name, {"1"})), VQXS_E_INTERNAL);
        EXPECT_EQ(call(70, files_string_request(name)), VQXS_E_INTERNAL);
        EXPECT_EQ(call(41, files_copy_request(name)), VQXS_E_INTERNAL);
    }
    // Plain names of links that lead out of their folder.
    for (const char *name : {"link.txt", "link_dir"}) {
        SCOPED_TRACE(name);
        // These names contain nothing forbidden, so checking the text is not enough: the refusal
        // has to come from where the link leads.
        EXPECT_EQ(call(20, files_read_request(name, 2, 0)), VQXS_E_INTERNAL);
        EXPECT_EQ(call(71, files_write_request(name, 2, 0, "zly")), VQXS_E_INTERNAL);
        EXPECT_EQ(call(72, files_name_request(name, 2)), VQXS_E_INTERNAL);
        EXPECT_EQ(call(69, files_screen_request(name, {"1"})), VQXS_E_INTERNAL);
        EXPECT_EQ(call(70, files_string_request(name)), VQXS_E_INTERNAL);
    }
    EXPECT_EQ(call(20, files_read_request("link.fdb", 0, 0)), VQXS_E_INTERNAL);
    // The copy writes its target, so following this link would overwrite the file outside.
    EXPECT_EQ(call(41, files_copy_request("link.fdb")), VQXS_E_INTERNAL);
    // Nothing outside was read, written or deleted, and no screen was recorded.
    EXPECT_EQ(vqx_test::read_file(outside_ / "cel.txt"), "poza");
    EXPECT_TRUE(fs::is_directory(outside_));
    // Comparing cel.txt alone would miss a new file created through link_dir, hence the count: the
    // one file written above must stay the only one.
    size_t outside_files = 0;
    for (const auto &e : fs::directory_iterator(outside_))
        outside_files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(outside_files, 1u);
    EXPECT_EQ(screens_in_config(), "");
}

TEST_F(FilesCommands, ScreenFolderFilesLieInTheirScreensFolder) {
    // The right to operate is enough for files inside a screen's folder.
    as("jan");
    fs::create_symlink(outside_, screens_ / "link_dir");
    // Written into the screen's folder (made), read with both screen kinds, deleted.
    for (const char *name : {"Hala\\tlo.png", "Hala/tlo.png"}) {
        SCOPED_TRACE(name);
        // The first pass has to make the folder Hala and the second finds it there, so both cases
        // are covered. Both separators must lead to the same file on disk.
        ASSERT_EQ(call(71, files_write_request(name, 2, 0, "PNG")), 0);
        EXPECT_EQ(vqx_test::read_file(screens_ / "Hala" / "tlo.png"), "PNG");
        std::string out;
        for (uint8_t kind : {uint8_t{2}, uint8_t{3}}) {
            ASSERT_EQ(call(20, files_read_request(name, kind, 0), &out), 0);
            EXPECT_EQ(out.substr(4), "PNG");
        }
        EXPECT_EQ(call(72, files_name_request(name, 2)), 0);
        EXPECT_FALSE(fs::exists(screens_ / "Hala" / "tlo.png"));
    }
    // Three components, a component that is not plain, a screen folder that is a link out.
    for (const char *name : {"a\\b\\c", "a/b/c", "a\\..", "..\\b", "a\\.x", "\\b", "a\\",
                             "link_dir\\cel.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(71, files_write_request(name, 2, 0, "zly")), VQXS_E_INTERNAL);
        EXPECT_EQ(call(20, files_read_request(name, 2, 0)), VQXS_E_INTERNAL);
        EXPECT_EQ(call(72, files_name_request(name, 2)), VQXS_E_INTERNAL);
    }
    // This test never creates cel.txt, so its mere existence would mean that a write had gone
    // through link_dir.
    EXPECT_FALSE(fs::exists(outside_ / "cel.txt"));
    // A refused name must not leave a half-made folder behind: "a" is the first component of
    // several names above.
    EXPECT_FALSE(fs::exists(screens_ / "a"));
}

TEST_F(FilesCommands, SaveAndDeleteUserScreens) {
    as("jan");
    // Taken as a starting value, since only the increase by the save matters.
    const size_t backups = backup_folders();
    ASSERT_EQ(call(69, files_screen_request("Hala", {"1", "2"})), 0);
    EXPECT_EQ(backup_folders(), backups + 1);
    const fs::path folder = screens_ / "Hala";
    cfg_node_t screen;
    cfg_init(&screen);
    ASSERT_EQ(cfg_load(&screen, (folder / "screen.cfg").c_str()), 0);
    EXPECT_STREQ(cfg_get_value_at(&screen, "item/1", "text"), "Temperatura hali");
    // The request carries no options section, so this number was added by the server when saving.
    const char *version = cfg_get_value_at(&screen, "options", "version");
    ASSERT_NE(version, nullptr);
    EXPECT_GT(std::stoul(version), 0u);
    cfg_destroy(&screen);
    EXPECT_EQ(screens_in_config(), "Hala:1,2;");

    // Saved again with other users: one entry, only the users sent.
    ASSERT_EQ(call(69, files_screen_request("Hala", {"2", "3", "3"})), 0);
    // A screen sent without users is still recorded.
    ASSERT_EQ(call(69, files_screen_request("Magazyn", {})), 0);
    EXPECT_EQ(screens_in_config(), "Hala:2,3;Magazyn:;");
    // The configuration on disk has it too.
    cfg_node_t disk;
    cfg_init(&disk);
    ASSERT_EQ(cfg_load(&disk, home_.path(VQXS_PATH_CONFIG).c_str()), 0);
    cfg_iter_t it;
    EXPECT_TRUE(cfg_children_begin(&disk, "collective_screen", &it));
    cfg_destroy(&disk);

    // Added only after the saves, so no earlier backup can contain it. If a backup holds tlo.png
    // further down, it was made by the delete, before the folder was removed.
    files_write(folder / "tlo.png", "PNG");
    ASSERT_EQ(call(70, files_string_request("Hala")), 0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(screens_in_config(), "Magazyn:;");
    // The backup before the delete kept the screen.
    bool kept = false;
    for (const auto &e : fs::recursive_directory_iterator(backup_))
        kept = kept || (e.path().filename() == "tlo.png");
    EXPECT_TRUE(kept);

    // A folder whose screen is not configured is still deleted; a missing one is no error.
    fs::create_directories(screens_ / "Sierota");
    files_write(screens_ / "Sierota" / "screen.cfg", "");
    EXPECT_EQ(call(70, files_string_request("Sierota")), 0);
    EXPECT_FALSE(fs::exists(screens_ / "Sierota"));
    EXPECT_EQ(call(70, files_string_request("Nieznany")), 0);
    EXPECT_EQ(screens_in_config(), "Magazyn:;");
}

TEST_F(FilesCommands, DiagnosticArchiveHidesSecretsFromNonAdministrators) {
    const fs::path zip = home_.root() / "diag.zip";
    struct row {
        const char *user;
        bool secret_shown;
    };
    // The same steps run for both users and the zip file is overwritten in between, so the
    // expected difference lies in the rights alone.
    for (const row r : {row{"ola", false}, row{"adm", true}}) {
        SCOPED_TRACE(r.user);
        as(r.user);
        std::string out;
        ASSERT_EQ(call(40, "", &out), 0);
        // A zip archive without entries consists of a 22-byte end record, so anything longer holds
        // more than that.
        ASSERT_GT(out.size(), 22u);
        EXPECT_EQ(out.substr(0, 2), "PK");
        files_write(zip, out);
        // The -t option unpacks each entry in memory and compares its checksum, so the exit code 0
        // covers the whole archive.
        EXPECT_EQ(files_run({"unzip", "-tq", zip.string()}, nullptr), 0);
        std::string list;
        ASSERT_EQ(files_run({"unzip", "-Z1", zip.string()}, &list), 0);
        EXPECT_NE(list.find("vqxs.cfg"), std::string::npos) << list;
        EXPECT_NE(list.find("vqxs.log"), std::string::npos) << list;
        std::string cfg_text;
        ASSERT_EQ(files_run({"unzip", "-p", zip.string(), "vqxs.cfg"}, &cfg_text), 0);
        // The section must still be there, so hiding the secret does not mean dropping the email
        // settings or sending an empty file.
        EXPECT_NE(cfg_text.find("email"), std::string::npos);
        // Compares two truth values, so it fails both when ola sees the secret and when adm does
        // not.
        EXPECT_EQ(cfg_text.find(files_secret) != std::string::npos, r.secret_shown) << cfg_text;
        // The stored form of the users' password follows the same rule as the mail password.
        EXPECT_EQ(cfg_text.find(vqx_test::stored_password(engine_test::client_digest("haslo"))) !=
                      std::string::npos,
                  r.secret_shown);
    }
    // The scratch folders are gone.
    for (const auto &e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_NE(e.path().filename().string().rfind("vqx_diag.d.", 0), 0u) << e.path();
}

TEST_F(FilesCommands, DiagnosticArchiveTakesTheTailOfALargeLog) {
    const sys_log_t *log = srv_.main_log();
    // The test enlarges the log on disk, which needs an engine that logs to a file.
    ASSERT_EQ(log->sink, SYS_LOG_SINK_FILE);
    ASSERT_NE(log->path, nullptr);
    // A sparse 30,000,000-byte log with a marker in its last bytes.
    {
        int fd = open(log->path, O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        // Extending the file leaves a hole that reads as zeros and needs hardly any disk space.
        // With O_APPEND the next write lands at the new end: 29999994 + 6 = 30000000 bytes.
        ASSERT_EQ(ftruncate(fd, 30000000 - 6), 0);
        ASSERT_EQ(write(fd, "KONIEC", 6), 6);
        close(fd);
    }
    as("ola");
    std::string out;
    ASSERT_EQ(call(40, "", &out), 0);
    const fs::path zip = home_.root() / "diag.zip";
    files_write(zip, out);
    EXPECT_EQ(files_run({"unzip", "-tq", zip.string()}, nullptr), 0);
    std::string listing;
    ASSERT_EQ(files_run({"unzip", "-l", zip.string(), "vqxs.log"}, &listing), 0);
    // The entry's size is the first number of its line.
    size_t at = listing.find("vqxs.log");
    ASSERT_NE(at, std::string::npos) << listing;
    // Goes back from the name to the start of its line. stoul then skips the leading spaces and
    // stops at the first character after the size.
    size_t line = listing.rfind('\n', at);
    unsigned long size = std::stoul(listing.substr(line + 1));
    // The log is larger than the limit, so the entry must have exactly the limit's size.
    EXPECT_EQ(size, static_cast<unsigned long>(VQXS_DIAG_LOG_TAIL));
    std::string tail;
    ASSERT_EQ(files_run({"unzip", "-p", zip.string(), "vqxs.log"}, &tail), 0);
    ASSERT_GE(tail.size(), 6u);
    // The marker is searched for and not expected at the very end, because the engine may log more
    // lines after it was written.
    EXPECT_NE(tail.find("KONIEC"), std::string::npos);
}

TEST_F(FilesCommands, DatabaseCopyGoesIntoTheArchiveFolder) {
    as("adm");
    ASSERT_EQ(call(41, files_copy_request("kopia.fdb")), 0);
    const fs::path copy = archive_ / "kopia.fdb";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(fs::file_size(copy), fs::file_size(srv_.db_path()));
    // The copy can be fetched with command 20.
    std::string out;
    ASSERT_EQ(call(20, files_read_request("kopia.fdb", 0, 0), &out), 0);
    EXPECT_EQ(files_le32(out, 0), fs::file_size(copy));
    std::string bad = files_copy_request("kopia.fdb");
    // One byte less than the record's total announces.
    bad.pop_back();
    EXPECT_EQ(call(41, bad), SYS_E_INTERNAL);
}

TEST_F(FilesCommands, DatabaseFilesListsTheArchiveFolder) {
    as("ola");
    // Of the three files only the second may be listed: this one is empty, and the third has an
    // extension in mixed case.
    files_write(archive_ / "pusty.fdb", "");
    files_write(archive_ / "Zaklad-2026-03.FDB", std::string(12, 'd'));
    files_write(archive_ / "Zaklad-2026-04.fDb", std::string(5, 'd'));
    std::string out;
    ASSERT_EQ(call(19, "", &out), 0);
    // size, name with its length (counting the NUL), then a 0 size ends the list.
    const std::string name = "Zaklad-2026-03.FDB";
    // Size, name length, name with its NUL and the closing 0 make 4 + 4 + 19 + 4 = 31 bytes. One
    // more file in the list would change the total.
    ASSERT_EQ(out.size(), 4u + 4u + name.size() + 1 + 4u);
    EXPECT_EQ(files_le32(out, 0), 12u);
    EXPECT_EQ(files_le32(out, 4), name.size() + 1);
    EXPECT_EQ(out.substr(8, name.size() + 1), name + std::string(1, '\0'));
    EXPECT_EQ(files_le32(out, out.size() - 4), 0u);
}

TEST_F(FilesCommands, DataDirectoryTestWithoutAndWithBackupFolder) {
    as("ola");
    std::string out;
    std::vector<uint8_t> progress;
    ASSERT_EQ(call(50, "", &out, &progress), 0);
    ASSERT_EQ(out.size(), 4u + VQXS_DB_BACKUP_TEST_SIZE);
    // The leading number counts its own four bytes as well.
    EXPECT_EQ(files_le32(out, 0), 4u + VQXS_DB_BACKUP_TEST_SIZE);
    // Without a backup folder there is a single result, which says that none is set.
    EXPECT_EQ(out[4 + VQXS_DB_BACKUP_TEST_COUNT], 1);
    EXPECT_EQ(out[4 + VQXS_DB_BACKUP_TEST_CODES], VQXS_DB_BACKUP_TEST_NOT_SET);

    const fs::path backup = home_.root() / "kopie";
    fs::create_directories(backup);
    {
        cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
        ASSERT_EQ(cfg_set_string_at(tree, "archive", "archive_backup_dir", backup.c_str()), 0);
        // Changing the tree does not change the settings already read from it, so they are read
        // again, under the same lock.
        vqxs_config_read_settings(tree, srv_.cfg()->defaults, srv_.cfg()->dirs,
                                  &srv_.cfg()->settings);
        vqxs_config_unlock(srv_.cfg());
    }
    progress.clear();
    ASSERT_EQ(call(50, "", &out, &progress), 0);
    ASSERT_EQ(out.size(), 4u + VQXS_DB_BACKUP_TEST_SIZE);
    ASSERT_EQ(out[4 + VQXS_DB_BACKUP_TEST_COUNT], 2);
    EXPECT_EQ(out[4 + VQXS_DB_BACKUP_TEST_CODES], VQXS_DB_BACKUP_TEST_IS_DIR);
    EXPECT_EQ(out[4 + VQXS_DB_BACKUP_TEST_CODES + 1], VQXS_DB_BACKUP_TEST_OK);
    // The exact sequence is compared, so a missing, repeated or reordered step fails.
    EXPECT_EQ(progress, (std::vector<uint8_t>{0, 20, 40, 60, 80, 90}));
    // The test writes a trial file, which must be gone from both folders afterwards.
    EXPECT_FALSE(fs::exists(backup / VQXS_DB_BACKUP_TEST_FILE));
    EXPECT_FALSE(fs::exists(archive_ / VQXS_DB_BACKUP_TEST_FILE));
}

} // namespace

namespace {

// The configuration backup on a store of its own, at a fixed time.
TEST(FilesConfigBackup, KeepsEveryConfigurationFileAndCountsUpWithinAMinute) {
    vqx_test::config_home home("vqxs_files_backup_");
    vqxs::config *cfg = home.cfg();
    const fs::path etc = cfg->settings.dir_etc;
    const fs::path screens = cfg->settings.dir_user_screens;
    const fs::path backup = cfg->settings.dir_backup;
    files_write(etc / "vqxc.cfg", "klient");
    // Does not end in .cfg and so must be missing from the backup.
    files_write(etc / "notatka.txt", "nie");
    fs::create_directories(screens / "1" / "Hala");
    files_write(screens / "1" / "Hala" / "screen.cfg", "ekran");

    const uint32_t when = 1750000000;
    // Stops the clock so that the three backups below fall into the same minute, however long they
    // take.
    sys_fake_clock_install(1000, when, 0);
    struct tm tm {};
    ASSERT_EQ(sys_localtime(&tm, &when), 0);
    char stamp[64];
    // Built with the same local time conversion, so the expected name does not depend on the time
    // zone. tm_year counts from 1900, so 125 becomes 25, and tm_mon counts from 0.
    snprintf(stamp, sizeof stamp, "backup_%02d.%02d.%02d_%02d.%02d", tm.tm_year % 100,
             tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);

    std::vector<std::string> folders;
    for (int i = 0; i < 3; ++i) {
        std::string folder;
        ASSERT_EQ(vqxs_config_backup(cfg, &folder), 0);
        folders.push_back(fs::path(folder).filename().string());
        // The configuration file (kept outside etc here), the etc directory's *.cfg files and
        // the user-screen tree under its own name.
        EXPECT_TRUE(fs::exists(fs::path(folder) / "vqxs.cfg"));
        EXPECT_EQ(vqx_test::read_file(fs::path(folder) / "vqxc.cfg"), "klient");
        EXPECT_FALSE(fs::exists(fs::path(folder) / "notatka.txt"));
        EXPECT_EQ(vqx_test::read_file(fs::path(folder) / screens.filename() / "1" / "Hala" /
                                      "screen.cfg"),
                  "ekran");
    }
    sys_fake_clock_remove();
    // The first folder has no suffix and the count starts at v2, so there is no v1.
    EXPECT_EQ(folders, (std::vector<std::string>{stamp, std::string(stamp) + "v2",
                                                 std::string(stamp) + "v3"}));
    for (const std::string &f : folders)
        EXPECT_TRUE(fs::is_directory(backup / f));

    // A backup directory that cannot be made answers its code.
    files_write(home.root() / "plik", "x");
    {
        cfg_node_t *tree = vqxs_config_lock(cfg);
        // The parent of this path is a regular file, so no directory can be created below it.
        ASSERT_EQ(
            cfg_set_string_at(tree, "site", "dir_backup", (home.root() / "plik" / "b").c_str()), 0);
        vqxs_config_read_settings(tree, cfg->defaults, cfg->dirs, &cfg->settings);
        vqxs_config_unlock(cfg);
    }
    EXPECT_NE(vqxs_config_backup(cfg), 0);
}

// A backup directory inside the user-screen tree, or the tree itself (the console layout keeps
// every directory in one folder): the backup copies the screens, never the backups.
TEST(FilesConfigBackup, BackupDirectoryInsideTheScreenTree) {
    const struct {
        const char *name;
        const char *backup; // below the screen directory; empty: the screen directory itself
    } cases[] = {{"backups in a sub-folder", "kopie"}, {"one folder for everything", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::config_home home("vqxs_files_nested_");
        vqxs::config *cfg = home.cfg();
        const fs::path screens = cfg->settings.dir_user_screens;
        // An empty entry selects the screen directory itself, so the backup folders lie right
        // beside the screens.
        const fs::path backup = c.backup[0] ? screens / c.backup : screens;
        {
            cfg_node_t *tree = vqxs_config_lock(cfg);
            ASSERT_EQ(cfg_set_string_at(tree, "site", "dir_backup", backup.c_str()), 0);
            vqxs_config_read_settings(tree, cfg->defaults, cfg->dirs, &cfg->settings);
            vqxs_config_unlock(cfg);
        }
        fs::create_directories(screens / "1" / "Hala");
        files_write(screens / "1" / "Hala" / "screen.cfg", "ekran");
        std::string first, second;
        ASSERT_EQ(vqxs_config_backup(cfg, &first), 0);
        // The second backup is the one that matters: by then the first already lies inside the
        // tree being copied, as does the folder being filled.
        ASSERT_EQ(vqxs_config_backup(cfg, &second), 0);
        const fs::path copy = fs::path(second) / screens.filename();
        // Leaving out the backups must not leave out the screens, even when both share one
        // directory.
        EXPECT_EQ(vqx_test::read_file(copy / "1" / "Hala" / "screen.cfg"), "ekran");
        // Neither the earlier backup nor the one being made is inside the copy.
        for (const auto &e : fs::recursive_directory_iterator(copy))
            EXPECT_EQ(e.path().filename().string().rfind("backup_", 0), std::string::npos)
                << e.path();
        EXPECT_FALSE(fs::exists(copy / c.backup / fs::path(first).filename()));
    }
}

} // namespace

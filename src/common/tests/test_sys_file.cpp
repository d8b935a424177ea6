// Files, directories, processes, host information and libraries.
#include "common/sys/file.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <langinfo.h>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "vqx_test.h"

using vqx_test::read_file;

namespace {

// Exercises the file, directory, process, host and library calls of common/sys against the real
// operating system, and checks their result codes together with what they leave on disk. The tests
// on this fixture get a new temporary folder each, so short names such as "a" or "data" can recur
// without clashing. They prepare files with write, pass full paths to the call and read the
// outcome back. The process, host and library tests stand outside the fixture. Some tests change
// state of the whole process (umask, TMPDIR, SIGPIPE, the fake clock, the default log) and reset
// it before they end.
class SysFile : public ::testing::Test {
  protected:
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // Truncates an existing file, so a second call replaces the content. The stream closes on
    // return, which puts the bytes in the file before the next call looks at it. The parent folder
    // must exist already, since ofstream creates none.
    void write(const std::string &name, const std::string &content) const {
        std::ofstream out(path(name), std::ios::binary);
        out << content;
    }

    vqx_test::temp_dir tmp_{"vqx-sys-file-"};
    // Built from tmp_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    const std::string dir_ = tmp_.path().string();
};

TEST_F(SysFile, MkdirRecursive) {
    std::string deep = path("a/b/c");
    EXPECT_EQ(sys_mkdir_recursive(deep.c_str()), 0);
    EXPECT_TRUE(sys_is_directory(path("a").c_str()));
    EXPECT_TRUE(sys_is_directory(deep.c_str()));
    // The whole path exists by now: a repeat counts as success, so a caller need not look first.
    EXPECT_EQ(sys_mkdir_recursive(deep.c_str()), 0);

    write("file", "x");
    // A file in the way gives two different codes: as the last part of the path it "already
    // exists", as a parent of the last part the path is "not found".
    EXPECT_EQ(sys_mkdir_recursive(path("file").c_str()), SYS_ERROR_ALREADY_EXISTS);
    EXPECT_EQ(sys_mkdir_recursive(path("file/sub").c_str()), SYS_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(sys_mkdir_recursive(nullptr), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_mkdir_recursive(""), SYS_ERROR_INVALID_PARAMETER);
}

TEST_F(SysFile, QueriesOfExistingAndMissingFiles) {
    write("data", "12345");
    write("readonly", "");
    chmod(path("readonly").c_str(), 0444);
    // Entry 0 is the access time, left alone by UTIME_OMIT; entry 1 sets the modification time to
    // a known second. The change time cannot be set this way: the system stamps it with the
    // present, which is why ctime below must be later than 1600000000.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    utimensat(AT_FDCWD, path("data").c_str(), times, 0);

    EXPECT_TRUE(sys_file_exists(path("data").c_str(), 0));
    EXPECT_TRUE(sys_file_exists(path("data").c_str(), SYS_FILE_WRITABLE));
    EXPECT_TRUE(sys_file_exists(path("readonly").c_str(), 0));
    EXPECT_FALSE(sys_file_exists(path("readonly").c_str(), SYS_FILE_WRITABLE));
    EXPECT_FALSE(sys_file_exists(path("missing").c_str(), 0));
    EXPECT_TRUE(sys_is_directory(dir_.c_str()));
    EXPECT_FALSE(sys_is_directory(path("data").c_str()));

    uint64_t size = 0;
    uint32_t mtime = 0, ctime = 0;
    EXPECT_EQ(sys_file_size(path("data").c_str(), &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(sys_file_mtime(path("data").c_str(), &mtime), 0);
    EXPECT_EQ(mtime, 1600000000u);
    EXPECT_EQ(sys_file_ctime(path("data").c_str(), &ctime), 0);
    EXPECT_GT(ctime, 1600000000u);

    // The second name leads through a regular file, for which the system reports ENOTDIR instead
    // of ENOENT. Both must come out as "file not found".
    for (const char *missing : {"missing", "data/below-a-file"}) {
        std::string p = path(missing);
        EXPECT_EQ(sys_file_size(p.c_str(), &size), SYS_ERROR_FILE_NOT_FOUND) << missing;
        EXPECT_EQ(sys_file_mtime(p.c_str(), &mtime), SYS_ERROR_FILE_NOT_FOUND) << missing;
        EXPECT_EQ(sys_file_ctime(p.c_str(), &ctime), SYS_ERROR_FILE_NOT_FOUND) << missing;
    }
}

TEST_F(SysFile, CopyTail) {
    std::string content;
    // The pattern repeats every 23 bytes, which fits no power of two: 8192 leaves a remainder of
    // 4, for example. A block copied twice, or a tail begun at a wrong offset, therefore gives
    // other letters than expected.
    for (int i = 0; i < 20000; i++)
        content += static_cast<char>('a' + i % 23);
    write("src", content);
    write("dst", "old content that must go");

    // 30000 is more than the source holds, so all 20000 bytes are copied; 1 keeps only the last
    // byte, an 'm' (19999 % 23 is 12); 0 leaves an empty file. From 19999 on, each count is
    // smaller than the one before, so the copy must also cut off what the previous round left in
    // dst.
    const uint64_t cases[] = {30000, 20000, 19999, 10000, 8192, 1, 0};
    for (uint64_t n : cases) {
        ASSERT_EQ(sys_file_copy_tail(path("src").c_str(), path("dst").c_str(), n), 0) << n;
        size_t keep = static_cast<size_t>(n < content.size() ? n : content.size());
        EXPECT_EQ(read_file(path("dst")), content.substr(content.size() - keep)) << n;
    }
    EXPECT_EQ(sys_file_copy_tail(path("missing").c_str(), path("dst").c_str(), 5),
              SYS_ERROR_FILE_NOT_FOUND);
}

TEST_F(SysFile, CopyMoveDelete) {
    write("a", "first");
    write("b", "second");
    // A copy replaces an existing target without complaint, while the move below refuses one.
    EXPECT_EQ(sys_file_copy(path("a").c_str(), path("b").c_str()), 0);
    EXPECT_EQ(read_file(path("b")), "first");
    EXPECT_EQ(sys_file_copy(path("missing").c_str(), path("c").c_str()), SYS_ERROR_FILE_NOT_FOUND);

    // The copy has left "first" in b, the same text as in a. Without new content here, a move that
    // wrongly replaced b could not be told from one that left it alone.
    write("b", "second");
    EXPECT_EQ(sys_file_move(path("a").c_str(), path("b").c_str()), SYS_ERROR_ALREADY_EXISTS);
    EXPECT_EQ(read_file(path("b")), "second");
    // Works only because the refused move has left its source in place.
    EXPECT_EQ(sys_file_move(path("a").c_str(), path("c").c_str()), 0);
    EXPECT_FALSE(sys_file_exists(path("a").c_str(), 0));
    EXPECT_EQ(read_file(path("c")), "first");

    EXPECT_EQ(sys_file_delete(path("c").c_str()), 0);
    EXPECT_EQ(sys_file_delete(path("c").c_str()), SYS_ERROR_FILE_NOT_FOUND);
}

TEST_F(SysFile, RenameWithoutReplace) {
    // Also with a code an earlier failure of the thread left unread: the rename's own failure
    // is reported, not that code (the set-aside of a damaged file counts on "already exists").
    for (int left : {0, SYS_ERROR_NOT_ENOUGH_MEMORY}) {
        SCOPED_TRACE(left);
        write("a", "first");
        write("b", "second");
        // Set directly before the call under test, so that the leftover code is still there when
        // the rename fails.
        if (left != 0) sys_set_system_error(left);
        EXPECT_EQ(sys_file_rename_noreplace(path("a").c_str(), path("b").c_str()),
                  SYS_ERROR_ALREADY_EXISTS);
        EXPECT_EQ(read_file(path("b")), "second");
        EXPECT_EQ(sys_file_rename_noreplace(path("a").c_str(), path("c").c_str()), 0);
        EXPECT_EQ(read_file(path("c")), "first");
        if (left != 0) sys_set_system_error(left);
        // The source is gone, because a became c earlier in this round.
        EXPECT_EQ(sys_file_rename_noreplace(path("a").c_str(), path("d").c_str()),
                  SYS_ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(sys_file_rename_noreplace(nullptr, path("d").c_str()),
                  SYS_ERROR_INVALID_PARAMETER);
        // Frees the name c for the next round, whose rename to it would otherwise be refused; a
        // and b are simply written anew.
        sys_file_delete(path("c").c_str());
    }
}

// A damaged file goes aside under the clock's UTC second; a second one of the same second gets
// the next free number, a folder is set aside as a file is, and nothing is ever replaced.
TEST_F(SysFile, SetAsideNamesTheFileByTheSecondAndNeverReplaces) {
    // Must come before the first set-aside: only under this clock are the names below constants,
    // and all the cases have to fall into one second to reach the suffixes -1 to -3.
    sys_fake_clock_install(1000, 1700000000, 0); // 2023-11-14 22:13:20 UTC
    const std::string stamp = path("x.cfg.damaged-20231114-221320");
    const struct {
        const char *content; // null: a folder
        std::string aside;
    } cases[] = {
        {"first", stamp},
        {"second", stamp + "-1"},
        {nullptr, stamp + "-2"},
        {"fourth", stamp + "-3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.aside);
        if (c.content != nullptr)
            write("x.cfg", c.content);
        else
            std::filesystem::create_directory(path("x.cfg"));
        char aside[512] = "?";
        EXPECT_EQ(sys_file_set_aside(path("x.cfg").c_str(), aside, sizeof aside), 0);
        EXPECT_EQ(aside, c.aside);
        EXPECT_FALSE(std::filesystem::exists(path("x.cfg")));
        if (c.content != nullptr) {
            EXPECT_EQ(read_file(c.aside), c.content);
        }
    }
    // Read again after all rounds: the later files took names of their own and left the first one
    // as it was.
    EXPECT_EQ(read_file(stamp), "first");
    // Starts as neither a path nor empty, so the empty string checked below must have been written
    // by the failing call itself.
    char aside[512] = "?";
    EXPECT_EQ(sys_file_set_aside(path("x.cfg").c_str(), aside, sizeof aside),
              SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(aside, "");
    EXPECT_EQ(sys_file_set_aside("", nullptr, 0), SYS_ERROR_INVALID_PARAMETER);
    // The tests that run later in this process need the real clock again.
    sys_fake_clock_remove();
}

// The names in the test folder other than the given ones: a temporary file left behind shows.
std::set<std::string> names_in(const std::string &dir) {
    std::set<std::string> names;
    // The iterator leaves out "." and ".." and does not descend, so a subfolder counts by its own
    // name only.
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST_F(SysFile, AtomicWriteReplacesWithTheRightPermissions) {
    // This mask strips the group's and others' bits from newly created files: creating one with
    // 0644 alone would give 0600. The row "new-given" can therefore pass only if the permissions
    // are set explicitly after creation.
    mode_t old_mask = umask(077);
    struct Case {
        const char *name;
        mode_t before; // 0: no file yet
        unsigned mode;
        mode_t after;
    } cases[] = {
        {"new-keep", 0, SYS_FILE_MODE_KEEP, 0600}, // 0666 less the umask
        {"new-given", 0, 0644, 0644},              // exactly, whatever the umask
        {"old-keep", 0640, SYS_FILE_MODE_KEEP, 0640},
        {"old-given", 0600, 0644, 0644},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before != 0) {
            write(c.name, "old content");
            // chmod ignores the umask, so the old file really has the bits of its row; creating it
            // under this mask could not give 0640.
            ASSERT_EQ(chmod(path(c.name).c_str(), c.before), 0);
        }
        const std::string text = std::string("new content of ") + c.name;
        ASSERT_EQ(sys_file_write_atomic(path(c.name).c_str(), text.data(), text.size(), c.mode), 0);
        EXPECT_EQ(read_file(path(c.name)), text);
        struct stat st;
        ASSERT_EQ(stat(path(c.name).c_str(), &st), 0);
        // Drops the file type from st_mode and keeps the permission bits with setuid, setgid and
        // sticky.
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
    umask(old_mask);
    // A null buffer is accepted when the length is 0, and the result is an empty file, not a
    // missing one.
    EXPECT_EQ(sys_file_write_atomic(path("empty").c_str(), nullptr, 0, 0600), 0);
    EXPECT_EQ(read_file(path("empty")), "");
    EXPECT_EQ(names_in(dir_),
              (std::set<std::string>{"empty", "new-given", "new-keep", "old-given", "old-keep"}));
}

// A replaced file keeps its owner. Giving a file away takes the system's administrator, so
// the case runs only there.
TEST_F(SysFile, AtomicWriteKeepsTheOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    write("owned", "old content");
    // Root's new files belong to user 0, so finding user 1 after the write shows that the owner
    // was carried over to the new content.
    ASSERT_EQ(chown(path("owned").c_str(), 1, 1), 0);
    const char text[] = "new content";
    // The size without the terminator: 11 of the array's 12 bytes.
    ASSERT_EQ(sys_file_write_atomic(path("owned").c_str(), text, sizeof text - 1,
                                    SYS_FILE_MODE_KEEP),
              0);
    EXPECT_EQ(read_file(path("owned")), text);
    struct stat st;
    ASSERT_EQ(stat(path("owned").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, 1u);
}

TEST_F(SysFile, FailedAtomicWriteLeavesNoTrace) {
    ASSERT_EQ(sys_mkdir_recursive(path("taken").c_str()), 0);
    // Gives the folder a content whose survival can be read back after the refused writes.
    write("taken/inside", "kept");
    const char text[] = "text";
    struct {
        std::string target;
        int expected;
    } cases[] = {
        {path("taken"), SYS_ERROR_ACCESS_DENIED}, // a folder is never replaced by a file
        {path("missing/file"), SYS_ERROR_FILE_NOT_FOUND},
        {"", SYS_ERROR_INVALID_PARAMETER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(sys_file_write_atomic(c.target.c_str(), text, 4, 0644), c.expected);
    }
    EXPECT_EQ(read_file(path("taken/inside")), "kept");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"taken"});
}

TEST_F(SysFile, CopyAndDeleteTrees) {
    ASSERT_EQ(sys_mkdir_recursive(path("screens/one").c_str()), 0);
    write("screens/one/x.txt", "x");
    write("screens/top.txt", "top");
    write("backup-old.txt", "keep");

    // The source arrives under its own name inside the target, which need not exist yet:
    // screens/top.txt becomes backup/screens/top.txt.
    EXPECT_EQ(sys_copy_tree(path("screens").c_str(), path("backup").c_str()), 0);
    EXPECT_EQ(read_file(path("backup/screens/one/x.txt")), "x");
    EXPECT_EQ(read_file(path("backup/screens/top.txt")), "top");
    write("screens/top.txt", "changed");
    // Copying onto an earlier copy is allowed and replaces the files that are there already.
    EXPECT_EQ(sys_copy_tree(path("screens").c_str(), path("backup").c_str()), 0);
    EXPECT_EQ(read_file(path("backup/screens/top.txt")), "changed");

    // Folder and file name are passed apart, and the file keeps its name in the target folder.
    EXPECT_EQ(sys_file_copy_into(dir_.c_str(), "backup-old.txt", path("backup").c_str()), 0);
    EXPECT_EQ(read_file(path("backup/backup-old.txt")), "keep");
    EXPECT_EQ(sys_copy_tree(path("missing").c_str(), path("backup").c_str()),
              SYS_ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(sys_delete_tree(path("backup").c_str()), 0);
    EXPECT_FALSE(sys_file_exists(path("backup").c_str(), 0));
    EXPECT_EQ(sys_delete_tree(path("backup").c_str()), SYS_ERROR_FILE_NOT_FOUND);
    // A plain file is accepted where a tree is expected, and is deleted.
    EXPECT_EQ(sys_delete_tree(path("backup-old.txt").c_str()), 0);
}

TEST_F(SysFile, TempFileNames) {
    const char *old = getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable. Afterwards old only tells whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("TMPDIR", dir_.c_str(), 1);

    char out[SYS_PATH_MAX + 1];
    // This name is merely joined to the temporary folder, and no file is created for it, unlike
    // for "abcdef" below.
    EXPECT_EQ(sys_temp_file_name(out, sizeof out, "report.pdf"), 0);
    EXPECT_EQ(std::string(out), path("report.pdf"));
    EXPECT_FALSE(sys_file_exists(out, 0));

    char small[8];
    // A joined path that is too long is cut and still reported as success: 8 bytes hold 7
    // characters and the terminator. Callers cannot tell the cut from the result code.
    EXPECT_EQ(sys_temp_file_name(small, sizeof small, "report.pdf"), 0);
    EXPECT_EQ(std::string(small), path("report.pdf").substr(0, 7));

    // Here a unique name is made: the first three letters, six further characters and ".tmp", so 3
    // + 6 + 4 = 13 characters after the slash. The file is also created, empty, which keeps the
    // name taken.
    EXPECT_EQ(sys_temp_file_name(out, sizeof out, "abcdef"), 0);
    std::string made = out;
    EXPECT_EQ(made.rfind(path("abc"), 0), 0u) << made;
    EXPECT_EQ(made.size(), path("abc").size() + 6 + 4) << made;
    EXPECT_EQ(made.substr(made.size() - 4), ".tmp");
    // Starts at a value other than the expected 0, so the 0 must come from the call.
    uint64_t size = 99;
    EXPECT_EQ(sys_file_size(out, &size), 0);
    EXPECT_EQ(size, 0u);
    char second[SYS_PATH_MAX + 1];
    // The same request again must give another name, as the first file still exists.
    EXPECT_EQ(sys_temp_file_name(second, sizeof second, "abcdef"), 0);
    EXPECT_STRNE(out, second);

    // A made name is not cut but refused, since a shortened path would no longer lead to the
    // created file.
    EXPECT_EQ(sys_temp_file_name(small, sizeof small, "abc"), SYS_ERROR_INSUFFICIENT_BUFFER);

    // An unset variable and an empty one are different things, so the former state decides between
    // setting and unsetting.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(SysFile, DirectoryListing) {
    write("one", "1");
    write("two", "2");
    sys_dir_t d;
    ASSERT_EQ(sys_dir_open(&d, dir_.c_str()), 0);
    std::multiset<std::string> names;
    const char *name = nullptr;
    // The bound keeps a listing that does not end from hanging the test. Four names and the null
    // that marks the end take five rounds.
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(sys_dir_read(&d, &name), 0);
        if (!name) break;
        names.insert(name);
    }
    // A multiset keeps duplicates, so an entry delivered twice would show, and it makes the
    // comparison independent of the order in which the system lists the folder. The entries "."
    // and ".." are part of the listing, and callers have to skip them.
    EXPECT_EQ(names, (std::multiset<std::string>{".", "..", "one", "two"}));
    // Reading on after the end is no error and gives null again.
    EXPECT_EQ(sys_dir_read(&d, &name), 0);
    EXPECT_EQ(name, nullptr);
    sys_dir_close(&d);
    // A second close must do no harm, so cleanup code may close without keeping track.
    sys_dir_close(&d);

    // Opening a missing folder succeeds; the error comes with the first read. A caller that checks
    // only the open would take the folder for present.
    ASSERT_EQ(sys_dir_open(&d, path("missing").c_str()), 0);
    EXPECT_EQ(sys_dir_read(&d, &name), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(name, nullptr);
    sys_dir_close(&d);
}

TEST_F(SysFile, FileMapping) {
    write("map", "hello");
    write("empty", "");
    sys_file_map_t m, other;
    sys_file_map_init(&other);
    // With 1 as the last argument a change made in memory reaches the file, as "jello" shows
    // below. The structure is passed without a preceding init, so open may not rely on what it
    // holds.
    ASSERT_EQ(sys_file_map_open(&m, path("map").c_str(), 1), 0);
    ASSERT_EQ(sys_file_map_size(&m), 5u);
    EXPECT_EQ(memcmp(sys_file_map_data(&m), "hello", 5), 0);
    // The file is held without sharing while mapped.
    EXPECT_EQ(sys_file_map_open(&other, path("map").c_str(), 0), SYS_ERROR_SHARING_VIOLATION);
    EXPECT_EQ(sys_file_map_data(&other), nullptr);
    static_cast<char *>(sys_file_map_data(&m))[0] = 'j';
    sys_file_map_close(&m);
    // Closing twice is allowed here too.
    sys_file_map_close(&m);
    EXPECT_EQ(read_file(path("map")), "jello");

    // Possible only now that the first mapping is closed and its hold on the file has ended.
    ASSERT_EQ(sys_file_map_open(&other, path("map").c_str(), 0), 0);
    EXPECT_EQ(memcmp(sys_file_map_data(&other), "jello", 5), 0);
    sys_file_map_close(&other);

    EXPECT_EQ(sys_file_map_open(&m, path("missing").c_str(), 0), SYS_ERROR_FILE_NOT_FOUND);
    // An empty file exists but cannot be mapped, as mmap refuses a length of 0, so it has a code
    // of its own, apart from that of a missing file.
    EXPECT_EQ(sys_file_map_open(&m, path("empty").c_str(), 0), SYS_ERROR_HANDLE_EOF);
    // After a failed open no descriptor is left in the structure, though this file could be found.
    EXPECT_EQ(m.fd, -1);
}

TEST_F(SysFile, DiskFree) {
    uint64_t available = 0, total = 0, free_bytes = 0;
    EXPECT_EQ(sys_disk_free(dir_.c_str(), &available, &total, &free_bytes), 0);
    EXPECT_GT(total, 0u);
    // A file system may hold blocks back for the administrator, so the space available to a user
    // can be less than the free space, but not more.
    EXPECT_LE(available, free_bytes);
    EXPECT_LE(free_bytes, total);
    EXPECT_EQ(sys_disk_free(path("missing").c_str(), &available, &total, &free_bytes),
              SYS_E_UNKNOWN);
    // The variables still held the numbers of the first call, so the failing call itself must have
    // set them to zero; the sum checks all three at once.
    EXPECT_EQ(available + total + free_bytes, 0u);
}

TEST_F(SysFile, DiskNumberOfTheNearestExistingFolder) {
    ASSERT_EQ(sys_mkdir_recursive(path("one").c_str()), 0);
    ASSERT_EQ(sys_mkdir_recursive(path("two/deeper").c_str()), 0);
    const long long disk = sys_drive_disk_number(dir_.c_str());
    // -1 is the value for failure. Going on with it would let the rows below pass by comparing one
    // failure with another.
    ASSERT_NE(disk, -1);
    const struct {
        std::string path;
        long long expected;
    } cases[] = {
        {path("one"), disk}, // two folders of one disk
        {path("two/deeper"), disk},
        {path("missing"), disk}, // a missing path: its existing folder's
        {path("missing/and/more/"), disk},
        {"", -1}, // garbage
        {"relative/folder", -1},
        {"\x01\x02", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys_drive_disk_number(c.path.c_str()), c.expected) << c.path;
    EXPECT_EQ(sys_drive_disk_number(nullptr), -1);

    // The number is the whole disk's of the folder's device.
    struct stat st;
    ASSERT_EQ(stat(dir_.c_str(), &st), 0);
    // Works out the same number from the folder's device. It holds for a file system without a
    // block device as well, where the device's own number is given back, as for 0:31 in the next
    // test.
    EXPECT_EQ(disk, sys_block_whole_disk("/sys/dev/block", major(st.st_dev), minor(st.st_dev)));
}

TEST_F(SysFile, BlockDevicesMapPartitionsToTheirDisk) {
    // The layout of the system's block folder: entries "<major>:<minor>" linking to the
    // device's folder; a partition's folder, holding "partition", lies in its disk's.
    namespace fs = std::filesystem;
    const fs::path root = path("sys");
    fs::create_directories(root / "block");
    fs::create_directories(root / "devices/sda/sda1");
    fs::create_directories(root / "devices/broken/broken1");
    write("sys/devices/sda/dev", "8:0\n");
    write("sys/devices/sda/sda1/dev", "8:1\n");
    write("sys/devices/sda/sda1/partition", "1\n");
    // The folder broken gets no "dev" file, so this partition leads to a disk whose number cannot
    // be read.
    write("sys/devices/broken/broken1/partition", "1\n");
    // Relative links are resolved from the folder they lie in, so "../devices/sda" is
    // root/devices/sda. The parent must be taken after following the link: by name alone the
    // parent of block/8:1 would be block, not the folder of the disk.
    fs::create_directory_symlink("../devices/sda", root / "block/8:0");
    fs::create_directory_symlink("../devices/sda/sda1", root / "block/8:1");
    fs::create_directory_symlink("../devices/broken/broken1", root / "block/9:1");
    const std::string block = (root / "block").string();
    const struct {
        unsigned major, minor;
        long long expected;
    } cases[] = {
        {8, 1, static_cast<long long>(makedev(8, 0))},   // partition to its disk
        {8, 0, static_cast<long long>(makedev(8, 0))},   // a whole disk is itself
        {0, 31, static_cast<long long>(makedev(0, 31))}, // no block device: its own number
        {9, 1, -1},                                      // a partition whose disk is unreadable
    };
    // 8:1 leads to sda1, which holds "partition", so the number comes from the "dev" of the folder
    // above, 8:0. The folder of 8:0 has no "partition" and counts as the disk. 0:31 has no entry
    // at all and keeps its number.
    for (const auto &c : cases)
        EXPECT_EQ(sys_block_whole_disk(block.c_str(), c.major, c.minor), c.expected)
            << c.major << ":" << c.minor;
    EXPECT_EQ(sys_block_whole_disk(nullptr, 8, 1), -1);
}

TEST(SysProcess, RunProgramWithArgumentVector) {
    // The result tells whether the program could be run, the exit code how it ended: "exit 3" is a
    // result of 0 with code 3. An end by a signal is given as 128 plus the signal's number, as
    // shells do, so TERM gives 143.
    const struct {
        std::vector<const char *> argv;
        int result;
        int exit_code;
    } cases[] = {
        {{"/bin/sh", "-c", "exit 3"}, 0, 3},
        {{"sh", "-c", "exit 0"}, 0, 0}, // searched in PATH
        // Arguments reach the program as they are: no shell reads the ";".
        {{"test", "x;exit 7", "=", "x;exit 7"}, 0, 0},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 0, 128 + 15},
        {{"/nonexistent/program"}, SYS_ERROR_FILE_NOT_FOUND, -1},
        {{"vqx-no-such-program"}, SYS_ERROR_FILE_NOT_FOUND, -1},
        {{""}, SYS_ERROR_INVALID_PARAMETER, -1},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv = c.argv;
        // The end of an argument vector is marked by a null pointer; the rows leave it out, so it
        // is added to a copy.
        argv.push_back(nullptr);
        int code = -1;
        EXPECT_EQ(sys_run_program(argv.data(), 1, &code), c.result) << c.argv[0];
        EXPECT_EQ(code, c.exit_code) << c.argv[0];
    }
    // A caller that ignores SIGPIPE does not pass that on to the program.
    signal(SIGPIPE, SIG_IGN);
    const char *pipe_argv[] = {"/bin/sh", "-c", "kill -PIPE $$", nullptr};
    int code = -1;
    EXPECT_EQ(sys_run_program(pipe_argv, 1, &code), 0);
    EXPECT_EQ(code, 128 + SIGPIPE);
    signal(SIGPIPE, SIG_DFL);

    const char *no_wait[] = {"/bin/true", nullptr};
    // With 0 the call does not wait for the program, so there is no exit code to give and the
    // pointer may be null.
    EXPECT_EQ(sys_run_program(no_wait, 0, nullptr), 0);

    int result = -1;
    // The call succeeds while the refusal is in result, so a caller has to look at both.
    EXPECT_EQ(sys_run_program_elevated("systemctl", "start vqxdnt", nullptr, &result), 0);
    EXPECT_EQ(result, SYS_ERROR_NOT_SUPPORTED);
}

TEST(SysProcess, BoundedRunReadsNothingAndIsKilledAtItsBound) {
    // Standard input is /dev/null: a program reading it sees its end at once.
    const char *reads[] = {"/bin/sh", "-c", "read x; exit $?", nullptr};
    int code = -1;
    EXPECT_EQ(sys_run_program_bounded(reads, 60000, &code), 0);
    EXPECT_EQ(code, 1);
    const char *exits[] = {"sh", "-c", "exit 4", nullptr};
    EXPECT_EQ(sys_run_program_bounded(exits, 60000, &code), 0);
    EXPECT_EQ(code, 4);
    const char *missing[] = {"vqx-no-such-program", nullptr};
    EXPECT_EQ(sys_run_program_bounded(missing, 60000, &code), SYS_ERROR_FILE_NOT_FOUND);
    // A program that hangs, with a child of its own, is killed with its group at the bound.
    const char *hangs[] = {"/bin/sh", "-c", "sleep 60 & wait", nullptr};
    auto start = std::chrono::steady_clock::now();
    code = -1;
    EXPECT_EQ(sys_run_program_bounded(hangs, 100, &code), SYS_ERROR_TIMEOUT);
    EXPECT_EQ(code, -1);
    // 30 seconds lie far above the bound of 100 milliseconds and well below the 60 seconds of the
    // sleep: a slow machine still passes, a call that waits for the sleep does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(SysHost, NamesAndVersion) {
    char buf[64];
    EXPECT_EQ(sys_host_name(buf, sizeof buf), 0);
    EXPECT_GT(strlen(buf), 0u);
    char tiny[3];
    EXPECT_EQ(sys_host_name(tiny, sizeof tiny), 0);
    // The name is cut to the two characters that fit before the terminator, and the call still
    // reports success. A host name of one character stays whole.
    EXPECT_EQ(strlen(tiny), strlen(buf) < 2 ? strlen(buf) : 2u);

    char *out = buf;
    // The size chooses who provides the memory: with a size, the text goes into the caller's
    // buffer behind the pointer; with 0, the call allocates it and the caller has to free it.
    EXPECT_EQ(sys_machine_name(&out, sizeof buf), 0);
    EXPECT_STREQ(buf, "PC");
    char *allocated = nullptr;
    EXPECT_EQ(sys_machine_name(&allocated, 0), 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "PC");
    free(allocated);
    out = tiny;
    // A size of 2 leaves room for one character and the terminator, though the array has three
    // bytes: the size passed is what counts.
    EXPECT_EQ(sys_machine_name(&out, 2), 0);
    EXPECT_STREQ(tiny, "P");

    allocated = nullptr;
    EXPECT_EQ(sys_os_version_name(&allocated, 0), 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_GT(strlen(allocated), 0u);
    EXPECT_EQ(strchr(allocated, '"'), nullptr);
    free(allocated);

    EXPECT_TRUE(sys_is_windows10_or_later());
    EXPECT_TRUE(sys_is_vista_or_later());

    // The language is changed in a thread that ends here, so that the main thread, which runs the
    // other tests, does not keep it.
    std::thread([] {
        EXPECT_EQ(sys_thread_set_language(1), 0);
        EXPECT_EQ(sys_decimal_separator(), ',');
        EXPECT_EQ(sys_thread_set_language(0), 0);
        EXPECT_EQ(sys_decimal_separator(), '.');
    }).join();
}

TEST(SysDll, OpenLookUpAndClose) {
    sys_dll_t d;
    sys_dll_init(&d);
    ASSERT_EQ(sys_dll_open(&d, "libm.so.6"), 0);
    void *fn = nullptr;
    EXPECT_EQ(sys_dll_symbol(&d, "cos", &fn), 0);
    ASSERT_NE(fn, nullptr);
    // The symbol comes as a plain pointer and must be cast to the function's real signature before
    // the call. That cos(0) is 1 shows that the right function was found.
    EXPECT_DOUBLE_EQ(reinterpret_cast<double (*)(double)>(fn)(0.0), 1.0);
    // Non-null on purpose: a failed lookup must overwrite the pointer with null, so that a stale
    // one is not called.
    fn = &d;
    EXPECT_EQ(sys_dll_symbol(&d, "vqx_no_such_function", &fn), SYS_ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(fn, nullptr);
    sys_dll_close(&d);
    sys_dll_close(&d);
    // On a closed library even an existing name is refused as a wrong parameter, not as a function
    // that was not found.
    EXPECT_EQ(sys_dll_symbol(&d, "cos", &fn), SYS_ERROR_INVALID_PARAMETER);

    // A failed load is reported in the default log.
    char log_path[] = "/tmp/vqx-sys-dll-log-XXXXXX";
    int fd = mkstemp(log_path);
    ASSERT_GE(fd, 0);
    // mkstemp creates and opens the file; only its unique name is needed, as the log opens it by
    // path.
    close(fd);
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, log_path, nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    sys_log_set_default_first(&log);
    EXPECT_EQ(sys_dll_open(&d, "/nonexistent/libvqx-missing.so"), SYS_ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(d.handle, nullptr);
    // The default log is taken back before it is closed, because log is a local variable and must
    // not be reachable after the test. The text is read only after the close.
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    std::string logged = read_file(log_path);
    EXPECT_NE(logged.find("unable to open dll file: /nonexistent/libvqx-missing.so"),
              std::string::npos)
        << logged;
    unlink(log_path);

    const char *names[] = {"sin", "cos", "vqx_missing", "tan"};
    void *fns[4] = {};
    // The count of 2 covers "sin" and "cos" only. The missing name at index 2 is not reached, so
    // the call succeeds; with 4 it is reached and the whole call fails.
    EXPECT_EQ(sys_dll_open_symbols(&d, "libm.so.6", 2, names, fns), 0);
    EXPECT_NE(fns[0], nullptr);
    EXPECT_NE(fns[1], nullptr);
    sys_dll_close(&d);
    EXPECT_EQ(sys_dll_open_symbols(&d, "libm.so.6", 4, names, fns), SYS_ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(d.handle, nullptr); // closed again at the first missing function
    EXPECT_EQ(fns[2], nullptr);
}

// The class reports failures by std::system_error instead of a return value, and the exception's
// code carries the same SYS_ERROR numbers as the plain functions.
TEST(SysDll, ClassThrowsResultCodes) {
    sys::dll lib("libm.so.6");
    EXPECT_NE(lib.symbol("sqrt"), nullptr);
    try {
        lib.symbol("vqx_missing");
        // Reached only if the lookup returned, in which case the catch below would not run and the
        // test would pass unnoticed.
        FAIL() << "a missing symbol must throw";
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code().value(), SYS_ERROR_PROC_NOT_FOUND);
    }
    lib.close();
    EXPECT_FALSE(lib.is_open());
    EXPECT_THROW(lib.open("/nonexistent/libvqx-missing.so"), std::system_error);
}

} // namespace

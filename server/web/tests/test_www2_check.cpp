/*
 * Runs the web server's input checks and its chart cleanup directly, with no server started. The
 * tests are independent of each other: a table of cases pairs inputs with expected results, and a
 * loop calls the function under test for its rows. The URL, cookie and credential tests work on
 * strings alone. The static file and cleanup tests build a real folder tree first, because their
 * results depend on links, folders and modification times on disk. Output strings are often filled
 * with junk before a call, so a function that leaves them untouched fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/sys/time.h"
#include "vqx_test.h"
#include "web/www2.h"
#include "web/www2_check.h"

namespace fs = std::filesystem;

namespace {

TEST(Www2Check, LocalUrlIsAPlainPathOfThisServer) {
    // The two strings sit on either side of the length limit: long_path has 256 characters with
    // its slash and is refused, longest has 255 and is accepted. long_path without its slash also
    // has 255, so that row is within the limit and fails for the missing slash alone.
    const std::string long_path = "/" + std::string(255, 'a');
    const std::string longest = long_path.substr(0, 255);
    struct Case {
        const char *url;
        bool ok;
    } cases[] = {
        {"/", true},
        {"/alarms.html?x=1&y=%20", true},
        {long_path.c_str() + 1, false}, // no leading "/"
        {"", false},
        {"//evil.example/", false},
        {"/\\evil.example/", false},
        {"https://evil.example/", false},
        {"/a b", false},
        {"/a\r\nSet-Cookie: x=1", false},
        {"/a;b", false},
        {"/a,b", false},
        {"/\xC5\x82", false},
        {long_path.c_str(), false},
        {longest.c_str(), true},
        {nullptr, false},
    };
    // The nullptr row is printed as NULL, since a null char pointer must not be streamed.
    for (const auto &c : cases)
        EXPECT_EQ(vqxs_www2_local_url(c.url), c.ok) << (c.url ? c.url : "NULL");
}

TEST(Www2Check, CookieValuesArePercentEncoded) {
    struct Case {
        const char *value;
        // The room given to the encoder, counting the terminating NUL; it must not exceed the 64
        // bytes of out in the loop. With 4, "a;b" gives "a": adding "%3B" would need 4 characters
        // plus the NUL, which is 5.
        size_t size;
        const char *expected;
    } cases[] = {
        {"ewa", 64, "ewa"},
        {"\xC5\x82ucja", 64, "%C5%82ucja"},
        {"a b;c\r\n", 64, "a%20b%3Bc%0D%0A"},
        {"a;b", 4, "a"}, // an escape is never cut
        {"", 8, ""},
    };
    for (const auto &c : cases) {
        // Left uninitialised, so even the empty value needs the encoder to write a terminator.
        char out[64];
        vqxs_www2_cookie_encode(c.value, out, c.size);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
}

TEST(Www2Check, BasicCredentialsDecode) {
    const std::string long_header = "Basic " + std::string(251, 'Q');
    struct Case {
        const char *header;
        bool ok;
        // Compared only when ok is true; in refused rows user and password are placeholders.
        const char *user;
        const char *password;
    } cases[] = {
        {"Basic ZXdhOmhhc2xvMTIz", true, "ewa", "haslo123"},
        {"Basic ZXdhOg==", true, "ewa", ""},
        {"Basic ZXdhOmE", true, "ewa", "a"}, // a last group of three characters
        {"Basic ZXdhOmhhc2xv=garbage", true, "ewa", "haslo"},
        {"Basic ZXdh", false, "", ""}, // no ":"
        {"Basic ", false, "", ""},
        {"Basic", false, "", ""},
        {"basic ZXdhOmhhc2xvMTIz", false, "", ""},
        {"Bearer ZXdhOmhhc2xvMTIz", false, "", ""},
        {"Basic ZXdhAGE6Yg==", false, "", ""}, // a NUL inside
        {long_header.c_str(), false, "", ""},
        {nullptr, false, "", ""},
    };
    for (const auto &c : cases) {
        // Preset so that an empty result has to be written: "ZXdhOg==" decodes to "ewa:", and a
        // password left at "y" would fail.
        std::string user = "x";
        std::string password = "y";
        bool ok = vqxs_www2_basic_decode(c.header, &user, &password);
        EXPECT_EQ(ok, c.ok) << (c.header ? c.header : "NULL");
        if (ok) {
            EXPECT_EQ(user, c.user);
            EXPECT_EQ(password, c.password);
        }
    }
}

TEST(Www2Check, StaticNamesResolveInsideTheirRootOnly) {
    vqx_test::temp_dir dir("vqx_www2_static_");
    // images is the root being served. www lies beside it, so anything reached there through a
    // link or ".." is outside, until a row passes the screen folder as a second place to look.
    const fs::path images = dir.path() / "images";
    const fs::path www = dir.path() / "www";
    const fs::path screen = www / "scr";
    fs::create_directories(images / "temp");
    fs::create_directories(screen);
    std::ofstream(images / "icon.png") << "i";
    std::ofstream(images / "temp" / "c.png") << "c";
    std::ofstream(www / "vqx_www.pem") << "k";
    std::ofstream(screen / "bg.png") << "b";
    // The name looks like a picture inside the root, but the target is outside, so the link has to
    // be followed before deciding.
    fs::create_symlink(www / "vqx_www.pem", images / "key.png");
    // The same escape through a folder: "/up/vqx_www.pem" contains no ".." and still leaves the
    // root.
    fs::create_directory_symlink(www, images / "up");
    fs::create_symlink(images / "icon.png", images / "alias.png"); // a link that stays inside
    for (const char *f : {"vqxs.cfg", "vqxs.log", "vqxs.log.1", "cache_fdb.dat", "pvar.dat",
                          "libvqxs.so", "libvqx_tls.so.1", "vqxdnt", "vqxdnt.lock", "demo-password",
                          ".htpasswd.png", "logo.PNG", "style.css"})
        std::ofstream(images / f) << "x";
    // This target stays inside the root, so a containment check alone would accept it; the refusal
    // has to come from the name of the file the link leads to.
    fs::create_symlink(images / "vqxs.cfg", images / "cfg.png");

    const std::string img = images.string();
    // The table keeps scr.c_str(), so this string has to outlive it.
    const std::string scr = screen.string();
    struct Case {
        const char *path;
        const char *screen_dir;
        const char *file; // relative to the temp folder, "" when refused
    } cases[] = {
        {"/icon.png", nullptr, "images/icon.png"},
        {"/images/icon.png", nullptr, "images/icon.png"},
        {"/images\\icon.png", nullptr, "images/icon.png"},
        {"/temp\\c.png", nullptr, "images/temp/c.png"},
        {"/alias.png", nullptr, "images/icon.png"},
        {"/missing.png", nullptr, "images/missing.png"}, // answered "not found" by civetweb
        {"/nodir/missing.png", nullptr, ""},
        {"/key.png", nullptr, ""},
        {"/up/vqx_www.pem", nullptr, ""},
        {"/../www/vqx_www.pem", nullptr, ""},
        {"/temp/../icon.png", nullptr, ""},
        {"/temp", nullptr, ""}, // a folder
        {"/", nullptr, ""},
        {"icon.png", nullptr, ""},
        {"/bg.png", scr.c_str(), "www/scr/bg.png"},
        {"/icon.png", scr.c_str(), "www/scr/icon.png"}, // from the screen's folder (missing there)
        {"/temp/c.png", scr.c_str(), "images/temp/c.png"}, // charts stay in the images folder
        {"/vqx_www.pem", scr.c_str(), ""},                 // no key of any folder, there or missing
        {"/../vqx_www.pem", scr.c_str(), ""},
        // The engine's own files, were they in the images folder: none is served, nor asked
        // for when missing; the kinds pages are made of are, in any case.
        {"/vqxs.cfg", nullptr, ""},
        {"/vqxs.log", nullptr, ""},
        {"/vqxs.log.1", nullptr, ""},
        {"/cache_fdb.dat", nullptr, ""},
        {"/pvar.dat", nullptr, ""},
        {"/libvqxs.so", nullptr, ""},
        {"/libvqx_tls.so.1", nullptr, ""},
        {"/vqxdnt", nullptr, ""},
        {"/vqxdnt.lock", nullptr, ""},
        {"/demo-password", nullptr, ""},
        {"/.htpasswd.png", nullptr, ""},
        {"/cfg.png", nullptr, ""}, // a picture's name that links to the configuration
        {"/logo.PNG", nullptr, "images/logo.PNG"},
        {"/style.css", nullptr, "images/style.css"},
    };
    for (const auto &c : cases) {
        // A refusal must also empty the output, which the junk makes visible.
        std::string file = "junk";
        bool ok = vqxs_www2_static_resolve(c.path, img.c_str(), "images", c.screen_dir, &file);
        EXPECT_EQ(ok, c.file[0] != '\0') << c.path;
        if (c.file[0] != '\0') {
            // Expected paths have their links resolved, as "/alias.png" giving images/icon.png
            // shows, so the temp folder is made canonical too in case it is itself reached through
            // a link. Only that folder is resolved here, because canonical fails on a missing file
            // such as images/missing.png.
            EXPECT_EQ(file, (fs::canonical(dir.path()) / c.file).string()) << c.path;
        } else {
            EXPECT_EQ(file, "") << c.path;
        }
    }
}

// The age limit is exact: a chart 60 seconds old stays and one of 61 goes. A date even one second
// ahead of the clock is removed as well. Only names with something before a lower-case ".png"
// qualify, so "old.PNG", "old.txt" and a bare ".png" stay at 600 seconds.
TEST(Www2Check, CleaningRemovesOldAndFutureChartsOnly) {
    vqx_test::temp_dir dir("vqx_www2_clean_");
    const fs::path temp = dir.path() / "images" / "temp";
    fs::create_directories(temp);
    const uint32_t now = 1800000000;
    // A fixed clock makes the one-second boundaries repeatable, however long the test takes to
    // run.
    sys_fake_clock_install(1000, now, 0);
    struct Case {
        const char *name;
        int64_t age_s; // negative: dated in the future
        bool kept;
    } cases[] = {
        {"old.png", 61, false},    {"minute.png", 60, true}, {"new.png", 0, true},
        {"future.png", -1, false}, {"old.PNG", 600, true},   {"old.txt", 600, true},
        {".png", 600, true},
    };
    for (const auto &c : cases) {
        // The temporary stream closes at the end of this statement, so its write cannot change the
        // modification time set below.
        std::ofstream(temp / c.name) << "x";
        struct utimbuf t;
        // Age 61 gives 1799999939, and age -1 gives 1800000001, one second after now.
        t.actime = t.modtime = static_cast<time_t>(static_cast<int64_t>(now) - c.age_s);
        ASSERT_EQ(utime((temp / c.name).c_str(), &t), 0);
    }
    vqxs_www2_t www;
    vqxs_www2_init(&www);
    // The cleanup is given the images folder, not temp itself; it finds the temp folder beneath
    // it.
    snprintf(www.images_dir, sizeof www.images_dir, "%s", (dir.path() / "images").c_str());
    EXPECT_EQ(vqxs_www2_clean_temp(&www), 0);
    for (const auto &c : cases)
        EXPECT_EQ(fs::exists(temp / c.name), c.kept) << c.name;
    sys_fake_clock_remove();
}

} // namespace

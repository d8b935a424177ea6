// The user screens without an engine: the files and their bodies, the tag passes over a table
// of variables and a chart stand-in that records what it was asked.
#include "web/www2_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "web/www2.h"
#include "web/www2_internal.h"
#include "vqx_test.h"

namespace {

namespace fs = std::filesystem;

// Stands behind the three callbacks of the screen code. They are static functions and get the
// object back through ctx, which ops() sets to this, so the object must outlive the passes that
// use it.
struct screen_fake {
    std::map<std::string, double> values; // the variables the user may see
    // The arguments of one chart request as the tag pass hands them over, with defaults and limits
    // already applied.
    struct chart_call {
        std::vector<std::string> tables;
        int64_t span;
        int width, height;
        uint32_t background;
    };
    std::vector<chart_call> charts;
    // Only a known variable above 0 is true; an unknown name counts as false. The lookup uses find
    // because operator[] would add the name to the table.
    static bool condition(void *ctx, const char *name) {
        auto &v = static_cast<screen_fake *>(ctx)->values;
        auto it = v.find(name);
        return it != v.end() && it->second > 0;
    }
    // An unknown variable gives "-" whatever the flags say. Otherwise the flags choose the parts:
    // 21 with both gives "21 °C", without the unit "21", without the number "°C" and no leading
    // space.
    static std::string value(void *ctx, const char *name, bool value, bool unit) {
        auto &v = static_cast<screen_fake *>(ctx)->values;
        auto it = v.find(name);
        if (it == v.end()) return "-";
        std::string out = value ? std::to_string(static_cast<int>(it->second)) : "";
        if (unit) out += (out.empty() ? "" : " ") + std::string("°C");
        return out;
    }
    // Records the call even when there are no tables, and then answers with an empty path, which
    // lets a test see what the page does without a picture.
    static std::string chart(void *ctx, const std::vector<std::string> &tables, int64_t span,
                             int width, int height, uint32_t background) {
        auto *f = static_cast<screen_fake *>(ctx);
        f->charts.push_back({tables, span, width, height, background});
        return tables.empty() ? "" : "images\\temp\\chart_1.png";
    }
    vqxs_www2_screen_ops_t ops() { return {this, condition, value, chart}; }
};

class Www2Screen : public ::testing::Test {
  protected:
    // The init must come first, since it zeroes www_, which has no initialiser of its own, and
    // would wipe the message pointer.
    void SetUp() override {
        vqxs_www2_init(&www_);
        message_.assign(VQXS_WWW2_MESSAGE_SIZE, '\0');
        www_.message = message_.data();
        out_.assign(1 << 16, '\0');
        fake_.values = {{"on", 1}, {"off", 0}, {"neg", -3}, {"t", 21}};
    }
    void TearDown() override { vqxs_www2_user_screens_free(&www_); }
    using pass_fn = int (*)(vqxs_www2_t *, const vqxs_www2_screen_ops_t *, const char *, char *,
                            size_t);
    // Runs one tag pass over a text. The capacity told to the pass may be smaller than the real
    // 65536 bytes of out_, which lets a test provoke an overflow without touching memory it does
    // not own. The output is copied out even after an error.
    int run(pass_fn pass, const std::string &in, std::string *out, size_t capacity = 1 << 16) {
        // Clears the message in place, so that www_.message stays valid and a text left by an
        // earlier row is not taken for this one's.
        message_[0] = '\0';
        const vqxs_www2_screen_ops_t ops = fake_.ops();
        const int rc = pass(&www_, &ops, in.c_str(), out_.data(), capacity);
        *out = out_.data();
        return rc;
    }
    // Going through c_str() cuts the text at its terminator. The string itself always has the full
    // buffer size and would never equal an expected message.
    std::string message() const { return message_.c_str(); }

    vqxs_www2_t www_;
    std::string message_;
    std::vector<char> out_;
    screen_fake fake_;
};

// The tags match in either case, and what lies outside them is dropped. Text without either tag is
// kept whole, while an opening tag with no closing tag after it gives an error text as the body.
TEST_F(Www2Screen, BodyBecomesADivThatKeepsItsAttributes) {
    struct Case {
        const char *text, *body;
    } cases[] = {
        // The tag's first five characters become "<div ": the attributes stay behind a space.
        {"<html><BODY class=x><p>a</p></body></html>", "<div  class=x><p>a</p></div>"},
        {"<body><i>b</i></BODY>", "<div ><i>b</i></div>"},
        {"<body id='k' >c</body >", "<div  id='k' >c</div>"},
        {"no tags at all", "no tags at all"},
        {"<body>open only", "VQX error: <b>&lt;/body&gt; is missing</b>"},
        {"</body><body>reversed", "VQX error: <b>&lt;/body&gt; is missing</b>"},
    };
    for (const auto &c : cases) {
        vqxs_www2_user_screen_t s{};
        vqxs_www2_user_screen_body(&www_, c.text, std::strlen(c.text), &s);
        EXPECT_EQ(s.body, c.body) << c.text;
    }
}

// Blocks are resolved from the inside out: with on true and off false, the inner block of the
// nested row becomes "y" and the outer one then keeps "[y]". In the escape row %6E is "n", so the
// name read is "on".
TEST_F(Www2Screen, ConditionalBlocks) {
    struct Case {
        const char *what, *in, *out;
    } cases[] = {
        {"true, no else", "a{{$$IF VAR=on$$}}yes{{$$ENDIF$$}}b", "ayesb"},
        {"false, no else: gone", "a{{$$IF VAR=off$$}}yes{{$$ENDIF$$}}b", "ab"},
        {"negative is false", "a{{$$IF VAR=neg$$}}yes{{$$ENDIF$$}}b", "ab"},
        {"unknown is false", "{{$$IF VAR=nic$$}}yes{{$$ELSE$$}}no{{$$ENDIF$$}}", "no"},
        {"true with else", "{{$$IF VAR=on$$}}yes{{$$ELSE$$}}no{{$$ENDIF$$}}", "yes"},
        {"false with else", "{{$$IF VAR=off$$}}yes{{$$ELSE$$}}no{{$$ENDIF$$}}", "no"},
        {"nested: the inner block first",
         "{{$$IF VAR=on$$}}[{{$$IF VAR=off$$}}x{{$$ELSE$$}}y{{$$ENDIF$$}}]{{$$ELSE$$}}z{{$$ENDIF$$}}",
         "[y]"},
        {"nested in a false block",
         "{{$$IF VAR=off$$}}[{{$$IF VAR=on$$}}x{{$$ENDIF$$}}]{{$$ELSE$$}}z{{$$ENDIF$$}}", "z"},
        {"an else after the block's end is not its own",
         "{{$$IF VAR=off$$}}a{{$$ENDIF$$}}b{{$$ELSE$$}}c", "b{{$$ELSE$$}}c"},
        {"a tag without its end leaves the text as it is", "x{{$$IF VAR=on", "x{{$$IF VAR=on"},
        {"percent escapes in the name", "{{$$IF VAR=o%6E$$}}yes{{$$ENDIF$$}}", "yes"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(run(vqxs_www2_user_screen_if, c.in, &out), 0) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// There are two kinds of error. A missing VAR or ENDIF stops the pass with 0x30000018; a tag
// without its end, or with too long a parameter, leaves the text as it was and returns 0, so only
// the message tells of it.
TEST_F(Www2Screen, TagErrorsTable) {
    const std::string long_param = "{{$$V VAR=" + std::string(300, 'a') + "$$}}";
    struct Case {
        const char *what;
        pass_fn pass;
        std::string in;
        int rc;
        std::string message;
        std::string out; // when rc is 0
    } cases[] = {
        {"IF without VAR", vqxs_www2_user_screen_if, "{{$$IF X=1$$}}a{{$$ENDIF$$}}", 0x30000018,
         "VQX user www screen error: {{$$IF VAR parameter is missing", ""},
        {"IF without ENDIF", vqxs_www2_user_screen_if, "{{$$IF VAR=on$$}}a", 0x30000018,
         "VQX user www screen error: {{$$ENDIF$$}} is missing", ""},
        {"IF without its end", vqxs_www2_user_screen_if, "a{{$$IF VAR=on", 0,
         "VQX user www screen error: $$}} is missing", "a{{$$IF VAR=on"},
        {"V without VAR", vqxs_www2_user_screen_values, "{{$$V UNIT=0$$}}", 0x30000018,
         "VQX user www screen error: $$V VAR parameter is missing", ""},
        {"V parameter too long", vqxs_www2_user_screen_values, "x" + long_param, 0,
         "VQX user www screen error: {{$$V parameter is too long", "x" + long_param},
        {"G without its end", vqxs_www2_user_screen, "p{{$$G VAR=t", 0,
         "VQX user www screen error: $$}} is missing", "p{{$$G VAR=t"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(run(c.pass, c.in, &out), c.rc) << c.what;
        EXPECT_EQ(message(), c.message) << c.what;
        // After a failed pass the output is not compared; only the code and the message count.
        if (c.rc == 0) {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
    // Output that does not fit is the copy's overflow error.
    std::string out;
    // The output buffer is still the full one; only the capacity passed in is 50, too small for
    // 100 characters.
    EXPECT_EQ(run(vqxs_www2_user_screen_values, std::string(100, 'x'), &out, 50), 0x30000002);
}

// Only the value 0 switches a part off: an empty UNIT or a VALUE of 5 leaves both shown. Tags that
// touch are replaced one after the other with nothing between, hence "21 °C" followed by "1".
TEST_F(Www2Screen, ValueTags) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"T={{$$V VAR=t$$}}.", "T=21 °C."},
        {"{{$$V VAR=t;UNIT=0$$}}", "21"},
        {"{{$$V VAR=t;VALUE=0$$}}", "°C"},
        {"{{$$V VAR=t;UNIT=;VALUE=5$$}}", "21 °C"},
        {"{{$$V VAR=nieznana$$}}", "-"},
        {"{{$$V VAR=t$$}}{{$$V VAR=on;UNIT=0$$}}", "21 °C1"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(run(vqxs_www2_user_screen_values, c.in, &out), 0) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// TIME picks the span in seconds: 0 is an hour, 1 six hours, 2 twelve hours, 3 a day, 4 a week and
// 5 thirty days, with a day when it is absent. Sizes are held within limits: X=50 becomes 300 and
// X=1200 becomes 1000, while Y=50 becomes 100 and Y=5000 becomes 1000. Colour parts stop at 255,
// so 0, 128 and 300 give 0x0080FF.
TEST_F(Www2Screen, ChartTags) {
    struct Case {
        const char *in;
        std::vector<std::string> tables;
        int64_t span;
        int width, height;
        uint32_t background;
        // Null where the row is only about the arguments of the chart call and the HTML is not
        // compared.
        const char *out;
    } cases[] = {
        {"{{$$G VAR=dev/t$$}}", {"dev/t"}, 86400, 700, 700, 0xFFFFFF,
         "<img src='images\\temp\\chart_1.png' alt='Wykres'>\r\n"},
        {"{{$$G VAR=a;VAR=b;TIME=0;X=50;Y=5000$$}}", {"a", "b"}, 3600, 300, 1000, 0xFFFFFF,
         "<img src='images\\temp\\chart_1.png' alt='Wykres'>\r\n"},
        {"{{$$G VAR=a;TIME=3$$}}", {"a"}, 86400, 700, 700, 0xFFFFFF, nullptr},
        {"{{$$G VAR=a;TIME=1;X=1200;Y=50$$}}", {"a"}, 21600, 1000, 100, 0xFFFFFF, nullptr},
        {"{{$$G VAR=a;TIME=2$$}}", {"a"}, 43200, 700, 700, 0xFFFFFF, nullptr},
        {"{{$$G VAR=a;TIME=4$$}}", {"a"}, 604800, 700, 700, 0xFFFFFF, nullptr},
        {"{{$$G VAR=a;TIME=5;COLOR_R=0;COLOR_G=128;COLOR_B=300$$}}", {"a"}, 2592000, 700, 700,
         0x0080FF, nullptr},
        {"x{{$$G TIME=0$$}}y", {}, 3600, 700, 700, 0xFFFFFF, "xy"},
    };
    for (const auto &c : cases) {
        // The rows share one fake, so the calls of the row before must go first.
        fake_.charts.clear();
        std::string out;
        EXPECT_EQ(run(vqxs_www2_user_screen, c.in, &out), 0) << c.in;
        // Must stop the test on failure, because the next line reads the first element. The row
        // without VAR also expects one call, with no tables; its empty path leaves no img tag,
        // just "xy".
        ASSERT_EQ(fake_.charts.size(), 1u) << c.in;
        const auto &call = fake_.charts[0];
        EXPECT_EQ(call.tables, c.tables) << c.in;
        EXPECT_EQ(call.span, c.span) << c.in;
        EXPECT_EQ(call.width, c.width) << c.in;
        EXPECT_EQ(call.height, c.height) << c.in;
        EXPECT_EQ(call.background, c.background) << c.in;
        if (c.out != nullptr) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

TEST_F(Www2Screen, FilesAndFolders) {
    vqx_test::temp_dir dir("vqx_www2_screens_");
    const fs::path www = dir.path() / "www";
    // Binary mode keeps the byte count exact, which the size limit below depends on. The stream is
    // a temporary, so the file is closed before the next statement.
    auto write = [](const fs::path &p, const std::string &text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    };
    const std::string head = "<body>", tail = "</body>";
    // Exactly the largest file allowed: 6 bytes of opening tag, 65522 of filling and 7 of closing
    // tag make 65535. One more byte, as in za_duzy, is refused.
    std::string fits = head + std::string(65535 - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(fits.size(), 65535u);
    write(www / "duzy" / "index.html", fits);
    write(www / "za_duzy" / "index.html", fits + "a");
    // A folder without an index.html is still listed as a screen; its body is then an error text.
    fs::create_directories(www / "pusty");
    write(www / "ekran 10" / "index.html", "<BODY class=x>dziesięć</body>");
    write(www / "ekran 9" / "index.html", "dziewięć");
    write(www / "plik.html", "not a folder");
    std::snprintf(www_.www_dir, sizeof www_.www_dir, "%s", www.c_str());
    vqxs_www2_user_screens_load(&www_);
    // The order takes numbers by value, so "ekran 9" comes before "ekran 10", which a plain
    // comparison of characters would reverse. The loose file plik.html is not listed.
    EXPECT_EQ(vqxs_www2_user_screen_names(&www_),
              (std::vector<std::string>{"duzy", "ekran 9", "ekran 10", "pusty", "za_duzy"}));
    std::map<std::string, std::string> bodies;
    for (const vqxs_www2_user_screen_t *s = www_.user_screens; s != nullptr; s = s->next)
        bodies[s->name] = s->body;
    // "<body>" and "</body>" become "<div >" and "</div>".
    EXPECT_EQ(bodies["duzy"].size(), 65535u - 1);
    EXPECT_EQ(bodies["za_duzy"], "VQX error: file size is too large (large than 65535 bytes)");
    EXPECT_EQ(bodies["pusty"], "VQX error: unable to open file pusty/index.html");
    EXPECT_EQ(bodies["ekran 10"], "<div  class=x>dziesięć</div>");
    EXPECT_EQ(bodies["ekran 9"], "dziewięć");
    // Has to stop the test on null, since the next line builds a std::string from the pointer.
    ASSERT_NE(vqxs_www2_user_screen_dir(&www_, "ekran 9"), nullptr);
    EXPECT_EQ(std::string(vqxs_www2_user_screen_dir(&www_, "ekran 9")), (www / "ekran 9").string());
    EXPECT_EQ(vqxs_www2_user_screen_dir(&www_, "brak"), nullptr);
    // Loading again replaces the list; a missing directory leaves it empty.
    vqxs_www2_user_screens_load(&www_);
    // Five names again, not ten: the second load did not append to the first.
    EXPECT_EQ(vqxs_www2_user_screen_names(&www_).size(), 5u);
    std::snprintf(www_.www_dir, sizeof www_.www_dir, "%s", (dir.path() / "brak").c_str());
    vqxs_www2_user_screens_load(&www_);
    EXPECT_TRUE(vqxs_www2_user_screen_names(&www_).empty());
}

// The web server's own folders are never screens, wherever the www folder lies beside them.
TEST_F(Www2Screen, TheImagesFolderAndItsTempAreNoScreens) {
    // The loader is told both folders, and only the position of images_dir decides what is left
    // out. Inside www, the images folder is missing from the list; when www is that folder itself,
    // its temp is. With the two side by side, folders called images and temp under www are
    // ordinary screens.
    struct Case {
        const char *what;
        const char *www;    // under the test's folder
        const char *images; // under the test's folder
        std::vector<std::string> screens;
    };
    const Case cases[] = {
        {"images inside www", "www", "www/images", {"ekran"}},
        {"www is the images folder", "img", "img", {"ekran"}},
        {"images beside www", "site/www", "site/images", {"ekran", "images", "temp"}},
    };
    for (const Case &c : cases) {
        // A new directory for each row, so folders made for one layout cannot show up in the next.
        vqx_test::temp_dir dir("vqx_www2_screens_");
        fs::create_directories(dir.path() / c.images / "temp");
        fs::create_directories(dir.path() / c.www / "ekran");
        std::ofstream(dir.path() / c.www / "ekran" / "index.html") << "<body>e</body>";
        // Folders of those names that are not the server's own stay screens.
        if (std::string(c.www) != c.images && std::string(c.www) + "/images" != c.images) {
            // Reached by the third row only. In the first two, www/images is the server's own
            // folder or www itself is, and extra folders would spoil the expected list.
            fs::create_directories(dir.path() / c.www / "images");
            fs::create_directories(dir.path() / c.www / "temp");
        }
        std::snprintf(www_.www_dir, sizeof www_.www_dir, "%s", (dir.path() / c.www).c_str());
        std::snprintf(www_.images_dir, sizeof www_.images_dir, "%s",
                      (dir.path() / c.images).c_str());
        vqxs_www2_user_screens_load(&www_);
        EXPECT_EQ(vqxs_www2_user_screen_names(&www_), c.screens) << c.what;
        // The folders without an index.html get an error text as their body. It may name the
        // screen but must not show a visitor where the files lie on the server's disk.
        for (const vqxs_www2_user_screen_t *s = www_.user_screens; s != nullptr; s = s->next)
            EXPECT_EQ(s->body.find(dir.path().string()), std::string::npos) << s->body;
    }
}

} // namespace

// Configuration tree: paths, values and limits, the text format in both directions, and
// saving that never damages the file already on disk.
#include "common/cfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::read_file;

namespace {

// Base fixture for the tests that need only a tree in memory. gtest builds a new fixture object
// for each test, so each one starts from a freshly initialised root and nothing carries over
// between tests. Within a test the tree does carry over, so table-driven cases either clear it
// first or rely on parse() replacing its content.
class CfgTest : public ::testing::Test {
  protected:
    void SetUp() override { cfg_init(&tree); }
    void TearDown() override { cfg_destroy(&tree); }

    std::string text() { return text_of(&tree); }

    // Static and taking a node so that a second tree, such as a copy, can be written the same way
    // as the fixture's own. cfg_to_text hands over a buffer that the caller must free. A null
    // buffer becomes an empty string, so a failed call shows up as a failed expectation and not as
    // a std::string built from null.
    static std::string text_of(const cfg_node_t *t) {
        char *out = nullptr;
        EXPECT_EQ(cfg_to_text(t, &out), 0);
        std::string s = out ? out : "";
        free(out);
        return s;
    }

    // Parsing replaces what the tree held before. Several loops below parse one input after
    // another without clearing and compare the whole text each time, so they depend on this.
    int parse(const std::string &s) { return cfg_parse_text(&tree, s.c_str()); }

    // The root is itself a node held by value. The same address therefore serves as the tree
    // argument and, in calls such as cfg_node_delete, as the node argument, while a null node in
    // the setters and getters stands for the root.
    cfg_node_t tree;
};

// Writes files into a fresh directory that is removed afterwards.
class CfgFileTest : public CfgTest {
  protected:
    // Binary mode keeps CR, LF and NUL bytes exactly as given. The stream closes when it goes out
    // of scope, so the content is on disk before the caller goes on to load or save.
    static void write_bytes(const fs::path &p, const std::string &bytes) {
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    // Lists everything in the directory, not just the expected files, so a temporary file left
    // behind by a save makes the comparison fail. The iteration order is unspecified, hence the
    // sort.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its value from tmp.path().
    vqx_test::temp_dir tmp{"cfg_test_"};
    const fs::path dir = tmp.path();
};

// ---- Paths and sections --------------------------------------------------------------------

TEST_F(CfgTest, LookupStopsAtEmptyComponentOrLeadingSlash) {
    cfg_node_t *a = cfg_add_node(&tree, nullptr, "a");
    // Adding "a/b" goes through the "a" that already exists and does not make a second one; the
    // lookups below depend on both pointers belonging to one branch.
    cfg_node_t *ab = cfg_add_node(&tree, nullptr, "a/b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ab, nullptr);

    // The walk returns the node reached so far as soon as it meets an empty component. "/a" starts
    // with one, so it gives the root; "a//b" has taken one step, so it gives "a" and the "b" is
    // not looked at. A component that is named but absent gives null instead, as with "a/x".
    struct {
        const char *path;
        const cfg_node_t *expected;
    } cases[] = {
        {"", &tree}, {"/a", &tree},  {"a", a},         {"a/b", ab},        {"a//b", a},
        {"a/", a},   {"x", nullptr}, {"a/x", nullptr}, {"a/b/c", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cfg_find_node(&tree, nullptr, c.path), c.expected) << c.path;
    // With a start node the path is relative to it, and an empty path gives the start node back.
    EXPECT_EQ(cfg_find_node(&tree, a, "b"), ab);
    EXPECT_EQ(cfg_find_node(&tree, a, ""), a);
}

// Creation treats empty components differently from lookup: it skips them. "/a/b" therefore
// reaches "a/b" here, while cfg_find_node with the same text would stop at the root. Code that
// creates with one spelling and looks up with the same one must not start the path with a slash.
TEST_F(CfgTest, CreatingSkipsEmptyComponents) {
    cfg_node_t *ab = cfg_add_node(&tree, nullptr, "a/b");
    for (const char *path : {"/a/b", "a//b", "//a///b/"})
        EXPECT_EQ(cfg_add_node(&tree, nullptr, path), ab) << path;
    EXPECT_EQ(cfg_add_section(&tree, "/a/b/c"), 0);
    EXPECT_NE(cfg_find_node(&tree, ab, "c"), nullptr);
    // A path made of nothing but slashes has no component to create, so the start node itself
    // comes back.
    EXPECT_EQ(cfg_add_node(&tree, nullptr, "/"), &tree);
}

TEST_F(CfgTest, NodeNameAndPath) {
    cfg_node_t *n = cfg_add_node(&tree, nullptr, "device/3");
    EXPECT_STREQ(cfg_node_name(&tree, n), "3");
    EXPECT_EQ(cfg_node_name(&tree, nullptr), nullptr);

    char buf[32];
    EXPECT_EQ(cfg_node_path(&tree, n, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/device/3");
    EXPECT_EQ(cfg_node_path(&tree, nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    // Five bytes hold "/dev" and the terminator. The path is cut to fit and the call still returns
    // 0, so a caller cannot tell a cut path from a whole one by the return code. Only a zero size
    // or a null buffer is refused.
    EXPECT_EQ(cfg_node_path(&tree, n, buf, 5), 0);
    EXPECT_STREQ(buf, "/dev");
    EXPECT_EQ(cfg_node_path(&tree, n, buf, 0), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_node_path(&tree, n, nullptr, 10), SYS_ERROR_INVALID_PARAMETER);
}

TEST_F(CfgTest, DeleteSectionsAndValues) {
    cfg_set_string_at(&tree, "a/b", "k", "v");
    cfg_set_string_at(&tree, "a", "k", "v");
    EXPECT_FALSE(cfg_delete_section(&tree, "x"));
    EXPECT_FALSE(cfg_delete_section(&tree, ""));   // the root stays
    EXPECT_FALSE(cfg_delete_section(&tree, "/a")); // a leading slash names the root
    // The node form reports the refusal to delete the root with an error code, where the path form
    // returns false.
    EXPECT_EQ(cfg_node_delete(&tree, &tree), SYS_ERROR_INVALID_PARAMETER);

    EXPECT_FALSE(cfg_delete_value_at(&tree, "a", "missing"));
    EXPECT_FALSE(cfg_delete_value_at(&tree, "x", "k"));
    EXPECT_TRUE(cfg_delete_value_at(&tree, "a", "k"));
    EXPECT_EQ(cfg_get_value_at(&tree, "a", "k"), nullptr);

    // The child goes first. Its parent stays in place, which the successful delete of "a" just
    // below relies on.
    EXPECT_TRUE(cfg_delete_section(&tree, "a/b"));
    EXPECT_EQ(cfg_find_node(&tree, nullptr, "a/b"), nullptr);
    EXPECT_TRUE(cfg_delete_section(&tree, "a"));
    EXPECT_EQ(text(), "");
}

TEST_F(CfgTest, UniqueChildrenCountDownFromTheClock) {
    // With the clock fixed at 1000 the generated names are predictable. Each call starts from the
    // clock reading and steps down past names already taken: 1000, then 999, then 998.
    sys_fake_clock_install(0, 1000, 0);
    cfg_node_t *parent = cfg_add_node(&tree, nullptr, "notes");
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        cfg_node_t *n = cfg_add_node_unique(&tree, parent);
        ASSERT_NE(n, nullptr);
        names.emplace_back(cfg_node_name(&tree, n));
    }
    sys_fake_clock_remove();
    EXPECT_EQ(names, (std::vector<std::string>{"1000", "999", "998"}));
}

TEST_F(CfgTest, UniqueChildNamesGoUpOrDownFromTheClock) {
    sys_fake_clock_install(0, 1000, 0);
    cfg_node_t *parent = cfg_add_node(&tree, nullptr, "notes");
    // The clock reading itself is tried first, and the step applies only while the name is taken.
    // With 1000, 1001 and 1003 taken and a step of +1, the gap at 1002 is used and not 1004. With
    // only 1001 taken and a step of -1, 1000 is free at once.
    const struct {
        std::vector<const char *> taken;
        int step;
        const char *expected;
    } cases[] = {
        {{}, +1, "1000"},
        {{"1000"}, +1, "1001"},
        {{"1000", "1001", "1003"}, +1, "1002"},
        {{"1000", "999"}, -1, "998"},
        {{"1001"}, -1, "1000"},
    };
    for (const auto &c : cases) {
        cfg_clear(&tree);
        // Clearing removes the sections, so the earlier parent pointer must not be used again; the
        // parent is made anew after each clear.
        parent = cfg_add_node(&tree, nullptr, "notes");
        for (const char *name : c.taken) cfg_add_node(&tree, parent, name);
        EXPECT_EQ(cfg_unique_child_name(&tree, parent, c.step), c.expected) << c.step;
    }
    // Two sections made within one second get two names.
    cfg_clear(&tree);
    parent = cfg_add_node(&tree, nullptr, "notes");
    // A name counts as taken once cfg_add_node has made its section. The first pass adds 1000, so
    // the second finds it in use and moves on to 1001.
    for (int i = 0; i < 2; ++i)
        cfg_add_node(&tree, parent, cfg_unique_child_name(&tree, parent, +1).c_str());
    sys_fake_clock_remove();
    EXPECT_NE(cfg_find_node(&tree, parent, "1000"), nullptr);
    EXPECT_NE(cfg_find_node(&tree, parent, "1001"), nullptr);
    // Without a tree the result is an empty string and not a crash.
    EXPECT_EQ(cfg_unique_child_name(nullptr, nullptr, +1), "");
}

// ---- Values --------------------------------------------------------------------------------

TEST_F(CfgTest, SettersRefuseTextsAtTheLimit) {
    // CFG_TEXT_MAX is the longest length accepted, for keys and for values alike; one character
    // more is refused.
    std::string max(CFG_TEXT_MAX, 'x');
    std::string over(CFG_TEXT_MAX + 1, 'x');
    EXPECT_EQ(cfg_set_string(&tree, nullptr, "k", max.c_str()), 0);
    EXPECT_EQ(cfg_set_string(&tree, nullptr, max.c_str(), "v"), 0);
    EXPECT_EQ(cfg_set_string(&tree, nullptr, "k2", over.c_str()), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_set_string(&tree, nullptr, over.c_str(), "v"), SYS_ERROR_INVALID_PARAMETER);
    // The path form turns the same refusals into SYS_E_SYSTEM, while the node form returns
    // SYS_ERROR_INVALID_PARAMETER. Callers that compare codes must know which form they used.
    EXPECT_EQ(cfg_set_string_at(&tree, "s", "k", over.c_str()), SYS_E_SYSTEM);
    EXPECT_EQ(cfg_set_string_at(&tree, "s", over.c_str(), "v"), SYS_E_SYSTEM);
    EXPECT_EQ(cfg_get_value(&tree, nullptr, "k2"), nullptr);
    EXPECT_EQ(cfg_find_node(&tree, nullptr, "s"), nullptr); // a refused set creates nothing

    // Keys the text form could not carry back.
    for (const char *key : {"", "a\nb", "a\rb", "/x", "/"}) {
        // In the text form an empty key makes the reader skip the line, a CR or LF ends the line
        // early, and a token starting with '/' opens a section even when it is quoted. Such keys
        // are stopped at the setter.
        EXPECT_EQ(cfg_set_string(&tree, nullptr, key, "v"), SYS_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(cfg_set_string_at(&tree, "s", key, "v"), SYS_E_SYSTEM);
    }
    EXPECT_EQ(cfg_set_string(&tree, nullptr, nullptr, "v"), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_set_string(&tree, nullptr, "k", nullptr), SYS_ERROR_INVALID_PARAMETER);
}

TEST_F(CfgTest, SettingDecodesLineBreakSequencesAndReplaces) {
    cfg_node_t *s = cfg_add_node(&tree, nullptr, "s");
    // "_@lr" stands for CR and "_@nl" for LF, and the setter stores the decoded characters.
    EXPECT_EQ(cfg_set_string(&tree, s, "k", "one_@lr_@nltwo"), 0);
    EXPECT_STREQ(cfg_get_value(&tree, s, "k"), "one\r\ntwo");
    // Only complete sequences are decoded. Here "_@n" is followed by '_' and not 'l', so it stays
    // as it is; the "_@nl" after it becomes LF and the final 'l' is ordinary text.
    EXPECT_EQ(cfg_set_string(&tree, s, "k", "_@n_@nll"), 0);
    EXPECT_STREQ(cfg_get_value(&tree, s, "k"), "_@n\nl");
    EXPECT_STREQ(cfg_get_string(&tree, s, "missing", "def"), "def");
    EXPECT_STREQ(cfg_get_string(&tree, s, "k", "def"), "_@n\nl");
}

TEST_F(CfgTest, PathListForms) {
    // The path parts come last and end with a null pointer, which is what marks the end of the
    // variable argument list. One part may hold several components: "a" and "b/c" reach the same
    // section as "a", "b", "c".
    EXPECT_EQ(cfg_set_string_v(&tree, "k", "v", "a", "b/c", nullptr), 0);
    EXPECT_EQ(cfg_set_int_v(&tree, "n", -7, "a", nullptr), 0);
    EXPECT_STREQ(cfg_get_value_at(&tree, "a/b/c", "k"), "v");
    EXPECT_STREQ(cfg_get_value_v(&tree, "k", "a", "b", "c", nullptr), "v");
    // One missing part anywhere in the list makes the whole lookup fail, which gives null here and
    // the default in the integer form.
    EXPECT_EQ(cfg_get_value_v(&tree, "k", "a", "x", "c", nullptr), nullptr);
    EXPECT_EQ(cfg_get_int_v(&tree, "n", 5, "a", nullptr), -7);
    EXPECT_EQ(cfg_get_int_v(&tree, "n", 5, "b", nullptr), 5);
    EXPECT_EQ(cfg_set_int_at(&tree, "x/y", "n", 42), 0);
    EXPECT_EQ(cfg_get_int_at(&tree, "x/y", "n", 0), 42);
}

TEST_F(CfgTest, TypedGetters) {
    // The start of the text decides between conversion and default. A digit or '-' is accepted by
    // all three getters, so "-" alone converts to 0; '.' is accepted by the unsigned and double
    // getters but not by the int one, so ".5" gives -99, 0 and 0.5. A leading '+' or blank gives
    // the default. Out of range the getters differ: 4294967296 becomes 0 as int but stops at
    // 4294967295 as unsigned, and "-1" read as unsigned wraps to 4294967295.
    struct {
        const char *text;
        int as_int;
        unsigned as_uint;
        double as_double;
    } cases[] = {
        // default is -99 / 99 / -1.5 when the text does not start as a number
        {"12abc", 12, 12, 12.0}, {"-1", -1, 4294967295u, -1.0},
        {".5", -99, 0, 0.5},     {"+5", -99, 99, -1.5},
        {" 5", -99, 99, -1.5},   {"abc", -99, 99, -1.5},
        {"", -99, 99, -1.5},     {"4294967296", 0, 4294967295u, 4294967296.0},
        {"-", 0, 0, 0.0},        {"007", 7, 7, 7.0},
    };
    for (const auto &c : cases) {
        // The empty text is stored as a present but empty value, so its defaults come from the
        // conversion and not from a missing key.
        cfg_set_string(&tree, nullptr, "k", c.text);
        EXPECT_EQ(cfg_get_int(&tree, nullptr, "k", -99), c.as_int) << c.text;
        EXPECT_EQ(cfg_get_uint(&tree, nullptr, "k", 99), c.as_uint) << c.text;
        EXPECT_EQ(cfg_get_double(&tree, nullptr, "k", -1.5), c.as_double) << c.text;
    }
    EXPECT_EQ(cfg_get_int(&tree, nullptr, "missing", 3), 3);
    EXPECT_EQ(cfg_get_uint(&tree, nullptr, "missing", 3), 3u);
    EXPECT_EQ(cfg_get_double(&tree, nullptr, "missing", 3.5), 3.5);
}

TEST_F(CfgTest, NumberSettersAreLocaleIndependent) {
    const char *old = setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale is changed.
    std::string saved = old ? old : "C";
    // Polish writes the decimal separator as a comma. Formatting that followed the locale would
    // store "1,500000", which the text comparison below would catch.
    bool polish = setlocale(LC_NUMERIC, "pl_PL.UTF-8") != nullptr;

    EXPECT_EQ(cfg_set_double(&tree, nullptr, "d", 1.5), 0);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int expression.
    EXPECT_EQ(cfg_set_int(&tree, nullptr, "i", -2147483647 - 1), 0);
    EXPECT_EQ(cfg_set_uint(&tree, nullptr, "u", 4294967295u), 0);
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "d"), "1.500000");
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "i"), "-2147483648");
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "u"), "4294967295");
    EXPECT_EQ(cfg_get_double(&tree, nullptr, "d", 0), 1.5);

    // The locale belongs to the whole process, so it is put back before GTEST_SKIP leaves the
    // function. Without the Polish locale the expectations above have still run, in whatever
    // locale was active.
    setlocale(LC_NUMERIC, saved.c_str());
    if (!polish) GTEST_SKIP() << "pl_PL.UTF-8 locale not installed";
}

TEST_F(CfgTest, CopyValue) {
    cfg_node_t *a = cfg_add_node(&tree, nullptr, "a");
    cfg_node_t *b = cfg_add_node(&tree, nullptr, "b");
    cfg_set_string(&tree, a, "k", "v");
    EXPECT_EQ(cfg_copy_value(&tree, b, a, "k"), 0);
    EXPECT_STREQ(cfg_get_value(&tree, b, "k"), "v");
    // Copying a key the source does not have counts as success and leaves no empty value in the
    // destination.
    EXPECT_EQ(cfg_copy_value(&tree, b, a, "missing"), 0);
    EXPECT_EQ(cfg_get_value(&tree, b, "missing"), nullptr);
}

TEST_F(CfgTest, ModifiedFlag) {
    EXPECT_FALSE(cfg_is_modified(&tree));
    // Resets the flag before each operation, so a change reported by an earlier one cannot hide a
    // missing one. The calls build on each other: the value must be set before it can be deleted,
    // and its section must still exist when its turn comes.
    auto expect_change = [&](const char *what, auto op) {
        tree.modified = 0;
        op();
        EXPECT_TRUE(cfg_is_modified(&tree)) << what;
    };
    expect_change("add section", [&] { cfg_add_section(&tree, "a/b"); });
    expect_change("set in root", [&] { cfg_set_string(&tree, nullptr, "k", "v"); });
    expect_change("set below", [&] { cfg_set_string_at(&tree, "a/b", "k", "v"); });
    expect_change("delete value", [&] { cfg_delete_value_at(&tree, "a/b", "k"); });
    expect_change("delete section", [&] { cfg_delete_section(&tree, "a/b"); });
    expect_change("clear", [&] { cfg_clear(&tree); });
    // A delete that finds nothing must leave the flag alone, otherwise an unchanged tree would
    // look as if it needed saving.
    tree.modified = 0;
    EXPECT_FALSE(cfg_delete_value(&tree, nullptr, "missing"));
    EXPECT_FALSE(cfg_is_modified(&tree));
}

// ---- Iteration -----------------------------------------------------------------------------

TEST_F(CfgTest, IterationFollowsNaturalOrder) {
    for (const char *name : {"dev10", "dev2", "Dev3", "a", "A"})
        cfg_add_section(&tree, (std::string("d/") + name).c_str());
    cfg_iter_t it;
    ASSERT_TRUE(cfg_children_begin(&tree, "d", &it));
    // Before the first step there is no current entry, so the key is null. After a step,
    // cfg_iter_key repeats the current name without moving on.
    EXPECT_EQ(cfg_iter_key(&it), nullptr);
    std::vector<std::string> names;
    while (const char *n = cfg_iter_next(&it)) {
        names.emplace_back(n);
        EXPECT_STREQ(cfg_iter_key(&it), n);
    }
    // Digit runs compare as numbers, so dev2 comes before dev10, and letter case does not separate
    // dev2 from Dev3. Case only settles names that are otherwise equal, which puts "A" before "a".
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "dev2", "Dev3", "dev10"}));

    cfg_set_string(&tree, nullptr, "k10", "ten");
    cfg_set_string(&tree, nullptr, "k9", "nine");
    ASSERT_TRUE(cfg_root_values_begin(&tree, &it));
    EXPECT_STREQ(cfg_iter_next_key(&it), "k9");
    EXPECT_STREQ(cfg_iter_key(&it), "k9");
    // cfg_iter_next_item returns the entry itself as an untyped pointer. The cast must match how
    // the iterator was started: cfg_value_t after a values begin, cfg_node_t after a children
    // begin.
    auto *entry = static_cast<cfg_value_t *>(cfg_iter_next_item(&it));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->value, "ten");
    EXPECT_EQ(cfg_iter_next(&it), nullptr);

    ASSERT_TRUE(cfg_values_begin(&tree, "d/a", &it)); // exists, holds no values
    EXPECT_EQ(cfg_iter_next(&it), nullptr);
    // A failed begin still leaves the iterator usable: the next step returns null. A loop over a
    // missing section therefore runs zero times even if the caller ignores the result of begin.
    EXPECT_FALSE(cfg_values_begin(&tree, "missing", &it));
    EXPECT_EQ(cfg_iter_next(&it), nullptr);
    EXPECT_FALSE(cfg_children_begin(&tree, "missing", &it));
    EXPECT_EQ(cfg_iter_next_key(&it), nullptr);
    ASSERT_TRUE(cfg_node_children_begin(&tree, nullptr, &it));
    EXPECT_STREQ(cfg_iter_next(&it), "d");
}

// ---- Text form -----------------------------------------------------------------------------

TEST_F(CfgTest, ValueQuotingAndEscapesRoundTrip) {
    struct {
        const char *key;
        const char *value;
        const char *line;
    } cases[] = {
        {"plain", "text", "plain text\n"},
        {"a key", "v", "\"a key\" v\n"},
        {"k", "two\r\nlines", "k two_@lr_@nllines\n"},
        {"k", "say \"hi\"", "k \"say \\\"hi\\\"\"\n"},
        {"k", "a#b", "k \"a\\#b\"\n"},
        {"k", "C:\\dir\\", "k \"C:\\\\dir\\\\\"\n"},
        {"k", "tab\there", "k \"tab\there\"\n"},
        {"k", "", "k \n"},
        {"k", "a b\nc", "k \"a b_@nlc\"\n"},
        {"#k", "v", "\"\\#k\" v\n"},
        {"k\\", "\"", "\"k\\\\\" \"\\\"\"\n"},
    };
    for (const auto &c : cases) {
        cfg_clear(&tree);
        ASSERT_EQ(cfg_set_string(&tree, nullptr, c.key, c.value), 0) << c.line;
        std::string written = text();
        EXPECT_EQ(written, c.line);

        ASSERT_EQ(parse(written), 0) << c.line;
        const char *back = cfg_get_value(&tree, nullptr, c.key);
        ASSERT_NE(back, nullptr) << c.line;
        EXPECT_STREQ(back, c.value) << c.line;
        // Writing the tree that was just read must give the same text again, so repeated saves do
        // not pile up quotes or backslashes.
        EXPECT_EQ(text(), written);
    }
}

TEST_F(CfgTest, WritesSectionsDepthFirstInNaturalOrder) {
    cfg_set_string(&tree, nullptr, "root", "1");
    cfg_set_string_at(&tree, "dev10", "k", "v");
    cfg_set_string_at(&tree, "dev2/x", "k", "v");
    cfg_add_section(&tree, "dev2/empty");
    cfg_set_string_at(&tree, "dev2", "a", "1");
    cfg_set_string_at(&tree, "dev2", "A", "2");
    cfg_add_section(&tree, "only/children/leaf");

    // Root values have to come first, because any value after a section line belongs to that
    // section. A section gets a line if it holds values or has no children; "only" and
    // "only/children" have neither reason, so only the leaf is listed.
    const char *expected = "root 1\n"
                           "/dev2\n"
                           "A 2\n"
                           "a 1\n"
                           "/dev2/empty\n"
                           "/dev2/x\n"
                           "k v\n"
                           "/dev10\n"
                           "k v\n"
                           "/only/children/leaf\n";
    EXPECT_EQ(text(), expected);

    ASSERT_EQ(parse(expected), 0);
    EXPECT_EQ(text(), expected);
    EXPECT_NE(cfg_find_node(&tree, nullptr, "dev2/empty"), nullptr);
    // The intermediate sections had no line of their own; reading the leaf's path creates them
    // again.
    EXPECT_NE(cfg_find_node(&tree, nullptr, "only/children"), nullptr);
}

// The tree as a list: one entry per section ("/" before each name) and one per value
// ("path key=value"), walked through the tree itself rather than the writer under test.
void shape_of(const cfg_node_t *tree, const cfg_node_t *node, const std::string &path,
              std::vector<std::string> *out) {
    // The section is recorded even when it holds no values, so a lost empty section makes two
    // lists differ. The root appears as an empty string.
    out->push_back(path);
    // The value table may be null for a section without values, so it is tested before the
    // traverser is set up.
    if (node->values) {
        avl_traverser trav;
        avl_t_init(&trav, node->values);
        while (auto *v = static_cast<const cfg_value_t *>(avl_t_next(&trav)))
            out->push_back(path + " " + v->key + "=" + v->value);
    }
    cfg_iter_t it;
    cfg_node_children_begin(tree, node, &it);
    // Here the items are child nodes. A section without children gives null at once, which ends
    // the recursion.
    while (auto *child = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
        shape_of(tree, child, path + "/" + child->name, out);
}

std::vector<std::string> shape(const cfg_node_t *tree) {
    std::vector<std::string> out;
    shape_of(tree, tree, "", &out);
    return out;
}

TEST_F(CfgTest, SectionNamesSurviveTheTextForm) {
    // The leading slash stays outside the quotes and marks the section line; the quotes cover the
    // rest of the path. Escaping inside them is the same as for values, but line break sequences
    // in names are left as plain text.
    struct {
        const char *path; // the section, made through the API
        const char *line; // its section line
    } cases[] = {
        {"dev/3", "/dev/3"},       // plain names stay unquoted, as files already written have them
        {"a b", "/\"a b\""},       // came back as "a", its values merged into "a"
        {"a#b", "/\"a\\#b\""},     // came back as "a"
        {"a\"b", "/\"a\\\"b\""},   // came back as "ab"
        {"a\\b", "/\"a\\\\b\""},   // escaped inside quotes, as in values
        {"tab\tx", "/\"tab\tx\""}, // a tab ends a token outside quotes
        {"#", "/\"\\#\""},         // the name alone would be a comment line
        {"x/a b/c", "/\"x/a b/c\""}, // one pair of quotes around the whole path
        {"a_@nlb", "/a_@nlb"},       // names are never decoded
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        cfg_clear(&tree);
        // A neighbour whose name is the start of the case's: values must not move into it.
        ASSERT_EQ(cfg_set_string_at(&tree, "a", "k", "neighbour"), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, c.path, "k", "v"), 0);
        // Taken before anything is written or parsed, so it describes the tree as the API built it
        // and serves as the reference for both rounds.
        std::vector<std::string> before = shape(&tree);
        std::string written = text();
        // The value line is part of the searched text, so it must follow its own section line
        // directly. Finding the section line alone would not show that the value stayed there.
        EXPECT_NE(written.find(std::string(c.line) + "\nk v\n"), std::string::npos) << written;

        // tree -> text -> tree -> text -> tree: the same tree and the same text each time.
        ASSERT_EQ(parse(written), 0);
        EXPECT_EQ(shape(&tree), before);
        EXPECT_STREQ(cfg_get_value_at(&tree, "a", "k"), "neighbour");
        std::string again = text();
        EXPECT_EQ(again, written);
        ASSERT_EQ(parse(again), 0);
        EXPECT_EQ(shape(&tree), before);
    }
}

// Texts as a client or a hand edit may give them: reading, writing and reading again gives
// the same tree as the first reading.
TEST_F(CfgTest, TextTreeTextTreeGivesTheSameTree) {
    const char *inputs[] = {
        "/\"a b\"\nk 1\n/a\nk 2\n",                      // two sections, "a b" and "a"
        "/a\\ b\nk 1\n",                                 // an escaped blank in a name
        "/\"a#b\"\nk 1\n/a#b\nk 2\n",                    // "a#b", then "a"
        "/\"x\\\"y\" trailing words\nk 1\n",             // a quote in a name
        "/p/\"q r\"/s\nk 1\n",                           // the quote ends it: "p/q r"
        "/\"q\\\\\"\n/\"\t\"\n",                         // a backslash, a tab, no values
        "r 1\n/\"/lead/ing\"\n\"#k\" \"#v\"\n/\nr2 2\n", // root values around a section
        "\"/not a key\" v\n",                            // a quoted '/' still opens a section
        "k a_@lrb\n/\"s_@nl\"\nk \"x y\"\n",             // line breaks in values only
        "//\"a b\"//c//\nk v\n",                         // empty components skipped
    };
    for (const char *input : inputs) {
        SCOPED_TRACE(input);
        ASSERT_EQ(parse(input), 0);
        // The input may be spelled in a way the writer would not use, so the tree from the first
        // reading is the reference and not the input text. From then on, text and tree must both
        // stay the same.
        std::vector<std::string> first = shape(&tree);
        std::string written = text();
        ASSERT_EQ(parse(written), 0) << written;
        EXPECT_EQ(shape(&tree), first) << written;
        EXPECT_EQ(text(), written);
    }
}

TEST_F(CfgTest, ParsesLinesAsTheReaderSeesThem) {
    // The canonical text also shows the writer's ordering, so lines may change places: after the
    // unterminated quote, "j 1" is written before k. A quote inside a token continues it, so ab"c
    // d" is one token, but a closing quote ends the token, so "a b"c gives a key and a value.
    struct {
        const char *name;
        const char *input;
        const char *canonical; // the tree written back
    } cases[] = {
        {"key without value", "k\n", "k \n"},
        {"key then empty quotes", "k \"\"\n", "k \n"},
        {"key then comment", "k#c\n", "k \n"},
        {"value then comment", "k v # note\n", "k v\n"},
        {"words after the value ignored", "k v w\n", "k v\n"},
        {"comments and blank lines", "# c\n \t \n\nk v\n", "k v\n"},
        {"root before first section", "r 1\n/s\nk v\n", "r 1\n/s\nk v\n"},
        {"slash alone selects the root", "/s\n/\nr 1\n", "r 1\n/s\n"},
        {"line ends CR LF, CR and LF", "/s\r\na 1\rb 2\nc 3", "/s\na 1\nb 2\nc 3\n"},
        {"quote opening mid-token", "k ab\"c d\"\n", "k \"abc d\"\n"},
        {"value right after quoted key", "\"a b\"c\n", "\"a b\" c\n"},
        {"quoted empty key skips the line", "\"\" v\n", ""},
        {"unterminated quote ends at line end", "k \"a b\nj 1\n", "j 1\nk \"a b\"\n"},
        {"backslash before ordinary char kept", "k C:\\dir\n", "k \"C:\\\\dir\"\n"},
        {"escaped blank joins words", "k a\\ b\n", "k \"a b\"\n"},
        {"backslash at end of line", "k a\\\nj 1\n", "j 1\nk \"a\\\\\"\n"},
        {"backslash at end of text", "k a\\", "k \"a\\\\\"\n"},
        {"section name cut at blank", "/a b\nk v\n", "/a\nk v\n"},
        {"key starting with slash is a section", "\"/x\" v\n", "/x\n"},
        {"section line path with empty parts", "//a//b/\nk v\n", "/a/b\nk v\n"},
        {"later value replaces earlier", "k 1\nk 2\n", "k 2\n"},
        {"line break sequences decoded", "k a_@nlb\n", "k a_@nlb\n"},
    };
    for (const auto &c : cases) {
        // No clearing between cases: anything left over from the previous input would show in the
        // text compared below.
        ASSERT_EQ(parse(c.input), 0) << c.name;
        EXPECT_EQ(text(), c.canonical) << c.name;
    }
    parse("k a_@nlb\n");
    // The writer encodes LF as "_@nl" again, so the canonical text looks the same whether or not
    // the reader decoded it. Only the stored value shows that it did.
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "k"), "a\nb");
}

TEST_F(CfgTest, TokenReader) {
    char token[CFG_TOKEN_SIZE];
    size_t length = 0;
    bool more = false;
    // Three reads from one line: the quoted "a b" ends at its closing quote although 'c' follows
    // directly, blanks before a token are skipped, and '#' ends "d" without being consumed.
    const char *text = "  \"a b\"c  d#e";
    const char *p = text;
    ASSERT_EQ(cfg_read_token(&p, token, &length, &more), 0);
    EXPECT_STREQ(token, "a b");
    EXPECT_EQ(length, 3u);
    EXPECT_TRUE(more);
    ASSERT_EQ(cfg_read_token(&p, token, &length, &more), 0);
    EXPECT_STREQ(token, "c");
    EXPECT_TRUE(more);
    ASSERT_EQ(cfg_read_token(&p, token, &length, &more), 0);
    EXPECT_STREQ(token, "d");
    // The flag is true although only a comment follows, so it says that the line goes on and not
    // that another token is there.
    EXPECT_TRUE(more);
    EXPECT_EQ(*p, '#');
    p = "x\r\ny";
    ASSERT_EQ(cfg_read_token(&p, token, &length, &more), 0);
    EXPECT_STREQ(token, "x");
    EXPECT_FALSE(more);
    // The pointer stays on the CR. Stepping over the line end, and counting CR LF as one, is left
    // to the caller.
    EXPECT_EQ(*p, '\r');
}

TEST_F(CfgTest, TokenLimit) {
    // One byte of the buffer is for the terminator, so CFG_TOKEN_SIZE - 1 characters is the
    // longest token.
    std::string max(CFG_TOKEN_SIZE - 1, 'v');
    std::string over(CFG_TOKEN_SIZE, 'v');
    char token[CFG_TOKEN_SIZE];
    size_t length = 0;
    bool more = false;

    const char *p = max.c_str();
    EXPECT_EQ(cfg_read_token(&p, token, &length, &more), 0);
    EXPECT_EQ(length, max.size());
    p = over.c_str();
    EXPECT_EQ(cfg_read_token(&p, token, &length, &more), SYS_E_INTERNAL);
    // On overflow the buffer still holds the part that fitted, properly terminated.
    EXPECT_EQ(strlen(token), CFG_TOKEN_SIZE - 1u);

    // Escapes count as the one character they store: 1023 escaped quotes fit.
    std::string escaped = "\"";
    for (int i = 0; i < CFG_TOKEN_SIZE - 1; ++i)
        escaped += "\\\"";
    escaped += "\"";
    p = escaped.c_str();
    EXPECT_EQ(cfg_read_token(&p, token, &length, &more), 0);
    EXPECT_EQ(length, CFG_TOKEN_SIZE - 1u);

    // A parse stops at the long token; what came before stays.
    EXPECT_EQ(parse("a 1\nk " + over + "\nb 2\n"), SYS_E_INTERNAL);
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "a"), "1");
    EXPECT_EQ(cfg_get_value(&tree, nullptr, "k"), nullptr);
    EXPECT_EQ(cfg_get_value(&tree, nullptr, "b"), nullptr);
}

TEST_F(CfgTest, LongValuesFromTextBeyondTheSetterLimit) {
    // A file may carry up to 1023 characters, and such a value is written back whole, even
    // when quoting doubles it.
    std::string value(1000, 'x');
    // The parser applies the token limit and not the setters' smaller one, so a tree that was read
    // can hold values the setters would refuse.
    ASSERT_EQ(parse("k " + value + "\n"), 0);
    EXPECT_EQ(strlen(cfg_get_value(&tree, nullptr, "k")), 1000u);

    std::string quotes(CFG_TOKEN_SIZE - 1, '"');
    std::string escaped = "\"";
    for (char c : quotes)
        escaped += std::string("\\") + c;
    escaped += "\"";
    ASSERT_EQ(parse("k " + escaped + "\n"), 0);
    EXPECT_EQ(cfg_get_value(&tree, nullptr, "k"), quotes);
    // The stored 1023 quotes take 2048 characters in the text: two for each quote plus the
    // enclosing pair.
    EXPECT_EQ(text(), "k " + escaped + "\n");

    // A section name longer than a lookup takes is stored but never found again.
    std::string name(600, 'n');
    ASSERT_EQ(parse("/" + name + "\nk v\n"), 0);
    EXPECT_EQ(cfg_find_node(&tree, nullptr, name.c_str()), nullptr);
    // The writer walks the nodes directly and needs no lookup by path, so the section is still
    // written in full.
    EXPECT_EQ(text(), "/" + name + "\nk v\n");
}

TEST_F(CfgTest, CopyWholeTree) {
    cfg_set_string_at(&tree, "a/b", "k", "v w");
    cfg_add_section(&tree, "empty");
    cfg_node_t other;
    cfg_init(&other);
    // This value is there to be lost: a whole-tree copy replaces the destination and does not
    // merge into it.
    cfg_set_string(&other, nullptr, "old", "1");
    EXPECT_EQ(cfg_copy(&other, &tree), 0);
    EXPECT_EQ(text_of(&other), text());
    EXPECT_EQ(cfg_get_value(&other, nullptr, "old"), nullptr);
    cfg_destroy(&other);
    cfg_destroy(&other); // a destroyed record may be destroyed again
}

TEST_F(CfgTest, CopySubtree) {
    cfg_set_string_at(&tree, "src", "k", "1");
    cfg_set_string_at(&tree, "src/x/y", "k", "2");
    cfg_add_section(&tree, "src/empty");

    cfg_node_t other;
    cfg_init(&other);
    // The content of "src" lands under "dst/here", which is created on the way; the name "src"
    // itself does not appear in the result.
    EXPECT_EQ(cfg_copy_subtree(&tree, &other, "src", "dst/here"), 0);
    EXPECT_EQ(text_of(&other), "/dst/here\nk 1\n/dst/here/empty\n/dst/here/x/y\nk 2\n");

    // Within one tree, also with the destination next to the source.
    EXPECT_EQ(cfg_copy_subtree(&tree, &tree, "/src/x", "copy"), 0);
    EXPECT_STREQ(cfg_get_value_at(&tree, "copy/y", "k"), "2");
    // Source and destination may be the same section.
    EXPECT_EQ(cfg_copy_subtree(&tree, &tree, "src", "src"), 0);

    std::string too_long(200, 'p');
    // The cases run in order on one tree, so each sees what the earlier ones copied. Copying from
    // the root into one of its children returns 0, while copying "src" to a place inside itself is
    // refused. The 200-character destination name is refused as well.
    struct {
        const char *from;
        const char *to;
        int rc;
    } cases[] = {
        {"", "dst", 0},
        {"src", "/", 0},
        {"src", "src/x/inner", SYS_E_INTERNAL}, // would copy itself forever
        {"src", too_long.c_str(), SYS_E_INTERNAL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cfg_copy_subtree(&tree, &tree, c.from, c.to), c.rc) << c.from << " " << c.to;
    // The refusal comes before the destination is created, so no empty section is left behind.
    EXPECT_EQ(cfg_find_node(&tree, nullptr, "src/x/inner"), nullptr);

    // A value beyond the setters' limit ends the copy with their refusal.
    cfg_clear(&other);
    // Parsing is the way to get a 600-character value into a tree, since the setters would refuse
    // it; the copy stores values under the setters' limit.
    ASSERT_EQ(cfg_parse_text(&other, ("/big\nk " + std::string(600, 'v') + "\n").c_str()), 0);
    EXPECT_EQ(cfg_copy_subtree(&other, &tree, "big", "big"), SYS_ERROR_INVALID_PARAMETER);
    cfg_destroy(&other);
}

// ---- Files ---------------------------------------------------------------------------------

TEST_F(CfgFileTest, SaveLoadSaveIsByteIdentical) {
    cfg_set_string(&tree, nullptr, "title", "Stacja \"Północ\" #1");
    cfg_set_string_at(&tree, "device/10", "note", "line one\r\nline two");
    cfg_set_string_at(&tree, "device/2", "path", "C:\\data\\");
    cfg_add_section(&tree, "device/2/empty");
    cfg_set_string_at(&tree, "site", "", "x"); // refused, nothing created
    fs::path first = dir / "vqxs.cfg";
    fs::path second = dir / "again.cfg";

    ASSERT_EQ(cfg_save(&tree, first.c_str()), 0);
    // A successful save clears the flag, and so does a successful load further down: in both cases
    // tree and file agree.
    EXPECT_FALSE(cfg_is_modified(&tree));
    cfg_node_t loaded;
    cfg_init(&loaded);
    ASSERT_EQ(cfg_load(&loaded, first.c_str()), 0);
    EXPECT_FALSE(cfg_is_modified(&loaded));
    EXPECT_STREQ(cfg_get_value_at(&loaded, "device/10", "note"), "line one\r\nline two");
    ASSERT_EQ(cfg_save(&loaded, second.c_str()), 0);
    EXPECT_EQ(read_file(first), read_file(second));
    // The file holds exactly what cfg_to_text gives, with nothing added before or after.
    EXPECT_EQ(read_file(first), text());
    cfg_destroy(&loaded);
    // Only the two targets remain, so both saves have disposed of their temporary files.
    EXPECT_EQ(entries(), (std::vector<std::string>{"again.cfg", "vqxs.cfg"}));
}

TEST_F(CfgFileTest, LoadAcceptsForeignLineEndsAndStopsAtNul) {
    fs::path p = dir / "in.cfg";
    const char bytes[] = "/s\r\na 1\rb 2\nc 3\0d 4\n";
    // The explicit length keeps the NUL in the middle and drops only the literal's own terminator.
    // Without it the string would end at the NUL, and "d 4" would not reach the file at all.
    write_bytes(p, std::string(bytes, sizeof bytes - 1));
    ASSERT_EQ(cfg_load(&tree, p.c_str()), 0);
    EXPECT_EQ(text(), "/s\na 1\nb 2\nc 3\n");
}

TEST_F(CfgFileTest, LoadErrors) {
    cfg_set_string(&tree, nullptr, "keep", "1");
    EXPECT_EQ(cfg_load(&tree, (dir / "missing.cfg").c_str()), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "keep"), "1"); // untouched when unreadable

    fs::path p = dir / "long.cfg";
    // One character over the token limit, placed on the second line so that the first is already
    // stored when the load fails.
    write_bytes(p, "a 1\nk " + std::string(CFG_TOKEN_SIZE, 'x') + "\n");
    EXPECT_EQ(cfg_load(&tree, p.c_str()), SYS_E_INTERNAL);
    EXPECT_STREQ(cfg_get_value(&tree, nullptr, "a"), "1");
    EXPECT_TRUE(cfg_is_modified(&tree)); // the tree no longer matches any file

    // A load that succeeds works normally on the tree the failed one left half filled.
    write_bytes(p, "k " + std::string(1000, 'x') + "\n");
    EXPECT_EQ(cfg_load(&tree, p.c_str()), 0);
    EXPECT_EQ(strlen(cfg_get_value(&tree, nullptr, "k")), 1000u);
}

TEST_F(CfgFileTest, FailedRenameKeepsTargetAndLeavesNoTemporary) {
    // The target is a non-empty directory: the temporary file is written, the rename fails.
    fs::create_directory(dir / "vqxs.cfg");
    write_bytes(dir / "vqxs.cfg" / "inside", "x");
    cfg_set_string(&tree, nullptr, "k", "v");
    EXPECT_NE(cfg_save(&tree, (dir / "vqxs.cfg").c_str()), 0);
    // A failed save must leave the flag set, or the unsaved changes would be taken for saved.
    EXPECT_TRUE(cfg_is_modified(&tree));
    EXPECT_EQ(read_file(dir / "vqxs.cfg" / "inside"), "x");
    EXPECT_EQ(entries(), (std::vector<std::string>{"vqxs.cfg"}));
}

TEST_F(CfgFileTest, TemporaryFileCannotBeCreated) {
    fs::path p = dir / "missing-dir" / "vqxs.cfg";
    // Saving does not create missing directories; the error is that of the file that could not be
    // opened.
    EXPECT_EQ(cfg_save(&tree, p.c_str()), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir / "missing-dir"));
}

TEST_F(CfgFileTest, WriteErrorKeepsOldFile) {
    fs::path p = dir / "vqxs.cfg";
    write_bytes(p, "old 1\n");
    // Read and write for the owner only, so that the permission check at the end of the test has a
    // distinct mode to compare with.
    chmod(p.c_str(), 0600);
    // Each section takes at least 20 bytes of text, such as "/section0" and "key value" with their
    // line ends, so 200 of them come to at least 4000 bytes, well over the 64-byte limit set
    // below.
    for (int i = 0; i < 200; ++i)
        cfg_set_string_at(&tree, ("section" + std::to_string(i)).c_str(), "key", "value");

    // A file-size limit makes the write fail part-way (EFBIG instead of the signal).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 64;
    // Has to come before the limit takes effect: by default SIGXFSZ ends the process. With the
    // signal ignored, the write fails and the save can return an error.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = cfg_save(&tree, p.c_str());
    // The limit holds for the whole process, so it is lifted directly after the save, before any
    // expectation reports a failure and before the second save.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(rc, sys_errno_to_code(EFBIG));
    EXPECT_EQ(read_file(p), "old 1\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"vqxs.cfg"}));
    EXPECT_TRUE(cfg_is_modified(&tree));

    // The next save replaces it and keeps its permissions.
    ASSERT_EQ(cfg_save(&tree, p.c_str()), 0);
    EXPECT_EQ(read_file(p), text());
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

namespace {

// A line that cannot be read is named by its number and the key (or section) on it.
TEST_F(CfgFileTest, LoadErrorNamesTheLineAndKey) {
    // Longer than a token can be, so the key itself is what stops the reader.
    const std::string long_key(1100, 'y');
    // Lines count from 1, blank ones included, and CR LF, CR and LF each end one line. A name too
    // long for the error record is cut and ends in "...": CFG_ERROR_KEY_SIZE - 4 characters plus
    // three dots leave one byte for the terminator. For a section the leading '/' takes one more
    // place, hence the - 5.
    const struct {
        const char *what;
        std::string text;
        unsigned line;
        std::string key;
    } cases[] = {
        {"long value", "a 1\nk " + std::string(CFG_TOKEN_SIZE, 'x') + "\n", 2, "k"},
        {"long key after blank lines and a section", "/s\n\nb 2\n" + long_key + " 3\n", 4,
         std::string(CFG_ERROR_KEY_SIZE - 4, 'y') + "..."},
        {"long section path, CR LF line ends", "a 1\r\nb 2\r\n/" + std::string(2000, 's') + "\r\n",
         3, "/" + std::string(CFG_ERROR_KEY_SIZE - 5, 's') + "..."},
        {"long quoted value, CR line ends", "a 1\r/s\rk \"" + std::string(1500, 'q') + "\"\r", 3,
         "k"},
    };
    const fs::path p = dir / "bad.cfg";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(p, c.text);
        cfg_parse_error_t where{};
        EXPECT_EQ(cfg_load_at(&tree, p.c_str(), &where), SYS_E_INTERNAL);
        EXPECT_EQ(where.line, c.line);
        EXPECT_EQ(std::string(where.key), c.key);
        cfg_parse_error_t from_text{};
        // The same bytes passed as text must give the same position as the file did, so both ways
        // of reading count lines alike.
        EXPECT_EQ(cfg_parse_text_at(&tree, c.text.c_str(), &from_text), SYS_E_INTERNAL);
        EXPECT_EQ(from_text.line, c.line);
        EXPECT_EQ(std::string(from_text.key), c.key);
    }
}

// A tree whose file would read back as another tree (or not at all) is not written: the old
// file stays and no temporary file is left.
TEST_F(CfgFileTest, SaveRefusesATreeThatWouldNotReadBackTheSame) {
    // Two such names joined by a slash make 1201 characters, more than one token can hold, so the
    // section line could not be read back.
    const std::string name(600, 'n');
    const struct {
        const char *what;
        // The functions return void because the ASSERT macros leave with a plain return, which
        // does not compile in a function returning a value.
        std::function<void(cfg_node_t *)> make;
        bool saved;
    } cases[] = {
        {"values at the token limit, quoted",
         [](cfg_node_t *t) {
             // Each '#' is written with a backslash, so 1023 characters become 2046 plus the
             // quotes. The reader counts the stored characters and not the written ones, so this
             // still reads back and may be saved.
             ASSERT_EQ(cfg_parse_text(
                           t, ("k \"" + std::string(CFG_TOKEN_SIZE - 1, '#') + "\"\n").c_str()),
                       0);
         },
         true},
        {"a section path longer than a token",
         [&](cfg_node_t *t) {
             ASSERT_NE(cfg_add_node(t, nullptr, (name + "/" + name).c_str()), nullptr);
         },
         false},
        {"a section name holding a line break",
         [](cfg_node_t *t) { ASSERT_NE(cfg_add_node(t, nullptr, "a\nb c"), nullptr); }, false},
        {"a section name ending in a carriage return",
         [](cfg_node_t *t) {
             // Names are written without encoding line breaks. The CR would end the section line
             // early, and the value would come back under a section named "s".
             cfg_node_t *n = cfg_add_node(t, nullptr, "s\r");
             ASSERT_NE(n, nullptr);
             ASSERT_EQ(cfg_set_string(t, n, "k", "v"), 0);
         },
         false},
    };
    const fs::path p = dir / "vqxs.cfg";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, because a successful save in an earlier one has replaced
        // it.
        write_bytes(p, "old 1\n");
        cfg_clear(&tree);
        c.make(&tree);
        int rc = cfg_save(&tree, p.c_str());
        // Only success or failure is compared, since the table does not fix which code a refusal
        // gives; the code is printed in hex if the expectation fails.
        EXPECT_EQ(rc == 0, c.saved) << std::hex << rc;
        EXPECT_EQ(entries(), (std::vector<std::string>{"vqxs.cfg"}));
        if (!c.saved) {
            EXPECT_EQ(read_file(p), "old 1\n");
            EXPECT_TRUE(cfg_is_modified(&tree));
            continue;
        }
        cfg_node_t back;
        cfg_init(&back);
        EXPECT_EQ(cfg_load(&back, p.c_str()), 0);
        // An empty result means the two trees do not differ.
        EXPECT_EQ(cfg_difference(&tree, &back), "");
        cfg_destroy(&back);
    }
}

} // namespace

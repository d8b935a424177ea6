/*
 * Checks the text handling beneath the web pages by calling it directly, mostly from tables of
 * input and expected result. The tests that need a server object share a fixture which initialises
 * one and lends it memory owned by the test; the conversion and token tests run without an object.
 * A refusal is looked for in the return code, in the output being left empty and, for the copy
 * functions and the buffer pool, in the text of the message buffer. Output buffers often start
 * with old contents, so a function that forgets to clear them fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "web/www2.h"
#include "web/www2_token.h"

namespace {

// An object with its message buffer and the work buffers, without civetweb.
class Www2Buffers : public ::testing::Test {
  protected:
    // The init call zeroes the whole object, so it has to come before the buffer pointers are set;
    // afterwards it would wipe them. The zeroed work_used flags mark each work buffer as free.
    void SetUp() override {
        vqxs_www2_init(&www_);
        message_.assign(VQXS_WWW2_MESSAGE_SIZE, '\0');
        // The object only borrows this memory. vqxs_www2_set_message may write up to
        // VQXS_WWW2_MESSAGE_SIZE bytes, so the string must have at least that size.
        www_.message = message_.data();
        for (int i = 0; i < VQXS_WWW2_WORK_COUNT; ++i) {
            // The fill of 'x' makes it visible later that handing out a buffer clears its first
            // byte.
            work_[i].assign(64, 'x');
            www_.work[i] = work_[i].data();
        }
    }
    vqxs_www2_t www_{};
    std::string message_;
    std::string work_[VQXS_WWW2_WORK_COUNT];
};

// One call of the parameter reader. The index counts occurrences from 0, and separator 0 stands
// for '&'. A parameter that is not found is no error: rc is 0 and the text empty.
struct ParamCase {
    const char *text;
    const char *name;
    int index;
    char separator;
    const char *expected;
    int rc;
};

TEST_F(Www2Buffers, ParameterReaderFindsDecodesAndRefuses) {
    const std::string long_tail(200, 'z');
    const std::string long_query = "dev_id=7&rest=" + long_tail;
    // One digit past the limit: 128 characters are refused although the caller's buffer holds 256,
    // so the refusal comes from the reader's own bound on a raw value. The 127 digits of just_fits
    // pass it.
    const std::string long_value = "dev_id=" + std::string(128, '1');
    const std::string just_fits = "dev_id=" + std::string(127, '1');
    const ParamCase cases[] = {
        {"a=1&b=2", "b", 0, 0, "2", 0},
        {"xvar=1&var=2", "var", 0, 0, "2", 0}, // a name inside another never matches
        {"xvar=1", "var", 0, 0, "", 0},
        {"var=1&var=2&var=3", "var", 2, 0, "3", 0}, // the third occurrence
        {"var=1&var=2", "var", 2, 0, "", 0},
        {"p=a%2Fb", "p", 0, 0, "a/b", 0},
        {"p=a%2fb", "p", 0, 0, "a%2fb", 0}, // lower-case hex stays
        {"p=100%", "p", 0, 0, "100%", 0},
        {"p=%2541", "p", 0, 0, "%41", 0}, // decoded once, left to right
        {"p=a+b", "p", 0, 0, "a+b", 0},
        {"p=", "p", 0, 0, "", 0},
        {"p=%C5%82", "p", 0, 0, "\xC5\x82", 0}, // UTF-8 stays UTF-8
        {"p=%B3", "p", 0, 0, "\xC5\x82", 0},    // Windows-1250 "ł" becomes UTF-8
        {"tag name = value  other=1", "name", 0, ' ', "value", 0}, // tags: " =" and spaces
        {"http://h/s.html?page=scr1&x=1", "page", 0, 0, "scr1", 0},
        {long_query.c_str(), "dev_id", 0, 0, "7", 0}, // a long tail no longer hides a value
        {just_fits.c_str(), "dev_id", 0, 0, just_fits.c_str() + 7, 0},
        {long_value.c_str(), "dev_id", 0, 0, "", 0x30000002},
        {nullptr, "p", 0, 0, "", 0},
    };
    for (const auto &c : cases) {
        // The old text proves that the reader empties the buffer even when it finds nothing or
        // gets a null text.
        char out[256] = "garbage";
        int rc = vqxs_www2_get_param(&www_, c.name, c.text, out, sizeof out, c.index, c.separator);
        EXPECT_EQ(rc, c.rc) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(out, c.expected) << (c.text ? c.text : "(null)");
    }
}

// Here the value passes the reader's own limit and fails in the final bounded copy: 5 characters
// and a terminator do not fit in 4 bytes.
TEST_F(Www2Buffers, ParameterLongerThanCallersBufferIsRefusedEmpty) {
    char out[4] = "abc";
    EXPECT_EQ(vqxs_www2_get_param(&www_, "p", "p=12345", out, sizeof out, 0, 0), 0x30000002);
    EXPECT_STREQ(out, "");
}

TEST_F(Www2Buffers, BoundedCopyAndAppendFailEmptyWithTheModesText) {
    struct Case {
        bool append;
        const char *start;
        const char *src;
        // A length of 0 means the whole source up to its terminator, not an empty copy.
        size_t length;
        uint8_t mode;
        const char *expected;
        int rc;
        const char *message;
    };
    // With the 8-byte target, "abc" plus "defgh" needs 8 characters and a terminator, so it is
    // refused: the free space is 8 - 3 = 5 and the length must stay below it. "ab" plus "cde"
    // gives 5 characters and fits.
    const Case cases[] = {
        {false, "", "abc", 0, 1, "abc", 0, ""},
        {false, "", "abcdefgh", 3, 1, "abc", 0, ""},
        {false, "", "abcdefgh", 0, 1, "", 0x30000002,
         "VQX server internal error: strncpy buffer size is too small (abcdefgh)"},
        {true, "ab", "cde", 0, 1, "abcde", 0, ""},
        {true, "abc", "defgh", 0, 1, "", 0x30000002,
         "VQX server internal error: strncat buffer size is too small (defgh)"},
        {true, "abc", "defgh", 0, 0, "", 0x30000002, "VQX server error: too much data to send"},
    };
    for (const auto &c : cases) {
        // Each row starts with an empty message, so the rows that succeed also prove that success
        // writes none. The pointer is fetched again because assign may invalidate the old one.
        message_.assign(VQXS_WWW2_MESSAGE_SIZE, '\0');
        www_.message = message_.data();
        www_.message_mode = c.mode;
        char dst[8];
        // The append measures what is already in dst, so dst must hold a terminated string before
        // the call.
        snprintf(dst, sizeof dst, "%s", c.start);
        int rc = c.append ? vqxs_www2_strncat(&www_, dst, c.src, c.length, sizeof dst)
                          : vqxs_www2_strncpy(&www_, dst, c.src, c.length, sizeof dst);
        EXPECT_EQ(rc, c.rc) << c.src;
        EXPECT_STREQ(dst, c.expected) << c.src;
        EXPECT_STREQ(www_.message, c.message) << c.src;
    }
}

TEST_F(Www2Buffers, WorkBufferPoolHandsOutFourThenRefuses) {
    std::vector<char *> got;
    for (int i = 0; i < VQXS_WWW2_WORK_COUNT; ++i) {
        char *b = vqxs_www2_get_buffer_temp(&www_);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[0], '\0');
        got.push_back(b);
    }
    EXPECT_EQ(vqxs_www2_get_buffer_temp(&www_), nullptr);
    EXPECT_STREQ(www_.message, "VQX server internal error: get_buffer_temp");
    char other[4];
    vqxs_www2_release_buffer(&www_, other); // not one of the pool: ignored
    vqxs_www2_release_buffer(&www_, nullptr);
    EXPECT_EQ(vqxs_www2_get_buffer_temp(&www_), nullptr);
    // With every other buffer still taken, the search can only find this slot, so the same pointer
    // must come back.
    vqxs_www2_release_buffer(&www_, got[2]);
    EXPECT_EQ(vqxs_www2_get_buffer_temp(&www_), got[2]);
}

TEST(Www2Text, AnswersLeaveInWindows1250WithReferencesForTheRest) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\xF3d"
    // would be read as one escape. For the surrogate pair, U+1F600 less 0x10000 is 0xF600; its
    // upper bits 0x3D give d83d and its low ten bits 0x200 give de00.
    struct Case {
        const char *utf8;
        int form;
        const char *expected;
    } cases[] = {
        {"plain <b>&amp;</b>", VQXS_WWW2_TEXT_HTML, "plain <b>&amp;</b>"},
        {"Dostęp Łódź", VQXS_WWW2_TEXT_HTML,
         "Dost\xEA"
         "p \xA3\xF3"
         "d\x9F"},                               // Polish letters
        {"€ 5", VQXS_WWW2_TEXT_XML, "\x80 5"},   // the euro sign
        {"√2", VQXS_WWW2_TEXT_HTML, "&#8730;2"}, // no such form
        {"√2", VQXS_WWW2_TEXT_XML, "&#8730;2"},
        {"√2", VQXS_WWW2_TEXT_JSON, "\\u221a2"},
        {"\xF0\x9F\x98\x80", VQXS_WWW2_TEXT_JSON, "\\ud83d\\ude00"}, // a surrogate pair
        {"\xF0\x9F\x98\x80", VQXS_WWW2_TEXT_HTML, "&#128512;"},
        {"a\xB3"
         "b\xC5",
         VQXS_WWW2_TEXT_HTML, "a?b?"}, // not UTF-8
    };
    for (const auto &c : cases) {
        std::string out;
        int rc = vqxs_www2_convert(
            c.utf8, strlen(c.utf8), c.form,
            [](void *ctx, const char *bytes, size_t n) {
                // The sink may be called several times for one text, so it appends; a result other
                // than 0 would stop the conversion.
                static_cast<std::string *>(ctx)->append(bytes, n);
                return 0;
            },
            &out);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out, c.expected) << c.utf8;
    }
    // A long text reaches the sink in pieces, whole.
    std::string big(100000, 'x');
    // The converter collects 65536 bytes before it calls the sink, so the first call gets only x
    // and the second the other 34464 and the converted letter.
    big += "\xC5\x82";
    std::string out;
    EXPECT_EQ(vqxs_www2_convert(
                  big.data(), big.size(), VQXS_WWW2_TEXT_HTML,
                  [](void *ctx, const char *bytes, size_t n) {
                      static_cast<std::string *>(ctx)->append(bytes, n);
                      return 0;
                  },
                  &out),
              0);
    EXPECT_EQ(out, std::string(100000, 'x') + "\xB3");
}

TEST(Www2Token, AcceptedFromIssueUntilTwoHoursOnlyUnderItsKeyAndForItsBrowser) {
    uint8_t key[32] = {1, 2, 3};
    uint8_t other[32] = {9};
    // A fixed time: the check takes the present as an argument, so the result does not depend on
    // the clock.
    const int64_t t0 = 1800000000;
    const char *browser = "0123456789abcdef0123456789abcdef";
    char token[32];
    vqxs_www2_token_make(key, t0, browser, token, sizeof token);
    ASSERT_LE(strlen(token), 31u);
    ASSERT_NE(token[0], '\0');
    struct Case {
        const uint8_t *key;
        const char *binding;
        int64_t now;
        bool ok;
    };
    // Both ends of the lifetime count as valid: the second of issue and 7200 seconds later are
    // accepted, one second outside either end is refused.
    const Case cases[] = {
        {key, browser, t0, true},
        {key, browser, t0 + 7200, true},
        {key, browser, t0 + 7201, false},
        {key, browser, t0 - 1, false},
        {other, browser, t0, false},
        // Another browser's cookie, or none: a form fetched elsewhere is refused.
        {key, "fedcba9876543210fedcba9876543210", t0, false},
        {key, "", t0, false},
        {key, nullptr, t0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqxs_www2_token_check(c.key, token, c.binding, c.now), c.ok)
            << c.now - t0 << " " << (c.binding != nullptr ? c.binding : "NULL");
    // Key, binding and time are the right ones for all of these, so the refusal must come from the
    // token text.
    const char *bad[] = {"",
                         "-",
                         "1800000000",
                         "1800000000-",
                         "01800000000-0000000000000000",
                         "99999999999999999999999-0000000000000000",
                         "abc-0123456789abcdef"};
    for (const char *b : bad)
        EXPECT_FALSE(vqxs_www2_token_check(key, b, browser, t0)) << b;
    // The last character is swapped for one that surely differs: '0' becomes '1' and anything else
    // becomes '0'.
    std::string forged = token;
    forged[forged.size() - 1] = forged.back() == '0' ? '1' : '0';
    EXPECT_FALSE(vqxs_www2_token_check(key, forged.c_str(), browser, t0));
    // No token is made without a binding.
    vqxs_www2_token_make(key, t0, "", token, sizeof token);
    // The buffer still held the valid token from above, so an empty string shows that it was
    // cleared.
    EXPECT_STREQ(token, "");
}

} // namespace

#include "common/email_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(EmailBase64, Rfc4648Vectors) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto &c : cases) {
        long n = long(strlen(c.in));
        std::vector<char> out(base64_encoded_size(n), 'x');
        EXPECT_EQ(base64_encode(c.in, n, out.data()), strlen(c.out)) << c.in;
        EXPECT_STREQ(out.data(), c.out) << c.in;
        EXPECT_EQ(out.size(), strlen(c.out) + 1) << c.in;
    }
}

TEST(EmailBase64, BinaryBytesAndNegativeLength) {
    const uint8_t bytes[] = {0x00, 0xFF, 0xFE, 0x3E, 0x3F};
    char out[16];
    base64_encode(bytes, sizeof bytes, out);
    EXPECT_STREQ(out, "AP/+Pj8=");
    strcpy(out, "junk");
    EXPECT_EQ(base64_encode(bytes, -3, out), 0u);
    EXPECT_STREQ(out, "");
}

TEST(EmailMessage, PiecesKeepOrderAndLength) {
    email_message_t m;
    ASSERT_EQ(email_message_init(&m, EMAIL_MODE_SMTP), 0);
    EXPECT_EQ(email_message_add_text(&m, "Alarm: "), 0);
    EXPECT_EQ(email_message_add_text(&m, "progi"), 0);
    EXPECT_EQ(email_message_add_text(&m, nullptr), 0);
    EXPECT_EQ(m.body_length, 12u);
    EXPECT_EQ(m.pieces.count, 2u);
    char body[64];
    EXPECT_EQ(email_message_body(&m, body, sizeof body), 12u);
    EXPECT_STREQ(body, "Alarm: progi");
    // A short buffer gets a cut, terminated text.
    EXPECT_EQ(email_message_body(&m, body, 5), 4u);
    EXPECT_STREQ(body, "Alar");
    email_message_reset_body(&m);
    EXPECT_EQ(m.body_length, 0u);
    EXPECT_EQ(m.pieces.count, 0u);
    EXPECT_EQ(email_message_add_text(&m, "x"), 0);
    email_message_destroy(&m);
    EXPECT_EQ(m.pieces.count, 0u);
    EXPECT_EQ(m.mode, 0u);
}

int email_message_test_sender_calls = 0;

int email_message_test_sender(email_message_t *m, const void *params) {
    ++email_message_test_sender_calls;
    m->result_code = 2;
    snprintf(m->response, sizeof m->response, "%s", static_cast<const char *>(params));
    email_message_reset_body(m);
    return 2;
}

TEST(EmailMessage, SendDispatchesByMode) {
    email_message_set_sender(email_message_test_sender);
    email_message_test_sender_calls = 0;
    for (uint32_t mode : {0u, uint32_t(EMAIL_MODE_RESERVED), 3u}) {
        email_message_t m;
        email_message_init(&m, mode);
        uint32_t code = 99;
        const char *text = "junk";
        EXPECT_EQ(email_message_send(&m, "x", &code, &text), 87) << mode;
        EXPECT_EQ(code, 0u);
        EXPECT_STREQ(text, "");
        email_message_destroy(&m);
    }
    EXPECT_EQ(email_message_test_sender_calls, 0);

    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    email_message_add_text(&m, "body");
    uint32_t code = 0;
    const char *text = nullptr;
    EXPECT_EQ(email_message_send(&m, "connection refused", &code, &text), 2);
    EXPECT_EQ(code, 2u);
    EXPECT_STREQ(text, "connection refused");
    EXPECT_EQ(m.body_length, 0u);
    EXPECT_EQ(email_message_send(&m, "again", nullptr, nullptr), 2);
    email_message_destroy(&m);
    EXPECT_EQ(email_message_test_sender_calls, 2);
    email_message_set_sender(nullptr);

    email_message_t n;
    email_message_init(&n, EMAIL_MODE_SMTP);
    EXPECT_EQ(email_message_send(&n, "x", nullptr, nullptr), 87); // no sender installed
    email_message_destroy(&n);
}

TEST(EmailMessage, ClearLeavesAnUninitialisedRecordEmpty) {
    email_message_t m;
    memset(&m, 0x5A, sizeof m);
    email_message_clear(&m);
    EXPECT_EQ(m.mode, 0u);
    EXPECT_EQ(m.body_length, 0u);
    EXPECT_EQ(m.pieces.count, 0u);
    EXPECT_STREQ(m.response, "");
    email_message_destroy(&m); // nothing to free
}

TEST(EmailMessage, LockIsRecursiveAndHarmlessWithoutInit) {
    EXPECT_EQ(email_lock(), 0); // not created: nothing to take
    EXPECT_EQ(email_unlock(), 0);
    ASSERT_EQ(email_lock_init(), 0);
    EXPECT_EQ(email_lock(), 0);
    EXPECT_EQ(email_lock(), 0);
    EXPECT_EQ(email_unlock(), 0);
    EXPECT_EQ(email_unlock(), 0);
    email_lock_fini();
    email_lock_fini();
    EXPECT_EQ(email_lock(), 0);
    EXPECT_EQ(email_unlock(), 0);
}

} // namespace

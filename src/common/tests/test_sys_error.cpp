// Result codes: errno mapping, code texts, the last-error record and exception codes.
#include "common/sys/error.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "common/sys/sync.h"

namespace {

std::string text_of(int kind, int code, size_t size = SYS_ERROR_TEXT_SIZE) {
    char buf[SYS_ERROR_TEXT_SIZE + 8];
    memset(buf, 'x', sizeof buf);
    sys_error_text(kind, code, buf, size);
    return buf;
}

TEST(SysError, ErrnoMapsToSystemCodes) {
    const struct {
        int err;
        int code;
    } cases[] = {
        {0, 0},
        {ENOENT, 2},
        {ENOMEM, 8},
        {EINVAL, 87},
        {EBADF, 87},
        {ETIMEDOUT, 1460},
        {EMFILE, SYS_E_RESOURCES},
        {ENFILE, SYS_E_RESOURCES},
        {EACCES, 5},
        {EPERM, 5},
        {EEXIST, 183},
        {ENOSPC, 112},
        {ENOTDIR, 3},
        {ENAMETOOLONG, 2},
        {EIO, 1117},
        {ECONNRESET, SYS_WSAECONNRESET},
        {ECONNREFUSED, SYS_WSAECONNREFUSED},
        {EPIPE, 109},
        {EAGAIN, SYS_WSAEWOULDBLOCK},
        {ECANCELED, 995},
        {EHWPOISON, SYS_E_SYSTEM}, // no Windows equivalent
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys_errno_to_code(c.err), c.code) << "errno " << c.err;
}

TEST(SysError, LastErrorReadsErrnoAndPendingCodeOnce) {
    errno = EMFILE;
    EXPECT_EQ(sys_last_error(), SYS_E_RESOURCES);

    // A code set directly is reported once, with the system's own mapping applied.
    const struct {
        int set;
        int expected;
    } cases[] = {{4, SYS_E_RESOURCES}, {6, 87}, {14, 8}, {31, 1117}, {123, 2}, {1460, 1460}};
    for (const auto &c : cases) {
        errno = 0;
        sys_set_system_error(c.set);
        EXPECT_EQ(sys_last_error(), c.expected) << c.set;
        EXPECT_EQ(sys_last_error(), 0) << c.set;
    }

    errno = ENOENT;
    sys_set_system_error(0);
    EXPECT_EQ(sys_last_error(), 0);
}

TEST(SysError, TextsOfCodes) {
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {2, "No such file or directory"},
        {87, "Invalid argument"},
        {1460, "Connection timed out"},
        // Codes the protocol carries without an errno of their own.
        {13, "Invalid data"},
        {1226, "Connection closed by peer"},
        {SYS_E_CLOSING, ""},
        {SYS_E_RESOURCES, "out of system resources"},
        {SYS_E_INTERNAL, "internal error"},
        {SYS_E_SYSTEM, "system error"},
        {SYS_E_UNKNOWN, "unknown error"},
        {SYS_E_TAPI, "TAPI subsystem error"},
        {0x20000006, ""},
        {0x2000000D, ""},
        {SYS_E_APPLICATION, "application error"},
        {0x30000005, ""},
        {static_cast<int>(0x80000001u), ""},
        {0xFFFF, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text_of(SYS_ERROR_KIND_SYSTEM, c.code), c.text) << std::hex << c.code;
}

// The code of an errno keeps its Windows number (the protocol carries it) but reads as the
// C library's own message for that errno.
TEST(SysError, CodesOfErrnosReadAsTheSystemsOwnMessages) {
    const int errs[] = {ENOENT,       EACCES,        ENOMEM,      EEXIST,          ENOTEMPTY,
                        EXDEV,        EROFS,         ENOSPC,      EFBIG,           ESPIPE,
                        EIO,          ENXIO,         EBUSY,       ENOLCK,          ENOEXEC,
                        EILSEQ,       ECANCELED,     ETIMEDOUT,   EPIPE,           EINTR,
                        EAGAIN,       EINPROGRESS,   EALREADY,    ENOTSOCK,        EDESTADDRREQ,
                        EMSGSIZE,     EPROTOTYPE,    ENOPROTOOPT, EPROTONOSUPPORT, EAFNOSUPPORT,
                        EADDRINUSE,   EADDRNOTAVAIL, ENETDOWN,    ENETUNREACH,     ENETRESET,
                        ECONNABORTED, ECONNRESET,    ENOBUFS,     EISCONN,         ENOTCONN,
                        ESHUTDOWN,    ECONNREFUSED,  EHOSTDOWN,   EHOSTUNREACH,    EFAULT,
                        ELOOP,        EINVAL};
    for (int err : errs) {
        const int code = sys_errno_to_code(err);
        ASSERT_LT(code, 0x10000) << err;
        EXPECT_EQ(text_of(SYS_ERROR_KIND_SYSTEM, code), strerror(err)) << err << " " << code;
    }
    // The numbers a user met in Windows wording before.
    EXPECT_EQ(text_of(SYS_ERROR_KIND_SYSTEM, 10061), "Connection refused");
    EXPECT_EQ(text_of(SYS_ERROR_KIND_SYSTEM, 183), "File exists");
}

TEST(SysError, RegisteredTablesJoinTheOneLookup) {
    static const sys_error_text_row_t first[] = {
        {0x20000041, "first table"},
        {0x20000042, nullptr}, // no text: the lookup goes on
        {2, "never: the system's own table comes first"},
        {0x30000041, "a status of the application"},
    };
    static const sys_error_text_row_t second[] = {
        {0x20000041, "second table"},
        {0x20000042, "second table fills the gap"},
    };
    EXPECT_EQ(sys_error_lookup(0x20000041), nullptr);
    ASSERT_EQ(sys_error_register_texts(first, std::size(first)), 0);
    ASSERT_EQ(sys_error_register_texts(second, std::size(second)), 0);
    ASSERT_EQ(sys_error_register_texts(first, std::size(first)), 0); // again: no change
    EXPECT_EQ(sys_error_register_texts(nullptr, 1), SYS_ERROR_INVALID_PARAMETER);

    const struct {
        int code;
        const char *lookup; // NULL: none
        const char *text;   // sys_error_text's
    } cases[] = {
        {0x20000041, "first table", "first table"},
        {0x20000042, "second table fills the gap", "second table fills the gap"},
        {2, "No such file or directory", "No such file or directory"},
        {SYS_E_INTERNAL, "internal error", "internal error"},
        // A status has a text, but it is no system error.
        {0x30000041, "a status of the application", ""},
        {0x20000043, nullptr, ""},
    };
    for (const auto &c : cases) {
        const char *found = sys_error_lookup(c.code);
        EXPECT_STREQ(found, c.lookup) << std::hex << c.code;
        EXPECT_EQ(text_of(SYS_ERROR_KIND_SYSTEM, c.code), c.text) << std::hex << c.code;
    }
}

TEST(SysError, TextIsCutToBufferAndAlwaysTerminated) {
    EXPECT_EQ(text_of(0, 2, 1), "");
    EXPECT_EQ(text_of(0, 2, 11), "No such fi");
    EXPECT_EQ(text_of(0, SYS_E_INTERNAL, 9), "internal");
    // Nothing is written for an empty buffer.
    char c = 'x';
    sys_error_text(0, 2, &c, 0);
    EXPECT_EQ(c, 'x');
}

TEST(SysError, TapiMessageNumbers) {
    const struct {
        uint32_t code;
        uint32_t number;
    } cases[] = {
        {0x80000001u, 0xE001u},     {0xFFFFFFFEu, 0xFFFEu}, {0xFFFF0001u, 0x0001u},
        {0xFFFF0000u, 0x6FFFF000u}, // not above the boundary: the bit rule applies
        {0x90000000u, 0xF000u},     {0x90000012u, 0xF012u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys_tapi_message_number(c.code), c.number) << std::hex << c.code;
    // Unknown telephony messages read as the generic text.
    EXPECT_EQ(text_of(SYS_ERROR_KIND_TAPI, static_cast<int>(0x80000001u)), "TAPI subsystem error");
}

TEST(SysError, FreshThreadHasEmptyRecord) {
    sys_error_set(5, 1, 2, "main thread");
    std::thread([] {
        int code = -1, kind = -1, system_code = -1;
        const char *text = nullptr;
        sys_error_get(&code, &kind, &system_code, &text);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(system_code, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }).join();
    const char *text = nullptr;
    sys_error_get(nullptr, nullptr, nullptr, &text);
    EXPECT_STREQ(text, "main thread");
}

TEST(SysError, GetStoresOnlyThroughGivenPointers) {
    sys_error_set(0x30000001, -2, 77, "value %d", 42);
    int code = 111, kind = 222, system_code = 333;
    sys_error_get(nullptr, &kind, nullptr, nullptr);
    EXPECT_EQ(code, 111);
    EXPECT_EQ(kind, -2);
    EXPECT_EQ(system_code, 333);
    sys_error_get(nullptr, nullptr, nullptr, nullptr);

    const char *text = nullptr;
    sys_error_get(&code, nullptr, &system_code, &text);
    EXPECT_EQ(code, 0x30000001);
    EXPECT_EQ(system_code, 77);
    EXPECT_STREQ(text, "value 42");
}

TEST(SysError, SetCutsLongTextAndAcceptsNullFormat) {
    std::string long_text(300, 'a');
    for (size_t i = 0; i < long_text.size(); i++)
        long_text[i] = static_cast<char>('a' + i % 26);
    sys_error_set(1, 0, 0, "%s", long_text.c_str());
    const char *text = nullptr;
    sys_error_get(nullptr, nullptr, nullptr, &text);
    EXPECT_EQ(std::string(text), long_text.substr(0, 255));

    // The record's own text may be an argument of the next set.
    sys_error_set(2, 0, 0, "again: %.10s", text);
    sys_error_get(nullptr, nullptr, nullptr, &text);
    EXPECT_STREQ(text, "again: abcdefghij");

    sys_error_set(3, 0, 4, nullptr);
    int code = 0;
    sys_error_get(&code, nullptr, nullptr, &text);
    EXPECT_EQ(code, 3);
    EXPECT_STREQ(text, "");
}

TEST(SysError, ExceptionCodes) {
    auto code_of = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return sys_exception_code();
        }
        return -1;
    };
    EXPECT_EQ(code_of([] { throw std::out_of_range("index"); }), SYS_E_INTERNAL);
    EXPECT_EQ(code_of([] { throw std::future_error(std::future_errc::no_state); }), SYS_E_INTERNAL);
    EXPECT_EQ(code_of([] { throw std::system_error(1460, sys::error_category()); }), 1460);
    EXPECT_EQ(code_of([] { throw std::bad_alloc(); }), 8);
    EXPECT_EQ(code_of([] { throw std::runtime_error("x"); }), SYS_E_UNKNOWN);
    EXPECT_EQ(code_of([] { throw 5; }), SYS_E_UNKNOWN);
    // Outside a handler there is no exception to read.
    EXPECT_EQ(sys_exception_code(), SYS_E_UNKNOWN);
}

TEST(SysError, CategoryMessageUsesCodeTexts) {
    EXPECT_EQ(sys::error_category().message(2), "No such file or directory");
    EXPECT_EQ(sys::error_category().message(0x20000009), "error 0x20000009");
}

} // namespace

// The end of an engine test that started an engine: closing it on every way out, and waiting
// for the polls that log what its devices published.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/server.h"
#include "engine_site.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace engine_test {

// The engine closed at the end of a test unless the test closed it first (closed set).
struct close_at_end {
    vqxs::main &srv;
    bool closed = false;
    ~close_at_end() {
        if (!closed) srv.close(nullptr);
    }
    void close() {
        srv.close(nullptr);
        closed = true;
    }
};

// Waits (bounded) until device id has been polled twice more than now, so that the values it
// published have been logged at least once.
inline bool two_more_polls(vqxs::main &srv, uint32_t id) {
    const uint32_t polls = site_device(srv, id)->poll_count;
    return vqx_test::wait_until([&] { return site_device(srv, id)->poll_count >= polls + 2; });
}

// Waits (bounded) until every device of ids is on the site and answers (status 0); a failure
// names the first that does not.
inline ::testing::AssertionResult devices_answer(vqxs::main &srv,
                                                 const std::vector<uint32_t> &ids) {
    for (uint32_t id : ids) {
        if (site_device(srv, id) == nullptr)
            return ::testing::AssertionFailure() << "device " << id << " is not on the site";
        if (!vqx_test::wait_until([&] { return site_device(srv, id)->status == 0; }))
            return ::testing::AssertionFailure()
                   << "device " << id << " status " << site_device(srv, id)->status;
    }
    return ::testing::AssertionSuccess();
}

// The "list" text command's answer holds each of lines as a whole line.
inline void expect_listed(vqx_test::vqx_client &client, const std::vector<std::string> &lines) {
    vqx_test::text_reply list;
    ASSERT_EQ(client.text("list", &list), 0);
    for (const std::string &line : lines)
        EXPECT_NE(list.data.find(line + "\n"), std::string::npos) << line << "\n" << list.data;
}

} // namespace engine_test

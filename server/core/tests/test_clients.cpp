/*
 * Checks the set of client connections and the one lease it carries, with deadlines measured on a
 * fake clock. The fixture owns the connection objects, while the set refers to them by pointer, so
 * a stop flag raised by an expired lease can be read straight from the test's own pointer. Lists
 * and leases are read back by decoding the records the set writes, which pins their layout as
 * well. The lease tests follow one order: take, advance the clock, then ask or expire, because
 * nothing runs out until vqxs_lease_expire is called with a later time.
 */
#include "core/clients.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/sys/time.h"

namespace {

struct list_entry {
    std::string user;
    std::string peer;
    int32_t login_time;
};

// The record is a count, then user, peer and login time for each entry. The loop stops at 100 so
// that a garbled count cannot keep it running; the cursor check then fails the test.
std::vector<list_entry> decode_list(pbuf_t *pb) {
    pbuf_rewind(pb);
    uint32_t count = 0;
    EXPECT_EQ(pbuf_get_u32(pb, &count), 0);
    std::vector<list_entry> out;
    for (uint32_t i = 0; i < count && i < 100; ++i) {
        char user[64], peer[300];
        uint32_t us = sizeof user, ps = sizeof peer;
        list_entry e{};
        EXPECT_EQ(pbuf_get_string_into(pb, user, &us), 0);
        EXPECT_EQ(pbuf_get_string_into(pb, peer, &ps), 0);
        EXPECT_EQ(pbuf_get_i32(pb, &e.login_time), 0);
        e.user = user;
        e.peer = peer;
        out.push_back(e);
    }
    EXPECT_EQ(pbuf_cursor(pb), pb->length);
    return out;
}

// State 0 means that no lease exists; the other fields then keep these defaults, as the record
// ends after the state byte.
struct lease_view {
    uint8_t state = 0;
    std::string owner, releaser;
    int32_t remaining = 0;
    uint8_t is_owner = 0;
};

lease_view decode_lease(pbuf_t *pb) {
    pbuf_rewind(pb);
    lease_view v;
    EXPECT_EQ(pbuf_get_u8(pb, &v.state), 0);
    if (v.state != 0) {
        char a[64], b[64];
        uint32_t as = sizeof a, bs = sizeof b;
        EXPECT_EQ(pbuf_get_string_into(pb, a, &as), 0);
        EXPECT_EQ(pbuf_get_string_into(pb, b, &bs), 0);
        EXPECT_EQ(pbuf_get_i32(pb, &v.remaining), 0);
        EXPECT_EQ(pbuf_get_u8(pb, &v.is_owner), 0);
        v.owner = a;
        v.releaser = b;
    }
    EXPECT_EQ(pbuf_cursor(pb), pb->length);
    return v;
}

class ClientsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed before the set is created, so remaining times come out as exact numbers. The
        // clock is advanced in milliseconds: 10000 is ten seconds.
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(vqxs_clients_init(&set_), 0);
        pbuf_init(&pb_);
    }
    void TearDown() override {
        // A test may have removed a connection itself, so removing it a second time has to be
        // harmless.
        for (auto &c : conns_)
            vqxs_clients_remove(&set_, c.get());
        vqxs_clients_destroy(&set_);
        pbuf_free(&pb_);
        sys_fake_clock_remove();
    }

    // A connection; a non-empty user logs it in with the given rights.
    vqxs_client_t *connect(const char *peer, const char *user = nullptr, uint8_t rights = 0,
                           uint32_t time = 0) {
        conns_.push_back(std::make_unique<vqxs_client_t>());
        vqxs_client_t *c = conns_.back().get();
        vqxs_client_init(c, peer, false, nullptr, nullptr);
        // Only null skips the login. An empty string logs in as well, which is how the list test
        // gets the nameless administrator.
        if (user) vqxs_clients_set_login(&set_, c, user, rights, VQXS_LOGIN_OK, time);
        EXPECT_EQ(vqxs_clients_add(&set_, c), 0);
        return c;
    }

    // Whether the lease is one's own depends on who asks; null asks as the in-process caller.
    lease_view lease_for(const vqxs_client_t *c) {
        pbuf_reset(&pb_, 0);
        EXPECT_EQ(vqxs_lease_write(&set_, &pb_, c), 0);
        return decode_lease(&pb_);
    }

    vqxs_clients_t set_;
    pbuf_t pb_;
    // Held by pointer so that growth of the vector does not move a client the set still refers to.
    std::vector<std::unique_ptr<vqxs_client_t>> conns_;
};

TEST_F(ClientsTest, ListShowsInProcessFirstThenLoggedInConnectionsInArrivalOrder) {
    connect("10.0.0.1:5000", "anna", 1, 100);
    connect("10.0.0.2:5001"); // connected, not logged in
    connect("10.0.0.3:5002", "", 8, 300);
    vqxs_session_t own{};
    strcpy(own.user, "local");
    strcpy(own.host, "localhost");
    own.login_time = 50;

    ASSERT_EQ(vqxs_clients_list(&set_, &pb_, &own), 0);
    auto list = decode_list(&pb_);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].user, "local");
    EXPECT_EQ(list[0].peer, "localhost");
    EXPECT_EQ(list[0].login_time, 50);
    EXPECT_EQ(list[1].user, "anna");
    EXPECT_EQ(list[1].peer, "10.0.0.1:5000");
    EXPECT_EQ(list[1].login_time, 100);
    EXPECT_EQ(list[2].user, "<admin>"); // the default administrator has no name
    EXPECT_EQ(list[2].login_time, 300);

    pbuf_reset(&pb_, 0);
    ASSERT_EQ(vqxs_clients_list(&set_, &pb_, nullptr), 0);
    EXPECT_EQ(decode_list(&pb_).size(), 2u);
    // The count includes the connection without a login, which the list leaves out: 3 against 2.
    EXPECT_EQ(vqxs_clients_count(&set_), 3u);
}

TEST_F(ClientsTest, LeaseTakeReleaseAndRecord) {
    vqxs_client_t *a = connect("a", "anna", 3);
    vqxs_client_t *b = connect("b", "bob", 15);

    EXPECT_EQ(lease_for(a).state, VQXS_LEASE_NONE);

    vqxs_lease_take(&set_, a, "local", VQXS_LEASE_LONG_SEC);
    sys_fake_clock_advance(10000);
    // A second take while it runs changes neither the owner nor the deadline.
    vqxs_lease_take(&set_, b, "local", VQXS_LEASE_SHORT_SEC);
    lease_view v = lease_for(a);
    EXPECT_EQ(v.state, VQXS_LEASE_RUNNING);
    EXPECT_EQ(v.owner, "anna");
    EXPECT_EQ(v.releaser, "");
    // 60 seconds less the 10 that passed; had the second take counted, 3 would be left.
    EXPECT_EQ(v.remaining, 50);
    EXPECT_EQ(v.is_owner, 1);
    EXPECT_EQ(lease_for(b).is_owner, 0);
    EXPECT_EQ(lease_for(nullptr).is_owner, 0);

    // Someone other than the owner may release the lease. The owner's name stays in the record,
    // next to the releaser's.
    vqxs_lease_release(&set_, b, "local");
    v = lease_for(a);
    EXPECT_EQ(v.state, VQXS_LEASE_RELEASED);
    EXPECT_EQ(v.owner, "anna");
    EXPECT_EQ(v.releaser, "bob");
    EXPECT_EQ(v.remaining, -1);

    // Releasing again changes nothing, not even the releaser's name.
    vqxs_lease_release(&set_, a, "local");
    EXPECT_EQ(lease_for(a).releaser, "bob");

    // After a release the lease can be taken anew, here by the in-process caller.
    vqxs_lease_take(&set_, nullptr, "local", VQXS_LEASE_SHORT_SEC);
    v = lease_for(nullptr);
    EXPECT_EQ(v.state, VQXS_LEASE_RUNNING);
    EXPECT_EQ(v.owner, "local");
    EXPECT_EQ(v.releaser, "");
    EXPECT_EQ(v.remaining, 3);
    EXPECT_EQ(v.is_owner, 1);
    EXPECT_EQ(lease_for(a).is_owner, 0);
}

TEST_F(ClientsTest, ExpiredLeaseStopsEveryConnectionButTheOwner) {
    vqxs_client_t *admin = connect("a", "admin", 15);
    vqxs_client_t *other = connect("b", "bob", 1);
    vqxs_client_t *anon = connect("c"); // not logged in: closed as well

    vqxs_lease_take(&set_, admin, "local", VQXS_LEASE_SHORT_SEC);
    // Exactly at the deadline 0 seconds remain, yet the lease still runs; it expires one second
    // later.
    sys_fake_clock_advance(3000);
    EXPECT_EQ(vqxs_lease_expire(&set_, sys_tick_sec()), 0u); // deadline not yet passed
    lease_view v = lease_for(admin);
    EXPECT_EQ(v.remaining, 0);

    sys_fake_clock_advance(1000);
    EXPECT_EQ(vqxs_lease_expire(&set_, sys_tick_sec()), 2u);
    EXPECT_EQ(admin->stop.load(), 0);
    EXPECT_EQ(other->stop.load(), 1);
    EXPECT_EQ(anon->stop.load(), 1);
    EXPECT_EQ(lease_for(admin).state, VQXS_LEASE_NONE);
    EXPECT_EQ(vqxs_lease_get(&set_).deadline, -1);
}

TEST_F(ClientsTest, InProcessLeaseStopsEveryConnection) {
    vqxs_client_t *a = connect("a", "anna", 3);
    vqxs_client_t *b = connect("b", "bob", 3);
    vqxs_lease_take(&set_, nullptr, "local", VQXS_LEASE_LONG_SEC);
    sys_fake_clock_advance(61000);
    EXPECT_EQ(vqxs_lease_expire(&set_, sys_tick_sec()), 2u);
    EXPECT_EQ(a->stop.load(), 1);
    EXPECT_EQ(b->stop.load(), 1);
}

TEST_F(ClientsTest, OwnerThatLeftDoesNotShieldALaterConnection) {
    vqxs_client_t *owner = connect("a", "anna", 3);
    vqxs_lease_take(&set_, owner, "local", VQXS_LEASE_SHORT_SEC);
    // The lease outlives its owner's connection and now spares nobody.
    vqxs_clients_remove(&set_, owner);
    vqxs_client_t *later = connect("b", "bob", 3);
    sys_fake_clock_advance(4000);
    EXPECT_EQ(vqxs_lease_expire(&set_, sys_tick_sec()), 1u);
    EXPECT_EQ(later->stop.load(), 1);
}

} // namespace

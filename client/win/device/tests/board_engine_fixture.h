// An engine child with a ZT140 display board on one end of a pty pair (the board answers
// nothing; the engine only writes to it), its list given by the section's "var" keys: the
// names Suite::vars() gives, in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/single_view_devices.h"
#include "pty_pair.h"
#include "device_engine_fixture.h"
#include "vqxc_server_child.h"

template <class Suite> class board_engine_suite : public device_engine_suite<Suite> {
    using base = device_engine_suite<Suite>;

public:
    static void SetUpTestSuite()
    {
        pty_ = new vqx_test::pty_pair();
        if (pty_->ok())
            path_ = "serial:" + vqx_test::pty_pair::target(pty_->first());
        base::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        base::TearDownTestSuite();
        delete pty_;
        pty_ = nullptr;
    }
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},     {"device/1", "type", "ZT140"},
                  {"device/1", "name", "Tablica"}, {"device/1", "id", "1"},
                  {"device/1", "path", path_}};
        int n = 0;
        for (const char *var : Suite::vars())
            o.rows.push_back({"device/1", "var" + std::to_string(++n), var});
        return o;
    }

protected:
    explicit board_engine_suite(const char *prefix) : base(prefix) { DeviceRegisterSingleView(); }
    ~board_engine_suite() override
    {
        this->release();
        DeviceUnregisterSingleView();
        zt140_settings_dialog.clear();
    }
    void SetUp() override
    {
        ASSERT_FALSE(path_.empty()) << (pty_ != nullptr ? pty_->error() : std::string());
        vqxc_test::engine_suite<Suite>::SetUp();
    }

    static inline vqx_test::pty_pair *pty_ = nullptr;
    static inline std::string path_;
};

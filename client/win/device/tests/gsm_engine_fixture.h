// The GSM modem against an engine child, shared by the device and the modules tests: an engine
// child with a GSM device on one end of a pty pair and the scripted AT responder
// (tests/peers/at_modem) on the other, its SIM waiting for the PIN the device's section gives (or
// in the SIM state Suite::sim_state() names, set before the engine starts).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/gsm_device.h"
#include "peers.h"
#include "pty_pair.h"
#include "device_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

// The longest wait for the engine's modem to report its state and status (a bound, not an
// expected time: its start-up exchange with the modem takes longer on a loaded machine).
constexpr std::chrono::seconds kGsmModemWait{90};

// One answer of the AT responder's script, up to the end mark (or "(no answer)" after 10 s).
inline std::string gsm_modem_script(vqx_test::child_process &modem, const std::string &command,
                                    const char *last = "\n")
{
    const size_t before = modem.output().size();
    EXPECT_TRUE(modem.write(command + "\n"));
    for (int i = 0; i < 200; ++i) {
        const std::string &out = modem.output();
        const size_t end = out.find(last, before);
        if (end != std::string::npos)
            return out.substr(before, end - before);
        modem.wait_for_output(std::string(1, '\x01'), 50);
    }
    return "(no answer)";
}

template <class Suite>
class gsm_engine_suite
    : public device_engine_suite<Suite, void, device_engine_ids<>, device_engine_logged_host> {
    using base = device_engine_suite<Suite, void, device_engine_ids<>, device_engine_logged_host>;

public:
    static void SetUpTestSuite()
    {
        pty_ = new vqx_test::pty_pair();
        if (pty_->ok()) {
            modem_ = new vqx_test::child_process(
                std::vector<std::string>{vqx_test::peer_program("at_modem"), pty_->first()});
            if (modem_->ok() && modem_->wait_for_output("ready\n", 10000) &&
                gsm_modem_script(*modem_, "pin 4321") == "ok" &&
                (Suite::sim_state() == nullptr ||
                 gsm_modem_script(*modem_, std::string("cpin ") + Suite::sim_state()) == "ok"))
                path_ = "serial:" + vqx_test::pty_pair::target(pty_->second());
        }
        base::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        base::TearDownTestSuite();
        if (modem_ != nullptr) {
            modem_->write("quit\n");
            if (modem_->wait_exit(5000) < 0)
                modem_->kill();
        }
        delete modem_;
        modem_ = nullptr;
        delete pty_;
        pty_ = nullptr;
    }
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},       {"device/1", "type", "GSM"},
                  {"device/1", "name", "Modem"},     {"device/1", "id", "1"},
                  {"device/1", "path", path_},       {"device/1", "pin", "4321"},
                  {"device/1", "smsc", "+48601000310"}};
        return o;
    }

protected:
    explicit gsm_engine_suite(const char *prefix) : base(prefix) { DeviceRegisterGsm(); }
    ~gsm_engine_suite() override
    {
        this->release();
        DeviceUnregisterGsm();
        gsm_send_sms_sheet.clear();
        gsm_puk_dialog.clear();
    }
    void SetUp() override
    {
        ASSERT_FALSE(path_.empty()) << (pty_ != nullptr ? pty_->error() : std::string());
        vqxc_test::engine_suite<Suite>::SetUp();
    }
    // The site's modem object, once the engine's state says it works (and, given a command,
    // once that command is enabled too).
    CDeviceGSM *connect_modem(int command = -1)
    {
        CSite *site = this->connect();
        if (!site->IsConnected())
            return nullptr;
        auto *gsm = dynamic_cast<CDeviceGSM *>(FindDevice(*site, 1, false));
        if (gsm == nullptr ||
            !vqx_test::wait_until(
                [&] {
                    return gsm->GetState().code == DEVICE_STATE_OK &&
                           (command < 0 || gsm->IsCommandEnabled(command, 0));
                },
                kGsmModemWait))
            return nullptr;
        return gsm;
    }

    static inline vqx_test::pty_pair *pty_ = nullptr;
    static inline vqx_test::child_process *modem_ = nullptr;
    static inline std::string path_;
};

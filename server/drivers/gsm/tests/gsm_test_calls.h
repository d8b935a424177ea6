// The modem driver's requests as the tests make them: a kind with its records and their sizes,
// a request spelt out with the sizes it claims, and the two requests whose records are texts.
// Fixture is the test fixture deriving from gsm_test_calls<Fixture>; its run(request) runs the
// driver's call on its context.
#pragma once

#include <cstdio>
#include <cstring>

#include "gsm/gsm_modem.h"
#include "request_case.h"

template <class Fixture> struct gsm_test_calls {
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return self().run(&r);
    }
    // A request spelt out with the sizes it claims.
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return self().run(&r);
    }
    // The initialisation with a PIN text (NULL: none) in its record.
    int init(const char *pin) {
        if (pin == nullptr) return call<gsm_init_request>(static_cast<const gsm_pin_t *>(nullptr));
        gsm_pin_t record{};
        std::snprintf(record, sizeof record, "%s", pin);
        return call<gsm_init_request>(&record);
    }
    // The SMS centre's number as its text with its length.
    int set_smsc(const char *number) {
        return call<gsm_set_smsc_request>(
            dev_bytes<const char>{number, uint32_t(std::strlen(number) + 1)});
    }

  private:
    Fixture &self() { return static_cast<Fixture &>(*this); }
};

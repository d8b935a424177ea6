// Answers of a GSM modem: the lines the AT-command driver reads for its requests (echo, notices,
// prefixes, error lines, prompts, answer fields), the error-line and field parsers alone, and
// the whole input as an SMS text turned into septets of the default alphabet.
//
// Input: byte 0 the request (1..13 as the driver numbers them), byte 1 the modem family; the
// rest is what the modem sends, in order, across the attempts (the end of it is a time-out).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fuzz.h"
#include "fuzz_channel.h"
#include "gsm/gsm_modem.h"
#include "gsm/gsm_status.h"

namespace {

int fuzz_gsm_control(void *, uint32_t, uint32_t, void *) { return 0; }

const comm_transport_t fuzz_gsm_transport = {
    .prefix = "fuzzgsm:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz_gsm_control,
};

comm_device_t *fuzz_gsm_channel() {
    static comm_device_t dev;
    static comm_device_t *const open =
        fuzz::open_channel(&dev, &fuzz_gsm_transport, "fuzzgsm:x", true);
    return open;
}

bool fuzz_gsm_terminated(const char *text, size_t size) {
    return memchr(text, '\0', size) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The parsers alone, on the whole input as one line.
    const std::string line(reinterpret_cast<const char *>(data), size);
    const std::string text = line.c_str(); // up to the first NUL
    const uint32_t word = gsm_parse_error(text.c_str(), size > 0 ? data[0] % 13 : 0);
    FUZZ_CHECK(word <= 0xFFFF && word != 0);
    FUZZ_CHECK(gsm_status_text(word) != nullptr);
    const char *cursor = text.c_str();
    char field[17];
    for (int i = 0; i < 8 && *cursor != '\0'; ++i) {
        (void)gsm_field_number(&cursor);
        gsm_field_text(&cursor, field, sizeof field);
        FUZZ_CHECK(strlen(field) < sizeof field);
        FUZZ_CHECK(cursor >= text.c_str() && cursor <= text.c_str() + text.size());
    }

    // The input as the text of an SMS (UTF-8 inside the system, any bytes here).
    const std::string septets = gsm_text_septets(line, 160);
    FUZZ_CHECK(septets.size() <= 160);
    for (char septet : septets) FUZZ_CHECK((static_cast<unsigned char>(septet) & 0x80) == 0);

    if (size < 2) return 0;
    comm_device_t *dev = fuzz_gsm_channel();
    void *ctx = nullptr;
    FUZZ_CHECK(driver_object_create(&ctx, &dev_gsm_modem_driver) == 0);
    uint32_t status = 0xFFFFFFFFu;
    gsm_open_param_t param{&status, GSM_MODEM_OTHER};
    dev_driver_open_t open{dev, "fuzzgsm:x", &param};
    FUZZ_CHECK(dev_gsm_modem_driver.open(ctx, &open) == 0);
    auto *c = static_cast<gsm_ctx_t *>(ctx);
    c->family = data[1] % 13;
    fuzz::channel_in.at = data + 2;
    fuzz::channel_in.left = size - 2;

    auto identity = std::make_unique<gsm_identity_t>();
    auto card = std::make_unique<char[]>(GSM_TEXT_SIZE);
    gsm_registration_t reg{};
    gsm_signal_t sig{};
    gsm_operator_t op{};
    gsm_net_status_t st{};
    gsm_smsc_t smsc{};
    gsm_puk_t puk{"12345678", "1234"};
    gsm_sms_t sms{};
    strcpy(sms.recipient, "+48123");
    strcpy(sms.text, "fuzz");
    gsm_sms_result_t result{};
    uint32_t method = 1;
    gsm_pin_t pin = "1234";
    const char number[] = "+48601000310";
    gsm_text_t *card_text = reinterpret_cast<gsm_text_t *>(card.get());

    // Each request with its records and their sizes.
    dev_driver_request_t r{};
    switch (data[0] % 14) {
    case GSM_REQ_SWITCH_ON: r = dev_request_make<gsm_switch_on_request>(&method); break;
    case GSM_REQ_SWITCH_OFF: r = dev_request_make<gsm_switch_off_request>(&method); break;
    case GSM_REQ_INIT: r = dev_request_make<gsm_init_request>(&pin); break;
    case GSM_REQ_IDENTIFY: r = dev_request_make<gsm_identify_request>(identity.get()); break;
    case GSM_REQ_CARD_ID: r = dev_request_make<gsm_card_id_request>(card_text); break;
    case GSM_REQ_REGISTRATION: r = dev_request_make<gsm_registration_request>(&reg); break;
    case GSM_REQ_SIGNAL: r = dev_request_make<gsm_signal_request>(&sig); break;
    case GSM_REQ_OPERATOR: r = dev_request_make<gsm_operator_request>(&op); break;
    case GSM_REQ_STATUS: r = dev_request_make<gsm_status_request>(&st); break;
    case GSM_REQ_SMSC: r = dev_request_make<gsm_smsc_request>(&smsc); break;
    case GSM_REQ_SET_SMSC:
        r = dev_request_make<gsm_set_smsc_request>(dev_bytes<const char>{number, sizeof number});
        break;
    case GSM_REQ_PUK: r = dev_request_make<gsm_puk_request>(&puk); break;
    case GSM_REQ_SEND_SMS: r = dev_request_make<gsm_send_sms_request>(&sms, &result); break;
    default: r.code = data[0] % 14; break;
    }
    const int rc = dev_gsm_modem_driver.call(ctx, &r);
    FUZZ_CHECK(rc == 0 || rc == 13 || rc == 31 || rc == 87 || rc == 1237 || rc == 1460);
    FUZZ_CHECK(status <= 0xFFFF);
    FUZZ_CHECK(gsm_status_text(status) != nullptr);
    FUZZ_CHECK(fuzz_gsm_terminated(identity->manufacturer, GSM_TEXT_SIZE) || r.code != GSM_REQ_IDENTIFY);
    FUZZ_CHECK(fuzz_gsm_terminated(op.name, sizeof op.name));
    FUZZ_CHECK(fuzz_gsm_terminated(st.name, sizeof st.name));
    FUZZ_CHECK(fuzz_gsm_terminated(smsc.number, sizeof smsc.number));
    dev_gsm_modem_driver.close(ctx);
    driver_object_destroy(&ctx, &dev_gsm_modem_driver);
    return 0;
}

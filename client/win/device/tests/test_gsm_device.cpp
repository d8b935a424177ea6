// The communication devices (GSM modem, VIV2UDO gateway, I-7188E) and the single-view devices
// over a scripted device port: client library devices whose current data the test writes with
// the shared codecs, model objects whose calls answer from the test (each request record put
// through its codec, each reply record through the reply's). Enabling by state and record
// fields, the routines' reads, dialogs and writes (nothing written on Cancel), the modem's
// status texts, and the PUK and PIN kept out of the client log.
#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/pbuf.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/gsm_device.h"
#include "device/single_view_devices.h"
#include "records/device_records.h"
#include "site/progress_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "peers.h"
#include "pty_pair.h"
#include "board_engine_fixture.h"
#include "device_engine_fixture.h"
#include "gsm_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The current data of a device as the engine sends it ({u32 size, record} by the model's
// codec) with a state code.
void gsm_set_data(vqxc::device &device, const char *model, void *record, int32_t state)
{
    const vqxc_device_model_t *m = vqxc_device_model_find(model);
    // The function returns void so that ASSERT can be used here. A failed assertion leaves this
    // helper alone: the calling test goes on with whatever data the device held before, because
    // update is not reached.
    ASSERT_NE(m, nullptr) << model;
    pbuf_t wire;
    pbuf_init(&wire);
    // The counter starts at 4, the width of the u32 written ahead of the record, and the codec's
    // size pass runs on from there without a buffer. In gsm_encoded the same pass starts at 0, as
    // no prefix is written there.
    uint32_t size = 4;
    ASSERT_EQ(m->codec(nullptr, PBUF_MODE_SIZE, record, m->version, &size), 0);
    ASSERT_EQ(pbuf_put_u32(&wire, size), 0);
    ASSERT_EQ(m->codec(&wire, PBUF_MODE_ENCODE, record, m->version, nullptr), 0);
    // Writing leaves the buffer's position behind the record. Without the rewind the device would
    // start reading there and not at the size.
    pbuf_rewind(&wire);
    EXPECT_EQ(device.update(m->version, state, 0, &wire), 0);
    pbuf_free(&wire);
}

// One call a scripted model received: the function and the request record as its codec
// writes it (the raw bytes without a codec).
struct gsm_seen_call {
    // Tests compare these numbers as a sequence through functions(), so the order of the routine's
    // calls is checked as well as the calls themselves.
    int function;
    // A copy taken while the call runs. The test can decode it after the routine has returned,
    // whatever became of the routine's own record.
    std::vector<uint8_t> wire;
};

std::vector<uint8_t> gsm_encoded(const CDeviceRequest &r)
{
    // A call without a request record, such as a plain read, is kept with empty bytes, so it still
    // counts in the list of calls.
    if (r.request == nullptr || r.request_length == 0)
        return {};
    // With no codec to go through, the bytes are taken as they lie in memory, request_length of
    // them.
    if (r.request_codec == nullptr)
        return std::vector<uint8_t>(static_cast<const uint8_t *>(r.request),
                                    static_cast<const uint8_t *>(r.request) + r.request_length);
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t size = 0;
    // This function returns a value, so the ASSERT macros cannot be used in it. A codec failure is
    // recorded with EXPECT, and the bytes written so far are still returned.
    EXPECT_EQ(r.request_codec(&pb, PBUF_MODE_SIZE, r.request, 1, &size), 0);
    EXPECT_EQ(r.request_codec(&pb, PBUF_MODE_ENCODE, r.request, 1, nullptr), 0);
    // The bytes move into the vector before pbuf_free, which ends the life of pb.data.
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

// The reply record of a call filled from a record of the test through the reply's codec.
bool gsm_reply_with(CDeviceRequest &r, void *record)
{
    // Both r.reply and r.reply_codec must be set, and record must be of the type that codec
    // expects, since void * hides a mismatch from the compiler. Answers that also serve calls
    // without a reply test r.reply for null first and return true.
    pbuf_t pb;
    pbuf_init(&pb);
    bool ok = r.reply_codec(&pb, PBUF_MODE_ENCODE, record, 1, nullptr) == 0;
    pbuf_rewind(&pb);
    // The record goes out and back through the codec instead of being assigned, so the routine
    // sees just what survives the wire form. Decoding is skipped once encoding has failed, while
    // the buffer is freed either way.
    ok = ok && r.reply_codec(&pb, PBUF_MODE_DECODE, r.reply, 1, nullptr) == 0;
    pbuf_free(&pb);
    return ok;
}

// A model whose calls the test answers: answer (null: success, no reply) gets the request.
template <class Base> struct gsm_scripted : Base {
    using Base::Base;
    // Takes the place of the model's own RunRequest, which is not called, so nothing goes to a
    // port. The call is recorded before the answer is asked, and therefore a refused call is
    // listed too: the failing identification read of the I-7188E still shows up as function 2.
    bool RunRequest(CDeviceRequest *request) override
    {
        calls.push_back({request->function, gsm_encoded(*request)});
        // Without an answer the call succeeds and the reply record stays as the routine prepared
        // it.
        return answer ? answer(*request) : true;
    }
    // Notes the command and then lets the model do its real work. Being virtual, it also catches
    // commands the model starts itself, which is how the tests learn what OpenDefaultView and
    // OpenData run. A command that ends with 0 is noted as well.
    int ExecuteCommand(int command, int variant, int argument) override
    {
        executed.push_back(command);
        return Base::ExecuteCommand(command, variant, argument);
    }
    std::vector<int> functions() const
    {
        std::vector<int> out;
        for (const gsm_seen_call &c : calls)
            out.push_back(c.function);
        return out;
    }
    // Tests may replace it between cases. It usually captures test locals by reference, so it must
    // not be called after those have gone.
    std::function<bool(CDeviceRequest &)> answer;
    // Grows over the life of the object. Tests with several cases clear it before each one, or the
    // counts of earlier cases would add up.
    std::vector<gsm_seen_call> calls;
    std::vector<int> executed;
};

std::vector<int> gsm_table_commands(const site_command_row_t *rows)
{
    // Rows with command 0 are kept in the result, so a comparison also fixes where they stand in
    // the table. The end row stops the walk and is left out; a table without it would be read past
    // its end.
    std::vector<int> out;
    for (; rows->command != SITE_COMMAND_TABLE_END; ++rows)
        out.push_back(rows->command);
    return out;
}

// The wait dialogs' main window and the dialogs' slots of each test.
class ScriptedDevice : public ::testing::Test {
protected:
    ScriptedDevice()
    {
        // The link is global and its first function captures this fixture, so it must be taken
        // back before window_ is destroyed.
        SetProgressFrameLink({[this] { return &window_; }, [](bool) {}, [] {}});
    }
    ~ScriptedDevice() override
    {
        // The destructor body runs while window_ still exists, and after the locals of the test
        // body are gone. The dialog slots and the file chooser are global and hold lambdas that
        // refer to those locals. Left in place, they would be called through dead references by a
        // later test, and they would make commands look enabled there, since enabling depends on a
        // filled slot. A test that fills a further slot needs its clear here.
        SetProgressFrameLink({});
        gsm_puk_dialog.clear();
        gsm_send_sms_sheet.clear();
        viv2udo_collision_dialog.clear();
        i7188e_info_dialog.clear();
        zt140_settings_dialog.clear();
        zt145_settings_dialog.clear();
        device_log_settings_dialog.clear();
        DeviceSetFileChooser(nullptr);
    }
    QWidget window_;
};

vqxc_gsm_data_t gsm_data(uint32_t status, const char *centre = "+48601000310")
{
    // The record starts zeroed and the copy leaves out the last byte, so the number stays
    // terminated even when centre is longer than the field.
    vqxc_gsm_data_t d{};
    d.status = status;
    std::strncpy(d.smsc.number, centre, sizeof d.smsc.number - 1);
    return d;
}

} // namespace

// The modem's status words and their texts in the table's order, string ids 1828 onwards; any
// other word is "status: <number>"; a device error of a failed call shows its text.
TEST(GsmStatus, TextsOfTheStatusWords)
{
    // The order of the rows matters, not just their contents: row i is checked against table row i
    // and against string id IDS_GSM_STATUS_FIRST + i. A row inserted in the middle shifts the
    // expected id of each row after it.
    const struct {
        uint32_t code;
        const char *text;
    } rows[] = {
        {0x0000, "OK"},
        {0xd002, "UNKNOWN ANSWER"},
        {0xd003, "GENERIC ERROR"},
        {0x9004, "NO CARRIER"},
        {0x9005, "BUSY"},
        {0x9006, "NO DIALTONE"},
        {0x9007, "NO ANSWER"},
        {0xe000, "CME ERROR: PHONE FAILURE"},
        {0xe001, "CME ERROR: NO CONNECTION TO PHONE"},
        {0xe002, "CME ERROR: TX LINK RESERVED"},
        {0x6003, "CME ERROR: OPERATION NOT ALLOWED"},
        {0x6004, "CME ERROR: OPERATION NOT SUPPORTED"},
        {0x6005, "CME ERROR: PH SIM PIN REQUIRED"},
        {0x6226, "CME ERROR: PH SIM PUK REQUIRED"},
        {0x600a, "Brak karty SIM!"},
        {0x600b, "Karta SIM wymaga kodu PIN!"},
        {0x600c, "Karta SIM zablokowana - wymagany PUK!"},
        {0xe00d, "Błąd karty SIM!"},
        {0xa00e, "Karta SIM nie jest gotowa!"},
        {0xe00f, "Niewłaściwa karta SIM!"},
        {0x63e8, "Karta SIM zablokowana na amen!"},
        {0x6010, "Nieprawidłowe hasło!"},
        {0x6011, "CME ERROR: SIM PIN2 REQUIRED"},
        {0x6012, "CME ERROR: SIM PUK2 REQUIRED"},
        {0x6014, "CME ERROR: MEMORY FULL"},
        {0x6015, "CME ERROR: INVALID INDEX"},
        {0x6016, "CME ERROR: NOT FOUND"},
        {0xe017, "CME ERROR: MEMORY FAILURE"},
        {0x6018, "CME ERROR: TEXT STRING TOO LONG"},
        {0x6019, "CME ERROR: INVALID CHAR IN TEXT STRING"},
        {0x601a, "CME ERROR: DIAL STRING TOO LONG"},
        {0x601b, "CME ERROR: INVALID CHAR IN DIAL STRING"},
        {0xa01e, "CME ERROR: NO NETWORK SERVICE"},
        {0xa01f, "CME ERROR: NETWORK TIMEOUT"},
        {0xe064, "CME ERROR: UNKNOWN"},
        {0x6200, "CME ERROR: CALL BARRED BY BLACKLIST"},
        {0xe201, "CME ERROR: PHONE LINK RESERVED"},
        {0x6202, "CME ERROR: INVALID DIAL STRING"},
        {0xa203, "CME ERROR: PHONE BUSY"},
        {0x6227, "CME ERROR: NTF SIM PIN REQUIRED"},
        {0x6228, "CME ERROR: NTF SIM PUK REQUIRED"},
        {0x6229, "CME ERROR: PH NET PIN REQUIRED"},
        {0x622a, "CME ERROR: PH NET PUK REQUIRED"},
        {0x622b, "CME ERROR: PH SP PIN REQUIRED"},
        {0x622c, "CME ERROR: PH SP PUK REQUIRED"},
        {0x63e9, "Błędny kod PIN!"},
        {0x63ea, "Podany kod PUK jest nieprawidłowy!"},
        {0x7001, "CMS ERROR: UNASSIGNED NUMBER"},
        {0x7008, "CMS ERROR: OPERATOR DETERMINED BARRING"},
        {0x700a, "CMS ERROR: CALL BARRED"},
        {0x7015, "CMS ERROR: TRANSFER REJECTED"},
        {0x701b, "CMS ERROR: DETINATION OUT OF SERVICE"},
        {0x701c, "CMS ERROR: UNIDENTIFIED SUBSCRIBER"},
        {0x701d, "CMS ERROR: FACILITY REJECTED"},
        {0x701e, "CMS ERROR: UNKNOWN SUBSCRIBER"},
        {0xb026, "CMS ERROR: NETWORK OUT OF ORDER"},
        {0xb029, "CMS ERROR: TEMPORARY FAILURE"},
        {0xb02a, "CMS ERROR: CONGESTION"},
        {0x702f, "CMS ERROR: RESOURCES UNAVAILABLE"},
        {0x7032, "CMS ERROR: FACILITY NOT SUBSCRIBED"},
        {0x7045, "CMS ERROR: FACILITY NOT IMPLEMENTED"},
        {0x7051, "CMS ERROR: INVALID SMS TRANSFER REF VALUE"},
        {0x705f, "CMS ERROR: INVALID MESSAGE"},
        {0x7060, "CMS ERROR: INVALID MANDATORY INFORMATION"},
        {0x7061, "CMS ERROR: MESSAGE TYPE NOT IMPLEMENTED"},
        {0x7062, "CMS ERROR: MESSAGE NOT COMPATIBLE"},
        {0x7063, "CMS ERROR: INFORMATION ELEMENT NOT IMPLEMENTED"},
        {0xb06f, "CMS ERROR: PROTOCOL ERROR"},
        {0xb07f, "CMS ERROR: INTERNETWORKING ERROR"},
        {0x7080, "CMS ERROR: TELEMATIC INTERNETWORKING NOT SUPPORTED"},
        {0x7081, "CMS ERROR: SM TYPE 0 NOT SUPPORTED"},
        {0x7082, "CMS ERROR: CANNOT REPLACE SM"},
        {0x708f, "CMS ERROR: UNSPECIFIED TP PID ERROR"},
        {0x7090, "CMS ERROR: DCS NOT SUPPORTED"},
        {0x7091, "CMS ERROR: MESSAGE CLASS NOT SUPPORTED"},
        {0x709f, "CMS ERROR: UNSPECIFIED TP DCS ERROR"},
        {0x70a0, "CMS ERROR: COMMAND CANNOT BE ACTIONED"},
        {0x70a1, "CMS ERROR: COMMAND UNSUPPORTED"},
        {0x70af, "CMS ERROR: UNSPECIFIED TP COMMAND ERROR"},
        {0x70b0, "CMS ERROR: TPDU NOT SUPPORTED"},
        {0xb0c0, "CMS ERROR: SC BUSY"},
        {0x70c1, "CMS ERROR: NO SC SUBSCRIPTION"},
        {0x70c2, "CMS ERROR: SC SYSTEM FAILURE"},
        {0x70c3, "CMS ERROR: INVALID SME ADDRESS"},
        {0x70c4, "CMS ERROR: DESTINATION SME BARRED"},
        {0x70c5, "CMS ERROR: SM REJECTED DUPLICATE SM"},
        {0x70c6, "CMS ERROR: TP VPF NOT SUPPORTED"},
        {0x70c7, "CMS ERROR: TP VP NOT SUPPORTED"},
        {0x70d0, "CMS ERROR: SIM SMS STORAGE FULL"},
        {0x70d1, "CMS ERROR: NO SMS STORAGE IN SIM"},
        {0xf0d2, "CMS ERROR: ERROR IN MS"},
        {0x70d3, "CMS ERROR: MEMORY CAPACITY EXCEEDED"},
        {0x70d4, "CMS ERROR: SIM APP TOOLKIT BUSY"},
        {0xf0ff, "CMS ERROR: UNSPECIFIED ERROR"},
        {0xf12c, "CMS ERROR: ME FAILURE"},
        {0x712d, "CMS ERROR: SMS SERVICE OF ME RESERVED"},
        {0x712e, "CMS ERROR: OPERATION NOT ALLOWED"},
        {0x712f, "CMS ERROR: OPERATION NOT SUPPORTED"},
        {0x7130, "CMS ERROR: INVALID PDU PARAMETER"},
        {0x7131, "CMS ERROR: INVALID TEXT MODE"},
        {0x7136, "CMS ERROR: SIM NOT INSERTED"},
        {0x7137, "CMS ERROR: SIM PIN REQUIRED"},
        {0x7138, "CMS ERROR: PH SIM PIN REQUIRED"},
        {0xf139, "CMS ERROR: SIM FAILURE"},
        {0xb13a, "CMS ERROR: SIM BUSY"},
        {0xf13b, "CMS ERROR: SIM WRONG"},
        {0xf13c, "CMS ERROR: SIM PUK REQUIRED"},
        {0xf13d, "CMS ERROR: SIM PIN2 REQUIRED"},
        {0xf13e, "CMS ERROR: SIM PUK2 REQUIRED"},
        {0xf140, "CMS ERROR: MEMORY FAILURE"},
        {0xf141, "CMS ERROR: INVALID MEMORY INDEX"},
        {0x7142, "CMS ERROR: MEMORY FULL"},
        {0x714a, "CMS ERROR: SMSC ADDRESS UNKNOWN"},
        {0xb14b, "CMS ERROR: NO NETWORK SERVICE"},
        {0xb14c, "CMS ERROR: NETWORK TIMEOUT"},
        {0xb154, "CMS ERROR: NO CNMA ACK EXPECTED"},
        {0xf1f4, "CMS ERROR: UNKNOWN"},
        {0xf3e8, "CMS ERROR: MANUFACTURER SPECIFIC"},
        {0xd001, "Status nieznany"},
    };
    // The loop relies on this count, and so does the check of the end row at index 119. The last
    // text, at index 118, has the id IDS_GSM_STATUS_FIRST + 118.
    ASSERT_EQ(std::size(rows), 119u);
    const gsm_status_row_t *table = GsmStatusRows();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        // The table's code is a signed field, since its end row holds -1, so it is converted
        // before it is compared with the unsigned word.
        EXPECT_EQ(static_cast<uint32_t>(table[i].code), rows[i].code);
        EXPECT_EQ(table[i].text_id, vqxw::IDS_GSM_STATUS_FIRST + i);
        EXPECT_EQ(GsmStatusText(rows[i].code).toStdString(), rows[i].text);
    }
    // The end row: code -1, which is none of the status words above, and no text.
    EXPECT_EQ(table[119].code, -1);
    EXPECT_EQ(table[119].text_id, 0u);

    // The three null pointers leave the library device without a connection. That is enough here,
    // because the texts depend on the code passed in and the box on the device's name.
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Modem", "GSM");
    CDeviceGSM gsm(&library, nullptr);
    // Words close to listed ones, to show that the whole word is matched. 0x600d differs from the
    // listed 0xe00d in its top digit alone and still falls through to the number: 0x6000 + 13 =
    // 24576 + 13 = 24589. In the same way 0xd004 is 53248 + 4 = 53252, although 0x9004 is listed.
    const struct {
        int code;
        const char *text;
    } others[] = {{77, "status: 77"}, {0xd004, "status: 53252"}, {0x600d, "status: 24589"}};
    for (const auto &o : others) {
        QString text;
        // An unknown word counts as a text too: the result is true, so the caller gets something
        // to show for any of these codes.
        EXPECT_TRUE(gsm.GetErrorText(o.code, text));
        EXPECT_EQ(text.toStdString(), o.text);
    }

    vqxw::message_box_script boxes({vqxw::IDOK});
    bool site_box = false;
    // The callback is the way out for errors that are not the device's own. With VQXC_E_DEVICE the
    // second argument is a modem status word, so the model shows its box itself and must leave the
    // callback alone.
    gsm.ShowRequestError(VQXC_E_DEVICE, 0x63ea, [&] { site_box = true; });
    EXPECT_FALSE(site_box);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
              "Modem\r\n\r\nPodany kod PUK jest nieprawidłowy!");
}

// The function texts of the modem, the serial server and the ZT426.
TEST(GsmStatus, FunctionTexts)
{
    // One library device serves all three model objects. The expected texts differ by class
    // although the library's type code is GSM throughout, so they come from the class and not from
    // that code.
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "D", "GSM");
    CDeviceGSM gsm(&library, nullptr);
    CDeviceI7188E i7188e(&library, nullptr);
    CDeviceZT426 zt426(&library, nullptr);
    const std::string read = "odczyt danych", write = "zapis danych";
    // The string is preset so that a function without a text can be told from one that sets an
    // empty text. Such a function must leave the string as it was.
    auto text = [](const CDeviceGeneric &d, int f) {
        QString t = QStringLiteral("unchanged");
        d.GetFunctionText(f, t);
        return t.toStdString();
    };
    // The cases sit at the edges of each range: the modem's functions 1 and 14 have a text while 0
    // and 15 have none, the serial server's end at 17 and the ZT426's at 4.
    const struct {
        const CDeviceGeneric *device;
        int function;
        std::string text;
    } cases[] = {
        {&gsm, 1, write},  {&gsm, 3, write},    {&gsm, 4, read},      {&gsm, 10, read},
        {&gsm, 11, write}, {&gsm, 14, write},   {&gsm, 15, "unchanged"}, {&gsm, 0, "unchanged"},
        {&i7188e, 1, write}, {&i7188e, 2, read}, {&i7188e, 3, read},  {&i7188e, 4, read},
        {&i7188e, 5, write}, {&i7188e, 8, read}, {&i7188e, 12, read}, {&i7188e, 17, write},
        {&i7188e, 18, "unchanged"}, {&zt426, 1, read}, {&zt426, 4, read},
        {&zt426, 5, "unchanged"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(*c.device, c.function), c.text) << c.function;
}

// "Wysyłanie SMS" while the modem works and its status is 0, the PUK unlock while the SIM waits
// for its PUK; neither while the device does not communicate or its dialog is not there.
TEST_F(ScriptedDevice, GsmEnablingByStateAndStatus)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Modem", "GSM");
    CDeviceGSM gsm(&library, nullptr);
    EXPECT_EQ(gsm_table_commands(gsm.GetCommandTable()),
              (std::vector<int>{GSM_CMD_STATUS, 0, GSM_CMD_SEND_SMS, 0, GSM_CMD_UNLOCK_PUK}));
    // The dialogs only have to be present. Enabling looks at whether the slot is filled, so the
    // functions put in here need not do anything useful.
    gsm_send_sms_sheet.set([](QWidget *, gsm_sms_form_t &) { return false; });
    gsm_puk_dialog.set([](QWidget *, gsm_puk_form_t &) { return false; });
    // The third row is a SIM that waits for its PIN: neither command fits, so a status other than
    // 0 is not enough for the unlock. The last two rows repeat the status words that enable a
    // command, now with state 1, which switches both off.
    const struct {
        int32_t state;
        uint32_t status;
        bool sms, puk;
    } cases[] = {
        {0, 0, true, false},
        {0, GSM_STATUS_PUK_REQUIRED, false, true},
        {0, 0x600b, false, false},
        {1, 0, false, false},
        {1, GSM_STATUS_PUK_REQUIRED, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        vqxc_gsm_data_t data = gsm_data(c.status);
        gsm_set_data(library, "GSM", &data, c.state);
        // The same model object is asked in each pass while only the library's data changes, so
        // enabling must be worked out from the current data and not kept from an earlier answer.
        EXPECT_EQ(gsm.IsCommandEnabled(GSM_CMD_SEND_SMS, 0), c.sms);
        EXPECT_EQ(gsm.IsCommandEnabled(GSM_CMD_UNLOCK_PUK, 0), c.puk);
        // No template for the status view here: its command waits for it.
        EXPECT_FALSE(gsm.IsCommandEnabled(GSM_CMD_STATUS, 0));
    }
    // State 0 with status 0 enabled the SMS in the first case. With the slots emptied the same
    // data must disable it, so the missing dialog is the sole cause.
    gsm_send_sms_sheet.clear();
    gsm_puk_dialog.clear();
    vqxc_gsm_data_t data = gsm_data(0);
    gsm_set_data(library, "GSM", &data, 0);
    EXPECT_FALSE(gsm.IsCommandEnabled(GSM_CMD_SEND_SMS, 0));
}

// The PUK unlock: message 1525 and nothing sent unless the SIM waits for its PUK, nothing on
// Cancel, else function 12 with the PUK (at most 8 characters) and the new PIN (at most 4).
// Neither code reaches the client log, not even when the modem refuses the PUK.
TEST_F(ScriptedDevice, GsmUnlockPukSendsTheCodesAndNeverLogsThem)
{
    // The log is opened before the modem objects exist, so what they write from their construction
    // on is searched at the end.
    device_engine_log log("gsm-log-");
    ASSERT_TRUE(log.Open());
    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log open");

    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Modem", "GSM");
    gsm_scripted<CDeviceGSM> gsm(&library, nullptr);
    // The dialog captures it by reference, so one dialog function serves the whole table and each
    // case sets how it is closed.
    int answer = vqxw::IDOK;
    gsm_puk_dialog.set([&](QWidget *, gsm_puk_form_t &form) {
        EXPECT_EQ(form.title.toStdString(), "Modem");
        std::strcpy(form.codes.puk, "87654321");
        // One digit more than the call carries: 13579 goes into the form and 1357 is expected in
        // the request.
        std::strcpy(form.codes.pin, "13579");
        return answer == vqxw::IDOK;
    });

    // result is what ExecuteCommand returns, and a null box means that no message may appear. The
    // refused case is the one where a request goes out and the result is still 0.
    const struct {
        const char *what;
        int32_t state;
        uint32_t status;
        int answer;
        bool device_refuses;
        int result;
        const char *box;
    } cases[] = {
        {"not communicating", 1, GSM_STATUS_PUK_REQUIRED, vqxw::IDOK, false, 0,
         "Modem: brak poprawnej komunikacji z urządzeniem"},
        {"status just changed to 0", 0, 0, vqxw::IDOK, false, 0,
         "W chwili obecnej nie ma potrzeby odblokowania karty SIM przy pomocy kodu PUK."},
        {"cancelled", 0, GSM_STATUS_PUK_REQUIRED, vqxw::IDCANCEL, false, 0, nullptr},
        {"sent", 0, GSM_STATUS_PUK_REQUIRED, vqxw::IDOK, false, 1, nullptr},
        {"refused by the modem", 0, GSM_STATUS_PUK_REQUIRED, vqxw::IDOK, true, 0,
         "Modem\r\n\r\nPodany kod PUK jest nieprawidłowy!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vqxc_gsm_data_t data = gsm_data(c.status);
        gsm_set_data(library, "GSM", &data, c.state);
        gsm.calls.clear();
        answer = c.answer;
        // Set anew in each pass because it refers to that pass's case.
        gsm.answer = [&](CDeviceRequest &) {
            if (!c.device_refuses)
                return true;
            // The scripted RunRequest shows nothing on failure, so the answer raises the refusal's
            // box itself before it returns false. The callback is empty since a device error does
            // not use it.
            gsm.ShowRequestError(VQXC_E_DEVICE, 0x63ea, [] {});
            return false;
        };
        // Created inside the loop, so the boxes counted below belong to this case alone.
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(gsm.ExecuteCommand(GSM_CMD_UNLOCK_PUK, 0, 0), c.result);
        if (c.box != nullptr) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.box);
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
        // Three conditions must hold together. The table has no status besides 0 and the PUK one,
        // so a test for not 0 is enough. device_refuses is left out on purpose: a refused call was
        // sent, so it counts as one call.
        const bool sent = c.state == 0 && c.status != 0 && c.answer == vqxw::IDOK;
        ASSERT_EQ(gsm.calls.size(), sent ? 1u : 0u);
        if (sent) {
            EXPECT_EQ(gsm.calls[0].function, VQXC_GSM_FUNC_PUK);
            vqxc_gsm_puk_t wire{};
            pbuf_t pb;
            pbuf_init(&pb);
            // The recorded bytes are decoded with the record's own codec, so the test compares
            // fields and does not depend on where they lie in the wire form.
            pbuf_assign(&pb, gsm.calls[0].wire.data(), uint32_t(gsm.calls[0].wire.size()));
            EXPECT_EQ(vqxc_gsm_puk_serialize(&pb, PBUF_MODE_DECODE, &wire, 1, nullptr), 0);
            pbuf_free(&pb);
            EXPECT_STREQ(wire.puk, "87654321");
            EXPECT_STREQ(wire.pin, "1357");
        }
    }

    sys_log_print(nullptr, SYS_LOG_INFO, "test", "log closing");
    const std::string text = log.Text();
    // The absence checks below would also pass on an empty log. Finding the line written just
    // before shows that the log was open and writing to the end.
    EXPECT_NE(text.find("log closing"), std::string::npos) << text;
    EXPECT_EQ(text.find("87654321"), std::string::npos) << text;
    // Searching for the four digits covers both forms of the PIN, as 13579 from the dialog
    // contains the 1357 that was sent.
    EXPECT_EQ(text.find("1357"), std::string::npos) << text;
}

// The SMS: the modem's SMS centre offered as the current and the edited one; Cancel, an empty
// number or an empty text send nothing; OK sends function 13 with the edited centre, the
// recipient, the options and the text, the record flag set; 8-bit data at most 160 bytes.
TEST_F(ScriptedDevice, GsmSendSms)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Modem", "GSM");
    gsm_scripted<CDeviceGSM> gsm(&library, nullptr);
    vqxc_gsm_data_t data = gsm_data(0, "+48601000310");
    gsm_set_data(library, "GSM", &data, 0);

    struct sheet_case {
        const char *what;
        bool ok;
        const char *recipient;
        QString text;
        uint8_t coding;
        bool sent;
    };
    // The cancelled case has a complete form, so Cancel alone keeps it from being sent. The next
    // two are closed with OK and lack one field each. The last offers 200 characters, more than
    // the data field of the record holds.
    const sheet_case cases[] = {
        {"cancelled", false, "+48500100200", QStringLiteral("Alarm"), 0, false},
        {"empty text", true, "+48500100200", QString(), 0, false},
        {"empty number", true, "", QStringLiteral("Alarm"), 0, false},
        {"text", true, "+48500100200", QStringLiteral("Temperatura za wysoka: 31,5 °C"), 241,
         true},
        {"8-bit data cut to the record", true, "+48500100200", QString(200, QLatin1Char('z')),
         0xF4, true},
    };
    // Points the one sheet function at the case in hand. It must be set before ExecuteCommand,
    // because the sheet reads it without a test for null.
    const sheet_case *current = nullptr;
    gsm_send_sms_sheet.set([&](QWidget *, gsm_sms_form_t &form) {
        // These checks run before the edits, on the form as the model prepared it: both centre
        // fields hold the modem's number and the options are 0. They also show that the edits of
        // one case do not carry over into the next.
        EXPECT_EQ(form.current_centre.toStdString(), "+48601000310");
        EXPECT_EQ(form.centre.toStdString(), "+48601000310");
        EXPECT_EQ(form.coding, 0);
        EXPECT_EQ(form.protocol_id, 0);
        EXPECT_EQ(form.message_ref, 0);
        // Differs from the modem's own number, so the request shows whether the edited centre or
        // the current one was used.
        form.centre = QStringLiteral("+48601000999");
        form.recipient = QString::fromLatin1(current->recipient);
        form.text = current->text;
        form.coding = current->coding;
        form.protocol_id = 3;
        form.validity = 167;
        return current->ok;
    });
    gsm.answer = [](CDeviceRequest &r) {
        // Unlike the PUK call in this test file, the SMS is answered with a status record. The
        // word 0 is the modem's OK, with which the command ends with 1.
        vqxc_gsm_status_t word{0};
        return gsm_reply_with(r, &word);
    };
    for (const sheet_case &c : cases) {
        SCOPED_TRACE(c.what);
        current = &c;
        gsm.calls.clear();
        vqxw::message_box_script boxes;
        EXPECT_EQ(gsm.ExecuteCommand(GSM_CMD_SEND_SMS, 0, 0), c.sent ? 1 : 0);
        // Holds for the unsent cases too: an empty number or text is dropped silently, with no
        // message.
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(gsm.calls.size(), c.sent ? 1u : 0u);
        if (!c.sent)
            continue;
        EXPECT_EQ(gsm.calls[0].function, VQXC_GSM_FUNC_SMS);
        vqxc_gsm_sms_t sms{};
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_assign(&pb, gsm.calls[0].wire.data(), uint32_t(gsm.calls[0].wire.size()));
        EXPECT_EQ(vqxc_gsm_sms_serialize(&pb, PBUF_MODE_DECODE, &sms, 1, nullptr), 0);
        pbuf_free(&pb);
        EXPECT_STREQ(sms.smsc, "+48601000999");
        EXPECT_STREQ(sms.recipient, "+48500100200");
        // The options travel under other names: the protocol id 3 arrives in parameter, the coding
        // in flags and the validity 167 in param_byte.
        EXPECT_EQ(sms.parameter, 3u);
        EXPECT_EQ(sms.flags, c.coding);
        EXPECT_EQ(sms.param_byte, 167);
        EXPECT_EQ(sms.record, 1);
        // The coding decides which field carries the message. With the 8-bit bit set it lies in
        // data with an explicit length, so it is compared by length: 200 characters in,
        // VQXC_GSM_SMS_DATA out. Otherwise it is UTF-8 in text, which the degree sign in the
        // sample puts to the test.
        if ((c.coding & VQXC_GSM_FLAG_8BIT) != 0) {
            EXPECT_EQ(sms.data_length, VQXC_GSM_SMS_DATA);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(sms.data), sms.data_length),
                      std::string(VQXC_GSM_SMS_DATA, 'z'));
        } else {
            EXPECT_EQ(QString::fromUtf8(sms.text), c.text);
        }
    }

    // Not communicating: message 5124, the sheet not shown.
    gsm_set_data(library, "GSM", &data, 1);
    gsm.calls.clear();
    // With no current case, a sheet opened here would run into a null pointer, so it cannot be
    // shown unnoticed.
    current = nullptr;
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_EQ(gsm.SendSms(), 0);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(gsm.calls.empty());
}

// The gateway: the collision record is read only when a counter is above 0; clearing without
// collisions says so and still sends function 6; both need the device to communicate.
TEST_F(ScriptedDevice, Viv2udoCollisions)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Bramka", "VIV2UDO");
    gsm_scripted<CDeviceVIV2UDO> gateway(&library, nullptr);
    EXPECT_EQ(gsm_table_commands(gateway.GetCommandTable()),
              (std::vector<int>{VIV2UDO_CMD_DATA, VIV2UDO_CMD_COLLISIONS,
                                VIV2UDO_CMD_CLEAR_COLLISIONS}));
    // Keeps copies, since the form passed to the dialog is a reference whose life ends with the
    // routine.
    std::vector<viv2udo_collision_form_t> shown;
    viv2udo_collision_dialog.set([&](QWidget *, const viv2udo_collision_form_t &form) {
        shown.push_back(form);
        return true;
    });
    vqxc_viv2udo_collisions_t sent_record{};
    // Two marks at separate places, byte 0 and bytes 13 to 19, so that a record cut short or
    // shifted on its way to the dialog is noticed.
    sent_record.bytes[0] = 3;
    std::memcpy(sent_record.bytes + 13, "kolizja", 7);
    gateway.answer = [&](CDeviceRequest &r) {
        // The answer serves both functions: a call without a reply record simply succeeds, any
        // other gets the collision record.
        return r.reply == nullptr || gsm_reply_with(r, &sent_record);
    };

    // The counters are signed and count when above 0, so -2 is treated like 0. One positive
    // counter is enough, whichever of the two it is. In the last case both are positive, and still
    // nothing is read or cleared because the state is 1.
    const struct {
        int32_t state;
        int32_t first, second;
        std::vector<int> show_functions;
        bool has_data;
        std::vector<int> clear_functions;
        const char *clear_box;
    } cases[] = {
        {0, 0, 0, {}, false, {VQXC_VIV2UDO_FUNC_CLEAR}, "Aktualnie brak kolizji"},
        {0, 0, -2, {}, false, {VQXC_VIV2UDO_FUNC_CLEAR}, "Aktualnie brak kolizji"},
        {0, 0, 3, {VQXC_VIV2UDO_FUNC_COLLISIONS}, true, {VQXC_VIV2UDO_FUNC_CLEAR}, nullptr},
        {0, 1, 0, {VQXC_VIV2UDO_FUNC_COLLISIONS}, true, {VQXC_VIV2UDO_FUNC_CLEAR}, nullptr},
        {1, 1, 1, {}, false, {}, "Bramka: brak poprawnej komunikacji z urządzeniem"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.first << " " << c.second);
        vqxc_viv2udo_data_t data{};
        // The gateway's data is a plain byte array with two 32-bit counters side by side at this
        // offset. They are copied in with memcpy, in the host's byte order, which needs no
        // alignment of the array.
        std::memcpy(data.bytes + VQXC_VIV2UDO_COLLISIONS_AT, &c.first, 4);
        std::memcpy(data.bytes + VQXC_VIV2UDO_COLLISIONS_AT + 4, &c.second, 4);
        gsm_set_data(library, "VIV2UDO", &data, c.state);
        // Enabling follows the state alone. With both counters at 0 the commands stay enabled, and
        // the routines deal with the missing collisions.
        EXPECT_EQ(gateway.IsCommandEnabled(VIV2UDO_CMD_COLLISIONS, 0), c.state == 0);
        EXPECT_EQ(gateway.IsCommandEnabled(VIV2UDO_CMD_CLEAR_COLLISIONS, 0), c.state == 0);

        gateway.calls.clear();
        shown.clear();
        {
            // The inner scope ends this script before the clearing gets its own, whose box count
            // must cover that command alone.
            vqxw::message_box_script boxes({vqxw::IDOK});
            EXPECT_EQ(gateway.ExecuteCommand(VIV2UDO_CMD_COLLISIONS, 0, 0), c.state == 0 ? 1 : 0);
            EXPECT_EQ(gateway.functions(), c.show_functions);
            ASSERT_EQ(shown.size(), c.state == 0 ? 1u : 0u);
            if (!shown.empty()) {
                // While the device communicates, the dialog opens even without collisions. It then
                // gets has_data false and a record left at zero, so neither mark may be found in
                // it.
                EXPECT_EQ(shown[0].has_data, c.has_data);
                EXPECT_EQ(shown[0].record.bytes[0], c.has_data ? 3 : 0);
                EXPECT_EQ(std::memcmp(shown[0].record.bytes + 13, "kolizja", 7) == 0, c.has_data);
            }
        }
        gateway.calls.clear();
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(gateway.ExecuteCommand(VIV2UDO_CMD_CLEAR_COLLISIONS, 0, 0), c.state == 0 ? 1 : 0);
        EXPECT_EQ(gateway.functions(), c.clear_functions);
        if (c.clear_box != nullptr) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.clear_box);
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
    }
}

// The serial server's information: the identification (2) and network settings (8) read, then
// shown; a failed read shows nothing and ends with 0.
TEST_F(ScriptedDevice, I7188eInfo)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Konwerter", "I7188E");
    gsm_scripted<CDeviceI7188E> server(&library, nullptr);
    vqxs_i7188e_info_t info{};
    std::strcpy(info.name, "Modul1");
    std::strcpy(info.version, "I-7188E firmware 2.10]");
    // The closing bracket is part of the sample on purpose: the form must carry the string as it
    // was read, which the check of os_version below confirms.
    std::strcpy(info.os_version, "7188E OS 1.50)");
    gsm_set_data(library, "I7188E", &info, 0);
    std::vector<i7188e_info_form_t> shown;
    // The device already communicates here, so the empty dialog slot is what keeps the command
    // disabled.
    EXPECT_FALSE(server.IsCommandEnabled(I7188E_CMD_INFO, 0));
    i7188e_info_dialog.set([&](QWidget *, const i7188e_info_form_t &form) {
        shown.push_back(form);
        return true;
    });
    EXPECT_TRUE(server.IsCommandEnabled(I7188E_CMD_INFO, 0));
    vqxs_i7188e_net_t net{{0, 0x0d, 0xe0, 1, 2, 3}, {}, {192, 168, 1, 7}, {255, 255, 255, 0},
                          {192, 168, 1, 1}};
    // 0 stands for no failure, as it matches neither of the two functions the routine calls.
    int fail_function = 0;
    server.answer = [&](CDeviceRequest &r) {
        if (r.function == fail_function)
            return false;
        return r.function == VQXS_I7188E_FUNC_INFO ? gsm_reply_with(r, &info)
                                                   : gsm_reply_with(r, &net);
    };
    const struct {
        int fail;
        int result;
        // The reads are strictly in turn. When the identification fails, the network settings are
        // not asked for; when the second read fails, both calls are listed and still nothing is
        // shown, so the dialog does not get half of the information.
        std::vector<int> functions;
    } cases[] = {
        {0, 1, {VQXS_I7188E_FUNC_INFO, VQXS_I7188E_FUNC_NET}},
        {VQXS_I7188E_FUNC_INFO, 0, {VQXS_I7188E_FUNC_INFO}},
        {VQXS_I7188E_FUNC_NET, 0, {VQXS_I7188E_FUNC_INFO, VQXS_I7188E_FUNC_NET}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fail);
        fail_function = c.fail;
        server.calls.clear();
        shown.clear();
        EXPECT_EQ(server.ExecuteCommand(I7188E_CMD_INFO, 0, 0), c.result);
        EXPECT_EQ(server.functions(), c.functions);
        ASSERT_EQ(shown.size(), c.result == 1 ? 1u : 0u);
        if (c.result == 1) {
            EXPECT_STREQ(shown[0].info.name, "Modul1");
            EXPECT_STREQ(shown[0].info.os_version, "7188E OS 1.50)");
            EXPECT_EQ(std::memcmp(shown[0].net.mac, net.mac, 6), 0);
            EXPECT_EQ(std::memcmp(shown[0].net.ip, net.ip, 4), 0);
            EXPECT_EQ(std::memcmp(shown[0].net.gateway, net.gateway, 4), 0);
        }
    }
}

// The single-view classes: each table's commands in order, the firmware commands only while
// the device communicates, the view commands waiting for their templates, the program
// loaders' logged data opening their status view, and the default views.
TEST_F(ScriptedDevice, SingleViewTablesAndEnabling)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "D", "ZT145");
    int16_t zero = 0;
    // One library device with a small ZT145 record serves the nine model objects. It gives them a
    // state and a name; their own type codes play no part in the tables and enabling checked here.
    gsm_set_data(library, "ZT145", &zero, 0);
    gsm_scripted<CDeviceGPS> gps(&library, nullptr);
    gsm_scripted<CDeviceHC240> hc240(&library, nullptr);
    gsm_scripted<CDeviceZT140> zt140(&library, nullptr);
    gsm_scripted<CDeviceZT145> zt145(&library, nullptr);
    gsm_scripted<CDeviceZT230> zt230(&library, nullptr);
    gsm_scripted<CDeviceZT236> zt236(&library, nullptr);
    gsm_scripted<CDeviceZT310> zt310(&library, nullptr);
    gsm_scripted<CDeviceZT426> zt426(&library, nullptr);
    gsm_scripted<CDeviceZT505> zt505(&library, nullptr);
    const struct {
        CDeviceSingleView *device;
        std::vector<int> commands;
        // Matches the first command of the table in seven rows. For the ZT230 and the ZT236 the
        // command is 1, which their tables do not contain.
        std::vector<int> on_default; // what OpenDefaultView runs
    } cases[] = {
        {&gps, {3701}, {3701}},
        {&hc240, {8102, 0, 8103, 0, 4, 5, 6, 7}, {8102}},
        {&zt140, {6801, 0, 6802}, {6801}},
        {&zt145, {7001, 0, 7002}, {7001}},
        {&zt230, {5101, 0, 5102}, {1}},
        {&zt236, {6401, 0, 6402}, {1}},
        {&zt310, {3201}, {3201}},
        {&zt426, {601}, {601}},
        {&zt505, {8401, 0, 8402}, {8401}},
    };
    // The executed list belongs to each gsm_scripted instantiation, and these share no base that
    // has it, so a CDeviceSingleView pointer must be tried against each type. The order of the
    // tries does not matter: every instantiation is a type of its own, even where the wrapped
    // classes are related. The last cast is used without a null test, so a class added to the
    // cases needs its line here too.
    auto executed = [](CDeviceSingleView *d) -> std::vector<int> & {
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceGPS> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceHC240> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceZT145> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceZT140> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceZT230> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceZT236> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceZT310> *>(d)) return s->executed;
        if (auto *s = dynamic_cast<gsm_scripted<CDeviceZT426> *>(d)) return s->executed;
        return dynamic_cast<gsm_scripted<CDeviceZT505> *>(d)->executed;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commands[0]);
        EXPECT_EQ(gsm_table_commands(c.device->GetCommandTable()), c.commands);
        // No template has its factory here: the view command is disabled and opens nothing.
        EXPECT_FALSE(c.device->IsCommandEnabled(c.device->Model().view_command, 0));
        EXPECT_EQ(c.device->ExecuteCommand(c.device->Model().view_command, 0, 0), 0);
        // ExecuteCommand just above has noted the view command, which would otherwise be counted
        // as run by OpenDefaultView.
        executed(c.device).clear();
        c.device->OpenDefaultView();
        EXPECT_EQ(executed(c.device), c.on_default);
    }

    // The program loaders' firmware command only while the device communicates; their logged
    // data opens the status view whatever kind is asked.
    for (int32_t state : {0, 1}) {
        gsm_set_data(library, "ZT145", &zero, state);
        EXPECT_EQ(zt230.IsCommandEnabled(ZT230_CMD_FIRMWARE, 0), state == 0);
        EXPECT_EQ(zt236.IsCommandEnabled(ZT236_CMD_FIRMWARE, 0), state == 0);
    }
    for (int kind : {0, 1, 2}) {
        zt230.executed.clear();
        zt236.executed.clear();
        zt230.OpenData(kind, 0, 0);
        zt236.OpenData(kind, 3, 0);
        EXPECT_EQ(zt230.executed, std::vector<int>{ZT230_CMD_STATUS});
        EXPECT_EQ(zt236.executed, std::vector<int>{ZT236_CMD_STATUS});
    }
    // The ZT505 is the contrast to the program loaders: asked for logged data, it opens nothing
    // and returns 0.
    EXPECT_EQ(zt505.OpenData(0, 0, 0), 0);

    // The logging settings of the HC240 and ZT505 with the generic dialog: enabled once it is
    // there, functions 102 then 103.
    EXPECT_FALSE(hc240.IsCommandEnabled(HC240_CMD_LOGGING, 0));
    device_log_settings_dialog.set([](QWidget *, device_log_settings_form_t &form) {
        form.log_period = 300;
        return true;
    });
    // The loop over the states above ended with state 1, so the device is set to communicating
    // again before the logging commands are tried.
    gsm_set_data(library, "ZT145", &zero, 0);
    for (gsm_scripted<CDeviceHC240> *d : {&hc240}) {
        EXPECT_TRUE(d->IsCommandEnabled(HC240_CMD_LOGGING, 0));
        d->answer = [](CDeviceRequest &r) {
            // The dialog changes the period from the 60 read here to 300. This test checks the
            // order of the two functions, not the contents of the write.
            vqxs_device_log_settings_t s{true, 60};
            return r.reply == nullptr || gsm_reply_with(r, &s);
        };
        EXPECT_EQ(d->ExecuteCommand(HC240_CMD_LOGGING, 0, 0), 1);
        EXPECT_EQ(d->functions(), (std::vector<int>{DEVICE_FN_LOG_READ, DEVICE_FN_LOG_WRITE}));
    }
    // The ZT505 is handled apart from the loop, since its scripted type is unrelated to that of
    // the HC240, and it must go through the same pair of calls.
    zt505.answer = [](CDeviceRequest &r) {
        vqxs_device_log_settings_t s{true, 60};
        return r.reply == nullptr || gsm_reply_with(r, &s);
    };
    EXPECT_EQ(zt505.ExecuteCommand(ZT505_CMD_LOGGING, 0, 0), 1);
    EXPECT_EQ(zt505.functions(), (std::vector<int>{DEVICE_FN_LOG_READ, DEVICE_FN_LOG_WRITE}));
    // A command of another class's table is not this one's.
    EXPECT_EQ(gps.ExecuteCommand(ZT505_CMD_LOGGING, 0, 0), 0);
    EXPECT_TRUE(gps.calls.empty());
}

// The program loaders send the chosen firmware file through function 2 with the Part's filter.
TEST_F(ScriptedDevice, ProgramLoaderFirmware)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Ladowarka", "ZT145");
    int16_t zero = 0;
    gsm_set_data(library, "ZT145", &zero, 0);
    gsm_scripted<CDeviceZT236> zt236(&library, nullptr);
    vqx_test::temp_dir dir("zt236-");
    const std::string path = (dir.path() / "zt236.fw").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command reads the file. Binary mode keeps the contents to exactly these eight bytes.
    std::ofstream(path, std::ios::binary) << "FIRMWARE";
    std::vector<std::string> asked;
    DeviceSetFileChooser([&](QWidget *, const QString &title, const QString &filter) {
        // Title and filter are joined with a bar, so a single comparison below checks both texts
        // and also that the chooser was opened just once.
        asked.push_back(title.toStdString() + "|" + filter.toStdString());
        return QString::fromStdString(path);
    });
    EXPECT_EQ(zt236.ExecuteCommand(ZT236_CMD_FIRMWARE, 0, 0), 1);
    ASSERT_EQ(zt236.calls.size(), 1u);
    EXPECT_EQ(zt236.calls[0].function, DEVICE_FN_FIRMWARE);
    // The bytes in the request must be the file's, with no header, length or terminator around
    // them.
    EXPECT_EQ(std::string(zt236.calls[0].wire.begin(), zt236.calls[0].wire.end()), "FIRMWARE");
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Ładowanie programu: wybierz plik|"
                         "Plik firmware (*.fw);;Wszystkie pliki (*.*)"}));
}

// The display boards' settings: out of communication message 5124 and nothing read; read
// (1002), edited, written back (1001) with the same record; Cancel writes nothing; a ZT145 with
// no items writes a count of 0.
TEST_F(ScriptedDevice, DisplayBoardSettings)
{
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Tablica", "ZT145");
    int16_t zero = 0;
    gsm_scripted<CDeviceZT140> zt140(&library, nullptr);
    gsm_scripted<CDeviceZT145> zt145(&library, nullptr);
    EXPECT_FALSE(zt140.IsCommandEnabled(ZT140_CMD_SETTINGS, 0));

    std::vector<display_board_form_t> given;
    bool ok = true;
    auto dialog = [&](QWidget *, CSite *, display_board_form_t &form) {
        // The copy is taken before the edits that follow, so given holds what the board reported,
        // not what the user made of it.
        given.push_back(form);
        form.items.push_back(QStringLiteral("Hala/T"));
        form.period = 20;
        form.brightness = 9;
        return ok;
    };
    zt140_settings_dialog.set(dialog);
    // One function fills both slots, as the two boards share the form. For the ZT140 the test
    // checks the item list alone; period and brightness are checked for the ZT145.
    zt145_settings_dialog.set(dialog);
    // Enabled while the board does not communicate; the routine then says so.
    gsm_set_data(library, "ZT145", &zero, 1);
    EXPECT_TRUE(zt140.IsCommandEnabled(ZT140_CMD_SETTINGS, 0));
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(zt140.ExecuteCommand(ZT140_CMD_SETTINGS, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Tablica: brak poprawnej komunikacji z urządzeniem");
        EXPECT_TRUE(zt140.calls.empty());
        EXPECT_TRUE(given.empty());
    }
    gsm_set_data(library, "ZT145", &zero, 0);

    vqxs_zt140_settings_t board140{{"Hala/RH"}};
    zt140.answer = [&](CDeviceRequest &r) {
        // The write carries no reply record and just succeeds; the read gets the board's settings.
        return r.reply == nullptr || gsm_reply_with(r, &board140);
    };
    // Period 7, brightness 30 and no items. All three differ from what the dialog enters, so the
    // write shows whether the edits were taken over.
    vqxs_zt145_settings_t board145{7, 30, {}};
    zt145.answer = [&](CDeviceRequest &r) {
        return r.reply == nullptr || gsm_reply_with(r, &board145);
    };

    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        ok = answer;
        given.clear();
        zt140.calls.clear();
        zt145.calls.clear();
        EXPECT_EQ(zt140.ExecuteCommand(ZT140_CMD_SETTINGS, 0, 0), answer ? 1 : 0);
        EXPECT_EQ(zt145.ExecuteCommand(ZT145_CMD_SETTINGS, 0, 0), answer ? 1 : 0);
        // The order follows the two commands above: index 0 is the ZT140's form, index 1 the
        // ZT145's. On Cancel the forms were still read and shown, so the count is 2 in both
        // passes.
        ASSERT_EQ(given.size(), 2u);
        EXPECT_EQ(given[0].items, std::vector<QString>{QStringLiteral("Hala/RH")});
        EXPECT_TRUE(given[1].items.empty());
        EXPECT_EQ(given[1].period, 7);
        EXPECT_EQ(given[1].brightness, 30);
        const std::vector<int> functions =
            answer ? std::vector<int>{DISPLAY_BOARD_FN_READ, DISPLAY_BOARD_FN_WRITE}
                   : std::vector<int>{DISPLAY_BOARD_FN_READ};
        EXPECT_EQ(zt140.functions(), functions);
        EXPECT_EQ(zt145.functions(), functions);
        if (!answer)
            continue;
        // Written back: the ZT140's two items; the ZT145's period, brightness and its one item.
        vqxs_zt140_settings_t w140{};
        pbuf_t pb;
        pbuf_init(&pb);
        // Call 0 is the read and call 1 the write, as the comparison of the functions has just
        // confirmed.
        pbuf_assign(&pb, zt140.calls[1].wire.data(), uint32_t(zt140.calls[1].wire.size()));
        EXPECT_EQ(vqxs_zt140_settings_serialize(&pb, PBUF_MODE_DECODE, &w140, 1, nullptr), 0);
        EXPECT_EQ(w140.items, (std::vector<std::string>{"Hala/RH", "Hala/T"}));
        const std::vector<uint8_t> &w145 = zt145.calls[1].wire;
        // Makes sure that five bytes are there before they are cut out. They are the period in two
        // bytes with the low one first, the brightness in one and the item count in two: 20 0, 9,
        // 1 0. The item itself follows and is not compared.
        ASSERT_GE(w145.size(), 5u);
        EXPECT_EQ((std::vector<uint8_t>(w145.begin(), w145.begin() + 5)),
                  (std::vector<uint8_t>{20, 0, 9, 1, 0}));
        pbuf_free(&pb);
    }

    // A ZT145 read with no items, written back unchanged: a count of 0.
    zt145_settings_dialog.set([](QWidget *, CSite *, display_board_form_t &) { return true; });
    zt145.calls.clear();
    EXPECT_EQ(zt145.ExecuteCommand(ZT145_CMD_SETTINGS, 0, 0), 1);
    ASSERT_EQ(zt145.calls.size(), 2u);
    // The whole request this time, as no items follow the count: 7 0 for the period, 30 for the
    // brightness, 0 0 for the count.
    EXPECT_EQ(zt145.calls[1].wire, (std::vector<uint8_t>{7, 0, 30, 0, 0}));
}

namespace {

// The suite passes itself to its base as template argument, so the base can read this class's
// static sim_state. This class and GsmPukEngine differ in nothing but that value.
class GsmEngine : public gsm_engine_suite<GsmEngine> {
public:
    // Null sets no special SIM state; the test of this suite expects the modem to reach status 0.
    static const char *sim_state() { return nullptr; }

protected:
    GsmEngine() : gsm_engine_suite("gsm-home-") {}
};

class GsmPukEngine : public gsm_engine_suite<GsmPukEngine> {
public:
    // Makes the modem report a SIM that waits for its PUK, which the client must see as
    // GSM_STATUS_PUK_REQUIRED.
    static const char *sim_state() { return "SIM PUK"; }

protected:
    GsmPukEngine() : gsm_engine_suite("gsm-home-") {}
};

} // namespace

// The modem's class on the real engine: once the modem is registered its status is 0, the SMS
// command enabled and the PUK command not (asked anyway it says so and sends nothing); the SMS
// sheet offers the modem's SMS centre and the SMS the user wrote reaches the modem.
TEST_F(GsmEngine, SmsReachesTheModem)
{
    CDeviceGSM *gsm = connect_modem();
    ASSERT_NE(gsm, nullptr);
    // Must be in place before the wait below: without the sheet the SMS command stays disabled and
    // the wait would run out.
    gsm_send_sms_sheet.set([](QWidget *, gsm_sms_form_t &form) {
        EXPECT_EQ(form.current_centre.toStdString(), "+48601000310");
        form.recipient = QStringLiteral("+48500100200");
        form.text = QStringLiteral("Alarm: Hala T 31.5");
        return true;
    });
    // Filled although it must not open. With the slot empty, the PUK command would be disabled for
    // that reason and the check of the status would prove nothing.
    gsm_puk_dialog.set([](QWidget *, gsm_puk_form_t &) {
        ADD_FAILURE() << "no PUK needed";
        return false;
    });
    // The modem registers while the test runs, so state and enabling are polled together up to
    // kGsmModemWait. On a timeout the message tells whether the state or the status word was
    // missing.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return gsm->GetState().code == DEVICE_STATE_OK &&
                   gsm->IsCommandEnabled(GSM_CMD_SEND_SMS, 0);
        },
        kGsmModemWait))
        << "state " << gsm->GetState().code << " status " << gsm->GetFirstDataWord();
    EXPECT_EQ(gsm->GetFirstDataWord(), 0);
    EXPECT_FALSE(gsm->IsCommandEnabled(GSM_CMD_UNLOCK_PUK, 0));
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        // Run although the command is disabled: the routine looks at the status itself and does
        // not rely on the menu having kept it away.
        EXPECT_EQ(gsm->ExecuteCommand(GSM_CMD_UNLOCK_PUK, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "W chwili obecnej nie ma potrzeby odblokowania karty SIM przy pomocy kodu PUK.");
    }
    vqxw::message_box_script boxes;
    EXPECT_EQ(gsm->ExecuteCommand(GSM_CMD_SEND_SMS, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    // Asks the modem's side what it received. This shows that the text passed through the client,
    // the engine and the modem protocol, where the return value tells of the client alone.
    const std::string texts = gsm_modem_script(*modem_, "texts", "end\n");
    EXPECT_NE(texts.find("Alarm: Hala T 31.5"), std::string::npos) << texts;
}

// A SIM waiting for its PUK: the modem's status 0x600c enables the PUK command and not the SMS;
// the PUK and the new PIN reach the modem ("AT+CPIN") and never the client log, whatever the
// modem answers (a modem refusal shows its status text).
TEST_F(GsmPukEngine, PukReachesTheModemAndNotTheLog)
{
    // Opened before the connection, so the whole exchange with the engine falls into the searched
    // log.
    device_engine_log log("gsm-engine-log-");
    ASSERT_TRUE(log.Open());

    CDeviceGSM *gsm = connect_modem();
    ASSERT_NE(gsm, nullptr);
    // Present so that the SMS command, checked below, is disabled by the status and not by a
    // missing sheet.
    gsm_send_sms_sheet.set([](QWidget *, gsm_sms_form_t &) { return false; });
    gsm_puk_dialog.set([](QWidget *, gsm_puk_form_t &form) {
        std::strcpy(form.codes.puk, "87654321");
        std::strcpy(form.codes.pin, "2468");
        return true;
    });
    ASSERT_TRUE(vqx_test::wait_until([&] { return gsm->IsCommandEnabled(GSM_CMD_UNLOCK_PUK, 0); },
                                     kGsmModemWait))
        << "status " << std::hex << gsm->GetFirstDataWord();
    EXPECT_EQ(static_cast<uint32_t>(gsm->GetFirstDataWord()), GSM_STATUS_PUK_REQUIRED);
    EXPECT_FALSE(gsm->IsCommandEnabled(GSM_CMD_SEND_SMS, 0));
    {
        // Two answers are ready because the number of boxes depends on how the modem replies. For
        // the same reason the result of the command is not checked, only that no box shows the
        // PUK.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
        gsm->ExecuteCommand(GSM_CMD_UNLOCK_PUK, 0, 0);
        for (const auto &b : boxes.boxes())
            EXPECT_EQ(b.text.indexOf(QStringLiteral("87654321")), -1);
    }
    const std::string commands = gsm_modem_script(*modem_, "commands", "end\n");
    // The modem must get both codes unchanged and in this order, the PUK first and then the new
    // PIN. It also gives the log checks below their worth: the codes really were sent.
    EXPECT_NE(commands.find("AT+CPIN=\"87654321\",\"2468\""), std::string::npos) << commands;

    // The logs are read after the release, so whatever it writes is searched as well.
    release();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("87654321"), std::string::npos) << text;
    EXPECT_EQ(text.find("2468"), std::string::npos) << text;
    // The site's own client log, on for this site, neither.
    size_t files = 0;
    // files counts the logs found. A search through no files would find no codes either, so the
    // count must be above 0 for the two checks below to mean anything.
    const std::string site_logs = device_engine_files_text(host_.ProgramDir(), &files);
    EXPECT_GT(files, 0u);
    EXPECT_EQ(site_logs.find("87654321"), std::string::npos) << site_logs;
    EXPECT_EQ(site_logs.find("2468"), std::string::npos) << site_logs;
}

namespace {

// The ZT140 board on the engine, its list of one variable.
class DisplayBoardEngine : public board_engine_suite<DisplayBoardEngine> {
public:
    // The start value of the board's list. The dialog must be offered exactly this, which shows
    // that the read comes from the engine's configuration.
    static std::vector<const char *> vars() { return {"Hala/T"}; }

protected:
    DisplayBoardEngine() : board_engine_suite("board-home-") {}
};

} // namespace

// The ZT140's settings on the real engine: the list read from the configuration, the edited
// list written (function 1001), and a second read showing it.
TEST_F(DisplayBoardEngine, SettingsRoundTrip)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    auto *board = dynamic_cast<CDeviceZT140 *>(FindDevice(*site_, 1, false));
    ASSERT_NE(board, nullptr);
    // The settings routine turns away with a message while the board is out of communication, so
    // the test waits for the OK state first.
    ASSERT_TRUE(vqx_test::wait_until([&] { return board->GetState().code == DEVICE_STATE_OK; }))
        << "state " << board->GetState().code;

    std::vector<std::vector<QString>> given;
    zt140_settings_dialog.set([&](QWidget *, CSite *, display_board_form_t &form) {
        // Noted before the list is replaced. The new list does not contain the old Hala/T, so an
        // outdated answer to the second read cannot pass for the new one.
        given.push_back(form.items);
        form.items = {QStringLiteral("Hala/RH"), QStringLiteral("Magazyn/T1")};
        return true;
    });
    vqxw::message_box_script boxes;
    EXPECT_EQ(board->ExecuteCommand(ZT140_CMD_SETTINGS, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0], std::vector<QString>{QStringLiteral("Hala/T")});
    display_board_form_t again;
    // Reads into a fresh form and without the dialog, so the list compared below comes from the
    // engine and not from the form the dialog has edited.
    ASSERT_TRUE(board->ReadSettings(&again)) << device_test::boxes(boxes);
    EXPECT_EQ(again.items,
              (std::vector<QString>{QStringLiteral("Hala/RH"), QStringLiteral("Magazyn/T1")}));
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// The start-up registration's constructors: each type code of the two families makes its class.
TEST(GsmFactory, EachTypeCodeMakesItsClass)
{
    // The factory knows no class of these families until both registrations have run. They are
    // taken back at the end, so the entries do not stay for other tests.
    DeviceRegisterGsm();
    DeviceRegisterSingleView();
    const struct {
        const char *model;
        const char *class_name;
        // A plain function pointer, which the lambdas convert to because they capture nothing.
        // dynamic_cast also accepts a derived class, so on its own it does not prove the exact
        // type.
        bool (*is)(CDeviceGeneric *);
    } cases[] = {
        {"GSM", "CDeviceGSM",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceGSM *>(d) != nullptr; }},
        {"VIV2UDO", "CDeviceVIV2UDO",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceVIV2UDO *>(d) != nullptr; }},
        {"I7188E", "CDeviceI7188E",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceI7188E *>(d) != nullptr; }},
        {"GPS", "CDeviceGPS",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceGPS *>(d) != nullptr; }},
        {"HERACELL240", "CDeviceHC240",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceHC240 *>(d) != nullptr; }},
        {"ZT140", "CDeviceZT140",
         [](CDeviceGeneric *d) {
             // The ZT140 row therefore also rules out a ZT145, so a factory that made the wrong
             // one of the two boards would be noticed.
             return dynamic_cast<CDeviceZT140 *>(d) != nullptr &&
                    dynamic_cast<CDeviceZT145 *>(d) == nullptr;
         }},
        {"ZT145", "CDeviceZT145",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceZT145 *>(d) != nullptr; }},
        {"ZT230", "CDeviceZT230",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceZT230 *>(d) != nullptr; }},
        {"ZT236", "CDeviceZT236",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceZT236 *>(d) != nullptr; }},
        {"ZT310", "CDeviceZT310",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceZT310 *>(d) != nullptr; }},
        {"ZT426", "CDeviceZT426",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceZT426 *>(d) != nullptr; }},
        {"ZT505", "CDeviceZT505",
         [](CDeviceGeneric *d) { return dynamic_cast<CDeviceZT505 *>(d) != nullptr; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "D", c.model);
        std::unique_ptr<CDeviceGeneric> device = DeviceFactoryCreate(&library, nullptr);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(c.is(device.get()));
        // A second check by another path: the type the new object reports must lead back to the
        // factory row with its class name.
        EXPECT_STREQ(DeviceFactoryRow(device->GetType()).class_name, c.class_name);
    }
    DeviceUnregisterGsm();
    DeviceUnregisterSingleView();
}

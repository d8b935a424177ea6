// The communication devices: the GSM modem, the GSM-to-serial gateway and the I-7188E serial
// server.
#include "device/gsm_device.h"

#include <algorithm>
#include <cstring>
#include <string.h>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/single_view_devices.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Lets the user operate three communication devices: each class supplies a command table, decides
// which commands are enabled and runs them as views or dialogs around Request calls. The dialogs
// sit behind slots that may be empty, so they are tested before use. The routines check
// communication first, take what they need from the current record and answer 1 for success and 0
// for failure or refusal. The modem class also turns status words into texts with a table lookup,
// and its first data word decides whether sending or unlocking is offered.
vqxw::slot<bool(QWidget *, gsm_puk_form_t &)> gsm_puk_dialog{"gsm_puk_dialog"};
vqxw::slot<bool(QWidget *, gsm_sms_form_t &)> gsm_send_sms_sheet{"gsm_send_sms_sheet"};
vqxw::slot<bool(QWidget *, const viv2udo_collision_form_t &)> viv2udo_collision_dialog{
    "viv2udo_collision_dialog"};
vqxw::slot<bool(QWidget *, const i7188e_info_form_t &)> i7188e_info_dialog{"i7188e_info_dialog"};

namespace {

using vqxw::IDS_GSM_STATUS_FIRST;

// The modem class's status words (the low 12 bits carry the modem's +CME or +CMS number).
const gsm_status_row_t kGsmStatusRows[] = {
    {0x0000, IDS_GSM_STATUS_FIRST + 0},
    {0xd002, IDS_GSM_STATUS_FIRST + 1},
    {0xd003, IDS_GSM_STATUS_FIRST + 2},
    {0x9004, IDS_GSM_STATUS_FIRST + 3},
    {0x9005, IDS_GSM_STATUS_FIRST + 4},
    {0x9006, IDS_GSM_STATUS_FIRST + 5},
    {0x9007, IDS_GSM_STATUS_FIRST + 6},
    {0xe000, IDS_GSM_STATUS_FIRST + 7},
    {0xe001, IDS_GSM_STATUS_FIRST + 8},
    {0xe002, IDS_GSM_STATUS_FIRST + 9},
    {0x6003, IDS_GSM_STATUS_FIRST + 10},
    {0x6004, IDS_GSM_STATUS_FIRST + 11},
    {0x6005, IDS_GSM_STATUS_FIRST + 12},
    {0x6226, IDS_GSM_STATUS_FIRST + 13},
    {0x600a, IDS_GSM_STATUS_FIRST + 14},
    {0x600b, IDS_GSM_STATUS_FIRST + 15},
    {0x600c, IDS_GSM_STATUS_FIRST + 16},
    {0xe00d, IDS_GSM_STATUS_FIRST + 17},
    {0xa00e, IDS_GSM_STATUS_FIRST + 18},
    {0xe00f, IDS_GSM_STATUS_FIRST + 19},
    {0x63e8, IDS_GSM_STATUS_FIRST + 20},
    {0x6010, IDS_GSM_STATUS_FIRST + 21},
    {0x6011, IDS_GSM_STATUS_FIRST + 22},
    {0x6012, IDS_GSM_STATUS_FIRST + 23},
    {0x6014, IDS_GSM_STATUS_FIRST + 24},
    {0x6015, IDS_GSM_STATUS_FIRST + 25},
    {0x6016, IDS_GSM_STATUS_FIRST + 26},
    {0xe017, IDS_GSM_STATUS_FIRST + 27},
    {0x6018, IDS_GSM_STATUS_FIRST + 28},
    {0x6019, IDS_GSM_STATUS_FIRST + 29},
    {0x601a, IDS_GSM_STATUS_FIRST + 30},
    {0x601b, IDS_GSM_STATUS_FIRST + 31},
    {0xa01e, IDS_GSM_STATUS_FIRST + 32},
    {0xa01f, IDS_GSM_STATUS_FIRST + 33},
    {0xe064, IDS_GSM_STATUS_FIRST + 34},
    {0x6200, IDS_GSM_STATUS_FIRST + 35},
    {0xe201, IDS_GSM_STATUS_FIRST + 36},
    {0x6202, IDS_GSM_STATUS_FIRST + 37},
    {0xa203, IDS_GSM_STATUS_FIRST + 38},
    {0x6227, IDS_GSM_STATUS_FIRST + 39},
    {0x6228, IDS_GSM_STATUS_FIRST + 40},
    {0x6229, IDS_GSM_STATUS_FIRST + 41},
    {0x622a, IDS_GSM_STATUS_FIRST + 42},
    {0x622b, IDS_GSM_STATUS_FIRST + 43},
    {0x622c, IDS_GSM_STATUS_FIRST + 44},
    {0x63e9, IDS_GSM_STATUS_FIRST + 45},
    {0x63ea, IDS_GSM_STATUS_FIRST + 46},
    {0x7001, IDS_GSM_STATUS_FIRST + 47},
    {0x7008, IDS_GSM_STATUS_FIRST + 48},
    {0x700a, IDS_GSM_STATUS_FIRST + 49},
    {0x7015, IDS_GSM_STATUS_FIRST + 50},
    {0x701b, IDS_GSM_STATUS_FIRST + 51},
    {0x701c, IDS_GSM_STATUS_FIRST + 52},
    {0x701d, IDS_GSM_STATUS_FIRST + 53},
    {0x701e, IDS_GSM_STATUS_FIRST + 54},
    {0xb026, IDS_GSM_STATUS_FIRST + 55},
    {0xb029, IDS_GSM_STATUS_FIRST + 56},
    {0xb02a, IDS_GSM_STATUS_FIRST + 57},
    {0x702f, IDS_GSM_STATUS_FIRST + 58},
    {0x7032, IDS_GSM_STATUS_FIRST + 59},
    {0x7045, IDS_GSM_STATUS_FIRST + 60},
    {0x7051, IDS_GSM_STATUS_FIRST + 61},
    {0x705f, IDS_GSM_STATUS_FIRST + 62},
    {0x7060, IDS_GSM_STATUS_FIRST + 63},
    {0x7061, IDS_GSM_STATUS_FIRST + 64},
    {0x7062, IDS_GSM_STATUS_FIRST + 65},
    {0x7063, IDS_GSM_STATUS_FIRST + 66},
    {0xb06f, IDS_GSM_STATUS_FIRST + 67},
    {0xb07f, IDS_GSM_STATUS_FIRST + 68},
    {0x7080, IDS_GSM_STATUS_FIRST + 69},
    {0x7081, IDS_GSM_STATUS_FIRST + 70},
    {0x7082, IDS_GSM_STATUS_FIRST + 71},
    {0x708f, IDS_GSM_STATUS_FIRST + 72},
    {0x7090, IDS_GSM_STATUS_FIRST + 73},
    {0x7091, IDS_GSM_STATUS_FIRST + 74},
    {0x709f, IDS_GSM_STATUS_FIRST + 75},
    {0x70a0, IDS_GSM_STATUS_FIRST + 76},
    {0x70a1, IDS_GSM_STATUS_FIRST + 77},
    {0x70af, IDS_GSM_STATUS_FIRST + 78},
    {0x70b0, IDS_GSM_STATUS_FIRST + 79},
    {0xb0c0, IDS_GSM_STATUS_FIRST + 80},
    {0x70c1, IDS_GSM_STATUS_FIRST + 81},
    {0x70c2, IDS_GSM_STATUS_FIRST + 82},
    {0x70c3, IDS_GSM_STATUS_FIRST + 83},
    {0x70c4, IDS_GSM_STATUS_FIRST + 84},
    {0x70c5, IDS_GSM_STATUS_FIRST + 85},
    {0x70c6, IDS_GSM_STATUS_FIRST + 86},
    {0x70c7, IDS_GSM_STATUS_FIRST + 87},
    {0x70d0, IDS_GSM_STATUS_FIRST + 88},
    {0x70d1, IDS_GSM_STATUS_FIRST + 89},
    {0xf0d2, IDS_GSM_STATUS_FIRST + 90},
    {0x70d3, IDS_GSM_STATUS_FIRST + 91},
    {0x70d4, IDS_GSM_STATUS_FIRST + 92},
    {0xf0ff, IDS_GSM_STATUS_FIRST + 93},
    {0xf12c, IDS_GSM_STATUS_FIRST + 94},
    {0x712d, IDS_GSM_STATUS_FIRST + 95},
    {0x712e, IDS_GSM_STATUS_FIRST + 96},
    {0x712f, IDS_GSM_STATUS_FIRST + 97},
    {0x7130, IDS_GSM_STATUS_FIRST + 98},
    {0x7131, IDS_GSM_STATUS_FIRST + 99},
    {0x7136, IDS_GSM_STATUS_FIRST + 100},
    {0x7137, IDS_GSM_STATUS_FIRST + 101},
    {0x7138, IDS_GSM_STATUS_FIRST + 102},
    {0xf139, IDS_GSM_STATUS_FIRST + 103},
    {0xb13a, IDS_GSM_STATUS_FIRST + 104},
    {0xf13b, IDS_GSM_STATUS_FIRST + 105},
    {0xf13c, IDS_GSM_STATUS_FIRST + 106},
    {0xf13d, IDS_GSM_STATUS_FIRST + 107},
    {0xf13e, IDS_GSM_STATUS_FIRST + 108},
    {0xf140, IDS_GSM_STATUS_FIRST + 109},
    {0xf141, IDS_GSM_STATUS_FIRST + 110},
    {0x7142, IDS_GSM_STATUS_FIRST + 111},
    {0x714a, IDS_GSM_STATUS_FIRST + 112},
    {0xb14b, IDS_GSM_STATUS_FIRST + 113},
    {0xb14c, IDS_GSM_STATUS_FIRST + 114},
    {0xb154, IDS_GSM_STATUS_FIRST + 115},
    {0xf1f4, IDS_GSM_STATUS_FIRST + 116},
    {0xf3e8, IDS_GSM_STATUS_FIRST + 117},
    {0xd001, IDS_GSM_STATUS_FIRST + 118},
    {-1, 0},
};
// Catches a row added or lost by accident, as the count includes the end row: 119 + 1 = 120. It
// does not check that codes and text offsets belong together, so that remains to be verified by
// hand.
static_assert(sizeof kGsmStatusRows / sizeof kGsmStatusRows[0] == 120,
              "119 status words and the end row");

// The order here is the order of the rows in the table, not of the command numbers. ExecuteCommand
// and IsCommandEnabled need a case for each command listed.
const site_command_row_t kGsmRows[] = {
    DeviceCommandRow(GSM_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(GSM_CMD_SEND_SMS, vqxw::IDS_GSM_CMD_SEND_SMS, 348, 1, 1, 0),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(GSM_CMD_UNLOCK_PUK, vqxw::IDS_GSM_CMD_UNLOCK_PUK, 0, 0, 0, 0),
    site_command_row_t{},
};

const site_command_row_t kViv2udoRows[] = {
    DeviceCommandRow(VIV2UDO_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(VIV2UDO_CMD_COLLISIONS, vqxw::IDS_DEVICE_CMD_INFO, 211, 1, 1, 0),
    DeviceCommandRow(VIV2UDO_CMD_CLEAR_COLLISIONS, vqxw::IDS_VIV2UDO_CMD_CLEAR, 267, 0, 0, 0),
    site_command_row_t{},
};

const site_command_row_t kI7188eRows[] = {
    DeviceCommandRow(I7188E_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 0, 1, 0),
    site_command_row_t{},
};

// These names are the keys by which the views are looked up, for the enabled test as well as for
// opening, so both uses share one constant.
constexpr const char *kGsmView = "CViewGSMData";
constexpr const char *kViv2udoView = "CViewVIV2UDOData";

// Copies a text into a fixed field as UTF-8, cut to the field (NUL-terminated) without
// splitting a character.
void gsm_copy_field(char *field, size_t size, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // One byte is kept for the terminator, so size must be at least 1; with 0 the subtraction
    // would wrap around to a huge value.
    size_t n = std::min(static_cast<size_t>(bytes.size()), size - 1);
    // Steps back while the first byte left out is a UTF-8 continuation byte. With size 4, "abé" is
    // 61 62 C3 A9: n starts at 3, byte 3 is A9, so n becomes 2; byte 2 is C3, a lead byte, and the
    // result is "ab". A text that fits whole has n equal to its length and skips the loop, so no
    // byte past the end is read.
    while (n > 0 && n < static_cast<size_t>(bytes.size()) &&
           (static_cast<uint8_t>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, bytes.constData(), n);
    // Only the terminator is written after the text. The rest of the field keeps its content,
    // which is why SendSms starts from a zeroed record.
    field[n] = '\0';
}

// The codes are wiped where they were held, whatever the request answered.
void gsm_wipe_codes(vqxc_gsm_puk_t &codes) { explicit_bzero(&codes, sizeof codes); }

// Type codes and the classes made for them; registering and unregistering both take this array, so
// the two cannot drift apart.
const device_maker_row_t kGsmMakers[] = {
    {2, DeviceMake<CDeviceGSM>},
    {78, DeviceMake<CDeviceVIV2UDO>},
    {59, DeviceMake<CDeviceI7188E>},
};

} // namespace

// Hands out the table without a length. Callers walk it until the row whose code is -1.
const gsm_status_row_t *GsmStatusRows() { return kGsmStatusRows; }

QString GsmStatusText(uint32_t word)
{
    // The end test compares the signed code, while the match compares it as unsigned. The word
    // 0xffffffff therefore does not match the end row, but gets the general text below.
    for (const gsm_status_row_t *row = kGsmStatusRows; row->code != -1; ++row)
        if (static_cast<uint32_t>(row->code) == word)
            return vqxw::load_string(row->text_id);
    // An unlisted word still yields a text that carries its number, so the function has an answer
    // for every input.
    return vqxw::format_string(vqxw::IDS_GSM_STATUS_OTHER, static_cast<unsigned>(word));
}

// --- CDeviceGSM ----------------------------------------------------------------------------

void CDeviceGSM::GetFunctionText(int function, QString &text) const
{
    // Functions 1 to 3 and 11 to 14 get the write text, 4 to 10 the read text. For other numbers
    // text is left as the caller passed it.
    if ((function >= 1 && function <= 3) || (function >= 11 && function <= 14))
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_WRITE_DATA);
    else if (function >= 4 && function <= 10)
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA);
}

const site_command_row_t *CDeviceGSM::GetCommandTable() const { return kGsmRows; }

uint32_t CDeviceGSM::ModemStatus() const
{
    // The cast is needed because GetFirstDataWord is not a const member, while this method is
    // called from the const IsCommandEnabled.
    return static_cast<uint32_t>(const_cast<CDeviceGSM *>(this)->GetFirstDataWord());
}

bool CDeviceGSM::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case GSM_CMD_STATUS: return DeviceViewReady(*this, kGsmView);
    case GSM_CMD_SEND_SMS:
        // Sending needs both a device in the OK state and a modem status word of 0. A modem that
        // reports any other status keeps the command disabled even though the device itself
        // answers.
        return GetState().code == DEVICE_STATE_OK && ModemStatus() == 0 &&
               gsm_send_sms_sheet.available();
    case GSM_CMD_UNLOCK_PUK:
        // Offered only while the modem reports that it wants the PUK; UnlockPuk tests the same
        // status again, since it may have changed by the time the command runs.
        return GetState().code == DEVICE_STATE_OK && ModemStatus() == GSM_STATUS_PUK_REQUIRED &&
               gsm_puk_dialog.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceGSM::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case GSM_CMD_STATUS: return DeviceOpenViewOf(*this, GSM_CMD_STATUS, kGsmView);
    case GSM_CMD_UNLOCK_PUK: return UnlockPuk();
    case GSM_CMD_SEND_SMS: return SendSms();
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceGSM::GetErrorText(int code, QString &text) const
{
    // Device error codes and modem status words share one number space here, so the same table
    // serves both. The answer is always true because GsmStatusText has a text for unlisted codes
    // too.
    text = GsmStatusText(static_cast<uint32_t>(code));
    return true;
}

int CDeviceGSM::UnlockPuk()
{
    if (!CheckCommunication())
        return 0;
    // When the modem does not ask for the code, the user is told so and nothing is sent.
    if (ModemStatus() != GSM_STATUS_PUK_REQUIRED) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_GSM_NO_PUK_NEEDED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return 0;
    }
    if (!gsm_puk_dialog.available())
        return 0;
    gsm_puk_form_t form;
    form.title = GetDisplayName();
    const bool ok = gsm_puk_dialog(nullptr, form);
    // Zeroed at the start, so codes shorter than their fields are followed by zero bytes. After a
    // cancelled dialog it stays empty.
    vqxc_gsm_puk_t request{};
    if (ok) {
        // At most 8 and 4 characters, whatever the dialog left in the fields.
        const size_t puk = strnlen(form.codes.puk, sizeof form.codes.puk);
        // strnlen stops at the end of the field, so the dialog's text need not be terminated. The
        // smaller of that length and the protocol's limit is copied.
        const size_t pin = strnlen(form.codes.pin, sizeof form.codes.pin);
        std::memcpy(request.puk, form.codes.puk, std::min<size_t>(GSM_PUK_MAX, puk));
        std::memcpy(request.pin, form.codes.pin, std::min<size_t>(GSM_PIN_MAX, pin));
    }
    // Stands before the test of ok on purpose: codes typed into a dialog that was then cancelled
    // are wiped as well.
    gsm_wipe_codes(form.codes);
    if (!ok)
        return 0;
    // The result is kept in a variable so that the request's copy of the codes can be wiped before
    // the method returns.
    const int result =
        Request<vqxc_gsm_puk_function>(true, vqxw::IDS_GSM_REQ_UNLOCK_PUK, request);
    gsm_wipe_codes(request);
    return result == 1 ? 1 : 0;
}

int CDeviceGSM::SendSms()
{
    if (!CheckCommunication() || !gsm_send_sms_sheet.available())
        return 0;
    gsm_sms_form_t form;
    form.title = GetDisplayName();
    // The inner block limits how long the lock is held: it ends before the sheet opens, so the
    // device is not blocked while the user types.
    Lock();
    {
        // Unlocks on every way out of the block, including an exception from the text conversion.
        // The destructor is marked noexcept(false) because destructors are noexcept by default,
        // and an exception leaving Unlock would otherwise end the program.
        struct unlocker {
            CDeviceGSM *d;
            ~unlocker() noexcept(false) { d->Unlock(); }
        } guard{this};
        const vqxc::device *d = device_;
        if (d != nullptr && d->record_size() >= sizeof(vqxc_gsm_data_t)) {
            const auto *data = static_cast<const vqxc_gsm_data_t *>(device_->record());
            // The length is bounded by the field, so a number that fills it completely without a
            // terminator is still read correctly.
            form.current_centre = QString::fromUtf8(
                data->smsc.number, static_cast<qsizetype>(strnlen(data->smsc.number,
                                                                  sizeof data->smsc.number)));
        }
    }
    // The sheet starts with the current centre as its proposal, and current_centre remains beside
    // it as the unedited value. Without a large enough record both are empty.
    form.centre = form.current_centre;
    // Confirming the sheet without a recipient or a text counts as a refusal: nothing is sent and
    // the answer is 0.
    if (!gsm_send_sms_sheet(nullptr, form) || form.recipient.isEmpty() || form.text.isEmpty())
        return 0;
    vqxc_gsm_sms_t sms{};
    gsm_copy_field(sms.smsc, sizeof sms.smsc, form.centre);
    gsm_copy_field(sms.recipient, sizeof sms.recipient, form.recipient);
    sms.parameter = form.protocol_id;
    sms.flags = form.coding;
    sms.param_byte = form.validity;
    // The coding flag decides which fields are filled. Data mode uses data with an explicit
    // length, because its bytes may include zeros; text mode uses the terminated text field and
    // leaves data_length at 0.
    if ((sms.flags & VQXC_GSM_FLAG_8BIT) != 0) {
        // 8-bit data: the text's bytes, at most what the record holds.
        const QByteArray bytes = form.text.toLatin1();
        // The length is limited before it is narrowed to one byte, and the copy below uses the
        // stored value, so the two always agree. Latin-1 gives one byte per character.
        sms.data_length = static_cast<uint8_t>(
            std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(VQXC_GSM_SMS_DATA)));
        std::memcpy(sms.data, bytes.constData(), sms.data_length);
    } else {
        // A text too long for the field is cut at a character boundary and still sent.
        gsm_copy_field(sms.text, sizeof sms.text, form.text);
    }
    sms.record = 1;
    vqxc_gsm_status_t status{};
    return Request<vqxc_gsm_sms_function>(true, vqxw::IDS_GSM_REQ_SEND_SMS, sms, status) == 1
               ? 1
               : 0;
}

// --- CDeviceVIV2UDO ------------------------------------------------------------------------

const site_command_row_t *CDeviceVIV2UDO::GetCommandTable() const { return kViv2udoRows; }

bool CDeviceVIV2UDO::HasCollisions() const
{
    // Lock and Unlock are not const, so the const query goes through a non-const pointer to
    // itself. The record is not changed.
    auto *self = const_cast<CDeviceVIV2UDO *>(this);
    self->Lock();
    // The guard covers the early return for a short record as well as the normal one; the result
    // is computed while the lock is still held.
    struct unlocker {
        CDeviceVIV2UDO *d;
        ~unlocker() noexcept(false) { d->Unlock(); }
    } guard{self};
    if (device_ == nullptr || device_->record_size() < VQXC_VIV2UDO_RECORD_SIZE)
        return false;
    const auto *bytes = static_cast<const uint8_t *>(device_->record());
    // Two signed 32-bit counters lie next to each other, the second 4 bytes after the first. They
    // are copied out because a byte offset into the record need not be aligned for int32_t.
    int32_t first = 0, second = 0;
    std::memcpy(&first, bytes + VQXC_VIV2UDO_COLLISIONS_AT, sizeof first);
    std::memcpy(&second, bytes + VQXC_VIV2UDO_COLLISIONS_AT + 4, sizeof second);
    // One positive counter is enough: 0 and 3 give true. Zero and negative values count as no
    // collisions.
    return first > 0 || second > 0;
}

bool CDeviceVIV2UDO::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case VIV2UDO_CMD_DATA: return DeviceViewReady(*this, kViv2udoView);
    case VIV2UDO_CMD_COLLISIONS:
        return GetState().code == DEVICE_STATE_OK && viv2udo_collision_dialog.available();
    // Clearing has no dialog of its own, so only the device state is tested.
    case VIV2UDO_CMD_CLEAR_COLLISIONS: return GetState().code == DEVICE_STATE_OK;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceVIV2UDO::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case VIV2UDO_CMD_DATA: return DeviceOpenViewOf(*this, VIV2UDO_CMD_DATA, kViv2udoView);
    case VIV2UDO_CMD_COLLISIONS: return ShowCollisions();
    case VIV2UDO_CMD_CLEAR_COLLISIONS: return ClearCollisions();
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

int CDeviceVIV2UDO::ShowCollisions()
{
    if (!CheckCommunication() || !viv2udo_collision_dialog.available())
        return 0;
    viv2udo_collision_form_t form;
    form.title = GetDisplayName();
    // The details are requested only when the current record counts collisions. Otherwise the
    // dialog opens without has_data being set here and no request is made.
    if (HasCollisions()) {
        // A failed read ends the command without opening the dialog, so a failure is not shown as
        // an empty list.
        if (Request<vqxc_viv2udo_collisions_function>(true, vqxw::IDS_DEVICE_REQ_READ_INFO,
                                                      form.record) != 1)
            return 0;
        form.has_data = true;
    }
    // The form is passed as const and nothing comes back from it, so how the dialog was closed
    // does not affect the answer.
    viv2udo_collision_dialog(nullptr, form);
    return 1;
}

int CDeviceVIV2UDO::ClearCollisions()
{
    if (!CheckCommunication())
        return 0;
    if (!HasCollisions())
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_VIV2UDO_NO_COLLISIONS), QString(),
                          vqxw::MB_OK);
    return Request<vqxc_viv2udo_clear_function>(true, vqxw::IDS_DEVICE_REQ_READ_INFO) == 1 ? 1 : 0;
}

// --- CDeviceI7188E -------------------------------------------------------------------------

void CDeviceI7188E::GetFunctionText(int function, QString &text) const
{
    // The read functions are scattered and therefore listed singly; what remains of 1 to 17 gets
    // the write text. Function 8 reads and 9 writes, for example, while 18 leaves text untouched.
    switch (function) {
    case 2:
    case 3:
    case 4:
    case 8:
    case 12: text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA); return;
    default:
        if (function >= 1 && function <= 17)
            text = vqxw::load_string(vqxw::IDS_DEVICE_FN_WRITE_DATA);
    }
}

const site_command_row_t *CDeviceI7188E::GetCommandTable() const { return kI7188eRows; }

bool CDeviceI7188E::IsCommandEnabled(int command, int argument) const
{
    // The device state plays no part here, so the command stays enabled while the server is
    // silent; ShowInfo then checks the communication itself.
    if (command == I7188E_CMD_INFO)
        return i7188e_info_dialog.available();
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceI7188E::ExecuteCommand(int command, int variant, int argument)
{
    if (command == I7188E_CMD_INFO)
        return ShowInfo();
    return CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

int CDeviceI7188E::ShowInfo()
{
    if (!CheckCommunication() || !i7188e_info_dialog.available())
        return 0;
    i7188e_info_form_t form;
    form.title = GetDisplayName();
    // Two requests fill the form, and the second is made only if the first succeeded. Both must
    // answer, so the dialog does not show one half of the data without the other.
    if (Request<vqxs_i7188e_info_function>(true, vqxw::IDS_DEVICE_REQ_READ_INFO, form.info) != 1 ||
        Request<vqxs_i7188e_net_function>(true, vqxw::IDS_DEVICE_REQ_READ_INFO, form.net) != 1)
        return 0;
    i7188e_info_dialog(nullptr, form);
    return 1;
}

void DeviceRegisterGsm()
{
    // Adds the three constructors to the factory; devices of type codes 2, 59 and 78 depend on it
    // having run.
    DeviceFactoryRegisterRows(kGsmMakers);
}

void DeviceUnregisterGsm()
{
    DeviceFactoryUnregisterRows(kGsmMakers);
}

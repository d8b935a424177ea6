// The type table: one row per table type, and the record layouts the rows share.
#include "db/table_types.h"

#include <cstring>
#include <string_view>

#include "db/vqxdb.h"

namespace {

using F = vqxdb_field_t;
using C = vqxdb_checksum_field_t;
using I = vqxdb_index_t;

// SQL column types, used as the fifth item of a field's initializer. They are independent of the
// record's kind letter in the third: an amount_type is a four-byte 'i' in the record but a
// SMALLINT column.
constexpr uint8_t TS = VQXDB_COLUMN_TIMESTAMP, SH = VQXDB_COLUMN_SMALLINT,
                  LG = VQXDB_COLUMN_INTEGER, VC = VQXDB_COLUMN_VARCHAR, VAL = VQXDB_COLUMN_VALUE;
// Flags for the optional last item of a field; leaving it out means none. NN also matters outside
// SQL, because vqxdb_record_check accepts -1 in an 'n' time only where it is absent.
constexpr uint8_t KEY = VQXDB_COLUMN_KEY, NN = VQXDB_COLUMN_NOT_NULL, KNN = KEY | NN;

// A 4-byte number covered by the checksum.
constexpr C N4(uint16_t offset) {
    return {offset, 4, false};
}
constexpr C N(uint16_t offset, uint16_t width) {
    // For numbers narrower than four bytes, such as N(4, 1) for a one-byte status. layouts_fit
    // refuses a width above 4 here.
    return {offset, width, false};
}
constexpr C T(uint16_t offset, uint16_t width) {
    // The text mark lifts the four-byte limit of layouts_fit. The width is that of the record
    // field, not of the SQL column: T(994, 17) goes with a VARCHAR of 16.
    return {offset, width, true};
}

// An index name, then its column list. Several rows share this one, and each of them must have a
// column t; rows_consistent does not look at index columns, so check them against the field list
// when adding a row.
constexpr I kIndexT[] = {{"t", "t"}};

// ---------------------------------------------------------------------------------------------
// Record layouts (the record codec of each type), fields in SQL column order, and the fields
// of the per-day checksum in sum order. Changing a checksum list changes every stored sum.

// 2, measurements: time and the value cell.
constexpr F kData[] = {{0, 4, 't', "t", TS, 0, KEY}, {4, 5, 'v', "v", VAL, 0}};
// The sum takes bytes 0-7 as two numbers: the time, then the first four bytes of the five-byte
// value cell.
constexpr C kDataSum[] = {N4(0), N4(4)};

// 7, name and last time.
constexpr F kNameTime[] = {{4, 80, 's', "name", VC, 80, KEY}, {0, 4, 't', "last_time", TS, 0}};

// 8, alarm events.
constexpr F kAlarm[] = {{0, 4, 't', "t", TS, 0},
                        {4, 1, 'b', "status", SH, 0},
                        {5, 128, 's', "name", VC, 128},
                        {133, 128, 's', "source", VC, 128},
                        {261, 700, 's', "description", VC, 700},
                        {961, 33, 's', "username", VC, 33},
                        {994, 17, 's', "id", VC, 16},
                        {1011, 4, 'u', "alarm_active_id", LG, 0}};
// Follows the record's own order and covers every field; the last one ends at 1011 + 4 = 1015, the
// record size.
constexpr C kAlarmSum[] = {N4(0),       N(4, 1),    T(5, 128),  T(133, 128),
                           T(261, 700), T(961, 33), T(994, 17), N4(1011)};

// 9, SMS messages sent.
constexpr F kSms[] = {{0, 4, 't', "t", TS, 0},
                      {4, 4, 'n', "t_sent", TS, 0},
                      {8, 4, 'i', "status", LG, 0},
                      {12, 4, 'i', "device_id", LG, 0},
                      {16, 21, 's', "recipient", VC, 21},
                      {37, 161, 's', "text", VC, 161}};
// t_sent and status are part of the sum, so updating either in a stored message changes what the
// day's sum is built from.
constexpr C kSmsSum[] = {N4(0), N4(4), N4(8), N4(12), T(16, 21), T(37, 161)};

// 10, e-mails sent: device_id comes before status in the record.
constexpr F kEmail[] = {{0, 4, 't', "t", TS, 0},
                        {4, 4, 't', "t_sent", TS, 0},
                        {12, 4, 'i', "status", LG, 0},
                        {8, 4, 'i', "device_id", LG, 0},
                        {16, 81, 's', "recipient", VC, 81},
                        {97, 81, 's', "subject", VC, 81},
                        {178, 257, 's', "body", VC, 257}};
// Sum order is record order, so device_id at 8 comes before status at 12, the reverse of the
// column order above. Sorting this list to match the columns would change the sums.
constexpr C kEmailSum[] = {N4(0), N4(4), N4(8), N4(12), T(16, 81), T(97, 81), T(178, 257)};

// 11, logins.
constexpr F kLogin[] = {{0, 4, 't', "t", TS, 0},
                        {38, 65, 's', "from_str", VC, 64},
                        {4, 1, 'b', "status", SH, 0},
                        {5, 33, 's', "username", VC, 64}};
// The username at 5 is summed before from_str at 38, although from_str is the earlier SQL column.
constexpr C kLoginSum[] = {N4(0), N(4, 1), T(5, 33), T(38, 65)};

// 12, key and info.
constexpr F kKeyInfo[] = {{0, 256, 's', "key_col", VC, 256, KEY},
                          {256, 256, 's', "info_col", VC, 256}};

// 13, user events.
constexpr F kUserEvent[] = {{0, 4, 't', "t", TS, 0},
                            {4, 33, 's', "username", VC, 32},
                            {37, 65, 's', "subject", VC, 64},
                            {102, 257, 's', "event", VC, 256}};
constexpr C kUserEventSum[] = {N4(0), T(4, 33), T(37, 65), T(102, 257)};
// Both indexes start with t; the second adds the subject, so it can also narrow a time range by
// subject.
constexpr I kUserEventIndexes[] = {{"t", "t"}, {"t_subject", "t, subject"}};

// 14, site events.
constexpr F kSiteEvent[] = {{0, 4, 't', "t", TS, 0}, {4, 257, 's', "event", VC, 256}};
constexpr C kSiteEventSum[] = {N4(0), T(4, 257)};

// 15, alarm periods of a variable.
constexpr F kAlarmPeriod[] = {{0, 4, 't', "time_start", TS, 0, KEY},
                              {4, 4, 't', "time_end", TS, 0},
                              {10, 5, 'v', "v", VAL, 0},
                              {8, 1, 'b', "status", LG, 0},
                              {15, 80, 's', "var_name", VC, 80},
                              {9, 1, 'b', "cond", LG, 0}};
// The record keeps the two one-byte fields at 8 and 9, ahead of the value cell, and the sum
// follows that order while the columns put v first. Of the cell it takes bytes 10-13.
constexpr C kAlarmPeriodSum[] = {N4(0), N4(4), N(8, 1), N(9, 1), N4(10), T(15, 80)};

// 16 and 20, key and data (several values per key, one value per key).
constexpr F kKeyDataMulti[] = {{0, 256, 's', "key_col", VC, 256},
                               {256, 256, 's', "data_col", VC, 256}};
// No field of this layout carries KEY, so a key may repeat with different data; that is why
// key_col gets indexes of its own here.
constexpr I kKeyDataMultiIndexes[] = {{"key_col_data_col", "key_col, data_col"},
                                      {"key_col", "key_col"}};
// The same 512 bytes as the layout above, but KEY on key_col allows one row per key.
constexpr F kKeyData[] = {{0, 256, 's', "key_col", VC, 256, KEY},
                          {256, 256, 's', "data_col", VC, 256}};

// 17, texts.
constexpr F kText[] = {{0, 4, 't', "t", TS, 0}, {4, 255, 's', "text", VC, 255}};
constexpr C kTextSum[] = {N4(0), T(4, 255)};

// 18, calibration certificates.
constexpr F kCalibration[] = {{0, 4, 't', "t", TS, 0},        {4, 32, 's', "type_str", VC, 32},
                              {36, 16, 's', "sn", VC, 16},    {52, 64, 's', "description", VC, 64},
                              {116, 1, 'b', "months", SH, 0}, {117, 4, 'i', "flags", LG, 0}};
// All numbers come first, then the texts, so months at 116 and flags at 117 are summed before
// type_str at 4. This is neither record nor column order.
constexpr C kCalibrationSum[] = {N4(0), N(116, 1), N4(117), T(4, 32), T(36, 16), T(52, 64)};

// 21, per-day checksums: the 64-bit sum at offset 4 is stored with its high half in
// checksum_lo.
constexpr F kChecksum[] = {{12, 4, 't', "time_from", TS, 0, KEY},
                           {0, 4, 'u', "id", LG, 0, KEY},
                           {8, 4, 'u', "checksum_lo", LG, 0},
                           {4, 4, 'u', "checksum_hi", LG, 0}};

// 22, incoming SMS messages.
constexpr F kSmsIn[] = {{0, 4, 't', "t", TS, 0},
                        {4, 21, 's', "sender", VC, 21},
                        {25, 21, 's', "recipient", VC, 21},
                        {46, 161, 's', "text", VC, 161},
                        {207, 80, 's', "description", VC, 80}};
constexpr C kSmsInSum[] = {N4(0), T(4, 21), T(25, 21), T(46, 161), T(207, 80)};

// 23, info packs: a time span from time_from to time_to (0: not ended).
constexpr F kInfoPack[] = {{0, 4, 'i', "id", LG, 0, KEY},
                           {4, 2, 'h', "type", SH, 0},
                           {6, 4, 't', "time_from", TS, 0},
                           {10, 4, 't', "time_to", TS, 0}};
// The two times are summed before id and type. The record itself starts with the id, so
// vqxdb_record_time, which reads bytes 0-3, would return the id; vqxdb_record_times finds the time
// through the row's time_first of 6.
constexpr C kInfoPackSum[] = {N4(6), N4(10), N4(0), N(4, 2)};

// 24, packs (the entries of info packs).
constexpr F kPack[] = {{0, 4, 't', "t", TS, 0, KEY},
                       {4, 4, 'i', "pack_id", LG, 0, KEY},
                       {8, 64, 's', "key_col", VC, 64, KEY},
                       {72, 256, 's', "data_col", VC, 256}};
// pack_id is summed as part of the entry, so the same key and data under another pack give the sum
// different input.
constexpr C kPackSum[] = {N4(0), N4(4), T(8, 64), T(72, 256)};

// 25, device serial-number locks: an end of 0 is open.
constexpr F kSnLock[] = {{0, 4, 't', "time_start", TS, 0, KEY},
                         {4, 4, 'e', "time_end", TS, 0},
                         {8, 32, 's', "device_type", VC, 32},
                         {40, 32, 's', "device_sn", VC, 32}};
// An open end enters the sum as its stored 0, not as the 2147483647 that vqxdb_record_times
// reports for it.
constexpr C kSnLockSum[] = {N4(0), N4(4), T(8, 32), T(40, 32)};
// Covers both ends of the span, the same columns the row names as start_column and end_column.
constexpr I kSnLockIndexes[] = {{"start_end", "time_start, time_end"}};

// 26, camera images.
constexpr F kImage[] = {{0, 4, 't', "t", TS, 0, KEY},
                        {4, 80, 's', "device", VC, 80},
                        {84, 255, 's', "description", VC, 255},
                        {339, 260, 's', "path", VC, 260}};
constexpr C kImageSum[] = {N4(0), T(4, 80), T(84, 255), T(339, 260)};

// 27, notes.
constexpr F kNote[] = {{0, 4, 'i', "id", LG, 0, KEY},    {68, 4, 't', "t", TS, 0},
                       {72, 4, 't', "time_from", TS, 0}, {76, 4, 't', "time_to", TS, 0},
                       {4, 64, 's', "name", VC, 64},     {80, 80, 's', "device", VC, 80}};
// Starts with the times at 68, 72 and 76, then the id at 0 and the texts. As with info packs,
// bytes 0-3 are the id, so the row has to give time_first as 68.
constexpr C kNoteSum[] = {N4(68), N4(72), N4(76), N4(0), T(4, 64), T(80, 80)};

// 28, note entities (the entries of notes).
constexpr F kNoteEntity[] = {{0, 4, 'i', "note_id", LG, 0, KEY},
                             {4, 128, 's', "key_col", VC, 128, KEY},
                             {132, 512, 's', "data_col", VC, 512}};

// 29, watering plan.
constexpr F kWateringPlan[] = {
    {0, 4, 'n', "t", TS, 0, KNN},          {4, 4, 'i', "device_id", LG, 0, KNN},
    {8, 1, 'b', "section_nr", SH, 0, KNN}, {9, 4, 'i', "amount_type", SH, 0, NN},
    {13, 2, 'h', "amount", LG, 0, NN},     {15, 4, 'i', "status", SH, 0, NN},
    {19, 1, 'b', "start_order", SH, 0, NN}};
// Every field in record order, up to 19 + 1 = 20 bytes. The time is of kind 'n' but its column is
// NOT NULL, so a record holding -1 is refused before it gets here only if vqxdb_record_check is
// called.
constexpr C kWateringPlanSum[] = {N4(0), N4(4), N(8, 1), N4(9), N(13, 2), N4(15), N(19, 1)};
// The index is called time_start, but the column it covers is t.
constexpr I kWateringPlanIndexes[] = {{"time_start", "t"}};

// 30, watering done.
constexpr F kWateringDone[] = {
    {0, 4, 'n', "time_from", TS, 0, NN},     {4, 4, 'n', "time_to", TS, 0, NN},
    {8, 81, 's', "device_name", VC, 80, NN}, {89, 1, 'b', "section_nr", SH, 0, NN},
    {90, 4, 'i', "amount_type", SH, 0, NN},  {94, 2, 'h', "amount", LG, 0, NN},
    {96, 4, 'i', "status", SH, 0, NN}};
// The name field is 81 bytes for a VARCHAR of 80, which leaves room for the terminator; the sum
// takes all 81.
constexpr C kWateringDoneSum[] = {N4(0), N4(4), T(8, 81), N(89, 1), N4(90), N(94, 2), N4(96)};
constexpr I kWateringDoneIndexes[] = {{"time_from", "time_from"}};

// ---------------------------------------------------------------------------------------------
// The rows, in type order.

constexpr uint32_t kKeyTable = VQXDB_TYPE_F_KEY | VQXDB_TYPE_F_UNTIMED;
// Added to kKeyTable for types 16 and 20. Note entities use it without kKeyTable and set only the
// untimed flag themselves, so they do not count as a key table in vqxdb_type_is_key.
constexpr uint32_t kLocalKeys =
    VQXDB_TYPE_F_KEPT | VQXDB_TYPE_F_NO_RANGE_DELETE | VQXDB_TYPE_F_NO_PURGE;

// Members left out of a row take the defaults declared with the struct, and the designated names
// must stay in declaration order. Types without time switch it off explicitly with a time_first of
// -1. A nullptr and an empty string in matching are different values, so neither may stand in for
// the other. A new type goes in at its place in type order, with a record_size that covers its
// last field.
constexpr vqxdb_type_row_t kRows[] = {
    {.type = VQXDB_TYPE_DATA,
     .size = 9,
     .record_size = 9,
     .flags = VQXDB_TYPE_F_INFO | VQXDB_TYPE_F_SIZED_BY_VALUE | VQXDB_TYPE_F_BUFFER_DROPS_REPEATS,
     .fields = kData,
     .matching = "t,v",
     .list_writer = "append_data_list",
     .checksum = kDataSum},
    {.type = VQXDB_TYPE_NAME_TIME,
     .size = 4, // the record passed is 84 bytes: the time and the name
     .record_size = 84,
     .flags = kKeyTable | VQXDB_TYPE_F_NAMED | VQXDB_TYPE_F_REPLACES |
              VQXDB_TYPE_F_BUFFER_ONE_PER_NAME | VQXDB_TYPE_F_NO_RANGE_DELETE |
              VQXDB_TYPE_F_NO_PURGE,
     .fields = kNameTime,
     .time_first = -1,
     .matching = "name",
     .start_column = "last_time"},
    {.type = VQXDB_TYPE_ALARM,
     .size = 1015,
     .record_size = 1015,
     .fields = kAlarm,
     .indexes = kIndexT,
     .list_writer = "append_alarm_event_data_list",
     .checksum = kAlarmSum},
    {.type = VQXDB_TYPE_SMS,
     .size = 198,
     .record_size = 198,
     .flags = VQXDB_TYPE_F_ROWS,
     .fields = kSms,
     .indexes = kIndexT,
     .list_writer = "append_sms_data_list",
     .checksum = kSmsSum},
    {.type = VQXDB_TYPE_EMAIL,
     .size = 435,
     .record_size = 435,
     .fields = kEmail,
     .indexes = kIndexT,
     .list_writer = "append_email_data_list",
     .checksum = kEmailSum},
    {.type = VQXDB_TYPE_LOGIN,
     .size = 103,
     .record_size = 103,
     .flags = VQXDB_TYPE_F_DROP_REPEATED_ROWS,
     .fields = kLogin,
     .indexes = kIndexT,
     .list_writer = "append_login_data_list",
     .checksum = kLoginSum},
    {.type = VQXDB_TYPE_INFO,
     .size = 512,
     .record_size = 512,
     .flags = kKeyTable | VQXDB_TYPE_F_NAMED | VQXDB_TYPE_F_REPLACES | VQXDB_TYPE_F_NOT_COPIED,
     .fields = kKeyInfo,
     .time_first = -1,
     .matching = "key_col",
     .start_column = nullptr,
     .read = VQXDB_RANGE_NONE},
    {.type = VQXDB_TYPE_USER_EVENT,
     .size = 359,
     .record_size = 359,
     .flags = VQXDB_TYPE_F_DROP_REPEATED_ROWS,
     .fields = kUserEvent,
     .indexes = kUserEventIndexes,
     .list_writer = "append_user_event_data_list",
     .checksum = kUserEventSum},
    {.type = VQXDB_TYPE_SITE_EVENT,
     .size = 261,
     .record_size = 261,
     .flags = VQXDB_TYPE_F_DROP_REPEATED_ROWS,
     .fields = kSiteEvent,
     .indexes = kIndexT,
     .list_writer = "append_site_event_data_list",
     .checksum = kSiteEventSum},
    {.type = VQXDB_TYPE_ALARM_PERIOD,
     .size = 95,
     .record_size = 95,
     .flags = VQXDB_TYPE_F_INFO | VQXDB_TYPE_F_TRIM | VQXDB_TYPE_F_CELL_BY_COLUMN |
              VQXDB_TYPE_F_MOVES_START | VQXDB_TYPE_F_OPEN_MARKER | VQXDB_TYPE_F_FIRST_DAY |
              VQXDB_TYPE_F_NO_RUNNING_SUM,
     .fields = kAlarmPeriod,
     .time_last = 4,
     .matching = nullptr, // a new period; a continued one is an UPDATE of its start
     .start_column = "time_start",
     .end_column = "time_end",
     .read = VQXDB_RANGE_OVERLAP,
     .range_delete = VQXDB_RANGE_INSIDE,
     .delete_match = "time_start,time_end,v,var_name,cond",
     .checksum = kAlarmPeriodSum},
    {.type = VQXDB_TYPE_KEY_DATA_MULTI,
     .size = 512,
     .record_size = 512,
     .flags = kKeyTable | kLocalKeys | VQXDB_TYPE_F_TRIM,
     .fields = kKeyDataMulti,
     .time_first = -1,
     .indexes = kKeyDataMultiIndexes,
     .matching = "key_col,data_col",
     .start_column = nullptr,
     .read = VQXDB_RANGE_ALL},
    {.type = VQXDB_TYPE_TEXT,
     .size = 259,
     .record_size = 259,
     .flags = VQXDB_TYPE_F_TRIM | VQXDB_TYPE_F_DISTINCT,
     .fields = kText,
     .indexes = kIndexT,
     .list_writer = "append_text_data_list",
     .delete_match = "t,text",
     .checksum = kTextSum},
    {.type = VQXDB_TYPE_CALIBRATION,
     .size = 121,
     .record_size = 121,
     .flags = VQXDB_TYPE_F_DROP_REPEATED_ROWS | VQXDB_TYPE_F_NO_PURGE,
     .fields = kCalibration,
     .indexes = kIndexT,
     .delete_match = "t,type_str,sn,description,months",
     .update_match = "t,type_str,sn",
     .checksum = kCalibrationSum},
    // 19, 31 and 32 have no SQL table of the common layout: only the ODBC backend keeps them,
    // in tables of its own, and encodes their records itself (db/odbc/odbc.h).
    {.type = VQXDB_TYPE_CURRENT_DATA,
     .size = VQXDB_CURRENT_DATA_SIZE,
     .record_size = VQXDB_CURRENT_DATA_SIZE,
     .flags = VQXDB_TYPE_F_BUFFER_DROPS_REPEATS},
    {.type = VQXDB_TYPE_KEY_DATA,
     .size = 512,
     .record_size = 512,
     .flags = kKeyTable | kLocalKeys | VQXDB_TYPE_F_REPLACES,
     .fields = kKeyData,
     .time_first = -1,
     .matching = "",
     .start_column = nullptr,
     .read = VQXDB_RANGE_ALL},
    {.type = VQXDB_TYPE_CHECKSUM,
     .size = 16,
     .record_size = 16,
     .flags = kKeyTable | VQXDB_TYPE_F_REPLACES | VQXDB_TYPE_F_DAY | VQXDB_TYPE_F_KEPT |
              VQXDB_TYPE_F_NO_PURGE | VQXDB_TYPE_F_NOT_COPIED,
     .fields = kChecksum,
     .time_first = 12,
     .matching = "time_from,id",
     .start_column = "time_from"},
    {.type = VQXDB_TYPE_SMS_IN,
     .size = 287,
     .record_size = 287,
     .fields = kSmsIn,
     .indexes = kIndexT,
     .list_writer = "append_incoming_sms_data_list",
     .checksum = kSmsInSum},
    {.type = VQXDB_TYPE_INFO_PACK,
     .size = 14,
     .record_size = 14,
     .flags = VQXDB_TYPE_F_REPLACES | VQXDB_TYPE_F_FIRST_DAY | VQXDB_TYPE_F_NO_RUNNING_SUM |
              VQXDB_TYPE_F_DELETE_SPANS,
     .fields = kInfoPack,
     .time_first = 6,
     .time_last = 10,
     .start_column = "time_from",
     .end_column = "time_to",
     .read = VQXDB_RANGE_OVERLAP_OPEN,
     .range_delete = VQXDB_RANGE_BY_END,
     .checksum = kInfoPackSum,
     .child_type = VQXDB_TYPE_PACK},
    {.type = VQXDB_TYPE_PACK,
     .size = 328,
     .record_size = 328,
     .flags = VQXDB_TYPE_F_REPLACES,
     .fields = kPack,
     .indexes = kIndexT,
     .matching = "t,pack_id,key_col",
     .checksum = kPackSum},
    {.type = VQXDB_TYPE_SN_LOCK,
     .size = 72,
     .record_size = 72,
     .flags = VQXDB_TYPE_F_TRIM | VQXDB_TYPE_F_MOVES_START | VQXDB_TYPE_F_FIRST_DAY |
              VQXDB_TYPE_F_NO_RUNNING_SUM,
     .fields = kSnLock,
     .time_last = 4,
     .indexes = kSnLockIndexes,
     .start_column = "time_start",
     .end_column = "time_end",
     .read = VQXDB_RANGE_OVERLAP,
     .read_order = "time_end",
     .range_delete = VQXDB_RANGE_INSIDE,
     .checksum = kSnLockSum},
    {.type = VQXDB_TYPE_IMAGE,
     .size = 599,
     .record_size = 599,
     .fields = kImage,
     .matching = "",
     .list_writer = "append_camera_image_data_list",
     .checksum = kImageSum},
    {.type = VQXDB_TYPE_NOTE,
     .size = 160,
     .record_size = 160,
     .flags = VQXDB_TYPE_F_REPLACES | VQXDB_TYPE_F_NO_RUNNING_SUM,
     .fields = kNote,
     .time_first = 68,
     .matching = nullptr,
     .checksum = kNoteSum,
     .child_type = VQXDB_TYPE_NOTE_ENTITY},
    {.type = VQXDB_TYPE_NOTE_ENTITY,
     .size = 644,
     .record_size = 644,
     .flags = VQXDB_TYPE_F_UNTIMED | kLocalKeys | VQXDB_TYPE_F_REPLACES | VQXDB_TYPE_F_NOT_COPIED,
     .fields = kNoteEntity,
     .time_first = -1,
     .matching = "note_id,key_col",
     .start_column = nullptr,
     .read = VQXDB_RANGE_NONE},
    {.type = VQXDB_TYPE_WATERING_PLAN,
     .size = 20,
     .record_size = 20,
     .flags = VQXDB_TYPE_F_ROWS,
     .fields = kWateringPlan,
     .indexes = kWateringPlanIndexes,
     .matching = "t,device_id,section_nr",
     .read_order = "t,start_order,device_id,section_nr",
     .list_writer = "append_col_water_data_list",
     .list_trace = "append_col_water_list",
     .delete_match = "t,device_id,section_nr",
     .update_match = "t,device_id,section_nr",
     .checksum = kWateringPlanSum},
    {.type = VQXDB_TYPE_WATERING_DONE,
     .size = 100,
     .record_size = 100,
     .flags = VQXDB_TYPE_F_ROWS | VQXDB_TYPE_F_FIRST_DAY | VQXDB_TYPE_F_DELETE_SPANS,
     .fields = kWateringDone,
     .time_last = 4,
     .indexes = kWateringDoneIndexes,
     .start_column = "time_from",
     .end_column = "time_to",
     .read_order = "time_from,device_name,section_nr",
     .range_delete = VQXDB_RANGE_INSIDE,
     .list_writer = "append_col_water_done_data_list",
     .list_trace = "append_col_water_list",
     .checksum = kWateringDoneSum},
    {.type = VQXDB_TYPE_JSON,
     .size = sizeof(vqxdb_json_data_t),
     .record_size = sizeof(vqxdb_json_data_t)},
    {.type = VQXDB_TYPE_EXTERNAL_ORDER,
     .size = VQXDB_EXTERNAL_ORDER_SIZE,
     .record_size = VQXDB_EXTERNAL_ORDER_SIZE},
};

// Checks of every row, so that a new row that contradicts itself does not build.

constexpr const vqxdb_field_t *field_named(const vqxdb_type_row_t &row, std::string_view column) {
    // Comparing through string_view works at build time, which std::strcmp does not;
    // vqxdb_type_field is the run-time counterpart. The match is exact, including case.
    for (const vqxdb_field_t &f : row.fields)
        if (column == f.column) return &f;
    return nullptr;
}

// Matches the start of a field only: for a time at bytes 0-3, offset 2 finds nothing.
constexpr const vqxdb_field_t *field_at(const vqxdb_type_row_t &row, int offset) {
    for (const vqxdb_field_t &f : row.fields)
        if (f.offset == offset) return &f;
    return nullptr;
}

// Accepts null, so the result of a lookup can be passed straight in and a missing field counts as
// no time.
constexpr bool is_time(const vqxdb_field_t *f) {
    return f && (f->kind == VQXDB_FIELD_TIME || f->kind == VQXDB_FIELD_TIME_END ||
                 f->kind == VQXDB_FIELD_TIME_NULL);
}

// Every column of a comma-separated list is a field of the row.
constexpr bool columns_known(const vqxdb_type_row_t &row, const char *list) {
    // A row without such a list has nothing to check, so null passes.
    if (list == nullptr) return true;
    std::string_view rest = list;
    // Takes one name per turn. For "t,text" the comma is at 1, so "t" is looked up and "text"
    // remains; the next turn finds no comma, looks up "text" and empties the rest.
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        // Blanks are not trimmed: "t, text" would look up " text" and fail the build. Without a
        // comma, substr(0, npos) gives the whole remainder.
        if (!field_named(row, rest.substr(0, comma))) return false;
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the same
        // text and the loop would never end.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
}

// Runs at build time over every row, comparing each field with the record size and with every
// other field of its row. Gaps between fields are allowed.
constexpr bool layouts_fit() {
    for (const vqxdb_type_row_t &row : kRows) {
        for (const vqxdb_field_t &f : row.fields) {
            // A field may end exactly at the record size: the last alarm field has 1011 + 4 = 1015
            // and passes.
            if (f.offset + f.width > row.record_size) return false;
            // Fields are half-open ranges, so neighbours may touch: in an alarm period v covers
            // 10-14 and var_name starts at 15, and 15 < 15 is false. The address test keeps a
            // field from being compared with itself.
            for (const vqxdb_field_t &g : row.fields)
                if (&f != &g && f.offset < g.offset + g.width && g.offset < f.offset + f.width)
                    return false;
        }
        // Checksum entries are held to the record size and the number width only; they need not
        // line up with a field, which lets an entry cover part of a value cell.
        for (const vqxdb_checksum_field_t &f : row.checksum)
            if (f.offset + f.width > row.record_size || (!f.text && f.width > 4)) return false;
    }
    return true;
}
static_assert(layouts_fit(), "a field lies outside its record or over another field");

constexpr bool rows_consistent() {
    for (const vqxdb_type_row_t &row : kRows) {
        // Current data, JSON and external orders have no field list, so looking up any time or
        // column in them would fail; they are left out of these checks.
        if (row.fields.empty()) continue;
        // A negative offset means the row has no such time. Otherwise a time field must start
        // exactly there, because vqxdb_record_times reads four bytes at that offset without
        // looking further; for notes, 68 is the field t.
        if (row.time_first >= 0 && !is_time(field_at(row, row.time_first))) return false;
        if (row.time_last >= 0 && !is_time(field_at(row, row.time_last))) return false;
        // Checked by name, separately from time_first: the name and time row has a start_column of
        // last_time although its time_first is -1.
        if (row.start_column && !is_time(field_named(row, row.start_column))) return false;
        if (row.end_column && !is_time(field_named(row, row.end_column))) return false;
        // These two lists must be written without blanks after the commas. matching and read_order
        // are not checked here, so a renamed column has to be followed up in them by hand.
        if (!columns_known(row, row.delete_match) || !columns_known(row, row.update_match))
            return false;
    }
    return true;
}
static_assert(rows_consistent(), "a row names a time or column its layout does not have");

constexpr bool rows_ordered() {
    // Starting at 1 keeps i - 1 inside the table. The >= refuses equal neighbours as well, so no
    // type can have two rows.
    for (size_t i = 1; i < sizeof kRows / sizeof kRows[0]; i++)
        if (kRows[i - 1].type >= kRows[i].type) return false;
    return true;
}
static_assert(rows_ordered(), "rows are kept in type order");

} // namespace

// Scans from the start, and since types are unique the first match is the only one. The row lives
// in a constant table, so the pointer stays valid for the whole run and must not be freed; an
// unknown type gives null, which callers have to handle.
const vqxdb_type_row_t *vqxdb_type_row(int type) {
    for (const vqxdb_type_row_t &row : kRows)
        if (row.type == type) return &row;
    return nullptr;
}

// A view of the table itself, not a copy, in ascending type order. It includes the rows without a
// layout, so a caller must expect an empty field list.
std::span<const vqxdb_type_row_t> vqxdb_type_rows(void) {
    return kRows;
}

// With several bits in flag, one that is set is enough. An unknown type gives false, so a false
// result does not show that the type exists.
bool vqxdb_type_has(int type, uint32_t flag) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row != nullptr && (row->flags & flag) != 0;
}

// True for the per-day checksums too: they carry the key flag through kKeyTable although their
// records hold a time.
bool vqxdb_type_is_key(int type) {
    return vqxdb_type_has(type, VQXDB_TYPE_F_KEY);
}

// Null arguments give null, so vqxdb_record_encode turns a value with a null column name into an
// argument error without a test of its own. Names are compared exactly, and a row without a layout
// has no match.
const vqxdb_field_t *vqxdb_type_field(const vqxdb_type_row_t *row, const char *column) {
    if (row == nullptr || column == nullptr) return nullptr;
    for (const vqxdb_field_t &f : row->fields)
        if (std::strcmp(f.column, column) == 0) return &f;
    return nullptr;
}

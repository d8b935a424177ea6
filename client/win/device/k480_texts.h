// The texts of K480 readings for the device views' cells: one reading (k480_data_t, as the
// server hands it) as a line of measured quantities in the user's preferred units followed by
// the texts of its error flags, the name of a quantity code, the name of a unit code, and the
// model and serial number of the sensor.
//
// Every number goes through the value cell's formatter (CStaticTextDisplayState::FormatValue,
// which converts into the unit the user chose for the quantity); the unit printed after it is
// the name of the user's unit.
//
// Pure over the reading and the client options; user-interface thread (the options are read
// without a lock).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include "k480/k480_frame.h"

class CSite;

// The reading's text. False only for kind 0 (text empty, *error untouched); otherwise true, and
// *error (when given) is 1 when at least one error text was appended, else 0. site gives the
// server time that kind 33's held value is compared with (null: none).
bool FormatK480Reading(const k480_data_t *reading, QString &text, int *error, CSite *site);
// The same with the server time given (null: none).
bool FormatK480ReadingAt(const k480_data_t *reading, QString &text, int *error,
                         const int32_t *server_time);
// Appends the error text of a string id: the first of a reading (first set, then cleared) on a
// new line, every further one after ", ".
void AppendK480ErrorText(QString &text, unsigned string_id, bool &first);
// The name of a quantity code (low byte the quantity 0-24, high byte a channel number printed
// after a blank when not 0) into destination, bounded by size (UTF-8); "?" and 0 for a quantity
// above 24, else 1.
int FormatK480QuantityName(char *destination, size_t size, uint16_t code);
// The name of a unit code (k480_describe.h's K480_U_*); "" for 0 and codes above 21.
const char *GetK480UnitName(uint32_t code);
// The model name and the serial number ("%u") of the sensor; both empty for kind 0.
void GetK480IdentityText(const k480_data_t *reading, QString &model, QString &serial);

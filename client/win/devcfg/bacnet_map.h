// The BACnet device's object map: the objects the engine takes over from a BACnet device and
// how each is presented (group, read only, scaling, filter, write range, decimals, logging),
// with the groups of the map. Names, descriptions and units are never stored: they come from
// the device each time the list is filled from it (list 6 of command 17). An object is known
// by its instance and object type together; the list never holds two with the same pair.
//
// The forms below the map are the models of the page's editors and of the logging and
// value-write dialogs: their fields as the controls show them, and the checks of their OK.
// Number texts are read and written with the point whatever the user's locale; the dialogs
// show decimals with a comma and take either.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class CConfigTree;

struct bacnet_map_object_t {
    uint32_t instance = 0;
    uint8_t type = 0; // 0-5, see bacnet_type_text_id
    std::string name, description, unit;
    int decimals = 3;
    bool scale_enable = false;
    double scale_a = 0, scale_b = 0;
    bool read_only = true;
    bool range_enable = false;
    float range_from = 0, range_to = 0;
    bool log_enable = false;
    uint16_t group_id = 0;
    bool filter_enable = false;
    double filter_value = 0;
    bool ticked = false;
};

struct bacnet_map_group_t {
    std::string name; // up to 63 characters
    uint16_t id = 0;  // 1-65535; 0 is no group
};

// Analog value (2) and binary value (5) may be written; every other type is read only.
bool bacnet_type_writable(int type);
// The string of the object type's text; 0 for a type outside 0-5.
unsigned bacnet_type_text_id(int type);
// A number in the dialogs' comma form: "%.09f", trailing zeros and point cut, ',' for '.'.
QString bacnet_comma(double value);
// A number text of a dialog: trimmed, commas taken as points; nothing when it is no number.
bool bacnet_parse_real(const QString &text, double &value);

// Upper limits of the key set's counts: a larger count loads nothing.
constexpr int kBacnetMaxRecords = 5000;
constexpr int kBacnetMaxGroups = 5000;
// Object keys of indexes up to this one are cleared before the map is written.
constexpr unsigned kBacnetMaxClearedIndex = 9999;

// One row of the object table: a group header (object -1; group null for "Pozostałe") or an
// object row (object = its index in the map).
struct bacnet_map_row_t {
    int object = -1;
    const bacnet_map_group_t *group = nullptr;
    bool header() const { return object < 0; }
};

struct bacnet_map_t {
    std::vector<bacnet_map_object_t> objects; // in map order
    std::vector<bacnet_map_group_t> groups;   // in creation order

    const bacnet_map_group_t *FindGroup(unsigned id) const;
    // The index of the object of that instance and type; -1 when none.
    int FindObject(uint32_t instance, int type) const;
    // Puts the object at its place in map order (grouped objects first by the group's name
    // byte-wise, then ungrouped; the names in natural order within). The index it got; -1 and
    // nothing done when an object of the same instance and type is there.
    int InsertObject(const bacnet_map_object_t &object);
    bool AnyTicked() const;

    // Replaces the map by the device key set's.
    void LoadObjects(const CConfigTree &keys);
    // Writes the ticked objects and the groups into the device key set, after clearing the
    // object keys of every earlier index. False when the tree's setter refused a text (its
    // box shown); what was written before stays.
    bool WriteObjects(CConfigTree &keys) const;
    // The first step of WriteObjects: removes the object keys of every index up to
    // kBacnetMaxClearedIndex, as "%u" writes it, found in one walk over the keys there are.
    // False only when memory ran out putting back the other keys (the set is then incomplete).
    static bool ClearObjectKeys(CConfigTree &keys);

    // Takes the device's answer to the object list query, one object a line: instance, type,
    // name, description and unit separated by tabs (a line with fewer than four is skipped).
    // A known object gets its texts; a new one the defaults of a fresh object, ticked only
    // when the map had no objects before.
    void FillFromDevice(const std::vector<std::string> &lines);

    // The rows of the object table in map order: a header before the first object of each
    // group, and a "Pozostałe" header before ungrouped objects that follow grouped ones.
    // With a filter (upper-cased), only the objects whose name, description or group name
    // upper-cased contains it.
    std::vector<bacnet_map_row_t> Rows(const QString &filter = QString()) const;
};

// A form's refusal: the message (0: none).
struct bacnet_check_t {
    unsigned message = 0;
    bool ok() const { return message == 0; }
};

// The object editor ("Edytuj obiekt"): the fields as the controls hold them.
struct bacnet_edit_form_t {
    int type = 0;
    bool read_only = true, scale_enable = false, filter_enable = false, range_enable = false;
    QString a, b, coefficient, decimals, from, to;
    uint16_t group_id = 0;

    void Load(const bacnet_map_object_t &object);
    // The decimals edit is in use when scaling is on or the type is analog (0-2).
    bool DecimalsUsed() const;
    // The read-only box may be changed only for the writable types; else it is ticked.
    bool ReadOnlyFree() const { return bacnet_type_writable(type); }
    // The checks of OK in their order; on success the object gets the edited fields.
    bacnet_check_t Apply(bacnet_map_object_t &object) const;
};

// The object set editor ("Edytuj  zbiór obiektów"): four lines, each with its "Zmień" box.
struct bacnet_edit_set_form_t {
    bool change_group = false, change_read_only = false, change_filter = false, change_decimals = false;
    uint16_t group_id = 0;
    bool read_only = true;
    bool filter_enable = false;
    QString coefficient, decimals;
    bool read_only_free = true; // false when a shown object is of a type that is not writable

    // The starting values of the first object; the "Zmień" boxes and the filter off.
    void Load(const std::vector<const bacnet_map_object_t *> &objects);
    bacnet_check_t Check() const;
    // Sets the chosen lines on every object (after a successful Check).
    void ApplyTo(bacnet_map_object_t &object) const;
};

// The logging dialog: the objects' logging flags and the period.
struct bacnet_map_log_entry_t {
    bool logged = false;
    uint32_t instance = 0;
    uint8_t type = 0;
};
struct bacnet_log_form_t {
    bacnet_map_t map; // a copy of the device's objects and groups
    bool logging = false;
    QString period;
    QString filter; // upper-cased and trimmed

    void Load(const std::vector<bacnet_map_object_t> &objects, const std::vector<bacnet_map_group_t> &groups,
              int device_period);
    // Takes the filter edit's text; true when the filter changed (the table is refilled).
    bool SetFilter(const QString &text);
    // Sets or clears the flag of every object shown under the filter.
    void SetAllShown(bool logged);
    // The checks of OK: 4840 for a period outside 1-86400 with logging on, 4841 when logging
    // is on and no object is logged; else the period (0 with logging off) and one entry per
    // object of the device, shown or not.
    bacnet_check_t Result(int &period_out, std::vector<bacnet_map_log_entry_t> &entries) const;
};

// The value-write dialog's OK: 407 for an empty value, 410 outside the object's write range;
// else the value text with a point.
bacnet_check_t bacnet_check_written_value(const bacnet_map_object_t &object, const QString &text, QString &value_out);
// The range text the value-write dialog shows, "<%.03f; %.03f>".
QString bacnet_range_text(const bacnet_map_object_t &object);

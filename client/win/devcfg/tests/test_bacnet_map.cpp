// The BACnet object map: loading from and writing into the device key set, the object order,
// filling from the device's answer, the table's rows, and the checks of the object editors,
// the logging dialog and the value-write dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/bacnet_map.h"
#include "devcfg/devcfg_string_ids.h"

namespace {

using bacnet_keys_t = std::vector<std::pair<const char *, const char *>>;

// The ASSERT needs a void function and on failure leaves just this helper: the remaining rows are
// not stored and the calling test goes on. The key is streamed so that the failure names the row
// that was refused.
void bacnet_put(CConfigTree &keys, const bacnet_keys_t &rows)
{
    for (const auto &[k, v] : rows)
        ASSERT_EQ(keys.SetString("", k, v, false), 0) << k;
}

std::string bacnet_value(const CConfigTree &keys, const char *key)
{
    const char *v = cfg_get_value(keys.Tree(), nullptr, key);
    return v != nullptr ? v : "<none>";
}

// Sets what the tests vary and leaves the other fields at the type's own defaults. Those make the
// object read only, so a test that wants a writable one clears read_only itself. Ticked is set
// because WriteObjects leaves unticked objects out.
bacnet_map_object_t bacnet_obj(uint32_t instance, uint8_t type, const char *name, uint16_t group = 0)
{
    bacnet_map_object_t o;
    o.instance = instance;
    o.type = type;
    o.name = name;
    o.group_id = group;
    o.ticked = true;
    return o;
}

// Gives the names in stored order, so that comparing the result checks the order as well as the
// contents.
std::vector<std::string> bacnet_names(const bacnet_map_t &map)
{
    std::vector<std::string> out;
    for (const auto &o : map.objects)
        out.push_back(o.name);
    return out;
}

// Four records give three objects. Records 0 and 1 both carry instance 7 with type 0, and the
// first one wins. Record 2 has instance 7 again but type 2, so it is a different object: identity
// is the pair of instance and type.
TEST(BacnetMap, LoadTakesEachObjectOnceWithItsTypeRules)
{
    CConfigTree keys;
    // The 80-character group name is a temporary, and the list keeps just its pointer. That works
    // because the temporary lives until the end of this whole call; moving the list into a
    // variable of its own would leave the pointer dangling.
    bacnet_put(keys, {{"bacnet_record_count", "4"},
                      {"id0", "7"}, {"type0", "0"}, {"bacnet_read_only0", "0"}, {"scale_enable0", "1"},
                      {"scale_a0", "2.5"}, {"scale_b0", "-1"}, {"id_group0", "3"},
                      {"id1", "7"}, {"type1", "0"}, {"double_dec_pos1", "9"},   // same pair: dropped
                      {"id2", "7"}, {"type2", "2"}, {"bacnet_read_only2", "0"}, {"range2", "1"},
                      {"range_from2", "-5.5"}, {"range_to2", "10"}, {"filter_enable2", "1"}, {"filter_value2", "0.25"},
                      {"id3", "4000000000"}, {"type3", "5"}, {"log_enable3", "1"},
                      {"group_count", "1"}, {"group_name0", std::string(80, 'G').c_str()}, {"group_id0", "3"}});
    bacnet_map_t map;
    map.LoadObjects(keys);
    ASSERT_EQ(map.objects.size(), 3u);
    ASSERT_EQ(map.groups.size(), 1u);
    // Group names are cut to 63 characters on loading; the stored one has 80.
    EXPECT_EQ(map.groups[0].name, std::string(63, 'G'));
    // Objects are looked up by their pair and not by record number, because loading sorts them and
    // drops repeats, so record 2 need not be at index 2.
    const bacnet_map_object_t &ai = map.objects[static_cast<size_t>(map.FindObject(7, 0))];
    EXPECT_TRUE(ai.read_only); // stored 0 but an analog input
    EXPECT_TRUE(ai.scale_enable);
    EXPECT_DOUBLE_EQ(ai.scale_a, 2.5);
    EXPECT_DOUBLE_EQ(ai.scale_b, -1);
    // Record 0 has no double_dec_pos, which gives the default of 3. A 9 here would mean that the
    // dropped record 1 had overwritten the object kept from record 0.
    EXPECT_EQ(ai.decimals, 3);
    EXPECT_TRUE(ai.ticked);
    const bacnet_map_object_t &av = map.objects[static_cast<size_t>(map.FindObject(7, 2))];
    EXPECT_FALSE(av.read_only);
    EXPECT_TRUE(av.range_enable);
    EXPECT_FLOAT_EQ(av.range_from, -5.5f);
    EXPECT_TRUE(av.filter_enable);
    EXPECT_DOUBLE_EQ(av.filter_value, 0.25);
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so this lookup works only
    // if the instance is parsed as unsigned.
    const bacnet_map_object_t &bv = map.objects[static_cast<size_t>(map.FindObject(4000000000u, 5))];
    EXPECT_TRUE(bv.read_only); // missing key: read only
    EXPECT_TRUE(bv.log_enable);
    EXPECT_EQ(map.objects[0].group_id, 3); // grouped first
}

// The two counts are judged separately: with -1 records and 1 group, the group still loads. A
// count of 5001 loads nothing at all instead of being cut to the limit, while 5000 groups are
// accepted. No id or name keys are stored here, so the last case also shows that a record counts
// even when its keys are missing.
TEST(BacnetMap, CountsOutsideTheirBoundsLoadNothing)
{
    const struct {
        const char *records, *groups;
        size_t objects, group_rows;
    } cases[] = {{"0", "0", 0, 0}, {"-1", "1", 0, 1}, {"5001", "5001", 0, 0}, {"1", "5000", 1, 5000}};
    for (const auto &c : cases) {
        CConfigTree keys;
        bacnet_put(keys, {{"bacnet_record_count", c.records}, {"group_count", c.groups}});
        bacnet_map_t map;
        map.LoadObjects(keys);
        EXPECT_EQ(map.objects.size(), c.objects) << c.records;
        EXPECT_EQ(map.groups.size(), c.group_rows) << c.groups;
    }
}

TEST(BacnetMap, InsertKeepsGroupsByNameThenNaturalNamesAndRefusesAPairTwice)
{
    bacnet_map_t map;
    // The groups are listed against their alphabetical order and their ids also run the other way,
    // so the expected result can come only from sorting by group name: Y in "A" stands before Z in
    // "B".
    map.groups = {{"B", 1}, {"A", 2}};
    EXPECT_GE(map.InsertObject(bacnet_obj(1, 0, "R10")), 0);
    EXPECT_GE(map.InsertObject(bacnet_obj(2, 0, "R9")), 0);
    EXPECT_GE(map.InsertObject(bacnet_obj(3, 0, "Z", 1)), 0);
    EXPECT_GE(map.InsertObject(bacnet_obj(4, 0, "Y", 2)), 0);
    EXPECT_GE(map.InsertObject(bacnet_obj(5, 0, "X", 99)), 0); // no such group: ungrouped
    // The pair of instance 1 and type 0 is taken by R10, so a different name does not help: -1 is
    // returned and the name "again" does not appear in the list below.
    EXPECT_EQ(map.InsertObject(bacnet_obj(1, 0, "again")), -1);
    EXPECT_GE(map.InsertObject(bacnet_obj(1, 1, "A0")), 0); // same instance, other type
    // Within the ungrouped objects digits compare as numbers, so R9 comes before R10; a plain
    // character comparison would put R10 first because '1' is less than '9'. X has a group id that
    // no group carries and is sorted among the ungrouped ones.
    EXPECT_EQ(bacnet_names(map), (std::vector<std::string>{"Y", "Z", "A0", "R9", "R10", "X"}));
}

// The write first removes object keys left by a longer earlier list, then numbers the ticked
// objects from 0 in map order. Without the removal, stale values such as range_from3 would come
// back once the list grew to that index.
TEST(BacnetMap, WriteClearsEveryEarlierObjectKeyAndWritesOnlyTicked)
{
    CConfigTree keys;
    // The first row holds stale object keys that must go or be overwritten. The others only
    // resemble them and must stay: an index above 9999, names without a number, an index with
    // leading zeros, and a group key, since old group keys are not cleared.
    bacnet_put(keys, {{"id9999", "1"}, {"scale_a17", "1"}, {"id_group0", "5"}, {"range_from3", "1"},
                      {"id10000", "1"}, {"id", "42"}, {"type", "BACNET"}, {"id007", "1"}, {"group_name5", "old"},
                      {"path", "bacnet:10.0.0.1"}});
    bacnet_map_t map;
    map.groups = {{"Hala", 4}};
    bacnet_map_object_t a = bacnet_obj(100, 2, "A", 4);
    a.read_only = false;
    a.scale_enable = true;
    a.scale_a = 1.5;
    a.scale_b = -2;
    a.range_enable = true;
    a.range_from = -1;
    a.range_to = 2.5f;
    a.decimals = 2;
    a.log_enable = true;
    map.InsertObject(a);
    bacnet_map_object_t b = bacnet_obj(200, 3, "B");
    b.filter_enable = true;
    b.filter_value = 0.3;
    map.InsertObject(b);
    bacnet_map_object_t c = bacnet_obj(300, 0, "C");
    // An unticked object takes no index: the record count stays 2 and no id2 is written.
    c.ticked = false;
    map.InsertObject(c);
    ASSERT_TRUE(map.WriteObjects(keys));

    // Values that depend on a switch are written only when it is on: filter_enable0 is "0" and
    // filter_value0 is absent. Scale and filter numbers get nine decimals, range limits three.
    // Object A gets index 0 because it is in a group, and B follows as index 1.
    const bacnet_keys_t expected = {
        {"bacnet_record_count", "2"}, {"id0", "100"}, {"type0", "2"}, {"scale_enable0", "1"},
        {"scale_a0", "1.500000000"}, {"scale_b0", "-2.000000000"}, {"filter_enable0", "0"}, {"filter_value0", "<none>"},
        {"range0", "1"}, {"range_from0", "-1.000"}, {"range_to0", "2.500"}, {"bacnet_read_only0", "0"},
        {"log_enable0", "1"}, {"double_dec_pos0", "2"}, {"id_group0", "4"},
        {"id1", "200"}, {"type1", "3"}, {"scale_enable1", "0"}, {"scale_a1", "<none>"}, {"filter_enable1", "1"},
        {"filter_value1", "0.300000000"}, {"range1", "0"}, {"range_from1", "<none>"}, {"bacnet_read_only1", "1"},
        {"id2", "<none>"}, {"id9999", "<none>"}, {"scale_a17", "<none>"}, {"range_from3", "<none>"},
        {"id10000", "1"}, {"id", "42"}, {"type", "BACNET"}, {"id007", "1"}, {"path", "bacnet:10.0.0.1"},
        {"group_count", "1"}, {"group_name0", "Hala"}, {"group_id0", "4"}, {"group_name5", "old"}};
    for (const auto &[k, v] : expected)
        EXPECT_EQ(bacnet_value(keys, k), v) << k;

    // Loading the written keys again must give the same settings. The unticked object 300 is gone
    // for good, since nothing about it was stored.
    bacnet_map_t back;
    back.LoadObjects(keys);
    ASSERT_EQ(back.objects.size(), 2u);
    EXPECT_EQ(back.objects[0].instance, 100u);
    EXPECT_FALSE(back.objects[0].read_only);
    EXPECT_FLOAT_EQ(back.objects[0].range_to, 2.5f);
    EXPECT_DOUBLE_EQ(back.objects[1].filter_value, 0.3);
    EXPECT_EQ(back.FindObject(300, 0), -1);
}

// The clearing leaves what deleting the fourteen keys of every index up to 9999 one by one
// leaves, whether it deletes the few stale keys or empties the set and puts the others back,
// and with a section beside the keys.
TEST(BacnetMap, ClearingLeavesWhatDeletingEveryIndexLeaves)
{
    // Some of these names begin with another one, such as "id" and "id_group" or "range" and
    // "range_from". A key therefore belongs to an object only if a whole name is followed directly
    // by the index. This list must match the names ClearObjectKeys knows, or the two trees
    // compared below will differ.
    const char *const names[] = {"id",     "type",     "scale_enable", "scale_a",          "scale_b",
                                 "filter_enable", "filter_value", "range", "range_from", "range_to",
                                 "bacnet_read_only", "log_enable", "double_dec_pos", "id_group"};
    const struct {
        const char *name;
        int objects;     // all fourteen keys of indexes 0..objects-1
        bool section;    // a section "sub" with a key "id3"
        bool few;        // two stale keys of high indexes besides
    } cases[] = {{"few stale among many others", 0, false, true},
                 {"most keys stale", 300, false, false},
                 {"most keys stale beside a section", 300, true, false},
                 {"nothing stale", 0, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees get the same keys. One is cleared by the function under test, the other by
        // plain deletion, which serves as the reference.
        CConfigTree mine, plain;
        for (CConfigTree *keys : {&mine, &plain}) {
            // Twelve keys that must survive, several of them near misses: "id" and "id_group"
            // without an index, "idx1" with an extra letter, "id007" with leading zeros and
            // "id10000" beyond the last index. With 300 objects, 4200 stale keys stand against
            // these twelve; in the first case it is two against twelve.
            bacnet_put(*keys, {{"id", "42"}, {"name", "X"}, {"path", "bacnet:1"}, {"id10000", "1"}, {"id007", "2"},
                               {"idx1", "3"}, {"type", "BACNET"}, {"log_period", "60"}, {"id_group", "4"},
                               {"group_name0", "Hala"}, {"group_id0", "1"}, {"bacnet_record_count", "9"}});
            for (int i = 0; i < c.objects; ++i)
                for (const char *n : names) {
                    ASSERT_EQ(cfg_set_string(keys->Tree(), nullptr, (std::string(n) + std::to_string(i)).c_str(), "7"), 0);
                }
            if (c.section) {
                // The key has the form of an object key but lies inside a section. Clearing
                // concerns the keys at the top level, so this one must keep its value.
                ASSERT_EQ(cfg_set_string_at(keys->Tree(), "sub", "id3", "5"), 0);
            }
            if (c.few) {
                bacnet_put(*keys, {{"id9999", "1"}, {"scale_a17", "1"}});
            }
        }
        ASSERT_TRUE(bacnet_map_t::ClearObjectKeys(mine));
        // The bound is inclusive, so index 9999 is deleted too. Most of these calls name keys that
        // do not exist, and their results are ignored for that reason.
        for (unsigned i = 0; i <= kBacnetMaxClearedIndex; ++i)
            for (const char *n : names)
                cfg_delete_value(plain.Tree(), nullptr, (std::string(n) + std::to_string(i)).c_str());
        char *mine_text = nullptr, *plain_text = nullptr;
        // Comparing the text of the whole trees, instead of chosen keys, also reveals a key lost
        // or added where no one thought to look. Each text is allocated for the caller, who
        // releases it with free.
        ASSERT_EQ(cfg_to_text(mine.Tree(), &mine_text), 0);
        ASSERT_EQ(cfg_to_text(plain.Tree(), &plain_text), 0);
        EXPECT_STREQ(mine_text, plain_text);
        EXPECT_EQ(bacnet_value(mine, "id007"), "2");
        if (c.section) {
            EXPECT_STREQ(cfg_get_value_at(mine.Tree(), "sub", "id3"), "5");
        }
        std::free(mine_text);
        std::free(plain_text);
    }
}

// A device line has five fields separated by tabs: instance, type, name, description and unit. A
// line that does not fit this form is skipped and the ones after it are still read. The last two
// fields may be empty but their tabs must be there.
TEST(BacnetMap, FillFromDeviceTicksOnlyOnTheFirstFillAndKeepsSettings)
{
    bacnet_map_t map;
    map.FillFromDevice({"1\t0\tTemp\tHall temperature\tC", "2\t2\tSet\tSetpoint\t", "bad line\twith\ttabs",
                        std::string("3\t5\t") + std::string(70, 'n') + "\t" + std::string(130, 'd') + "\t" +
                            std::string(20, 'u')});
    ASSERT_EQ(map.objects.size(), 3u);
    // The map was empty, so the whole answer arrives ticked. The settings are defaults, and even
    // the analog value, whose type can be written, starts as read only.
    for (const auto &o : map.objects) {
        EXPECT_TRUE(o.ticked);
        EXPECT_DOUBLE_EQ(o.scale_a, 1);
        EXPECT_DOUBLE_EQ(o.filter_value, 0.5);
        EXPECT_TRUE(o.read_only);
        EXPECT_EQ(o.decimals, 3);
    }
    // Texts from the device are cut without an error: 70 characters of name to 63, 130 of
    // description to 127 and 20 of unit to 15.
    const bacnet_map_object_t &long_one = map.objects[static_cast<size_t>(map.FindObject(3, 5))];
    EXPECT_EQ(long_one.name.size(), 63u);
    EXPECT_EQ(long_one.description.size(), 127u);
    EXPECT_EQ(long_one.unit.size(), 15u);

    map.objects[static_cast<size_t>(map.FindObject(2, 2))].ticked = false;
    // On a later fill, a known pair gets its new texts and keeps its tick and settings, while a
    // pair not seen before is added unticked. This way a refresh does not select objects the user
    // never chose.
    map.FillFromDevice({"2\t2\tSetpoint\tnew text\t%", "9\t1\tOut\t\tV"});
    // The object is looked up again after the fill, because adding and renaming objects can move
    // them; an index or reference from before may point elsewhere.
    const bacnet_map_object_t &set = map.objects[static_cast<size_t>(map.FindObject(2, 2))];
    EXPECT_FALSE(set.ticked);
    EXPECT_EQ(set.name, "Setpoint");
    EXPECT_EQ(set.unit, "%");
    EXPECT_FALSE(map.objects[static_cast<size_t>(map.FindObject(9, 1))].ticked);

    // Objects loaded from the configuration get their texts and keep their settings.
    CConfigTree keys;
    bacnet_put(keys, {{"bacnet_record_count", "1"}, {"id0", "1"}, {"type0", "0"}, {"double_dec_pos0", "1"},
                      {"scale_enable0", "1"}, {"scale_a0", "3"}});
    // Loaded objects count as an earlier fill, so the new pair 5 and 3 arrives unticked although
    // this is the first call of FillFromDevice on this map.
    bacnet_map_t loaded;
    loaded.LoadObjects(keys);
    loaded.FillFromDevice({"1\t0\tTemp\tHall temperature\tC", "5\t3\tDoor\t\t"});
    ASSERT_EQ(loaded.objects.size(), 2u);
    const bacnet_map_object_t &t = loaded.objects[static_cast<size_t>(loaded.FindObject(1, 0))];
    EXPECT_EQ(t.name, "Temp");
    EXPECT_EQ(t.description, "Hall temperature");
    EXPECT_EQ(t.decimals, 1);
    EXPECT_DOUBLE_EQ(t.scale_a, 3);
    EXPECT_FALSE(loaded.objects[static_cast<size_t>(loaded.FindObject(5, 3))].ticked);
}

// A filter is compared without regard to case with an object's name, its description and the name
// of its group. A heading appears only if at least one object under it is shown.
TEST(BacnetMap, RowsPutHeadersBeforeGroupsAndOthersAndFollowTheFilter)
{
    bacnet_map_t map;
    map.groups = {{"Temperatury", 1}, {"Hala", 2}};
    map.InsertObject(bacnet_obj(1, 0, "t1", 1));
    map.InsertObject(bacnet_obj(2, 0, "t2", 1));
    map.InsertObject(bacnet_obj(3, 0, "h1", 2));
    map.InsertObject(bacnet_obj(4, 0, "door"));
    bacnet_map_object_t d = bacnet_obj(5, 3, "valve");
    d.description = "Main temp valve";
    map.InsertObject(d);
    // Flattens the rows into one text: a heading in brackets, with "-" for the heading of
    // ungrouped objects, whose group pointer is null. A row names its object by index into
    // map.objects, so rows must be built again after that list changes.
    auto shape = [&](const QString &filter) {
        std::string s;
        for (const bacnet_map_row_t &r : map.Rows(filter))
            s += r.header() ? "[" + (r.group != nullptr ? r.group->name : std::string("-")) + "]"
                            : map.objects[static_cast<size_t>(r.object)].name + " ";
        return s;
    };
    EXPECT_EQ(shape(QString()), "[Hala]h1 [Temperatury]t1 t2 [-]door valve ");
    // t1 and t2 match through their group "Temperatury" and valve through its description; h1 and
    // door match nowhere, so the heading of "Hala" disappears too.
    EXPECT_EQ(shape(QStringLiteral("TEMP")), "[Temperatury]t1 t2 [-]valve ");
    // With no group left above it, the ungrouped object stands without its own heading.
    EXPECT_EQ(shape(QStringLiteral("DOOR")), "door ");

    bacnet_map_t ungrouped;
    ungrouped.InsertObject(bacnet_obj(1, 0, "a"));
    ASSERT_EQ(ungrouped.Rows().size(), 1u); // no "Pozostałe" without groups before
}

TEST(BacnetEditor, OkChecksInTheirOrder)
{
    struct edit_case_t {
        const char *name;
        int type;
        bool scale, filter, range, read_only;
        const char *a, *b, *coef, *decimals, *from, *to;
        unsigned message;
    };
    // A message of 0 means accepted. Numbers may use a comma or a dot, and an empty B is allowed
    // while an empty A is not. A binary input needs decimals only when it is scaled. Range limits
    // are not examined for an object that is or becomes read only, so their empty fields cause no
    // refusal.
    const edit_case_t cases[] = {
        {"plain analog value", 2, false, false, false, false, "", "", "", "4", "", "", 0},
        {"scaling without A", 2, true, false, false, false, "", "1", "", "3", "", "", vqxw::IDS_BACNET_NO_SCALING},
        {"scaling with comma, B empty", 2, true, false, false, false, "1,5", "", "", "3", "", "", 0},
        {"filter empty", 0, false, true, false, true, "", "", "", "3", "", "", vqxw::IDS_BACNET_NO_FILTER},
        {"filter too small", 0, false, true, false, true, "", "", "0,0009", "3", "", "", vqxw::IDS_BACNET_FILTER_RANGE},
        {"filter 1", 0, false, true, false, true, "", "", "1", "3", "", "", vqxw::IDS_BACNET_FILTER_RANGE},
        {"filter at its edges", 0, false, true, false, true, "", "", "0.999", "3", "", "", 0},
        {"decimals 11", 1, false, false, false, true, "", "", "", "11", "", "", vqxw::IDS_BACNET_DECIMALS},
        {"decimals empty on a binary input", 3, false, false, false, true, "", "", "", "", "", "", 0},
        {"scaled binary needs decimals", 3, true, false, false, true, "1", "0", "", "", "", "", vqxw::IDS_BACNET_DECIMALS},
        {"range without limits", 2, false, false, true, false, "", "", "", "3", "", "5", vqxw::IDS_BACNET_NO_RANGE},
        {"range equal limits", 2, false, false, true, false, "", "", "", "3", "5", "5", vqxw::IDS_BACNET_BAD_RANGE},
        {"range on read only is dropped", 2, false, false, true, true, "", "", "", "3", "", "", 0},
        {"range on a binary input is dropped", 3, false, false, true, false, "", "", "", "", "", "", 0},
    };
    for (const edit_case_t &c : cases) {
        bacnet_map_object_t o = bacnet_obj(1, static_cast<uint8_t>(c.type), "x");
        // 7 is used by no case in the decimals field, so finding it afterwards proves that Apply
        // left the stored number alone.
        o.decimals = 7;
        bacnet_edit_form_t f;
        // Load has to come first: it takes the type and fills the whole form from the object, and
        // would overwrite the fields set below.
        f.Load(o);
        f.scale_enable = c.scale;
        f.filter_enable = c.filter;
        f.range_enable = c.range;
        f.read_only = c.read_only;
        f.a = QString::fromUtf8(c.a);
        f.b = QString::fromUtf8(c.b);
        f.coefficient = QString::fromUtf8(c.coef);
        f.decimals = QString::fromUtf8(c.decimals);
        f.from = QString::fromUtf8(c.from);
        f.to = QString::fromUtf8(c.to);
        // The object starts in group 0, so the group id tells whether Apply stored anything: 9
        // after acceptance, 0 after a refusal. A refusal must not leave the object half changed.
        f.group_id = 9;
        const bacnet_map_object_t before = o;
        EXPECT_EQ(f.Apply(o).message, c.message) << c.name;
        if (c.message != 0) {
            EXPECT_EQ(o.group_id, before.group_id) << c.name; // refused: the object as it was
            continue;
        }
        EXPECT_EQ(o.group_id, 9) << c.name;
        // The type overrides the form: in the last case read_only is off, but a binary input
        // cannot be written and ends up read only.
        EXPECT_EQ(o.read_only, c.read_only || !bacnet_type_writable(c.type)) << c.name;
        if (!f.DecimalsUsed()) {
            EXPECT_EQ(o.decimals, 7) << c.name;
        }
        if (o.read_only) {
            EXPECT_FALSE(o.range_enable) << c.name;
        }
    }

    bacnet_map_object_t scaled = bacnet_obj(1, 2, "x");
    bacnet_edit_form_t f;
    // This form is filled by hand without Load, so the type has to be set too. B stays empty and
    // is stored as 0.
    f.scale_enable = true;
    f.type = 2;
    f.a = QStringLiteral("1,5");
    f.decimals = QStringLiteral("2");
    ASSERT_TRUE(f.Apply(scaled).ok());
    EXPECT_DOUBLE_EQ(scaled.scale_a, 1.5);
    EXPECT_DOUBLE_EQ(scaled.scale_b, 0);

    // Opening: a binary input without scaling has no decimals and is read only.
    bacnet_map_object_t bi = bacnet_obj(1, 3, "x");
    bi.read_only = false;
    bacnet_edit_form_t g;
    g.Load(bi);
    EXPECT_TRUE(g.decimals.isEmpty());
    EXPECT_TRUE(g.read_only);
    EXPECT_FALSE(g.ReadOnlyFree());
}

TEST(BacnetEditor, CommaFormAndRangeText)
{
    // The editor's form has a decimal comma, no trailing zeros and no exponent, even for
    // 0.000000001. The range text below differs on purpose in its expected form: a dot and three
    // fixed decimals.
    const std::pair<double, const char *> cases[] = {{1, "1"}, {1.5, "1,5"}, {-0.25, "-0,25"}, {0.000000001, "0,000000001"}, {100, "100"}};
    for (const auto &[v, text] : cases)
        EXPECT_EQ(bacnet_comma(v), QString::fromUtf8(text)) << v;
    bacnet_map_object_t o;
    o.range_from = 0;
    o.range_to = 10;
    EXPECT_EQ(bacnet_range_text(o), QStringLiteral("<0.000; 10.000>"));
}

TEST(BacnetEditor, SetEditorChangesOnlyTheChosenLines)
{
    bacnet_map_object_t av = bacnet_obj(1, 2, "av");
    av.read_only = false;
    av.decimals = 1;
    bacnet_map_object_t ao = bacnet_obj(2, 1, "ao");
    bacnet_edit_set_form_t f;
    // One object of a type that cannot be written is enough to lock the read-only line for the
    // whole set. The decimals shown are those of av, the first in the list.
    f.Load({&av, &ao});
    EXPECT_FALSE(f.read_only_free); // an analog output among them
    EXPECT_TRUE(f.read_only);
    EXPECT_EQ(f.decimals, QStringLiteral("1"));
    EXPECT_EQ(f.Check().message, vqxw::IDS_BACNET_NO_OPTION);
    f.change_read_only = true;
    f.read_only = false;
    EXPECT_EQ(f.Check().message, vqxw::IDS_BACNET_NO_OPTION); // that line cannot change

    const struct {
        bool filter_on;
        const char *coef, *decimals;
        unsigned message;
    } cases[] = {{true, "", "3", vqxw::IDS_BACNET_NO_FILTER}, {true, "2", "3", vqxw::IDS_BACNET_FILTER_RANGE},
                 {true, "0,2", "-1", vqxw::IDS_BACNET_DECIMALS}, {true, "0,2", "5", 0}};
    for (const auto &c : cases) {
        f.change_filter = f.change_decimals = true;
        f.filter_enable = c.filter_on;
        f.coefficient = QString::fromUtf8(c.coef);
        f.decimals = QString::fromUtf8(c.decimals);
        EXPECT_EQ(f.Check().message, c.message) << c.coef << " " << c.decimals;
    }
    f.ApplyTo(av);
    f.ApplyTo(ao);
    EXPECT_FALSE(av.read_only); // the read-only line stays off for the whole set
    EXPECT_TRUE(ao.read_only);
    EXPECT_TRUE(av.filter_enable);
    EXPECT_DOUBLE_EQ(av.filter_value, 0.2);
    EXPECT_EQ(ao.decimals, 5);
    EXPECT_EQ(av.group_id, 0); // group line not chosen
}

TEST(BacnetLogDialog, FilterTicksShownObjectsAndOkChecksThePeriod)
{
    std::vector<bacnet_map_object_t> objects = {bacnet_obj(1, 0, "Temp hali", 0), bacnet_obj(2, 0, "Wilgotnosc", 0),
                                            bacnet_obj(3, 0, "czujnik", 1), bacnet_obj(4, 3, "drzwi", 0)};
    objects[3].description = "ATEMPorary";
    bacnet_log_form_t f;
    // A period of 0 opens the dialog with logging off; the 30 used further down opens it switched
    // on with "30" in the box.
    f.Load(objects, {{"Temperatury", 1}}, 0);
    EXPECT_FALSE(f.logging);
    // The result tells whether the filter really changed. Blanks at the ends are dropped and case
    // is ignored, so "TEMP" after "  temp " is no change.
    EXPECT_TRUE(f.SetFilter(QStringLiteral("  temp ")));
    EXPECT_FALSE(f.SetFilter(QStringLiteral("TEMP")));
    f.SetAllShown(true);
    std::vector<bool> logged;
    for (const auto &o : f.map.objects)
        logged.push_back(o.log_enable);
    // The order is that of the list passed to Load, not the map's sorted order, although "czujnik"
    // is in a group. The entries checked by index further down rely on this too.
    EXPECT_EQ(logged, (std::vector<bool>{true, false, true, true})); // by name, group, description

    const struct {
        bool logging;
        const char *period;
        bool any_logged;
        unsigned message;
        int period_out;
    } cases[] = {{false, "", false, 0, 0},        {false, "86401", true, 0, 0},
                 {true, "86400", true, 0, 86400}, {true, "86401", true, vqxw::IDS_BACNET_LOG_PERIOD, -1},
                 {true, "0", true, vqxw::IDS_BACNET_LOG_PERIOD, -1}, {true, "", true, vqxw::IDS_BACNET_LOG_PERIOD, -1},
                 {true, "60", false, vqxw::IDS_BACNET_LOG_NONE, -1}};
    // With logging off the period comes out as 0 and its text is not examined, so "86401" passes.
    // With it on, 86400 is accepted, 0 and 86401 are not, and at least one object must be logged.
    // A refusal leaves the caller's period untouched, which the starting -1 reveals.
    for (const auto &c : cases) {
        bacnet_log_form_t g;
        g.Load(objects, {}, 30);
        EXPECT_TRUE(g.logging);
        EXPECT_EQ(g.period, QStringLiteral("30"));
        g.logging = c.logging;
        g.period = QString::fromUtf8(c.period);
        g.map.objects[1].log_enable = c.any_logged;
        int period = -1;
        std::vector<bacnet_map_log_entry_t> entries;
        EXPECT_EQ(g.Result(period, entries).message, c.message) << c.period;
        EXPECT_EQ(period, c.period_out) << c.period;
        if (c.message == 0) {
            ASSERT_EQ(entries.size(), 4u);
            EXPECT_EQ(entries[1].logged, c.any_logged);
            EXPECT_EQ(entries[3].instance, 4u);
            EXPECT_EQ(entries[3].type, 3);
        }
    }
}

// The text is trimmed and a decimal comma becomes a dot, so " 2,5 " is handed on as "2.5". The
// limits belong to the range: 10 passes and 10.5 does not. With the range switched off, even 1e6
// is accepted.
TEST(BacnetSaveDialog, ValueIsCheckedAgainstTheObjectsRange)
{
    bacnet_map_object_t o;
    o.range_enable = true;
    o.range_from = 0;
    o.range_to = 10;
    const struct {
        const char *text;
        unsigned message;
        const char *value;
    } cases[] = {{"", vqxw::IDS_BACNET_NO_VALUE, ""}, {"   ", vqxw::IDS_BACNET_NO_VALUE, ""},
                 {"10.5", vqxw::IDS_BACNET_OUT_OF_RANGE, ""}, {"10,5", vqxw::IDS_BACNET_OUT_OF_RANGE, ""},
                 {"-0,1", vqxw::IDS_BACNET_OUT_OF_RANGE, ""}, {"10", 0, "10"}, {" 2,5 ", 0, "2.5"}};
    for (const auto &c : cases) {
        QString value;
        EXPECT_EQ(bacnet_check_written_value(o, QString::fromUtf8(c.text), value).message, c.message) << c.text;
        if (c.message == 0) {
            EXPECT_EQ(value, QString::fromUtf8(c.value));
        }
    }
    o.range_enable = false;
    QString value;
    EXPECT_TRUE(bacnet_check_written_value(o, QStringLiteral("1e6"), value).ok());
}

} // namespace

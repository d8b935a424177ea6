// The class registry (lookups by keyword and row, classes not in this build refused, rows added
// by tests) and the device-type table (numbers, keywords, printable names).
#include "devices/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/status.h"
#include "common/sys/error.h"

namespace {

// Acts as a device class that can do nothing but say which keywords it serves. The argument is
// cast after the code is checked, because its type depends on the code.
int registry_test_query(vqxs_device_t *, int32_t code, void *arg) {
    if (code != VQXS_QUERY_MATCH) return VQXS_E_NOT_SUPPORTED;
    // "REGTEST_A" matches by its first seven characters, although the row's keyword is plain
    // "REGTEST". ZT512 is claimed as well, to clash on purpose with row 20 of the table.
    const char *type = static_cast<vqxs_device_match_t *>(arg)->type;
    // The class serves a family of keywords.
    return std::strncmp(type, "REGTEST", 7) == 0 || std::strcmp(type, "ZT512") == 0;
}

// Has static storage because the registry is given its address, and the same address takes it out
// again.
const vqxs_device_class_t g_registry_test_row{"REGTEST", registry_test_query};

// Has to be called right after the failing call, before another error replaces the text. A null
// text is turned into an empty string, as std::string cannot be built from null.
std::string registry_last_error_text() {
    int code = 0, kind = 0, sys = 0;
    const char *text = nullptr;
    sys_error_get(&code, &kind, &sys, &text);
    return text != nullptr ? text : "";
}

// Pins sample rows to their positions. A row inserted at 21, for instance, would push ZT643v3 from
// 28 to 29 and fail here.
TEST(DeviceRegistry, RowsInSearchOrder) {
    struct row_case {
        size_t index;
        const char *keyword;
    };
    const row_case cases[] = {{0, "DOV2IDI"},    {2, "K480"},         {20, "ZT512"},
                              {28, "ZT643v3"},   {55, "MODBUS_UNIVERSAL"}, {74, "DEPOT-LOGGER"},
                              {81, "BACNET"},    {82, "CPOWER50"}};
    for (const auto &c : cases) {
        const vqxs_device_class_t *row = vqxs_device_class_at(c.index);
        // Fatal, because the next check reads through the pointer.
        ASSERT_NE(row, nullptr) << c.index;
        EXPECT_STREQ(row->keyword, c.keyword) << c.index;
    }
    EXPECT_EQ(vqxs_device_class_at(VQXS_DEVICE_CLASS_COUNT), nullptr);
    // The array holds one entry more than the count, with a null keyword, so a walk can stop on it
    // without knowing the count.
    EXPECT_EQ(vqxs_device_classes[VQXS_DEVICE_CLASS_COUNT].keyword, nullptr);
    // Keywords are unique.
    for (size_t i = 0; i < VQXS_DEVICE_CLASS_COUNT; ++i) {
        // Starts after i, so each pair is compared once and no row with itself.
        for (size_t j = i + 1; j < VQXS_DEVICE_CLASS_COUNT; ++j)
            EXPECT_STRNE(vqxs_device_classes[i].keyword, vqxs_device_classes[j].keyword);
    }
}

TEST(DeviceRegistry, LookupIsExactAndCaseSensitive) {
    // Compares addresses: the lookup hands out the table's own row, not a copy.
    EXPECT_EQ(vqxs_device_class_find("ZT527"), vqxs_device_class_at(25));
    EXPECT_EQ(vqxs_device_class_find("zt527"), nullptr);
    // A leading part of ZT527 is not enough to find it.
    EXPECT_EQ(vqxs_device_class_find("ZT52"), nullptr);
    EXPECT_EQ(vqxs_device_class_find(""), nullptr);
    EXPECT_EQ(vqxs_device_class_find(nullptr), nullptr);
}

TEST(DeviceRegistry, UnbuiltClassIsRefusedWithItsText) {
    // Any row that stands without a class yet.
    const char *unbuilt = nullptr;
    // A row without a query function marks a class that is not built; the first one found will do.
    for (size_t i = 0; i < VQXS_DEVICE_CLASS_COUNT && unbuilt == nullptr; i++)
        if (vqxs_device_class_at(i)->query == nullptr) unbuilt = vqxs_device_class_at(i)->keyword;
    if (unbuilt == nullptr) GTEST_SKIP() << "every class of the registry is built";
    // Set to a real function beforehand, so the null checked below proves that the refusal clears
    // the output.
    vqxs_device_query_t query = registry_test_query;
    EXPECT_EQ(vqxs_device_class_resolve(unbuilt, &query), VQXS_E_INVALID_DEVICE);
    EXPECT_EQ(query, nullptr);
    EXPECT_NE(registry_last_error_text().find("device class not available in this build"),
              std::string::npos)
        << registry_last_error_text();
    EXPECT_NE(registry_last_error_text().find(std::string("<") + unbuilt + ">"), std::string::npos);
}

TEST(DeviceRegistry, UnknownTypeIsAConfigurationError) {
    vqxs_device_query_t query = nullptr;
    // A keyword in no row has its own code, distinct from the one for a known class that is not
    // built. A null keyword is reported as an internal error instead.
    EXPECT_EQ(vqxs_device_class_resolve("NOSUCH", &query), VQXS_E_CONFIG_INVALID);
    EXPECT_NE(registry_last_error_text().find("unknown device type <NOSUCH>"), std::string::npos);
    EXPECT_EQ(vqxs_device_class_resolve(nullptr, &query), VQXS_E_INTERNAL);
}

TEST(DeviceRegistry, TestRowsComeAfterTheTable) {
    vqxs_device_query_t query = nullptr;
    // Fails before the row is registered, which shows that the later success comes from the test
    // row.
    EXPECT_EQ(vqxs_device_class_resolve("REGTEST_A", &query), VQXS_E_CONFIG_INVALID);
    ASSERT_EQ(vqxs_device_class_register_test(&g_registry_test_row), 0);
    // The repeat reports success but adds nothing: the single unregister below is enough to make
    // REGTEST_A unknown again.
    ASSERT_EQ(vqxs_device_class_register_test(&g_registry_test_row), 0); // once only
    EXPECT_EQ(vqxs_device_class_resolve("REGTEST_A", &query), 0);
    EXPECT_EQ(query, registry_test_query);
    // The table's own row answers first for a keyword both serve.
    EXPECT_EQ(vqxs_device_class_find("ZT512"), vqxs_device_class_at(20));
    // The registry outlives the test, so the row must be taken out or later tests would find it.
    vqxs_device_class_unregister_test(&g_registry_test_row);
    EXPECT_EQ(vqxs_device_class_find("REGTEST_A"), nullptr);

    // A row without a query function could not answer a match, and registering it is refused.
    const vqxs_device_class_t no_class{"X", nullptr};
    EXPECT_EQ(vqxs_device_class_register_test(&no_class), VQXS_E_INTERNAL);
}

TEST(DeviceRegistry, TypeNames) {
    struct name_case {
        uint32_t type;
        const char *name;
    };
    const name_case cases[] = {
        {0, "???"},          {1, "DOV2IDI"},     {3, "K480"},          {8, "ZT-414_K480"},
        {25, "ZT-691-K480"}, {55, "ZT-622"},     {56, "ZT-622S"},          {57, "ZT-624"},
        {60, "MODBUS_UNIVERSAL"}, {90, "ZT-512"}, {96, "VQA"},         {104, "ZT-643v3"},
        {111, "CARGO-LOGGER"}, {112, "ZT-952"},  {113, "CAMERA"},      {114, "HERACELL240"},
        {117, "FLOW"},        {118, "ZT-318"},    {122, "CPOWER50"},    {123, "???"},
    };
    for (const auto &c : cases) {
        char buffer[32];
        EXPECT_EQ(vqxs_device_type_name(c.type, buffer, sizeof buffer), 0) << c.type;
        EXPECT_STREQ(buffer, c.name) << c.type;
    }
}

TEST(DeviceRegistry, TypeNameBuffers) {
    char small[4];
    // The filler tells untouched bytes from written ones. With a size of 2 the call fails, clears
    // those two bytes and leaves the third as it was.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(vqxs_device_type_name(90, small, 2), VQXS_E_INTERNAL);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[1], '\0');
    EXPECT_EQ(small[2], 'x');
    // "ZT-512" does not fit into four bytes; it is cut to three characters and the terminator, and
    // that counts as success.
    EXPECT_EQ(vqxs_device_type_name(90, small, 4), 0);
    EXPECT_STREQ(small, "ZT-");
    EXPECT_EQ(vqxs_device_type_name(90, nullptr, 8), VQXS_E_INTERNAL);
}

TEST(DeviceRegistry, TypeKeywordsBothWays) {
    uint32_t assigned = 0;
    // Runs from 0 to one past the maximum, so the numbers just outside the range are tried too.
    for (uint32_t type = 0; type <= VQXS_DEVICE_TYPE_MAX + 1; ++type) {
        const char *keyword = vqxs_device_type_keyword(type);
        if (keyword == nullptr) continue;
        ++assigned;
        EXPECT_EQ(vqxs_device_type_by_keyword(keyword), type) << keyword;
    }
    EXPECT_EQ(assigned, 122u); // every one of the 122 numbers
    EXPECT_EQ(vqxs_device_type_by_keyword("ZT527"), 97u);
    EXPECT_EQ(vqxs_device_type_by_keyword("BACNET"), 120u);
    // The client's model table names these; events and records need the numbers too.
    EXPECT_EQ(vqxs_device_type_by_keyword("ZT952"), 112u);
    EXPECT_EQ(vqxs_device_type_by_keyword("CAMERA"), 113u);
    EXPECT_EQ(vqxs_device_type_by_keyword("FLOW"), 117u);
    // 0 is the answer for an unknown keyword, which is why it cannot serve as a type number.
    EXPECT_EQ(vqxs_device_type_by_keyword("nope"), 0u);
}

TEST(DeviceRegistry, TypeLookupsReadTheTypeTable) {
    size_t rows = 0;
    for (uint32_t type = 0; type <= VQXS_DEVICE_TYPE_MAX + 1; ++type) {
        const vqx_device_type_row_t *row = nullptr;
        for (const vqx_device_type_row_t &r : vqx_device_types)
            if (r.number == type) row = &r;
        // EXPECT_STREQ takes two null pointers as equal and null against a string as different, so
        // unassigned numbers are checked by the same line.
        EXPECT_STREQ(vqxs_device_type_keyword(type), row != nullptr ? row->keyword : nullptr)
            << type;
        if (row == nullptr) continue;
        ++rows;
        EXPECT_EQ(vqxs_device_type_by_keyword(row->keyword), type) << row->keyword;
    }
    // Fails if two rows share a number or a row lies outside the range walked, since either would
    // leave fewer numbers found than the table has rows.
    EXPECT_EQ(rows, vqx_device_type_count);
    // Ties the maximum to the last row, so a new highest type has to go at the end.
    EXPECT_EQ(VQXS_DEVICE_TYPE_MAX, vqx_device_types[vqx_device_type_count - 1].number);
}

} // namespace

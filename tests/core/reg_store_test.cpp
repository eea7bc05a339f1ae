#include "core/reg_store.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

using RegStore = RegistryTest;

TEST_F(RegStore, ValuesReadAsTextAndAsFloat)
{
    write_store(
        "Three\tdword\t0x00000003\n"
        "AllOnes\tdword\t0xFFFFFFFF\n"
        "Half\tsz\t0.5\n"
        "Word\tsz\tabc\n"
        "NotANumber\tsz\tnan\n"
        "Huge\tsz\t1e300\n"
        "Padded\tsz\t  -2.25xyz\n");
    struct Case {
        const char* name;
        const char* text;
        float number;
    };
    const Case cases[] = {
        {"Three", "3", 3.0f},
        {"AllOnes", "-1", 4294967296.0f},  // "%d" of the word; its unsigned value as a float
        {"Half", "0.5", 0.5f},
        {"Word", "abc", 0.0f},  // the value exists, so not the default
        {"Huge", "1e300", HUGE_VALF},
        {"Padded", "  -2.25xyz", -2.25f},
        {"Missing", "default", 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(reg_get_string(c.name, "default"), c.text);
        EXPECT_EQ(reg_get_float(c.name, 7.5f), c.number);
    }
    EXPECT_TRUE(std::isnan(reg_get_float("NotANumber", 1.0f)));
    EXPECT_STREQ(reg_get_string("three", nullptr), "3") << "names match ignoring case";
}

TEST_F(RegStore, WritesTextFloatsAndWords)
{
    EXPECT_TRUE(reg_set_float("Gamma", 1.0f));
    EXPECT_TRUE(reg_set_dword("Quality", 2));
    EXPECT_TRUE(reg_set_string("HDPath", "/data/game/"));
    EXPECT_STREQ(reg_get_string("Gamma", nullptr), "1.000000");
    EXPECT_STREQ(reg_get_string("Quality", nullptr), "2");
    EXPECT_STREQ(reg_get_string("HDPath", nullptr), "/data/game/");
    EXPECT_EQ(store_text(),
              "OSTREVANE-REGISTRY 1\n"
              "[Software\\Marbeck Interactive\\Ostrevane\\1.0]\n"
              "Gamma\tsz\t1.000000\n"
              "Quality\tdword\t0x00000002\n"
              "HDPath\tsz\t/data/game/\n");
}

TEST_F(RegStore, NumberTextIgnoresTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_TRUE(reg_set_float("Contrast", 0.5f));
    write_store("Half\tsz\t0.5\n");
    EXPECT_EQ(reg_get_float("Half", 0.0f), 0.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(RegStore, OverlongOrUnterminatedTextIsAFailedRead)
{
    // 2047 characters and the terminator fill the whole buffer: a failed
    // read. One fewer fits.
    std::string longest(kRegMaxData - 2, 'x');
    write_store("Long\tsz\t" + longest + "x\nFits\tsz\t" + longest + "\n");
    EXPECT_STREQ(reg_get_string("Long", "default"), "default");
    EXPECT_EQ(reg_get_float("Long", 2.0f), 2.0f);
    EXPECT_EQ(reg_get_string("Fits", nullptr), longest);

    // Text handed over without its terminator reads back terminated.
    PlatRegKey key = reg_open_key_path(REG_ROOT_MACHINE, kRegProductKey, PLAT_REG_SET);
    ASSERT_NE(key, 0u);
    EXPECT_TRUE(plat_reg_set(key, "Bare", PLAT_REG_SZ, reinterpret_cast<const u8*>("1.5junk"), 3));
    plat_reg_close(key);
    EXPECT_STREQ(reg_get_string("Bare", nullptr), "1.5");
    EXPECT_EQ(reg_get_float("Bare", 0.0f), 1.5f);
}

TEST_F(RegStore, KeyPathsAreOpenedComponentByComponent)
{
    EXPECT_TRUE(reg_write_dword(REG_ROOT_MACHINE, "Software\\Other\\\\Key", "Value", 5));
    float v = 0;
    EXPECT_TRUE(reg_read_float(&v, REG_ROOT_MACHINE, "software\\OTHER\\key", "value"));
    EXPECT_EQ(v, 5.0f);
    EXPECT_FALSE(reg_read_float(&v, REG_ROOT_MACHINE, kRegProductKey, "Value")) << "another key's value";
    EXPECT_EQ(reg_open_key_path(REG_ROOT_MACHINE, "", PLAT_REG_QUERY), 0u);
    EXPECT_NE(store_text().find("[Software\\Other\\Key]\nValue\tdword\t0x00000005\n"), std::string::npos);
}

TEST(RegGuid, UpperCaseGroupedText)
{
    const Guid g = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    EXPECT_STREQ(reg_guid_text(&g), "{6F1D2B61-D5A0-11CF-BFC7-444553540000}");
    const Guid small = {0xA, 0xB, 0xC, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_STREQ(reg_guid_text(&small), "{0000000A-000B-000C-0102-030405060708}");
    EXPECT_STREQ(reg_guid_text(nullptr), "{00000000-0000-0000-0000-000000000000}");
}

}  // namespace

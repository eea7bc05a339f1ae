#include "platform/plat_registry.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using Store = RegistryTest;

PlatRegKey open_app_key(u32 access)
{
    PlatRegKey a = plat_reg_create(PLAT_REG_ROOT, "Software", access);
    PlatRegKey b = plat_reg_create(a, "App", access);
    plat_reg_close(a);
    return b;
}

std::string query_text(PlatRegKey key, const char* name)
{
    u8 buf[256];
    u32 type = 0;
    u32 size = sizeof buf;
    if (plat_reg_query(key, name, &type, buf, &size) != PLAT_REG_OK || type != PLAT_REG_SZ)
        return "<none>";
    return std::string(reinterpret_cast<char*>(buf), size - 1);
}

bool set_text(PlatRegKey key, const char* name, const std::string& text)
{
    return plat_reg_set(key, name, PLAT_REG_SZ, reinterpret_cast<const u8*>(text.c_str()),
                        static_cast<u32>(text.size() + 1));
}

TEST_F(Store, UnparseableLinesSurviveARewriteInPlace)
{
    const std::string before =
        "OSTREVANE-REGISTRY 1\n"
        "# a note someone left\n"
        "[Software\\App]\n"
        "Name\tsz\told\n"
        "Broken\tdword\t12\n"
        "Bad\\qescape\tsz\tx\n"
        "Name\tsz\tduplicate\n"
        "[Software\\Next]\n"
        "Other\tdword\t0x00000001\n";
    dir.write("registry.txt", before);
    PlatRegKey key = open_app_key(PLAT_REG_QUERY | PLAT_REG_SET);
    EXPECT_EQ(query_text(key, "Name"), "old");
    EXPECT_EQ(query_text(key, "Broken"), "<none>");
    EXPECT_TRUE(set_text(key, "name", "new"));
    EXPECT_TRUE(set_text(key, "Added", "tab\there\\ and\nnewline"));
    plat_reg_close(key);
    EXPECT_EQ(store_text(),
              "OSTREVANE-REGISTRY 1\n"
              "# a note someone left\n"
              "[Software\\App]\n"
              "Name\tsz\tnew\n"
              "Broken\tdword\t12\n"
              "Bad\\qescape\tsz\tx\n"
              "Name\tsz\tduplicate\n"
              "Added\tsz\ttab\\there\\\\ and\\nnewline\n"
              "[Software\\Next]\n"
              "Other\tdword\t0x00000001\n");
    key = open_app_key(PLAT_REG_QUERY);
    EXPECT_EQ(query_text(key, "ADDED"), "tab\there\\ and\nnewline");
    plat_reg_close(key);
}

TEST_F(Store, ReadingNeverWrites)
{
    std::string nested = dir.file("sub/dir/registry.txt");
    setenv("OSTREVANE_REGISTRY", nested.c_str(), 1);
    PlatRegKey key = open_app_key(PLAT_REG_QUERY);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(query_text(key, "Missing"), "<none>");
    EXPECT_EQ(plat_reg_open(PLAT_REG_ROOT, "Software", PLAT_REG_QUERY), 0u) << "no such key yet";
    plat_reg_close(key);
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub")));

    key = open_app_key(PLAT_REG_SET);
    EXPECT_TRUE(set_text(key, "Made", "yes")) << "a write makes the folders";
    plat_reg_close(key);
    EXPECT_TRUE(std::filesystem::exists(nested));
    PlatRegKey soft = plat_reg_open(PLAT_REG_ROOT, "software", PLAT_REG_QUERY);
    EXPECT_NE(soft, 0u) << "a key above one with values exists";
    plat_reg_close(soft);
}

TEST_F(Store, AccessSizeAndTypeRules)
{
    PlatRegKey reader = open_app_key(PLAT_REG_QUERY);
    EXPECT_FALSE(set_text(reader, "X", "1")) << "opened for reading only";
    plat_reg_close(reader);
    EXPECT_FALSE(set_text(PLAT_REG_ROOT, "X", "1")) << "values live in keys";
    EXPECT_EQ(plat_reg_create(PLAT_REG_ROOT, "a\\b", PLAT_REG_SET), 0u) << "one component at a time";
    EXPECT_EQ(plat_reg_create(PLAT_REG_ROOT, "", PLAT_REG_SET), 0u);

    PlatRegKey key = open_app_key(PLAT_REG_QUERY | PLAT_REG_SET);
    ASSERT_TRUE(set_text(key, "Text", "hello"));
    const u8 word[4] = {0x78, 0x56, 0x34, 0x12};
    ASSERT_TRUE(plat_reg_set(key, "Word", PLAT_REG_DWORD, word, 4));
    EXPECT_FALSE(plat_reg_set(key, "Word", PLAT_REG_DWORD, word, 3));

    u8 buf[8];
    u32 type = 0;
    u32 size = 3;
    EXPECT_EQ(plat_reg_query(key, "text", &type, buf, &size), PLAT_REG_MORE_DATA);
    EXPECT_EQ(size, 6u) << "the size a buffer needs, terminator counted";
    size = sizeof buf;
    EXPECT_EQ(plat_reg_query(key, "word", &type, buf, &size), PLAT_REG_OK);
    EXPECT_EQ(type, PLAT_REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(buf, word, 4), 0);
    plat_reg_close(key);
    EXPECT_NE(store_text().find("Word\tdword\t0x12345678\n"), std::string::npos);
    EXPECT_EQ(plat_reg_query(key, "word", &type, buf, &size), PLAT_REG_FAILED) << "a closed key";
}

TEST_F(Store, AnotherVersionIsLeftAlone)
{
    const std::string future = "OSTREVANE-REGISTRY 2\n[Software\\App]\nName\tsz\tx\n";
    dir.write("registry.txt", future);
    PlatRegKey key = open_app_key(PLAT_REG_QUERY | PLAT_REG_SET);
    EXPECT_EQ(query_text(key, "Name"), "<none>");
    EXPECT_FALSE(set_text(key, "Name", "y"));
    plat_reg_close(key);
    EXPECT_EQ(store_text(), future);
}

TEST(StorePath, VariableThenConfigFolderThenHome)
{
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/tmp/r.txt", "/cfg", "/home/u", "/tmp/r.txt"},
        {nullptr, "/cfg", "/home/u", "/cfg/ostrevane/registry.txt"},
        {"", "relative", "/home/u", "/home/u/.config/ostrevane/registry.txt"},
        {nullptr, nullptr, nullptr, ""},
    };
    const char* home = std::getenv("HOME");
    std::string saved_home = home ? home : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto put = [](const char* var, const char* v) { v ? setenv(var, v, 1) : unsetenv(var); };
        put("OSTREVANE_REGISTRY", c.registry);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_STREQ(plat_reg_store_path(), c.path);
    }
    unsetenv("OSTREVANE_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace

// Fuzz target: the settings-store file. The input is the store file; the
// target reads values from it, writes one, and checks that a store of this
// version takes the write and that the value reads back, from memory and
// from the file parsed afresh.
#include "platform/plat_registry.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fuzz/fuzz_replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

static std::string store_path(const char* name)
{
    static const TempDir dir;
    if (dir.path.empty())
        std::abort();
    return dir.file(name);
}

// A store of this version: a version line after an optional byte-order
// mark, or nothing but white space.
static bool this_version(std::string text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    std::string first = text.substr(0, text.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    return first == "OSTREVANE-REGISTRY 1";
}

static bool reads_back(PlatRegKey key)
{
    u8 buf[64];
    u32 type;
    u32 n = sizeof buf;
    return plat_reg_query(key, "NAME", &type, buf, &n) == PLAT_REG_OK && n == 8 && std::memcmp(buf, "v\tal\\ue", 8) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = store_path("registry.txt");
    setenv("OSTREVANE_REGISTRY", path.c_str(), 1);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    PlatRegKey a = plat_reg_create(PLAT_REG_ROOT, "Software", PLAT_REG_QUERY | PLAT_REG_SET);
    PlatRegKey key = plat_reg_create(a, "App", PLAT_REG_QUERY | PLAT_REG_SET);
    plat_reg_close(a);
    u8 buf[64];
    u32 type;
    for (const char* name : {"Name", "name", "Word", "", "Software"}) {
        u32 n = sizeof buf;
        plat_reg_query(key, name, &type, buf, &n);
    }
    bool usable = this_version(std::string(reinterpret_cast<const char*>(data), size));
    if (plat_reg_set(key, "Name", PLAT_REG_SZ, reinterpret_cast<const u8*>("v\tal\\ue"), 8)) {
        if (!usable || !reads_back(key))
            std::abort();
        std::string copy = store_path("copy.txt");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        setenv("OSTREVANE_REGISTRY", copy.c_str(), 1);
        if (!reads_back(key))
            std::abort();
    } else if (usable) {
        std::abort();
    }
    plat_reg_close(key);
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    const char* seeds[] = {
        "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\told\nWord\tdword\t0x00000010\n",
        "OSTREVANE-REGISTRY 1\n# note\n[Software\\App]\nBad\\q\tsz\tx\nname\tsz\ta\\tb\\\\c\\n\n[Other]\nX\tdword\t1\n",
        "OSTREVANE-REGISTRY 2\n[Software\\App]\nName\tsz\tx\n",
        "\xEF\xBB\xBFOSTREVANE-REGISTRY 1\r\n[Software\\App]\r\nName\tsz\tcr\\r\r\n[a\tsz\tb]\r\n",
        "",
    };
    for (const char* s : seeds)
        add(reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

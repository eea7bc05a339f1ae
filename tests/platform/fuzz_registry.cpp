// Fuzz target: the settings-store file. The input is the store file; the
// target reads values from it, writes one, and checks that the value reads
// back and that the file still starts with its version line.
#include "platform/plat_registry.h"
#include "tests/fuzz/fuzz_replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

static std::string store_path()
{
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/ostrevane-fuzz-XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        path = std::string(dir) + "/registry.txt";
        setenv("OSTREVANE_REGISTRY", path.c_str(), 1);
        std::atexit([] {
            std::string p = store_path();
            unlink(p.c_str());
            rmdir(p.substr(0, p.rfind('/')).c_str());
        });
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = store_path();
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
    bool usable = size == 0 || (size >= 20 && std::memcmp(data, "OSTREVANE-REGISTRY 1", 20) == 0 &&
                                (size == 20 || data[20] == '\n'));
    if (plat_reg_set(key, "Name", PLAT_REG_SZ, reinterpret_cast<const u8*>("v\tal\\ue"), 8)) {
        u32 n = sizeof buf;
        if (!usable || plat_reg_query(key, "NAME", &type, buf, &n) != PLAT_REG_OK || n != 8 ||
            std::memcmp(buf, "v\tal\\ue", 8) != 0)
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
        "",
    };
    for (const char* s : seeds)
        add(reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

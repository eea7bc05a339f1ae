// ostrevane-reg: reads and writes values of the engine's settings store, to
// set up a run by hand or from a test.
//
//   ostrevane-reg path                 the store file in use
//   ostrevane-reg get NAME             the value as text (a word as a number)
//   ostrevane-reg set NAME TEXT        stores text
//   ostrevane-reg set-dword NAME WORD  stores a 32-bit word (decimal or 0x hex)
//
// Values live under the engine's key; names ignore case.
#include "core/reg_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static int usage()
{
    std::fputs("usage: ostrevane-reg path | get NAME | set NAME TEXT | set-dword NAME WORD\n", stderr);
    return 2;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "path") == 0) {
        std::printf("%s\n", plat_reg_store_path());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
        const char* v = reg_get_string(argv[2], nullptr);
        if (!v) {
            std::fprintf(stderr, "ostrevane-reg: no value \"%s\"\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", v);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "set") == 0)
        return reg_set_string(argv[2], argv[3]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "set-dword") == 0) {
        char* end;
        errno = 0;
        unsigned long long w = std::strtoull(argv[3], &end, 0);
        if (errno || *end || end == argv[3] || argv[3][0] == '-' || w > 0xFFFFFFFFull) {
            std::fprintf(stderr, "ostrevane-reg: \"%s\" is not a 32-bit word\n", argv[3]);
            return 2;
        }
        return reg_set_dword(argv[2], static_cast<u32>(w)) ? 0 : 1;
    }
    return usage();
}

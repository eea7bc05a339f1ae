// ostrevane-reg: reads and writes values of the engine's settings store, to
// set up a run by hand or from a test. The usage text below lists the
// commands and the exit statuses; docs/architecture.md repeats them.
#include "core/reg_store.h"
#include "platform/plat_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Exit statuses, one per kind of failure.
enum ToolStatus : int {
    TOOL_OK = 0,
    TOOL_NO_VALUE = 1,      // get: the store holds no such value
    TOOL_USAGE = 2,         // unknown command or wrong arguments
    TOOL_BAD_VALUE = 3,     // set: the value cannot be stored
    TOOL_VALUE_TOO_LONG = 4,  // get: the stored value is too long to read
    TOOL_UNREADABLE = 5,    // the store cannot be read
    TOOL_UNWRITABLE = 6,    // the store cannot be written
    TOOL_NO_STORE = 7,      // no store path
};

const char kUsage[] =
    "usage: ostrevane-reg COMMAND\n"
    "  path                 prints the store file in use\n"
    "  get NAME             prints the value as text (a word as a number)\n"
    "  set NAME TEXT        stores text (at most 2046 bytes)\n"
    "  set-dword NAME WORD  stores a 32-bit word (decimal or 0x hex)\n"
    "Values live under the engine's key; names ignore case. The store is\n"
    "$OSTREVANE_REGISTRY, else $XDG_CONFIG_HOME/ostrevane/registry.txt, else\n"
    "~/.config/ostrevane/registry.txt.\n"
    "exit status:\n"
    "  0  done\n"
    "  1  get: no such value\n"
    "  2  unknown command or wrong arguments\n"
    "  3  set: the value cannot be stored (not a 32-bit word, or text too long)\n"
    "  4  get: the stored value is too long to read (2048 bytes or more)\n"
    "  5  the store cannot be read (not a regular file, larger than 1 MB, no\n"
    "     permission, written by another version)\n"
    "  6  the store cannot be written (its folder cannot be made or written,\n"
    "     the disk is full, it would grow larger than 1 MB, another writer\n"
    "     held its lock for too long)\n"
    "  7  no store path: none of OSTREVANE_REGISTRY, XDG_CONFIG_HOME and HOME\n"
    "     gives one\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return TOOL_USAGE;
}

// Reports why the last read or write of `name` failed.
int failed(const char* name)
{
    switch (reg_fault()) {
    case REG_FAULT_NOT_FOUND:
        std::fprintf(stderr, "ostrevane-reg: no value \"%s\"\n", name);
        return TOOL_NO_VALUE;
    case REG_FAULT_TOO_LONG:
        std::fprintf(stderr, "ostrevane-reg: value \"%s\" is too long (2048 bytes or more)\n", name);
        return TOOL_VALUE_TOO_LONG;
    case REG_FAULT_NO_STORE:
        std::fprintf(stderr, "ostrevane-reg: %s\n", reg_fault_text());
        return TOOL_NO_STORE;
    case REG_FAULT_UNREADABLE:
        std::fprintf(stderr, "ostrevane-reg: %s\n", reg_fault_text());
        return TOOL_UNREADABLE;
    case REG_FAULT_UNWRITABLE:
        std::fprintf(stderr, "ostrevane-reg: %s\n", reg_fault_text());
        return TOOL_UNWRITABLE;
    default:
        std::fprintf(stderr, "ostrevane-reg: value \"%s\" cannot be stored\n", name);
        return TOOL_BAD_VALUE;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    plat_ignore_file_size_signal();
    reg_set_warnings(false);
    if (argc == 2 && std::strcmp(argv[1], "path") == 0) {
        const char* path = plat_reg_store_path();
        if (!*path) {
            std::fputs("ostrevane-reg: no store path: none of OSTREVANE_REGISTRY, XDG_CONFIG_HOME and HOME gives one\n",
                       stderr);
            return TOOL_NO_STORE;
        }
        std::printf("%s\n", path);
        return TOOL_OK;
    }
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
        static char value[kRegMaxData];
        if (!reg_read_string(value, REG_ROOT_MACHINE, kRegProductKey, argv[2]))
            return failed(argv[2]);
        std::printf("%s\n", value);
        return TOOL_OK;
    }
    if (argc == 4 && std::strcmp(argv[1], "set") == 0) {
        if (std::strlen(argv[3]) + 1 >= kRegMaxData) {
            std::fprintf(stderr, "ostrevane-reg: text of %zu bytes is too long to read back (at most %u)\n",
                         std::strlen(argv[3]), kRegMaxData - 2);
            return TOOL_BAD_VALUE;
        }
        return reg_set_string(argv[2], argv[3]) ? TOOL_OK : failed(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "set-dword") == 0) {
        char* end;
        errno = 0;
        unsigned long long w = std::strtoull(argv[3], &end, 0);
        if (errno || *end || end == argv[3] || argv[3][0] == '-' || w > 0xFFFFFFFFull) {
            std::fprintf(stderr, "ostrevane-reg: \"%s\" is not a 32-bit word\n", argv[3]);
            return TOOL_BAD_VALUE;
        }
        return reg_set_dword(argv[2], static_cast<u32>(w)) ? TOOL_OK : failed(argv[2]);
    }
    return usage();
}

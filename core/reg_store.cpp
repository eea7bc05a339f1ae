#include "core/reg_store.h"

#include "core/debug.h"
#include "core/le_bytes.h"

#include <cfloat>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <locale.h>

static char sRegString[kRegMaxData];
static char sRegFloatText[64];
static char sRegGuidText[40];
static RegFault sRegFault;
static std::string sRegFaultText;
static bool sRegWarnings = true;
static std::vector<std::string> sRegWarned;  // causes warned about
// The store keeps its fault line short enough that the reason at its end
// always shows.
static constexpr char kRegWarningLead[] = "warning: ";
static_assert(sizeof kRegWarningLead - 1 + kPlatRegFaultTextMax <= kDebugWarningMax);

static bool reg_fail(RegFault fault)
{
    sRegFault = fault;
    sRegFaultText.clear();
    return false;
}

// After a failed store call: the store's fault, or `other` when the store
// itself is fine. A fault of the store is warned about once per cause, not
// once per call: start-up reads and writes dozens of values.
static bool reg_fail_store(RegFault other)
{
    const char* text;
    switch (plat_reg_fault(&text)) {
    case PLAT_REG_FAULT_NO_PATH:
        sRegFault = REG_FAULT_NO_STORE;
        break;
    case PLAT_REG_FAULT_READ:
        sRegFault = REG_FAULT_UNREADABLE;
        break;
    case PLAT_REG_FAULT_WRITE:
        sRegFault = REG_FAULT_UNWRITABLE;
        break;
    default:
        return reg_fail(other);
    }
    sRegFaultText = text;
    if (sRegWarnings) {
        for (const std::string& seen : sRegWarned)
            if (seen == sRegFaultText)
                return false;
        sRegWarned.push_back(sRegFaultText);
        debug_warning("%s%s", kRegWarningLead, text);
    }
    return false;
}

// Number text is always in the C locale, whatever locale the process runs
// in, so that a stored "0.5" means the same everywhere.
static locale_t reg_c_locale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

static double reg_atof(const char* text)
{
    locale_t old = uselocale(reg_c_locale());
    double v = std::atof(text);
    uselocale(old);
    return v;
}

// A double beyond the float range becomes an infinity, as the hardware
// conversion would give; a plain conversion of it is undefined.
static float reg_to_float(double v)
{
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

PlatRegKey reg_open_key_path(PlatRegKey root, const char* path, u32 access)
{
    std::string copy = path ? path : "";
    PlatRegKey key = 0;
    PlatRegKey parent = root;
    size_t at = 0;
    while (at <= copy.size()) {
        size_t end = copy.find('\\', at);
        if (end == std::string::npos)
            end = copy.size();
        std::string part = copy.substr(at, end - at);
        at = end + 1;
        if (part.empty())
            continue;  // empty components are skipped, as a tokenizer would
        key = plat_reg_open(parent, part.c_str(), access);
        if (!key)
            key = plat_reg_create(parent, part.c_str(), access);
        if (parent != root)
            plat_reg_close(parent);
        if (!key)
            return 0;
        parent = key;
    }
    return key;
}

static u32 reg_dword_of(const u8* b)
{
    return le_u32(b);
}

// Reads a value: a word into `word`, anything else as text into `text`
// (kRegMaxData bytes), ended at its terminator or at the value's size,
// whichever comes first. False when it is missing or fills kRegMaxData
// bytes or more.
static bool reg_query(PlatRegKey root, const char* path, const char* name, u32* type, u32* word, char* text)
{
    PlatRegKey key = reg_open_key_path(root, path, PLAT_REG_QUERY);
    if (!key)
        return reg_fail(REG_FAULT_INVALID);
    u8 buf[kRegMaxData];
    u32 size = kRegMaxData;
    PlatRegStatus status = plat_reg_query(key, name, type, buf, &size);
    plat_reg_close(key);
    if (status == PLAT_REG_FAILED)
        return reg_fail_store(REG_FAULT_INVALID);
    if (status == PLAT_REG_NOT_FOUND)
        return reg_fail(REG_FAULT_NOT_FOUND);
    if (status == PLAT_REG_MORE_DATA || size >= kRegMaxData)
        return reg_fail(REG_FAULT_TOO_LONG);
    reg_fail(REG_FAULT_NONE);
    if (*type == PLAT_REG_DWORD) {
        if (size != 4)
            return reg_fail(REG_FAULT_INVALID);
        *word = reg_dword_of(buf);
        return true;
    }
    size_t n = strnlen(reinterpret_cast<const char*>(buf), size);
    std::memcpy(text, buf, n);
    text[n] = '\0';
    return true;
}

bool reg_read_string(char* out, PlatRegKey root, const char* path, const char* name)
{
    u32 type;
    u32 word = 0;
    if (!reg_query(root, path, name, &type, &word, out))
        return false;
    if (type == PLAT_REG_DWORD)
        std::snprintf(out, kRegMaxData, "%d", static_cast<i32>(word));
    return true;
}

bool reg_read_float(float* out, PlatRegKey root, const char* path, const char* name)
{
    char text[kRegMaxData];
    u32 type;
    u32 word = 0;
    if (!reg_query(root, path, name, &type, &word, text))
        return false;
    *out = type == PLAT_REG_DWORD ? static_cast<float>(word) : reg_to_float(reg_atof(text));
    return true;
}

static bool reg_written(bool ok)
{
    if (!ok)
        return reg_fail_store(REG_FAULT_INVALID);
    reg_fail(REG_FAULT_NONE);
    return true;
}

bool reg_write_string(PlatRegKey root, const char* path, const char* name, const char* text)
{
    // What could not be read back is not written.
    size_t size = std::strlen(text) + 1;
    if (size >= kRegMaxData)
        return reg_fail(REG_FAULT_TOO_LONG);
    PlatRegKey key = reg_open_key_path(root, path, PLAT_REG_SET);
    if (!key)
        return reg_fail(REG_FAULT_INVALID);
    bool ok = plat_reg_set(key, name, PLAT_REG_SZ, reinterpret_cast<const u8*>(text), static_cast<u32>(size));
    plat_reg_close(key);
    return reg_written(ok);
}

bool reg_write_dword(PlatRegKey root, const char* path, const char* name, u32 value)
{
    PlatRegKey key = reg_open_key_path(root, path, PLAT_REG_SET);
    if (!key)
        return reg_fail(REG_FAULT_INVALID);
    const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
                         static_cast<u8>(value >> 24)};
    bool ok = plat_reg_set(key, name, PLAT_REG_DWORD, bytes, 4);
    plat_reg_close(key);
    return reg_written(ok);
}

const char* reg_get_string(const char* name, const char* def)
{
    return reg_read_string(sRegString, REG_ROOT_MACHINE, kRegProductKey, name) ? sRegString : def;
}

float reg_get_float(const char* name, float def)
{
    float v;
    return reg_read_float(&v, REG_ROOT_MACHINE, kRegProductKey, name) ? v : def;
}

bool reg_set_string(const char* name, const char* text)
{
    return reg_write_string(REG_ROOT_MACHINE, kRegProductKey, name, text);
}

bool reg_set_float(const char* name, float value)
{
    locale_t old = uselocale(reg_c_locale());
    std::snprintf(sRegFloatText, sizeof sRegFloatText, "%f", static_cast<double>(value));
    uselocale(old);
    return reg_set_string(name, sRegFloatText);
}

bool reg_set_dword(const char* name, u32 value)
{
    return reg_write_dword(REG_ROOT_MACHINE, kRegProductKey, name, value);
}

const char* reg_guid_text(const Guid* g)
{
    if (!g)
        return "{00000000-0000-0000-0000-000000000000}";
    std::snprintf(sRegGuidText, sizeof sRegGuidText, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g->data1,
                  g->data2, g->data3, g->data4[0], g->data4[1], g->data4[2], g->data4[3], g->data4[4], g->data4[5],
                  g->data4[6], g->data4[7]);
    return sRegGuidText;
}

RegFault reg_fault()
{
    return sRegFault;
}

const char* reg_fault_text()
{
    return sRegFaultText.c_str();
}

void reg_set_warnings(bool on)
{
    sRegWarnings = on;
    sRegWarned.clear();
}

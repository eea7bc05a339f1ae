#include "platform/plat_registry.h"

#include "platform/plat_files.h"
#include "platform/plat_registry_file.h"
#include "platform/plat_registry_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxKeyName = 255;
constexpr int kMaxOpenKeys = 32;

struct OpenKey {
    bool used;
    u32 access;
    std::string path;  // components joined by "\"; empty for the root
};

OpenKey sKeys[kMaxOpenKeys];

// The store as last read or written, and what it was read from.
struct StoreCache {
    bool loaded;
    std::string path;
    PlatRegStamp stamp;
    bool settled;      // the stamp will show a later change
    std::string text;  // the bytes it holds, to compare while not settled
    PlatRegStore store;
};

StoreCache sCache;
PlatRegFault sFault;
std::string sFaultText;

bool fail(PlatRegFault fault, const std::string& text)
{
    sFault = fault;
    sFaultText = text;
    return false;
}

// "settings store " + `path` + `words`, then the file layer's "<path>:
// <reason>" when given (that reason never holds ": "). Past
// kPlatRegFaultTextMax the two paths share what room the words leave, so the
// reason always ends the line whole.
bool fail_store(PlatRegFault fault, const std::string& path, const std::string& words, const std::string& why = {})
{
    const std::string lead = "settings store ";
    size_t split = why.rfind(": ");
    std::string other = split == std::string::npos ? std::string() : why.substr(0, split);
    std::string reason = split == std::string::npos ? why : why.substr(split);
    size_t fixed = lead.size() + words.size() + reason.size();
    size_t room = kPlatRegFaultTextMax > fixed ? kPlatRegFaultTextMax - fixed : 0;
    // Half the room each; what the shorter one leaves goes to the other.
    size_t path_room = room - std::min(other.size(), room / 2);
    size_t other_room = room - std::min(path.size(), path_room);
    return fail(fault, lead + plat_path_for_message(path, path_room) + words +
                           plat_path_for_message(other, other_room) + reason);
}

OpenKey* key_of(PlatRegKey key)
{
    if (key == PLAT_REG_ROOT) {
        static OpenKey root = {true, PLAT_REG_QUERY | PLAT_REG_SET, {}};
        return &root;
    }
    if (key < 2 || key >= 2 + kMaxOpenKeys || !sKeys[key - 2].used)
        return nullptr;
    return &sKeys[key - 2];
}

// The store as the file holds it now; null (the fault set) when there is no
// path or the file cannot be read. An absent file is an empty store.
PlatRegStore* current_store()
{
    std::string path = plat_reg_store_path();
    if (path.empty()) {
        fail(PLAT_REG_FAULT_NO_PATH,
             "no settings store: none of OSTREVANE_REGISTRY, XDG_CONFIG_HOME and HOME gives its path");
        return nullptr;
    }
    PlatRegStamp stamp;
    std::string why;
    if (!plat_reg_file_stamp(path, &stamp, &why)) {
        fail_store(PLAT_REG_FAULT_READ, {}, {}, why);
        return nullptr;
    }
    if (sCache.loaded && sCache.settled && sCache.path == path && plat_reg_same_stamp(stamp, sCache.stamp))
        return &sCache.store;
    std::string text;
    bool settled;
    if (!plat_reg_file_read(path, &text, &stamp, &settled, &why)) {
        sCache = {};
        fail_store(PLAT_REG_FAULT_READ, {}, {}, why);
        return nullptr;
    }
    if (!sCache.loaded || sCache.path != path || text != sCache.text) {
        sCache.store = plat_reg_parse(text);
        sCache.text = std::move(text);
    }
    sCache.loaded = true;
    sCache.path = path;
    sCache.stamp = stamp;
    sCache.settled = settled;
    return &sCache.store;
}

bool refuse_other_version(const PlatRegStore& st)
{
    std::string first = st.first.substr(0, 40);
    for (char& c : first)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return fail_store(PLAT_REG_FAULT_READ, sCache.path, ": written by another version (\"" + first + "\"), left alone");
}

// Writes the cached store out; on failure the caller undoes its change, so
// the cache keeps what the file holds.
bool save_store()
{
    std::string text = plat_reg_format(sCache.store);
    if (text.size() > kRegFileMaxBytes)
        return fail_store(PLAT_REG_FAULT_WRITE, sCache.path, ": would grow larger than 1 MB");
    PlatRegStamp stamp;
    bool settled;
    std::string why;
    if (!plat_reg_file_replace(sCache.path, text, &stamp, &settled, &why))
        return fail_store(PLAT_REG_FAULT_WRITE, sCache.path, " cannot be written: ", why);
    sCache.text = std::move(text);
    sCache.stamp = stamp;
    sCache.settled = settled;
    return true;
}

PlatRegKey open_key(PlatRegKey parent, const char* name, u32 access, bool create)
{
    sFault = PLAT_REG_FAULT_NONE;
    const OpenKey* p = key_of(parent);
    size_t len = name ? std::strlen(name) : 0;
    // A key name is one path component that fits on its header line and
    // holds no tab, which would make that line a value's.
    if (!p || len == 0 || len > kMaxKeyName || std::strpbrk(name, "\\\n\r\t")) {
        fail(PLAT_REG_FAULT_CALL, "not a key name");
        return 0;
    }
    std::string path = p->path.empty() ? std::string(name) : p->path + "\\" + name;
    if (!create) {
        const PlatRegStore* st = current_store();
        if (!st || !st->keys.count(plat_reg_fold(path)))
            return 0;
    }
    for (int i = 0; i < kMaxOpenKeys; i++) {
        if (!sKeys[i].used) {
            sKeys[i] = {true, access, path};
            return static_cast<PlatRegKey>(i + 2);
        }
    }
    fail(PLAT_REG_FAULT_CALL, "too many open keys");
    return 0;
}

}  // namespace

const char* plat_reg_store_path()
{
    static std::string path;
    const char* env = std::getenv("OSTREVANE_REGISTRY");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (env && *env)
        path = env;
    else if (xdg && *xdg == '/')
        path = std::string(xdg) + "/ostrevane/registry.txt";
    else if (home && *home)
        path = std::string(home) + "/.config/ostrevane/registry.txt";
    else
        path.clear();
    return path.c_str();
}

PlatRegFault plat_reg_fault(const char** text)
{
    if (text)
        *text = sFault == PLAT_REG_FAULT_NONE ? "" : sFaultText.c_str();
    return sFault;
}

PlatRegKey plat_reg_open(PlatRegKey parent, const char* name, u32 access)
{
    return open_key(parent, name, access, false);
}

PlatRegKey plat_reg_create(PlatRegKey parent, const char* name, u32 access)
{
    return open_key(parent, name, access, true);
}

void plat_reg_close(PlatRegKey key)
{
    if (key != PLAT_REG_ROOT && key_of(key))
        sKeys[key - 2] = {};
}

PlatRegStatus plat_reg_query(PlatRegKey key, const char* name, u32* type, u8* data, u32* size)
{
    sFault = PLAT_REG_FAULT_NONE;
    const OpenKey* k = key_of(key);
    if (!k || !(k->access & PLAT_REG_QUERY) || !name) {
        fail(PLAT_REG_FAULT_CALL, "the key is not open for reading");
        return PLAT_REG_FAILED;
    }
    const PlatRegStore* st = current_store();
    if (!st)
        return PLAT_REG_FAILED;
    if (!st->usable) {
        refuse_other_version(*st);
        return PLAT_REG_FAILED;
    }
    auto it = st->values.find(plat_reg_value_id(k->path, name));
    if (it == st->values.end())
        return PLAT_REG_NOT_FOUND;
    const PlatRegLine& l = st->lines[it->second];
    u32 capacity = *size;
    *type = l.type;
    *size = static_cast<u32>(l.data.size());
    if (l.data.size() > capacity)
        return PLAT_REG_MORE_DATA;
    if (data)
        std::memcpy(data, l.data.data(), l.data.size());
    return PLAT_REG_OK;
}

// Sets the value in the store as the file holds it now and writes it out.
static bool set_value(const OpenKey* k, const char* name, u32 type, const u8* data, u32 size)
{
    PlatRegStore* st = current_store();
    if (!st)
        return false;
    if (!st->usable)
        return refuse_other_version(*st);
    PlatRegLine v = {};
    v.kind = PLAT_REG_LINE_VALUE;
    v.key = k->path;
    v.name = name;
    v.type = type;
    if (type == PLAT_REG_SZ) {
        v.data.assign(data, data + strnlen(reinterpret_cast<const char*>(data), size));
        v.data.push_back(0);
    } else {
        v.data.assign(data, data + 4);
    }
    auto it = st->values.find(plat_reg_value_id(k->path, v.name));
    if (it != st->values.end()) {
        PlatRegLine& l = st->lines[it->second];
        std::swap(l.type, v.type);
        std::swap(l.data, v.data);
        if (save_store())
            return true;
        std::swap(l.type, v.type);
        std::swap(l.data, v.data);
        return false;
    }
    // A new value goes at the end of its key's first section, or into a new
    // section at the end of the file.
    size_t at = st->lines.size();
    bool new_section = false;
    auto section = st->sections.find(plat_reg_fold(k->path));
    if (section != st->sections.end()) {
        at = section->second + 1;
        while (at < st->lines.size() && st->lines[at].kind != PLAT_REG_LINE_KEY)
            at++;
    } else {
        PlatRegLine header = {};
        header.kind = PLAT_REG_LINE_KEY;
        header.text = k->path;
        st->lines.push_back(std::move(header));
        at = st->lines.size();
        new_section = true;
    }
    st->lines.insert(st->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(v));
    if (!save_store()) {
        st->lines.erase(st->lines.begin() + static_cast<std::ptrdiff_t>(at));
        if (new_section)
            st->lines.pop_back();
        return false;
    }
    plat_reg_index(st);
    return true;
}

bool plat_reg_set(PlatRegKey key, const char* name, u32 type, const u8* data, u32 size)
{
    sFault = PLAT_REG_FAULT_NONE;
    const OpenKey* k = key_of(key);
    if (!k || k->path.empty() || !(k->access & PLAT_REG_SET) || !name || !data ||
        (type != PLAT_REG_SZ && !(type == PLAT_REG_DWORD && size == 4)))
        return fail(PLAT_REG_FAULT_CALL, "the key is not open for writing, or the value is malformed");
    const std::string path = plat_reg_store_path();
    int lock = -1;
    std::string why;
    // Without a path there is no lock to take: set_value says so. The store
    // is read again under the lock, so a value another writer set meanwhile
    // is kept; without the lock, a change could be lost, and is not made.
    if (!path.empty() && !plat_reg_file_lock(path, &lock, &why))
        return fail_store(PLAT_REG_FAULT_WRITE, path, " cannot be written: ", why);
    bool ok = set_value(k, name, type, data, size);
    plat_reg_file_unlock(lock);
    return ok;
}

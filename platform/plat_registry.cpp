#include "platform/plat_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kVersionLine = "OSTREVANE-REGISTRY 1";
constexpr size_t kMaxKeyName = 255;
constexpr int kMaxOpenKeys = 32;

struct OpenKey {
    bool used;
    u32 access;
    std::string path;  // components joined by "\"; empty for the root
};

OpenKey sKeys[kMaxOpenKeys];

enum LineKind { LINE_RAW, LINE_KEY, LINE_VALUE };

struct StoreLine {
    LineKind kind;
    std::string text;  // LINE_RAW: the line as read; LINE_KEY: the key path
    std::string key;   // LINE_VALUE: the path of the key it belongs to
    std::string name;
    u32 type;
    std::vector<u8> data;
};

struct Store {
    bool usable;  // false for a file of another version, which is left alone
    std::vector<StoreLine> lines;
};

bool same_nocase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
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

std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool unescape(const std::string& s, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (++i == s.size())
            return false;
        if (s[i] == '\\')
            *out += '\\';
        else if (s[i] == 't')
            *out += '\t';
        else if (s[i] == 'n')
            *out += '\n';
        else
            return false;
    }
    return true;
}

bool parse_dword(const std::string& s, u32* out)
{
    if (s.size() < 3 || s.size() > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return false;
    u32 v = 0;
    for (size_t i = 2; i < s.size(); i++) {
        char c = s[i];
        u32 d;
        if (c >= '0' && c <= '9')
            d = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<u32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<u32>(c - 'A' + 10);
        else
            return false;
        v = v << 4 | d;
    }
    *out = v;
    return true;
}

const StoreLine* find_value(const Store& st, const std::string& key, const std::string& name)
{
    for (const StoreLine& l : st.lines)
        if (l.kind == LINE_VALUE && same_nocase(l.key, key) && same_nocase(l.name, name))
            return &l;
    return nullptr;
}

// A value line of the key `key`, or false when the line is anything else.
bool parse_value(const Store& st, const std::string& key, const std::string& line, StoreLine* out)
{
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (key.empty() || t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos)
        return false;
    std::string type = line.substr(t1 + 1, t2 - t1 - 1);
    std::string body = line.substr(t2 + 1);
    out->kind = LINE_VALUE;
    out->key = key;
    if (!unescape(line.substr(0, t1), &out->name) || find_value(st, key, out->name))
        return false;
    if (type == "sz") {
        std::string text;
        if (!unescape(body, &text) || text.find('\0') != std::string::npos)
            return false;
        out->type = PLAT_REG_SZ;
        out->data.assign(text.begin(), text.end());
        out->data.push_back(0);
        return true;
    }
    u32 v;
    if (type == "dword" && parse_dword(body, &v)) {
        out->type = PLAT_REG_DWORD;
        out->data = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
        return true;
    }
    return false;
}

Store parse_store(const std::string& text)
{
    Store st = {true, {}};
    if (text.empty())
        return st;
    std::vector<std::string> raw;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        raw.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    if (raw[0] != kVersionLine) {
        st.usable = false;
        return st;
    }
    std::string key;
    for (size_t i = 1; i < raw.size(); i++) {
        const std::string& line = raw[i];
        StoreLine l = {};
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            l.kind = LINE_KEY;
            l.text = line.substr(1, line.size() - 2);
            key = l.text;
        } else if (!parse_value(st, key, line, &l)) {
            l = {};
            l.kind = LINE_RAW;
            l.text = line;
        }
        st.lines.push_back(std::move(l));
    }
    return st;
}

// Reads the store; an absent file is an empty store. False when the file
// exists but cannot be read.
bool load_store(Store* st)
{
    *st = {true, {}};
    const char* path = plat_reg_store_path();
    if (!*path)
        return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return errno == ENOENT;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok)
        *st = parse_store(text);
    return ok;
}

bool make_parent_dirs(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the whole store beside the old file and renames it over, so a
// failed write leaves the old file as it was.
bool save_store(const Store& st)
{
    std::string path = plat_reg_store_path();
    if (path.empty() || !make_parent_dirs(path))
        return false;
    std::string text = std::string(kVersionLine) + "\n";
    for (const StoreLine& l : st.lines) {
        if (l.kind == LINE_RAW) {
            text += l.text;
        } else if (l.kind == LINE_KEY) {
            text += "[" + l.text + "]";
        } else if (l.type == PLAT_REG_SZ) {
            text += escape(l.name) + "\tsz\t" + escape(std::string(l.data.begin(), l.data.end() - 1));
        } else {
            u32 v = u32{l.data[0]} | u32{l.data[1]} << 8 | u32{l.data[2]} << 16 | u32{l.data[3]} << 24;
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", v);
            text += escape(l.name) + "\tdword\t" + hex;
        }
        text += "\n";
    }
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0 && write_all(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    unlink(tmp.c_str());
    return false;
}

bool key_exists(const Store& st, const std::string& path)
{
    for (const StoreLine& l : st.lines) {
        if (l.kind != LINE_KEY || l.text.size() < path.size())
            continue;
        // The key itself or a key below it.
        if (same_nocase(l.text.substr(0, path.size()), path) &&
            (l.text.size() == path.size() || l.text[path.size()] == '\\'))
            return true;
    }
    return false;
}

PlatRegKey open_key(PlatRegKey parent, const char* name, u32 access, bool create)
{
    const OpenKey* p = key_of(parent);
    size_t len = name ? std::strlen(name) : 0;
    // A key name is one path component that fits on its header line.
    if (!p || len == 0 || len > kMaxKeyName || std::strpbrk(name, "\\\n\r"))
        return 0;
    std::string path = p->path.empty() ? std::string(name) : p->path + "\\" + name;
    if (!create) {
        Store st;
        if (!load_store(&st) || !key_exists(st, path))
            return 0;
    }
    for (int i = 0; i < kMaxOpenKeys; i++) {
        if (!sKeys[i].used) {
            sKeys[i] = {true, access, path};
            return static_cast<PlatRegKey>(i + 2);
        }
    }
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
    const OpenKey* k = key_of(key);
    Store st;
    if (!k || !(k->access & PLAT_REG_QUERY) || !name || !load_store(&st) || !st.usable)
        return PLAT_REG_FAILED;
    const StoreLine* l = find_value(st, k->path, name);
    if (!l)
        return PLAT_REG_NOT_FOUND;
    u32 capacity = *size;
    *type = l->type;
    *size = static_cast<u32>(l->data.size());
    if (l->data.size() > capacity)
        return PLAT_REG_MORE_DATA;
    if (data)
        std::memcpy(data, l->data.data(), l->data.size());
    return PLAT_REG_OK;
}

bool plat_reg_set(PlatRegKey key, const char* name, u32 type, const u8* data, u32 size)
{
    const OpenKey* k = key_of(key);
    Store st;
    if (!k || k->path.empty() || !(k->access & PLAT_REG_SET) || !name || !data || !load_store(&st) || !st.usable)
        return false;
    StoreLine v = {};
    v.kind = LINE_VALUE;
    v.key = k->path;
    v.name = name;
    v.type = type;
    if (type == PLAT_REG_SZ) {
        v.data.assign(data, data + strnlen(reinterpret_cast<const char*>(data), size));
        v.data.push_back(0);
    } else if (type == PLAT_REG_DWORD && size == 4) {
        v.data.assign(data, data + 4);
    } else {
        return false;
    }
    for (StoreLine& l : st.lines) {
        if (l.kind == LINE_VALUE && same_nocase(l.key, k->path) && same_nocase(l.name, v.name)) {
            l.type = v.type;
            l.data = v.data;
            return save_store(st);
        }
    }
    // A new value goes at the end of its key's first section, or into a new
    // section at the end of the file.
    size_t at = st.lines.size();
    bool has_section = false;
    for (size_t i = 0; i < st.lines.size() && !has_section; i++) {
        if (st.lines[i].kind != LINE_KEY || !same_nocase(st.lines[i].text, k->path))
            continue;
        has_section = true;
        at = i + 1;
        while (at < st.lines.size() && st.lines[at].kind != LINE_KEY)
            at++;
    }
    if (!has_section) {
        StoreLine header = {};
        header.kind = LINE_KEY;
        header.text = k->path;
        st.lines.push_back(header);
        at = st.lines.size();
    }
    st.lines.insert(st.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(v));
    return save_store(st);
}

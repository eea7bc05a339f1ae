// The old read path of the settings store (see reg_store_before.h), kept
// as it was apart from what reading needs no more.
#include "bench/reg_store_before.h"

#include "platform/plat_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

namespace {

// The first line of the file must equal this text exactly; any other first line marks the whole
// store unusable.
constexpr const char* kVersionLine = "OSTREVANE-REGISTRY 1";

enum LineKind { LINE_RAW, LINE_KEY, LINE_VALUE };

// One parsed line: a key keeps its name without brackets in text, a value keeps its key, unescaped
// name, type and data, and a line that parses as neither keeps its text unchanged as raw.
struct StoreLine {
    LineKind kind;
    std::string text;
    std::string key;
    std::string name;
    u32 type;
    std::vector<u8> data;
};

// usable is false only when the first line is wrong; an empty or missing file gives a usable store
// with no lines.
struct Store {
    bool usable;
    std::vector<StoreLine> lines;
};

bool same_nocase(const std::string& a, const std::string& b)
{
    // Lengths are compared first so strncasecmp covers whole strings: "abc" and "ABC" match, "ab"
    // and "abc" do not.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Accepts only a backslash followed by a backslash, t or n; a lone trailing backslash or any other
// escaped character fails the whole string.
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
    // Needs 0x or 0X and one to eight hex digits, so the value always fits in 32 bits; "0x1F"
    // gives 31, while "0x" or "1F" fail.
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

// Linear scan, comparing keys and names without case; parse_value calls it for each new value, so
// parsing n values costs about n squared comparisons.
const StoreLine* find_value(const Store& st, const std::string& key, const std::string& name)
{
    for (const StoreLine& l : st.lines)
        if (l.kind == LINE_VALUE && same_nocase(l.key, key) && same_nocase(l.name, name))
            return &l;
    return nullptr;
}

// A value line is name, tab, type, tab, body with exactly two tabs, under a non-empty current key;
// any failure, including a name already seen under the same key, turns the line into raw text.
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
        // The added zero lets the reader pass the data to atof as a C string.
        out->data.push_back(0);
        return true;
    }
    u32 v;
    if (type == "dword" && parse_dword(body, &v)) {
        out->type = PLAT_REG_DWORD;
        // Stored little-endian: 0x10 becomes the bytes 16, 0, 0, 0.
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
    // Splits on newlines; a final newline adds no empty line, so "A\nB\n" gives two lines.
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
        // Needs at least one character between the brackets, so "[]" stays raw; the name becomes
        // the current key for the value lines that follow, and value lines before any key fail and
        // stay raw.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            l.kind = LINE_KEY;
            l.text = line.substr(1, line.size() - 2);
            key = l.text;
        } else if (!parse_value(st, key, line, &l)) {
            // Cleared because parse_value may have filled fields before failing.
            l = {};
            l.kind = LINE_RAW;
            l.text = line;
        }
        st.lines.push_back(std::move(l));
    }
    return st;
}

// Gives true with an empty usable store when the path is set but the file does not exist; an empty
// path, any other open error or a read error gives false and leaves the store empty.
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

// A key line matches when it equals path or extends it at a backslash: key A\B\C counts for path
// A\B, key A\BC does not.
bool key_exists(const Store& st, const std::string& path)
{
    for (const StoreLine& l : st.lines) {
        if (l.kind != LINE_KEY || l.text.size() < path.size())
            continue;
        if (same_nocase(l.text.substr(0, path.size()), path) &&
            (l.text.size() == path.size() || l.text[path.size()] == '\\'))
            return true;
    }
    return false;
}

}  // namespace

float before_reg_get_float(const char* name, float def)
{
    // reg_open_key_path opened each component, and each open read the
    // store (a missing key was then created, which read nothing).
    const char* components[] = {"Software", "Marbeck Interactive", "Ostrevane", "1.0"};
    // Builds the product key one component at a time, reloading the store each time; when a loaded
    // store lacks the path so far, the walk stops and that partial path becomes the key searched
    // below.
    std::string path;
    for (const char* c : components) {
        path = path.empty() ? std::string(c) : path + "\\" + c;
        Store st;
        if (load_store(&st) && !key_exists(st, path))
            break;
    }
    // The store is read once more for the value itself; a failed read or an unusable store gives
    // def.
    Store st;
    if (!load_store(&st) || !st.usable)
        return def;
    const StoreLine* l = find_value(st, path, name);
    // A missing value, or one of 2048 bytes or more, gives def.
    if (!l || l->data.size() >= 2048)
        return def;
    // A dword always holds exactly four bytes, read back little-endian; any other value is the
    // zero-terminated text of an sz value.
    if (l->type == PLAT_REG_DWORD)
        return static_cast<float>(u32{l->data[0]} | u32{l->data[1]} << 8 | u32{l->data[2]} << 16 | u32{l->data[3]} << 24);
    return static_cast<float>(std::atof(reinterpret_cast<const char*>(l->data.data())));
}

/*
 * Converts the settings store's text into a PlatRegStore and back. plat_reg_parse checks the
 * version line, then sorts each later line into a key header, a value of the last header above it,
 * or a raw line kept as read, and indexes each line as it is added. plat_reg_format writes the
 * lines back in order, with the byte-order mark and line end the file had. Names and texts are
 * escaped on write and unescaped on read, so they may hold tabs, backslashes and line breaks.
 * plat_reg_index rebuilds the lookups after lines change; plat_reg_fold and plat_reg_value_id give
 * the case-folded names those lookups use.
 */
#include "platform/plat_registry_text.h"

#include "platform/plat_registry.h"

#include <cstdio>

namespace {

constexpr const char* kVersionLine = "OSTREVANE-REGISTRY 1";
constexpr const char* kBom = "\xEF\xBB\xBF";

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
        else if (c == '\r')
            out += "\\r";  // a bare CR at a line's end would be taken for a CR LF end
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
        else if (s[i] == 'r')
            *out += '\r';
        else
            return false;
    }
    return true;
}

// Only "0x" or "0X" and one to eight hex digits (3 to 10 characters) pass, so the value never
// exceeds 32 bits. For example, "0x1F" gives 1*16+15 = 31. Fewer than eight digits are accepted,
// though format always writes eight.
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

// A value line (exactly two tabs) of the key `key`; false when the line is
// anything else.
bool parse_value(const std::string& key, const std::string& line, PlatRegLine* out)
{
    size_t t1 = line.find('\t');
    // t2 stays npos when there is no first tab, so the check below rejects the line.
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    // A value line before any header has no key and stays raw. A third tab also rejects the line,
    // since escaped names and texts never hold one.
    if (key.empty() || t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos)
        return false;
    std::string type = line.substr(t1 + 1, t2 - t1 - 1);
    std::string body = line.substr(t2 + 1);
    out->kind = PLAT_REG_LINE_VALUE;
    out->key = key;
    if (!unescape(line.substr(0, t1), &out->name))
        return false;
    if (type == "sz") {
        std::string text;
        // Refused so that the data's only zero byte is the one appended below, which format drops
        // again.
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
        // Stored little-endian, so 0x12345678 becomes the bytes 78 56 34 12.
        out->data = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
        return true;
    }
    return false;
}

// Adds line `i` to the lookups; false for a value already there, which is
// then no value but a line kept as it was.
bool index_line(PlatRegStore* st, size_t i)
{
    const PlatRegLine& l = st->lines[i];
    if (l.kind == PLAT_REG_LINE_VALUE)
        return st->values.emplace(plat_reg_value_id(l.key, l.name), i).second;
    if (l.kind == PLAT_REG_LINE_KEY) {
        // Only the lookups are folded; l.text keeps the written case for format.
        std::string path = plat_reg_fold(l.text);
        // emplace keeps the first header's index when a path's header appears twice.
        st->sections.emplace(path, i);
        // Each prefix before a backslash is added, so "A\B\C" adds "a", "a\b" and then "a\b\c". A
        // parent key is therefore found even though it has no header line.
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
            st->keys.insert(path.substr(0, at));
        st->keys.insert(std::move(path));
    }
    return true;
}

}  // namespace

std::string plat_reg_fold(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string plat_reg_value_id(const std::string& key, const std::string& name)
{
    // Key paths hold no line break, so the first one ends the key.
    return plat_reg_fold(key) + '\n' + plat_reg_fold(name);
}

PlatRegStore plat_reg_parse(const std::string& text)
{
    PlatRegStore st = {};
    st.usable = true;
    size_t at = 0;
    // A text shorter than three bytes compares unequal and has no mark.
    if (text.compare(0, 3, kBom) == 0) {
        st.bom = true;
        at = 3;
    }
    // Only white space after the mark gives an empty, usable store. crlf records whether any CR LF
    // appears, so the first write keeps that style.
    if (text.find_first_not_of(" \t\r\n", at) == std::string::npos) {
        st.crlf = text.find("\r\n", at) != std::string::npos;
        return st;
    }
    bool first = true;
    std::string key;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        // The line's own end decides nothing but how lines are written back:
        // CR LF when the version line has it.
        bool cr = !line.empty() && line.back() == '\r';
        std::string bare = cr ? line.substr(0, line.size() - 1) : line;
        if (first) {
            first = false;
            // The version line must end in a real "\n"; a lone final line ending in '\r' leaves
            // crlf false.
            st.crlf = cr && nl < text.size();
            // Parsing stops on another version's file, and usable is false so that file is left
            // alone.
            if (bare != kVersionLine) {
                st.usable = false;
                st.first = bare;
                return st;
            }
            continue;
        }
        PlatRegLine l = {};
        // Header lines hold no tab (key names have none), value lines two.
        if (bare.find('\t') == std::string::npos && bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
            l.kind = PLAT_REG_LINE_KEY;
            l.text = bare.substr(1, bare.size() - 2);
            key = l.text;
        } else if (!parse_value(key, bare, &l)) {
            l = {};
            l.kind = PLAT_REG_LINE_RAW;
            // The CR is dropped only in a CR LF file, where format adds "\r\n" back. For example,
            // "junk\r" is stored as "junk" and written as "junk\r\n". In an LF file a trailing CR
            // is part of the line and is kept.
            l.text = cr && st.crlf ? bare : line;
        }
        st.lines.push_back(std::move(l));
        // A repeated value (same folded key and name) becomes raw, so the first one stays the
        // value found and the later one is written back unchanged.
        if (!index_line(&st, st.lines.size() - 1)) {
            PlatRegLine& dup = st.lines.back();
            dup = {};
            dup.kind = PLAT_REG_LINE_RAW;
            dup.text = cr && st.crlf ? bare : line;
        }
    }
    return st;
}

void plat_reg_index(PlatRegStore* st)
{
    st->values.clear();
    st->sections.clear();
    st->keys.clear();
    // The result is ignored here, so a duplicate met in a rebuild keeps its VALUE kind and only
    // loses the lookup to the earlier line.
    for (size_t i = 0; i < st->lines.size(); i++)
        index_line(st, i);
}

std::string plat_reg_format(const PlatRegStore& st)
{
    const char* eol = st.crlf ? "\r\n" : "\n";
    std::string text = st.bom ? kBom : "";
    text += kVersionLine;
    text += eol;
    for (const PlatRegLine& l : st.lines) {
        if (l.kind == PLAT_REG_LINE_RAW) {
            text += l.text;
        } else if (l.kind == PLAT_REG_LINE_KEY) {
            text += "[" + l.text + "]";
        } else if (l.type == PLAT_REG_SZ) {
            // The data's last byte is the zero terminator that parse appends; it is dropped before
            // escaping.
            text += escape(l.name) + "\tsz\t" + escape(std::string(l.data.begin(), l.data.end() - 1));
        } else {
            // Reassembles the little-endian bytes. "0x%08X" always gives twelve bytes with the
            // zero, which fits hex.
            u32 v = u32{l.data[0]} | u32{l.data[1]} << 8 | u32{l.data[2]} << 16 | u32{l.data[3]} << 24;
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", v);
            text += escape(l.name) + "\tdword\t" + hex;
        }
        // Every line gets an end, the last one included, so a file without a final line end gains
        // one when it is rewritten.
        text += eol;
    }
    return text;
}

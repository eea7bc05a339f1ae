#pragma once
// The settings store's text (format in plat_registry.h), parsed into its
// lines in file order, so a rewrite gives back every line it did not
// change, with lookups by folded name so that a query costs the same
// whatever the store's size. Internal to the settings store.
#include "platform/plat_types.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

enum PlatRegLineKind { PLAT_REG_LINE_RAW, PLAT_REG_LINE_KEY, PLAT_REG_LINE_VALUE };

struct PlatRegLine {
    PlatRegLineKind kind;
    std::string text;  // RAW: the line as read, without its end; KEY: the key path
    std::string key;   // VALUE: the path of the key it belongs to
    std::string name;
    u32 type;
    std::vector<u8> data;
};

struct PlatRegStore {
    bool usable;        // false for a file of another version, which is left alone
    std::string first;  // the first line of an unusable file, to name it
    bool bom;           // a UTF-8 byte-order mark and CR LF line ends are
    bool crlf;          // written back as they were read
    std::vector<PlatRegLine> lines;
    // By folded (ASCII lower-case) names; plat_reg_index rebuilds them.
    std::unordered_map<std::string, std::size_t> values;    // plat_reg_value_id -> line
    std::unordered_map<std::string, std::size_t> sections;  // key path -> its first header line
    std::unordered_set<std::string> keys;                   // each key path and every key above one
};

// A blank file (nothing but white space and a byte-order mark) is an empty
// store of this version.
PlatRegStore plat_reg_parse(const std::string& text);
std::string plat_reg_format(const PlatRegStore& st);
void plat_reg_index(PlatRegStore* st);

std::string plat_reg_fold(const std::string& s);
// The folded identity of value `name` of key `key`.
std::string plat_reg_value_id(const std::string& key, const std::string& name);

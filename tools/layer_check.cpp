// layer_check: checks what every source file may reach: the headers of the
// layers it may depend on, and names that only one file may use.
//
//   layer_check ROOT   prints FILE:LINE: FOLDER may not include "HEADER" for
//                      each include against the table below, and FILE:LINE:
//                      FOLDER may not use "NAME" (only "FILE" may) for each
//                      use of a name kept to one file; exits 1 when there is
//                      one, 0 when there is none, 2 when ROOT or a file
//                      cannot be read
//
// Only quoted includes are read. One is resolved the way the compiler
// resolves it with the source root as the only include folder: next to the
// including file first ("raster_fast.h", "sdl/plat_window_sdl.h",
// "../world/strat.h"), else from the root. One that lands outside the table's
// folders ("gtest/gtest.h", a system header) is not ours to judge.
//
// A name counts where it stands in code as a whole identifier, not in a
// comment or a literal; a comment over several lines is read as code on the
// lines after its first (the tree writes its comments with //).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

struct Layer {
    const char* folder;
    const char* may_include[10];  // "*": anything
    // Folders reached sideways: only their services header,
    // FOLDER/FOLDER_services.h, may be included.
    const char* services_of[3];
};

// Bottom to top. A folder lists itself; "platform" is the back ends' shared
// part only, so nothing above it can tie itself to one back end, which is
// chosen at link time.
static const Layer layers[] = {
    {"platform", {"platform"}, {}},
    {"platform/sdl", {"platform/sdl", "platform"}, {}},
    {"platform/headless", {"platform/headless", "platform"}, {}},
    {"core", {"core", "platform"}, {}},
    {"display", {"display", "core", "platform"}, {}},
    {"input", {"input", "core", "platform"}, {}},
    {"raster", {"raster", "core", "platform"}, {}},
    // The subsystems call each other both ways, through each owner's
    // services header.
    {"world", {"world", "display", "input", "raster", "core", "platform"}, {"render", "audio", "game"}},
    {"render", {"render", "display", "input", "raster", "core", "platform"}, {"world", "audio", "game"}},
    {"audio", {"audio", "display", "input", "raster", "core", "platform"}, {"world", "render", "game"}},
    {"game", {"game", "display", "input", "raster", "core", "platform"}, {"world", "render", "audio"}},
    {"app", {"app", "world", "render", "audio", "game", "display", "input", "raster", "core", "platform"}, {}},
    {"tests", {"*"}, {}},
    {"tools", {"*"}, {}},
    {"bench", {"*"}, {}},
};

// Names only one file may use. The system's temporary folder is every
// user's: tests, tools and benchmarks reach it only through the fixture that
// makes a folder of their own there with mkdtemp.
struct KeptName {
    const char* name;
    const char* only_file;  // root-relative
};

static const KeptName kept_names[] = {
    {"temp_directory_path", "tests/fixtures/temp_dir.h"},
};

static bool is_source(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".inc";
}

// The deepest folder of the table holding a root-relative path, or null.
static const Layer* layer_of(const fs::path& rel)
{
    const std::string s = rel.generic_string();
    const Layer* best = nullptr;
    for (const Layer& l : layers) {
        const size_t n = std::strlen(l.folder);
        if (s.compare(0, n, l.folder) == 0 && s.size() > n && s[n] == '/' &&
            (!best || n > std::strlen(best->folder)))
            best = &l;
    }
    return best;
}

static bool may_include(const Layer& from, const Layer& to)
{
    for (const char* f : from.may_include)
        if (f && (std::strcmp(f, "*") == 0 || std::strcmp(f, to.folder) == 0))
            return true;
    return false;
}

// TO's services header when FROM reaches TO sideways, else empty.
static std::string sideways_header(const Layer& from, const Layer& to)
{
    for (const char* f : from.services_of)
        if (f && std::strcmp(f, to.folder) == 0)
            return std::string(to.folder) + "/" + to.folder + "_services.h";
    return {};
}

// The header text of a line `#include "..."`, or empty for any other line.
static std::string quoted_include(const std::string& line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"')
        return {};
    const size_t end = line.find('"', i + 1);
    if (end == std::string::npos)
        return {};
    return line.substr(i + 1, end - i - 1);
}

static bool identifier_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether LINE's code, outside its comments and literals, holds NAME as a
// whole identifier.
static bool code_names(const std::string& line, std::string_view name)
{
    if (line.find(name) == std::string::npos)
        return false;
    const size_t size = line.size();
    for (size_t i = 0; i < size;) {
        const char c = line[i];
        const char next = i + 1 < size ? line[i + 1] : '\0';
        if (c == '/' && next == '/')
            return false;
        if (c == '/' && next == '*') {
            const size_t end = line.find("*/", i + 2);
            if (end == std::string::npos)
                return false;
            i = end + 2;
        } else if (c == '"' || (c == '\'' && (i == 0 || !identifier_char(line[i - 1])))) {
            // A quote right after a digit separates digits: 2'100'000.
            size_t j = i + 1;
            while (j < size && line[j] != c)
                j += line[j] == '\\' ? 2 : 1;
            i = j + 1;
        } else if (identifier_char(c)) {
            size_t j = i;
            while (j < size && identifier_char(line[j]))
                ++j;
            if (line.compare(i, j - i, name) == 0)
                return true;
            i = j;
        } else {
            ++i;
        }
    }
    return false;
}

// Where the compiler finds HEADER included from the root-relative file REL.
static fs::path resolve(const fs::path& root, const fs::path& rel, const std::string& header)
{
    const fs::path beside = (rel.parent_path() / header).lexically_normal();
    const bool explicit_relative = header.starts_with("./") || header.starts_with("../");
    std::error_code ec;
    if (explicit_relative || fs::exists(root / beside, ec))
        return beside;
    return fs::path(header).lexically_normal();
}

// Walks one top folder of the table, leaving out build and hidden folders.
static bool collect(const fs::path& root, const fs::path& top, std::vector<fs::path>& files)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(root / top, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            if (name.starts_with("build") || name.starts_with("."))
                it.disable_recursion_pending();
        } else if (is_source(it->path())) {
            files.push_back(it->path().lexically_relative(root));
        }
    }
    if (ec)
        std::fprintf(stderr, "layer_check: %s: %s\n", (root / top).c_str(), ec.message().c_str());
    return !ec;
}

static bool check_file(const fs::path& root, const fs::path& rel, const Layer& from, int& violations)
{
    std::ifstream in(root / rel);
    if (!in) {
        std::fprintf(stderr, "layer_check: cannot read %s\n", (root / rel).c_str());
        return false;
    }
    const std::string shown = (root / rel).lexically_normal().generic_string();
    const std::string rel_name = rel.generic_string();
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        for (const KeptName& k : kept_names)
            if (rel_name != k.only_file && code_names(line, k.name)) {
                std::printf("%s:%d: %s may not use \"%s\" (only \"%s\" may)\n", shown.c_str(), n, from.folder,
                            k.name, k.only_file);
                ++violations;
            }
        const std::string header = quoted_include(line);
        if (header.empty())
            continue;
        const fs::path target = resolve(root, rel, header);
        const Layer* to = layer_of(target);
        if (!to || may_include(from, *to))
            continue;
        const std::string services = sideways_header(from, *to);
        if (!services.empty() && target.generic_string() == services)
            continue;
        if (services.empty())
            std::printf("%s:%d: %s may not include \"%s\"\n", shown.c_str(), n, from.folder, header.c_str());
        else
            std::printf("%s:%d: %s may not include \"%s\" (only \"%s\")\n", shown.c_str(), n, from.folder,
                        header.c_str(), services.c_str());
        ++violations;
    }
    return true;
}

int main(int argc, char** argv)
{
    std::error_code ec;
    if (argc != 2 || !fs::is_directory(argv[1], ec)) {
        std::fputs("usage: layer_check ROOT\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];

    std::vector<fs::path> files;
    bool ok = true;
    for (const Layer& l : layers) {
        if (std::strchr(l.folder, '/'))
            continue;  // walked with its parent
        if (fs::is_directory(root / l.folder, ec))
            ok = collect(root, l.folder, files) && ok;
    }
    std::sort(files.begin(), files.end());

    int violations = 0;
    for (const fs::path& rel : files)
        ok = check_file(root, rel, *layer_of(rel), violations) && ok;
    if (!ok)
        return 2;
    return violations ? 1 : 0;
}

// ostrevane-sample-data: writes the sample data folder that the program
// and the end-to-end tests run on.
//
//   ostrevane-sample-data DIR   writes DIR/Wads/T0L0M000.wad, DIR/Wads/T0I0M000.wad,
//                               the options screen's backdrop, DIR/Wads/DEFANIM.WAD,
//                               DIR/Wads/FESOUND.WAD, DIR/T100.COR (the
//                               level's loading picture; T111, T112 and
//                               T121 of the new game's levels, the
//                               game-over card GAMEOVER.COR and the logo
//                               osvlogo.cor beside it), DIR/TEST9.TLE
//                               (the map select's tile pack),
//                               DIR/CREDITS.TXT (the credits roll's text),
//                               DIR/111.COR and DIR/112.COR (the gallery
//                               pictures of the two levels of a new game),
//                               DIR/Music/ENGLISH.CVS, the music tracks
//                               DIR/Music/*.ASF, the movies and slideshows,
//                               and the front end's wads, levels and demos
//                               (sample_front.h)
//   ostrevane-sample-data -h    prints the usage (also --help)
//
// An argument that starts with '-' is taken for an option, never a folder,
// so a mistyped option makes nothing; "./-name" names such a folder.
//
// The files come from the fixture builders; nothing of them is kept in the
// source tree. Each file is written through the platform's writer, beside
// its final name and renamed over it, so a failed run leaves the old file.
#include "tests/fixtures/picture_builder.h"
#include "tests/fixtures/sample_front.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/fixtures/sample_level.h"
#include "tools/sample_media.h"
#include "tools/sample_data_audio.h"
#include "platform/plat_files.h"
#include "platform/plat_system.h"
#include "world/level.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

static bool write_file(const fs::path& path, const Bytes& bytes)
{
    std::string why;
    if (plat_file_replace(path.c_str(), bytes.data.data(), bytes.size(), &why))
        return true;
    std::fprintf(stderr, "ostrevane-sample-data: %s\n", why.c_str());
    return false;
}

static bool write_credits(const fs::path& path)
{
    std::string text = sample_credits_text();
    return write_file(path, Bytes{std::vector<u8>(text.begin(), text.end())});
}

// The pictures, all the fixture picture packed: the levels' loading
// pictures ("T<tribe><level><map>.COR": the sample level and the levels a
// new game plays), the gallery's ("<tribe><level><map>.COR", shown once both
// of a map's flags are set), the game-over card and the start-up logo.
static bool write_pictures(const fs::path& dir)
{
    Bytes picture{packed_of(picture_pixels())};
    for (const char* name : {"T100.COR", "T111.COR", "T112.COR", "T121.COR", "111.COR", "112.COR", "GAMEOVER.COR",
                             "osvlogo.cor"}) {
        if (!write_file(dir / name, picture))
            return false;
    }
    return true;
}

// The movies and the slideshows, each in its folder under `dir`.
static bool write_media(const fs::path& dir)
{
    std::vector<SampleFile> files;
    if (!sample_movies(&files))
        return false;
    sample_slides(&files);
    for (const SampleFile& f : files) {
        std::error_code ec;
        fs::create_directories((dir / f.path).parent_path(), ec);
        Bytes bytes;
        bytes.data.assign(f.bytes.begin(), f.bytes.end());
        if (ec || !write_file(dir / f.path, bytes))
            return false;
    }
    return true;
}

static const char kUsage[] =
    "usage: ostrevane-sample-data DIR\n"
    "Writes the sample data folder: DIR/Wads/T0L0M000.wad (the sample level),\n"
    "DIR/Wads/T0I0M000.wad (the title: the sample level behind the menu, without\n"
    "its caption), the options screen's backdrop (the same),\n"
    "DIR/Wads/DEFANIM.WAD (the default animations), DIR/Wads/FESOUND.WAD (the\n"
    "front end's sounds), DIR/T100.COR (the level's loading picture, packed;\n"
    "T111, T112 and T121 of the new game's levels, GAMEOVER.COR and osvlogo.cor),\n"
    "DIR/TEST9.TLE (the map select's tile pack), DIR/CREDITS.TXT (the credits\n"
    "roll's text), DIR/111.COR and DIR/112.COR (the gallery's pictures),\n"
    "DIR/Music/ENGLISH.CVS (the spoken lines) and the music tracks\n"
    "DIR/Music/*.ASF. A folder whose name starts with '-' is written as ./-NAME.\n"
    "It also writes DIR/movies (the logo, the sample level's intro and outro, game\n"
    "over), the slideshows DIR/In and DIR/Out, the front end's wads (T6L6M001,\n"
    "T0I0M999, T0I0M998), two levels of a new game (T1L1M001, T1L1M002) and the\n"
    "attract demos (T1L1M001.DEM, T1L2M001, T1L7M002).\n";

int main(int argc, char** argv)
{
    plat_ignore_file_size_signal();
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fs::path wads = fs::path(argv[1]) / "Wads";
    std::error_code ec;
    fs::create_directories(wads, ec);
    if (ec) {
        std::fprintf(stderr, "ostrevane-sample-data: cannot make %s\n", wads.c_str());
        return 1;
    }
    LevelRecord level{};
    char name[32];
    if (!level_wad_name(&level, name, sizeof name))
        return 1;
    // The title runs the sample level, without its caption, behind its menu.
    LevelRecord title{};
    level_reset(&title, 0, 0, 0, 3);
    char title_name[32];
    if (!level_wad_name(&title, title_name, sizeof title_name))
        return 1;
    // So does the options screen behind the option menus.
    LevelRecord options{};
    level_reset(&options, 6, 6, 2, 0);
    char options_name[32];
    if (!level_wad_name(&options, options_name, sizeof options_name))
        return 1;
    if (!write_file(wads / name, sample_level_wad()) || !write_file(wads / title_name, sample_backdrop_wad()) ||
        !write_file(wads / options_name, sample_backdrop_wad()) || !write_file(wads / "DEFANIM.WAD", sample_defanim()) ||
        !write_file(wads / "FESOUND.WAD", sample_fesound()) ||
        !write_file(fs::path(argv[1]) / "TEST9.TLE", Bytes{tile_pack_bytes(sample_map_select_records())}) ||
        !write_pictures(argv[1]) ||
        !write_credits(fs::path(argv[1]) / "CREDITS.TXT")) {
        std::fprintf(stderr, "ostrevane-sample-data: cannot write into %s\n", wads.c_str());
        return 1;
    }
    if (!write_media(argv[1])) {
        std::fprintf(stderr, "ostrevane-sample-data: cannot write the movies and slideshows into %s\n", argv[1]);
        return 1;
    }
    if (!sample_data_write_music(argv[1], write_file))
        return 1;
    // The demos are recorded by playing their levels on the default
    // animations just written.
    plat_set_program_dir(argv[1]);
    if (!sample_front_write([&](const std::string& file, const Bytes& bytes) { return write_file(wads / file, bytes); })) {
        std::fprintf(stderr, "ostrevane-sample-data: cannot write into %s\n", wads.c_str());
        return 1;
    }
    return 0;
}

/*
 * Creates DIR/Music, then writes the speech file and each music fixture into it through the
 * caller's writer. A failure to create the folder or to write any file is reported on standard
 * error and makes the result false.
 */
#include "tools/sample_data_audio.h"

#include "tests/fixtures/sample_audio.h"

#include <cstdio>

namespace fs = std::filesystem;

bool sample_data_write_music(const fs::path& dir, SampleWriter write)
{
    fs::path music = dir / "Music";
    std::error_code ec;
    fs::create_directories(music, ec);
    if (ec) {
        std::fprintf(stderr, "ostrevane-sample-data: cannot make %s\n", music.c_str());
        return false;
    }
    bool ok = write(music / "ENGLISH.CVS", bytes_of(sample_speech_file()));
    // Once `ok` is false, `&&` stops calling `write`, so the files after the first failure are
    // never attempted.
    for (const SampleFile& f : sample_music_files())
        ok = ok && write(music / f.name, bytes_of(f.bytes));
    if (!ok)
        std::fprintf(stderr, "ostrevane-sample-data: cannot write into %s\n", music.c_str());
    return ok;
}

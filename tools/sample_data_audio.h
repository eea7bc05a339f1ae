#pragma once
// The sample data's "Music" folder: the speech file and the music tracks.
#include "tests/fixtures/wad_builder.h"

#include <filesystem>

// Writes one file whole; false when it could not.
using SampleWriter = bool (*)(const std::filesystem::path& path, const Bytes& bytes);

// Writes DIR/Music/ENGLISH.CVS and the music files through `write`; false,
// with a message on standard error, when one of them fails.
bool sample_data_write_music(const std::filesystem::path& dir, SampleWriter write);

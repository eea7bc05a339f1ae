#pragma once
// The sample data's movies and slideshows: each file's path inside the data
// folder and its bytes, made by the fixture builders.
#include <string>
#include <vector>

struct SampleFile {
    std::string path;
    std::string bytes;
};

// "movies/": the logo, the sample level's intro and outro, the game-over
// movie (MPEG-1 video and MP2 audio, 320 x 240); none in a build without
// FFmpeg. False when an encoder fails.
bool sample_movies(std::vector<SampleFile>* out);
// "In/" and "Out/": the numbered pictures, the music and the narrations.
void sample_slides(std::vector<SampleFile>* out);

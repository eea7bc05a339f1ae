// Writes a long movie in the game's movie layout (MPEG-1 in a program
// stream, small and silent, so it is quick to make): a start-up movie that
// an end-to-end test stops the program in.
// Usage: e2e-long-movie PATH SECONDS
#include "tests/fixtures/movie_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: e2e-long-movie PATH SECONDS\n");
        return 2;
    }
    MovieSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.fps = 25;
    spec.frames = u32(std::atoi(argv[2])) * spec.fps;
    spec.paint = [](u32 frame, u32, u32) { return frame % 50 < 25 ? 0x204080u : 0x408020u; };
    std::string bytes = movie_mpeg(spec);
    std::ofstream out(argv[1], std::ios::binary);
    out << bytes;
    return !bytes.empty() && out.good() ? 0 : 1;
}

// The sample movies: short pictures that say which movie is playing by
// their colours, each with a tone.
#include "tools/sample_media.h"

#include "platform/plat_types.h"

#if OSTREVANE_HAVE_FFMPEG
#include "tests/fixtures/movie_builder.h"
#endif

#include <cmath>

namespace {
#if OSTREVANE_HAVE_FFMPEG
// A ring of `ring` over a background of `back`, growing over the movie.
MovieSpec sample_ring(u32 frames, u32 back, u32 ring, double tone)
{
    MovieSpec spec;
    spec.frames = frames;
    spec.tone_hz = tone;
    spec.paint = [frames, back, ring](u32 frame, u32 x, u32 y) {
        double dx = double(x) - 160, dy = double(y) - 120;
        double r = std::sqrt(dx * dx + dy * dy);
        double radius = 10 + 100.0 * frame / frames;
        return std::fabs(r - radius) < 8 ? ring : back;
    };
    return spec;
}
#endif
}

bool sample_movies(std::vector<SampleFile>* out)
{
#if OSTREVANE_HAVE_FFMPEG
    struct Movie {
        const char* path;
        u32 frames, back, ring;
        double tone;
    };
    // The logo at start-up, the sample level's (tribe 0, level 0, map 0)
    // intro and outro, and game over.
    const Movie movies[] = {
        {"movies/marbecklogompeg.dat", 45, 0x102040, 0xF0C020, 660},
        {"movies/000INTRO.DAT", 45, 0x104010, 0x40F040, 440},
        {"movies/000OUTRO.DAT", 45, 0x401040, 0xF040F0, 550},
        {"movies/EULOGY.DAT", 45, 0x200000, 0xC02020, 220},
    };
    for (const Movie& m : movies) {
        std::string bytes = movie_mpeg(sample_ring(m.frames, m.back, m.ring, m.tone));
        if (bytes.empty())
            return false;
        out->push_back({m.path, bytes});
    }
#endif
    return true;
}

// The 3D provider on the platform's renderer: listed only when built,
// reverb after the dry signal, direction without distance attenuation, and
// the same output for the same input.
#include "audio/vsd_provider.h"
#include "tests/audio/vsd_fixture.h"

#include <cstring>

namespace {
constexpr const char* kName = "Creative Labs EAX 2 (TM)";

struct Energy {
    double left = 0, right = 0;
    double total() const { return left + right; }
};

Energy energy(const std::vector<i16>& out, u32 from, u32 to)
{
    Energy e;
    for (u32 i = from; i < to; ++i) {
        e.left += double(out[2 * i]) * out[2 * i];
        e.right += double(out[2 * i + 1]) * out[2 * i + 1];
    }
    return e;
}

struct VsdProvider : VsdFixture {
    void SetUp() override
    {
        if (!vsd_provider_available())
            GTEST_SKIP() << "built without the 3D renderer";
        vsd_set_providers({kName});
        VsdFixture::SetUp();
    }

    // Opens the provider with the listener at the origin facing -z, in
    // environment `preset` at `room` hundredths of a decibel.
    static void open_provider(i32 preset, i32 room)
    {
        ASSERT_EQ(_VSD_Open3DProvider(1), 0u);
        VsdListenerAttr l{};
        l.flags = VSD_LISTENER_ENVIRONMENT | VSD_LISTENER_ROOM | VSD_LISTENER_ORIENTATION;
        l.environment = preset;
        l.room_level = room;
        l.front[2] = -1.0f;
        l.up[1] = 1.0f;
        _VSD_Set3DAttributes(1, &l);
    }

    // A looping constant placed at (x, y, z) through the provider.
    static u32 place(float x, float y, float z, u16 left = 32768, u16 right = 32768)
    {
        u32 voice = _VSD_AllocateVoiceForHandle(1, load(sound_constant(64, 8000), 44100, 1));
        VsdVoiceAttr a{};
        a.flags = VSD_VOICE_VOLUME | VSD_VOICE_RATE | VSD_VOICE_3D | VSD_VOICE_POSITION;
        a.voice = voice;
        a.volume[0] = left;
        a.volume[1] = right;
        a.rate = 44100;
        a.positional = 1.0f;
        a.x = x;
        a.y = y;
        a.z = z;
        _VSD_SetVoiceAttr(&a);
        _VSD_StartVoice(voice);
        return voice;
    }
};

TEST(VsdProviderList, TheRendererIsListedOnlyWhenBuilt)
{
    vsd_reset_providers();  // whatever an earlier test named
    vsd_choose_backend(VsdBackend::null);
    _VSD_Init();
    VsdDriverConfig c = vsd_test_config();
    _VSD_InitDriver(&c);
    std::vector<std::string> names;
    u32 iterator = 0, handle = 0;
    const char* name = nullptr;
    while (_VSD_Enumerate3DProviders(&iterator, &handle, &name))
        names.push_back(name);
    if (vsd_provider_available())
        EXPECT_EQ(names, std::vector<std::string>{kName});
    else
        EXPECT_TRUE(names.empty());
    _VSD_QuitDriver(1);
    _VSD_Quit();
    vsd_choose_backend(VsdBackend::unset);
}

// A 2 ms click, then silence: the reverb keeps sounding after it, and a
// reverb level of -100 dB or a closed provider leave only the dry click (and
// the renderer's 16-bit dither).
TEST_F(VsdProvider, ReverbSoundsAfterTheDrySignalEnds)
{
    const struct { bool provider; i32 preset, room; bool tail; } cases[] = {
        {false, 0, 0, false}, {true, 5, 0, true}, {true, 10, 0, true}, {true, 5, -10000, false}};
    for (auto c : cases) {
        if (c.provider)
            open_provider(c.preset, c.room);
        play(load(sound_constant(88, 20000)));
        std::vector<i16> out = mix(44100);
        Energy dry = energy(out, 0, 88);
        Energy tail = energy(out, 2048, 44100);
        EXPECT_GT(dry.total(), 2 * 88 * 19000.0 * 19000.0) << c.preset;
        if (c.tail)
            EXPECT_GT(tail.total(), 1e7) << c.preset;
        else
            EXPECT_LT(tail.total(), 1e5) << c.preset << " " << c.room; // dither at most
        _VSD_Close3DProvider(1);
    }
}

TEST_F(VsdProvider, TheSameInputRendersTheSameOutput)
{
    std::vector<i16> runs[2];
    for (auto& run : runs) {
        open_provider(13, 0);
        u32 placed = place(-3.0f, 0.0f, -1.0f);
        u32 plain = play(load(sound_constant(300, 12000)));
        run = mix(8192);
        _VSD_FreeVoice(placed);
        _VSD_FreeVoice(plain);
        _VSD_Close3DProvider(1);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// Position gives direction only: the program's gains already hold the
// distance, so a voice ten or a thousand units away sounds as loud.
TEST_F(VsdProvider, PositionPansWithoutAttenuating)
{
    open_provider(0, -10000);
    const struct { float x, z; bool louder_left; } cases[] = {
        {-10.0f, 0.0f, true}, {-1000.0f, 0.0f, true}, {10.0f, 0.0f, false}, {1000.0f, 0.0f, false}};
    double totals[4];
    for (u32 i = 0; i < 4; ++i) {
        u32 voice = place(cases[i].x, 0.0f, cases[i].z);
        Energy e = energy(mix(4096), 1024, 4096);
        if (cases[i].louder_left)
            EXPECT_GT(e.left, 2 * e.right) << cases[i].x;
        else
            EXPECT_GT(e.right, 2 * e.left) << cases[i].x;
        totals[i] = e.total();
        _VSD_FreeVoice(voice);
        mix(1024);
    }
    EXPECT_NEAR(totals[1] / totals[0], 1.0, 0.01);
    EXPECT_NEAR(totals[3] / totals[2], 1.0, 0.01);
}

// Until the program turns it, the listener faces its forward: its x is to
// the right.
TEST_F(VsdProvider, TheListenerFacesForwardWhenOpened)
{
    ASSERT_EQ(_VSD_Open3DProvider(1), 0u);
    place(-10.0f, 0.0f, 0.0f);
    Energy e = energy(mix(4096), 1024, 4096);
    EXPECT_GT(e.left, 2 * e.right);
}

// A placed voice is heard at the mean of its two gains, not panned by them.
TEST_F(VsdProvider, PlacedVoiceTakesTheMeanOfItsGains)
{
    open_provider(0, -10000);
    u32 even = place(0.0f, 0.0f, -5.0f, 16384, 16384);
    Energy a = energy(mix(4096), 1024, 4096);
    _VSD_FreeVoice(even);
    mix(1024);
    u32 uneven = place(0.0f, 0.0f, -5.0f, 32768, 0);
    Energy b = energy(mix(4096), 1024, 4096);
    _VSD_FreeVoice(uneven);
    EXPECT_GT(a.total(), 0.0);
    EXPECT_NEAR(b.left / a.left, 1.0, 0.01);
    EXPECT_NEAR(b.right / a.right, 1.0, 0.01);
}
}

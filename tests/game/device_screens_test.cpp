// The front end's real screens drawn by the whole program on the OpenGL
// device and on the software device, from the sample data, compared pixel
// by pixel in both 16-bit layouts: the title, the options, the slot screen,
// the map select, the HUD over the level and the outro's statistics.
// Skipped, with the reason, where no OpenGL 3.3 context opens.
#include "tests/game/screen_runs.h"

#include <algorithm>

namespace {

constexpr u32 kW = kShotW, kH = kShotH;

const std::vector<Screen> kScreens = {
    {"title", MODE_TITLE, 50},         {"options", MODE_OPTIONS, 50}, {"slot screen", MODE_SLOT_SELECT, 50},
    {"map select", MODE_MAP_SELECT, 90}, {"HUD over the level", MODE_PLAY, 120}, {"outro", MODE_OUTRO, 40},
};

// Title, options and back, a new game through the slot screen and the map
// select into the level, and out of it into the outro.
InputScript screens_script()
{
    InputScript s;
    for (u32 i = 0; i < 4; ++i)
        s.press(MODE_TITLE, 60 + 4 * i, i == 3 ? KEY_RETURN : i == 2 ? KEY_DOWN : KEY_UP);
    s.press(MODE_OPTIONS, 60, KEY_ESCAPE);
    s.press_anew(MODE_TITLE, 60, KEY_UP).press(MODE_TITLE, 64, KEY_UP).press(MODE_TITLE, 68, KEY_RETURN);
    s.press(MODE_SLOT_SELECT, 60, KEY_RETURN);
    s.press(MODE_MAP_SELECT, 100, KEY_RETURN);
    s.press(MODE_PLAY, 130, KEY_Z);
    return s;
}

using DeviceScreens = ScreenRuns;

// Within the rounding the device tests allow: 2 steps a channel (GL blends
// at 8 bits and rounds, the rasterizer truncates).
bool near(u16 a, u16 b, bool rgb565)
{
    return pixels_near(a, b, rgb565, 2);
}

// The OpenGL pixels that match neither the software pixel at their place
// nor one within two pixels of it: the two devices' edge rules and texel
// positions may differ that much (the sky's texel rows near the horizon),
// and nothing more.
std::vector<std::string> differences(const Frame& software, const Frame& gl, bool rgb565)
{
    std::vector<std::string> out;
    for (u32 y = 0; y < kH; ++y)
        for (u32 x = 0; x < kW; ++x) {
            u16 g = gl[y * kW + x];
            bool matched = false;
            for (u32 dy = y > 1 ? y - 2 : 0; dy <= std::min(y + 2, kH - 1) && !matched; ++dy)
                for (u32 dx = x > 1 ? x - 2 : 0; dx <= std::min(x + 2, kW - 1) && !matched; ++dx)
                    matched = near(software[dy * kW + dx], g, rgb565);
            if (!matched) {
                char line[80];
                std::snprintf(line, sizeof line, "(%u,%u) software %04X gl %04X", x, y, software[y * kW + x], g);
                out.emplace_back(line);
            }
        }
    return out;
}

TEST_F(DeviceScreens, OpenGlDrawsWhatTheSoftwareDeviceDraws)
{
    for (bool rgb565 : {true, false}) {
        std::vector<Frame> gl = draw(kPlatGlDeviceGuid, kScreens, screens_script, rgb565);
        if (gl.empty())
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        std::vector<Frame> software = draw(kPlatSoftwareDeviceGuid, kScreens, screens_script, rgb565);
        ASSERT_EQ(gl.size(), kScreens.size());
        ASSERT_EQ(software.size(), kScreens.size());
        for (size_t i = 0; i < kScreens.size(); ++i) {
            const char* layout = rgb565 ? "565" : "555";
            ASSERT_FALSE(software[i].empty()) << layout << " " << kScreens[i].name;
            ASSERT_FALSE(gl[i].empty()) << layout << " " << kScreens[i].name;
            std::vector<std::string> differ = differences(software[i], gl[i], rgb565);
            EXPECT_TRUE(differ.empty()) << layout << " " << kScreens[i].name << ": " << differ.size()
                                        << " pixels differ, first " << differ.front();
        }
    }
}

}  // namespace

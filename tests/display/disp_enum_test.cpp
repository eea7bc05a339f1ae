// The display tree built from the headless back end, the comparisons the
// choice uses, the texture-format choosers and the diagnostics file.
#include "display/disp_exception.h"
#include "core/debug.h"
#include "core/render_options.h"
#include "display/disp_diag.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "tests/display/disp_tree.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test starts from a reset headless display, and TearDown frees the driver list so the next
// enumeration begins from an empty gDisplayDrivers.
class DisplayTree : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override { headless_display_reset(); }
    void TearDown() override { disp_free_drivers(); }

    // Enumerates with diagnostics on, in the test's folder; the file's bytes,
    // empty when no driver was kept.
    std::string enumerate_with_diagnostics(const char* file_name)
    {
        // The diagnostics file is read from the temp folder under the bare file name, so
        // enumeration runs with that folder as the working directory.
        char old_cwd[4096];
        if (!getcwd(old_cwd, sizeof old_cwd) || chdir(dir.path.c_str()) != 0)
            return {};
        // The flag is on only around this call, so enumerations in other tests write no file.
        gDisplayDiagnostics = true;
        bool any = disp_enumerate();
        gDisplayDiagnostics = false;
        if (chdir(old_cwd) != 0 || !any)
            return {};
        return dir.read(file_name);
    }

    // Each list node is cast to the record that holds it, treating the node as the start of its
    // DisplayDriver; devices and formats are walked the same way.
    static std::vector<DisplayDriver*> drivers()
    {
        std::vector<DisplayDriver*> out;
        for (ListNode* n = gDisplayDrivers.first; n; n = n->next)
            out.push_back(reinterpret_cast<DisplayDriver*>(n));
        return out;
    }
    static std::vector<RenderDevice*> devices(DisplayDriver* d)
    {
        std::vector<RenderDevice*> out;
        for (ListNode* n = d->devices.first; n; n = n->next)
            out.push_back(reinterpret_cast<RenderDevice*>(n));
        return out;
    }
    // "16:320x200,640x480 32:640x480"
    static std::string formats(RenderDevice* d)
    {
        std::string out;
        for (ListNode* f = d->formats.first; f; f = f->next) {
            auto* format = reinterpret_cast<DisplayFormat*>(f);
            if (!out.empty())
                out += ' ';
            out += std::to_string(format->bpp);
            out += ':';
            for (ListNode* r = format->resolutions.first; r; r = r->next) {
                auto* res = reinterpret_cast<DisplayResolution*>(r);
                // A comma goes before every resolution except the first, and a space separates the
                // depths.
                out += std::string(r == format->resolutions.first ? "" : ",") + res->name;
            }
        }
        return out;
    }
};

TEST_F(DisplayTree, DefaultDisplayOffersTheSoftwareDeviceAtSixteenBits)
{
    // The default headless set-up gives one primary driver with a single software device and only
    // 16-bit modes, from 320x200 to 1024x768.
    ASSERT_TRUE(disp_enumerate());
    auto list = drivers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->guid, nullptr) << "the primary display has no GUID";
    auto devs = devices(list[0]);
    ASSERT_EQ(devs.size(), 1u);
    EXPECT_STREQ(devs[0]->name, "Software rasterizer");
    EXPECT_EQ(devs[0]->caps[CAP_SOFTWARE_DEVICE], 1);
    EXPECT_EQ(devs[0]->caps[CAP_SOFTWARE_RASTERIZER], 1);
    EXPECT_EQ(devs[0]->depth_format.bit_count, 16u);
    EXPECT_EQ(formats(devs[0]), "16:320x200,320x240,400x300,512x384,640x480,800x600,1024x768");
}

// Each device lacks exactly one required capability, so every device is dropped, the driver is
// left with none and is dropped too, and enumeration reports nothing kept.
TEST_F(DisplayTree, DevicesBelowTheMinimumAreDroppedWithTheirDriver)
{
    using Break = void (*)(PlatDeviceDesc&);
    const Break breaks[] = {
        [](PlatDeviceDesc& d) { d.valid &= ~DV_ZDEPTHS; },
        [](PlatDeviceDesc& d) { d.valid &= ~DV_TRICAPS; },
        [](PlatDeviceDesc& d) { d.color_model = CM_MONO; },
        [](PlatDeviceDesc& d) { d.texture_op_caps &= ~TO_SELECTARG1; },
        [](PlatDeviceDesc& d) { d.texture_op_caps &= ~TO_DISABLE; },
        [](PlatDeviceDesc& d) { d.max_blend_stages = 0; },
        [](PlatDeviceDesc& d) { d.cull_caps = CULL_CW; },
        [](PlatDeviceDesc& d) { d.z_cmp_caps = CMP_LESS; },
    };
    std::vector<HeadlessDevice> all;
    for (u32 i = 0; i < std::size(breaks); ++i) {
        HeadlessDevice d = test_device(i, DB_16);
        breaks[i](d.hw);
        all.push_back(d);
    }
    headless_display_set_drivers({test_driver(true, 0, all, {headless_mode(640, 480, 16)})});
    EXPECT_FALSE(disp_enumerate());
    EXPECT_EQ(gDisplayDrivers.first, nullptr);
}

// 319 wide and 199 high are refused while 320x200 is kept, and 800x600x32 is offered before
// 640x480x32 yet listed after it.
TEST_F(DisplayTree, EightBitAndSmallModesNeverAppear)
{
    std::vector<PlatSurfaceDesc> modes = {
        headless_mode(640, 480, 8),  headless_mode(319, 240, 16), headless_mode(320, 199, 16),
        headless_mode(800, 600, 32), headless_mode(320, 200, 16), headless_mode(640, 480, 24),
        headless_mode(640, 480, 16), headless_mode(640, 480, 32), headless_mode(640, 480, 16),
    };
    headless_display_set_drivers({test_driver(true, 0, {test_device(1, DB_8 | DB_16 | DB_32)}, modes)});
    ASSERT_TRUE(disp_enumerate());
    EXPECT_EQ(formats(devices(drivers()[0])[0]), "16:320x200,640x480 32:640x480,800x600")
        << "24 bits is not among the device's depths; a size is listed once";
}

// 24 and 32 bits are never taken, and 16 is chosen over 8 whichever comes first.
TEST_F(DisplayTree, DepthFormatChoiceKeepsOnlyEightAndSixteenBits)
{
    struct Case {
        std::vector<u32> z_bits;
        u32 chosen; // 0: the device is dropped
    };
    const Case cases[] = {{{24, 32}, 0}, {{32}, 0}, {{8, 16, 24}, 16}, {{24, 8}, 8}, {{16, 8}, 16}};
    for (const Case& c : cases) {
        headless_display_set_drivers({test_driver(true, 0, {test_device(1, DB_16, c.z_bits)}, {headless_mode(640, 480, 16)})});
        bool any = disp_enumerate();
        EXPECT_EQ(any, c.chosen != 0) << c.z_bits.size() << " formats, first " << c.z_bits[0];
        if (any) {
            EXPECT_EQ(devices(drivers()[0])[0]->depth_format.bit_count, c.chosen);
        }
    }
}

// The software device (4) comes first and the software rasterizer (3) last, with ordinary devices
// 1 and 2 between them in the order enumerated.
TEST_F(DisplayTree, SoftwareDevicesComeFirstThenEnumerationOrder)
{
    HeadlessDevice rasterizer = test_device(3, DB_16);
    rasterizer.hw.device_kind = DK_SOFTWARE_RASTERIZER;
    HeadlessDevice software = test_device(4, DB_16);
    software.hw.device_kind = DK_SOFTWARE_DEVICE;
    headless_display_set_drivers({test_driver(
        true, 0, {test_device(1, DB_16), rasterizer, software, test_device(2, DB_16)}, {headless_mode(640, 480, 16)})});
    ASSERT_TRUE(disp_enumerate());
    std::string order;
    for (RenderDevice* d : devices(drivers()[0]))
        order += d->name + std::string(";");
    EXPECT_EQ(order, "device 4;device 1;device 2;device 3;");
}

TEST(DisplayCompare, NearestFormatAndResolution)
{
    DisplayFormat f16{}, f32{};
    f16.bpp = 16;
    f32.bpp = 32;
    // A positive result favours the first argument.
    EXPECT_GT(disp_format_compare_nearest(&f32, &f16, 32), 0) << "deepest not deeper than wanted";
    EXPECT_LT(disp_format_compare_nearest(&f32, &f16, 24), 0);
    // The result is the stored depth minus the given one in a wide type, so 16 - 2^32 stays
    // negative and does not wrap.
    EXPECT_EQ(disp_format_compare(&f16, 0x100000000LL), 16 - 0x100000000LL) << "no overflow on huge stored depths";

    DisplayResolution a{}, b{};
    a.width = 800, a.height = 600, b.width = 640, b.height = 480;
    // Towards 1024x768 the larger 800x600 is nearer; towards 700x500 it is too big, so 640x480
    // wins; with widths equal, towards 800x700 the taller 800x600 wins.
    EXPECT_GT(disp_res_compare_nearest(&a, &b, 1024, 768), 0);
    EXPECT_LT(disp_res_compare_nearest(&a, &b, 700, 500), 0);
    b.width = 800, b.height = 480;
    EXPECT_GT(disp_res_compare_nearest(&a, &b, 800, 700), 0);
    // With widths equal, the result is the height minus the requested one: 600 - 0xFFFFFFFF.
    EXPECT_EQ(disp_res_compare(&a, 800, 0xFFFFFFFFLL), 600 - 0xFFFFFFFFLL);

    Guid g = test_guid(7);
    EXPECT_EQ(disp_guid_compare(&g, g), 0);
    EXPECT_EQ(disp_guid_compare(nullptr, g), -1);
    EXPECT_EQ(disp_guid_compare(nullptr, Guid{}), 0);
}

// Each category keeps its own best: 565 beats 555, which is a green bit short, and 888, which has
// more bits; 8888 beats 4444; the z-buffer format fits no category.
TEST(DisplayTextureFormats, ChoosersKeepTheSmallestShortfallThenFewerBits)
{
    PlatPixelFormat pal8{32, PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
    PlatPixelFormat pal8b = pal8;
    pal8b.fourcc = 1; // a second indexed format to tell them apart
    PlatPixelFormat rgb888 = headless_rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0);
    PlatPixelFormat rgb565 = headless_rgb_format(16, 0xF800, 0x7E0, 0x1F, 0);
    PlatPixelFormat rgb555 = headless_rgb_format(16, 0x7C00, 0x3E0, 0x1F, 0);
    PlatPixelFormat argb4444 = headless_rgb_format(16, 0xF00, 0xF0, 0xF, 0xF000);
    PlatPixelFormat argb1555 = headless_rgb_format(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    PlatPixelFormat argb8888 = headless_rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    PlatPixelFormat z16 = headless_zbuffer_format(16);
    TextureChoice c{};
    for (const PlatPixelFormat& f : {pal8, rgb888, argb4444, rgb565, argb8888, argb1555, rgb555, z16, pal8b})
        disp_texture_format_offer(&c, f);
    ASSERT_TRUE(c.found[TEX_INDEXED] && c.found[TEX_PLAIN] && c.found[TEX_ALPHA] && c.found[TEX_ONE_BIT_ALPHA]);
    EXPECT_EQ(c.formats[TEX_INDEXED].fourcc, 1u) << "the last indexed format wins";
    EXPECT_EQ(c.formats[TEX_PLAIN].g_mask, 0x7E0u) << "no shortfall, fewer bits, first offered";
    EXPECT_EQ(c.formats[TEX_ALPHA].a_mask, 0xFF000000u) << "4444 lacks a bit of every channel";
    EXPECT_EQ(c.formats[TEX_ONE_BIT_ALPHA].a_mask, 0x8000u);

    const std::pair<PlatPixelFormat, const char*> names[] = {
        {pal8, "indexed 8"}, {rgb565, "rgb 565"}, {argb1555, "argb 1555"}, {z16, "unknown format"}};
    for (const auto& [f, name] : names) {
        char out[32];
        disp_texture_format_name(f, out, sizeof out);
        EXPECT_STREQ(out, name);
    }
}

// Only letters and digits are kept, ".dispdiag" is added, and "unnamed" is used when nothing is
// left.
TEST(DisplayDiagnostics, FileNameKeepsLettersAndDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"my-pc.local", "mypclocal.dispdiag"},
        {"Box_42", "Box42.dispdiag"},
        {"-._", "unnamed.dispdiag"},
        {"", "unnamed.dispdiag"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(disp_diag_file_name(name), file) << name;
}

// Builds the expected file the way a reader of the format would.
struct Expected {
    std::string bytes;
    Expected& tag(u8 t, const char* label = nullptr)
    {
        bytes.push_back(static_cast<char>(t));
        if (label)
            bytes.append(label, std::strlen(label) + 1);
        return *this;
    }
    Expected& u32le(u32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    Expected& text(const char* s)
    {
        bytes.append(s, std::strlen(s) + 1);
        return *this;
    }
    // Records whose fields are all 32-bit words, in declaration order.
    template <class Record>
    Expected& words(const Record& r)
    {
        // The record must divide into whole words, or the copy would leave bytes out of the
        // expected file.
        static_assert(sizeof(Record) % 4 == 0);
        u32 w[sizeof(Record) / 4];
        // Each word is written out little-endian, so the expected bytes do not depend on the
        // host's byte order.
        std::memcpy(w, &r, sizeof r);
        for (u32 v : w)
            u32le(v);
        return *this;
    }
    Expected& raw(const void* p, std::size_t n)
    {
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
};

// Tag 2 opens a named section and 3 closes it, 4 opens a named list and 5 closes it; the name
// "test-box.1" becomes "testbox1" at the head of the file.
TEST_F(DisplayTree, DiagnosticsFileOfAOneModeTree)
{
    HeadlessDriver driver = headless_software_driver(320, 200);
    driver.hw.video_memory_total = 0x12345678;
    headless_display_set_drivers({driver});
    headless_display_set_computer_name("test-box.1");
    // The options are reset and then set, so the Preferences record at the end holds known values,
    // such as Quality 2 as its first word.
    gRenderOptions = RenderOptions{};
    gRenderOptions.Quality = 2;
    gRenderOptions.Fades = 1;
    gRenderOptions.Contrast = 1.0f;
    std::string file = enumerate_with_diagnostics("testbox1.dispdiag");
    ASSERT_FALSE(file.empty());

    const HeadlessDevice& dev = driver.devices[0];
    auto* tree_driver = reinterpret_cast<DisplayDriver*>(gDisplayDrivers.first);
    auto* tree_device = reinterpret_cast<RenderDevice*>(tree_driver->devices.first);
    Expected e;
    e.text("testbox1");
    e.tag(2, "Enumeration").tag(4, "DDraw Devices");
    e.tag(2, "Headless display").tag(6, "GUID").raw(std::string(16, '\0').data(), 16);
    e.tag(7, "Description").text("Headless display").tag(7, "Name").text("display");
    e.tag(8, "Monitor").u32le(0);
    e.tag(9, "Driver Caps").words(driver.hw).tag(9, "HEL Caps").words(driver.hel);
    e.tag(4, "D3D Devices");
    e.tag(2, dev.name.c_str()).tag(6, "GUID").words(dev.guid);
    e.tag(7, "Description").text(dev.description.c_str()).tag(7, "Name").text(dev.name.c_str());
    e.tag(10, "HW Device Desc").words(dev.hw).tag(10, "HEL Device Desc").words(dev.hel);
    e.tag(4, "Z Buffer Formats").tag(11, "16 bit").words(dev.zbuffer_formats[0]).tag(5);
    e.tag(4, "Display Modes").tag(12, "320x200x16").words(driver.modes[0]).tag(5);
    // These close, in order, the device, the device list, the driver, the driver list and the
    // Enumeration section.
    e.tag(3).tag(5).tag(3).tag(5).tag(3);
    e.tag(4, "Initialisation").tag(4, "Headless display").tag(4, dev.name.c_str()).tag(4, "16 bit");
    e.tag(2, "320x200");
    // The capability bytes are taken from the built tree itself, so this checks where they sit in
    // the file, not their values.
    e.tag(16, "DirectDraw Capabilities").raw(tree_driver->caps, 8);
    e.tag(17, "Direct3D Capabilities").raw(tree_device->caps, 28);
    e.tag(11, "Indexed texture format").words(PlatPixelFormat{});
    e.tag(11, "Normal texture format").words(PlatPixelFormat{32, PF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0});
    e.tag(11, "Alpha texture format")
        .words(PlatPixelFormat{32, PF_RGB | PF_ALPHAPIXELS, 0, 32, 0xF800, 0x7E00000, 0x1F, 0xF8000000});
    e.tag(11, "Colourkey texture format").words(PlatPixelFormat{});
    // These close the 320x200 section and the four lists opened under Initialisation.
    e.tag(3).tag(5).tag(5).tag(5).tag(5);
    e.tag(18, "Preferences").u32le(2);
    const u8 option_bytes[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    e.raw(option_bytes, 12).u32le(0).u32le(0x3F800000).u32le(0);
    // A final zero byte ends the file.
    e.bytes.push_back('\0');
    EXPECT_EQ(file.size(), e.bytes.size());
    // std::mismatch gives the offset of the first differing byte for the failure message.
    EXPECT_TRUE(file == e.bytes) << "first difference at byte "
                                 << std::mismatch(file.begin(), file.end(), e.bytes.begin(), e.bytes.end()).first -
                                        file.begin();
    EXPECT_EQ(tree_driver->caps[DRV_PRIMARY_GAMMA], 1);
    EXPECT_FALSE(gDisplayOpen) << "every mode tried is closed again";
}

TEST_F(DisplayTree, VideoLayerFailuresAreThrown)
{
    struct Case {
        // Pointer to the fault flag this case switches on.
        bool HeadlessDisplayFaults::*fault;
        const char* message;
    };
    const Case cases[] = {{&HeadlessDisplayFaults::start_fails, "Couldn't load DirectDraw library"},
                          {&HeadlessDisplayFaults::enum_fails, "Couldn't enumerate DirectDraw devices()"}};
    for (const Case& c : cases) {
        headless_display_reset();
        headless_display_faults().*c.fault = true;
        // Enumeration must throw; returning normally is reported as a failure carrying the
        // expected message.
        try {
            disp_enumerate();
            ADD_FAILURE() << c.message;
        } catch (const dulvo_exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Freed inside the loop, since TearDown runs only once for all the cases.
        disp_free_drivers();
    }
}

TEST_F(DisplayTree, DiagnosticsRecordAModeThatWouldNotOpen)
{
    headless_display_set_drivers({headless_software_driver(320, 240)});
    headless_display_faults().refused_modes.push_back({320, 240, 16});
    headless_display_set_computer_name(nullptr);
    std::string file = enumerate_with_diagnostics("unnamed.dispdiag");
    ASSERT_FALSE(file.empty());
    // A mode that opened has its name followed directly by tag 0x10; a refused one has tag 1 and
    // the error text first.
    std::string opened = std::string("\x02") + "320x200" + '\0' + '\x10';
    std::string refused = std::string("\x02") + "320x240" + '\0' + '\x01' + "Couldn't open mode" + '\0' + '\x10';
    EXPECT_NE(file.find(opened), std::string::npos);
    EXPECT_NE(file.find(refused), std::string::npos);
    EXPECT_EQ(file.rfind("unnamed", 0), 0u) << "a machine without a name";
}

// Diagnostics the file system stops taking part way (a full disk) are said
// once a run, though every enumeration writes the file again.
TEST_F(DisplayTree, DiagnosticsAFullDiskRefusesAreSaidOnce)
{
    constexpr rlim_t kRoom = 256;  // less than the caps of one driver
    headless_display_set_computer_name("test-box.1");
    // Forgetting earlier failures first keeps an earlier test from silencing this warning; they
    // are forgotten again afterwards for the tests that follow.
    disp_diag_forget_failure();
    testing::internal::CaptureStderr();
    {
        FileSizeLimit full(kRoom);
        EXPECT_TRUE(full.set);
        for (int i = 0; i < 2; i++)
            enumerate_with_diagnostics("testbox1.dispdiag");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    disp_diag_forget_failure();
    debug_log_forget_failure();
    const std::string warning = "warning: display diagnostics not written to testbox1.dispdiag: " +
                                std::string(std::strerror(EFBIG)) + "\n";
    const size_t at = said.find(warning);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(warning, at + 1), std::string::npos) << "said once: " << said;
    // The file keeps exactly the bytes the limit let through.
    EXPECT_EQ(dir.read("testbox1.dispdiag").size(), kRoom);
}

TEST(DisplayException, MessagesThroughTheBase)
{
    auto message_of = [](auto thrower) -> std::string {
        try {
            thrower();
        } catch (const dulvo_exception& e) {
            return e.message();
        }
        return "not thrown";
    };
    // Names passed to the d3d and ddraw exceptions come back with "()" appended, while a
    // display_exception message is returned unchanged.
    EXPECT_EQ(message_of([] { throw d3d_exception("CreateDevice", 0x887600E1u); }), "CreateDevice()");
    EXPECT_EQ(message_of([] { throw ddraw_exception("SetDisplayMode", 5); }), "SetDisplayMode()");
    EXPECT_EQ(message_of([] { throw display_exception("No texture format"); }), "No texture format");

    d3d_exception original("copy", 3);
    // A copy keeps both the message and the result code.
    d3d_exception copy = original;
    EXPECT_EQ(copy.message(), "copy()");
    EXPECT_EQ(copy.result(), 3u);
}

} // namespace

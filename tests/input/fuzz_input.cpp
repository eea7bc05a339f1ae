// Fuzz target for the readers of outside input data: demo recordings and
// the bindings text from the settings store. The first byte picks the
// reader; the rest is the file or the text.
#include "core/mem_pools.h"
#include "input/demo.h"
#include "input/input_bindings.h"
#include "input/input_devices.h"
#include "platform/headless/headless_input.h"
#include "tests/fixtures/demo_fixture.h"
#include "tests/fuzz/fuzz_replay.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The headless devices stand behind the input code the readers live in.
    static bool heap = (headless_input_reset(), mem_heap_create() != nullptr);
    if (!heap)
        return 0;
    const u8 which = data[0] % 3;
    data++;
    size--;
    if (which == 0) {
        std::FILE* f = std::tmpfile();
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::rewind(f);
        DemoRecord* records;
        u32 n = demo_read(f, &records);
        std::fclose(f);
        u32 sum = 0;
        for (u32 i = 0; i < n; i++)
            sum += records[i].buttons + static_cast<u8>(records[i].stick_x);
        (void)sum;
        mem_heap_reset();
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    BindingMap map{};
    u32 selectors[AXIS_SELECTORS] = {};
    u8 group = 0;
    input_parse_bindings(text.c_str(), which == 2, &map, selectors, &group);
    JoystickDevice joy{};
    std::memcpy(joy.axis, selectors, sizeof selectors);
    char out[INPUT_BINDING_TEXT_SIZE];
    input_format_bindings(which == 2 ? &joy : nullptr, map, group, out);
    JoyState state{};
    for (u32 s : selectors) {
        i32 v;
        input_axis_value(state, s, &v);
    }
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    auto add_text = [&](u8 which, const std::string& s) {
        std::string seed = std::string(1, static_cast<char>(which)) + s;
        add(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    };
    add_text(0, demo_file({{0x4000, 12, -5, 100}, {0x0001, 0, 0, 0}, {0, 4095, 127, -128}}));
    add_text(0, demo_file({{0x4000, 12, -5, 100}}, 0x20000001));
    add_text(1, "00CB00CD00C800D0001E001F0039002D001C001900C900D1002C00187F");
    add_text(2, "X1:00000000 Y1:00000004 X2:0000000C Y2:00000010 "
                "00200021002200230004000500010000000300070009000800020006FF");
}

// The save record's reader and its limits.
#include "game/save_slot.h"

#include <cstring>

namespace {

u8 clamp_u8(u8 v, u8 lo, u8 hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

constexpr u8 kLastLevel = 8;
constexpr u8 kLastResumeMap = 5;
constexpr u8 kLastCompletedMap = 6;  // the last level's ending
constexpr u8 kMostHealth = 9;        // one digit on the display
constexpr i8 kSpeakerModes = 6;

}  // namespace

bool save_slot_parse(const u8* bytes, size_t size, SaveSlot* out)
{
    *out = SaveSlot{};
    // The record is zeroed first, so a rejected file reads as an empty slot; the size test comes
    // before bytes[0] is read.
    if (size != kSaveSlotSize || bytes[0] > 1)
        return false;
    std::memcpy(out, bytes, kSaveSlotSize);
    return true;
}

void save_slot_clamp(SaveSlot* s)
{
    // A maximum of 0 becomes 5; health is then held to 1 through the new maximum, so a maximum of
    // 12 becomes 9 and a health of 0 becomes 1.
    s->health_max = s->health_max == 0 ? 5 : clamp_u8(s->health_max, 1, kMostHealth);
    s->health = clamp_u8(s->health, 1, s->health_max);
    s->resume[0] = 1;
    s->resume[1] = clamp_u8(s->resume[1], 1, kLastLevel);
    s->resume[2] = clamp_u8(s->resume[2], 1, kLastResumeMap);
    s->resume[3] = 0;
    // Bits other than the found and all-coins flags are cleared.
    for (u8& flags : s->map_flags)
        flags &= MAP_FLAG_FOUND | MAP_FLAG_ALL_COINS;
    s->completed[0] = 1;
    s->completed[1] = clamp_u8(s->completed[1], 1, kLastLevel);
    s->completed[2] = clamp_u8(s->completed[2], 1, kLastCompletedMap);
    s->completed[3] = 0;
    s->highest_level = clamp_u8(s->highest_level, 1, kLastLevel);
    s->highest_map = clamp_u8(s->highest_map, 1, kLastResumeMap);
    // speaker_mode is signed, so negative values also fall back to 1.
    if (s->speaker_mode < 1 || s->speaker_mode > kSpeakerModes)
        s->speaker_mode = 1;
    // Any nonzero byte becomes 1.
    s->vibration = s->vibration != 0;
    s->look_inverted = s->look_inverted != 0;
    s->panel_display = s->panel_display != 0;
}

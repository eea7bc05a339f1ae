// "Sound Options": effect and music volumes, the speaker configuration the
// library accepts, and the music heard while the cursor rests on "Music
// Volume". Every change is applied and stored at once.
#include "game/menu.h"

#include "audio/audio_services.h"
#include "core/reg_store.h"
#include "game/save.h"

u8 gMenuMusicPreview;

namespace {

MenuItem sSoundItems[8];

constexpr i32 kEffectsRow = 2;
constexpr i32 kMusicRow = 3;
constexpr i32 kSpeakerValueRow = 5;
constexpr i32 kVolumeStep = 16;
constexpr i32 kVolumeMax = 128;
constexpr i32 kPreviewTrack = 1;
constexpr i32 kSpeakerModes = 6;

struct SpeakerLabel {
    u32 message;
    i32 event;
};
// By speaker mode 1..6.
constexpr SpeakerLabel kSpeakerLabels[kSpeakerModes] = {{52, 3}, {57, 3}, {53, 5}, {54, 4}, {55, 5}, {56, 5}};
// The cycle, by mode: the next mode to the left and to the right.
constexpr i32 kSpeakerLeft[kSpeakerModes + 1] = {0, 3, 1, 4, 5, 6, 2};
constexpr i32 kSpeakerRight[kSpeakerModes + 1] = {0, 2, 6, 1, 3, 4, 5};

struct VolumeEvents {
    i32 up;
    i32 down;
    i32 clamped;
};

// The 16 bits of a volume setting are signed: a stored -1 (65535) lies
// below the scale, not past its top.
i32 menu_volume(u16 setting)
{
    return static_cast<i16>(setting);
}

// One step of a volume, clamped to the scale.
u16 menu_step_one_volume(u16 value, const VolumeEvents& events)
{
    i32 v = menu_volume(value);
    bool options = menu_on_options_screen();
    if (menu_left_pressed()) {
        v -= kVolumeStep;
        if (options)
            menu_event(events.down);
        else
            menu_sound(kMenuSoundMove);
    } else if (v < kVolumeMax) {
        v += kVolumeStep;
        if (options)
            menu_event(events.up);
        else
            menu_sound(kMenuSoundMove);
    }
    if (v < 0) {
        menu_event(events.clamped);
        v = 0;
    }
    if (v > kVolumeMax)
        v = kVolumeMax;
    return static_cast<u16>(v);
}

bool menu_on_music_row()
{
    return gMenuCurrent == &gMenuSound && gMenuSound.selected == kMusicRow;
}

}  // namespace

MenuDesc gMenuSound = {42, 22, 8, 2, sSoundItems, menu_sound_sliders};

void menu_build_sound()
{
    MenuItem* m = sSoundItems;
    constexpr u32 kLR = MENU_PAD_LEFT_RIGHT;
    m[0] = {ui_text(12), 0, nullptr, 0, MENU_NEWLINE, 0};
    m[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    m[2] = {ui_text(84), 1, menu_step_volume, 0, MENU_LEFT | MENU_NEWLINE, kLR};
    m[3] = {ui_text(85), 1, menu_step_volume, 0, MENU_LEFT | MENU_NEWLINE, kLR};
    m[4] = {ui_text(51), 1, menu_cycle_speaker, 0, MENU_LEFT, kLR};
    m[5] = {ui_text(52), 0, nullptr, 0, MENU_RIGHT | MENU_NEWLINE | MENU_LIT_WITH_PREVIOUS, 0};
    m[6] = {ui_text(18), 1, menu_sound_defaults, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[7] = {ui_text(75), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}

void menu_speaker_label(i32 mode)
{
    if (mode < 1 || mode > kSpeakerModes)
        return;
    sSoundItems[kSpeakerValueRow].label = ui_text(kSpeakerLabels[mode - 1].message);
    menu_event(kSpeakerLabels[mode - 1].event);
}

u32 menu_step_volume(u32)
{
    if (gMenuSound.selected == kEffectsRow) {
        gSaveEffectsVolume = menu_step_one_volume(gSaveEffectsVolume, {6, 7, 8});
        gAudio.snd_set_effects_volume(gSaveEffectsVolume, 128);
        reg_set_dword("SoundVolume", gSaveEffectsVolume);
        return 0;
    }
    gSaveMusicVolume = menu_step_one_volume(gSaveMusicVolume, {9, 10, 11});
    gAudio.snd_set_music_volume(gSaveMusicVolume, 128);
    reg_set_dword("MusicVolume", gSaveMusicVolume);
    // While the cursor stays here the effects play at the music volume.
    gAudio.snd_set_effects_volume(gSaveMusicVolume, 128);
    return 0;
}

u32 menu_cycle_speaker(u32)
{
    i32 m = gAudio.snd_get_speaker_mode();
    // Without a sound system the cycle starts from the setting, so that six
    // refusals keep it.
    if (m < 1 || m > kSpeakerModes)
        m = gSaveSpeakerMode >= 1 && gSaveSpeakerMode <= kSpeakerModes ? gSaveSpeakerMode : 1;
    menu_sound(kMenuSoundMove);
    const i32* next = menu_left_pressed() ? kSpeakerLeft : kSpeakerRight;
    for (i32 i = 0; i < kSpeakerModes; i++) {
        m = next[m];
        gAudio.snd_set_speaker_mode(m);
        if (gAudio.snd_get_speaker_mode() == m)
            break;
    }
    gSaveSpeakerMode = static_cast<i16>(m);
    reg_set_dword("SpeakerMode", static_cast<u32>(gSaveSpeakerMode));
    menu_speaker_label(m);
    return 0;
}

u32 menu_sound_defaults(u32)
{
    gSaveSpeakerMode = 1;
    gSaveEffectsVolume = 127;
    gSaveMusicVolume = 96;
    gSaveSpeechVolume = 127;
    gAudio.snd_set_effects_volume(127, 128);
    gAudio.snd_set_music_volume(96, 128);
    reg_set_dword("SoundVolume", 127);
    reg_set_dword("MusicVolume", 96);
    reg_set_dword("SpeakerMode", 1);
    gAudio.snd_set_speaker_mode(1);
    menu_speaker_label(gAudio.snd_get_speaker_mode());
    return 0;
}

u32 menu_sound_sliders(u32)
{
    menu_draw_slider(85, 432, 0, static_cast<float>(menu_volume(gSaveEffectsVolume)), 0.0f, 128.0f);
    menu_draw_slider(107, 432, 0, static_cast<float>(menu_volume(gSaveMusicVolume)), 0.0f, 128.0f);
    return 0;
}

void menu_music_preview_begin()
{
    if (gMenuMusicPreview || !menu_on_music_row())
        return;
    gMenuMusicPreview = 1;
    if (menu_on_options_screen()) {
        gModeMusicTrack = kPreviewTrack;
        gAudio.stream_play_music(kPreviewTrack, 0);
    } else {
        gAudio.stream_resume_music();
    }
}

void menu_music_preview_end()
{
    if (gMenuMusicPreview && menu_on_music_row()) {
        gMenuMusicPreview = 0;
        if (menu_on_options_screen()) {
            gAudio.stream_stop_music();
            gModeMusicTrack = 0;
        } else {
            gAudio.stream_pause_music();
        }
    }
    gAudio.snd_set_effects_volume(gSaveEffectsVolume, 128);
    reg_set_dword("SoundVolume", gSaveEffectsVolume);
}

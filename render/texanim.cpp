// Texture animation: scrolling windows, palette cycles, flip-books and
// scrolling flip-books, stepped once per drawn frame. Indices from the file
// are checked here; an animation whose target, palette or frames are
// missing does nothing.
#include "render/texbank.h"

#include <cstring>

namespace {

// Texture coordinate slots hold float bit patterns in a u32; memcpy reinterprets them without
// aliasing problems.
float get_float(u32 slot)
{
    float f;
    std::memcpy(&f, &slot, 4);
    return f;
}

void set_float(u32* slot, float v) { std::memcpy(slot, &v, 4); }

Texture* target_of(const TextureAnim& a)
{
    TextureBank& b = gTextureBank;
    // A target past the bank gives null, so that animation does nothing.
    return a.target < static_cast<u32>(b.texture_count) ? &b.textures[a.target] : nullptr;
}

// The height of the texture's page as its coordinates see it; 0 for a flat
// colour or a page past the bank, which no window can scroll.
float span(const Texture& t)
{
    const TextureBank& b = gTextureBank;
    if ((t.flags & TEX_FLAT_COLOUR) || t.page < 0 || t.page >= b.page_count)
        return 0;
    return texbank_coord_height(b.pages[t.page]);
}

void write_window(Texture& t, float s, i32 base, i32 offset, i32 window)
{
    // v1 is one row past the window's end. With base 10, offset 3, window 15 and height 256, v0 is
    // 13/256 and v1 is 29/256.
    set_float(&t.v0, static_cast<float>(base + offset) / s);
    set_float(&t.v1, static_cast<float>(base + offset + window + 1) / s);
}

void scroll(TextureAnim& a)
{
    Texture* t = target_of(a);
    float s = t ? span(*t) : 0;
    if (s == 0)
        return;
    AnimScroll& f = a.scroll;
    // The current window is written before the offset advances, so the new offset shows on the
    // next frame.
    write_window(*t, s, f.base, f.offset, f.window);
    if (a.kind == ANIM_SCROLL_UP) {
        // Offset wraps within 0..window. With offset 2, step 5 and window 15, it goes to -3 and
        // then to 13.
        f.offset = static_cast<i16>(f.offset - f.step);
        if (f.offset < 0)
            f.offset = static_cast<i16>(f.offset + f.window + 1);
    } else {
        f.offset = static_cast<i16>(f.offset + f.step);
        if (f.offset > f.window)
            f.offset = static_cast<i16>(f.offset - (f.window + 1));
    }
}

void cycle(TextureAnim& a)
{
    TextureBank& b = gTextureBank;
    AnimCycle& f = a.cycle;
    if (f.palette >= static_cast<u32>(b.palette_count))
        return;
    // The palette rotates once every delay + 1 calls.
    if (f.countdown) {
        --f.countdown;
        return;
    }
    f.countdown = f.delay;
    TexturePalette& p = b.palettes[f.palette];
    if (!p.entries)
        return;
    // The last entry moves to the first, and the ones between shift up, so [A, B, C] becomes [C,
    // A, B]. An empty or reversed range rotates nothing.
    if (f.last > f.first) {
        u32 moved = p.entries[f.last];
        std::memmove(p.entries + f.first + 1, p.entries + f.first, (f.last - f.first) * sizeof(u32));
        p.entries[f.first] = moved;
    }
    // Marked dirty even when nothing moved.
    p.dirty = 1;
}

void flip(TextureAnim& a)
{
    AnimFlip& f = a.flip;
    Texture* t = target_of(a);
    if (f.count == 0 || !a.frames || !t)
        return;
    if (f.countdown) {
        --f.countdown;
        return;
    }
    f.countdown = f.delay;
    // Ping-pong does not repeat its end frames: count 3 runs 0, 1, 2, 1, 0, 1. A count of 1 stays
    // at 0.
    if (!f.ping_pong) {
        f.frame = static_cast<u8>(f.frame + 1 < f.count ? f.frame + 1 : 0);
    } else if (f.direction == 0) {
        if (f.frame + 1 < f.count) {
            ++f.frame;
        } else {
            f.direction = 1;
            f.frame = static_cast<u8>(f.frame ? f.frame - 1 : 0);
        }
    } else if (f.frame != 0) {
        --f.frame;
    } else {
        f.direction = 0;
        f.frame = static_cast<u8>(f.count > 1 ? 1 : 0);
    }
    *t = a.frames[f.frame < f.count ? f.frame : 0];
}

void strip(TextureAnim& a)
{
    AnimStrip& f = a.strip;
    Texture* t = target_of(a);
    if (f.count == 0 || !a.frames || !t)
        return;
    bool stepped = false;
    // Each wrap of the offset moves one frame: back when scrolling up, forward when scrolling
    // down, wrapping around the frame list.
    if (a.kind == ANIM_STRIP_UP) {
        f.offset = static_cast<i16>(f.offset - f.step);
        if (f.offset < 0) {
            f.offset = static_cast<i16>(f.offset + f.window + 1);
            f.frame = static_cast<u8>(f.frame ? f.frame - 1 : f.count - 1);
            stepped = true;
        }
    } else {
        f.offset = static_cast<i16>(f.offset + f.step);
        if (f.offset > f.window) {
            f.offset = static_cast<i16>(f.offset - (f.window + 1));
            f.frame = static_cast<u8>(f.frame + 1 < f.count ? f.frame + 1 : 0);
            stepped = true;
        }
    }
    // Keeps a frame index that is too large for the count inside the list.
    if (f.frame >= f.count)
        f.frame = 0;
    if (stepped) {
        const Texture& next = a.frames[f.frame];
        float s = span(next);
        // A frame with no scrollable page leaves the target unchanged, though the frame index has
        // already moved.
        if (s == 0)
            return;
        // The frame's top row; slots that never became coordinates read
        // as anything, so the row is held to the page.
        float row = get_float(next.v0) * s;
        // Rows are held to 0..255 because base is stored in a byte.
        f.base = static_cast<u8>(row > 0 && row < 255 ? row : (row >= 255 ? 255 : 0));
        *t = next;
    }
    // The window is rewritten on every call, so the offset moves even on calls that do not change
    // the frame.
    float s = span(*t);
    if (s != 0)
        write_window(*t, s, f.base, f.offset, f.window);
}

}  // namespace

// Steps each animation once, in bank order. Kinds not listed in the switch are ignored.
void texanim_update()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.anim_count; ++i) {
        TextureAnim& a = b.anims[i];
        switch (a.kind) {
        case ANIM_SCROLL_UP:
        case ANIM_SCROLL_DOWN:
            scroll(a);
            break;
        case ANIM_CYCLE:
        case ANIM_CYCLE_ALT:
            cycle(a);
            break;
        case ANIM_FLIP:
            flip(a);
            break;
        case ANIM_STRIP_DOWN:
        case ANIM_STRIP_UP:
            strip(a);
            break;
        default:
            break;
        }
    }
}

#pragma once
// Animation sets: frames of whole vertex positions (frame 0 absolute, later
// frames packed deltas from the one before), bone matrices per frame, a
// root-motion step and event bits. Stored in the strat block and in the
// default-animation file exactly as used, and fixed up in place like the
// model records (render/model.h): unaligned, read by byte offset.
#include "platform/plat_types.h"

#include <cstddef>

struct AnimEvent {
    u16 frame;
    u16 bits;
};
static_assert(sizeof(AnimEvent) == 4);

struct AnimRootStep {
    i16 dx, dy, dz, yaw;
};
static_assert(sizeof(AnimRootStep) == 8);

struct AnimSet {
    u32 event_count;
    u32 events;  // address of AnimEvent[event_count], 0 when none
    u32 frame_count;
    // In the file 0 means the set has root motion (the sense is inverted);
    // after the fix-up the address of AnimRootStep[frame_count] or 0.
    u32 root_motion;
    u32 vertex_count;   // 0: no vertex animation
    u32 vertex_frames;  // address of frame_count frame addresses (only when vertex_count)
    u32 matrix_count;   // bone matrices per frame, 0: none
    u32 matrix_frames;  // address of frame_count addresses of matrix_count 4x4 floats (0 each when none)
};
static_assert(sizeof(AnimSet) == 32);

constexpr u32 kAnimSetSize = sizeof(AnimSet);
constexpr u32 kAnimMatrixSize = 64;

// Bytes of one stored vertex frame: frame 0 holds {i16 x, y, z, pad} per
// vertex, later frames one u16 delta word per vertex padded to 4 bytes.
u64 anim_vertex_frame_size(u32 frame, u32 vertex_count);

// Fixes up `count` sets at *cursor, records first, then each set's arrays.
// False when an array leaves the block [*cursor, end) or the address space;
// `first` gets the first record's address, 0 when `count` is 0.
bool anim_relocate(u8** cursor, const u8* end, u32 count, u32* first);

// Copy of the set record at an address; false when there is none.
bool anim_load(u32 addr, AnimSet* out);

// Writes frame `frame` of `set` into the positions of `model`'s vertex
// array: frame 0 absolutely, later frames as deltas on what the array
// holds. Writes at most the model's vertex count. False, writing nothing,
// for a frame past the set's count, a set without vertex frames or a model
// or set that does not resolve.
bool anim_decode_frame(u32 model, u32 set, u32 frame);

// Address of frame `frame`'s bone matrices for a model of `group_count`
// bone groups; 0 when the set has fewer matrices than the model has groups
// (the model is then posed without matrices) or the frame is out of range.
u32 anim_frame_matrices(u32 set, u32 frame, u32 group_count);

// The translation of bone `bone` in frame `frame`, in 20.12 with z negated
// into the world's sense; false, leaving `out` alone, when the set, the
// frame or the bone does not exist.
bool anim_bone_offset(u32 set, u32 frame, u32 bone, i32 out[3]);

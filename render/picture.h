#pragma once
// Full-screen pictures: one 640 x 480 24-bit picture (packed, or raw with no
// header) in an offscreen surface of the display's format, stretched over
// the frame by the clear step.
#include "platform/plat_types.h"

struct PlatSurface;

constexpr u32 kPictureWidth = 640;
constexpr u32 kPictureHeight = 480;
constexpr u32 kPictureBytes = kPictureWidth * kPictureHeight * 3;

// Null when no picture is loaded.
extern PlatSurface* gPictureSurface;

// Replaces the picture; false when the file is missing or unreadable or no
// surface can be made. What a file lacks is black.
bool pic_load(const char* file);
// 1 when a picture was copied over the render target; 0 when none is
// loaded or the copy failed.
i32 pic_show();
void pic_free();

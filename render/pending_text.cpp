// Temporary bodies of the font text and overlay rectangle until the
// renderer's text and sprite parts land; delete this file then. They live
// apart from render/pending.cpp so that a test can link recording
// versions of its own in their place.
#include "render/render_services.h"

void text_print_markup_grey(const char*, i32, i32) {}
void text_print_menu_item(const char*, i32, i32, i32, u32, i32) {}
void* sprite_queue_translucent_rect(i32, i32, i32, i32, i32, i32, i32) { return nullptr; }

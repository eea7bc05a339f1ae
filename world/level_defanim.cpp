// "DEFANIM.WAD": the default animation sets, read once at start-up into
// their own slot of the address space, where they live for the whole run.
#include "world/level.h"

#include "core/addr_space.h"
#include "core/debug.h"
#include "core/rd_reader.h"
#include "render/render_services.h"

u32 gDefaultAnims;
u32 gDefaultAnimCount;
u32 gDefaultAnimBlock;

static bool read_default_anims(ByteReader* r)
{
    rd_u32(r);
    u32 count = rd_u32(r);
    u32 size = rd_u32(r);
    // The slot holds the table of set addresses, then the block.
    u64 table_bytes = static_cast<u64>(count) * 4;
    if (r->failed || size > rd_left(r) || table_bytes + size > gAddrSlots[ADDR_SLOT_DEFANIM].size)
        return false;
    addr_slot_release(ADDR_SLOT_DEFANIM);
    u8* slot = static_cast<u8*>(addr_slot_take(ADDR_SLOT_DEFANIM));
    if (!slot)
        return false;
    u32* table = reinterpret_cast<u32*>(slot);
    u8* block = slot + table_bytes;
    if (!rd_bytes(r, block, size))
        return false;
    u8* cursor = block;
    for (u32 i = 0; i < count; ++i) {
        if (!anim_relocate(&cursor, block + size, 1, &table[i]))
            return false;
    }
    gDefaultAnims = addr_of(table);
    gDefaultAnimBlock = addr_of(block);
    gDefaultAnimCount = count;
    return true;
}

void level_load_default_anims()
{
    gDefaultAnims = gDefaultAnimBlock = gDefaultAnimCount = 0;
    std::FILE* f = level_open_wad_file("DEFANIM.WAD");
    if (!f)
        return;
    ByteReader r;
    rd_init_stream(&r, f);
    if (!read_default_anims(&r)) {
        debug_print("DEFANIM.WAD: not loaded");
        gDefaultAnims = gDefaultAnimBlock = gDefaultAnimCount = 0;
    }
    std::fclose(f);
}

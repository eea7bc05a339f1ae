#pragma once
// A small level for strat and script tests: a strat block holding code in
// the level arena, a map record with a strat limit, placements and
// waypoints, the block heap and the script globals, and a trace catcher.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "platform/plat_debug.h"
#include "render/light.h"
#include "tests/fixtures/map_builder.h"
#include "tests/fixtures/model_builder.h"
#include "tests/fixtures/script_asm.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/fixtures/wad_load.h"
#include "tests/world/kept_camera.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/vm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> gTraceLines;

class WorldTest : public ::testing::Test {
protected:
    KeptCamera camera_words_;

    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        mem_level_create();
        mem_heap_create();
        vm_clear_globals();
        gTraceLines.clear();
        plat_debug_set_hook([](const char* line) { gTraceLines.emplace_back(line); });
        map_ = static_cast<MapRecord*>(alloc(sizeof(MapRecord)));
        map_->strat_limit = 20;
        gMap = map_;
    }

    void TearDown() override
    {
        plat_debug_set_hook(nullptr);
        if (gLevel.loaded)
            level_reset(&gLevel, 0, 0, 0, 0);
        map_reset_globals();
        gDefaultAnims = 0;
        gDefaultAnimCount = 0;
        strat_pool_reset();
        mem_heap_destroy();
        mem_level_destroy();
    }

    // A fresh level for the next case of a table.
    void reset()
    {
        TearDown();
        SetUp();
    }

    static void* alloc(u32 bytes)
    {
        void* p = mem_level_alloc(bytes);
        std::memset(p, 0, bytes);
        return p;
    }

    // Places the assembled code `pad` bytes into a fresh strat block (the
    // code of a real block follows its models, so it may start unaligned).
    u32 load(ScriptAssembler& a, u32 pad = 0)
    {
        std::vector<u32> words = a.finish();
        u32 bytes = pad + 4 * static_cast<u32>(words.size());
        u8* block = static_cast<u8*>(alloc(bytes + 4));
        std::memcpy(block + pad, words.data(), 4 * words.size());
        gStratCode = addr_of(block);
        gStratCodeSize = bytes;
        return gStratCode;
    }

    // Loads a level wad with the strat block (models, sets and the code of
    // `script`) and the map, then starts its pool. `script` is assembled
    // with the code's offset in the block.
    template <class Script>
    bool load_level(StratBlockBuilder& block, MapBuilder& map, Script script)
    {
        block.code = Bytes{};
        block.build();
        ScriptAssembler a(block.code_offset);
        script(a);
        Bytes code;
        for (u32 w : a.finish())
            code.u32_(w);
        block.code = code;
        WadBuilder wad;
        TextBankBuilder textures;
        textures.flat = 1;  // models use texture 0
        wad.chunk("WFPC", wfpc_chunk(0)).chunk("TEXT", textures.build());
        if (!levelModels_.empty())
            wad.chunk("TRAK", trak_chunk(levelModels_));
        wad.chunk("STPC", block.build()).chunk("MAP ", map.build(0)).end();
        light_lists_create();
        gSoundEnabled = 0;
        level_reset(&gLevel, 0, 0, 0, 0);
        if (!wad_load_bytes(wad.data()))
            return false;
        asm_ = a;
        strat_pool_init(gMap);
        return true;
    }
    // Code address of a label of the level's script.
    u32 code(const std::string& label) const { return gStratCode + asm_.offset(label); }

    u32 at(const ScriptAssembler& a, const std::string& label) const { return gStratCode + a.offset(label); }

    // A pool for the map, then a strat running the script at `label`.
    void pool() { strat_pool_init(map_); }

    Strat* spawn(u32 script, u32 locals = 4, u32 triggers = 0, u32 flags = 0, const Pose& pose = {})
    {
        SpawnRequest r{nullptr, 0, triggers, flags, 0, 0, 0};
        return strat_spawn(r, pose, script, locals, 0);
    }

    // Runs one assembled script alone until it halts or `ticks` pass.
    Strat* run(ScriptAssembler& a, int ticks = 1, u32 locals = 4)
    {
        load(a);
        pool();
        Strat* s = spawn(gStratCode, locals);
        for (int i = 0; i < ticks; ++i)
            strat_update_all();
        return s;
    }

    bool traced(const std::string& part) const
    {
        for (const std::string& l : gTraceLines) {
            if (l.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    MapRecord* map_ = nullptr;
    ScriptAssembler asm_;
    // The level models that load_level writes, for the map's pieces.
    std::vector<ModelBuilder> levelModels_;
};

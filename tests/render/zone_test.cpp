// The zone pass: the camera's cell picks the visible zones and the zone
// height; each active strat is flagged by the zone of its own cell.
#include "core/addr_space.h"
#include "render/render_services.h"
#include "render/zone.h"
#include "tests/world/world_fixture.h"

namespace {

// Fixture for the zone pass: a 4 x 4 map whose cells, zone table and piece lists are built in raw
// allocated memory and published through addresses the pass reads.
class ZoneTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A 4 x 4 grid: column x is zone x; zone 0 sees zones 0 and 1, zone
        // 2 lists none, zone 3 sees only itself.
        map_->width = map_->depth = 4;
        map_->cell_count = 16;
        // One u32 zone per cell, 16 cells of 4 bytes; index i is row-major with x fastest, so i %
        // 4 is the column.
        u32* zones = static_cast<u32*>(alloc(16 * 4));
        for (u32 i = 0; i < 16; ++i)
            zones[i] = i % 4;
        map_->cell_zones = addr_of(zones);
        // The table holds two words per zone: the visibility mask, then the zone height in 4.12
        // units, e.g. zone 0 gives 0x3 and 4096.
        table_ = static_cast<u32*>(alloc(64 * 4));
        const u32 masks[4] = {0x3, 0x2, 0x0, 0x8};
        for (u32 z = 0; z < 4; ++z) {
            table_[2 * z] = masks[z];
            table_[2 * z + 1] = (z + 1) * 4096;
        }
        gZoneTable = addr_of(table_);
        // Cell 0 lists two pieces; the last entry is piece 0 (height 2.0).
        map_->piece_count = 2;
        auto* pieces = static_cast<MapPiece*>(alloc(2 * sizeof(MapPiece)));
        pieces[0].position[1] = 2 * 4096;
        pieces[1].position[1] = 7 * 4096;
        map_->pieces = addr_of(pieces);
        auto* nodes = static_cast<MapCellNode*>(alloc(2 * sizeof(MapCellNode)));
        nodes_ = nodes;
        // Node 1 names piece 1 and links to node 0; node 0 names piece 0 and ends the list with a
        // zero link, so piece 0 is the last entry of cell 0.
        nodes[1] = {1, addr_of(&nodes[0])};
        nodes[0] = {0, 0};
        heads_ = static_cast<u32*>(alloc(16 * 4));
        heads_[0] = addr_of(&nodes[1]);
        map_->cell_heads = addr_of(heads_);
        // A script that only halts gives strat_at_cell code to spawn with.
        ScriptAssembler a;
        a.halt();
        load(a);
        pool();
        gZoneHeightOverride = 0;
    }
    void TearDown() override
    {
        gZoneHeightOverride = 0;
        gCameraPose = Pose{};
        WorldTest::TearDown();
    }
    // A strat standing in cell (cx, cz); -1 puts it off the grid.
    Strat* strat_at_cell(i32 cx, i32 cz, u32 run = 0)
    {
        Pose p{};
        // Adding 2048 centres the strat in its cell; cx = -1 gives x = -2048, left of the grid.
        p.pos[0] = cx * 4096 + 2048;
        p.pos[2] = cz * 4096 + 2048;
        Strat* s = spawn(gStratCode, 4, 0, 0, p);
        EXPECT_NE(s, nullptr);
        s->pose = p;
        s->runFlags |= run;
        return s;
    }
    void camera_at(i32 cx, i32 cz)
    {
        // The 100 offset keeps the camera inside cell (cx, cz); cx = 4 gives x = 16484, past the
        // four columns.
        gCameraPose.pos[0] = cx * 4096 + 100;
        gCameraPose.pos[2] = cz * 4096 + 100;
    }
    u32* table_ = nullptr;
    u32* heads_ = nullptr;
    MapCellNode* nodes_ = nullptr;
};

bool visible(const Strat* s)
{
    return (s->stateFlags & STATE_ZONE_VISIBLE) != 0;
}

TEST_F(ZoneTest, CameraCellPicksZonesAndStratsFollowTheirCells)
{
    Strat* z0 = strat_at_cell(0, 3);
    Strat* z1 = strat_at_cell(1, 0);
    Strat* z2 = strat_at_cell(2, 2);
    Strat* off = strat_at_cell(-1, 2);
    Strat* player = strat_at_cell(3, 3, RUN_PLAYER);
    Strat* leaving = strat_at_cell(3, 1, RUN_REMOVE);
    leaving->stateFlags |= STATE_ZONE_VISIBLE;
    z2->stateFlags |= STATE_ZONE_VISIBLE;

    // Cell (0, 1) is index 4, zone 0: mask 0x3 makes zones 0 and 1 visible, so z2 in zone 2 is
    // cleared.
    camera_at(0, 1);
    zone_update_visibility();
    EXPECT_EQ(gZoneMask, 0x3u);
    EXPECT_EQ(gZoneHeight, 1u * 4096) << "a cell with no pieces adds nothing";
    EXPECT_TRUE(visible(z0));
    EXPECT_TRUE(visible(z1));
    EXPECT_FALSE(visible(z2)) << "zone-masked cells lose the flag";
    EXPECT_TRUE(visible(off)) << "a strat off the grid is always visible";
    EXPECT_TRUE(visible(player));
    EXPECT_TRUE(visible(leaving)) << "a strat being removed is left as it was";

    // Cell 0 adds piece 0's height 8192 to zone 0's 4096.
    camera_at(0, 0);
    zone_update_visibility();
    EXPECT_EQ(gZoneHeight, 1u * 4096 + 2 * 4096) << "the last piece listed in the cell";

    camera_at(2, 0);
    zone_update_visibility();
    EXPECT_EQ(gZoneMask, 0xFFFFFFFFu) << "a zone that lists none sees all";
    EXPECT_TRUE(visible(z2));

    // Zone 3's mask 0x8 holds only its own bit, so z1 in zone 1 loses the flag.
    camera_at(3, 0);
    zone_update_visibility();
    EXPECT_EQ(gZoneMask, 0x8u);
    EXPECT_FALSE(visible(z1));
    EXPECT_TRUE(visible(player)) << "the player is always visible";

    // Off the grid, every zone is visible and the height falls to -65536.
    camera_at(4, 0);
    zone_update_visibility();
    EXPECT_EQ(gZoneMask, 0xFFFFFFFFu);
    EXPECT_EQ(gZoneHeight, static_cast<u32>(-65536));
    EXPECT_TRUE(visible(z0) && visible(z1) && visible(z2));
}

TEST_F(ZoneTest, OverrideAndBadPieceIndex)
{
    camera_at(0, 0);
    gZoneHeightOverride = 9 * 4096;
    zone_update_visibility();
    EXPECT_EQ(gZoneHeight, 9u * 4096) << "the override ignores the table and the pieces";

    gZoneHeightOverride = 0;
    // Piece 57 is past piece_count 2, so the cell adds nothing and only zone 0's 4096 remains.
    nodes_[0].piece = 57;  // past the placed pieces
    zone_update_visibility();
    EXPECT_EQ(gZoneHeight, 1u * 4096);

    // With no zone table, the pass acts as if the camera were off the grid.
    gZoneTable = 0;
    zone_update_visibility();
    EXPECT_EQ(gZoneMask, 0xFFFFFFFFu) << "a level without zones";
    EXPECT_EQ(gZoneHeight, static_cast<u32>(-65536));
}

}  // namespace

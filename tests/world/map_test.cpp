/*
 * Loads hand-built level archives through wad_load_bytes and checks what the map loader leaves in
 * level memory: pieces in grid cells, regions, waypoint chains bound to placements, zeroed
 * records, piece colour tables, chain lists, lights and the strat block's model lists. Each
 * MapLoad test fills a MapBuilder, wraps it with load_map in a fixed set of chunks, and then reads
 * the records back through at(), which turns a level address into a typed pointer. map_cell_of is
 * checked alone on grid coordinates. Other tests expect the load to return false when model
 * indices are out of range or counts outrun the payload.
 */
#include "render/model.h"
#include "tests/world/level_env.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using MapLoad = LevelTest;

// Asks addr_bytes for count times sizeof(T) bytes at a level address, so one call covers a whole
// array of records; the tests assert the result is not null before reading it.
template <class T>
const T* at(u32 addr, u32 count = 1)
{
    return static_cast<const T*>(addr_bytes(addr, count * static_cast<u32>(sizeof(T))));
}

// The map with `flags`, after a strat block and two level models of 3 and 2
// vertices; false when the load fails.
bool load_map(const MapBuilder& m, u32 flags = 0, const Bytes* stpc = nullptr, const Bytes* extra_tag_payload = nullptr)
{
    WadBuilder w;
    // The same flags go into the WFPC chunk and into the map's build, so the map is written and
    // read under one set of world flags.
    w.chunk("WFPC", wfpc_chunk(flags));
    // Two level models, so piece and group model indices 0 and 1 are in range and 2 is not, as
    // ModelIndicesOutOfRangeFail relies on.
    w.chunk("TRAK", trak_chunk({ModelBuilder::strip(3, 0), ModelBuilder::strip(2, 0)}));
    w.chunk("TEXT", Bytes{}.u32_(0).u32_(0).u32_(1).zeros(8).u32_(0));
    // STPC comes before MAP, and the placement script offsets and region sky offsets are later
    // checked against gStratCode.
    if (stpc)
        w.chunk("STPC", *stpc);
    w.chunk("MAP ", m.build(flags));
    // The extra payload goes in as a LGHT chunk after the map; the two light tests pass their
    // records here.
    if (extra_tag_payload)
        w.chunk("LGHT", *extra_tag_payload);
    w.end();
    return wad_load_bytes(w.data());
}

// Each case pairs grid coordinates and a w x d grid with the expected cell, written as column plus
// row times width, or -1 for no cell: a row past the depth, positive z, NaN, infinity, huge values
// and an empty grid all give -1.
TEST(MapCell, FromGridFloats)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float gx, gz;
        u32 w, d;
        i64 cell;
    } cases[] = {
        {2.7f, -1.2f, 4, 4, 2},  {1.0f, -0.5f, 4, 4, 0},   {4.0f, -2.5f, 4, 4, 3 + 2 * 4},
        {0.4f, -0.5f, 4, 4, 0},  {3.0f, -4.5f, 4, 4, -1},  {0.0f, 1.0f, 4, 4, -1},
        {nan, 0.0f, 4, 4, -1},   {1.0f, inf, 4, 4, -1},    {1e30f, -1e30f, 4, 4, -1},
        {2.0f, -0.5f, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map_cell_of(c.gx, c.gz, c.w, c.d), c.cell) << c.gx << ", " << c.gz;
}

// Three pieces sit at (2.7, -1.2), which is cell 2 of the 4 x 4 grid; piece 2's NaN x keeps it out
// of every cell. Each cell head is the level address of a MapCellNode, 0 when empty, and nodes are
// pushed at the head, so reading pieces 0 then 1 leaves 1 -> 0 -> end.
TEST_F(MapLoad, PiecesGoToTheHeadOfTheirCell)
{
    MapBuilder m;
    m.width = 4;
    m.depth = 4;
    for (int i = 0; i < 3; ++i) {
        m.pieces.push_back(MapBuilder::piece_in_cell(0, 0, 0, 3));
        m.pieces.back().gx = 2.7f;
        m.pieces.back().gz = -1.2f;
    }
    m.pieces[2].gx = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(load_map(m));
    // One head per cell of the 4 x 4 grid.
    const u32* heads = at<u32>(gMap->cell_heads, 16);
    ASSERT_NE(heads, nullptr);
    const MapCellNode* n = at<MapCellNode>(heads[2]);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->piece, 1u) << "the last piece read heads the cell";
    const MapCellNode* next = at<MapCellNode>(n->next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->piece, 0u);
    EXPECT_EQ(next->next, 0u);
    for (u32 c = 0; c < 16; ++c)
        EXPECT_EQ(heads[c] != 0, c == 2) << "the NaN piece is in no cell";
}

// Region 0 leaves its last two distances zero, so its high pair is derived from the first two
// (1000 and 2000 give 1500 and 3000); region 1 gives them (1001 and 5), and they are kept as
// given.
TEST_F(MapLoad, RegionsFogRuleAndStartRegion)
{
    MapBuilder m;
    m.regions.resize(3);
    m.regions[0].distances = {1000, 2000, 0, 0};
    m.regions[1].distances = {1000, 2000, 1001, 5};
    m.regions[0].words[8] = 8;
    // Regions 0 and 2 both set word 8; gStartRegion has to end on region 2.
    m.regions[2].words[8] = 8 | 4;
    m.regions[2].step = -5;
    m.regions[2].music = 12;
    m.regions[2].sound_env = 0x0203;
    ASSERT_TRUE(load_map(m));
    const MapRegion* r = at<MapRegion>(gMap->regions, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0].fog_start_high, 1500u);
    EXPECT_EQ(r[0].draw_range_high, 3000u);
    EXPECT_EQ(r[1].fog_start_high, 1001u);
    EXPECT_EQ(r[1].draw_range_high, 5u);
    EXPECT_EQ(gStartRegion, &r[2]) << "the last start region wins";
    EXPECT_EQ(r[2].step, -5);
    EXPECT_EQ(r[2].sound_env, 0x0203);
    // The music track has no named field, so it is read as the record's word 22.
    EXPECT_EQ(reinterpret_cast<const u32*>(&r[2])[22], 12u) << "word 22 is the music track";
}

// The link words {1, 1, 0, 1, 1} make chains 0-1-2 and 3-4; waypoint 4's link has no waypoint
// after it, so its chain ends there.
TEST_F(MapLoad, WaypointChainsAndPlacements)
{
    MapBuilder m;
    m.waypoints.resize(5);
    const u32 links[5] = {1, 1, 0, 1, 1};  // the last link has nothing to link to
    for (int i = 0; i < 5; ++i) {
        m.waypoints[i].link = links[i];
        // The file's prev words are junk: the loader must rebuild prev from the chains, null at
        // each head.
        m.waypoints[i].prev = 0xDEAD0000 + i;
        // Words 3 and 4 of each waypoint become wpWordA and wpWordB, so waypoint 4 gives 104 and
        // 204.
        m.waypoints[i].words = {u32(i), 0, 0, 100u + i, 200u + i};
    }
    m.args = {10, 20, 30};
    struct P {
        u32 waypoint, arg_index, arg_count, script;
    } ps[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 0, 8},  // no waypoints, no arguments
        {0, 1, 2, 8},                    // chain 0-1-2, arguments 20, 30
        {3, 2, 2, 8},                    // chain 3-4, arguments past the words
        {99, 0, 3, 1000},                // waypoint past the count, code past the block
    };
    for (const P& p : ps) {
        MapBuilder::Placement pl;
        pl.waypoint = p.waypoint;
        pl.arg_index = p.arg_index;
        pl.arg_count = p.arg_count;
        pl.script = p.script;
        // The file's last word is junk as well: last_waypoint must come from the chain's tail, as
        // placement 2's ends at waypoint 4.
        pl.last = 0x12345678;
        m.placements.push_back(pl);
    }
    m.strat_limit = 40;
    StratBlockBuilder sb;
    // 16 bytes of strat code, so script offset 8 lies inside it and 1000 past it.
    sb.code = Bytes{}.zeros(16);
    Bytes stpc = sb.build();
    ASSERT_TRUE(load_map(m, 0, &stpc));

    const Waypoint* w = at<Waypoint>(gMap->waypoints, 5);
    ASSERT_NE(w, nullptr);
    auto addr = [&](int i) { return addr_of(&w[i]); };
    EXPECT_EQ(w[0].prev, 0u) << "a chain head's prev is null, never the file word";
    EXPECT_EQ(w[0].next, addr(1));
    EXPECT_EQ(w[1].next, addr(2));
    EXPECT_EQ(w[2].prev, addr(1));
    EXPECT_EQ(w[2].next, 0u);
    EXPECT_EQ(w[3].prev, 0u);
    EXPECT_EQ(w[3].next, addr(4));
    EXPECT_EQ(w[4].next, 0u);
    EXPECT_EQ(w[4].wpWordA, 104u);
    EXPECT_EQ(w[4].wpWordB, 204u);
    EXPECT_EQ(w[1].unset1, 0u);

    ASSERT_EQ(gMap->placement_count, 4u);
    EXPECT_EQ(gMap->strat_limit, 40u);
    // Placement 0 has no waypoint and no arguments, so both stay null. Placement 1 points at
    // argument 1 (20) with count 2. Placement 2's arguments start at index 2, where only one of
    // three words is left, so it gets none. Placement 3's waypoint and script are out of range, so
    // both are null.
    const MapStrat* s = at<MapStrat>(gMap->placements, 4);
    EXPECT_EQ(s[0].first_waypoint, 0u);
    EXPECT_EQ(s[0].last_waypoint, 0u);
    EXPECT_EQ(s[0].args, 0u);
    EXPECT_EQ(s[0].script, gStratCode + 8);
    EXPECT_EQ(s[1].first_waypoint, addr(0));
    EXPECT_EQ(s[1].last_waypoint, addr(2));
    EXPECT_EQ(*at<u32>(s[1].args), 20u);
    EXPECT_EQ(s[1].arg_count, 2u);
    EXPECT_EQ(s[2].last_waypoint, addr(4));
    EXPECT_EQ(s[2].args, 0u);
    EXPECT_EQ(s[2].arg_count, 0u);
    EXPECT_EQ(s[3].first_waypoint, 0u);
    EXPECT_EQ(s[3].last_waypoint, 0u);
    EXPECT_EQ(s[3].script, 0u);
}

TEST_F(MapLoad, RecordsFromTheArenaAreZeroed)
{
    // Whatever an earlier level left in the arena must not show through.
    std::memset(gLevelArena.base, 0xAB, 1 << 20);
    // Two waypoints, one placement and one piece, so each record with unset fields is made from
    // arena bytes just filled with 0xAB.
    MapBuilder m;
    m.waypoints.resize(2);
    m.placements.resize(1);
    m.pieces = {MapBuilder::piece_in_cell(0, 0, 1, 2)};
    ASSERT_TRUE(load_map(m));
    const MapStrat* s = at<MapStrat>(gMap->placements);
    EXPECT_EQ(s->unset1, 0u);
    EXPECT_EQ(s->unset2, 0u);
    EXPECT_EQ(at<Waypoint>(gMap->waypoints, 2)[1].unset2, 0u);
    EXPECT_EQ(at<MapPiece>(gMap->pieces)->unset1, 0u);
    EXPECT_EQ(gMap->unset1, 0u);
}

TEST_F(MapLoad, ParticleCountAndFinalWord)
{
    MapBuilder m;
    m.particles = 77;
    m.last_word = 0xBEEF;
    ASSERT_TRUE(load_map(m));
    EXPECT_EQ(gParticleCount, 200u) << "without world flag bit 4 the count is not in the chunk";
    EXPECT_EQ(gDropCount, 100u);
    EXPECT_EQ(gMap->last_word, 0xBEEFu);
    EXPECT_EQ(gZoneHeight, 0xFFFF0000u);
    // The same map again, now with 0x10 in the flags, so the chunk's count of 77 is used.
    ASSERT_TRUE(load_map(m, 0x10));
    EXPECT_EQ(gParticleCount, 77u);
}

// Piece 0's first colour 0x00804020 is doubled byte by byte, 0x80 becomes 0x100 and is clamped to
// 0xFF, and the largest fourth byte, 3, goes in the top byte: 0x03FF8040. Three vertices in three
// frames give 9 words.
TEST_F(MapLoad, PieceColourFramesAndGroups)
{
    gRenderFeatures.ColouredLighting = 1;
    MapBuilder m;
    m.width = 2;
    m.pieces = {MapBuilder::piece_in_cell(0, 0, 0, 3), MapBuilder::piece_in_cell(1, 0, 0, 3),
                MapBuilder::piece_in_cell(1, 0, 1, 2)};
    // Piece 0: three frames (largest fourth byte 3), then as group head the
    // second model's 2 vertices, also in three frames.
    m.pieces[0].colours = {0x00804020, 0x03FF0001, 0x01000000};
    for (int i = 0; i < 6; ++i)
        m.pieces[0].colours.push_back(0x00010101);
    m.pieces[0].group_colours = {0x00101010, 0x00202020, 0, 0, 0, 0};
    m.pieces[0].head = 1;
    // Pieces 0 and 2 are heads; with three pieces their group colours are table entries 3 and 4,
    // and entry 5 stays 0.
    m.pieces[2].head = 1;
    m.pieces[2].colours = {0x02000000, 0x00000000, 0, 0};
    m.pieces[2].group_colours = {0x00000005, 0x00000006, 0x00000007, 0x00000008};
    // The last field of each group is a level model index; heads are paired with groups in order,
    // so the third group gets no head.
    m.groups = {{1, 2, 3, 4, 1}, {5, 6, 7, 8, 1}, {9, 9, 9, 9, 0}};
    u32 flags = 0x10000 | 0x10000000;
    ASSERT_TRUE(load_map(m, flags));

    const u32* table = at<u32>(gMap->piece_colours, 6);
    ASSERT_NE(table, nullptr);
    const u32* c0 = at<u32>(table[0], 9 + 6);
    ASSERT_NE(c0, nullptr);
    EXPECT_EQ(c0[0], 0x03FF8040u) << "doubled, clamped, and the frame count in the fourth byte";
    EXPECT_EQ(c0[1], 0x03FF0002u);
    EXPECT_EQ(c0[3], 0x00020202u) << "frame 1 follows frame 0";
    EXPECT_EQ(table[3], table[0] + 9 * 4) << "the group's colours follow the piece's own";
    EXPECT_EQ(c0[9], 0x03202020u) << "the group takes the piece's frame count";
    EXPECT_EQ(c0[10], 0x00404040u);
    EXPECT_EQ(table[4], table[2] + 4 * 4) << "entry N + k for the k-th head";
    // Piece 2's group colour 5 is doubled to 0x0A and takes the piece's frame count, 2, in the top
    // byte.
    EXPECT_EQ(*at<u32>(table[4]), 0x0200000Au);
    EXPECT_EQ(table[5], 0u);

    const MapPieceGroup* g = at<MapPieceGroup>(gMap->groups, 3);
    EXPECT_EQ(g[0].head, gMap->piece_models + 0);
    // piece_models + 8 is piece 2's entry, the second head.
    EXPECT_EQ(g[1].head, gMap->piece_models + 8);
    EXPECT_EQ(g[2].head, 0u) << "a group without a head piece points at nothing";
}

TEST_F(MapLoad, ColoursAreGreyedWithoutColouredLighting)
{
    // With coloured lighting off, each colour becomes one weighted grey repeated in the three low
    // bytes, and then doubled like any other colour.
    gRenderFeatures.ColouredLighting = 0;
    MapBuilder m;
    m.pieces = {MapBuilder::piece_in_cell(0, 0, 1, 2)};
    m.pieces[0].colours = {0x00000064, 0x00640000};  // 100 in the first byte, then in the third
    ASSERT_TRUE(load_map(m));
    const u32* c = at<u32>(*at<u32>(gMap->piece_colours), 2);
    EXPECT_EQ(c[0], 0x000E0E0Eu) << "trunc(0.0721 x 100) = 7, doubled";
    EXPECT_EQ(c[1], 0x002A2A2Au) << "trunc(0.2125 x 100) = 21, doubled";
}

TEST_F(MapLoad, ChainListsMarkTheirTypes)
{
    MapBuilder m;
    // List 0 holds a chain of three links with flags 0 and a chain of one link with flags 0x8000;
    // list 1 is empty.
    m.chain_lists = {{{0, {{1, 2, 1, 0}, {3, 4, 3, 0}, {5, 6, 10, 0}}}, {0x8000, {{7, 8, 12, 9}}}}, {}};
    // Loaded once without and once with 0x4000000 in the flags: the one-link chain's extra word 9
    // is kept only with it.
    for (u32 extra : {0u, 0x4000000u}) {
        SCOPED_TRACE(extra);
        // The extra word is set again before each load.
        m.chain_lists[0][1].links[0].extra = 9;
        ASSERT_TRUE(load_map(m, 0x200000 | extra));
        ASSERT_EQ(gMapChainListCount, 2u);
        const MapChainList* lists = at<MapChainList>(gMapChainLists, 2);
        ASSERT_EQ(lists[0].chain_count, 2u);
        EXPECT_EQ(lists[1].chain_count, 0u);
        const MapChain* chains = at<MapChain>(lists[0].chains, 2);
        EXPECT_EQ(chains[0].flags, 0x2 | 0x4 | 0x440);
        EXPECT_EQ(chains[1].flags, 0x8000 | 0x1040);
        const MapChainLink* links = at<MapChainLink>(chains[0].first, 3);
        // Links of a chain are laid out in order and linked both ways, so link 1's neighbours are
        // the addresses of links 0 and 2.
        EXPECT_EQ(links[1].prev, chains[0].first);
        EXPECT_EQ(links[1].next, chains[0].first + 2 * sizeof(MapChainLink));
        EXPECT_EQ(links[2].words[1], 6u);
        EXPECT_EQ(at<MapChainLink>(chains[1].first)->extra, extra ? 9 : 0);
    }
}

TEST_F(MapLoad, ModelIndicesOutOfRangeFail)
{
    MapBuilder piece;
    // Model index 2 with only two level models.
    piece.pieces = {MapBuilder::piece_in_cell(0, 0, 2, 0)};
    EXPECT_FALSE(load_map(piece));
    MapBuilder group;
    group.pieces = {MapBuilder::piece_in_cell(0, 0, 0, 3)};
    group.groups = {{0, 0, 0, 0, 2}};
    // The group's model index 2 is out of range in the same way.
    EXPECT_FALSE(load_map(group, 0x10000));
    // Pieces without level models at all.
    EXPECT_FALSE(wad_load_bytes(WadBuilder{}.chunk("MAP ", piece.build(0)).end().data()));
}

TEST_F(MapLoad, CountsBeyondThePayloadFail)
{
    // Each payload is a few words whose counts call for more data than it holds: a 65536 x 65536
    // grid, about two billion pieces, 2^30 arguments or 2^28 regions. The load has to return
    // false.
    struct Case {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"grid cells", Bytes{}.u32_(0).u32_(0x10000).u32_(0x10000)},
        {"pieces", Bytes{}.u32_(0x7FFFFFFF).u32_(1).u32_(1)},
        {"arguments", Bytes{}.u32_(0).u32_(1).u32_(1).u32_(0x40000000)},
        {"regions", Bytes{}.u32_(0).u32_(1).u32_(1).u32_(0).u32_(0x10000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(wad_load_bytes(WadBuilder{}.chunk("MAP ", c.payload).end().data()));
    }
}

// A record of an unlisted kind is its four bytes and makes no light; the
// next record follows at once.
TEST_F(MapLoad, LightsByKind)
{
    // Four lights of listed kinds are mixed with four unknown records; only the listed ones become
    // lights.
    LightsBuilder l;
    l.directional(255, 0, 0, 0, 0, 2);
    l.unknown(3);
    l.point(2, 0, 255, 0, 1, 2, 3, 4, 8, 1);
    l.unknown(0);
    l.unknown(255);
    l.point(4, 255, 0, 0, 0, 0, 0, 1, 1, 0);
    l.unknown(5);
    l.directional(1, 1, 1, 1, 0, 0);
    Bytes lights = l.build();
    ASSERT_TRUE(load_map(MapBuilder{}, 0, nullptr, &lights));
    ASSERT_EQ(gMap->light_count, 4u) << "every listed kind after the unlisted ones is made";
    EXPECT_EQ(gMapLightList->count, 4u);
    const u32* table = at<u32>(gMap->lights, 4);
    const Light* d = at<Light>(table[0]);
    EXPECT_EQ(d->kind, LIGHT_DIRECTIONAL);
    EXPECT_NEAR(d->direction[2], -1.0f, 1e-5) << "z negated";
    // Colour bytes scale by 2/255: 255 gives 2.0 and 1 gives 2/255.
    EXPECT_FLOAT_EQ(d->colour.set[0], 2.0f);
    const Light* p = at<Light>(table[1]);
    EXPECT_EQ(p->kind, LIGHT_POINT);
    EXPECT_EQ(p->position[2], -3.0f);
    EXPECT_EQ(p->inner, 4.0f);
    EXPECT_EQ(p->outer, 8.0f);
    EXPECT_EQ(p->flags, 1u);
    const Light* dark = at<Light>(table[2]);
    EXPECT_FLOAT_EQ(dark->colour.set[0], -1.5f);
    EXPECT_FLOAT_EQ(dark->colour.set[1], -0.5f);
    const Light* last = at<Light>(table[3]);
    EXPECT_EQ(last->kind, LIGHT_DIRECTIONAL);
    EXPECT_NEAR(last->direction[0], 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(last->colour.set[0], 2.0f / 255.0f);
}

TEST_F(MapLoad, LevelTotalsKeepThePreviousPair)
{
    // Two LNFO loads in a row: the second moves the first's totals into the previous pair.
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("LNFO", lnfo_chunk(10, 2)).end().data()));
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("LNFO", lnfo_chunk(30, 4)).end().data()));
    EXPECT_EQ(gPrevCoinTotal, 10u);
    EXPECT_EQ(gPrevSecretTotal, 2u);
    EXPECT_EQ(gLevelCoinTotal, 30u);
    EXPECT_EQ(gLevelSecretTotal, 4u);
}

TEST_F(MapLoad, StratBlockModelsListsAndSky)
{
    StratBlockBuilder sb;
    sb.models = {ModelBuilder::strip(3), ModelBuilder::strip(4)};
    sb.models[1].groups = {1, 2, 1};
    AnimSetBuilder s;
    s.frames = 3;
    sb.sets = {s, s};
    sb.lists = true;
    // Model list 5 has two entries and two models, one of them empty; list 6 has none.
    sb.model_lists = {{5, {{0}, {0}}, {ModelBuilder::strip(3), ModelBuilder{}}}, {6, {}, {}}};
    sb.code = Bytes{}.zeros(4);
    Bytes stpc = sb.build();
    MapBuilder m;
    m.regions.resize(2);
    // Region 0's sky is a model's offset and becomes its address; region 1's points four bytes
    // into that model, so it is not a model and gives no sky.
    m.regions[0].sky = sb.model_offsets[1];
    m.regions[1].sky = sb.model_offsets[1] + 4;  // inside a model, not one
    m.placements.resize(1);
    ASSERT_TRUE(load_map(m, 0x100, &stpc));

    for (u32 off : sb.model_offsets)
        EXPECT_TRUE(map_is_strat_model(gStratCode + off));
    for (u32 off : sb.set_offsets)
        EXPECT_TRUE(map_is_anim_set(gStratCode + off));
    EXPECT_FALSE(map_is_strat_model(gStratCode + sb.model_offsets[1] + 4));
    const u8* list = at<u8>(gStratCode + sb.list_offsets[0], 16);
    // The list's words at bytes 8 and 12 are read little-endian.
    u32 entries = u32(list[8]) | u32(list[9]) << 8 | u32(list[10]) << 16 | u32(list[11]) << 24;
    u32 models = u32(list[12]) | u32(list[13]) << 8 | u32(list[14]) << 16 | u32(list[15]) << 24;
    EXPECT_EQ(entries, gStratCode + sb.list_offsets[0] + 16);
    EXPECT_EQ(models, entries + 16) << "n records of the list's block after the n x 8 bytes";
    EXPECT_TRUE(map_is_strat_model(models + 140));
    const u8* empty = at<u8>(gStratCode + sb.list_offsets[1], 16);
    EXPECT_EQ(empty[8] | empty[12], 0) << "an empty list points at nothing";

    const MapRegion* r = at<MapRegion>(gMap->regions, 2);
    EXPECT_EQ(r[0].sky_model, gStratCode + sb.model_offsets[1]);
    EXPECT_EQ(r[1].sky_model, 0u);
    EXPECT_EQ(gMap->placement_count, 1u);
}

TEST_F(MapLoad, SetLightFromTheInstalledTable)
{
    LightsBuilder l;
    l.point(2, 0, 0, 0, 0, 0, 0, 1, 2, 0);
    Bytes lights = l.build();
    ASSERT_TRUE(load_map(MapBuilder{}, 0, nullptr, &lights));
    Bytes rec;
    // A 28-byte record in units of 4096: position (1, 2, 3), then four bytes of colour, where 0x80
    // on a byte makes that channel negative (127 gives about +1.992, 0x80|127 about -1.992), then
    // three range words.
    rec.u32_(4096).u32_(8192).u32_(4096 * 3).u8_(127).u8_(0x80 | 127).u8_(0).u8_(1);
    rec.u32_(4096).u32_(4096 * 3).u32_(4096);
    u8* table = static_cast<u8*>(mem_level_alloc(28));
    std::memcpy(table, rec.data.data(), 28);
    // The table is installed by hand in level memory, with one record.
    gMapLightTable = addr_of(table);
    gMapLightTableCount = 1;
    map_set_light(0);
    map_set_light(1);  // no such record: nothing happens
    const Light* p = at<Light>(*at<u32>(gMap->lights));
    EXPECT_NEAR(p->colour.set[0], 1.99215686f, 1e-5);
    EXPECT_NEAR(p->colour.set[1], -1.99215686f, 1e-5);
    EXPECT_EQ(p->position[2], -3.0f);
    // An outer range of 3 is stored squared, 9.
    EXPECT_EQ(p->outer_sq, 9.0f);
    EXPECT_EQ(p->inv_range, 0.5f);
    EXPECT_EQ(p->flags, 1u);
}

}  // namespace

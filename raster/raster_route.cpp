#include "raster/raster_route.h"

#include "raster/raster_triangle.h"

#include <array>

constinit thread_local u64 gRasterRouteCount[RASTER_ROUTE_COUNT];

namespace {

struct RasterRouteRow {
    RasterModeKey key;
    RasterRoute route;
};

// Textured triangle lists; every key not named here goes to the generic filler.
constexpr RasterRouteRow kListRoutes[] = {
    {1, RASTER_ROUTE_FAST_LIT},
    {5, RASTER_ROUTE_FAST_LIT_CKEY},
    {24, RASTER_ROUTE_FAST_COPY},
    {26, RASTER_ROUTE_FAST_COPY},
    {28, RASTER_ROUTE_LIST_KEYED_COPY},
    {30, RASTER_ROUTE_LIST_KEYED_COPY},
    {284, RASTER_ROUTE_LIST_KEYED_COPY},
    {286, RASTER_ROUTE_LIST_KEYED_COPY},
    {33, RASTER_ROUTE_FAST_ALPHA},
    {37, RASTER_ROUTE_FAST_ALPHA_CKEY},
    {49, RASTER_ROUTE_FAST_LIT_HALF},
    {53, RASTER_ROUTE_LIST_BLEND_CKEY},
    {529, RASTER_ROUTE_LIST_TEXEL_ALPHA},
    {531, RASTER_ROUTE_LIST_TEXEL_ALPHA},
    {561, RASTER_ROUTE_LIST_TEXEL_ALPHA},
    {563, RASTER_ROUTE_LIST_TEXEL_ALPHA},
    {533, RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY},
    {535, RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY},
    {565, RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY},
    {567, RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY},
};

// Textured fans: eighteen keys share nine loops.
constexpr RasterRouteRow kFanRoutes[] = {
    {29, RASTER_ROUTE_FAN_29},    {31, RASTER_ROUTE_FAN_29},    {61, RASTER_ROUTE_FAN_63},
    {63, RASTER_ROUTE_FAN_63},    {147, RASTER_ROUTE_FAN_147},  {151, RASTER_ROUTE_FAN_147},
    {263, RASTER_ROUTE_FAN_263},  {287, RASTER_ROUTE_FAN_287},  {319, RASTER_ROUTE_FAN_319},
    {533, RASTER_ROUTE_FAN_567},  {535, RASTER_ROUTE_FAN_567},  {565, RASTER_ROUTE_FAN_567},
    {567, RASTER_ROUTE_FAN_567},  {541, RASTER_ROUTE_FAN_575},  {543, RASTER_ROUTE_FAN_575},
    {573, RASTER_ROUTE_FAN_575},  {575, RASTER_ROUTE_FAN_575},  {799, RASTER_ROUTE_FAN_799},
};

// Untextured: the colour bit changes nothing, so both keys of a pair route alike.
constexpr RasterRouteRow kUntexturedListRoutes[] = {
    {1, RASTER_ROUTE_GOURAUD},
    {1 | RASTER_KEY_COLOURED, RASTER_ROUTE_GOURAUD},
};
constexpr RasterRouteRow kUntexturedFanRoutes[] = {
    {58, RASTER_ROUTE_BLEND},
    {59, RASTER_ROUTE_BLEND},
    {58 | RASTER_KEY_COLOURED, RASTER_ROUTE_BLEND},
    {59 | RASTER_KEY_COLOURED, RASTER_ROUTE_BLEND},
};

template <std::size_t N>
constexpr std::array<RasterRoute, RASTER_KEY_LIMIT> raster_route_table(const RasterRouteRow (&rows)[N])
{
    std::array<RasterRoute, RASTER_KEY_LIMIT> table{};
    table.fill(RASTER_ROUTE_GENERIC);
    for (const RasterRouteRow& row : rows)
        table[row.key] = row.route;
    return table;
}

constexpr auto kListTable = raster_route_table(kListRoutes);
constexpr auto kFanTable = raster_route_table(kFanRoutes);
constexpr auto kUntexturedListTable = raster_route_table(kUntexturedListRoutes);
constexpr auto kUntexturedFanTable = raster_route_table(kUntexturedFanRoutes);

bool raster_alphas_equal(const RasterTriangle& tri, u32 alpha)
{
    for (const TlVertex& v : tri.v)
        if ((v.diffuse >> 24) != alpha)
            return false;
    return true;
}

}  // namespace

RasterRoute raster_list_route(RasterModeKey key)
{
    return kListTable[key & (RASTER_KEY_LIMIT - 1)];
}

RasterRoute raster_fan_route(RasterModeKey key)
{
    return kFanTable[key & (RASTER_KEY_LIMIT - 1)];
}

RasterRoute raster_untextured_route(RasterModeKey key, u32 polygon_flag)
{
    const auto& table = polygon_flag == 0 ? kUntexturedListTable : kUntexturedFanTable;
    return table[key & (RASTER_KEY_LIMIT - 1)];
}

RasterRoute raster_triangle_route(RasterRoute route, const RasterTriangle& tri)
{
    switch (route) {
    // One batch of key 49 may mix both routes, and the half route's fast
    // path has its own edge rule: on an edge shared by triangles of the two
    // routes a pixel may blend twice or not at all. Content is drawn so.
    case RASTER_ROUTE_FAST_LIT_HALF:
        if (!raster_alphas_equal(tri, 0x80))
            route = RASTER_ROUTE_LIST_BLEND;
        else if (!tri.inside)
            route = RASTER_ROUTE_GENERIC;
        break;
    case RASTER_ROUTE_FAST_LIT:
    case RASTER_ROUTE_FAST_LIT_CKEY:
    case RASTER_ROUTE_FAST_ALPHA:
    case RASTER_ROUTE_FAST_ALPHA_CKEY:
    case RASTER_ROUTE_FAST_COPY:
        if (!tri.inside)
            route = RASTER_ROUTE_GENERIC;
        break;
    case RASTER_ROUTE_FAN_63: {
        // With every alpha at 0xF8 or more the destination weight is 0.
        u32 alpha = tri.v[0].diffuse >> 24;
        if (alpha >= 0xF8 && raster_alphas_equal(tri, alpha))
            route = RASTER_ROUTE_FAN_29;
        break;
    }
    default:
        break;
    }
    ++gRasterRouteCount[route];
    return route;
}

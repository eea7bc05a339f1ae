#!/bin/sh
# The layer check: every planted include in the fixture is named, and
# nothing else (allowed, ignored, build and hidden folders); a tree using
# every allowed direction passes; a missing root is refused.
set -eu
tool=$1
fixture=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

status=0
(cd "$fixture" && "$tool" .) >"$dir/out" || status=$?
[ "$status" = 1 ] || { echo "fixture: exit $status, expected 1"; exit 1; }
cat >"$dir/expected" <<'END'
app/app.h:5: app may not include "bench/bench_util.h"
app/app.h:6: app may not include "tools/tool.h"
core/planted.h:8: core may not include "world/strat.h"
display/disp_open.hpp:3: display may not include "input/pad.h"
display/disp_open.hpp:4: display may not include "raster/raster.h"
platform/plat_glue.h:4: platform may not include "sdl/plat_window_sdl.h"
platform/sdl/plat_window_sdl.h:3: platform/sdl may not include "../headless/headless_window.h"
raster/raster_fast.inc:2: raster may not include "render/render.h"
render/render.h:3: render may not include "tests/fixtures/wad_builder.h"
render/render.h:4: render may not include "platform/headless/headless_window.h"
world/strat.h:2: world may not include "render/render.h" (only "render/render_services.h")
world/strat.h:4: world may not include "app/app.h"
world/strat.h:5: world may not include "../app/app.h"
world/strat.h:6: world may not include "core/../app/app.h"
END
diff "$dir/expected" "$dir/out" || { echo "fixture: unexpected report"; exit 1; }

# One file per line: FILE INCLUDE... , each include allowed for FILE's folder.
tree=$dir/tree
while read -r file includes; do
  mkdir -p "$tree/$(dirname "$file")"
  for inc in $includes; do echo "#include \"$inc\""; done >"$tree/$file"
done <<'END'
platform/plat_types.h
platform/plat_display.cpp platform/plat_display_backend.h platform/plat_types.h
platform/sdl/plat_window_sdl.h platform/plat_types.h
platform/sdl/plat_window_sdl.cpp plat_window_sdl.h platform/plat_window.h
platform/headless/headless_window.h platform/plat_types.h
core/mem_pools.h platform/plat_memory.h core/fix_math.h
display/disp_open.cpp display/disp_open.h core/mem_pools.h platform/plat_display.h
input/pad.cpp input/pad.h core/mem_pools.h platform/plat_input.h
raster/raster_fast_fill.cpp raster_fast.h raster/raster.h core/fix_math.h
world/strat.h world/level.h render/render_services.h audio/audio_services.h game/game_services.h display/disp.h input/pad.h raster/raster.h core/mem_pools.h platform/plat_types.h
render/render.h world/world_services.h audio/audio_services.h game/game_services.h raster/raster.h
audio/audio.h world/world_services.h render/render_services.h game/game_services.h
game/game.h world/world_services.h render/render_services.h audio/audio_services.h input/pad.h
app/main.cpp app/app.h world/strat.h render/render.h audio/audio.h game/game.h display/disp.h input/pad.h raster/raster.h core/mem_pools.h platform/plat_window.h
tests/app/app_fixture.h app/app.h platform/headless/headless_window.h tools/x.h bench/b.h
tools/layer_check.cpp gtest/gtest.h platform/sdl/plat_window_sdl.h tests/fixtures/f.h
bench/raster_bench.cpp raster/raster.h tests/fixtures/f.h app/app.h
END
"$tool" "$tree" || { echo "allowed tree refused"; exit 1; }

if "$tool" 2>/dev/null; then echo "ran without a root"; exit 1; fi
if "$tool" "$dir/missing" 2>/dev/null; then echo "ran on a missing root"; exit 1; fi
exit 0

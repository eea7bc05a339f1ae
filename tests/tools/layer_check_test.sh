#!/bin/sh
# The layer check: every planted include in the fixture is named, and
# nothing else (allowed, ignored, build and hidden folders); so is every
# use of the system's temporary folder's name outside its one fixture, but
# not one in a comment, a literal or a longer name; a tree using every
# allowed direction passes; a missing root is refused.
set -eu
tool=$1
fixture=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The uses are planted into a copy: the source tree's own check reads the
# fixture too. One line per row: FILE|LINE, appended to FILE.
cp -R "$fixture" "$dir/fixture"
while IFS='|' read -r file text; do
  mkdir -p "$dir/fixture/$(dirname "$file")"
  printf '%s\n' "$text" >>"$dir/fixture/$file"
done <<'END'
tests/fixtures/temp_dir.h|TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}
tests/core/log_test.cpp|// Not std::filesystem::temp_directory_path(): another user's names are there.
tests/core/log_test.cpp|auto d = std::filesystem::temp_directory_path() / ("log_" + std::to_string(getpid()));
tests/core/log_test.cpp|const char* s = "temp_directory_path()"; /* temp_directory_path() */ int n = 2'100'000;
tests/core/log_test.cpp|int my_temp_directory_path_count = 0, temp_directory_paths = 0;
tests/core/log_test.cpp|auto e = fs::temp_directory_path (ec);
bench/reg_bench.cpp|using std::filesystem::temp_directory_path;
tests/tools/layer_fixture/tests/fixtures/temp_dir.h|const auto p = std::filesystem::temp_directory_path();
core/reg.cpp|char c = '"'; auto t = temp_directory_path();
END

status=0
(cd "$dir/fixture" && "$tool" .) >"$dir/out" || status=$?
[ "$status" = 1 ] || { echo "fixture: exit $status, expected 1"; exit 1; }
cat >"$dir/expected" <<'END'
app/app.h:5: app may not include "bench/bench_util.h"
app/app.h:6: app may not include "tools/tool.h"
bench/reg_bench.cpp:1: bench may not use "temp_directory_path" (only "tests/fixtures/temp_dir.h" may)
core/planted.h:8: core may not include "world/strat.h"
core/reg.cpp:1: core may not use "temp_directory_path" (only "tests/fixtures/temp_dir.h" may)
display/disp_open.hpp:3: display may not include "input/pad.h"
display/disp_open.hpp:4: display may not include "raster/raster.h"
platform/plat_glue.h:4: platform may not include "sdl/plat_window_sdl.h"
platform/sdl/plat_window_sdl.h:3: platform/sdl may not include "../headless/headless_window.h"
raster/raster_fast.inc:2: raster may not include "render/render.h"
render/render.h:3: render may not include "tests/fixtures/wad_builder.h"
render/render.h:4: render may not include "platform/headless/headless_window.h"
tests/core/log_test.cpp:2: tests may not use "temp_directory_path" (only "tests/fixtures/temp_dir.h" may)
tests/core/log_test.cpp:5: tests may not use "temp_directory_path" (only "tests/fixtures/temp_dir.h" may)
tests/tools/layer_fixture/tests/fixtures/temp_dir.h:1: tests may not use "temp_directory_path" (only "tests/fixtures/temp_dir.h" may)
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

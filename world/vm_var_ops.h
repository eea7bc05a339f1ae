#pragma once
// Accessors of the script variables. The variable manifest
// (world/vm_var_manifest.cpp) is the one list of which number uses which of
// them, with what argument; the target strat's accessors live in
// world/vm_var_strat.cpp, the game-wide ones in world/vm_var_game.cpp.
#include "world/vm.h"

// How a distance accessor measures (its row's `arg`).
enum VmVarMetric : u32 {
    VAR_DIST3,
    VAR_DIST_XZ,
    VAR_DIST3_SQ,
    VAR_DIST_XZ_SQ,
    VAR_DIST_XZ_WIDE,  // 64-bit squares
};

// Far enough that a script's "near" test fails without the other strat.
constexpr i32 kVmVarFarAway = 409600;

// The distance from a to b by `metric`.
i32 vm_var_measure(u32 metric, const i32* a, const i32* b);

// The target's own fields, at the byte offset `arg`.
u32 vm_var_strat_word(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_strat_short(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_strat_ushort(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_strat_byte(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_strat_angle(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_strat_field(const VmVarRow& row, Strat* caller, Strat* t);
// Flag words: run and state flags all of `arg` set (0 or 1), state flags
// and the placement's flags masked by `arg`.
u32 vm_var_run_flag(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_state_flag(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_state_bits(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_placement_bits(const VmVarRow& row, Strat* caller, Strat* t);
// Placement argument `arg`.
u32 vm_var_placement_arg(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_placement_arg_address(const VmVarRow& row, Strat* caller, Strat* t);
// The collision record's fields at the byte offset `arg`; 0 without one.
u32 vm_var_collision_word(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_collision_short(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_collision_field(const VmVarRow& row, Strat* caller, Strat* t);
// The current waypoint's words at the byte offset `arg`; 0 without one.
u32 vm_var_waypoint_word(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_waypoint_field(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_waypoint_ends(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_waypoint_distance(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_waypoint_yaw(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_player_waypoint_distance(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_caller_has_waypoints(const VmVarRow& row, Strat* caller, Strat* t);
// Distance by metric `arg` from the special strat in `word` to the target.
u32 vm_var_distance_from(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_player_distance(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_yaw_to_player(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_yaw_to_aim_point(const VmVarRow& row, Strat* caller, Strat* t);
// The region under the target: its position word `arg`, its flags.
u32 vm_var_region_position(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_region_flags(const VmVarRow& row, Strat* caller, Strat* t);
// Ground slope word `arg`.
u32 vm_var_slope(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_anim_frame_count(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_draw_distance(const VmVarRow& row, Strat* caller, Strat* t);

// Game-wide words: the u32 or i32 (or byte) in `word`, masked by `arg` for
// the bits form.
u32 vm_var_word(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_word_byte(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_word_bits(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_word_address(const VmVarRow& row, Strat* caller, Strat* t);
// Words that only scripts give a meaning, by number `arg`.
u32 vm_var_script_word(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_script_word_address(const VmVarRow& row, Strat* caller, Strat* t);
// The two audio distance words, `arg` 0 and 1.
u32 vm_var_audio_word(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_audio_word_address(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_constant(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_zone_height(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_zone_height_override(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_weather_flash(const VmVarRow& row, Strat* caller, Strat* t);
// Special strats: -1 while the one in `word` exists; the player's address.
u32 vm_var_strat_exists(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_player_address(const VmVarRow& row, Strat* caller, Strat* t);
// From the camera strat: distance by metric `arg` to the strat in `word`,
// the turn to its target, its state flags masked by `arg`, the player's
// distance from the camera pose.
u32 vm_var_camera_distance(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_camera_target_turn(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_camera_bits(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_camera_player_distance(const VmVarRow& row, Strat* caller, Strat* t);
// The stick's 12-bit direction, turned by the camera's yaw when `arg` is 1.
u32 vm_var_stick_direction(const VmVarRow& row, Strat* caller, Strat* t);
// The current level's coin count and map flags.
u32 vm_var_map_coins(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_map_coins_address(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_level_flags(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_map_last_word(const VmVarRow& row, Strat* caller, Strat* t);
// 4096 while text box `arg` (0: both) is closed, while the screen
// transition runs; 1 while speech plays.
u32 vm_var_textbox_closed(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_transition_running(const VmVarRow& row, Strat* caller, Strat* t);
u32 vm_var_speech_playing(const VmVarRow& row, Strat* caller, Strat* t);

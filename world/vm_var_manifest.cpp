// The script variable manifest: one row per number 0..265, in order, with
// its name, what reads it and, for the writable ones, what gives its
// address. vm_read_var, vm_var_value and vm_var_address dispatch through it.
#include "core/fix_math.h"
#include "game/game_services.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/collide_record.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/vm_var_ops.h"

#include <cstddef>
#include <iterator>

namespace {

// Numbers that no variable has: they read 0 with a trace.
constexpr VmVarRow none(u16 n)
{
    // Every field except the number and the VAR_RAW scale is empty: no name, no reader, no address
    // and no word.
    return {n, VAR_RAW, nullptr, nullptr, nullptr, 0, nullptr};
}

// Read-only: from the target, the caller or the world, with `arg`.
constexpr VmVarRow ro(u16 n, const char* name, VmVarRead read, u32 arg = 0, VmVarScale scale = VAR_RAW)
{
    // With no address, scripts cannot write the variable. With no word, the reader finds its data
    // through the target, the caller or globals of its own, and row.arg carries whatever offset,
    // mask, index or measure that reader needs.
    return {n, scale, name, read, nullptr, arg, nullptr};
}

constexpr VmVarRow rw(u16 n, const char* name, VmVarRead read, VmVarAddress address, u32 arg = 0)
{
    // Writable rows always keep VAR_RAW. The address function gets the same arg as the reader, so
    // a write lands on the field or slot that a read takes its value from.
    return {n, VAR_RAW, name, read, address, arg, nullptr};
}

// Read-only from a game-wide word or special strat pointer.
constexpr VmVarRow ro_word(u16 n, const char* name, VmVarRead read, void* word, u32 arg = 0,
                           VmVarScale scale = VAR_RAW)
{
    // word is the address of the global itself; for the strat rows it is the address of the
    // pointer variable, so the reader follows the pointer as it stands when read. The same reader
    // can serve several rows through arg: rows 68 and 72 both measure from the camera to its
    // target, one with VAR_DIST3 and one with VAR_DIST_XZ_WIDE. For vm_var_word_bits rows the arg
    // is a mask, so row 142 reads 0 or WORLD_SCRIPT_80000 itself.
    return {n, scale, name, read, nullptr, arg, word};
}

// A game-wide 32-bit word that scripts read and write.
constexpr VmVarRow rw_word(u16 n, const char* name, void* word)
{
    // Reader and address function both use word with arg 0, so a value written through the
    // returned address is exactly what the next read returns.
    return {n, VAR_RAW, name, vm_var_word, vm_var_word_address, 0, word};
}

constexpr VmVarRow zero(u16 n)
{
    // Unlike none, the row has a name and a reader, so a read goes through vm_var_constant with
    // arg 0 and returns 0 as an ordinary value.
    return ro(n, "zero", vm_var_constant, 0);
}

// A word of a game-wide word group: one that only scripts give a meaning.
constexpr VmVarRow script_word(u16 n, const char* name, VmVarScale scale = VAR_RAW)
{
    // arg is the row's own number, which indexes the script-word table: variable 67 reads slot 67.
    // Because each number has one row, no two rows share a slot.
    return ro(n, name, vm_var_script_word, n, scale);
}

constexpr VmVarRow script_word_rw(u16 n, const char* name)
{
    // Uses the same slot that script_word would use for this number, with an address added so
    // scripts can also write it.
    return rw(n, name, vm_var_script_word, vm_var_script_word_address, n);
}

// The target's 32-bit fields that scripts may write.
constexpr VmVarRow strat_rw(u16 n, const char* name, u32 offset)
{
    // offset is a byte offset into Strat, handed as arg to both vm_var_strat_word and
    // vm_var_strat_field, so the read and the write reach the same 32-bit field of the target.
    return rw(n, name, vm_var_strat_word, vm_var_strat_field, offset);
}

constexpr VmVarRow angle_rw(u16 n, const char* name, u32 offset)
{
    // Reads through the angle reader but writes the field at the same offset through the plain
    // field address.
    return rw(n, name, vm_var_strat_angle, vm_var_strat_field, offset);
}

// Offsets are summed to reach one component. kPose + kPos + 4 is the second position word of the
// pose, since each component is 4 bytes: x at +0, y at +4, z at +8. The prevPose, angle and scale
// rows follow the same pattern.
constexpr u32 kPose = offsetof(Strat, pose);
constexpr u32 kPrevPose = offsetof(Strat, prevPose);
constexpr u32 kAngle = offsetof(Pose, angle);
constexpr u32 kPos = offsetof(Pose, pos);
constexpr u32 kScale = offsetof(Strat, scale);
// Rows 54 to 56 add 0, 4 and 8 to this offset to read the three bone point words.
constexpr u32 kBonePoint = offsetof(Strat, bonePoint);
constexpr u32 kWpAngle = offsetof(Waypoint, angle);
// Waypoint offsets are relative to a Waypoint, not a Strat, and go to the waypoint reader and
// vm_var_waypoint_field, which find the waypoint themselves.
constexpr u32 kWpPos = offsetof(Waypoint, position);

// The row at index n must describe variable n, because vm_var_row indexes this array directly by
// number. For the distance rows the measure goes in arg rather than in scale: ro(5, ...,
// vm_var_waypoint_distance, VAR_DIST3) keeps VAR_RAW as its scale and hands VAR_DIST3 to the
// reader. Some data has more than one row: gHealth is read-only at 92 and writable at 189. Row 120
// reads gZoneHeight but writes its override, so a write is not what the next read returns.
constexpr VmVarRow kVars[] = {
    zero(0),
    ro(1, "weather_flash", vm_var_weather_flash, 0, VAR_X4096),
    none(2),
    ro(3, "waypoint_chain_ends", vm_var_waypoint_ends),
    rw(4, "wpWordA", vm_var_waypoint_word, vm_var_waypoint_field, offsetof(Waypoint, wpWordA)),
    ro(5, "waypoint_distance", vm_var_waypoint_distance, VAR_DIST3),
    rw(6, "waypoint_x", vm_var_waypoint_word, vm_var_waypoint_field, kWpPos + 0),
    rw(7, "waypoint_y", vm_var_waypoint_word, vm_var_waypoint_field, kWpPos + 4),
    rw(8, "waypoint_z", vm_var_waypoint_word, vm_var_waypoint_field, kWpPos + 8),
    ro(9, "waypoint_angle_x", vm_var_waypoint_word, kWpAngle + 0, VAR_X4096),
    ro(10, "waypoint_angle_y", vm_var_waypoint_word, kWpAngle + 4, VAR_X4096),
    ro(11, "waypoint_angle_z", vm_var_waypoint_word, kWpAngle + 8, VAR_X4096),
    ro(12, "player_waypoint_distance", vm_var_player_waypoint_distance),
    ro(13, "waypoint_yaw", vm_var_waypoint_yaw),
    ro(14, "anim_frame", vm_var_strat_word, offsetof(Strat, animFrame), VAR_X4096),
    ro(15, "animating", vm_var_run_flag, RUN_ANIMATING),
    rw(16, "floorHeight", vm_var_collision_word, vm_var_collision_field, offsetof(CollisionRecord, floorHeight)),
    ro(17, "floorType", vm_var_collision_short, offsetof(CollisionRecord, floorType), VAR_X4096),
    ro(18, "ceilingType", vm_var_collision_short, offsetof(CollisionRecord, ceilingType), VAR_X4096),
    zero(19),
    ro(20, "wallAngle", vm_var_collision_short, offsetof(CollisionRecord, wallAngle), VAR_X4096),
    zero(21),
    rw(22, "centre_radius", vm_var_strat_short, vm_var_strat_field, offsetof(Strat, centreRadius)),
    none(23),
    none(24),
    none(25),
    none(26),
    none(27),
    none(28),
    ro(29, "placement_flag_8", vm_var_placement_bits, MAPSTRAT_MARK_8),
    ro(30, "placement_flag_4", vm_var_placement_bits, MAPSTRAT_MARK_4),
    ro(31, "carried", vm_var_state_bits, STATE_CARRIED),
    ro(32, "rider", vm_var_run_flag, RUN_RIDER),
    ro(33, "rider_player", vm_var_run_flag, RUN_RIDER_PLAYER),
    strat_rw(34, "x", kPose + kPos + 0),
    strat_rw(35, "y", kPose + kPos + 4),
    strat_rw(36, "z", kPose + kPos + 8),
    angle_rw(37, "pitch", kPose + kAngle + 0),
    angle_rw(38, "yaw", kPose + kAngle + 4),
    angle_rw(39, "roll", kPose + kAngle + 8),
    none(40),
    ro(41, "yaw_to_player", vm_var_yaw_to_player),
    ro_word(42, "gMenuButtons", vm_var_word, &gMenuButtons),
    ro_word(43, "gMenuReleased", vm_var_word, &gMenuReleased),
    ro_word(44, "gMenuPressed", vm_var_word, &gMenuPressed),
    ro(45, "player_distance", vm_var_player_distance),
    none(46),
    ro(47, "scale_y", vm_var_strat_word, kScale + 4),
    ro(48, "scale_x", vm_var_strat_word, kScale + 0),
    ro(49, "scale_y", vm_var_strat_word, kScale + 4),
    ro(50, "scale_z", vm_var_strat_word, kScale + 8),
    ro_word(51, "gStratCount", vm_var_word, &gStratCount, 0, VAR_X4096),
    ro_word(52, "strat_pool_size", vm_var_word, &gStratPoolSize, 0, VAR_X4096),
    ro(53, "waypoint_distance_xz", vm_var_waypoint_distance, VAR_DIST_XZ),
    ro(54, "bone_point_x", vm_var_strat_word, kBonePoint + 0),
    ro(55, "bone_point_y", vm_var_strat_word, kBonePoint + 4),
    ro(56, "bone_point_z", vm_var_strat_word, kBonePoint + 8),
    ro(57, "playerstrat", vm_var_player_address),
    rw_word(58, "aim_point_x", &gCameraAimPoint[0]),
    rw_word(59, "aim_point_y", &gCameraAimPoint[1]),
    rw_word(60, "aim_point_z", &gCameraAimPoint[2]),
    ro_word(61, "Zvk.DB.Tribe", vm_var_word, &Zvk.DB.Tribe, 0, VAR_X4096),
    ro_word(62, "Zvk.DB.Level", vm_var_word, &Zvk.DB.Level, 0, VAR_X4096),
    ro_word(63, "Zvk.DB.Map", vm_var_word, &Zvk.DB.Map, 0, VAR_X4096),
    ro_word(64, "Zvk.DB.Type", vm_var_word, &Zvk.DB.Type, 0, VAR_X4096),
    ro_word(65, "has_camera_target", vm_var_strat_exists, &gCameraTargetStrat),
    ro_word(66, "has_register3", vm_var_strat_exists, &gStratRegister3),
    script_word(67, "pad_mode", VAR_X4096),
    ro_word(68, "camera_target_distance", vm_var_camera_distance, &gCameraTargetStrat, VAR_DIST3),
    ro_word(69, "camera_register3_distance", vm_var_camera_distance, &gStratRegister3, VAR_DIST3),
    ro(70, "camera_target_turn", vm_var_camera_target_turn),
    zero(71),
    ro_word(72, "camera_target_distance_xz", vm_var_camera_distance, &gCameraTargetStrat, VAR_DIST_XZ_WIDE),
    ro_word(73, "camera_register3_distance_xz", vm_var_camera_distance, &gStratRegister3, VAR_DIST_XZ_WIDE),
    none(74),
    ro_word(75, "gPadStickX", vm_var_word, &gPadStickX),
    ro_word(76, "gPadStickY", vm_var_word, &gPadStickY),
    ro_word(77, "gPadStickMagnitude", vm_var_word, &gPadStickMagnitude),
    ro(78, "stick_direction", vm_var_stick_direction, 0, VAR_X4096),
    ro(79, "stick_direction_camera", vm_var_stick_direction, 1, VAR_X4096),
    script_word(80, "pad_word_80", VAR_X4096),
    script_word(81, "pad_word_81", VAR_X4096),
    script_word(82, "pad_word_82", VAR_X4096),
    script_word(83, "pad_angle2", VAR_X4096),
    script_word(84, "pad_angle2_camera", VAR_X4096),
    ro(85, "slope_along", vm_var_slope, 0, VAR_X4096),
    ro(86, "slope_across", vm_var_slope, 1, VAR_X4096),
    ro(87, "slope_downhill", vm_var_slope, 2, VAR_X4096),
    script_word(88, "pad_word_88", VAR_X4096),
    none(89),
    script_word(90, "pad_word_90", VAR_X4096),
    script_word(91, "game_word_91", VAR_X4096),
    ro_word(92, "gHealth", vm_var_word, &gHealth),
    script_word(93, "game_word_93", VAR_X4096),
    ro(94, "constant_84", vm_var_constant, 84),
    ro(95, "constant_123", vm_var_constant, 123),
    ro(96, "constant_84", vm_var_constant, 84),
    ro(97, "constant_123", vm_var_constant, 123),
    ro(98, "caller_has_waypoints", vm_var_caller_has_waypoints),
    ro_word(99, "register1_distance", vm_var_distance_from, &gStratRegister1, VAR_DIST3),
    ro_word(100, "register1_distance_xz", vm_var_distance_from, &gStratRegister1, VAR_DIST_XZ),
    ro(101, "region_x", vm_var_region_position, 0),
    ro(102, "region_y", vm_var_region_position, 1),
    ro(103, "region_z", vm_var_region_position, 2),
    ro(104, "waypoint_distance_sq", vm_var_waypoint_distance, VAR_DIST3_SQ),
    ro(105, "waypoint_distance_xz_sq", vm_var_waypoint_distance, VAR_DIST_XZ_SQ),
    ro(106, "transition_running", vm_var_transition_running),
    ro_word(107, "player_distance_xz", vm_var_distance_from, &playerstrat, VAR_DIST_XZ),
    ro_word(108, "gLookInverted", vm_var_word_byte, &gLookInverted, 0, VAR_X4096),
    none(109),
    ro(110, "textbox1_closed", vm_var_textbox_closed, 1),
    ro(111, "textbox2_closed", vm_var_textbox_closed, 2),
    none(112),
    none(113),
    none(114),
    none(115),
    none(116),
    zero(117),
    zero(118),
    zero(119),
    rw(120, "gZoneHeight", vm_var_zone_height, vm_var_zone_height_override),
    rw_word(121, "camera_x", &gCameraPos[0]),
    rw_word(122, "camera_y", &gCameraPos[1]),
    rw_word(123, "camera_z", &gCameraPos[2]),
    ro(124, "stood_on", vm_var_state_flag, STATE_STOOD_ON),
    ro(125, "player_on", vm_var_state_flag, STATE_PLAYER_ON),
    ro(126, "hit_depth", vm_var_strat_short, offsetof(Strat, hitDepth)),
    ro(127, "hit_direction", vm_var_strat_ushort, offsetof(Strat, hitDirection), VAR_X4096),
    script_word(128, "game_word_128", VAR_X4096),
    ro(129, "region_flags", vm_var_region_flags),
    ro(130, "constant_42", vm_var_constant, 42),
    ro(131, "constant_42", vm_var_constant, 42),
    strat_rw(132, "prev_x", kPrevPose + kPos + 0),
    strat_rw(133, "prev_y", kPrevPose + kPos + 4),
    strat_rw(134, "prev_z", kPrevPose + kPos + 8),
    script_word(135, "game_word_135"),
    script_word(136, "game_word_136"),
    ro(137, "textboxes_closed", vm_var_textbox_closed, 0),
    strat_rw(138, "opacity", offsetof(Strat, opacity)),
    angle_rw(139, "prev_pitch", kPrevPose + kAngle + 0),
    angle_rw(140, "prev_yaw", kPrevPose + kAngle + 4),
    angle_rw(141, "prev_roll", kPrevPose + kAngle + 8),
    ro_word(142, "world_flag_80000", vm_var_word_bits, &gWorldFlags, WORLD_SCRIPT_80000),
    rw_word(143, "camera_word", &gCameraWord),
    ro(144, "map_last_word", vm_var_map_last_word, 0, VAR_X4096),
    ro(145, "slope_normal_x", vm_var_slope, 3, VAR_X4096),
    none(146),
    ro(147, "map_flags", vm_var_level_flags, 0, VAR_X4096),
    ro(148, "camera_player_distance", vm_var_camera_player_distance),
    ro(149, "state_flag_1", vm_var_state_bits, STATE_SCRIPT_1),
    ro(150, "state_flag_8000000", vm_var_state_bits, STATE_SCRIPT_8000000),
    ro_word(151, "hidden_feature_20", vm_var_word_bits, &gHiddenFeatures, HIDDEN_SCRIPT_5),
    zero(152),
    ro_word(153, "strat_clock", vm_var_word, &gStratClock),
    ro(154, "hit_sphere", vm_var_strat_byte, offsetof(Strat, hitSphere), VAR_X4096),
    script_word(155, "game_word_155"),
    script_word(156, "game_word_156"),
    ro(157, "frozen", vm_var_state_flag, STATE_FROZEN),
    zero(158),
    rw_word(159, "gOptionsScriptWord", &gOptionsScriptWord),
    rw_word(160, "gHudFlags", &gHudFlags),
    rw_word(161, "gColumnLeft", &gColumnLeft),
    rw_word(162, "gColumnRight", &gColumnRight),
    rw_word(163, "gMenuEvent", &gMenuEvent),
    rw(164, "placement_arg1", vm_var_placement_arg, vm_var_placement_arg_address, 0),
    rw(165, "placement_arg2", vm_var_placement_arg, vm_var_placement_arg_address, 1),
    ro(166, "state_flag_8000", vm_var_state_bits, STATE_NOT_DRAWN),
    none(167),
    none(168),
    rw_word(169, "gHealthMax", &gHealthMax),
    none(170),
    script_word(171, "game_word_171"),
    script_word(172, "game_word_172", VAR_X4096),
    script_word(173, "game_word_173", VAR_X4096),
    script_word(174, "game_word_174"),
    script_word(175, "game_word_175"),
    none(176),
    none(177),
    ro_word(178, "hidden_feature_10", vm_var_word_bits, &gHiddenFeatures, HIDDEN_SCRIPT_4),
    rw_word(179, "gHudItemMask", &gHudItemMask),
    none(180),
    script_word_rw(181, "game_word_181"),
    ro(182, "camera_flag_800000", vm_var_camera_bits, STATE_SCRIPT_800000),
    ro(183, "slope_normal_z", vm_var_slope, 4),
    ro(184, "slope_steepness", vm_var_slope, 5),
    rw(185, "wpWordB", vm_var_waypoint_word, vm_var_waypoint_field, offsetof(Waypoint, wpWordB)),
    strat_rw(186, "bounding_radius", offsetof(Strat, boundingRadius)),
    strat_rw(187, "id_word", offsetof(Strat, idWord)),
    ro(188, "hit_by", vm_var_strat_word, offsetof(Strat, hitBy)),
    rw_word(189, "gHealth", &gHealth),
    rw(190, "gMapCoins", vm_var_map_coins, vm_var_map_coins_address),
    rw_word(191, "gGameTally", &gGameTally),
    rw_word(192, "gLevelTally", &gLevelTally),
    zero(193),
    ro(194, "waypoint_distance_sq", vm_var_waypoint_distance, VAR_DIST3_SQ),
    none(195),
    none(196),
    none(197),
    none(198),
    none(199),
    none(200),
    ro(201, "player_distance_sq", vm_var_strat_word, offsetof(Strat, playerDistSq)),
    ro_word(202, "player_distance_xz_sq", vm_var_distance_from, &playerstrat, VAR_DIST_XZ_SQ),
    rw(203, "audio_distance_a", vm_var_audio_word, vm_var_audio_word_address, 0),
    rw(204, "audio_distance_b", vm_var_audio_word, vm_var_audio_word_address, 1),
    none(205),
    none(206),
    none(207),
    none(208),
    none(209),
    rw(210, "height", vm_var_collision_word, vm_var_collision_field, offsetof(CollisionRecord, height)),
    ro(211, "mapFloorHeight", vm_var_collision_word, offsetof(CollisionRecord, mapFloorHeight)),
    ro(212, "mapFloorType", vm_var_collision_short, offsetof(CollisionRecord, mapFloorType), VAR_X4096),
    ro(213, "stratFloorHeight", vm_var_collision_word, offsetof(CollisionRecord, stratFloorHeight)),
    ro(214, "stratFloorType", vm_var_collision_short, offsetof(CollisionRecord, stratFloorType), VAR_X4096),
    ro(215, "wallType", vm_var_collision_short, offsetof(CollisionRecord, wallType), VAR_X4096),
    zero(216),
    rw(217, "wallRadius", vm_var_collision_short, vm_var_collision_field, offsetof(CollisionRecord, wallRadius)),
    rw_word(218, "gBarMarker", &gBarMarker),
    none(219),
    none(220),
    none(221),
    none(222),
    none(223),
    none(224),
    none(225),
    ro(226, "anim_frame_count", vm_var_anim_frame_count, 0, VAR_X4096),
    ro(227, "yaw_to_aim_point", vm_var_yaw_to_aim_point),
    script_word_rw(228, "game_word_228"),
    script_word_rw(229, "game_word_229"),
    script_word_rw(230, "game_word_230"),
    script_word_rw(231, "game_word_231"),
    rw_word(232, "gBarValue", &gBarValue),
    ro(233, "anim_set", vm_var_strat_word, offsetof(Strat, animSet)),
    ro_word(234, "hidden_feature_2", vm_var_word_bits, &gHiddenFeatures, HIDDEN_SCRIPT_1),
    none(235),
    rw_word(236, "gHudRequest", &gHudRequest),
    zero(237),
    zero(238),
    ro(239, "slope_word_6", vm_var_slope, 6),
    ro(240, "slope_word_7", vm_var_slope, 7),
    ro(241, "slope_word_8", vm_var_slope, 8),
    ro(242, "draw_distance", vm_var_draw_distance),
    ro(243, "ceilingHeight", vm_var_collision_word, offsetof(CollisionRecord, ceilingHeight)),
    script_word(244, "game_word_244"),
    none(245),
    none(246),
    none(247),
    none(248),
    strat_rw(249, "current_waypoint", offsetof(Strat, wpCurrent)),
    rw_word(250, "gFindCount", &gFindCount),
    none(251),
    none(252),
    ro(253, "speech_playing", vm_var_speech_playing),
    none(254),
    none(255),
    none(256),
    none(257),
    zero(258),
    none(259),
    none(260),
    none(261),
    none(262),
    none(263),
    none(264),
    script_word(265, "game_word_265"),
};

// Every number is listed once, in order. (That a variable has a reader and
// only a variable an address is checked by the table's test: comparing
// function pointers is not a constant expression under the sanitizers.)
constexpr bool manifest_is_complete()
{
    // The length must equal kVmVarCount so the bound checked in vm_var_row matches the array.
    if (std::size(kVars) != static_cast<size_t>(kVmVarCount))
        return false;
    for (u32 i = 0; i < std::size(kVars); ++i) {
        // A missing or extra row shifts every later number off its index, and this comparison
        // catches it at the first mismatch.
        if (kVars[i].number != i)
            return false;
    }
    return true;
}
// A failing check stops the build, so a table that does not match the numbering cannot compile.
static_assert(manifest_is_complete(), "variables 0-265 must each have exactly one row, in order");

}  // namespace

const VmVarRow* vm_var_row(i32 number)
{
    // Numbers out of range, negative ones included, give null, which the caller must check. Number
    // 265 is the last one with a row.
    return number >= 0 && number < kVmVarCount ? &kVars[number] : nullptr;
}

#pragma once
// The gameplay state of the running level and its fixed 30 Hz tick.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/audio_event.h"
#include "formats/bog_lights.h"
#include "formats/pose_math.h"
#include "input/pad_edges.h"
#include "platform/debug_switches.h"
#include "scene/pose.h"
#include "world/armor_state.h"
#include "world/collision_mesh.h"
#include "world/enemy.h"
#include "world/exchange.h"
#include "world/grind_state.h"
#include "world/grip_basis.h"
#include "world/hookshot_state.h"
#include "world/particles.h"
#include "world/pose_blend.h"
#include "world/projectile.h"
#include "world/shot.h"
#include "world/slide_path.h"
#include "world/sound_ids.h"

namespace pel {

struct ActorAssets;
struct DrawList;
struct ArmorTable;
struct DrawList;
struct EnemyType;
struct WeaponTier;
struct LevelData;
struct PlayerAssets;
struct SkinnedModel;
struct WeaponTables;

// The hero's movement state: it picks the movement update of the tick and the
// hero's animation clip.
using HeroMoveState = std::int32_t;
inline constexpr HeroMoveState kMoveIdle = 0;
inline constexpr HeroMoveState kMoveRun = 1;
inline constexpr HeroMoveState kMoveJump = 2;
inline constexpr HeroMoveState kMoveCrouch = 3;
inline constexpr HeroMoveState kMoveHighJump = 4;
inline constexpr HeroMoveState kMoveLongJump = 5;
inline constexpr HeroMoveState kMoveFall = 6;
inline constexpr HeroMoveState kMoveGlide = 7;
inline constexpr HeroMoveState kMoveFireStanding = 8;
inline constexpr HeroMoveState kMoveFireRunning = 9;
inline constexpr HeroMoveState kMoveWrenchCombo = 10;
inline constexpr HeroMoveState kMoveWrenchThrow = 11;
inline constexpr HeroMoveState kMoveWrenchSlam = 12;
inline constexpr HeroMoveState kMoveWade = 13;
inline constexpr HeroMoveState kMoveTreadWater = 14;
inline constexpr HeroMoveState kMoveSwim = 15;
inline constexpr HeroMoveState kMoveWaterJumpOut = 16;
inline constexpr HeroMoveState kMoveHit = 17;
inline constexpr HeroMoveState kMoveDeath = 18;
inline constexpr HeroMoveState kMoveScripted = 19;
inline constexpr HeroMoveState kMoveScriptedUse = 20;
inline constexpr HeroMoveState kMoveSlide = 21;
inline constexpr HeroMoveState kMoveGrind = 22;
inline constexpr HeroMoveState kMoveGripboots = 23;
inline constexpr HeroMoveState kMoveHookshot = 24;

// The wrench slam in the air: up, down at a tenth of the clip's speed, then the landing.
enum class SlamPhase : std::uint32_t { none, rising, falling, landed };
// The rotorpack's clip.
enum class RotorpackState : std::uint32_t { closed, opening, open, closing };

inline constexpr std::size_t kWeaponSlots = 23;
inline constexpr std::size_t kHeroTrailLength = 30;

// What the controller decided in a tick, for the state choice at its end.
struct HeroControl {
    bool moving = false;   // stick beyond the dead zone
    bool crouch = false;
    bool gliding = false;
};

// Whether the hero clip of a state loops; the drawing of the hero uses the same rule.
bool hero_clip_loops(HeroMoveState state, std::uint32_t scripted_clip);

struct World {
    std::vector<HookshotTarget> hookshot_targets;  // hookshot points of the last object tick
    std::uint32_t grapples = 0;                    // hookshot starts
    float tilt = 0.0f;                             // body pitch in radians
    Float3 position{};                             // the point between the hero's feet
    Float3 velocity{};                             // units per second
    Float3 respawn_point{};
    float heading = 0.0f;
    float state_time = 0.0f;  // time in the current move state
    float respawn_heading = 0.0f;
    std::uint8_t grounded = 0;
    std::uint8_t strafe_option = 1;  // play-style option, copied in by the host
    platform::DebugSwitches debug;   // the run's, handed in by the session; kept by every level reset
    std::uint8_t strafing = 0;
    HeroMoveState move_state = kMoveIdle;
    std::uint32_t jump_count = 0;  // jumps since the hero last stood on the ground
    std::uint32_t shots_fired = 0;
    std::uint32_t impacts = 0;
    std::uint32_t respawns = 0;
    std::uint32_t blaster_mode = 0;  // toggled while there are no weapon tables
    std::uint32_t ammo = 40;
    std::uint32_t ammo_capacity = 40;
    std::uint32_t bolts = 0;
    std::uint32_t health = 10;  // 0 = dead
    std::uint32_t max_health = 10;
    std::uint32_t defeated = 0;
    std::uint32_t damage_taken = 0;
    std::uint32_t water_entries = 0;
    std::uint32_t combo_swings = 0;
    std::uint32_t wrench_throws = 0;
    std::uint32_t slams = 0;
    std::uint32_t slam_landings = 0;
    std::uint8_t swimming = 0;  // in deep water
    std::uint8_t wading = 0;    // in shallow water
    std::uint8_t underwater = 0;  // shown by the status line; nothing sets it
    float water_surface = 0.0f;
    float swim_pitch = 0.0f;  // shown by the status line; stays 0
    std::uint8_t pack_kind = 2;   // 2 the rotorpack; 3 a sibling disc's booster pack
    std::uint8_t diver_pack = 1;  // a sibling disc's diver pack is active
    std::vector<Enemy> enemies;
    std::vector<ObjectTarget> object_targets;
    std::uint8_t weapon_owned[kWeaponSlots] = {};
    std::uint8_t weapon_tier[kWeaponSlots] = {};
    float weapon_experience[kWeaponSlots] = {};
    std::uint32_t weapon_ammo[kWeaponSlots] = {};  // stored while the slot is not current
    std::uint32_t current_weapon = 0;              // 0 is the blaster
    std::vector<Shot> shots;

    // Armour and status.
    std::uint32_t explosions = 0;
    std::uint8_t gorbu_mode = 0;  // the hero is played and drawn as Gorbu
    std::uint8_t sprout_marker_visible = 0;
    Float3 sprout_marker{};
    ArmorState armor;
    std::uint32_t blocked = 0;  // damage absorbed by armour
    float charge = 0.0f;        // the set 5 charge
    std::uint8_t charged = 0;   // the set 5 power is armed
    std::uint32_t powers = 0;
    std::uint32_t level_ups = 0;

    std::vector<BoltDrop> bolt_drops;
    std::uint8_t bolt_drops_enabled = 0;
    std::vector<ObjectHit> object_hits;
    std::vector<AudioEvent> audio_events;  // sound requests of the current tick
    std::vector<Projectile> projectiles;
    ParticleBuffer particles;
    CollisionMesh collision;
    LevelLights lights;  // copy of the level's lights
    Float3 previous_position{};  // position at the start of the tick
    float fire_cooldown = 0.0f;
    float firing_pose_time = 0.0f;
    float kill_height = -100.0f;  // a hero below it respawns
    float since_shot = 0.0f;
    float glide_time = 0.0f;  // since the hero last entered or left the glide
    float run_clip_rate = 1.0f;
    HeroMoveState previous_state = kMoveIdle;
    std::uint32_t jump_kind = 0;  // 4 or 5 while a high or long jump lasts
    float long_jump_heading = 0.0f;
    float previous_heading = 0.0f;

    // Hero animation.
    float clip_time = 0.0f;
    std::int32_t clip_index = 0;
    std::uint32_t clip_shots = 0;
    std::uint8_t clip_run_fire = 0;
    std::uint32_t scripted_clip = 0;
    float scripted_time = 0.0f;
    Pose pose;
    Pose previous_pose;
    PoseBlend clip_fade;
    PoseBlend lower_body_fade;

    const ActorAssets* actor_assets = nullptr;
    const LevelData* level = nullptr;
    const WeaponTables* weapon_tables = nullptr;
    const ArmorTable* armor_table = nullptr;
    float armor_damage_carry = 0.0f;  // damage fraction carried between hits
    HookshotState hookshot;

    // Launch flight.
    std::uint8_t launched = 0;
    std::uint8_t launch_steer = 0;
    Float3 launch_velocity{};
    float launch_gravity = 25.0f;

    // Armour trail.
    float pulse_timer = 0.0f;
    std::uint32_t throw_effect_count = 0;
    Float3 hero_trail[kHeroTrailLength] = {};
    std::uint32_t hero_trail_count = 0;

    std::uint32_t level_number = 0;
    std::uint32_t fire_clip = 26;
    std::uint32_t fire_overlay_clip = 25;

    // Weapon state.
    float weapon_sound_time = 0.0f;
    float shield_time = 0.0f;
    float cow_ray_time = 0.0f;
    float fire_request = 0.0f;
    std::int32_t cow_ray_target = -1;
    std::uint8_t beam_visible = 0;
    Float3 beam_start{};
    Float3 beam_end{};

    std::uint32_t rng = 0x9e3779b9;  // x * 1664525 + 1013904223
    const SkinnedModel* hero_model = nullptr;
    const AnimBank* hero_clips = nullptr;
    const PlayerAssets* assets = nullptr;
    std::uint8_t has_water = 0;
    SlidePath slide;
    float previous_tilt = 0.0f;
    GrindState grind;
    GripBasis grip;
    std::uint8_t low_gravity = 0;  // the rise after a double jump

    // Rotorpack animation.
    RotorpackState pack_state = RotorpackState::closed;
    std::uint32_t pack_clip = 0;
    float pack_time = 0.0f;
    float pack_rate = 1.0f;
    Pose pack_pose;
    Pose previous_pack_pose;
    PoseBlend pack_fade;

    float invulnerable_time = 0.0f;
    float death_time = 0.0f;
    float jump_out_time = 0.0f;
    float combo_time = -1.0f;  // -1 = no combo
    float knock_time = 0.0f;
    Float3 knock_velocity{};

    // Wrench.
    std::uint32_t combo_step = 0;
    std::uint8_t combo_queued = 0;
    std::vector<std::uint8_t> swing_enemy_hits;
    std::vector<std::uint32_t> swing_prop_hits;
    std::vector<std::uint32_t> throw_prop_hits;
    float wrench_points[6] = {};
    std::uint8_t wrench_points_valid = 0;
    float attack_speed = 0.0f;
    float attack_speed_rate = 0.0f;
    float combo_turn_rate = 0.0f;
    float combo_turn_limit = 10000.0f;
    float throw_time = -1.0f;  // -1 = no throw
    float throw_progress = 0.0f;
    float wrench_spin = 0.0f;
    float previous_wrench_spin = 0.0f;
    std::uint8_t wrench_out = 0;
    std::uint8_t wrench_released = 0;
    Float3 wrench_position{};
    Float3 previous_wrench_position{};
    Float3 throw_origin{};
    Float3 throw_target{};
    float throw_heading = 0.0f;
    std::vector<std::uint8_t> throw_enemy_hits;
    SlamPhase slam_phase = SlamPhase::none;
    float slam_time = 0.0f;
    float slam_landed_time = 0.0f;

    float throw_clip_duration = 3.9333334f;  // hero clip 55
    float slam_clip_duration = 0.76666665f;  // clip 10
    float combo_clip_duration[3] = {1.2f, 0.9f, 1.2f};  // clips 12, 13, 14

    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    World(World&&) noexcept = default;
    World& operator=(World&&) noexcept = default;

    // One fixed step; a dt that is not finite or not in (0, 0.05] only empties the sound list.
    void tick(const PadEdges& pad, float camera_yaw, float dt, bool skip_pack_hook);
    // The per-tick hook of the sibling-disc packs; none exist in this build.
    void update_borrowed_packs(const PadEdges& pad, float dt);

    Float3 hero_render_position(float alpha) const;
    void carry_hero(const Float3& delta);
    bool is_below_water_surface(const Float3& point, bool was_below) const;

    void launch_hero(const Float3& launch, float gravity);
    void start_scripted_animation(std::uint32_t state, std::uint32_t clip);
    void set_scripted_clip(std::uint32_t clip);
    void end_scripted_animation(const Float3& end_velocity);

    // Level-load reset: a fresh record (but for the debug switches) with the level's lights
    // and collision, and the hero on walkable ground. False with the message when none is found.
    bool reset_and_place_hero(const LevelData& level_data, std::string& error, bool allow_fallbacks);
    void damage_hero(std::uint32_t amount, const Float3& source, bool ignore_armour);
    // Takes all of the hero's health at once, through any invulnerability.
    void kill_hero();
    void teleport_hero(const Float3& point);

    // Ends every wrench action at once.
    void reset_attack_state();

    // Armour: the worn set, its protection, ownership and wearing.
    std::uint32_t armor_set() const;
    float armor_protection() const;
    float armor_set_protection(std::uint32_t set) const;
    bool owns_armor_piece(std::uint32_t piece, std::uint32_t slot) const;
    bool owns_armor_set(std::uint32_t set) const;
    bool wear_armor_piece(std::uint32_t piece, std::uint32_t slot);
    bool wear_armor_set(std::uint32_t set);
    void pick_up_armor(std::uint32_t row);
    void set_armor_table(const ArmorTable* table, bool all_pieces);
    bool is_cloaked() const;
    Float3 perceived_hero_position() const;

    // Armour powers at the wrench's four moments, the set 5 charge and the status timers.
    void trigger_armor_power();
    void armor_combo_effects(std::uint32_t step, float t0, float t1);
    void armor_throw_effect();
    float armor_hit_effect(std::size_t index, float damage);  // the damage to apply
    std::uint32_t charge_armor_power(float amount);            // the worn set
    void update_status_effects(float dt);
    bool enemy_in_reach(std::size_t index, const Float3& point, float reach) const;
    float damage_enemies_in_radius(const Float3& point, float reach, float damage);

    // Armour-power effects: kind-9 shots by subtype and the kind-8 wave.
    Shot& add_power_effect(std::uint8_t subtype, std::uint32_t model_hash, const Float3& point, float life);
    std::uint32_t add_ground_wave(const Float3& point, std::uint32_t level);
    bool update_power_effect(Shot& shot, float dt);  // true when finished

    // Enemies: built from the level's placements, and one tick of their behaviour.
    void spawn_enemies(const LevelData& level_data, const ActorAssets& actors);
    void update_enemies(float dt);

    void bind_player_assets(const AnimBank& clips, const PlayerAssets& player);
    void reset_hero_animation();
    void animate_hero(float dt);
    float hero_anim_speed() const;
    std::uint32_t hero_clip_for_state() const;
    void queue_clip_events(std::uint32_t clip, float t0, float t1);
    void blend_hero_poses(float alpha, Pose& out) const;
    std::string hero_clip_name(const AnimBank& clips) const;
    void start_pack_clip(RotorpackState state, std::uint32_t clip, float rate, float fade);
    void update_pack_animation(float dt);

    // Pieces of the tick, in the order it runs them.
    HeroControl update_controller(const PadEdges& pad, float camera_yaw, float dt);
    void choose_move_state(const HeroControl& control, float dt);
    void advance_state_clock(float dt);
    bool magnetic_probe();
    void respawn_after_fall();

    void push_sound(std::uint32_t id, std::uint8_t release = 0);

    // Ride states: slide, grind rails, gripboots, hookshot.
    void attach_slide(std::span<const Float3> points, float speed);
    void update_slide();
    void attach_grind_rail(std::vector<Rail> rails, float speed);
    void update_grind(const PadEdges& pad);
    void hit_on_grind_rail(std::uint8_t kind, float strength, std::uint32_t damage);
    void leave_grind_rail();
    void GripTick(const PadEdges& pad, float dt);
    void leave_grip_surface(bool ground);
    void turn_grip_forward(float angle);
    bool is_magnetic(const RayHit& hit) const;
    void update_hookshot(const PadEdges& pad, float camera_yaw, float dt);

    // Weapon slots, switching and the vendor.
    void bind_weapons(const WeaponTables* tables, std::uint32_t level, bool all_weapons);
    bool select_weapon(std::uint32_t slot);
    bool give_weapon(std::uint32_t slot, bool select);
    bool buy_weapon(std::uint32_t slot);
    std::uint32_t weapon_price(std::uint32_t slot) const;
    std::vector<std::uint32_t> weapons_on_sale() const;
    std::string current_weapon_name() const;
    const WeaponTier* current_weapon_tier() const;  // null without weapon tables
    Float3 weapon_muzzle_point(float alpha) const;
    const WeaponTier* weapon_tier_row(std::uint32_t slot) const;
    std::uint32_t slot_capacity(std::uint32_t slot) const;
    void switch_weapon(std::uint32_t slot);
    void grant_full_weapon(std::uint32_t slot);
    Float3 pulled_muzzle(const Float3& muzzle) const;  // out of walls
    bool free_to_fire() const;
    // The weapon steps of the tick: next weapon, fire timers, then the held weapon.
    void update_weapons(const PadEdges& pad, float dt);
    void run_fire_timers(float dt);
    // The weapon steps of a tick in which the hero cannot use them (dead or on a
    // ride): only the timers and clocks run.
    void rest_weapons(float dt);
    void fire_blaster();

    // Firing every weapon but the blaster.
    void fire_weapon(const PadEdges& pad, float dt);
    // Once every tick, whether a weapon fires or not: clears the beam, the marker and
    // the cow ray's target, lets a press lapse and runs the shield down (not for
    // Gorbu, then false).
    bool run_weapon_clocks(float dt);
    std::int32_t find_aim_target(const Float3& origin, float range, float min_cos, Float3* direction) const;
    float weapon_stat(std::uint32_t base_row, std::uint32_t weapon) const;
    void drain_enemy_health(std::size_t index, float amount);
    void note_weapon_fire(float cooldown, float pose, std::uint32_t sound);
    Shot weapon_shot(std::uint8_t kind, const Float3& muzzle, const char* class_name) const;
    void fire_straight_shot(std::uint32_t weapon, const Float3& muzzle);
    void fire_spray(bool held, bool ready, const Float3& muzzle, float dt);
    void fire_ray(bool held, bool ready, const Float3& muzzle, float dt);
    bool suck_enemies(const Float3& muzzle, float dt);
    void fire_cow_ray(bool held, const Float3& muzzle, float dt);
    void aim_sprout(bool pressed);
    void start_hookshot_from_target();
    const HookshotTarget* find_hookshot_target() const;
    std::uint32_t next_random();
    float next_unit();  // one step of rng as (state >> 8) x 2^-24

    // Shots in flight and projectiles.
    void update_shots(float dt);
    bool step_shot(Shot& shot, float dt);  // true when the shot ends
    std::int32_t nearest_enemy(const Float3& point, float range) const;
    void explode(const Float3& point, float radius, float damage, std::uint32_t sound, std::uint32_t colour);
    void draw_shots(const PlayerAssets& player, float alpha, const Float3& eye, DrawList& list) const;
    void update_projectiles(float dt);

    // Enemies as targets.
    const EnemyType* enemy_type_of(const Enemy& enemy) const;
    bool enemy_sphere(const Enemy& enemy, Float3& centre, float& radius) const;
    bool enemy_live(const Enemy& enemy) const;
    float enemy_height(const Enemy& enemy) const;  // type height x scale
    void damage_enemy(std::size_t index, float amount);
    void damage_enemies_near(const Float3& point, float radius, float amount);
    void add_weapon_experience(float experience);

    // The wrench.
    void start_wrench_combo(std::uint32_t step);
    void update_wrench_input(const PadEdges& pad);
    void update_attack_movement(const PadEdges& pad, float camera_yaw, float dt);
    void update_wrench_clocks(const PadEdges& pad, float camera_yaw, float dt);
    void release_wrench();
    void resolve_wrench_hits();
    void update_thrown_wrench(float dt);

    // Starts the actors' list: resets it, points it at the level's lights, then adds the
    // hero with his attachments and armour, the thrown wrench, the packs and, when asked,
    // the enemies within 70 units; all at the fraction alpha between the last two ticks.
    void draw_actors(const PlayerAssets& assets, float alpha, DrawList& list, bool draw_hero,
                     bool draw_enemies) const;
    // Adds particles, projectile tracers and hookshot markers seen from the eye.
    void draw_effects(const PlayerAssets& assets, float alpha, const Float3& eye, DrawList& list,
                      bool hero_visible) const;
};

// A tick step is usable when finite and in (0, 0.05].
bool usable_step(float dt);

// The threshold of normalize for the gameplay directions (rails, grip, slides, aim).
inline constexpr float kDirectionMinLength = 1e-8f;

bool ends_with(std::string_view text, const char* suffix);

// Damage left after armour of protection p, with the fraction carried between hits.
struct ArmorAbsorption {
    std::uint32_t taken = 0;
    std::uint32_t absorbed = 0;
};
ArmorAbsorption absorb_armor_damage(std::uint32_t amount, float protection, float& carry);

}  // namespace pel

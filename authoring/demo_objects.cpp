/*
 * Fills the level-1 section with crates, pickups, enemies, hazards and teleporters, and puts their
 * models and class records on the disc. Placement comes first and remembers each object and area
 * by index, since links need record offsets that exist only once the section is complete. For that
 * reason add_demo_objects returns a function, to be run after the last addition, which lays the
 * section out and writes the links. The same table of declarations sizes the property blocks here
 * and is written into the level module as class records, which keeps the two in step.
 */
#include "authoring/demo_objects.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "authoring/col_writer.h"
#include "authoring/demo_bog.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_extra_level.h"
#include "authoring/demo_models.h"
#include "authoring/rel_writer.h"
#include "formats/class_records.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

// The declaration is a list of typed properties. Its order and types fix the layout of the block,
// so changing one changes both the placed bytes and the class record.
struct ClassSource {
  const char *name;
  const char *declaration;
};

// Class records of the objects; the declarations name what the behaviours read.
constexpr ClassSource kClasses[] = {
    {"EnemyWave",
     "f32 timer; MobyLink previousWave; MobyLink destroyedMoby; u32 "
     "mobyToCheckState; TriggerLink trigger; "
     "MobyLink enemyControllerToCheck; u32 enemyInControllerCount; f32 "
     "delayRandMax; Toggle prevWaveDestroyed;"},
    {"EnemyController",
     "TriggerLink destroyTrigger; TriggerLink updateArea; TriggerLink "
     "updateArea2; Toggle destroyControllerToo;"},
    {"MobyGroup", "MobyLink mobysToCheck[8];"},
    {"MovedObject", "MobyLink target;"},
    {"DeathTrigger", "MobyLink ignoreAreas; f32 minYHeight; MobyLink "
                     "killAreas; Toggle killHeroInTriggers;"},
    {"Teleporter", "TriggerLink activateTrigger; u32 changeToLevel; MobyLink "
                   "destinationPreferred; MobyLink destination; "
                   "Toggle secretActivation;"},
    {"SlideController", "CurveLink path; TriggerLink detectArea; f32 slideSp;"},
    {"Hookshot", "f32 ropeLength; f32 range; Toggle swing;"},
    {"MovieTeleport", "TriggerLink trigger;"},
    {"AreaList", "TriggerLink areas[14];"},
    {"Crate", ""},
    {"CrateExplosive", ""},
    {"CrateAmmo", ""},
    {"CrateHealth", ""},
    {"TitaniumBolt", ""},
    {"ArmorPickup", ""},
    {"Bolt", ""},
    {"PowerupAmmo", ""},
};

// The crawler's declaration as the level-1 module gives it.
constexpr const char *kCrawlerDeclaration =
    "f32 detectArea; u32 boltAmnt; Toggle killHeroInTriggers; MobyLink leader;";

// The crawler is handled apart from the table because the level-1 module already declares it; in
// the table it would get a second record. A name found in neither place yields an empty
// declaration, just like a class without properties.
const char *declaration_of(const char *name) {
  if (std::strcmp(name, "DemoCrawler") == 0)
    return kCrawlerDeclaration;
  for (const ClassSource &c : kClasses)
    if (std::strcmp(c.name, name) == 0)
      return c.declaration;
  return "";
}

// Property bytes of a class of this file, written by property name.
struct Properties : DemoProperties {
  explicit Properties(const char *class_name)
      : DemoProperties(declaration_of(class_name)) {}
};

// The six numbers are the centre x, y, z and then the scale along each axis, with no turn.
BogTriggerDef box(const float a[6]) {
  return make_trigger(
      0, scale_yaw_translate(a[3], a[4], a[5], 0, a[0], a[1], a[2]), 0);
}

// An instance whose links are filled once the layout is known.
struct Ref {
  // Indices rather than pointers, as the vectors may move their elements while objects are still
  // being added. They stay right as long as classes and instances are only appended.
  std::size_t cls;
  std::size_t index;
};

// Appends to a section that may already have content, and hands back indices into it.
struct Builder {
  BogContents &s;

  // Finds a class by the hash of its name or creates it. For a class that exists the variants
  // argument is ignored, so the models must be given on the first call; a later place() passes
  // none. The name is added to the texts only on creation, which avoids duplicates.
  std::size_t class_named(const char *name,
                          std::vector<BogVariant> variants = {}) {
    const std::uint32_t id = hash_name(name);
    for (std::size_t i = 0; i < s.classes.size(); ++i)
      if (s.classes[i].class_id == id)
        return i;
    s.classes.push_back({id, 0, 0, std::move(variants), {}});
    s.texts.emplace_back(name);
    return s.classes.size() - 1;
  }
  // The variant selects an entry in the class's variant list for the bolts, while the movie
  // teleport packs a letter into it. Without props the instance has an empty block.
  Ref place(const char *name, const Mat4 &m, std::uint32_t variant = 0,
            std::vector<std::uint8_t> props = {}) {
    const std::size_t c = class_named(name);
    s.classes[c].instances.push_back({m, variant, std::move(props)});
    return {c, s.classes[c].instances.size() - 1};
  }
  std::size_t area(const float a[6]) {
    s.triggers.push_back(box(a));
    return s.triggers.size() - 1;
  }
  std::vector<std::uint8_t> &props(Ref r) {
    return s.classes[r.cls].instances[r.index].properties;
  }
};

// Position of the object among all instances of the section, counted class by class: index 1 in
// class 2, after classes of 4 and 3 instances, is 4 + 3 + 1 = 8. The count changes when an
// instance joins an earlier class, so it is taken only at link time.
std::size_t instance_index(const BogContents &s, Ref r) {
  std::size_t n = 0;
  for (std::size_t c = 0; c < r.cls; ++c)
    n += s.classes[c].instances.size();
  return n + r.index;
}

std::vector<std::uint8_t> flat_model_col() {
  // The platform's walkable top, 2 x 2 at y 1, and its sides.
  std::vector<std::array<float, 3>> v = {{-1, 1, -1}, {-1, 1, 1},   {1, 1, -1},
                                         {1, 1, 1},   {-1, -1, -1}, {-1, -1, 1},
                                         {1, -1, -1}, {1, -1, 1}};
  // Two triangles for the top and two for each of the four sides; the underside, corners 4 to 7,
  // stays open. Each is wound so that its normal points outward, which must be kept when adding
  // any.
  std::vector<ColTriangle> t = {
      {0, 1, 2, 1}, {2, 1, 3, 1}, {0, 2, 6, 1}, {0, 6, 4, 1}, {1, 5, 7, 1},
      {1, 7, 3, 1}, {0, 4, 5, 1}, {0, 5, 1, 1}, {2, 3, 7, 1}, {2, 7, 6, 1}};
  return write_col(make_col_model(v, t));
}

std::vector<std::uint8_t> teleporter_bank() {
  return demo_clip_bank(
      {{"Idle", 2.0f, 1.0f}, {"Contract", 0.5f, 0.5f}, {"Expand", 0.5f, 1.0f}});
}

// The placed objects and areas that the links name once the layout is known.
struct DemoLinks {
  // Everything here defaults to index 0, which is a valid position and not a mark for unset. A
  // member that is linked without having been placed would therefore point silently at the first
  // object or area.
  Ref plain{}, explosive{}, explosive2{};
  std::size_t wave_area = 0, safe_area = 0, kill_area = 0, movie_area = 0;
  std::size_t slide_area = 0, teleport_area = 0, controller_area = 0;
  std::size_t destroy_area = 0, slide_curve = 0;
  Ref wave{}, controller{}, group{}, platform{}, safe_list{}, kill_list{};
  Ref fall_death{}, zone_death{}, tele_a{}, tele_b{}, hook{}, movie{}, slide{};
  std::vector<Ref> crawlers;
};

// Has to run before anything is placed: place() creates a missing class without variants, and the
// models given here would then be ignored. Classes that show no model, such as EnemyWave, are left
// to be created by place().
void declare_object_classes(Builder &b) {
  const std::uint32_t cube = kDemoCrateModelId;
  b.class_named("Crate", {{cube, 0, 0, 0}});
  b.class_named("CrateExplosive", {{kDemoExplosiveCrateModelId, 0, 0, 0}});
  b.class_named("CrateAmmo", {{kDemoAmmoCrateModelId, 0, 0, 0}});
  b.class_named("CrateHealth", {{kDemoHealthCrateModelId, 0, 0, 0}});
  // The order matters, as the templates are placed with variant 0, 1 and 2 to select small, medium
  // and large.
  b.class_named("Bolt", {{kDemoBoltModelIds[0], 0, 0, 0},
                         {kDemoBoltModelIds[1], 0, 0, 0},
                         {kDemoBoltModelIds[2], 0, 0, 0}});
  b.class_named("PowerupAmmo", {{kDemoAmmoModelId, 0, 0, 0}});
  b.class_named("TitaniumBolt", {{kDemoTitaniumModelId, 0, 0, 0}});
  b.class_named("ArmorPickup", {{kDemoArmorModelId, 0, 0, 0x4100}});
  b.class_named("ArmorTorso", {{kDemoArmorModelId, 0, 0, 0x5201}});
  b.class_named("MovedObject",
                {{kDemoPlatformModelId, 0, kDemoPlatformColId, 0}});
  b.class_named("Teleporter",
                {{kDemoTeleporterModelId, kDemoTeleporterBankId, 0, 0}});
  b.class_named("DemoCrawler",
                {{kDemoCharacterModelId, kDemoCharacterBankId, 0, 0}});
}

// Crates and pickups.
void place_pickups(Builder &b, DemoLinks &l) {
  // The plain crate and both explosive ones are remembered because links name them later: the
  // platform targets the first, the group checks the other two. The remaining pickups need no
  // reference.
  l.plain = b.place("Crate", translation_at(kDemoCratePlain));
  b.place("Crate", translation_at(kDemoCrateStacked));
  l.explosive = b.place("CrateExplosive", translation_at(kDemoCrateExplosive));
  l.explosive2 = b.place("CrateExplosive", translation_at(kDemoCrateExplosive2));
  b.place("CrateAmmo", translation_at(kDemoCrateAmmo));
  b.place("CrateHealth", translation_at(kDemoCrateHealth));
  b.place("TitaniumBolt", translation_at(kDemoTitanium));
  b.place("ArmorPickup", translation_at(kDemoArmor));
  // Templates at the origin: the bolt models by variant, the ammunition pickup,
  // a worn-armour model.
  for (std::uint32_t v = 0; v < 3; ++v)
    b.place("Bolt", identity_matrix(), v);
  b.place("PowerupAmmo", identity_matrix());
  b.place("ArmorTorso", identity_matrix());
  // The amount goes in by hand as four bytes, lowest first, since BoltController has no
  // declaration in this table and Properties would not know its size. An amount of 0x0102 is
  // stored as 02 01 00 00.
  std::vector<std::uint8_t> bytes(4, 0);
  for (int k = 0; k < 4; ++k)
    bytes[k] = static_cast<std::uint8_t>(kDemoBoltAmount >> (8 * k));
  b.place("BoltController", translation_matrix(1, 0, 1), 0, bytes);
}

// Areas, and the slide's curve.
void add_areas(Builder &b, DemoLinks &l) {
  // The stored numbers are positions in the section's trigger list, not ids. They include whatever
  // triggers were there before, and become ids through the layout.
  l.wave_area = b.area(kDemoWaveArea);
  l.safe_area = b.area(kDemoSafeArea);
  l.kill_area = b.area(kDemoKillArea);
  l.movie_area = b.area(kDemoMovieArea);
  l.slide_area = b.area(kDemoSlideArea);
  l.teleport_area = b.area(kDemoTeleportArea);
  l.controller_area = b.area(kDemoControllerArea);
  const float destroy[6] = {12, 1, -19, 1, 2, 1};
  l.destroy_area = b.area(destroy);
  // The slide runs along x = 10 from z = 14 to z = 2 and drops from 0.5 to 0.1 on the way.
  b.s.curves.push_back(
      {"demo_slide", 0, 0, {{10, 0.5f, 14}, {10, 0.3f, 8}, {10, 0.1f, 2}}});
  l.slide_curve = b.s.curves.size() - 1;
  b.s.texts.emplace_back("demo_slide");
}

// Behaviours, each with its properties sized by its declaration.
void place_behaviours(Builder &b, DemoLinks &l) {
  // Gives the block its full size now, although the links come later. The layout depends on these
  // sizes, and linking may replace the bytes but not change their number.
  const auto place = [&](const char *cls, const Mat4 &m,
                         std::uint32_t variant = 0) {
    return b.place(cls, m, variant, Properties(cls).bytes);
  };
  l.wave = place("EnemyWave", translation_matrix(-10, 0, -20));
  l.controller = place("EnemyController", translation_matrix(9, 0, -20));
  // The order of the crawlers is kept, because linking assigns their leader by position in this
  // list.
  for (const auto &p : kDemoCrawlers)
    l.crawlers.push_back(place("DemoCrawler", translation_at(p)));
  l.group = place("MobyGroup", translation_matrix(-12, 0, -6));
  l.platform = place("MovedObject", translation_at(kDemoPlatform));
  l.safe_list = place("AreaList", translation_matrix(2, 0, 2));
  l.kill_list = place("AreaList", translation_matrix(2, 0, 3));
  l.fall_death = place("DeathTrigger", translation_matrix(3, 0, 2));
  l.zone_death = place("DeathTrigger", translation_matrix(3, 0, 3));
  l.tele_a = place("Teleporter", translation_at(kDemoTeleporterA));
  l.tele_b = place("Teleporter", translation_at(kDemoTeleporterB));
  l.hook = place("Hookshot", translation_matrix(6, 6, -18));
  // The letter occupies the second byte of the variant word, and is widened to 32 bits before the
  // shift; a value of 2 becomes 0x200.
  l.movie = place("MovieTeleport", translation_matrix(-18, 0, 16),
                  std::uint32_t{kDemoMovieLetter} << 8);
  l.slide = place("SlideController", translation_matrix(10, 0, 16));
}

// Writes the properties of one placed object from the layout's ids.
struct Linker {
  // Holds the layout by reference, so it must not outlive the layout it was built from. The ids it
  // gives are those of that one layout.
  Builder b;
  const BogLayout &layout;
  const BogContents &s;

  std::uint32_t uid(Ref r) const {
    return layout.instance_records.at(instance_index(s, r));
  }
  std::uint32_t area_id(std::size_t i) const {
    return layout.trigger_records.at(i);
  }
  // Starts from a fresh block and replaces the old one whole, so all properties of an object have
  // to be set in a single call; a second call would drop the first one's values. The class name
  // must be the one used for placing, or the block changes size and the offsets already computed
  // no longer fit.
  template <typename Write> void fill(Ref r, const char *cls, Write &&write) {
    Properties p(cls);
    write(p);
    b.props(r) = p.bytes;
  }
};

void link_enemies(Linker &k, const DemoLinks &l) {
  k.fill(l.wave, "EnemyWave", [&](Properties &p) {
    p.u32("trigger", k.area_id(l.wave_area));
    p.f32("delayRandMax", kDemoWaveDelay);
  });
  k.fill(l.controller, "EnemyController", [&](Properties &p) {
    p.u32("destroyTrigger", k.area_id(l.destroy_area));
    p.u32("updateArea", k.area_id(l.controller_area));
    p.u32("destroyControllerToo", 1);
  });
  for (std::size_t i = 0; i < l.crawlers.size(); ++i)
    k.fill(l.crawlers[i], "DemoCrawler", [&](Properties &p) {
      // The first three crawlers belong to the wave and the rest to the controller, so reordering
      // kDemoCrawlers moves enemies between the two.
      p.u32("leader", k.uid(i < 3 ? l.wave : l.controller));
    });
  // Fills slots 0 and 1 of the eight; the third argument is the slot number.
  k.fill(l.group, "MobyGroup", [&](Properties &p) {
    p.u32("mobysToCheck", k.uid(l.explosive), 0);
    p.u32("mobysToCheck", k.uid(l.explosive2), 1);
  });
  k.fill(l.platform, "MovedObject",
         [&](Properties &p) { p.u32("target", k.uid(l.plain)); });
}

void link_triggers(Linker &k, const DemoLinks &l) {
  k.fill(l.safe_list, "AreaList",
         [&](Properties &p) { p.u32("areas", k.area_id(l.safe_area), 0); });
  k.fill(l.kill_list, "AreaList",
         [&](Properties &p) { p.u32("areas", k.area_id(l.kill_area), 0); });
  // ignoreAreas is a link to an object, so it gets the uid of the AreaList that holds the area,
  // not the area's own id. The killAreas link below works the same way.
  k.fill(l.fall_death, "DeathTrigger", [&](Properties &p) {
    p.u32("ignoreAreas", k.uid(l.safe_list));
    p.f32("minYHeight", kDemoDeathHeight);
  });
  // The height limit lies far below the level at -1000, which leaves the listed area as the
  // condition that matters for this object.
  k.fill(l.zone_death, "DeathTrigger", [&](Properties &p) {
    p.f32("minYHeight", -1000.0f);
    p.u32("killAreas", k.uid(l.kill_list));
    p.u32("killHeroInTriggers", 1);
  });
  // The two teleporters name each other as destination, but only the second has an activation
  // area.
  k.fill(l.tele_a, "Teleporter", [&](Properties &p) {
    p.u32("destinationPreferred", k.uid(l.tele_b));
    p.u32("destination", k.uid(l.tele_b));
  });
  k.fill(l.tele_b, "Teleporter", [&](Properties &p) {
    p.u32("activateTrigger", k.area_id(l.teleport_area));
    p.u32("destination", k.uid(l.tele_a));
  });
  k.fill(l.hook, "Hookshot", [&](Properties &p) {
    p.f32("ropeLength", kDemoHookshotRope);
    p.f32("range", kDemoHookshotRange);
    p.u32("swing", 1);
  });
  k.fill(l.movie, "MovieTeleport",
         [&](Properties &p) { p.u32("trigger", k.area_id(l.movie_area)); });
  k.fill(l.slide, "SlideController", [&](Properties &p) {
    // A curve link takes the curve's row from the layout, as opposed to the uid of an object or
    // the id of an area.
    p.u32("path", k.layout.curve_rows.at(l.slide_curve));
    p.u32("detectArea", k.area_id(l.slide_area));
    p.f32("slideSp", kDemoSlideSpeed);
  });
}

} // namespace

// The returned function keeps its own copy of the indices, as links is gone when this call
// returns. It takes the section as an argument instead of holding a reference, so the caller may
// move the section in between. Anything added after it has run can shift the offsets and leave the
// links stale.
std::function<void(BogContents &)> add_demo_objects(BogContents &s) {
  Builder b{s};
  DemoLinks links;
  declare_object_classes(b);
  place_pickups(b, links);
  add_areas(b, links);
  place_behaviours(b, links);

  return [links](BogContents &s) {
    // The layout gives every uid, area id and path id; the property sizes do
    // not change it.
    const BogLayout layout = write_bog(s);
    Linker k{Builder{s}, layout, s};
    link_enemies(k, links);
    link_triggers(k, links);
  };
}

void add_demo_object_assets(DemoDisc &disc) {
  // One mesh serves all the box-shaped objects; each still gets an entry of its own, because the
  // classes refer to models by id.
  const std::vector<std::uint8_t> cube = demo_textured_model_asset();
  const auto model = [&](std::uint32_t id, const char *name) {
    disc.add_asset(
        "/SP.WAD", 0,
        {id, std::string("C:\\pel\\objects\\") + name + ".mb.gde", cube});
  };
  model(kDemoCrateModelId, "crate");
  model(kDemoExplosiveCrateModelId, "crate_explosive");
  model(kDemoAmmoCrateModelId, "crate_ammo");
  model(kDemoHealthCrateModelId, "crate_health");
  model(kDemoBoltModelIds[0], "bolt_small");
  model(kDemoBoltModelIds[1], "bolt_medium");
  model(kDemoBoltModelIds[2], "bolt_large");
  model(kDemoAmmoModelId, "ammo_pickup");
  model(kDemoTitaniumModelId, "titanium_bolt");
  model(kDemoArmorModelId, "armor_pickup");
  model(kDemoPlatformModelId, "platform");
  disc.add_asset(
      "/SP.WAD", 0,
      {kDemoPlatformColId, "C:\\pel\\objects\\platform.col", flat_model_col()});
  disc.add_asset("/SP.WAD", 0,
                 {kDemoTeleporterModelId,
                  "C:\\pel\\objects\\teleporter.mb.ps2.gde",
                  demo_character_model()});
  disc.add_asset("/SP.WAD", 0,
                 {kDemoTeleporterBankId, "C:\\pel\\objects\\teleporter.mb.anim",
                  teleporter_bank()});
  // The cube's checker picture, so that the objects' meshes find their texture.
  disc.add_asset("/SP.WAD", 0,
                 {kDemoTextureId, "C:\\pel\\objects\\tex\\checker.gim",
                  demo_pictures().front()});

  // Class records appended past the end of the level-1 module.
  std::vector<std::uint8_t> module;
  // If several files share the path the last one is taken. If there is none the module stays empty
  // and the new records start at offset 0.
  for (const IsoFile &f : disc.files)
    if (f.path == "/LVL/LEVEL_01.REL")
      module = f.data;
  RelWriter w;
  // Reserves the old module's length first, so that the offsets the writer produces already count
  // from the start of the joined file. For a module of 1000 bytes the new records begin no earlier
  // than 1000.
  w.pad_to(module.size());
  for (const ClassSource &c : kClasses) {
    std::vector<ClassProperty> layout;
    std::uint32_t size = 0;
    // Parsed only for the size, which is then rounded up to whole words: 13 becomes 16, 16 stays,
    // and an empty declaration gives 0 but still gets a record.
    parse_class_declaration(c.declaration, std::strlen(c.declaration), layout,
                            size);
    w.add_class({c.name, c.declaration, (size + 3) / 4 * 4, 0, {}, {}, {}});
  }
  std::vector<std::uint8_t> bytes = w.take();
  // Puts the original bytes over the padding. The output is at least as long as the module thanks
  // to pad_to, so the copy stays in bounds and the new records are untouched.
  std::copy(module.begin(), module.end(), bytes.begin());
  disc.add("/LVL/LEVEL_01.REL", std::move(bytes));
}

} // namespace pel::authoring

/*
 * Adds a vendor, two checkpoints, a tutorial and a movie trigger to a level section, and writes
 * the further level archives. Placement takes two passes, because the area links hold record
 * positions that exist only once the whole section is laid out. The first pass leaves the links
 * zero and returns indices; the second computes the layout and writes the links in place.
 */
#include "authoring/demo_level_loop.h"

#include <string>

#include "authoring/demo_bog.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/demo_mechanisms.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

constexpr std::uint32_t kCheckpointClass = 0x9f887978u;
constexpr std::uint32_t kTutorialClass = 0xc81fe9f7u;
constexpr std::uint32_t kMovieTriggerClass = 0xa88a927cu;

// Appends an empty class if the id is new. The result is an index because a later append may move
// the vector's storage, which would break a reference.
std::size_t class_index(BogContents& s, std::uint32_t id) {
    for (std::size_t i = 0; i < s.classes.size(); ++i)
        if (s.classes[i].class_id == id) return i;
    s.classes.push_back({id, 0, 0, {}, {}});
    return s.classes.size() - 1;
}

}  // namespace

DemoLevelLoopRefs add_demo_level_loop_placements(BogContents& s) {
    DemoLevelLoopRefs r;
    r.vendor_class = class_index(s, hash_name("Vendor"));
    std::vector<std::uint8_t> vendor(16, 0);
    vendor[8] = 1;  // interactive
    s.classes[r.vendor_class].instances.push_back(
        {translation_matrix(kDemoVendor[0], kDemoVendor[1], kDemoVendor[2]), 0, vendor});

    r.checkpoint_class = class_index(s, kCheckpointClass);
    // Good only until the next class_index call, which may grow s.classes and move its elements.
    BogClassDef& checkpoints = s.classes[r.checkpoint_class];
    // The class may already hold checkpoints, so A's index is the size before the push; B takes
    // the next one.
    r.checkpoint_first = checkpoints.instances.size();
    // Bytes 0 to 3 stay zero for the area link, and the value goes in byte 4.
    std::vector<std::uint8_t> a(8, 0), b(8, 0);
    a[4] = kDemoCheckpointAValue;
    b[4] = kDemoCheckpointBValue;
    checkpoints.instances.push_back({scale_yaw_translate(1, 1, 1, kDemoCheckpointAYaw, kDemoCheckpointA[0],
                                                         kDemoCheckpointA[1], kDemoCheckpointA[2]),
                                     0, a});
    checkpoints.instances.push_back(
        {translation_matrix(kDemoCheckpointB[0], kDemoCheckpointB[1], kDemoCheckpointB[2]), 0, b});

    r.tutorial_class = class_index(s, kTutorialClass);
    s.classes[r.tutorial_class].instances.push_back({translation_matrix(6, 0, -10), 0, std::vector<std::uint8_t>(40, 0)});

    r.movie_class = class_index(s, kMovieTriggerClass);
    std::vector<std::uint8_t> movie(32, 0);
    overwrite_u32(movie, 4, kDemoLoopMovieValue);
    s.classes[r.movie_class].instances.push_back(
        {translation_matrix(-6, 0, -4), std::uint32_t{kDemoLoopMovieLetter} << 8, movie});

    // The linking pass finds these boxes at first_trigger + 0 to 3, so the four calls must stay
    // together and in this order.
    r.first_trigger = add_box(s, kDemoCheckpointAreaA);
    add_box(s, kDemoCheckpointAreaB);
    add_box(s, kDemoTutorialArea);
    add_box(s, kDemoLoopMovieArea);
    return r;
}

void link_demo_level_loop_placements(BogContents& s, const DemoLevelLoopRefs& r) {
    // The property blocks keep their sizes, so the layout stays as written here.
    const BogLayout layout = write_bog(s);
    auto area = [&](std::size_t k) { return layout.trigger_records.at(r.first_trigger + k); };
    std::vector<BogInstanceDef>& checkpoints = s.classes[r.checkpoint_class].instances;
    overwrite_u32(checkpoints.at(r.checkpoint_first).properties, 0, area(0));
    overwrite_u32(checkpoints.at(r.checkpoint_first + 1).properties, 0, area(1));
    // back() takes the last instance, so nothing may be added to the tutorial or movie class
    // between the two passes.
    overwrite_u32(s.classes[r.tutorial_class].instances.back().properties, 0, area(2));
    overwrite_u32(s.classes[r.movie_class].instances.back().properties, 0, area(3));
}

void add_demo_level_loop_files(DemoDisc& disc) {
    const LevelSections sections = demo_level_sections();
    for (const char* path : kDemoExtraLevelPaths) {
        if (std::string(path) != kDemoElevatorLevel) {
            disc.add(path, write_level_wad(sections, path));
            continue;
        }
        // Working on a copy keeps the shared sections unchanged for the other paths.
        LevelSections with_elevator = sections;
        with_elevator[3].at(0).data = demo_bog_section(true);
        disc.add(path, write_level_wad(with_elevator, path));
    }
}

}  // namespace pel::authoring

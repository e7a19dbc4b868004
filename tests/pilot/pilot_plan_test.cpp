/*
 * Checks how a plan text becomes a pilot's steps and random state, or is refused. Parsing happens
 * in the Pilot constructor, so no world or grid is needed. Each table row is first run through a
 * helper that turns a thrown exception into a string of kind and message. Rows that are accepted
 * are then built a second time, and their steps, random state and opening status are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "pilot/pilot.h"

namespace pel {
namespace {

// An empty error marks an accepted plan; for a refused one the steps and random state are not
// looked at. The default 7 is the state expected when a plan gives no seed.
struct PlanCase {
    const char* plan;
    std::vector<std::pair<const char*, float>> steps;  // empty: refused
    const char* error;                                 // the refusal's message
    std::uint32_t random_state = 7;
};

// The refusal's kind and message, or "" when the plan is accepted.
std::string refusal(const char* plan) {
    // The first two types derive from logic_error, not runtime_error, so the handlers do not
    // overlap. An exception of another type leaves the helper and fails the test.
    try {
        Pilot p(plan);
        return "";
    } catch (const std::invalid_argument& e) {
        // The text is compared word for word, so the stof rows depend on the wording of the
        // standard library.
        return std::string("invalid:") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("range:") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime:") + e.what();
    }
}

TEST(PilotPlan, AcceptedPlansAndEveryRefusal) {
    // Unsigned arithmetic wraps modulo 2^32: 5 x 1640531535 leaves 3907690379, and 1 minus that
    // gives 387276918.
    const std::uint32_t seed5 = 1u - 5u * 0x61C8864Fu;
    // The rows sit on the limits: 3600 seconds pass while 3601 and 0 do not. A step without a
    // number gets 30 seconds, empty parts between commas are skipped, and a seed is no step, so
    // "seed:5" alone counts as empty.
    const PlanCase cases[] = {
        {"combat:40,tour:20", {{"combat", 40}, {"tour", 20}}, ""},
        {"idle", {{"idle", 30}}, ""},
        {"seed:5,tour", {{"tour", 30}}, "", seed5},
        {"seed:1,seed:5.9,tour", {{"tour", 30}}, "", seed5},  // the later seed wins, truncated
        {"seed:-1,idle:1", {{"idle", 1}}, "", 1u + 0x61C8864Fu},
        {"seed:4294967808,idle:1", {{"idle", 1}}, "", 1u - 512u * 0x61C8864Fu},  // 2^32 + 512, taken modulo 2^32
        {"tour:3600", {{"tour", 3600}}, ""},
        {"tour:20s", {{"tour", 20}}, ""},
        {"tour: 0.5", {{"tour", 0.5f}}, ""},
        {"combat:40,,tour,", {{"combat", 40}, {"tour", 30}}, ""},
        {"seed:5", {}, "runtime:Empty pilot plan"},
        {"", {}, "runtime:Empty pilot plan"},
        {",,", {}, "runtime:Empty pilot plan"},
        {"tour:0", {}, "runtime:Pilot step needs 0-3600 seconds"},
        {"tour:-3", {}, "runtime:Pilot step needs 0-3600 seconds"},
        {"tour:3601", {}, "runtime:Pilot step needs 0-3600 seconds"},
        {"tour:inf", {}, "runtime:Pilot step needs 0-3600 seconds"},
        {"tour:nan", {}, "runtime:Pilot step needs 0-3600 seconds"},
        {"walk:10", {}, "runtime:Pellamore pilot actions are combat, tour and idle"},
        {"Combat:10", {}, "runtime:Pellamore pilot actions are combat, tour and idle"},
        {":10", {}, "runtime:Pellamore pilot actions are combat, tour and idle"},
        {"combat:40,walk", {}, "runtime:Pellamore pilot actions are combat, tour and idle"},
        {"tour:", {}, "invalid:invalid stof argument"},
        {"walk:x", {}, "invalid:invalid stof argument"},  // the number is read before the name is checked
        {"tour:1e39", {}, "range:stof argument out of range"},
        // The seed's integer: a value that is no number or no 64-bit integer is refused.
        {"seed:nan,tour", {}, "invalid:invalid stof argument"},
        {"seed:inf,tour", {}, "range:stof argument out of range"},
        {"seed:-inf,tour", {}, "range:stof argument out of range"},
        {"seed:1e19,tour", {}, "range:stof argument out of range"},
        {"seed:1e38,tour", {}, "range:stof argument out of range"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.plan);
        EXPECT_EQ(refusal(c.plan), c.error);
        // A refused plan would throw again from the constructor below.
        if (*c.error) continue;
        const Pilot p(c.plan);
        // The loop indexes p.steps by the expected count, so a wrong size must stop the test here.
        ASSERT_EQ(p.steps.size(), c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(p.steps[i].action, c.steps[i].first);
            // Exact comparison works because the expected seconds, such as 40 and 0.5, have exact
            // float values.
            EXPECT_EQ(p.steps[i].seconds, c.steps[i].second);
        }
        EXPECT_EQ(p.random_state, c.random_state);
        // No think() has run yet, so the status still names the first step as starting.
        EXPECT_EQ(p.status_text(), p.steps[0].action + ": starting");
    }
}

}  // namespace
}  // namespace pel

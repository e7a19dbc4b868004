#pragma once
// Rigid and shrub model placements of a BOG section (tables A and B, each
// placement with its own lights) and the level's light tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bog_lights.h"
#include "formats/byte_span.h"
#include "formats/gde_model.h"

namespace pel {

// Adds each placement to the instances and instance_lights of the first model
// with its id, sets lights, and sets the two counters. All or nothing: on any
// failure nothing is changed and the result is false.
bool read_bog_placements(ByteSpan bog, std::vector<GdeModel>& models, LevelLights& lights,
                         std::uint32_t& placed_instances, std::uint32_t& unmatched_placements);

// The lighting of a model's instance, or nullptr when the instance has none
// (instances added by other means than the placement tables carry no lights).
const InstanceLights* find_instance_lights(const GdeModel& model, std::size_t instance);

}  // namespace pel

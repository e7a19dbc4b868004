/*
 * Makes two step blocks as quads, each standing on y = 0 with a top, four sides and no underside.
 */
#include "authoring/demo_steps.h"

#include "authoring/demo_level.h"

namespace pel::authoring {
namespace {

void add_block(std::vector<DemoQuad>& quads, float x, float z, float size, float height) {
    using P = std::array<float, 3>;
    // Corners 0 to 3 go round the foot, and 4 to 7 stand above them in the same order.
    const P c[8] = {{x, 0, z},          {x + size, 0, z},          {x + size, 0, z + size},
                    {x, 0, z + size},   {x, height, z},            {x + size, height, z},
                    {x + size, height, z + size}, {x, height, z + size}};
    // By the right-hand rule c4, c7, c5 gives a normal that points up; swapping two corners would
    // flip the face.
    quads.push_back({{c[4], c[7], c[5], c[6]}, kDemoFloorSurface});
    quads.push_back({{c[0], c[4], c[1], c[5]}, kDemoRampSurface});
    quads.push_back({{c[1], c[5], c[2], c[6]}, kDemoRampSurface});
    quads.push_back({{c[2], c[6], c[3], c[7]}, kDemoRampSurface});
    quads.push_back({{c[3], c[7], c[0], c[4]}, kDemoRampSurface});
}

}  // namespace

std::vector<DemoQuad> demo_step_quads() {
    std::vector<DemoQuad> quads;
    add_block(quads, kDemoLowStepX, kDemoStepZ, kDemoStepSize, kDemoLowStepHeight);
    add_block(quads, kDemoHighStepX, kDemoStepZ, kDemoStepSize, kDemoHighStepHeight);
    return quads;
}

}  // namespace pel::authoring

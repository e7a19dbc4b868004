/*
 * Generates the demo's textured box and its sample pictures in memory, with no source art. The box
 * is made of one four-corner strip per face, scaled to 16-bit positions and wrapped in a
 * single-material GDE. The pictures are computed pixel by pixel, each exercising a different pixel
 * format, and packed together into one PAKK. Box and checker meet only through the texture id,
 * which the material names and under which the checker must be stored.
 */
#include "authoring/demo_models.h"

#include "authoring/byte_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/gde_writer.h"
#include "authoring/gim_writer.h"
#include "authoring/pakk_writer.h"

namespace pel::authoring {

namespace {

constexpr std::int16_t kUnit = 4096;       // s16 steps per unit at the scale below
constexpr float kCubeScale = 800.0f;       // x 3.0517577e-7 = 1/4096
constexpr std::int16_t kUvOne = 1024;      // rigid texture coordinates are divided by 1024

// The sign of a corner's y only selects bottom or top, so a box can have any heights that fit 16
// bits after scaling: from -8 up to just under 8, as 8 x 4096 = 32768 no longer fits.
GdeStrip face(const int corner[4][3], const std::int8_t normal[3], float bottom, float top) {
    static constexpr std::int16_t uv[4][2] = {{0, 0}, {kUvOne, 0}, {0, kUvOne}, {kUvOne, kUvOne}};
    GdeStrip s;
    for (int i = 0; i < 4; ++i) {
        GdeVertex v;
        v.x = static_cast<std::int16_t>(corner[i][0] * kUnit);
        v.y = static_cast<std::int16_t>((corner[i][1] < 0 ? bottom : top) * kUnit);
        v.z = static_cast<std::int16_t>(corner[i][2] * kUnit);
        v.u = uv[i][0];
        v.v = uv[i][1];
        for (int c = 0; c < 3; ++c) v.normal[c] = normal[c];
        s.vertices.push_back(v);
    }
    return s;
}

}  // namespace

// The first three corners of each face run counter-clockwise seen from outside, so their winding
// agrees with the normal in the same row of the table below. Reordering corners would turn a face
// inside out and also move its texture, as the coordinates go by corner number.
std::vector<std::uint8_t> demo_textured_model_asset(float bottom, float top) {
    // Each face as a strip of four corners; the decoder flips every odd triangle.
    static constexpr int faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}},
        {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},
    };
    static constexpr std::int8_t normals[6][3] = {{0, 0, 127}, {0, 0, -127}, {127, 0, 0},
                                                  {-127, 0, 0}, {0, 127, 0},  {0, -127, 0}};
    std::vector<GdeStrip> strips;
    // Corners are not shared between faces, which gives 24 vertices rather than 8, because each
    // face needs its own normal and texture coordinates.
    for (int f = 0; f < 6; ++f) strips.push_back(face(faces[f], normals[f], bottom, top));
    GdeSpec def;
    def.type = 0x10000004;
    def.materials.push_back({"demo_checker", 1, true, 0, 0});
    def.texture_ids.push_back(kDemoTextureId);
    def.lods.push_back({kCubeScale, {{0, 0, vif_strips(strips)}}});
    return write_gde(def).bytes;
}

// The checker has to stay first: the object assets take front() as the texture of the box.
std::vector<std::vector<std::uint8_t>> demo_pictures() {
    std::vector<std::vector<std::uint8_t>> out;

    // Checker: two palette entries in 8 x 8 squares, swizzled like the disc's textures.
    {
        const std::uint16_t n = 64;
        std::vector<std::uint8_t> indices;
        // Pixel (0, 0) gets index 0, (8, 0) gets 1 and (8, 8) gets 0 again, as 1 + 1 is even.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) indices.push_back(static_cast<std::uint8_t>(((x / 8) + (y / 8)) & 1));
        ByteWriter pal;
        const std::uint8_t light[4] = {230, 200, 120, 128}, dark[4] = {60, 90, 140, 128};
        pal.u32(gim_pack_pixel(kGim8888, light));
        pal.u32(gim_pack_pixel(kGim8888, dark));
        // Fills the palette up to the 16 entries that its layer declares, though the indices use
        // only the first two.
        for (int i = 2; i < 16; ++i) pal.u32(0);
        GimSpec s;
        s.image = {kGimIndex4, n, n, true, 16, gim_pack_indices(kGimIndex4, n, n, indices)};
        s.palette = GimLayer{kGim8888, 16, 1, false, 16, pal.bytes};
        out.push_back(write_gim(s).bytes);
    }
    // Gradient.
    {
        const std::uint16_t w = 32, h = 16;
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 16), 160, 128});
        out.push_back(write_gim_rgba(w, h, rgba));
    }
    // Icon: a ring in 5650.
    {
        const std::uint16_t n = 16;
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distances are doubled to stay whole around the centre at 7.5. The ring then lies
                // between about 5 and 7 pixels: (13, 7) gives 11 x 11 + 1 = 122 and is in, (7, 7)
                // gives 2 and is out.
                const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
                const bool ring = d > 100 && d < 200;
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(ring ? 255 : 20), static_cast<std::uint8_t>(ring ? 210 : 20),
                                         static_cast<std::uint8_t>(ring ? 40 : 30), 255});
            }
        GimSpec s;
        s.image = {kGim5650, n, n, false, 16, gim_pack_rgba(kGim5650, n, n, rgba)};
        out.push_back(write_gim(s).bytes);
    }
    // Ramp: 8-bit indices into a 256-entry 5551 palette.
    {
        const std::uint16_t w = 64, h = 4;
        std::vector<std::uint8_t> indices;
        // Uses each palette entry exactly once, from 0 at (0, 0) to 63 x 4 + 3 = 255 at the last
        // pixel. A larger size would wrap the byte.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) indices.push_back(static_cast<std::uint8_t>(x * 4 + y));
        std::vector<std::uint8_t> pal_rgba;
        for (int i = 0; i < 256; ++i)
            pal_rgba.insert(pal_rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 128, 255});
        GimSpec s;
        s.image = {kGimIndex8, w, h, false, 16, indices};
        s.palette = GimLayer{kGim5551, 256, 1, false, 16, gim_pack_rgba(kGim5551, 256, 1, pal_rgba)};
        out.push_back(write_gim(s).bytes);
    }
    return out;
}

void add_demo_models(DemoDisc& disc) { disc.add("/ART/DEMOPICS.PAK", write_pakk(demo_pictures())); }

}  // namespace pel::authoring

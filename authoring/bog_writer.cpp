/*
 * Builds a BOG section in a single pass over a growing buffer, and the matrices its records hold.
 * write_bog reserves a 128-byte header; each helper then appends its records and patches their
 * offset and count into fixed header words. Offsets count from the first byte of the section, and
 * 0 stands for an absent block. The helpers share the buffer and a BogLayout that collects record
 * positions, and some read positions stored by earlier ones, so the order of calls matters.
 */
#include "authoring/bog_writer.h"

#include <algorithm>
#include <cmath>

#include "authoring/byte_writer.h"

namespace pel::authoring {
namespace {

// The position the next appended byte will have, in the 32-bit width of the offset fields.
std::uint32_t here(const ByteWriter& w) { return static_cast<std::uint32_t>(w.size()); }

// Overwrites 64 bytes that must already be reserved; it doesn't grow the buffer.
void put_matrix(ByteWriter& w, std::size_t at, const Mat4& m) {
    for (std::size_t i = 0; i < 16; ++i) w.put_f32(at + 4 * i, m[i]);
}

void write_table(ByteWriter& w, std::size_t header_at, const std::vector<BogPlacementRowDef>& rows,
                 bool table_a, std::vector<std::uint32_t>& row_offsets, std::vector<std::uint32_t>& records) {
    // The two tables share their row format but not their record format: the fixed part, the light
    // count byte and the ambient word differ in size or place.
    const std::size_t fixed = table_a ? 100 : 84;
    const std::size_t count_at = table_a ? 98 : 81;
    const std::size_t ambient_at = table_a ? 92 : 68;
    const std::uint32_t rows_at = here(w);
    // All rows are reserved together, so they stay contiguous while the records of varying length
    // are appended behind them.
    w.zeros(24 * rows.size());
    const std::uint32_t first_record = here(w);
    std::uint32_t total = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint32_t row = rows_at + static_cast<std::uint32_t>(24 * r);
        row_offsets.push_back(row);
        w.put_u32(row + 4, rows[r].model_id);
        // A row without placements gets the offset where the next record would start, with a count
        // of 0.
        w.put_u32(row + 16, here(w));
        w.put_u32(row + 20, static_cast<std::uint32_t>(rows[r].placements.size()));
        for (const BogPlacementDef& p : rows[r].placements) {
            const std::uint32_t at = here(w);
            records.push_back(at);
            // Light entries of 8 bytes sit directly behind the fixed part, so a record's length
            // depends on its count: in table A, 2 lights make 100 + 16 = 116 bytes.
            w.zeros(fixed + 8 * p.lights.size());
            put_matrix(w, at, p.transform);
            w.put_u32(at + ambient_at, p.ambient);
            w.bytes[at + count_at] = static_cast<std::uint8_t>(p.lights.size());
            for (std::size_t i = 0; i < p.lights.size(); ++i) {
                const BogLightEntry& e = p.lights[i];
                const std::uint8_t entry[8] = {static_cast<std::uint8_t>(e.x), static_cast<std::uint8_t>(e.y),
                                               static_cast<std::uint8_t>(e.z), 0xEE, e.r, e.g, e.b, e.extra};
                std::copy(entry, entry + 8, w.bytes.begin() + at + fixed + 8 * i);
            }
            ++total;
        }
    }
    // Four consecutive header words: rows, row count, first record, and records over all rows.
    w.put_u32(header_at, rows_at);
    w.put_u32(header_at + 4, static_cast<std::uint32_t>(rows.size()));
    w.put_u32(header_at + 8, first_record);
    w.put_u32(header_at + 12, total);
}

}  // namespace

Mat4 identity_matrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Vectors are rows, so the translation sits in the fourth row, elements 12 to 14.
Mat4 translation_matrix(float x, float y, float z) {
    Mat4 m = identity_matrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Each of the first three rows is where one axis goes. With yaw at a quarter turn and sx = 2, the
// x axis becomes about (0, 0, -2).
Mat4 scale_yaw_translate(float sx, float sy, float sz, float yaw, float x, float y, float z) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {sx * c, 0, -sx * s, 0, 0, sy, 0, 0, sz * s, 0, sz * c, 0, x, y, z, 1};
}

// Inverts the upper 3x3 part as its adjugate over the determinant, then derives the translation
// from that result. The determinant must not be 0, so no axis may be scaled to 0.
Mat4 affine_inverse(const Mat4& m) {
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    const float k = 1.0f / det;
    Mat4 r{};
    r[0] = (e * i - f * h) * k;
    r[1] = (c * h - b * i) * k;
    r[2] = (b * f - c * e) * k;
    r[4] = (f * g - d * i) * k;
    r[5] = (a * i - c * g) * k;
    r[6] = (c * d - a * f) * k;
    r[8] = (d * h - e * g) * k;
    r[9] = (b * g - a * h) * k;
    r[10] = (a * e - b * d) * k;
    // The translation is undone after the linear part, so it is negated and sent through the
    // inverse already in r. A scale of 2 with x offset 6 gives r[0] = 0.5 and r[12] = -3.
    for (int col = 0; col < 3; ++col)
        r[12 + col] = -(m[12] * r[col] + m[13] * r[4 + col] + m[14] * r[8 + col]);
    r[15] = 1;
    return r;
}

BogTriggerDef make_trigger(std::uint32_t tag, const Mat4& matrix, std::uint8_t shape) {
    return {tag, matrix, affine_inverse(matrix), shape};
}

namespace {

// Directional records take 20 bytes and come first; point records take 24, with the radius last.
// The header words of the points nevertheless lie before those of the directional lights.
void write_lights(ByteWriter& w, const BogContents& contents) {
    w.put_u32(28, here(w));
    w.put_u32(32, static_cast<std::uint32_t>(contents.directional.size()));
    for (const DirectionalLight& l : contents.directional) {
        w.f32(l.x);
        w.f32(l.y);
        w.f32(l.z);
        w.u32(0);
        w.u32(l.colour);
    }
    w.put_u32(20, here(w));
    w.put_u32(24, static_cast<std::uint32_t>(contents.points.size()));
    for (const PointLight& l : contents.points) {
        w.f32(l.x);
        w.f32(l.y);
        w.f32(l.z);
        w.u32(0);
        w.u32(l.colour);
        w.f32(l.radius);
    }
}

// Class directory, then one instance table holding every class run in order, then the
// loose instances; the records in table order.
std::vector<const BogInstanceDef*> write_instance_table(ByteWriter& w, const BogContents& contents, BogLayout& out) {
    // The directory and the whole instance table are reserved before either is filled, so a class
    // row can name the start of its run before any record is written.
    const std::uint32_t dir = here(w);
    w.put_u32(44, dir);
    w.put_u32(48, static_cast<std::uint32_t>(contents.classes.size()));
    w.zeros(68 * contents.classes.size());
    const std::uint32_t table = here(w);
    std::size_t instance_total = contents.loose_instances.size();
    for (const BogClassDef& c : contents.classes) instance_total += c.instances.size();
    w.put_u32(52, table);
    w.put_u32(56, static_cast<std::uint32_t>(instance_total));
    w.zeros(128 * instance_total);

    // Pointers into contents, in table order; the caller uses them later, so contents must outlive
    // the returned list.
    std::vector<const BogInstanceDef*> all;
    std::vector<std::uint32_t> owner;  // class row of each record, 0 for loose ones
    for (std::size_t k = 0; k < contents.classes.size(); ++k) {
        const BogClassDef& c = contents.classes[k];
        const std::uint32_t row = dir + static_cast<std::uint32_t>(68 * k);
        out.class_rows.push_back(row);
        // A non-zero size given by the class is kept as it is; only 0 asks for the longest block
        // among its instances.
        std::uint32_t property_size = c.property_size;
        for (const BogInstanceDef& i : c.instances)
            if (c.property_size == 0) property_size = std::max(property_size, static_cast<std::uint32_t>(i.properties.size()));
        // all.size() is the number of instances before this class. After a class with 2 instances,
        // the next run starts at table + 256.
        w.put_u32(row + 12, table + static_cast<std::uint32_t>(128 * all.size()));
        w.put_u32(row + 36, c.class_id);
        w.put_u32(row + 44, property_size);
        w.put_u32(row + 48, static_cast<std::uint32_t>(c.instances.size()));
        w.put_u32(row + 60, c.class_word);
        for (const BogInstanceDef& i : c.instances) {
            all.push_back(&i);
            owner.push_back(row);
        }
    }
    for (const BogInstanceDef& i : contents.loose_instances) {
        all.push_back(&i);
        owner.push_back(0);
    }
    for (std::size_t n = 0; n < all.size(); ++n) {
        const std::uint32_t at = table + static_cast<std::uint32_t>(128 * n);
        out.instance_records.push_back(at);
        put_matrix(w, at, all[n]->transform);
        // The record points back to its class by the offset of the class row, not by an index.
        w.put_u32(at + 64, owner[n]);
        w.put_u32(at + 68, all[n]->variant);
    }
    return all;
}

// Needs out.class_rows, so write_instance_table must have run before. Each class's variants become
// 52-byte rows in one block.
void write_variant_tables(ByteWriter& w, const BogContents& contents, BogLayout& out) {
    for (std::size_t k = 0; k < contents.classes.size(); ++k) {
        const BogClassDef& c = contents.classes[k];
        if (c.variants.empty()) {
            // The 0 keeps variant_tables indexed by class; the offset in the class row stays 0 as
            // well.
            out.variant_tables.push_back(0);
            continue;
        }
        const std::uint32_t at = here(w);
        out.variant_tables.push_back(at);
        w.put_u32(out.class_rows[k] + 4, at);
        for (const BogVariant& v : c.variants) {
            const std::uint32_t row = here(w);
            w.zeros(52);
            w.put_u32(row + 4, v.model_id);
            w.put_u32(row + 8, v.anim_id);
            w.put_u32(row + 20, v.collision_id);
            w.put_u32(row + 32, v.type_word);
        }
    }
}

void write_triggers(ByteWriter& w, const BogContents& contents, BogLayout& out) {
    w.put_u32(60, here(w));
    w.put_u32(64, static_cast<std::uint32_t>(contents.triggers.size()));
    for (const BogTriggerDef& t : contents.triggers) {
        const std::uint32_t at = here(w);
        out.trigger_records.push_back(at);
        // Of the 140 bytes, the tag takes 0 to 3, the matrix 4 to 67, the inverse 68 to 131 and
        // the shape byte 136; the rest stay 0.
        w.zeros(140);
        w.put_u32(at, t.tag);
        put_matrix(w, at + 4, t.matrix);
        put_matrix(w, at + 68, t.inverse);
        w.bytes[at + 136] = t.shape;
    }
}

// Curve rows, each followed by its name, the words of its points that have one, and its points.
void write_curves(ByteWriter& w, const BogContents& contents, BogLayout& out) {
    const std::uint32_t curves = here(w);
    w.put_u32(76, curves);
    w.put_u32(80, static_cast<std::uint32_t>(contents.curves.size()));
    // The rows form one block; the names, words and points of the curves are appended behind the
    // whole of it.
    w.zeros(24 * contents.curves.size());
    for (std::size_t k = 0; k < contents.curves.size(); ++k) {
        const BogCurveDef& c = contents.curves[k];
        const std::uint32_t row = curves + static_cast<std::uint32_t>(24 * k);
        out.curve_rows.push_back(row);
        w.put_u32(row, here(w));
        w.raw(c.name.data(), c.name.size());
        w.u8(0);
        w.align(4);
        // A point stores the offset of its word, so the words are written first and their offsets
        // kept here. 0 marks a point without one, which no real word can have because the header
        // lies there.
        std::vector<std::uint32_t> data_at(c.points.size(), 0);
        for (std::size_t p = 0; p < c.points.size(); ++p) {
            if (!c.points[p].has_data) continue;
            data_at[p] = here(w);
            w.u32(c.points[p].data);
        }
        out.curve_points.push_back(here(w));
        w.put_u32(row + 4, here(w));
        w.put_u32(row + 12, c.word);
        w.put_u16(row + 20, static_cast<std::uint16_t>(c.points.size()));
        w.put_u16(row + 22, c.word2);
        for (std::size_t p = 0; p < c.points.size(); ++p) {
            w.f32(c.points[p].x);
            w.f32(c.points[p].y);
            w.f32(c.points[p].z);
            w.u32(data_at[p]);
        }
    }
}

}  // namespace

BogLayout write_bog(const BogContents& contents) {
    BogLayout out;
    ByteWriter w;
    // Header words that no helper patches stay 0.
    w.zeros(128);
    w.bytes[0] = 'B';
    w.bytes[1] = 'O';
    w.bytes[2] = 'G';
    w.bytes[3] = ' ';
    w.put_u32(4, 60);
    std::copy(contents.ambient.begin(), contents.ambient.end(), w.bytes.begin() + 16);
    write_lights(w, contents);

    const std::vector<const BogInstanceDef*> all = write_instance_table(w, contents, out);
    write_variant_tables(w, contents, out);
    // Property blocks follow the variant tables, so their offsets are patched into records written
    // earlier. all and instance_records run in the same order, which lets n index both. An empty
    // block leaves the offset at 0.
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (all[n]->properties.empty()) continue;
        w.put_u32(out.instance_records[n] + 84, here(w));
        w.raw(all[n]->properties);
        // Blocks can have any length: one of 5 bytes gets 3 of padding, so the next starts on a
        // multiple of 4.
        w.align(4);
    }
    write_triggers(w, contents, out);
    write_curves(w, contents, out);

    // Each call fills 16 header bytes, 84 to 99 and 100 to 115, so the two don't overlap.
    write_table(w, 84, contents.table_a, true, out.placement_rows_a, out.placement_records_a);
    write_table(w, 100, contents.table_b, false, out.placement_rows_b, out.placement_records_b);
    // No offset or count is recorded for the texts, neither in the header nor in the layout.
    for (const std::string& text : contents.texts) {
        w.raw(text.data(), text.size());
        w.u8(0);
    }
    w.align(4);

    // The total size, known only after the last append and the final padding.
    w.put_u32(8, here(w));
    out.bytes = std::move(w.bytes);
    return out;
}

}  // namespace pel::authoring

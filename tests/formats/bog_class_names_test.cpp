#include <gtest/gtest.h>

#include <string>

#include "formats/bog.h"
#include "formats/name_hash.h"

namespace {

using namespace pel;
using namespace std::string_literals;

std::vector<LevelClass> classes_for(std::initializer_list<std::string> names) {
    std::vector<LevelClass> out;
    for (const std::string& n : names) {
        LevelClass c;
        c.class_id = hash_name(n);
        c.name = "stale";
        out.push_back(c);
    }
    return out;
}

void name_from(const std::string& payload, std::vector<LevelClass>& classes) {
    name_bog_classes({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}, classes);
}

TEST(BogClassNames, PiecesOfIdentifierRuns) {
    // Each class is named from a text that only a part of its run matches.
    std::vector<LevelClass> classes =
        classes_for({"ShipExhaustFx", "ShipExhaustFx_", "crate_big", "Door", "props", "mb", std::string(48, 'B'),
                     std::string(49, 'A')});
    const std::string payload = std::string("\x01\x02ShipExhaustFx_07\xff") +
                                "C:\\levels\\props\\crate_big.mb.gde\0Door12 "s +
                                std::string(48, 'B') + "_" + std::string(49, 'A');
    name_from(payload, classes);
    EXPECT_EQ(classes[0].name, "ShipExhaustFx");   // the piece before "_"
    EXPECT_EQ(classes[1].name, "ShipExhaustFx_");  // the run without its digits
    EXPECT_EQ(classes[2].name, "crate_big");       // a whole run, cut by the dot
    EXPECT_EQ(classes[3].name, "Door");            // trailing digits dropped
    EXPECT_EQ(classes[4].name, "props");           // a piece between path separators
    EXPECT_EQ(classes[5].name, "");                // two characters are too short
    EXPECT_EQ(classes[6].name, std::string(48, 'B'));  // 48 characters is the longest name
    EXPECT_EQ(classes[7].name, "");                    // 49 are too many
}

TEST(BogClassNames, ShortestTextWinsThenTheFirstFound) {
    // Two different texts with one CRC: the shorter names the class, as written in the data.
    ASSERT_EQ(hash_name("CQMAYUF"), hash_name("OORNOHVRX"));
    std::vector<LevelClass> classes = classes_for({"OORNOHVRX", "Lamp", "Never"});
    name_from("OORNOHVRX lamp LAMP Cqmayuf_12 Lamp", classes);
    EXPECT_EQ(classes[0].name, "Cqmayuf");
    EXPECT_EQ(classes[1].name, "lamp");  // equally short: the first one found remains
    EXPECT_EQ(classes[2].name, "");      // never matched: empty
}

TEST(BogClassNames, EmptyPayloadClearsNames) {
    std::vector<LevelClass> classes = classes_for({"Vandrel"});
    name_bog_classes({}, classes);
    EXPECT_EQ(classes[0].name, "");
}

}  // namespace

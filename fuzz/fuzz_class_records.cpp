#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/class_records.h"
#include "formats/property_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<pel::ClassRecord> records;
    std::string error;
    pel::scan_class_records({data, size}, records, &error);
    // The input's tail doubles as a property block for every record found.
    for (const pel::ClassRecord& r : records) {
        pel::PropertyBlock block{data, size, &r};
        for (const pel::ClassProperty& p : r.properties) {
            block.get_int(p.name, 0);
            block.get_float(p.name, p.count - 1);
            block.get_byte(p.name, p.count);
        }
    }
    // The whole input as one declaration.
    std::vector<pel::ClassProperty> props;
    std::uint32_t layout = 0;
    pel::parse_class_declaration(reinterpret_cast<const char*>(data), size, props, layout);
    return 0;
}

#pragma once
// Replacing a file whole: the new contents go to a temporary file beside it,
// which is made durable and then renamed over the target.
#include <string>
#include <string_view>

namespace pel::platform {

enum class ReplaceResult {
    replaced,        // the target now holds the contents
    write_failed,    // the temporary file could not be written; it may remain, partly written
    replace_failed,  // the rename failed; the target is untouched
};

// Writes contents to temp_path, flushes and syncs it, renames it over path and
// syncs the folder. The temporary file is deleted after a failed rename.
ReplaceResult replace_file(const std::string& path, const std::string& temp_path, std::string_view contents);

}  // namespace pel::platform

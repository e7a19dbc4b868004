#pragma once
// Replacing a file whole: the new contents go to a new temporary file beside it,
// which is made durable and then renamed over the target. And the checks of a
// name before a new file takes it.
#include <string>
#include <string_view>

namespace pel::platform {

enum class ReplaceResult {
    replaced,        // the target now holds the contents
    write_failed,    // the temporary file could not be created or written; it is removed
    replace_failed,  // the rename failed; the target is untouched
};

// Creates a new regular file at temp_path, never opening an existing file or
// following a link; when that name is taken, temp_path plus a random suffix.
// Writes contents to it, syncs it, renames it over path and syncs the folder.
// A regular file replaced passes its permission bits on to the new one.
// The temporary file is removed after any failure. temp_used, when given,
// receives the name of the temporary file (temp_path when none was created);
// error_number the errno of the failing step (0 after success).
ReplaceResult replace_file(const std::string& path, const std::string& temp_path, std::string_view contents,
                           std::string* temp_used = nullptr, int* error_number = nullptr);

// Writes contents as the file at path through a new hidden temporary file in
// the same folder, synced and then renamed to path, so that no part of a failed
// write is left. With replace, what is at path (a link itself, never its target)
// is replaced; without, any existing name, a dangling link included, fails with
// EEXIST. Returns 0, or the errno of the failing step.
int write_file_whole(const std::string& path, std::string_view contents, bool replace);

// What has the name path, a link not followed (a dangling link has the name too).
struct NameInUse {
    bool taken = false;
    int error = 0;          // the errno of a look-up that failed; taken is then false
    const char* kind = "";  // "" for a regular file, else "a folder", "a device", "a pipe", "a socket" or "a link"
};
NameInUse name_in_use(const std::string& path);

// " (a folder)" and so on for a taken name that is not a regular file; "" otherwise.
std::string kind_suffix(const NameInUse& use);

// 0 when a new file can be made in the folder, else the errno of the attempt
// ("No such file or directory", "Permission denied", "Read-only file system").
// The attempt leaves no file behind.
int folder_write_error(const std::string& folder);

// Makes the folder and each missing ancestor with the given mode (less the
// umask); folders already there keep theirs. 0 when the folder exists
// afterwards, else the errno of the failing step (ENOTDIR where something else
// has the name of one of them).
int make_folders(const std::string& folder, unsigned mode);

// Writes all of `data` to the open file: false on a write error.
bool write_all(int fd, std::string_view data);

// The system's words for an errno value ("No space left on device").
std::string system_reason(int error_number);

}  // namespace pel::platform

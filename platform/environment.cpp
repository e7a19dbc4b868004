/*
 * Wraps the process environment calls, keeping an unset variable (nullopt) apart from an empty one
 * (an empty string).
 */
#include "platform/environment.h"

#include <stdlib.h>

namespace pel::platform {

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = ::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    // The 1 makes setenv overwrite a value already there.
    if (value) return ::setenv(name.c_str(), value->c_str(), 1) == 0;
    return ::unsetenv(name.c_str()) == 0;
}

}  // namespace pel::platform

#pragma once
// Process environment variables.
#include <optional>
#include <string>

namespace pel::platform {

// The variable's value; nullopt when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// Sets the variable, or removes it when value is nullopt. False when the system refuses.
bool set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace pel::platform

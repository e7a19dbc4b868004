#pragma once
// What a session call that can fail gives back: whether it did, and its message.
#include <string>
#include <utility>

namespace pel {

struct [[nodiscard]] SessionResult {
    bool ok = true;
    std::string message;  // the failure's; a few calls also word their success

    static SessionResult failure(std::string text) { return {false, std::move(text)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace pel

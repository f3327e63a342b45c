#pragma once
#include <stdexcept>
#include <string>

namespace tavok {

// An error an operation cannot continue from; what() is the exact text shown to the user.
class Message : public std::runtime_error {
public:
    explicit Message(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace tavok

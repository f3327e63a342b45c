#pragma once
#include <functional>
#include <source_location>
#include <string>

#include <gtest/gtest.h>

#include "platform/message.h"

namespace tavok::testing {

// The text of the Message the call throws. A call that throws none fails the test at the line
// that called this one and gives "(no message)"; any other exception passes through.
inline std::string ThrownMessage(const std::function<void()>& call,
                                 std::source_location caller = std::source_location::current()) {
    try {
        call();
    } catch (const Message& message) {
        return message.what();
    }
    ADD_FAILURE_AT(caller.file_name(), int(caller.line())) << "the call threw no Message";
    return "(no message)";
}

}  // namespace tavok::testing

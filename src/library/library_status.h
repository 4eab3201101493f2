// The outcome of a library operation: a result code and, on failure, one line in words that
// names the library's file and what went wrong, for the front ends to show as it stands.
#pragma once

#include <string>

#include "core/result_code.h"

namespace vs {

struct LibraryStatus {
    ResultCode code = rc::kOk;  // rc::kLibraryFailed on any failure
    std::string message;        // empty on success
    bool Ok() const { return code == rc::kOk; }
};

inline LibraryStatus LibraryFailure(std::string message) {
    return {rc::kLibraryFailed, std::move(message)};
}

}  // namespace vs

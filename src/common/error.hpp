// Errors as values: a message naming what failed, carried until the Python boundary.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace vyr {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace vyr

#pragma once
// A request target split into its path and its query parameters,
// percent-decoded ("+" a blank, as forms send it).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav {

struct RequestTarget {
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;
  bool malformed = false;  // a bad percent escape

  // The first value of `name`; none when it is not given.
  std::optional<std::string> Param(std::string_view name) const;
};

RequestTarget ParseTarget(std::string_view target);

}  // namespace quav

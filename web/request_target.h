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
  // Every value of `name`, in order: for a parameter that may be repeated.
  std::vector<std::string> Params(std::string_view name) const;
};

RequestTarget ParseTarget(std::string_view target);

// A request target in either form a server must take (RFC 9112 3.2): the
// origin form "/path?query" as it is, or the absolute form
// "http://host:port/path?query", which a server answers as the origin form
// with the target's authority in place of the Host header.
struct TargetForms {
  bool absolute = false;
  std::string scheme;     // lower case; absolute form only
  std::string authority;  // absolute form only
  std::string originForm;
};
TargetForms TargetFormsOf(std::string_view target);

}  // namespace quav

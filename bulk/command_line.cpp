/*
 * Sorts a command line's words into options and operands, judged against a caller's table of
 * option specs. ParseArguments makes one pass over the words and resolves each name through
 * FindLong or FindShort, which throw UsageError when no single spec fits. A result that is
 * returned therefore holds only options from the table, in the order typed, with repeats kept.
 */
#include "bulk/command_line.h"

#include "bulk/nearest_name.h"
#include "platform/text/message_text.h"

namespace quav {
namespace {

// An exact name wins at once; otherwise a prefix must fit one name alone. If the table held format
// and force, "--form" would find format, while "--for" would be ambiguous.
const OptionSpec& FindLong(std::string_view typed, std::span<const OptionSpec> specs) {
  const OptionSpec* found = nullptr;
  std::size_t matches = 0;
  std::string candidates;
  for (const OptionSpec& spec : specs) {
    if (spec.longName.empty()) continue;      // a short option only
    if (spec.longName == typed) return spec;  // an exact name beats its longer neighbours
    // An empty name, as in "--=x", would be a prefix of every option, so it is left to end as
    // unrecognized.
    if (!typed.empty() && spec.longName.substr(0, typed.size()) == typed) {
      if (matches++ > 0) candidates += ", ";
      candidates += "--" + std::string(spec.longName);
      found = &spec;
    }
  }
  if (matches == 1) return *found;
  const std::string typedOption = "--" + std::string(typed);
  const std::string shown = InQuotes(typedOption);
  if (matches == 0) {
    std::vector<std::string_view> names;
    for (const OptionSpec& spec : specs) {
      if (!spec.longName.empty()) names.push_back(spec.longName);
    }
    std::string what = "unrecognized option " + shown;
    if (const auto nearest = NearestName(typed, names)) {
      what += " (did you mean " + InQuotes("--" + std::string(*nearest)) + "?)";
    }
    throw UsageError{what, typedOption};
  }
  throw UsageError{"option " + shown + " is ambiguous (" + candidates + ")"};
}

const OptionSpec& FindShort(char typed, std::span<const OptionSpec> specs) {
  for (const OptionSpec& spec : specs) {
    if (spec.shortName != 0 && spec.shortName == typed) return spec;
  }
  const std::string typedOption{'-', typed};
  throw UsageError{"invalid option " + InQuotes(typedOption), typedOption};
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> args, std::span<const OptionSpec> specs,
                               bool stopAtFirstOperand) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Past this test the word has at least two characters, so arg[1] below exists.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.operands.push_back(arg);
      if (stopAtFirstOperand && !optionsEnded) {
        // The remaining words go over unparsed, even those starting with a dash, so a caller can
        // parse them against another table.
        parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1,
                               args.end());
        return parsed;
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      if (stopAtFirstOperand) {
        parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1,
                               args.end());
        return parsed;
      }
      continue;
    }
    if (arg[1] == '-') {
      const std::string_view body = std::string_view(arg).substr(2);
      // Only the first '=' splits: "--name=a=b" gives the value "a=b", and "--name=" gives an
      // empty value without taking the next word.
      const std::size_t equals = body.find('=');
      const OptionSpec& spec = FindLong(body.substr(0, equals), specs);
      const std::string name = "--" + std::string(spec.longName);
      if (!spec.takesValue) {
        if (equals != std::string_view::npos) {
          throw UsageError{"option " + InQuotes(name) + " takes no value"};
        }
        parsed.options.push_back({spec.longName, spec.shortName, {}});
      } else if (equals != std::string_view::npos) {
        parsed.options.push_back(
            {spec.longName, spec.shortName, std::string(body.substr(equals + 1))});
      } else if (i + 1 < args.size()) {
        // The next word is the value whatever it looks like, even "--"; advancing i keeps it from
        // being parsed again.
        parsed.options.push_back({spec.longName, spec.shortName, args[++i]});
      } else {
        throw UsageError{"option " + InQuotes(name) + " needs a value"};
      }
      continue;
    }
    // One or more short options; the first that takes a value takes the rest
    // of the word, or else the next word.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const OptionSpec& spec = FindShort(arg[at], specs);
      if (!spec.takesValue) {
        parsed.options.push_back({spec.longName, spec.shortName, {}});
        continue;
      }
      // If q takes no value and o does, "-qofile" gives q, then o with "file"; "-qo file" gives
      // the same.
      if (at + 1 < arg.size()) {
        parsed.options.push_back({spec.longName, spec.shortName, arg.substr(at + 1)});
      } else if (i + 1 < args.size()) {
        parsed.options.push_back({spec.longName, spec.shortName, args[++i]});
      } else {
        throw UsageError{"option " + InQuotes(std::string{'-', spec.shortName}) + " needs a value"};
      }
      break;
    }
  }
  return parsed;
}

}  // namespace quav

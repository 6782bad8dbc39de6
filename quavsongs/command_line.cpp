/*
 * Splits a list of words into options and operands in one pass from left to right. An option word
 * is looked up in the caller's definitions, and the definition found decides whether a value is
 * taken from the same word or by using up the next one. What is stored is the definition's full
 * name, so callers need not know about typed prefixes. The first word that breaks a rule throws
 * UsageError, and nothing parsed before it is returned.
 */
#include "quavsongs/command_line.h"

#include "platform/text/message_text.h"
#include "quavsongs/nearest_name.h"

namespace quav {
namespace {

const OptionDefinition& FindLong(std::string_view typed,
                                 std::span<const OptionDefinition> definitions) {
  const OptionDefinition* found = nullptr;
  std::size_t matches = 0;
  std::string candidates;
  for (const OptionDefinition& definition : definitions) {
    if (definition.longName.empty()) continue;  // a short option only
    // An exact name beats its longer neighbours.
    if (definition.longName == typed) return definition;
    // An empty name, as in "--=x", is kept from matching, since it would be a prefix of every long
    // name.
    if (!typed.empty() && definition.longName.substr(0, typed.size()) == typed) {
      if (matches++ > 0) candidates += ", ";
      candidates += "--" + std::string(definition.longName);
      found = &definition;
    }
  }
  // Decided after the loop, because a later definition may still match exactly and win over a
  // prefix.
  if (matches == 1) return *found;
  const std::string typedOption = "--" + std::string(typed);
  const std::string shown = InQuotes(typedOption);
  if (matches == 0) {
    std::vector<std::string_view> names;
    for (const OptionDefinition& definition : definitions) {
      if (!definition.longName.empty()) names.push_back(definition.longName);
    }
    std::string what = "unrecognized option " + shown;
    if (const auto nearest = NearestName(typed, names)) {
      what += " (did you mean " + InQuotes("--" + std::string(*nearest)) + "?)";
    }
    throw UsageError{what, typedOption};
  }
  throw UsageError{"option " + shown + " is ambiguous (" + candidates + ")"};
}

const OptionDefinition& FindShort(char typed, std::span<const OptionDefinition> definitions) {
  for (const OptionDefinition& definition : definitions) {
    if (definition.shortName != 0 && definition.shortName == typed) return definition;
  }
  const std::string typedOption{'-', typed};
  throw UsageError{"invalid option " + InQuotes(typedOption), typedOption};
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> args,
                               std::span<const OptionDefinition> definitions,
                               bool stopAtFirstOperand) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Past this test the word starts with a dash and has at least two characters, so arg[1] below
    // is a real one.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.operands.push_back(arg);
      if (stopAtFirstOperand && !optionsEnded) {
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
      const std::size_t equals = body.find('=');
      // Without '=' the position is npos and substr takes the whole body. The first '=' splits, so
      // "--name=a=b" has the value "a=b", and "--name=" has an empty one.
      const OptionDefinition& definition = FindLong(body.substr(0, equals), definitions);
      const std::string name = "--" + std::string(definition.longName);
      if (!definition.takesValue) {
        if (equals != std::string_view::npos) {
          throw UsageError{"option " + InQuotes(name) + " takes no value"};
        }
        parsed.options.push_back({definition.longName, definition.shortName, {}});
      } else if (equals != std::string_view::npos) {
        parsed.options.push_back(
            {definition.longName, definition.shortName, std::string(body.substr(equals + 1))});
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, even "-x"; the increment keeps the loop
        // from parsing it again.
        parsed.options.push_back({definition.longName, definition.shortName, args[++i]});
      } else {
        throw UsageError{"option " + InQuotes(name) + " needs a value"};
      }
      continue;
    }
    // One or more short options; the first that takes a value takes the rest
    // of the word, or else the next word.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const OptionDefinition& definition = FindShort(arg[at], definitions);
      if (!definition.takesValue) {
        parsed.options.push_back({definition.longName, definition.shortName, {}});
        continue;
      }
      // If v takes no value and o does, "-vofile" gives v and then o with "file", the same as "-vo
      // file". An '=' is not removed: "-o=x" has the value "=x".
      if (at + 1 < arg.size()) {
        parsed.options.push_back({definition.longName, definition.shortName, arg.substr(at + 1)});
      } else if (i + 1 < args.size()) {
        parsed.options.push_back({definition.longName, definition.shortName, args[++i]});
      } else {
        throw UsageError{"option " + InQuotes(std::string{'-', definition.shortName}) +
                         " needs a value"};
      }
      break;
    }
  }
  return parsed;
}

}  // namespace quav

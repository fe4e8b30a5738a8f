// The argument syntax of an objects-registry value: words separated by blanks
// or tabs; double quotes group a word that holds blanks, and inside them \"
// and \\ stand for " and \. Nothing else is special: no variables, no
// globbing, no shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::wp {

// Empty optional when a quote is left open.
std::optional<std::vector<std::string>> split_command_words(std::string_view text);

}  // namespace os2::wp

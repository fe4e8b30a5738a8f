// prfedit: lists, reads, writes and deletes entries of an OS/2 binary profile
// and converts a whole profile to and from a readable text form.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <chdl/standard_options.h>

#include "check.h"
#include "prf/profile_format.h"
#include "profile_access.h"
#include "text_form.h"

namespace {

using prfedit::Bytes;
using prfedit::Profile;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A value's length is a 16-bit field of the file format.
constexpr std::size_t kMaxValueBytes = 0xFFFF;
// The text form given to load: no longer than the largest profile the layer
// reads.
constexpr std::size_t kMaxTextBytes = os2::prf::kMaxProfileFileSize;
constexpr char kTooLong[] = ": longer than 268435456 bytes (256 MiB), the most a profile may hold";
static_assert(kMaxTextBytes == 268435456);

constexpr const char* kUsage =
    "Usage: prfedit <command> <profile> [arguments]\n"
    "\n"
    "Edits an OS/2 binary profile (.INI file). Section and key names are\n"
    "matched exactly, letter case included.\n"
    "\n"
    "Commands:\n"
    "  sections <ini>                          list the sections, one per line\n"
    "  keys <ini> <section>                    list the keys of a section\n"
    "  get <ini> <section> <key> [as]          print a value; as is one of\n"
    "                                          text  the text form (default)\n"
    "                                          string  the bytes up to the first NUL\n"
    "                                          int   a 4-byte little-endian integer\n"
    "                                          hex   the bytes in hex\n"
    "  set <ini> <section> <key> string <text> store text with a trailing NUL\n"
    "  set <ini> <section> <key> int <number>  store a 4-byte little-endian integer\n"
    "  set <ini> <section> <key> hex <bytes>   store bytes given in hex (\"01 02 ff\")\n"
    "  delete <ini> <section> <key>            delete a key (the last key takes its\n"
    "                                          section with it)\n"
    "  delete-section <ini> <section>          delete a section with all its keys\n"
    "  dump <ini>                              write the whole profile as text\n"
    "  load <ini> <file|->                     replace the whole profile with the\n"
    "                                          text in file (- reads standard input)\n"
    "  check [--quiet] <ini>                   read MODIFIERS, PLUGINS and KEYS as\n"
    "                                          chordlet does, loading each library;\n"
    "                                          print each problem as SECTION/key: text\n"
    "                                          and combinations that never run as\n"
    "                                          warnings; exit 1 on any problem\n"
    "\n"
    "set and load create the profile when it does not exist; the other commands\n"
    "need an existing one. Every change is one atomic write of the file.\n"
    "\n"
    "Text form (dump and load):\n"
    "  [SECTION]\n"
    "  key = \"string\"      stored with one trailing NUL\n"
    "  key = int 126       4 bytes, little-endian, signed decimal\n"
    "  key = hex 01 02 ff  any bytes; \"hex\" alone is an empty value\n"
    "Names of visible ASCII characters other than \" \\ [ ] = (and not starting\n"
    "with # or ;) are written bare; others are quoted like strings. Inside quotes\n"
    "\\\" \\\\ \\n \\r \\t and \\xHH stand for the byte. Lines starting with # or ; and\n"
    "blank lines are ignored. A dump loads back to the same bytes and order.\n"
    "\n"
    "Exit status: 0 on success, 1 when the command failed, 2 on a usage error.\n"
    "prfedit --version prints the version.\n";

int usage_error(const std::string& message) {
  std::cerr << "prfedit: " << message << "\nTry 'prfedit --help'.\n";
  return kExitUsage;
}

int failed(const std::string& message) {
  std::cerr << "prfedit: " << message << "\n";
  return kExitFailed;
}

void print_names(const std::vector<std::string>& names) {
  for (const std::string& name : names) std::cout << name << '\n';
}

int cmd_sections(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("sections needs <ini>");
  Profile profile(args[0], Profile::Create::no);
  if (!profile.is_open()) return failed(profile.error());
  auto names = profile.sections();
  if (!names) return failed(profile.error());
  print_names(*names);
  return kExitOk;
}

int cmd_keys(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("keys needs <ini> <section>");
  Profile profile(args[0], Profile::Create::no);
  if (!profile.is_open()) return failed(profile.error());
  auto names = profile.keys(args[1]);
  if (!names) return failed(profile.error());
  print_names(*names);
  return kExitOk;
}

int cmd_get(const std::vector<std::string>& args) {
  if (args.size() != 3 && args.size() != 4) return usage_error("get needs <ini> <section> <key> [text|string|int|hex]");
  const std::string as = args.size() == 4 ? args[3] : "text";
  if (as != "text" && as != "string" && as != "int" && as != "hex")
    return usage_error("get: '" + as + "' is not one of text, string, int, hex");
  Profile profile(args[0], Profile::Create::no);
  if (!profile.is_open()) return failed(profile.error());
  auto value = profile.value(args[1], args[2]);
  if (!value) return failed(profile.error());
  if (as == "text") {
    std::cout << prfedit::format_value(*value) << '\n';
  } else if (as == "string") {
    // The bytes up to the first NUL; an empty value has no data to scan.
    const auto nul = std::find(value->begin(), value->end(), std::uint8_t{0});
    std::cout << std::string(value->begin(), nul) << '\n';
  } else if (as == "int") {
    if (value->size() != 4)
      return failed("key " + prfedit::format_name(args[2]) + " in section [" + args[1] + "] holds " +
                    std::to_string(value->size()) + " bytes, not 4");
    const std::int32_t number = static_cast<std::int32_t>(
        static_cast<std::uint32_t>((*value)[0]) | static_cast<std::uint32_t>((*value)[1]) << 8 |
        static_cast<std::uint32_t>((*value)[2]) << 16 | static_cast<std::uint32_t>((*value)[3]) << 24);
    std::cout << number << '\n';
  } else {
    std::cout << prfedit::hex_text(*value) << '\n';
  }
  return kExitOk;
}

int cmd_set(const std::vector<std::string>& args) {
  if (args.size() < 4) return usage_error("set needs <ini> <section> <key> string|int|hex <value>");
  const std::string& form = args[3];
  Bytes value;
  std::string error;
  if (form == "string") {
    if (args.size() != 5) return usage_error("set ... string needs exactly one text argument");
    value.assign(args[4].begin(), args[4].end());
    value.push_back(0);
  } else if (form == "int") {
    if (args.size() != 5) return usage_error("set ... int needs exactly one number");
    if (!prfedit::parse_int(args[4], value, error)) return usage_error("set: " + error);
  } else if (form == "hex") {
    std::string joined;
    for (std::size_t i = 4; i < args.size(); ++i) joined += args[i] + ' ';
    if (!prfedit::parse_hex(joined, value, error)) return usage_error("set: " + error);
  } else {
    return usage_error("set: '" + form + "' is not one of string, int, hex");
  }
  if (args[1].empty() || args[2].empty()) return usage_error("set: section and key names must not be empty");
  if (value.size() > kMaxValueBytes) return failed("a value holds at most 65535 bytes");
  Profile profile(args[0], Profile::Create::yes);
  if (!profile.is_open()) return failed(profile.error());
  if (!profile.set_value(args[1], args[2], value) || !profile.close()) return failed(profile.error());
  return kExitOk;
}

int cmd_delete(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage_error("delete needs <ini> <section> <key>");
  Profile profile(args[0], Profile::Create::no);
  if (!profile.is_open()) return failed(profile.error());
  if (!profile.delete_key(args[1], args[2]) || !profile.close()) return failed(profile.error());
  return kExitOk;
}

int cmd_delete_section(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("delete-section needs <ini> <section>");
  Profile profile(args[0], Profile::Create::no);
  if (!profile.is_open()) return failed(profile.error());
  if (!profile.delete_section(args[1]) || !profile.close()) return failed(profile.error());
  return kExitOk;
}

int cmd_dump(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("dump needs <ini>");
  Profile profile(args[0], Profile::Create::no);
  if (!profile.is_open()) return failed(profile.error());
  auto document = profile.document();
  if (!document) return failed(profile.error());
  std::cout << prfedit::format_document(*document);
  std::cout.flush();
  if (!std::cout) return failed("cannot write to standard output");
  return kExitOk;
}

// Reads at most one byte past the limit, so endless input (/dev/zero, a
// pipe from yes) is refused instead of filling the memory.
bool read_limited(std::istream& in, std::string& text) {
  char chunk[65536];
  while (in && text.size() <= kMaxTextBytes) {
    in.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  return text.size() <= kMaxTextBytes;
}

bool read_text(const std::string& source, std::string& text, std::string& error) {
  const std::string name = source == "-" ? "<stdin>" : source;
  std::ifstream file;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      error = source + ": " + std::strerror(errno);
      return false;
    }
  }
  std::istream& in = source == "-" ? std::cin : file;
  if (!read_limited(in, text)) {
    error = name + kTooLong;
    return false;
  }
  if (in.bad()) {
    error = source == "-" ? "cannot read standard input" : source + ": read error";
    return false;
  }
  return true;
}

int cmd_load(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("load needs <ini> <file|->");
  std::string text;
  std::string error;
  if (!read_text(args[1], text, error)) return failed(error);
  prfedit::TextDocument document;
  const std::string source = args[1] == "-" ? "<stdin>" : args[1];
  if (!prfedit::parse_document(text, document, error)) return failed(source + ": " + error);
  for (const prfedit::TextSection& section : document.sections) {
    if (section.keys.empty())
      std::cerr << "prfedit: warning: section [" << section.name << "] has no keys; a profile cannot keep it\n";
    for (const prfedit::TextKey& key : section.keys)
      if (key.value.size() > kMaxValueBytes)
        return failed(source + ": key " + prfedit::format_name(key.name) + " in section [" + section.name +
                      "]: a value holds at most 65535 bytes");
  }
  Profile profile(args[0], Profile::Create::yes);
  if (!profile.is_open()) return failed(profile.error());
  if (!profile.replace(document) || !profile.close()) return failed(profile.error());
  return kExitOk;
}

int cmd_check(const std::vector<std::string>& args) {
  const bool quiet = !args.empty() && args[0] == "--quiet";
  const std::size_t first = quiet ? 1 : 0;
  if (args.size() != first + 1) return usage_error("check needs [--quiet] <ini>");
  return CheckConfiguration(args[first], quiet, std::cout) == 0 ? kExitOk : kExitFailed;
}

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
};

constexpr Command kCommands[] = {
    {"sections", cmd_sections}, {"keys", cmd_keys},     {"get", cmd_get},   {"set", cmd_set},
    {"delete", cmd_delete},     {"delete-section", cmd_delete_section}, {"dump", cmd_dump}, {"load", cmd_load},
    {"check", cmd_check},
};

}  // namespace

int main(int argc, char** argv) {
  if (const int status = chdl::AnswerStandardOptions(argc, argv, "prfedit", kUsage); status >= 0) return status;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("no command given");
  if (args[0] == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (args[0] == command.name) {
      std::vector<std::string> rest(args.begin() + 1, args.end());
      if (!rest.empty() && rest[0] == "--help") {
        std::cout << kUsage;
        return kExitOk;
      }
      return command.run(rest);
    }
  }
  return usage_error("unknown command '" + args[0] + "'");
}

// prfedit's text form on arbitrary text. A document that parses must dump to
// a text that parses back to the same document (names, bytes and order), and
// dumping that again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text_form.h"

namespace {

bool same(const prfedit::TextDocument& a, const prfedit::TextDocument& b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (std::size_t s = 0; s < a.sections.size(); ++s) {
    const auto& x = a.sections[s];
    const auto& y = b.sections[s];
    if (x.name != y.name || x.keys.size() != y.keys.size()) return false;
    for (std::size_t k = 0; k < x.keys.size(); ++k) {
      if (x.keys[k].name != y.keys[k].name || x.keys[k].value != y.keys[k].value) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // A single value on its own, as `prfedit set ... <value>` reads it.
  prfedit::Bytes value;
  std::string error;
  if (prfedit::parse_value(text, value, error)) {
    prfedit::Bytes again;
    if (!prfedit::parse_value(prfedit::format_value(value), again, error) || again != value) std::abort();
  }

  prfedit::TextDocument document;
  if (!prfedit::parse_document(text, document, error)) return 0;
  const std::string dumped = prfedit::format_document(document);
  prfedit::TextDocument reloaded;
  if (!prfedit::parse_document(dumped, reloaded, error) || !same(document, reloaded)) std::abort();
  if (prfedit::format_document(reloaded) != dumped) std::abort();
  return 0;
}

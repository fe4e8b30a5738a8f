// The binary profile parser on arbitrary file images. A parsed model must
// serialize, and its image must parse back to the same model: whatever the
// parser accepts, the writer keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "prf/profile_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  os2::prf::ProfileModel model;
  std::string problem;
  if (!os2::prf::parse_profile(std::span(data, size), model, problem)) return 0;

  const auto image = os2::prf::serialize_profile(model);
  if (!image) std::abort();
  os2::prf::ProfileModel again;
  if (!os2::prf::parse_profile(*image, again, problem) || !(again == model)) std::abort();
  // The canonical image is a fixed point of parse and serialize.
  if (os2::prf::serialize_profile(again) != image) std::abort();
  return 0;
}

// prfedit's view of a profile, through the Prf* functions of the layer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <os2/prf.h>

#include "text_form.h"

namespace prfedit {

// An open profile; closes on destruction. Every failing call leaves a message
// in error() naming the file and the PM error.
class Profile {
 public:
  enum class Create { no, yes };

  Profile(const std::string& path, Create create);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  bool is_open() const { return m_hini != NULLHANDLE; }
  const std::string& error() const { return m_error; }

  std::optional<std::vector<std::string>> sections();
  std::optional<std::vector<std::string>> keys(const std::string& section);
  std::optional<Bytes> value(const std::string& section, const std::string& key);
  bool set_value(const std::string& section, const std::string& key, const Bytes& value);
  bool delete_key(const std::string& section, const std::string& key);
  bool delete_section(const std::string& section);
  std::optional<TextDocument> document();
  // Replaces the whole content in one atomic write.
  bool replace(const TextDocument& document);
  bool close();

 private:
  std::optional<std::vector<std::string>> names(const char* section);
  bool fail(const std::string& what);

  std::string m_path;
  HINI m_hini = NULLHANDLE;
  std::string m_error;
};

}  // namespace prfedit

#include "prf/profile_model.h"

#include <algorithm>

namespace os2::prf {

const ProfileKey* ProfileApp::find_key(std::string_view key) const {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : &m_keys[it->second];
}

bool ProfileApp::append_key(std::string key, Bytes value) {
  if (m_index.contains(std::string_view(key))) return false;
  m_index.emplace(key, m_keys.size());
  m_keys.push_back(ProfileKey{std::move(key), std::move(value)});
  return true;
}

void ProfileApp::set_value(std::string_view key, Bytes value) {
  auto it = m_index.find(key);
  if (it != m_index.end()) {
    m_keys[it->second].value = std::move(value);
    return;
  }
  append_key(std::string(key), std::move(value));
}

bool ProfileApp::erase_key(std::string_view key) {
  auto it = m_index.find(key);
  if (it == m_index.end()) return false;
  m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(it->second));
  rebuild_index();
  return true;
}

void ProfileApp::rebuild_index() {
  m_index.clear();
  for (std::size_t i = 0; i < m_keys.size(); ++i) m_index.emplace(m_keys[i].name, i);
}

const ProfileApp* ProfileModel::find_app(std::string_view app) const {
  auto it = m_index.find(app);
  return it == m_index.end() ? nullptr : &m_apps[it->second];
}

ProfileApp* ProfileModel::find_app_mutable(std::string_view app) {
  auto it = m_index.find(app);
  return it == m_index.end() ? nullptr : &m_apps[it->second];
}

const ProfileKey* ProfileModel::find_key(std::string_view app, std::string_view key) const {
  const ProfileApp* found = find_app(app);
  return found == nullptr ? nullptr : found->find_key(key);
}

bool ProfileModel::append_app(std::string app) {
  if (m_index.contains(std::string_view(app))) return false;
  m_index.emplace(app, m_apps.size());
  m_apps.emplace_back(std::move(app));
  return true;
}

bool ProfileModel::append_key(std::string_view app, std::string key, Bytes value) {
  ProfileApp* found = find_app_mutable(app);
  return found != nullptr && found->append_key(std::move(key), std::move(value));
}

void ProfileModel::set_value(std::string_view app, std::string_view key, Bytes value) {
  ProfileApp* found = find_app_mutable(app);
  if (found == nullptr) {
    append_app(std::string(app));
    found = &m_apps.back();
  }
  found->set_value(key, std::move(value));
}

bool ProfileModel::erase_key(std::string_view app, std::string_view key) {
  ProfileApp* found = find_app_mutable(app);
  if (found == nullptr || !found->erase_key(key)) return false;
  if (found->keys().empty()) erase_app(app);
  return true;
}

bool ProfileModel::erase_app(std::string_view app) {
  auto it = m_index.find(app);
  if (it == m_index.end()) return false;
  m_apps.erase(m_apps.begin() + static_cast<std::ptrdiff_t>(it->second));
  rebuild_index();
  return true;
}

void ProfileModel::clear() {
  m_apps.clear();
  m_index.clear();
}

bool ProfileModel::operator==(const ProfileModel& other) const {
  return std::equal(m_apps.begin(), m_apps.end(), other.m_apps.begin(), other.m_apps.end(),
                    [](const ProfileApp& a, const ProfileApp& b) {
                      return a.name() == b.name() &&
                             std::equal(a.keys().begin(), a.keys().end(), b.keys().begin(), b.keys().end(),
                                        [](const ProfileKey& x, const ProfileKey& y) {
                                          return x.name == y.name && x.value == y.value;
                                        });
                    });
}

void ProfileModel::rebuild_index() {
  m_index.clear();
  for (std::size_t i = 0; i < m_apps.size(); ++i) m_index.emplace(m_apps[i].name(), i);
}

}  // namespace os2::prf

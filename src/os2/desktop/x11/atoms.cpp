#include "desktop/x11/atoms.h"

#include <string_view>

#include "desktop/x11/reply.h"

namespace os2::desktop::x11 {
namespace {

xcb_intern_atom_cookie_t intern(xcb_connection_t* xcb, std::string_view name) {
  return xcb_intern_atom(xcb, 0, static_cast<uint16_t>(name.size()), name.data());
}

bool collect(xcb_connection_t* xcb, xcb_intern_atom_cookie_t cookie, xcb_atom_t& atom) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(xcb, cookie, nullptr));
  if (!reply) return false;
  atom = reply->atom;
  return true;
}

}  // namespace

AtomCookies intern_atoms(xcb_connection_t* xcb) {
  return {intern(xcb, "WM_STATE"), intern(xcb, "WM_CHANGE_STATE"), intern(xcb, "WM_DELETE_WINDOW"),
          intern(xcb, "_MOTIF_WM_HINTS"), intern(xcb, "_OS2_DESKTOP_WAKE")};
}

bool intern_atoms_replies(xcb_connection_t* xcb, const AtomCookies& cookies, Atoms& atoms) {
  // Every reply is collected, also after a failure, so none is left behind.
  bool answered = collect(xcb, cookies.wm_state, atoms.wm_state);
  answered = collect(xcb, cookies.wm_change_state, atoms.wm_change_state) && answered;
  answered = collect(xcb, cookies.wm_delete_window, atoms.wm_delete_window) && answered;
  answered = collect(xcb, cookies.motif_wm_hints, atoms.motif_wm_hints) && answered;
  answered = collect(xcb, cookies.wake_up, atoms.wake_up) && answered;
  return answered;
}

}  // namespace os2::desktop::x11

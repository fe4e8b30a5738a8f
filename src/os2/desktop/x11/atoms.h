// Every atom the x11 desktop names: xcb-ewmh's table (the EWMH atoms, and
// UTF8_STRING and WM_PROTOCOLS) and the few it lacks, below. All are interned
// once, in one batch, when the connection opens; no code looks an atom up by
// name afterwards.
#pragma once

#include <xcb/xcb.h>

namespace os2::desktop::x11 {

struct Atoms {
  xcb_atom_t wm_state = XCB_NONE;          // ICCCM: the window manager's state of a client
  xcb_atom_t wm_change_state = XCB_NONE;   // ICCCM: a client's request to iconify
  xcb_atom_t wm_delete_window = XCB_NONE;  // ICCCM: the close protocol
  xcb_atom_t motif_wm_hints = XCB_NONE;    // the window manager's functions and decorations
  xcb_atom_t wake_up = XCB_NONE;           // the process's own message that wakes its reader
};

// Sends the intern requests; intern_atoms_replies collects them. Between the
// two, other requests (xcb-ewmh's) may go out, so that all are one batch.
struct AtomCookies {
  xcb_intern_atom_cookie_t wm_state, wm_change_state, wm_delete_window, motif_wm_hints, wake_up;
};
AtomCookies intern_atoms(xcb_connection_t* xcb);
// False when the server did not answer one (the connection broke).
bool intern_atoms_replies(xcb_connection_t* xcb, const AtomCookies& cookies, Atoms& atoms);

}  // namespace os2::desktop::x11

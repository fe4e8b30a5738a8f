#include "desktop/x11/others/translation.h"

namespace os2::desktop::x11 {
namespace {

Translation act(ForeignAction action) { return Translation{action}; }

Translation at(ForeignAction action, MPARAM position) {
  Translation translation{action};
  translation.x = static_cast<SHORT>(SHORT1FROMMP(position));
  translation.y = static_cast<SHORT>(SHORT2FROMMP(position));
  return translation;
}

Translation refuse(ULONG error) {
  Translation translation{ForeignAction::unsupported};
  translation.error = error;
  return translation;
}

Translation system_command(USHORT command) {
  switch (command) {
    case SC_MINIMIZE:
      return act(ForeignAction::iconify);
    case SC_RESTORE:
      return act(ForeignAction::restore);
    case SC_MAXIMIZE:
      return act(ForeignAction::maximize);
    case SC_CLOSE:
      return act(ForeignAction::close);
    case SC_TASKMANAGER:
      return act(ForeignAction::show_window_list);
    default:
      return refuse(PMERR_PARAMETER_OUT_OF_RANGE);
  }
}

}  // namespace

Translation translate_message(ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SYSCOMMAND:
      return system_command(SHORT1FROMMP(mp1));
    case WM_CONTEXTMENU:
      // mp2's low half tells whether the pointer asked for the menu.
      return SHORT1FROMMP(mp2) != 0 ? at(ForeignAction::right_click, mp1) : act(ForeignAction::menu_key);
    case WM_BUTTON1DOWN:
      return at(ForeignAction::left_down, mp1);
    case WM_BUTTON1UP:
      return at(ForeignAction::left_up, mp1);
    case WM_BUTTON2CLICK:
      return at(ForeignAction::right_click, mp1);
    case WM_CHAR: {
      Translation translation{ForeignAction::key};
      translation.scan_code = CHAR4FROMMP(mp1);
      translation.key_up = (SHORT1FROMMP(mp1) & KC_KEYUP) != 0;
      if (translation.scan_code == 0) return refuse(PMERR_PARAMETER_OUT_OF_RANGE);
      return translation;
    }
    default:
      return refuse(PMERR_INVALID_PARAMETERS);
  }
}

Translation translate_window_pos(ULONG fl) {
  if ((fl & SWP_MINIMIZE) != 0) return act(ForeignAction::iconify);
  if ((fl & SWP_MAXIMIZE) != 0) return act(ForeignAction::maximize);
  if ((fl & SWP_RESTORE) != 0) return act(ForeignAction::restore);
  if ((fl & (SWP_ACTIVATE | SWP_ZORDER)) != 0) return act(ForeignAction::activate);
  return refuse(PMERR_INVALID_FLAG);
}

}  // namespace os2::desktop::x11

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

WindowPosPlan plan_window_pos(ULONG fl, HWND behind) {
  // Hints about painting, which another program does itself.
  constexpr ULONG kIgnored = SWP_NOREDRAW | SWP_NOADJUST;
  constexpr ULONG kStates = SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE;
  constexpr ULONG kDone = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE | kStates | kIgnored;
  WindowPosPlan plan;
  const ULONG states = fl & kStates;
  // SWP_HIDE, SWP_DEACTIVATE and the rest have no request a window manager
  // obeys; two states at once, or a minimised or maximised window placed by
  // the caller, contradict themselves.
  if ((fl & ~kDone) != 0 || (states & (states - 1)) != 0 ||
      ((fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) != 0 && (fl & (SWP_MOVE | SWP_SIZE)) != 0)) {
    plan.error = PMERR_INVALID_FLAG;
    return plan;
  }
  if ((fl & SWP_MINIMIZE) != 0) plan.state = ForeignAction::iconify;
  if ((fl & SWP_MAXIMIZE) != 0) plan.state = ForeignAction::maximize;
  if ((fl & SWP_RESTORE) != 0) plan.state = ForeignAction::restore;
  plan.move = (fl & SWP_MOVE) != 0;
  plan.size = (fl & SWP_SIZE) != 0;
  plan.activate = (fl & SWP_ACTIVATE) != 0;
  plan.must_be_shown = (fl & SWP_SHOW) != 0;
  if ((fl & SWP_ZORDER) != 0) {
    plan.stack = behind == HWND_TOP      ? WindowPosPlan::Stack::top
                 : behind == HWND_BOTTOM ? WindowPosPlan::Stack::bottom
                                         : WindowPosPlan::Stack::behind;
  }
  return plan;
}

}  // namespace os2::desktop::x11

#include "sysmenu.h"

#include <array>

#include "errorbox.h"
#include "program.h"

namespace {

constexpr char kNoSwitchHandleCaption[] = "Can't find switch handle";
constexpr char kNoSwitchEntryCaption[] = "Can't obtain switch entry";
constexpr char kFatalError[] = "Fatal error";

constexpr char kRereadText[] = "~Re-read configuration";
constexpr char kOnKeyPressText[] = "Use key ~presses instead releases";
constexpr char kHideText[] = "~Hide in task list";
constexpr char kEmptyText[] = "";

// The title item: the program's name in a raised box.
constexpr char kTitleText[] = "Chordlet";
constexpr LONG kTitleItemWidth = 10;
constexpr LONG kTitleItemHeight = 25;

struct SysMenuItem {
  SHORT position;
  USHORT style;
  USHORT attribute;
  USHORT id;
  const char* text;
};

constexpr std::array<SysMenuItem, 5> kSysMenuItems = {{
    {0, MIS_OWNERDRAW | MIS_STATIC, 0, IDM_ABOUT, kEmptyText},
    {MIT_END, MIS_SEPARATOR, 0, 0, kEmptyText},
    {MIT_END, MIS_TEXT, 0, IDM_REREAD, kRereadText},
    {MIT_END, MIS_TEXT, MIA_NODISMISS, IDM_ONKEYPRESS, kOnKeyPressText},
    {MIT_END, MIS_TEXT, MIA_NODISMISS, IDM_HIDE, kHideText},
}};
static_assert((MIS_OWNERDRAW | MIS_STATIC) == 0x0108);

SHORT ItemCount(HWND menu) { return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0))); }

SHORT ItemIdAt(HWND menu, SHORT position) {
  return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0)));
}

bool QueryItem(HWND menu, SHORT id, MENUITEM* item) {
  return WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(item)) != 0;
}

void FillRect(HPS hps, LONG left, LONG bottom, LONG right, LONG top, LONG color) {
  RECTL rect{left, bottom, right, top};
  WinFillRect(hps, &rect, color);
}

}  // namespace

LONG AddSysMenuItems() {
  g_program.sysMenu = WinWindowFromID(g_program.frame, FID_SYSMENU);
  if (g_program.sysMenu == NULLHANDLE) return -1;
  MENUITEM top{};
  SHORT topId = ItemIdAt(g_program.sysMenu, 0);
  QueryItem(g_program.sysMenu, topId, &top);
  g_program.sysMenuPulldown = top.hwndSubMenu;
  const HWND pulldown = g_program.sysMenuPulldown;
  if (pulldown == NULLHANDLE) return -1;  // a system menu without its pull-down

  // Separators and the standard Hide and Window list items leave the menu.
  SHORT position = 0;
  while (position < ItemCount(pulldown)) {
    const SHORT id = ItemIdAt(pulldown, position);
    MENUITEM item{};
    QueryItem(pulldown, id, &item);
    const bool unwanted = (item.afStyle & MIS_SEPARATOR) != 0 || static_cast<USHORT>(id) == SC_HIDE ||
                          static_cast<USHORT>(id) == SC_TASKMANAGER;
    if (!unwanted) {
      ++position;
      continue;
    }
    const SHORT before = ItemCount(pulldown);
    WinSendMsg(pulldown, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), 0);
    // An item that would not go is stepped over rather than tried forever.
    if (ItemCount(pulldown) >= before) ++position;
  }

  for (const SysMenuItem& entry : kSysMenuItems) {
    MENUITEM item{};
    item.iPosition = entry.position;
    item.afStyle = entry.style;
    item.afAttribute = entry.attribute;
    item.id = entry.id;
    item.hwndSubMenu = NULLHANDLE;
    item.hItem = 0;
    MRESULT inserted = WinSendMsg(pulldown, MM_INSERTITEM, MPFROMP(&item), MPFROMP(const_cast<char*>(entry.text)));
    if (static_cast<SHORT>(SHORT1FROMMR(inserted)) == MIT_ERROR) return -1;
  }
  return 0;
}

void SetCheckMark(HWND menu, USHORT id, LONG flag) {
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
             MPFROM2SHORT(MIA_CHECKED, flag != 0 ? MIA_CHECKED : 0));
}

void ApplyCheckMarks() {
  const Parameters& parameters = g_program.parameters;
  SetCheckMark(g_program.menuBar, IDM_ONKEYPRESS, parameters.onKeyPress);
  SetCheckMark(g_program.menuBar, IDM_HIDE, parameters.hide);
  SetCheckMark(g_program.sysMenuPulldown, IDM_ONKEYPRESS, parameters.onKeyPress);
  SetCheckMark(g_program.sysMenuPulldown, IDM_HIDE, parameters.hide);
}

LONG SetAppVisibility(LONG hide) {
  HSWITCH handle = WinQuerySwitchHandle(g_program.frame, 0);
  if (handle == NULLHANDLE) {
    ErrorBox(kNoSwitchHandleCaption, kFatalError);
    return -1;
  }
  SWCNTRL control{};
  if (WinQuerySwitchEntry(handle, &control) != 0) {
    ErrorBox(kNoSwitchEntryCaption, kFatalError);
    return -1;
  }
  const ULONG wanted = hide != 0 ? SWL_INVISIBLE : SWL_VISIBLE;
  if (control.uchVisibility != wanted) {
    control.uchVisibility = wanted;
    WinChangeSwitchEntry(handle, &control);
  }
  return 0;
}

void MeasureTitleItem(POWNERITEM item) {
  item->rclItem.xRight = kTitleItemWidth;
  item->rclItem.yTop = kTitleItemHeight;
}

void DrawTitleItem(POWNERITEM item) {
  const RECTL r = item->rclItem;
  SWP swp{};
  WinQueryWindowPos(g_program.sysMenuPulldown, &swp);
  const LONG w = swp.cx;
  const HPS hps = item->hps;
  FillRect(hps, 1, r.yBottom, w - 1, r.yTop, SYSCLR_MENU);
  FillRect(hps, 1, r.yBottom, 2, r.yTop, SYSCLR_BUTTONLIGHT);
  FillRect(hps, w - 2, r.yBottom, w - 1, r.yTop, SYSCLR_BUTTONDARK);
  RECTL box{r.xLeft + 2, r.yBottom + 3, r.xRight - 1, r.yTop};
  WinFillRect(hps, &box, SYSCLR_BUTTONLIGHT);
  box.xRight -= 1;
  box.yBottom += 1;
  WinFillRect(hps, &box, SYSCLR_BUTTONDARK);
  box.xLeft += 1;
  box.yTop -= 1;
  WinFillRect(hps, &box, SYSCLR_MENUHILITEBGND);
  WinDrawText(hps, static_cast<LONG>(sizeof kTitleText - 1), kTitleText, &box, SYSCLR_MENUHILITE,
              SYSCLR_MENUHILITEBGND, DT_CENTER | DT_VCENTER);
}

// Presentation Manager: anchor blocks, queues, windows, messages, menus,
// painting, the desktop (message boxes, enumeration, focus, pointer, switch
// list) and input hooks. Values and layouts are the platform's.
#pragma once

#include <os2/errors.h>
#include <os2/types.h>

// ---------------------------------------------------------------- messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITMENU 0x0033
#define WM_MENUSELECT 0x0034
#define WM_MENUEND 0x0035
#define WM_DRAWITEM 0x0036
#define WM_MEASUREITEM 0x0037
#define WM_INITDLG 0x003B
#define WM_TRACKFRAME 0x0045
#define WM_MINMAXFRAME 0x0046
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_CHAR 0x007A
#define WM_BUTTON1CLICK 0x0413
#define WM_BUTTON2CLICK 0x0416
#define WM_CONTEXTMENU 0x0424
#define WM_USER 0x1000

// WM_COMMAND sources.
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3

// ---------------------------------------------------------------- menus
#define MM_INSERTITEM 0x0180
#define MM_DELETEITEM 0x0181
#define MM_QUERYITEM 0x0182
#define MM_SETITEM 0x0183
#define MM_QUERYITEMCOUNT 0x0184
#define MM_SETITEMTEXT 0x0188
#define MM_QUERYITEMTEXT 0x018B
#define MM_ITEMIDFROMPOSITION 0x0190
#define MM_QUERYITEMATTR 0x0191
#define MM_SETITEMATTR 0x0192

#define MIT_END (-1)
#define MIT_NONE (-1)
#define MIT_MEMERROR (-1)
#define MIT_ERROR (-1)
#define MIT_FIRST (-2)
#define MIT_LAST (-3)

#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_OWNERDRAW 0x0008
#define MIS_SUBMENU 0x0010
#define MIS_MULTMENU 0x0020
#define MIS_SYSCOMMAND 0x0040
#define MIS_HELP 0x0080
#define MIS_STATIC 0x0100
#define MIS_BUTTONSEPARATOR 0x0200
#define MIS_BREAK 0x0400
#define MIS_BREAKSEPARATOR 0x0800

#define MIA_NODISMISS 0x0020
#define MIA_FRAMED 0x1000
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIA_HILITED 0x8000

#define PU_MOUSEBUTTON1 0x0040
#define PU_KEYBOARD 0x0200

// ---------------------------------------------------------------- frames
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008
#define SC_TASKMANAGER 0x8011
#define SC_HIDE 0x802A

#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

#define FCF_TITLEBAR 0x00000001
#define FCF_SYSMENU 0x00000002
#define FCF_MENU 0x00000004
#define FCF_SIZEBORDER 0x00000008
#define FCF_MINBUTTON 0x00000010
#define FCF_MAXBUTTON 0x00000020
#define FCF_MINMAX 0x00000030
#define FCF_VERTSCROLL 0x00000040
#define FCF_HORZSCROLL 0x00000080
#define FCF_DLGBORDER 0x00000100
#define FCF_BORDER 0x00000200
#define FCF_SHELLPOSITION 0x00000400
#define FCF_TASKLIST 0x00000800
#define FCF_NOBYTEALIGN 0x00001000
#define FCF_NOMOVEWITHOWNER 0x00002000
#define FCF_ICON 0x00004000
#define FCF_ACCELTABLE 0x00008000
#define FCF_SYSMODAL 0x00010000
#define FCF_HIDEBUTTON 0x01000000
#define FCF_HIDEMAX 0x01000020
#define FCF_CLOSEBUTTON 0x04000000
#define FCF_AUTOICON 0x40000000
#define FCF_STANDARD 0x0000CC3F

#define CS_MOVENOTIFY 0x00000001
#define CS_SIZEREDRAW 0x00000004

#define WS_VISIBLE 0x80000000
#define WS_DISABLED 0x40000000
#define WS_ANIMATE 0x00400000

// Well-known window classes (WinCreateWindow with these names).
#define WC_FRAME "#1"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_TITLEBAR "#9"

// Control data of a frame made with WinCreateWindow(..., WC_FRAME, ...): the
// FCF_* controls to build and where their resources are. Our own layout.
typedef struct _FRAMECDATA {
  ULONG cb;  // sizeof(FRAMECDATA)
  ULONG flCreateFlags;
  HMODULE hmodResources;  // NULLHANDLE: the program
  ULONG idResources;
} FRAMECDATA, *PFRAMECDATA;

// ---------------------------------------------------------------- positions
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_EXTSTATECHANGE 0x0200
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000
#define SWP_FOCUSACTIVATE 0x2000
#define SWP_FOCUSDEACTIVATE 0x4000

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)
#define HWND_THREADCAPTURE ((HWND)5)
#define HMQ_CURRENT ((HMQ)1)

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// WinQueryWindow
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_FRAMEOWNER 7
// WinQueryWindowUShort
#define QWS_ID (-1)

// WM_TRACKFRAME
#define TF_LEFT 0x0001
#define TF_TOP 0x0002
#define TF_RIGHT 0x0004
#define TF_BOTTOM 0x0008
#define TF_MOVE 0x000F

// Presentation parameters.
#define PP_FOREGROUNDCOLOR 1
#define PP_BACKGROUNDCOLOR 3
#define PP_FONTNAMESIZE 15

// ---------------------------------------------------------------- drawing
#define SYSCLR_APPWORKSPACE (-13)
#define SYSCLR_MENU (-21)
#define SYSCLR_WINDOWSTATICTEXT (-26)
#define SYSCLR_DIALOGBACKGROUND (-34)
#define SYSCLR_BUTTONDARK (-39)
#define SYSCLR_BUTTONLIGHT (-41)
#define SYSCLR_MENUHILITEBGND (-44)
#define SYSCLR_MENUHILITE (-45)

#define DT_LEFT 0x0000
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_ERASERECT 0x8000

// A presentation space handle that is not (or no longer) valid.
#define PMERR_INVALID_HPS 0x207F

// ---------------------------------------------------------------- message boxes
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_WARNING 0x0020
#define MB_INFORMATION 0x0030
#define MB_ICONASTERISK 0x0030
#define MB_ERROR 0x0040
#define MB_CRITICAL 0x0040
#define MB_ICONHAND 0x0040
#define MB_CUSTOMICON 0x0080
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000
#define MB_NONMODAL 0x8000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF

// ---------------------------------------------------------------- keyboard
#define KC_NONE 0x0000
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100
#define KC_DEADKEY 0x0200
#define KC_COMPOSITE 0x0400
#define KC_INVALIDCOMP 0x0800
#define KC_TOGGLE 0x1000
#define KC_INVALIDCHAR 0x2000

#define VK_BUTTON1 0x01
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ALTGRAF 0x0C
#define VK_PAUSE 0x0D
#define VK_CAPSLOCK 0x0E
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_SCRLLOCK 0x1C
#define VK_NUMLOCK 0x1D
#define VK_ENTER 0x1E
#define VK_SYSRQ 0x1F
#define VK_F1 0x20
#define VK_F10 0x29
#define VK_F12 0x2B
#define VK_MENU VK_F10

#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP 0x0200

// ---------------------------------------------------------------- hooks
#define HK_SENDMSG 0
#define HK_INPUT 1

// ---------------------------------------------------------------- switch list
#define SWL_INVISIBLE 0x01
#define SWL_GRAYED 0x02
#define SWL_VISIBLE 0x04
#define SWL_NOTJUMPABLE 0x01
#define SWL_JUMPABLE 0x02
#define MAXNAMEL 60
#define PROG_DEFAULT 0
#define PROG_PM 3

// ---------------------------------------------------------------- structures
// QMSG carries pointer-sized parameters here, so its layout is our own.
typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

typedef struct _SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

#pragma pack(push, 2)
typedef struct _MENUITEM {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  ULONG hItem;
} MENUITEM, *PMENUITEM;
#pragma pack(pop)

typedef struct _OWNERITEM {
  HWND hwnd;
  HPS hps;
  ULONG fsState;
  ULONG fsAttribute;
  ULONG fsStateOld;
  ULONG fsAttributeOld;
  RECTL rclItem;
  LONG idItem;
  ULONG hItem;
} OWNERITEM, *POWNERITEM;

typedef struct _SWCNTRL {
  HWND hwnd;
  HWND hwndIcon;
  HPROGRAM hprog;
  PID idProcess;
  ULONG idSession;
  ULONG uchVisibility;
  ULONG fbJump;
  CHAR szSwtitle[MAXNAMEL + 4];
  ULONG bProgType;
} SWCNTRL, *PSWCNTRL;

typedef struct _SWENTRY {
  HSWITCH hswitch;
  SWCNTRL swctl;
} SWENTRY, *PSWENTRY;

typedef struct _SWBLOCK {
  ULONG cswentry;
  SWENTRY aswentry[1];
} SWBLOCK, *PSWBLOCK;

// mp2 of WM_CREATE.
typedef struct _CREATESTRUCT {
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

// An input hook: TRUE swallows the message.
typedef BOOL (*PFNINPUTHOOK)(HAB hab, PQMSG pQmsg, ULONG fs);

#ifdef __cplusplus
static_assert(sizeof(SWP) == 36);
static_assert(offsetof(SWP, cy) == 4 && offsetof(SWP, x) == 16 && offsetof(SWP, hwnd) == 24);
static_assert(sizeof(MENUITEM) == 16);
static_assert(offsetof(MENUITEM, id) == 6 && offsetof(MENUITEM, hwndSubMenu) == 8);
static_assert(sizeof(OWNERITEM) == 48);
static_assert(offsetof(OWNERITEM, rclItem) == 24 && offsetof(OWNERITEM, idItem) == 40);
static_assert(sizeof(SWCNTRL) == 96);
static_assert(offsetof(SWCNTRL, uchVisibility) == 20 && offsetof(SWCNTRL, szSwtitle) == 28 &&
              offsetof(SWCNTRL, bProgType) == 92);
static_assert(sizeof(SWENTRY) == 100);
static_assert(offsetof(SWBLOCK, aswentry) == 4);
#endif

OS2_BEGIN_DECLS

// ---------------------------------------------------------------- anchor blocks and queues
OS2_API HAB WinInitialize(ULONG flOptions);
OS2_API BOOL WinTerminate(HAB hab);
OS2_API HAB WinQueryAnchorBlock(HWND hwnd);
// A thread has at most one queue: a second call gives NULLHANDLE and
// PMERR_MSG_QUEUE_ALREADY_EXISTS.
OS2_API HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
OS2_API BOOL WinDestroyMsgQueue(HMQ hmq);
// The last error of the calling thread; reading it resets it.
OS2_API ERRORID WinGetLastError(HAB hab);

// ---------------------------------------------------------------- classes and windows
OS2_API BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
OS2_API HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                                PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources,
                                PHWND phwndClient);
OS2_API HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                             LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                             PVOID pPresParams);
OS2_API BOOL WinDestroyWindow(HWND hwnd);
OS2_API BOOL WinIsWindow(HAB hab, HWND hwnd);
OS2_API HWND WinWindowFromID(HWND hwndParent, ULONG id);
OS2_API HWND WinQueryWindow(HWND hwnd, LONG cmd);
OS2_API USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
OS2_API MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
OS2_API LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
OS2_API LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);
OS2_API BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
OS2_API BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
OS2_API BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
OS2_API BOOL WinShowWindow(HWND hwnd, BOOL fNewVisibility);
OS2_API BOOL WinIsWindowVisible(HWND hwnd);
OS2_API BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
// Returns the bytes copied (0 when the parameter is not set on the window).
OS2_API ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                                ULONG fs);

// ---------------------------------------------------------------- messages
OS2_API BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
OS2_API BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                        ULONG fl);
OS2_API MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
OS2_API BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL WinInSendMsg(HAB hab);
OS2_API ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
OS2_API BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---------------------------------------------------------------- menus
OS2_API HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
OS2_API BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

// ---------------------------------------------------------------- painting
OS2_API HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
OS2_API BOOL WinEndPaint(HPS hps);
OS2_API HPS WinGetPS(HWND hwnd);
OS2_API BOOL WinReleasePS(HPS hps);
OS2_API BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
OS2_API BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
OS2_API LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                         ULONG flCmd);

// ---------------------------------------------------------------- the desktop
// Works from any thread, also one without a message queue.
OS2_API ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                            ULONG flStyle);
OS2_API HENUM WinBeginEnumWindows(HWND hwnd);
OS2_API HWND WinGetNextWindow(HENUM henum);
OS2_API BOOL WinEndEnumWindows(HENUM henum);
OS2_API HWND WinQueryFocus(HWND hwndDesktop);
OS2_API BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
OS2_API HWND WinQueryActiveWindow(HWND hwndDesktop);
OS2_API BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
OS2_API BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);

// Switch list. A null buffer (or length 0) returns the number of entries.
OS2_API ULONG WinQuerySwitchList(HAB hab, PSWBLOCK pswblk, ULONG usDataLength);
OS2_API HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
OS2_API ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl);
OS2_API ULONG WinChangeSwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl);
OS2_API ULONG WinSwitchToProgram(HSWITCH hswitch);
OS2_API HSWITCH WinAddSwitchEntry(PSWCNTRL pswctl);
OS2_API ULONG WinRemoveSwitchEntry(HSWITCH hswitch);

// Input hooks. hmq NULLHANDLE is the system queue; pfnHook is a PFNINPUTHOOK
// for HK_INPUT.
OS2_API BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
OS2_API BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);

OS2_END_DECLS

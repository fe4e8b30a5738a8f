// The process's window system: anchor blocks, one message queue per thread,
// window classes, the window tree and everything hung on it. One mutex guards
// all of it. Window procedures, hooks, the backend and the switch-list API are
// always called with the mutex released; code that needs to call out collects
// what to do under the lock and does it afterwards.
//
// The state is a heap singleton that is never destroyed: threads may still be
// inside the layer while the process exits.
#pragma once

#include <os2/pm.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <os2/testing/draw_record.h>
#include <os2/testing/pm_testing.h>

#include "desktop/frame_picture.h"
#include "pm/accelerator_table.h"
#include "pm/handle_table.h"

namespace os2::pm {

using Clock = std::chrono::steady_clock;

struct ThreadState;

// A message sent to a window of another thread, or work that must run on the
// thread of a window (destroying it, for one). The receiving thread runs it
// while it waits for messages or for its own sends.
struct SendRecord {
  HWND hwnd = NULLHANDLE;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  std::function<MRESULT()> work;  // runs instead of the window procedure when set
  MRESULT result = nullptr;
  bool done = false;
  bool failed = false;  // the window or its thread went away first
  std::shared_ptr<ThreadState> sender;
};

struct Timer {
  HWND hwnd = NULLHANDLE;
  ULONG id = 0;
  Clock::duration period{};
  Clock::time_point due{};
};

struct InputHook {
  HAB hab = NULLHANDLE;
  PFNINPUTHOOK proc = nullptr;
  HMODULE module = NULLHANDLE;
  HMQ queue = NULLHANDLE;  // NULLHANDLE: the system queue
  int in_flight = 0;       // calls under way; a release waits for them
  std::shared_ptr<ThreadState> releaser;
};

struct Queue {
  HMQ handle = NULLHANDLE;
  ThreadState* owner = nullptr;  // valid while alive
  bool alive = true;
  std::deque<QMSG> posted;
  std::deque<std::shared_ptr<SendRecord>> sends;
  std::vector<Timer> timers;
  std::vector<HWND> needs_paint;                 // invalid windows, painted when visible
  std::vector<std::shared_ptr<InputHook>> hooks;  // HMQ_CURRENT hooks, oldest first
  ULONG next_timer_id = 0x8000;                   // ids of timers without a window
};

struct ThreadState {
  std::condition_variable wake;  // posts, sends, replies, paints, timers
  HAB hab = NULLHANDLE;
  std::shared_ptr<Queue> queue;
  // One entry per message being handled: true when it was sent by another
  // thread (WinInSendMsg).
  std::vector<bool> handling_foreign_send;
  // Hooks this thread is inside of, so a hook may release itself.
  std::vector<const InputHook*> running_hooks;
};

struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG window_data = 0;
};

struct MenuItem {
  USHORT style = 0;
  USHORT attribute = 0;
  USHORT id = 0;
  HWND submenu = NULLHANDLE;
  ULONG handle_item = 0;  // hItem
  std::string text;
  LONG width = 0;
  LONG height = 0;
};

struct MenuData {
  std::vector<MenuItem> items;
};

struct FrameData {
  ULONG create_flags = 0;
  HSWITCH switch_entry = NULLHANDLE;
  std::vector<Accelerator> accelerators;
  std::vector<BYTE> icon;
  // For a desktop that shows the frame: counts every change of its picture,
  // and the program's requests to activate it.
  std::uint64_t generation = 0;
  std::uint64_t activations = 0;
};

struct Window {
  HWND handle = NULLHANDLE;
  std::string class_name;
  PFNWP proc = nullptr;
  ULONG class_style = 0;
  std::shared_ptr<Queue> queue;  // null for the desktop and the object window
  HWND parent = NULLHANDLE;
  HWND owner = NULLHANDLE;
  std::vector<HWND> children;  // z-order, topmost first
  ULONG id = 0;
  ULONG style = 0;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  ULONG state = 0;  // SWP_MINIMIZE, SWP_MAXIMIZE or 0
  SWP restore{};    // position and size before minimising or maximising
  bool invalid = false;
  RECTL update{};
  std::map<ULONG, std::vector<BYTE>> pres_params;
  std::unique_ptr<FrameData> frame;
  std::unique_ptr<MenuData> menu;
  bool destroying = false;
  // What was painted into the window, kept while a desktop shows frames
  // (calls wholly painted over are dropped).
  std::vector<desktop::PaintOp> painting;
};

struct Anchor {
  ThreadState* thread = nullptr;
};

struct QueueSlot {
  std::shared_ptr<Queue> queue;
};

struct Enumeration {
  std::vector<HWND> windows;
  size_t next = 0;
};

struct PresentationSpace {
  HWND hwnd = NULLHANDLE;
  bool from_begin_paint = false;
};

// A message to send once the lock is released.
struct Notification {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};
using Notifications = std::vector<Notification>;

// Records kept for tests, bounded so that a long-running program does not
// grow them without end.
constexpr size_t kMaxPopupRecords = 256;
struct Records {
  std::deque<testing::DrawRecord> drawing;
  std::deque<testing::PopupRecord> popups;
  std::deque<testing::TrackRecord> tracks;
  // Keep the newest kMaxPopupRecords of each.
  void add_popup(const testing::PopupRecord& popup) { add(popups, popup); }
  void add_track(const testing::TrackRecord& track) { add(tracks, track); }

 private:
  template <class Record>
  static void add(std::deque<Record>& records, const Record& record) {
    records.push_back(record);
    if (records.size() > kMaxPopupRecords) records.pop_front();
  }
};

constexpr LONG kDesktopWidth = 1024;
constexpr LONG kDesktopHeight = 768;
// The desktop's size now: the desktop backend's (a real screen's), else the
// defaults above. For cascading and maximising.
struct DesktopExtent {
  LONG cx;
  LONG cy;
};
DesktopExtent desktop_extent();
constexpr char kDesktopClass[] = "#32766";
constexpr char kObjectClass[] = "#32767";

class WindowSystem {
 public:
  static WindowSystem& instance();

  std::mutex mutex;
  HandleTable<Window> windows{HandleKind::window};
  HandleTable<QueueSlot> queues{HandleKind::queue};
  HandleTable<Anchor> anchors{HandleKind::anchor};
  HandleTable<Enumeration> enumerations{HandleKind::enumeration};
  HandleTable<PresentationSpace> spaces{HandleKind::presentation_space};
  std::map<std::string, WindowClass> classes;
  Window desktop;
  Window object;
  HWND focus = NULLHANDLE;
  HWND active = NULLHANDLE;
  std::vector<std::shared_ptr<InputHook>> system_hooks;  // oldest first
  ULONG shell_positions = 0;                             // frames placed by the shell so far
  Records records;

  // Lock held for all of the following.
  Window* window(HWND hwnd);
  // Like window(), but also records PMERR_INVALID_HWND for the caller.
  Window* checked_window(HWND hwnd);
  Queue* queue(HMQ hmq);
  bool valid_anchor(HAB hab);
  // The window's frame-level ancestor below the desktop (itself for a
  // top-level window); null for the desktop, the object window and windows
  // under the object window.
  Window* top_level(Window& window);
  bool is_visible(const Window& window);
  bool is_descendant(HWND hwnd, HWND ancestor);
  // Marks the rectangle (null: the whole window) for painting.
  void invalidate(Window& window, const RECTL* rect, bool include_children);
  void invalidate(HWND hwnd, const RECTL* rect, bool include_children);
  void validate(Window& window);
  // Removes the window from the tree and from every list; the caller has
  // sent WM_DESTROY already or is discarding a dead thread's window.
  void unlink(Window& window, std::vector<HSWITCH>& switch_entries);
  // Focus and activation. The messages to send are appended.
  void set_focus(HWND new_focus, Notifications& out);
  void set_active(HWND frame, Notifications& out);
  void activate(HWND frame, Notifications& out);
  void deactivate(HWND frame, Notifications& out);
  void bring_to_top(Window& window);
  void notify(Queue& queue);
  // Whether the desktop shows the process's frames on screen.
  bool presents_frames();
  // Tells such a desktop that the frame holding the window changed.
  void frame_changed(Window& window);

 private:
  WindowSystem();
};

// The calling thread's state, created at first use and kept until the
// thread ends.
ThreadState& current_thread();
std::shared_ptr<ThreadState> current_thread_shared();

// Whether the queue belongs to the calling thread.
bool is_current(const Queue& queue);

// Sends each notification in turn (WinSendMsg).
void send_all(const Notifications& notifications);

// Calls a window procedure, keeping WinInSendMsg's answer.
MRESULT call_window_proc(PFNWP proc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool foreign);

// Runs work on the thread of the window's queue: at once on that thread,
// otherwise as a send. Returns failed = true when the window or its thread is
// gone.
MRESULT run_on_window_thread(HWND hwnd, const std::function<MRESULT()>& work, bool* failed);

// Waits, answering messages sent to the calling thread meanwhile, until pred()
// holds. The lock is the window system's.
void wait_answering(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred);

// Runs one sent message or piece of work on the calling (receiving) thread.
void process_send(const std::shared_ptr<SendRecord>& record);

// Destroys a window on its own thread: children first, then WM_DESTROY.
bool destroy_window(HWND hwnd);

// Built-in window procedures.
MRESULT frame_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT menu_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT control_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Milliseconds since the window system started (QMSG time).
ULONG message_time();

// Posts to a queue; the lock is held. FALSE with PMERR_QUEUE_FULL when full.
bool post_locked(WindowSystem& system, Queue& queue, const QMSG& message);

// Ends a queue: its windows vanish without messages, pending sends fail.
// Used when a thread ends; WinDestroyMsgQueue destroys the windows first.
void discard_queue(WindowSystem& system, Queue& queue, std::vector<HSWITCH>& switch_entries);

// Removes switch-list entries of vanished frames (lock released).
void remove_switch_entries(const std::vector<HSWITCH>& switch_entries);

// Brings the keyboard reader of the backend in line with the installed
// system hooks (lock released).
void sync_keyboard();

// Sets the position, size, state, z-order and visibility of a window;
// returns FALSE for an invalid window.
BOOL set_window_pos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);

// Frame layout: places the frame controls and the client inside the frame.
void layout_frame(WindowSystem& system, Window& frame, Notifications& out);

}  // namespace os2::pm

#include "call_log.h"

#include "action_harness.h"

#include <dlfcn.h>
#include <os2/wp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace call_log {

namespace {

struct Log {
  std::mutex mutex;
  std::vector<Call> calls;
  std::function<HWND(HWND)> focus_answer;
  HWND unqueryable = NULLHANDLE;
  std::function<void(SWENTRY&)> switch_entry_rewrite;
};

Log& log() {
  static Log* instance = new Log;
  return *instance;
}

// Calls made by the action libraries, not by the test or the layer itself.
bool from_action_library(const void* return_address) {
  Dl_info info{};
  if (::dladdr(return_address, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* base = std::strrchr(info.dli_fname, '/');
  base = (base != nullptr) ? base + 1 : info.dli_fname;
  return std::strcmp(base, "chdl_std.so") == 0 || std::strcmp(base, "chdl_od.so") == 0;
}

void record(const void* caller, const char* function, std::vector<uintptr_t> args, uintptr_t result) {
  if (!from_action_library(caller)) return;
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.calls.push_back({function, std::move(args), result, static_cast<pid_t>(::syscall(SYS_gettid))});
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Call& call) {
  out << call.function << "(";
  for (size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << "0x" << std::hex << call.args[i] << std::dec;
  return out << ")";
}

void clear() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.calls.clear();
}

void reset_answers() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.focus_answer = nullptr;
  l.unqueryable = NULLHANDLE;
  l.switch_entry_rewrite = nullptr;
}

void set_focus_answer(std::function<HWND(HWND)> answer) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.focus_answer = std::move(answer);
}

void set_unqueryable_window(HWND hwnd) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.unqueryable = hwnd;
}

void set_switch_entry_rewrite(std::function<void(SWENTRY&)> rewrite) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.switch_entry_rewrite = std::move(rewrite);
}

namespace {
std::function<HWND(HWND)> focus_answer() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return l.focus_answer;
}

bool unqueryable(HWND hwnd) {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return hwnd != NULLHANDLE && hwnd == l.unqueryable;
}

std::function<void(SWENTRY&)> switch_entry_rewrite() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return l.switch_entry_rewrite;
}

}  // namespace

std::vector<Call> calls() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return l.calls;
}

std::vector<Call> calls(const std::string& function) { return calls({function.c_str()}); }

std::vector<Call> calls(std::initializer_list<const char*> functions) {
  std::vector<Call> selected;
  for (const Call& call : calls()) {
    if (std::any_of(functions.begin(), functions.end(), [&](const char* f) { return call.function == f; })) {
      selected.push_back(call);
    }
  }
  return selected;
}

}  // namespace call_log

using call_log::real;
using call_log::record;

#define CALLER __builtin_return_address(0)
#define U(v) static_cast<uintptr_t>(v)

extern "C" {

HAB WinQueryAnchorBlock(HWND hwnd) {
  static const auto next = real<HAB (*)(HWND)>("WinQueryAnchorBlock");
  const HAB result = next(hwnd);
  record(CALLER, "WinQueryAnchorBlock", {U(hwnd)}, U(result));
  return result;
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
  static const auto next = real<HMQ (*)(HAB, LONG)>("WinCreateMsgQueue");
  const HMQ result = next(hab, cmsg);
  record(CALLER, "WinCreateMsgQueue", {U(hab), U(cmsg)}, U(result));
  return result;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  static const auto next = real<BOOL (*)(HMQ)>("WinDestroyMsgQueue");
  const BOOL result = next(hmq);
  record(CALLER, "WinDestroyMsgQueue", {U(hmq)}, U(result));
  return result;
}

HENUM WinBeginEnumWindows(HWND hwnd) {
  static const auto next = real<HENUM (*)(HWND)>("WinBeginEnumWindows");
  const HENUM result = next(hwnd);
  record(CALLER, "WinBeginEnumWindows", {U(hwnd)}, U(result));
  return result;
}

BOOL WinEndEnumWindows(HENUM henum) {
  static const auto next = real<BOOL (*)(HENUM)>("WinEndEnumWindows");
  const BOOL result = next(henum);
  record(CALLER, "WinEndEnumWindows", {U(henum)}, U(result));
  return result;
}

BOOL WinSetPointerPos(HWND hwnd, LONG x, LONG y) {
  static const auto next = real<BOOL (*)(HWND, LONG, LONG)>("WinSetPointerPos");
  const BOOL result = next(hwnd, x, y);
  record(CALLER, "WinSetPointerPos", {U(hwnd), U(x), U(y)}, U(result));
  return result;
}

ULONG WinSwitchToProgram(HSWITCH hswitch) {
  static const auto next = real<ULONG (*)(HSWITCH)>("WinSwitchToProgram");
  const ULONG result = next(hswitch);
  record(CALLER, "WinSwitchToProgram", {U(hswitch)}, U(result));
  return result;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid) {
  static const auto next = real<HSWITCH (*)(HWND, PID)>("WinQuerySwitchHandle");
  const HSWITCH result = next(hwnd, pid);
  record(CALLER, "WinQuerySwitchHandle", {U(hwnd), U(pid)}, U(result));
  return result;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  static const auto next = real<BOOL (*)(HWND, HWND, LONG, LONG, LONG, LONG, ULONG)>("WinSetWindowPos");
  const BOOL result = next(hwnd, behind, x, y, cx, cy, fl);
  record(CALLER, "WinSetWindowPos", {U(hwnd), U(behind), U(x), U(y), U(cx), U(cy), U(fl)}, U(result));
  return result;
}

// Reports the class a stand-in registration stands for; not logged.
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
  static const auto next = real<LONG (*)(HWND, LONG, PCHAR)>("WinQueryClassName");
  const LONG length = next(hwnd, cchMax, pch);
  if (length <= 0 || pch == nullptr) return length;
  const std::string reported = chdl_test::reported_class(std::string(pch, static_cast<size_t>(length)));
  if (reported.size() == static_cast<size_t>(length)) return length;
  const size_t copied = std::min(reported.size(), static_cast<size_t>(cchMax - 1));
  std::memcpy(pch, reported.data(), copied);
  pch[copied] = '\0';
  return static_cast<LONG>(copied);
}

HWND WinQueryFocus(HWND hwndDesktop) {
  static const auto next = real<HWND (*)(HWND)>("WinQueryFocus");
  const auto answer = call_log::focus_answer();
  const HWND result = answer ? answer(hwndDesktop) : next(hwndDesktop);
  record(CALLER, "WinQueryFocus", {U(hwndDesktop)}, U(result));
  return result;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  static const auto next = real<BOOL (*)(HWND, PSWP)>("WinQueryWindowPos");
  if (call_log::unqueryable(hwnd)) return FALSE;
  return next(hwnd, pswp);
}

ULONG WinQuerySwitchList(HAB hab, PSWBLOCK pswblk, ULONG usDataLength) {
  static const auto next = real<ULONG (*)(HAB, PSWBLOCK, ULONG)>("WinQuerySwitchList");
  const ULONG count = next(hab, pswblk, usDataLength);
  const auto rewrite = call_log::switch_entry_rewrite();
  if (rewrite && pswblk != nullptr && usDataLength >= sizeof(ULONG)) {
    const ULONG room = static_cast<ULONG>((usDataLength - sizeof(ULONG)) / sizeof(SWENTRY));
    for (ULONG i = 0; i < std::min(pswblk->cswentry, room); ++i) rewrite(pswblk->aswentry[i]);
  }
  return count;
}

BOOL WinOpenObject(HOBJECT object, ULONG view, BOOL flag) {
  static const auto next = real<BOOL (*)(HOBJECT, ULONG, BOOL)>("WinOpenObject");
  const BOOL result = next(object, view, flag);
  record(CALLER, "WinOpenObject", {U(object), U(view), U(flag)}, U(result));
  return result;
}

}  // extern "C"

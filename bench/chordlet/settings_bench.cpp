// Reading a configuration of 1,000 key macros: the whole ReadSettings of the
// running program (profile, modifiers, plug-ins, key macros, hook, window
// state), measured as the second half of a re-read.
#include <benchmark/benchmark.h>
#include <os2/os2.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_profile.h"
#include "errorbox.h"
#include "keymacros.h"
#include "mainwindow.h"
#include "modifiers.h"
#include "parameters.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"

namespace {

constexpr int kMacroCount = 1000;

ULONG FailOnBox(HWND, HWND, PCSZ text, PCSZ caption, ULONG, ULONG) {
  std::fprintf(stderr, "unexpected box: %s: %s\n", caption, text);
  std::abort();
}

void Prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  ::setenv("LIBPATH", CHORDLET_BENCH_LIBPATH, 1);
  ::setenv("OS2_DESKTOP", "memory", 1);
  std::string dir = chordlet_bench::EnterTempDir();
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  SetMessageBoxFunction(&FailOnBox);
  chordlet_bench::WriteMacroProfile("chdl_stamp", "Stamp", kMacroCount, "'one', 'two'");
}

// The profile part alone: the three configuration loads and the parameters.
void BM_LoadConfiguration(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    if (LoadModifiers() != 0 || LoadPlugins() != 0 || LoadKeyMacros() != 0) std::abort();
    ReadParameters();
    CloseProfile();
    state.PauseTiming();
    if (g_keyMacroList.size() != kMacroCount) std::abort();
    FreeModifiers();
    FreePlugins();
    FreeKeyMacros();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMillisecond);

// ReadSettings with a frame window, its system menu and the hook module.
void BM_ReadSettings(benchmark::State& state) {
  Prepare();
  ProgramState& program = g_program;
  program.hab = WinInitialize(0);
  program.hmq = WinCreateMsgQueue(program.hab, 0);
  WinRegisterClass(program.hab, kWindowClass, MainWindowProc, CS_SIZEREDRAW, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_TASKLIST;
  program.frame = WinCreateStdWindow(HWND_DESKTOP, WS_ANIMATE, &flags, kWindowClass, kWindowTitle, 0, NULLHANDLE, 0,
                                     &program.client);
  if (program.frame == NULLHANDLE || ReadSettings() != 0) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    RemoveSettings();
    state.ResumeTiming();
    if (ReadSettings() != 0) std::abort();
  }
  RemoveSettings();
  WinDestroyWindow(program.frame);
  WinDestroyMsgQueue(program.hmq);
  WinTerminate(program.hab);
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

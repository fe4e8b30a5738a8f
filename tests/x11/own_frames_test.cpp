// The programs' own frames on a real display with openbox: chordlet's main
// window, ptrwatch's read-out and actprobe, checked from outside the programs
// (the window manager's state through wmctrl/xprop/xwininfo, input through
// XTest, screenshots, and what the programs leave behind: chordlet's saved
// PARAMETERS, exit codes). Screenshots are kept in build/x11-screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chordlet_x11.h"
#include "own_windows.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

constexpr char kChordletTitle[] = "Chordlet";
constexpr char kPtrwatchTitle[] = "Mouse pos";
constexpr char kAboutCaption[] = "Chordlet 2.0";
constexpr char kSkipTaskbar[] = "_NET_WM_STATE_SKIP_TASKBAR";

// Where chordlet's profile puts its window, in PM's desktop coordinates
// (origin bottom left).
struct Placement {
  int x = 100, y = 500, width = 300, height = 200;
};

std::string chordlet_profile(const Placement& at = {}, int hide = 0, int minimized = 0) {
  return "[PLUGINS]\n[KEYS]\n[PARAMETERS]\nX = int " + std::to_string(at.x) + "\nY = int " + std::to_string(at.y) +
         "\nXSIZE = int " + std::to_string(at.width) + "\nYSIZE = int " + std::to_string(at.height) +
         "\nMINIMIZED = int " + std::to_string(minimized) + "\nHIDE = int " + std::to_string(hide) +
         "\nONKEYPRESS = int 0\n";
}

// X keycodes (evdev + 8) of the letters and keys the menus and accelerators use.
namespace key {
constexpr int kEscape = keycode::kEscape, kReturn = keycode::kReturn, kAlt = keycode::kAltL;
constexpr int kA = keycode::kA, kF = keycode::kF, kH = keycode::kH, kQ = 24, kX = 53, kSpace = 65;
}  // namespace key

std::string with_alt(int letter) {
  return "+" + std::to_string(key::kAlt) + " " + std::to_string(letter) + " -" + std::to_string(key::kAlt);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string describe(const std::optional<Geometry>& g) {
  if (!g) return "(no geometry)";
  return std::to_string(g->x) + "," + std::to_string(g->y) + " " + std::to_string(g->width) + "x" +
         std::to_string(g->height);
}

bool same_place(const std::optional<Geometry>& a, const std::optional<Geometry>& b) {
  return a && b && a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

class OwnFrames : public X11Test {
 protected:
  std::unique_ptr<ChordletX11> start_chordlet(const std::string& profile = chordlet_profile()) {
    auto chordlet = std::make_unique<ChordletX11>(session(), profile);
    EXPECT_TRUE(chordlet->start()) << chordlet->errors();
    return chordlet;
  }

  // The frame of a process on screen; the reason when it is not.
  static std::optional<WmWindow> frame_of(pid_t pid, const std::string& title) {
    std::optional<WmWindow> window = wait_for_window_of(pid, title);
    if (!window) {
      ADD_FAILURE() << "no X window with _NET_WM_PID=" << pid << " and _NET_WM_NAME \"" << title
                    << "\": the program's frame is not on screen";
    }
    return window;
  }

  static void activate(WindowId window) {
    run_command({"wmctrl", "-i", "-a", hex_id(window)});
    ASSERT_TRUE(wait_for([&] { return active_window() == window; })) << "could not activate " << hex_id(window);
  }

  // The one menu window that came up after the ones given; nullopt when none did.
  static std::optional<WindowId> new_popup(const std::vector<WindowId>& before) {
    std::optional<WindowId> found;
    wait_for([&] {
      for (WindowId window : popup_windows()) {
        if (std::find(before.begin(), before.end(), window) == before.end()) found = window;
      }
      return found.has_value();
    });
    return found;
  }

  static bool popup_gone(WindowId popup) {
    return wait_for([&] {
      const std::vector<WindowId> now = popup_windows();
      return std::find(now.begin(), now.end(), popup) == now.end();
    });
  }

  std::map<std::string, long> saved_parameters(const ChordletX11& chordlet) {
    std::map<std::string, long> values;
    for (const char* name : {"X", "Y", "XSIZE", "YSIZE", "MINIMIZED", "HIDE"}) {
      const CommandResult got = run_command(
          {std::string(CHORDLET_BIN_DIR) + "/prfedit", "get", chordlet.file("chordlet.ini"), "PARAMETERS", name, "int"});
      if (got.exit_code == 0) values[name] = std::stol(got.out);
    }
    return values;
  }

  // PM's rectangle of a window the screen shows at g (X: origin top left).
  std::map<std::string, long> pm_rectangle(const Geometry& g) {
    return {{"X", g.x}, {"Y", session().height() - (g.y + g.height)}, {"XSIZE", g.width}, {"YSIZE", g.height}};
  }

  static std::map<std::string, long> placement_of(const std::map<std::string, long>& parameters) {
    std::map<std::string, long> placement;
    for (const char* name : {"X", "Y", "XSIZE", "YSIZE"}) {
      if (parameters.count(name)) placement[name] = parameters.at(name);
    }
    return placement;
  }

  static void keep(const Image& image, const std::string& name) {
    const std::string path = keep_screenshot(image, name);
    std::cout << "[ screenshot ] " << path << " (" << image.width << "x" << image.height << ")\n";
  }
};

// ---------------------------------------------------------------- looks

TEST_F(OwnFrames, EachFrameIsAManagedWindowNamedForItsProgram) {
  auto chordlet = start_chordlet();
  LayerProgram ptrwatch(session(), "ptrwatch");
  struct Case {
    std::string program;
    pid_t pid;
    std::string title;
  };
  const std::vector<Case> cases = {{"chordlet", chordlet->pid(), kChordletTitle},
                                   {"ptrwatch", ptrwatch.pid(), kPtrwatchTitle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::optional<WmWindow> window = frame_of(c.pid, c.title);
    if (!window) break;  // the others would wait as long for the same reason
    EXPECT_EQ(map_state(window->id), "IsViewable");
    EXPECT_EQ(xprop_text(window->id, "_NET_WM_NAME"), c.title);
    EXPECT_EQ(xprop_numbers(window->id, "_NET_WM_PID"), std::vector<long>{c.pid});
    EXPECT_NE(lower(window->wm_class).find(c.program), std::string::npos) << "WM_CLASS " << window->wm_class;
    const std::optional<IconImage> icon = first_icon(window->id);
    ASSERT_TRUE(icon) << "no _NET_WM_ICON";
    EXPECT_TRUE((icon->width == 40 && icon->height == 40) || (icon->width == 32 && icon->height == 32))
        << icon->width << "x" << icon->height;
    EXPECT_TRUE(icon->complete);
    EXPECT_TRUE(icon->any_opaque) << "the icon is fully transparent";
  }
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

TEST_F(OwnFrames, ActprobeKeepsItsFrameHiddenAndShowsItsBox) {
  // Without arguments actprobe says how to call it in a box and ends once the
  // box is answered, with exit status 2; its frame is never shown.
  LayerProgram actprobe(session(), "actprobe");
  const std::optional<WmWindow> box = frame_of(actprobe.pid(), "Error");
  ASSERT_TRUE(box) << actprobe.errors();
  ASSERT_TRUE(wait_for([&] { return map_state(box->id) == "IsViewable"; }));
  keep(screenshot(box->id), "actprobe-box.png");
  for (const WmWindow& window : windows_of(actprobe.pid())) {
    EXPECT_EQ(window.id, box->id) << "also on screen: \"" << window.title << "\"";
  }
  activate(box->id);
  XTestInjector keys(display());
  keys.tap(key::kReturn);
  EXPECT_EQ(actprobe.wait_for_exit(kDeadline), 2) << actprobe.errors();  // a wrong command line
}

TEST_F(OwnFrames, ActprobeEndsOnItsOwnWhileItsWorkersBoxIsUp) {
  // The worker thread (no message queue) says in a box that the module is
  // missing; the main thread's timer still ends the program after its ten
  // ticks, the box unanswered.
  LayerProgram actprobe(session(), "actprobe", {"no_such_module", "Foo"});
  const std::optional<WmWindow> box = frame_of(actprobe.pid(), "Error loading module");
  ASSERT_TRUE(box) << actprobe.errors();
  EXPECT_EQ(actprobe.wait_for_exit(kDeadline), 5) << actprobe.errors();  // the library could not be loaded
}

TEST_F(OwnFrames, TaskbarListingFollowsTheSwitchListEntry) {
  struct Case {
    int hide;
    bool skip_taskbar;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE("HIDE = " + std::to_string(c.hide));
    auto chordlet = start_chordlet(chordlet_profile({}, c.hide));
    const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
    if (!window) break;  // the other case would wait as long for the same reason
    EXPECT_EQ(has_net_state(window->id, kSkipTaskbar), c.skip_taskbar)
        << xprop(window->id, "_NET_WM_STATE").value_or("no _NET_WM_STATE");
    EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
  }
}

// ---------------------------------------------------------------- the window manager's moves

TEST_F(OwnFrames, PlacementByTheWindowManagerIsSavedAndRestored) {
  auto chordlet = start_chordlet();
  std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  // Created where its PARAMETERS say, converted once from PM's bottom-left origin.
  const std::optional<Geometry> created = geometry(window->id);
  ASSERT_TRUE(created);
  EXPECT_EQ(pm_rectangle(*created), placement_of(saved_parameters(*chordlet))) << describe(created);

  run_command({"wmctrl", "-i", "-r", hex_id(window->id), "-e", "0,420,260,360,240"});
  std::optional<Geometry> moved;
  ASSERT_TRUE(wait_for([&] {
    moved = geometry(window->id);
    return moved && moved->width == 360 && moved->height == 240 && !same_place(moved, created);
  })) << describe(moved);
  run_command({"wmctrl", "-i", "-c", hex_id(window->id)});
  ASSERT_EQ(chordlet->wait_for_exit(kDeadline), 0) << chordlet->errors();
  const std::map<std::string, long> saved = saved_parameters(*chordlet);
  EXPECT_EQ(placement_of(saved), pm_rectangle(*moved)) << describe(moved);
  EXPECT_EQ(saved.at("MINIMIZED"), 0);

  // Started again, the window comes up where it was left.
  ASSERT_TRUE(chordlet->start()) << chordlet->errors();
  window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window);
  std::optional<Geometry> again;
  EXPECT_TRUE(wait_for([&] { return same_place(again = geometry(window->id), moved); }))
      << describe(again) << " instead of " << describe(moved);
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

TEST_F(OwnFrames, MinimisedByTheWindowManagerIsSavedAndRestored) {
  const Placement at;
  auto chordlet = start_chordlet(chordlet_profile(at));
  std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  iconify(window->id);
  ASSERT_TRUE(wait_for([&] { return icccm_state(window->id) == "Iconic"; }));
  run_command({"wmctrl", "-i", "-c", hex_id(window->id)});
  ASSERT_EQ(chordlet->wait_for_exit(kDeadline), 0) << chordlet->errors();
  const std::map<std::string, long> saved = saved_parameters(*chordlet);
  EXPECT_EQ(saved.at("MINIMIZED"), 1);
  // The normal placement is kept for the restore.
  EXPECT_EQ(placement_of(saved), (std::map<std::string, long>{
                                     {"X", at.x}, {"Y", at.y}, {"XSIZE", at.width}, {"YSIZE", at.height}}));

  // Started again, it comes up minimised, still listed by the window manager.
  ASSERT_TRUE(chordlet->start()) << chordlet->errors();
  window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window);
  EXPECT_TRUE(wait_for([&] { return icccm_state(window->id) == "Iconic"; })) << icccm_state(window->id);
  EXPECT_TRUE(has_net_state(window->id, "_NET_WM_STATE_HIDDEN"));
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

// Maximised in one direction only, a frame is not maximised: it is a normal
// frame of a new size (its system menu still offers Maximize, which maximises
// it both ways), and that size is what is saved.
TEST_F(OwnFrames, MaximisedInOneDirectionIsSavedAsItIs) {
  constexpr char kHorizontal[] = "_NET_WM_STATE_MAXIMIZED_HORZ", kVertical[] = "_NET_WM_STATE_MAXIMIZED_VERT";
  struct Case {
    const char* state;
    bool wider;  // else taller
    const char* other;  // the other direction, for wmctrl
  };
  for (const Case& c : {Case{"maximized_horz", true, "maximized_vert"}, Case{"maximized_vert", false, "maximized_horz"}}) {
    SCOPED_TRACE(c.state);
    auto chordlet = start_chordlet();
    const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
    if (!window) break;  // the other case would wait as long for the same reason
    std::optional<Geometry> created = geometry(window->id);
    ASSERT_TRUE(created);
    run_command({"wmctrl", "-i", "-r", hex_id(window->id), "-b", std::string("add,") + c.state});
    // The window manager may resize before it moves: only a frame that lies
    // on the screen again has its new place.
    const auto on_screen = [&](const std::optional<Geometry>& g) {
      return g && g->x >= 0 && g->y >= 0 && g->x + g->width <= session().width() &&
             g->y + g->height <= session().height();
    };
    std::optional<Geometry> stretched;
    ASSERT_TRUE(wait_for([&] {
      stretched = geometry(window->id);
      return on_screen(stretched) &&
             (c.wider ? stretched->width > created->width && stretched->height == created->height
                      : stretched->height > created->height && stretched->width == created->width);
    })) << describe(stretched);
    ASSERT_TRUE(has_net_state(window->id, c.wider ? kHorizontal : kVertical));

    activate(window->id);
    const std::vector<WindowId> before = popup_windows();
    chordlet->injector().run(with_alt(key::kSpace));
    const std::optional<WindowId> menu = new_popup(before);
    ASSERT_TRUE(menu) << "no system menu came up";
    // A menu is drawn once it holds the keyboard; until then a key would go to the frame.
    ASSERT_TRUE(wait_for([&] {
      const Image shown = screenshot(*menu);
      return !shown.pixels.empty() && contrasting_pixels(shown, most_common_colour(shown), 60) >= 15;
    })) << "the system menu was never drawn";
    chordlet->injector().run(std::to_string(key::kX));  // Ma~ximize
    EXPECT_TRUE(wait_for([&] { return has_net_state(window->id, kHorizontal) && has_net_state(window->id, kVertical); }))
        << xprop(window->id, "_NET_WM_STATE").value_or("no _NET_WM_STATE");
    // Back to one direction.
    run_command({"wmctrl", "-i", "-r", hex_id(window->id), "-b", std::string("remove,") + c.other});
    std::optional<Geometry> again;
    EXPECT_TRUE(wait_for([&] {
      again = geometry(window->id);
      return !has_net_state(window->id, c.wider ? kVertical : kHorizontal) && same_place(again, stretched);
    })) << describe(again) << " instead of " << describe(stretched);

    run_command({"wmctrl", "-i", "-c", hex_id(window->id)});
    ASSERT_EQ(chordlet->wait_for_exit(kDeadline), 0) << chordlet->errors();
    const std::map<std::string, long> saved = saved_parameters(*chordlet);
    EXPECT_EQ(placement_of(saved), pm_rectangle(*stretched)) << describe(stretched);
    EXPECT_EQ(saved.at("MINIMIZED"), 0);
  }
}

// ---------------------------------------------------------------- painting

TEST_F(OwnFrames, PtrwatchDrawsItsReadOutAndRedrawsItAsThePointerMoves) {
  XTestInjector pointer(display());
  pointer.move(10, 10);
  pointer.sync();
  LayerProgram ptrwatch(session(), "ptrwatch");
  const std::optional<WmWindow> window = frame_of(ptrwatch.pid(), kPtrwatchTitle);
  ASSERT_TRUE(window) << ptrwatch.errors();

  // The read-out: dark text on the light dialog background, inside the
  // frame's border.
  constexpr int kInset = 5;
  auto read_out = [&] {
    const Image shot = screenshot(window->id);
    return crop(shot, kInset, kInset, shot.width - 2 * kInset, shot.height - 2 * kInset);
  };
  Image before;
  uint32_t background = 0;
  EXPECT_TRUE(wait_for([&] {
    before = read_out();
    if (before.pixels.empty()) return false;
    background = most_common_colour(before);
    return luminance(background) > 128 && contrasting_pixels(before, background, 80) >= 20;
  })) << "background " << std::hex << background << std::dec << ", text pixels "
      << contrasting_pixels(before, background, 80);
  keep(screenshot(window->id), "ptrwatch.png");

  pointer.move(1000, 900);
  pointer.sync();
  EXPECT_TRUE(wait_for([&] {
    const Image after = read_out();
    return !after.pixels.empty() && after.pixels != before.pixels;
  })) << "the read-out did not change after the pointer moved";
  EXPECT_TRUE(ptrwatch.running()) << ptrwatch.errors();
}

TEST_F(OwnFrames, ChordletsClientIsFilledWithOneColour) {
  auto chordlet = start_chordlet();
  const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  // The middle of the frame lies in the client, below the menu bar.
  Image middle;
  EXPECT_TRUE(wait_for([&] {
    const Image shot = screenshot(window->id);
    middle = crop(shot, shot.width / 2 - 10, shot.height / 2, 20, 20);
    if (middle.pixels.empty()) return false;
    const uint32_t colour = middle.pixels.front();
    return colour != 0x000000 && colour != 0xFFFFFF &&
           std::all_of(middle.pixels.begin(), middle.pixels.end(), [&](uint32_t p) { return p == colour; });
  })) << "middle pixel " << std::hex << (middle.pixels.empty() ? 0 : middle.pixels.front());
  keep(screenshot(window->id), "chordlet.png");
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

// ---------------------------------------------------------------- keys in the focused frame

TEST_F(OwnFrames, ChordletsAcceleratorsWorkInItsFocusedWindow) {
  auto chordlet = start_chordlet();
  const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  activate(window->id);

  // Alt+H: "Hide in task list" on and off again; Alt+X: Exit, at once.
  chordlet->injector().run(with_alt(key::kH));
  EXPECT_TRUE(wait_for([&] { return has_net_state(window->id, kSkipTaskbar); }));
  chordlet->injector().run(with_alt(key::kH));
  EXPECT_TRUE(wait_for([&] { return !has_net_state(window->id, kSkipTaskbar); }));
  chordlet->injector().run(with_alt(key::kX));
  EXPECT_EQ(chordlet->wait_for_exit(kDeadline), 0) << chordlet->errors();
  EXPECT_EQ(saved_parameters(*chordlet).at("HIDE"), 0);
}

// ---------------------------------------------------------------- menus and boxes

TEST_F(OwnFrames, AltSpaceOpensTheSystemMenuWithItsTitleItem) {
  auto chordlet = start_chordlet();
  const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  activate(window->id);

  const std::vector<WindowId> before = popup_windows();
  chordlet->injector().run(with_alt(key::kSpace));
  const std::optional<WindowId> menu = new_popup(before);
  ASSERT_TRUE(menu) << "no menu window came up";
  const std::optional<Geometry> frame = geometry(window->id), at = geometry(*menu);
  ASSERT_TRUE(frame && at);

  // The title item comes first: a box filled with one colour other than the
  // menu's, with the program's name drawn in a contrasting colour.
  Image shown;
  int text_pixels = 0;
  uint32_t menu_colour = 0, fill = 0;
  EXPECT_TRUE(wait_for([&] {
    shown = screenshot(*menu);
    if (shown.pixels.empty()) return false;
    menu_colour = most_common_colour(shown);
    const Image band = crop(shown, 0, 0, shown.width, std::min(shown.height, 30));
    std::map<uint32_t, int> counts;
    for (uint32_t p : band.pixels) counts[p] += p != menu_colour;
    const auto largest = std::max_element(counts.begin(), counts.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    if (largest == counts.end() || largest->second * 5 < static_cast<int>(band.pixels.size())) return false;
    fill = largest->first;
    int left = band.width, top = band.height, right = -1, bottom = -1;
    for (int y = 0; y < band.height; ++y) {
      for (int x = 0; x < band.width; ++x) {
        if (band.at(x, y) != fill) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    text_pixels = contrasting_pixels(crop(band, left + 3, top + 3, right - left - 5, bottom - top - 5), fill, 60);
    return text_pixels >= 15;
  })) << "menu colour " << std::hex << menu_colour << ", title fill " << fill << std::dec << ", text pixels "
      << text_pixels;
  keep(shown, "chordlet-system-menu-alone.png");
  const std::vector<long> extents = xprop_numbers(window->id, "_NET_FRAME_EXTENTS");  // left right top bottom
  const int left = std::min(frame->x, at->x) - (extents.size() == 4 ? static_cast<int>(extents[0]) : 0);
  const int top = std::min(frame->y, at->y) - (extents.size() == 4 ? static_cast<int>(extents[2]) : 0);
  const int right = std::max(frame->x + frame->width + (extents.size() == 4 ? static_cast<int>(extents[1]) : 0),
                             at->x + at->width);
  const int bottom = std::max(frame->y + frame->height + (extents.size() == 4 ? static_cast<int>(extents[3]) : 0),
                              at->y + at->height);
  keep(crop(screenshot(0), left, top, right - left, bottom - top), "chordlet-system-menu.png");

  // Escape closes it and leaves chordlet as it was.
  chordlet->injector().run(std::to_string(key::kEscape));
  EXPECT_TRUE(popup_gone(*menu));
  EXPECT_EQ(map_state(window->id), "IsViewable");
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

TEST_F(OwnFrames, MenuBarMnemonicsChooseHideInTaskList) {
  auto chordlet = start_chordlet();
  const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  activate(window->id);
  ASSERT_FALSE(has_net_state(window->id, kSkipTaskbar));

  // Alt+F opens "~File"; H chooses "~Hide in task list", which closes the menu.
  const std::vector<WindowId> before = popup_windows();
  chordlet->injector().run(with_alt(key::kF));
  const std::optional<WindowId> menu = new_popup(before);
  ASSERT_TRUE(menu) << "no menu window came up";
  keep(screenshot(*menu), "chordlet-file-menu.png");
  chordlet->injector().run(std::to_string(key::kH));
  EXPECT_TRUE(wait_for([&] { return has_net_state(window->id, kSkipTaskbar); }));
  EXPECT_TRUE(popup_gone(*menu));
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
  EXPECT_EQ(saved_parameters(*chordlet).at("HIDE"), 1);
}

TEST_F(OwnFrames, PtrwatchsPopupMenuOpensOnARightClickAndQuits) {
  LayerProgram ptrwatch(session(), "ptrwatch");
  const std::optional<WmWindow> window = frame_of(ptrwatch.pid(), kPtrwatchTitle);
  ASSERT_TRUE(window) << ptrwatch.errors();
  const std::optional<Geometry> at = geometry(window->id);
  ASSERT_TRUE(at);

  XTestInjector input(display());
  input.move(at->x + at->width / 2, at->y + at->height / 2);
  const std::vector<WindowId> before = popup_windows();
  input.run("button:3");
  const std::optional<WindowId> menu = new_popup(before);
  ASSERT_TRUE(menu) << "no menu window came up";
  keep(screenshot(*menu), "ptrwatch-popup.png");
  // "~Quit" by its mnemonic: the choice reaches ptrwatch as its command.
  input.run(std::to_string(key::kQ));
  EXPECT_EQ(ptrwatch.wait_for_exit(kDeadline), 0) << ptrwatch.errors();
}

TEST_F(OwnFrames, ChordletsAboutBoxIsShownAndAnswered) {
  auto chordlet = start_chordlet();
  const std::optional<WmWindow> window = frame_of(chordlet->pid(), kChordletTitle);
  ASSERT_TRUE(window) << chordlet->errors();
  activate(window->id);

  chordlet->injector().run(with_alt(key::kA));  // Help, About
  const std::optional<WmWindow> box = frame_of(chordlet->pid(), kAboutCaption);
  ASSERT_TRUE(box);
  Image shown;
  uint32_t background = 0;
  EXPECT_TRUE(wait_for([&] {
    shown = screenshot(box->id);
    if (shown.pixels.empty()) return false;
    background = most_common_colour(shown);
    return contrasting_pixels(shown, background, 80) >= 20;
  })) << "no text on the box";
  keep(shown, "chordlet-about-box.png");
  EXPECT_TRUE(wait_for([&] { return active_window() == box->id; }));
  chordlet->injector().run(std::to_string(key::kReturn));
  EXPECT_TRUE(wait_for([&] {
    const std::vector<WmWindow> now = windows_of(chordlet->pid());
    return std::none_of(now.begin(), now.end(), [](const WmWindow& w) { return w.title == kAboutCaption; });
  }));
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

}  // namespace
}  // namespace x11_test

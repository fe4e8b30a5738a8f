// x11-inject: sends an exact input script through XTest to $DISPLAY and
// returns once the server has handled all of it.
//   x11-inject +133 40 -133          logo key down, d down and up, logo up
//   x11-inject hold:38:1500          a held long enough to repeat
// See xtest_injector.h for the steps.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "xtest_injector.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: x11-inject STEP...\n"
                 "  +N / -N / N      press / release / tap X keycode N\n"
                 "  hold:N:MS        hold keycode N for MS milliseconds\n"
                 "  sleep:MS  button:B  +button:B  -button:B  move:X,Y\n");
    return 2;
  }
  try {
    const std::vector<std::string> words(argv + 1, argv + argc);
    const auto steps = x11_test::parse_script(words);
    x11_test::XTestInjector injector;
    injector.run(steps);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "x11-inject: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "x11-inject: %s\n", error.what());
    return 1;
  }
  return 0;
}

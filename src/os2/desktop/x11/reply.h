// Replies, errors and events from xcb are malloc'ed and owned by the caller:
// Reply<T> frees them whichever way a function returns.
#pragma once

#include <cstdlib>
#include <memory>

namespace os2::desktop::x11 {

struct FreeWithFree {
  void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using Reply = std::unique_ptr<T, FreeWithFree>;

}  // namespace os2::desktop::x11

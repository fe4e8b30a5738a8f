#include "stringlist.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stringlist_alloc.h"

namespace {

constexpr char kSplitErrorCaption[] = "Error parsing string to parameters stru";
constexpr char kSplitErrorBody[] = "Can't allocate memory for result";

std::atomic<ERRORBOX_FN> g_error_box{nullptr};
std::atomic<void* (*)(std::size_t)> g_allocate{&std::malloc};
std::atomic<void* (*)(void*, std::size_t)> g_reallocate{&std::realloc};

void report_split_failure() {
  char body[sizeof kSplitErrorBody];
  std::memcpy(body, kSplitErrorBody, sizeof body);
  if (ERRORBOX_FN error_box = g_error_box.load()) {
    error_box(kSplitErrorCaption, body);
  } else {
    std::fprintf(stderr, "%s: %s\n", kSplitErrorCaption, body);
  }
}

// Grows the array by one slot. False when memory runs out (the list is
// unchanged then).
bool grow_by_one(StringList* list) {
  size_t slots = static_cast<size_t>(list->count) + 1;
  void* grown = g_reallocate.load()(list->items, slots * sizeof(char*));
  if (grown == nullptr) return false;
  list->items = static_cast<char**>(grown);
  return true;
}

bool append_piece(StringList* list, const char* piece, size_t length) {
  if (!grow_by_one(list)) return false;
  auto* copy = static_cast<char*>(g_allocate.load()(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, piece, length);
  copy[length] = '\0';
  list->items[list->count++] = copy;
  return true;
}

LONG fail_split(StringList* list) {
  report_split_failure();
  FreeStringList(list);
  return -1;
}

}  // namespace

namespace chdl_other {

StringListAllocator SetStringListAllocator(StringListAllocator allocator) {
  StringListAllocator previous{g_allocate.exchange(allocator.allocate), g_reallocate.exchange(allocator.reallocate)};
  return previous;
}

}  // namespace chdl_other

void SetStringListErrorBox(ERRORBOX_FN errorBox) { g_error_box.store(errorBox); }

LONG InitStringList(StringList* list) {
  list->count = 0;
  list->items = nullptr;
  return 0;
}

LONG FreeStringList(StringList* list) {
  if (list->items != nullptr) {
    for (LONG index = list->count - 1; index >= 0; --index) {
      if (list->items[index] != nullptr) std::free(list->items[index]);
    }
    std::free(list->items);
  }
  return InitStringList(list);
}

LONG SortStringList(StringList* list) {
  if (list->items == nullptr || list->count <= 1) return 0;
  std::sort(list->items, list->items + list->count,
            [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  return 0;
}

LONG SplitString(StringList* list, PCSZ text, LONG length, CHAR separator, LONG stopAtEmpty) {
  FreeStringList(list);
  if (text != nullptr && length > 0) {
    LONG start = 0;
    for (LONG position = 0; position <= length; ++position) {
      if (position < length && text[position] != separator) continue;
      size_t piece = static_cast<size_t>(position - start);
      if (piece == 0 && stopAtEmpty != 0) break;
      if (!append_piece(list, text + start, piece)) return fail_split(list);
      start = position + 1;
    }
  }
  if (!grow_by_one(list)) return fail_split(list);
  list->items[list->count] = nullptr;
  return 0;
}

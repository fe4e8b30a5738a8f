// Lets tests make the allocations of SplitString fail. The functions must
// return blocks that free() releases.
#pragma once

#include <cstddef>

namespace chdl_other {

struct StringListAllocator {
  void* (*allocate)(std::size_t size);
  void* (*reallocate)(void* block, std::size_t size);
};

// Installs an allocator; the default is malloc and realloc. Returns the one
// installed before.
StringListAllocator SetStringListAllocator(StringListAllocator allocator);

}  // namespace chdl_other

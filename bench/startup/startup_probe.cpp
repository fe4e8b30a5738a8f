// A program linked as every program of the layer is, that ends as soon as
// main runs: what it costs to start is what the dynamic loader spends before
// main. It prints how many shared objects are mapped by then.
#include <link.h>
#include <os2/os2.h>

#include <cstdio>

namespace {

int count_object(dl_phdr_info* /*info*/, size_t /*size*/, void* count) {
  ++*static_cast<int*>(count);
  return 0;
}

}  // namespace

int main() {
  // Keeps the layer among the program's needed libraries.
  volatile auto initialize = &WinInitialize;
  (void)initialize;
  int objects = 0;
  dl_iterate_phdr(count_object, &objects);
  std::printf("%d\n", objects);
  return 0;
}

// chdl_note: one action, AppendLine(file, words...), that appends the words,
// separated by blanks, as one line to the file. In chordlet.ini:
//   PLUGINS  Note = "chdl_note, AppendLine"      (or "chdl_note, 1")
//   KEYS     LWin&n = "Note('/tmp/notes.txt', 'pressed LWin+N')"
#include <chdl/chdl.h>

#include <cstdio>

CHDL_ENTRY(AppendLine) {
  if (argc < 1) return 1;
  std::FILE* file = std::fopen(argv[0], "a");
  if (file == nullptr) return 1;
  for (LONG i = 1; i < argc; ++i) std::fprintf(file, "%s%s", i > 1 ? " " : "", argv[i]);
  std::fputc('\n', file);
  return std::fclose(file) == 0 ? 0 : 1;
}

// Ordinals are part of the library's interface: profiles may bind by number.
CHDL_EXPORT_TABLE(CHDL_EXPORT(1, AppendLine));

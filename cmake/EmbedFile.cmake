# Script mode: turns resource files into a C++ source holding their bytes and
# the module's resource table.
#   cmake -DOUTPUT=<file.cpp> -DCOUNT=<n> -DTYPE_0=<type> -DID_0=<id> -DFILE_0=<file> ... -P EmbedFile.cmake
# Every file is embedded byte for byte (binary data, CR LF line ends and empty
# files alike); a NUL byte follows the data but is not counted in its size.
set(body "// Generated from resource files; do not edit.\n#include <os2/module.h>\n\nnamespace {\n")
set(table "")
set(index 0)
while(index LESS COUNT)
  set(type "${TYPE_${index}}")
  set(id "${ID_${index}}")
  set(file "${FILE_${index}}")
  if(NOT type MATCHES "^[0-9]+$" OR NOT id MATCHES "^[0-9]+$")
    message(FATAL_ERROR "Resource type and id must be decimal numbers: '${type}' '${id}' (${file})")
  endif()
  file(READ "${file}" hex HEX)
  file(SIZE "${file}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char res_${type}_${id}[] = {${bytes} 0};\n")
  string(APPEND table "  {${type}u, ${id}u, res_${type}_${id}, ${size}u},\n")
  math(EXPR index "${index} + 1")
endwhile()
string(APPEND body "const OS2_RESOURCE_ENTRY resource_table[] = {\n${table}  {0u, 0u, nullptr, 0u}\n};\n}  // namespace\n\n")
string(APPEND body "extern \"C\" OS2_MODULE_API const OS2_RESOURCE_ENTRY* os2QueryResourceTable(void) { return resource_table; }\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

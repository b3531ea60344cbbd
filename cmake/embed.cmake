# Turns one file into a C++ source that defines
#   extern const std::string_view <SYMBOL>;
# holding the file's bytes. Run as: cmake -DIN=.. -DOUT=.. -DSYMBOL=ns::name -P embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${SYMBOL}")
set(ns "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n#include <string_view>\n"
  "namespace ${ns} {\nnamespace {\nconstexpr char kData[] = {${body} '\\0'};\n}\n"
  "extern const std::string_view ${name};\n"
  "const std::string_view ${name}(kData, ${size});\n}\n")
file(RENAME "${OUT}.tmp" "${OUT}")

# Turns one file into a C++ source holding its bytes (run with cmake -P).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x[0-9a-f][0-9a-f],){32}" "\\0\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}
#include <string_view>
namespace ${NAMESPACE} {
namespace {
const unsigned char bytes[] = {${bytes} 0};
}
std::string_view ${SYMBOL}() { return {reinterpret_cast<const char*>(bytes), ${size}}; }
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

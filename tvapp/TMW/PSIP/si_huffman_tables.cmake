# Build step: turns the two ATSC text decode tables (raw bytes, see the data
# folder's README) into constant arrays. Run with -DTITLE=, -DDESCRIPTION=,
# -DOUT=. A table of the wrong size or checksum stops the build.
function(table_array var file size sha)
  file(SIZE ${file} n)
  if(NOT n EQUAL ${size})
    message(FATAL_ERROR "${file}: ${n} bytes, expected ${size}")
  endif()
  file(SHA256 ${file} h)
  if(NOT h STREQUAL ${sha})
    message(FATAL_ERROR "${file}: sha256 ${h}, expected ${sha}")
  endif()
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

table_array(title ${TITLE} 1940 9f7e22007069ac341a7d470e670149ba77be3376b2ba20d91074ed75f5fd56f4)
table_array(description ${DESCRIPTION} 1782 941213accd866ca1e9441c4379077a69632b7f1461c4bae18f22e835f25f2488)

file(WRITE ${OUT}.tmp "// Generated at build time from the ATSC text decode tables; do not edit.
#include \"tvapp/TMW/PSIP/si_huffman.h\"

namespace {
constexpr uint8_t kTitle[1940] = {
  ${title}
};
constexpr uint8_t kDescription[1782] = {
  ${description}
};
}  // namespace

const SiHuffmanTable si_title_table = {kTitle, sizeof kTitle};
const SiHuffmanTable si_description_table = {kDescription, sizeof kDescription};
")
file(RENAME ${OUT}.tmp ${OUT})

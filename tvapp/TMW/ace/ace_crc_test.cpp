// The middleware's CRC-16 and CRC-32 against their check values and
// against Debian's crcmod.
#include "tvapp/TMW/ace/ace_crc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/BCM/nvm/bcm_testing.h"

namespace {

using bcmtest::Bytes;

const char kDigits[] = "123456789";

TEST(AceCrc, CheckValuesAndTheResidue) {
  EXPECT_EQ(Ace_Crc16(kDigits, 9), 0x906E);
  // With no bytes the starting register 0xFFFF is just complemented, which gives 0.
  EXPECT_EQ(Ace_Crc16(kDigits, 0), 0x0000);
  EXPECT_EQ(Ace_CheckCrc16(kDigits, 9, 0x906E), 0);
  // The same CRC with its two bytes swapped must fail, which pins the byte order.
  EXPECT_EQ(Ace_CheckCrc16(kDigits, 9, 0x6E90), 65);
  EXPECT_EQ(Ace_CheckCrc16(kDigits, 9, 0xABCD906E), 0);  // the low 16 bits count
  // The CRC 0x906E follows the digits low byte first, as 0x6E, 0x90.
  const uint8_t record[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x6E, 0x90};
  EXPECT_EQ(bcm_fcs16_Update(0xFFFF, record, 11), 0xF0B8);
  EXPECT_EQ(Ace_Crc32(kDigits, 9), 0xD202D277u);
  EXPECT_EQ(Ace_Crc32(kDigits, 0), 0xFFFFFFFFu);
}

TEST(AceCrc, AgreesWithCrcmodOnBuffersOfManyLengths) {
  std::string args;
  std::string ours;
  for (size_t n : {1u, 2u, 3u, 17u, 256u, 648u, 4099u}) {
    // The length also serves as the pattern's second argument.
    const Bytes b = bcmtest::pattern(n, static_cast<uint32_t>(n));
    std::string hex;
    // Room for the longest piece, eight hex digits, a space and the terminator.
    char t[16];
    for (uint8_t v : b) {
      std::snprintf(t, sizeof t, "%02x", v);
      hex += t;
    }
    args += " " + hex;
    // Builds one "crc16:crc32" pair per buffer in the same format that the Python script prints,
    // so the two results can be compared as whole strings.
    std::snprintf(t, sizeof t, "%04x:", Ace_Crc16(b.data(), static_cast<uint32_t>(n)));
    ours += t;
    std::snprintf(t, sizeof t, "%08x ", Ace_Crc32(b.data(), static_cast<uint32_t>(n)));
    ours += t;
  }
  // Drops the space after the last pair, which Python's join does not produce.
  ours.pop_back();
  // CRC-32 from register 0: crcmod's initial value is the register XOR the
  // final XOR, so 0xFFFFFFFF here.
  std::string theirs = bcmtest::python(
      "import sys, crcmod, crcmod.predefined as p\n"
      "f = p.mkPredefinedCrcFun(\"x-25\")\n"
      "g = crcmod.mkCrcFun(0x104C11DB7, initCrc=0xFFFFFFFF, rev=True, xorOut=0xFFFFFFFF)\n"
      "print(\" \".join(\"%04x:%08x\" % (f(bytes.fromhex(a)), g(bytes.fromhex(a))) for a in sys.argv[1:]))\n",
      args);
  EXPECT_EQ(ours, theirs);
}

}  // namespace

// The caption decoder's instances and input paths on the host machine.
#include <gtest/gtest.h>

#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"

namespace {

using adcctest::Captions;

class Decoder : public Captions {};

TEST_F(Decoder, OpensItsHardwareContext) {
  const uint32_t h = open(0, 0);
  AdccInstance* inst = instance(h);
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(inst->decode, nullptr);
  EXPECT_NE(inst->stream, nullptr);
  EXPECT_EQ(start(h, 0), 0);
}

}  // namespace

// The look tables: the first entry of mask 0 or sharing a bit with the
// style mask, again in the chosen look's own table; none without a match.
#include "tvapp/gui/widgets/base/skin_look.h"

#include <gtest/gtest.h>

namespace {

// Checks look selection and block allocation against small hand-made tables. The tests share the
// process-wide style mask, which stays 0 except while a guard object is in scope, so checks that
// rely on 0 come before the guard.
const SkinBin::LookClass kPlain = {"plain", sizeof(SkinBin::Look)};
const SkinBin::LookClass kWide = {"wide", sizeof(SkinBin::Look)};
const SkinBin::LookEntry kNarrowTable[] = {{0, &kPlain}, {0, nullptr}};
const SkinBin::LookClass kNested = {"nested", sizeof(SkinBin::Look), kNarrowTable};

// Its destructor puts the mask back to 0, so a changed mask cannot leak into the next test.
struct StyleMask {
  explicit StyleMask(uint32_t mask) { SkinBin::StyleMask = mask; }
  ~StyleMask() { SkinBin::StyleMask = 0; }
};

TEST(SkinLooks, TheFirstMatchingEntryWins) {
  const SkinBin::LookEntry table[] = {{4, &kWide}, {0, &kPlain}, {0, nullptr}};
  EXPECT_EQ(SkinBin::choose_look(table), &kPlain) << "the style mask is 0";
  // 6 is 4 + 2 and shares the bit 4 with the first entry, so kWide now wins before the mask-0
  // entry is reached.
  StyleMask wide(6);
  EXPECT_EQ(SkinBin::choose_look(table), &kWide) << "a shared bit";
}

TEST(SkinLooks, NoMatchMeansNoLookAndANestedTableChoosesAgain) {
  const SkinBin::LookEntry none[] = {{8, &kWide}, {0, nullptr}};
  EXPECT_EQ(SkinBin::choose_look(none), nullptr);
  const SkinBin::LookEntry nested[] = {{0, &kNested}, {0, nullptr}};
  EXPECT_EQ(SkinBin::choose_look(nested), &kPlain) << "the last class chosen";
}

TEST(SkinLooks, ALookBlockIsZeroedAndKnowsItsClass) {
  struct Wide : SkinBin::Look {
    uint32_t words[8];
  };
  const SkinBin::LookClass cls = {"wide", sizeof(Wide)};
  auto* block = static_cast<Wide*>(SkinBin::new_look_block(&cls));
  EXPECT_EQ(block->cls, &cls);
  for (uint32_t w : block->words) EXPECT_EQ(w, 0u);
  SkinBin::free_look_block(block);
}

}  // namespace

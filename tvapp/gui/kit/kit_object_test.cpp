// The object model and the collector: Init and Done order, class tests,
// shared instances, the root set, what keeps an object alive (the root
// set, references marked by the classes, posted signals, the view tree)
// and what does not (an owner alone), and many passes of views made and
// removed.
#include <string>
#include <vector>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_views.h"

namespace {

using kittest::Kit;
using kittest::KitBoard;

// Exercises the object runtime with small classes whose slots log their calls in g_calls, so that
// a test can compare the exact order of Init, ReInit, Done and signal delivery. The Objects tests
// start from an empty log and mostly check what kit_collect frees. The KitBoard tests hang views
// under root_, run whole passes with kit_pass, and check the tree with kit_tree_check.
std::vector<std::string> g_calls;

struct Base : XObject {
  int32_t base_value;
};
struct Derived : Base {
  XObject* held;
  int32_t value;
};

void base_init(XObject* self) {
  // The name is read from the header during the call, which exposes the class run_init has written
  // there at that moment.
  g_calls.push_back(std::string("Base::Init as ") + self->header.cls->name);
  static_cast<Base*>(self)->base_value = 7;
}
void base_done(XObject* self) { g_calls.push_back(std::string("Base::Done as ") + self->header.cls->name); }
void base_reinit(XObject*) { g_calls.push_back("Base::ReInit"); }
void derived_init(XObject* self) {
  g_calls.push_back(std::string("Derived::Init as ") + self->header.cls->name);
  auto* d = static_cast<Derived*>(self);
  // Gives 7 + 1 = 8; were the derived Init to run first, base_value would still be zero from the
  // allocation and the result would be 1.
  d->value = d->base_value + 1;  // the base's fields are set first
}
void derived_done(XObject*) { g_calls.push_back("Derived::Done"); }
void derived_reinit(XObject*) { g_calls.push_back("Derived::ReInit"); }
// The collector learns of `held` only through this slot; a null `held` is ignored by kit_mark.
void derived_mark(XObject* self) { kit_mark(static_cast<Derived*>(self)->held); }

KitClass BaseClass = widget_class<KitClass>("Test::Base", &XObjectClass, sizeof(Base), [](KitClass& c) {
  c.Init = base_init;
  c.ReInit = base_reinit;
  c.Done = base_done;
});
KitClass DerivedClass = widget_class<KitClass>("Test::Derived", &BaseClass, sizeof(Derived), [](KitClass& c) {
  c.Init = derived_init;
  c.ReInit = derived_reinit;
  c.Done = derived_done;
  c.Mark = derived_mark;
});

// Runs at delivery and checks that both ends of the signal are still in the kit's object list.
void noted(XObject* receiver, XObject* sender) {
  g_calls.push_back("delivered");
  EXPECT_TRUE(kit_alive(receiver));
  EXPECT_TRUE(kit_alive(sender));
}

class Objects : public Kit {
 protected:
  void SetUp() override {
    Kit::SetUp();
    g_calls.clear();
  }
};

TEST_F(Objects, InitRunsFromTheBaseDownAndDoneBackUp) {
  auto* d = static_cast<Derived*>(kit_new(&DerivedClass, nullptr));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value, 8);
  EXPECT_EQ(d->header.cls, &DerivedClass);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Base::Init as Test::Base", "Derived::Init as Test::Derived"}));
  g_calls.clear();
  kit_reinit_all();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Base::ReInit", "Derived::ReInit"}));
  g_calls.clear();
  // The object has no owner, root or marked reference, so the first collection takes it.
  EXPECT_EQ(kit_collect(), 1u) << "nothing holds it";
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Derived::Done", "Base::Done as Test::Base"}));
}

TEST_F(Objects, ClassTestsAndCheckedCastsFollowTheBaseChain) {
  XObject* d = kit_new(&DerivedClass, nullptr);
  XObject* b = kit_new(&BaseClass, nullptr);
  EXPECT_TRUE(kit_is(d, &BaseClass));
  EXPECT_TRUE(kit_is(d, &XObjectClass));
  EXPECT_FALSE(kit_is(b, &DerivedClass));
  EXPECT_FALSE(kit_is(nullptr, &XObjectClass));
  EXPECT_EQ(kit_cast(d, &BaseClass), d);
  EXPECT_EQ(kit_cast(b, &DerivedClass), nullptr);
  EXPECT_EQ(kit_as<Derived>(d, DerivedClass)->value, 8);
  EXPECT_EQ(kit_cast(d, &Core::TimerClass), nullptr);
  static_assert(sizeof(XObject) == 16);
  EXPECT_EQ(reinterpret_cast<char*>(&static_cast<Derived*>(d)->base_value) - reinterpret_cast<char*>(d), 16)
      << "fields follow the 16-byte header";
}

TEST_F(Objects, TheSharedInstanceIsMadeOnceAndLives) {
  XObject* a = kit_shared(&BaseClass);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(kit_shared(&BaseClass), a);
  // Neither a root nor another object refers to the instance, so only the list of shared classes
  // can keep it through this collection.
  kit_collect();
  EXPECT_TRUE(kit_alive(a));
  EXPECT_EQ(kit_shared(&BaseClass), a);
}

TEST_F(Objects, TheRootSetHoldsSixteenAndWhatTheyMark) {
  std::vector<XObject*> roots;
  for (uint32_t i = 0; i < kKitRootSlots; ++i) {
    roots.push_back(kit_new(&DerivedClass, nullptr));
    ASSERT_EQ(kit_add_root(roots.back()), 0);
  }
  XObject* extra = kit_new(&BaseClass, nullptr);
  EXPECT_EQ(kit_add_root(extra), -1) << "16 slots";
  // The set is full here, so the 0 shows that an object already present is found before a free
  // slot is looked for.
  EXPECT_EQ(kit_add_root(roots[3]), 0) << "already there";
  static_cast<Derived*>(roots[0])->held = extra;
  // The extra object has no slot of its own; roots[0] is marked first and derived_mark then
  // reaches it through `held`.
  EXPECT_EQ(kit_collect(), 0u) << "the extra one is held by a root's field";
  static_cast<Derived*>(roots[0])->held = nullptr;
  EXPECT_EQ(kit_collect(), 1u);
  kit_remove_root(roots[5]);
  EXPECT_EQ(kit_collect(), 1u);
  EXPECT_FALSE(kit_alive(roots[5]));
  // Of the 17 objects made, one went when `held` was cleared and one when its root was removed,
  // which leaves 15.
  EXPECT_EQ(kit_object_count(), kKitRootSlots - 1);
}

TEST_F(Objects, AnOwnerAloneKeepsNothingAliveAndADeadOwnerIsForgotten) {
  XObject* owner = kit_new(&BaseClass, nullptr);
  XObject* owned = kit_new(&DerivedClass, owner);
  EXPECT_EQ(owned->header.owner, owner);
  // Only the owned object is rooted. The collector does not follow header.owner, so the owner
  // stays unmarked.
  ASSERT_EQ(kit_add_root(owned), 0);
  EXPECT_EQ(kit_collect(), 1u) << "the owner goes";
  // The pointer is cleared while the dead owner's flags can still be read, before its memory is
  // freed.
  EXPECT_EQ(owned->header.owner, nullptr);
}

TEST_F(Objects, AnObjectOnlyAPostedSignalHoldsLivesUntilDeliveryThenGoes) {
  XObject* receiver = kit_new(&BaseClass, nullptr);
  XObject* sender = kit_new(&DerivedClass, nullptr);
  g_calls.clear();
  ASSERT_EQ(kit_post(kit_slot(receiver, noted), sender), 0);
  EXPECT_EQ(kit_collect(), 0u) << "the posted list holds both";
  EXPECT_TRUE(g_calls.empty());
  const KitPass p = kit_pass();
  EXPECT_EQ(p.signals, 1u);
  EXPECT_EQ(p.collected, 2u) << "delivered, then collected in the same pass";
  // The receiver's Done comes first although it is the older object: the list runs newest first,
  // and moving the dead to the head of their own list turns that order round.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"delivered", "Base::Done as Test::Base", "Derived::Done",
                                               "Base::Done as Test::Base"}));
}

// A class whose Done posts a signal to itself and makes itself a root.
void clinging_done(XObject* self) {
  kit_post(kit_slot(self, noted), self);
  kit_add_root(self);
}
// Both things its Done leaves behind refer to an object about to be freed, which is what the
// sweeps after the Done slots have to remove.
KitClass ClingingClass = widget_class<KitClass>("Test::Clinging", &XObjectClass, sizeof(XObject),
                                                [](KitClass& c) { c.Done = clinging_done; });

TEST_F(Objects, WhatADoneSlotLeavesBehindDoesNotPointAtTheFreed) {
  kit_new(&ClingingClass, nullptr);
  EXPECT_EQ(kit_collect(), 1u);
  EXPECT_EQ(kit_posted_count(), 0u);
  EXPECT_EQ(kit_pass().signals, 0u);
  // No "delivered" entry: the signal posted by the Done was dropped by the collection, so the pass
  // had nothing to deliver.
  EXPECT_TRUE(g_calls.empty());
  // The root set's slot is free again: sixteen fit.
  for (uint32_t i = 0; i < kKitRootSlots; ++i) EXPECT_EQ(kit_add_root(kit_new(&BaseClass, nullptr)), 0);
}

// Marking starts from the roots and not from the objects themselves, so two objects that hold only
// each other are never marked.
TEST_F(Objects, ACycleNothingReachesIsFreed) {
  auto* a = static_cast<Derived*>(kit_new(&DerivedClass, nullptr));
  auto* b = static_cast<Derived*>(kit_new(&DerivedClass, nullptr));
  a->held = b;
  b->held = a;
  EXPECT_EQ(kit_collect(), 2u);
}

TEST_F(KitBoard, AViewRemovedFromTheTreeWithNoOtherReferenceIsFreedAtTheNextPass) {
  Views::Rectangle* r = kit_rectangle(root_, {10, 10, 20, 20}, 0xFFFF0000);
  ASSERT_NE(r, nullptr);
  kit_pass();
  EXPECT_TRUE(kit_alive(r)) << "the tree holds it";
  kit_group_remove(r);
  // Removal only takes the view out of the tree; its memory stays until a collection finds it
  // unmarked.
  EXPECT_TRUE(kit_alive(r)) << "alive until the pass's collection";
  const KitPass p = kit_pass();
  EXPECT_GE(p.collected, 1u);
  EXPECT_FALSE(kit_alive(r));
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(KitBoard, AChildThatOutlivesItsGroupLeavesItWhole) {
  auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  Views::Rectangle* kept = kit_rectangle(g, {0, 0, 5, 5}, 0xFF00FF00);
  Views::Rectangle* lost = kit_rectangle(g, {5, 5, 9, 9}, 0xFF00FF00);
  // Once the group is out of the tree, this root holds `kept` alone; the group and `lost` have
  // nothing left that marks them.
  ASSERT_EQ(kit_add_root(kept), 0);
  kit_group_remove(g);
  kit_pass();
  EXPECT_FALSE(kit_alive(g));
  EXPECT_FALSE(kit_alive(lost));
  ASSERT_TRUE(kit_alive(kept));
  EXPECT_EQ(kept->parent, nullptr);
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(kept->prev, nullptr);
  // The group was also the owner of `kept`, so this link has to go together with the parent and
  // sibling links.
  EXPECT_EQ(kept->header.owner, nullptr);
  EXPECT_EQ(kit_group_add(root_, kept), 0) << "it can hang in the tree again";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(KitBoard, AThousandPassesOfViewsMadeAndRemovedLeaveNothing) {
  // Counted before the loop, so objects the fixture itself keeps do not matter.
  const uint32_t before = kit_object_count();
  for (int pass = 0; pass < 1000; ++pass) {
    auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
    // The left edge wraps after 899: pass 950 gives 50 to 90.
    g->bounds = {pass % 900, 0, pass % 900 + 40, 40};
    kit_rectangle(g, {0, 0, 10, 10}, 0xFF0000FF);
    kit_line(g, {0, 0, 10, 1}, 0xFFFFFFFF);
    Views::Text* t = kit_text_view(g, {0, 10, 40, 30}, nullptr, kit_string_int(pass));
    kit_group_focus(g, t);
    kit_group_focus(root_, g);
    // Passes 0, 3, 6 and so on open a modal on the group and remove the group without ending it;
    // the pass after each calls kit_modal_end with whatever is then on top.
    if (pass % 3 == 0) kit_modal_begin(g);
    if (pass % 3 == 1) kit_modal_end(kit_modal_top());
    kit_group_remove(g);
    kit_pass();
    // Checked in each pass, so a leak stops the test at the pass where it first shows.
    ASSERT_EQ(kit_object_count(), before) << "pass " << pass;
  }
  // The last pass, 999, is a multiple of 3 and so began a modal that no later pass ends; removal
  // and collection alone must have cleared it.
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(kit_tree_check(), "");
}

}  // namespace

// The event database's lists: byte accounting, linking, walks and deletion.
#include "tvapp/TMW/EDM/edm_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Reads the links directly, as edm_list_get would move the current node that the tests check.
std::vector<int> forward(EdmList* l) {
  std::vector<int> v;
  for (EdmListNode* n = l->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD])
    v.push_back(*static_cast<int*>(n->data));
  return v;
}

// Walks the other set of links, so a node linked in one direction only shows up as a difference
// from forward().
std::vector<int> backward(EdmList* l) {
  std::vector<int> v;
  for (EdmListNode* n = l->end[EDM_LIST_BACKWARD]; n; n = n->link[EDM_LIST_BACKWARD])
    v.push_back(*static_cast<int*>(n->data));
  return v;
}

TEST(EdmList, CreateAndDestroyRestoreTheByteCountWithEveryKindOfData) {
  const uint32_t before = edm_list_bytes();
  EdmList* copies = nullptr;
  EdmList* owns = nullptr;
  EdmList* plain = nullptr;
  ASSERT_EQ(edm_list_create(&copies, EDM_LIST_COPIES), EDM_LIST_OK);
  ASSERT_EQ(edm_list_create(&owns, EDM_LIST_OWNS), EDM_LIST_OK);
  ASSERT_EQ(edm_list_create(&plain, 0), EDM_LIST_OK);
  // A list header takes 20 bytes, so three empty lists add 60.
  EXPECT_EQ(edm_list_bytes(), before + 3 * 20);

  int value = 7;
  ASSERT_EQ(edm_list_append(copies, nullptr, &value, sizeof value), EDM_LIST_OK);
  value = 8;  // the list kept its own copy
  EXPECT_EQ(forward(copies), std::vector<int>{7});
  // Allocated with the same allocator the list frees with, because the owning list releases this
  // block itself.
  auto* block = static_cast<int*>(VyrCore_MemAlloc(100));
  *block = 5;
  ASSERT_EQ(edm_list_append(owns, nullptr, block, 100), EDM_LIST_OK);
  // The data is a local variable, so this list must neither free it nor count the 64 given as its
  // size.
  ASSERT_EQ(edm_list_append(plain, nullptr, &value, 64), EDM_LIST_OK);
  // 60 for the headers, 48 for three nodes of 16, the copied int and the owned 100 bytes.
  EXPECT_EQ(edm_list_bytes(), before + 3 * 20 + 3 * 16 + sizeof value + 100) << "plain data is not counted";

  EXPECT_EQ(edm_list_destroy(copies), EDM_LIST_OK);
  EXPECT_EQ(edm_list_destroy(owns), EDM_LIST_OK);  // frees the caller's block (the leak check sees it)
  EXPECT_EQ(edm_list_destroy(plain), EDM_LIST_OK);
  EXPECT_EQ(edm_list_bytes(), before);
}

TEST(EdmList, BadArgumentsChangeNothing) {
  const uint32_t before = edm_list_bytes();
  EXPECT_EQ(edm_list_create(nullptr, 0), EDM_LIST_BAD_ARGUMENT);
  EdmList* l = nullptr;
  ASSERT_EQ(edm_list_create(&l, EDM_LIST_COPIES), EDM_LIST_OK);
  int v = 1;
  // An append is refused before anything is allocated, so the count checked at the end still holds
  // the header alone.
  EXPECT_EQ(edm_list_append(l, nullptr, &v, 0), EDM_LIST_BAD_ARGUMENT) << "a copy of nothing";
  // Directions are 0 and 1, so 2 is the first value out of range.
  EXPECT_EQ(edm_list_insert(l, nullptr, &v, 4, nullptr, nullptr, 2, nullptr), EDM_LIST_BAD_ARGUMENT);
  EXPECT_EQ(edm_list_insert_before(l, nullptr, nullptr, &v, 4), EDM_LIST_BAD_ARGUMENT) << "no current node";
  // 13 and, further down, 24 lie just past the last valid kind of their functions.
  EXPECT_EQ(edm_list_get(l, nullptr, nullptr, 13, EDM_LIST_FORWARD), EDM_LIST_BAD_ARGUMENT);
  // A valid kind on a list without a current node has its own result, distinct from a bad
  // argument.
  EXPECT_EQ(edm_list_get(l, nullptr, nullptr, EDM_LIST_CURRENT, EDM_LIST_FORWARD), EDM_LIST_NO_CURRENT);
  EXPECT_EQ(edm_list_set_current(l, nullptr, 24), EDM_LIST_BAD_ARGUMENT);
  EXPECT_EQ(edm_list_get_forward(nullptr, nullptr, nullptr, EDM_LIST_FIRST), EDM_LIST_BAD_ARGUMENT);
  EXPECT_EQ(l->count, 0u);
  EXPECT_EQ(edm_list_bytes(), before + 20);
  edm_list_destroy(l);
}

TEST(EdmList, InsertionsLinkBothWalksAndMakeTheNewNodeCurrent) {
  EdmList* l = nullptr;
  ASSERT_EQ(edm_list_create(&l, EDM_LIST_COPIES), EDM_LIST_OK);
  int v[5] = {1, 2, 3, 4, 5};
  EdmListNode* three = nullptr;
  // The forward walk grows as 3, then 1 3, then 1 2 3, then 1 2 3 5, and last 1 2 3 4 5, which
  // covers both ends and both kinds of middle insertion.
  ASSERT_EQ(edm_list_append(l, &three, &v[2], 4), EDM_LIST_OK);
  ASSERT_EQ(edm_list_prepend(l, nullptr, &v[0], 4), EDM_LIST_OK);
  ASSERT_EQ(edm_list_insert_before(l, three, nullptr, &v[1], 4), EDM_LIST_OK);
  ASSERT_EQ(edm_list_append(l, nullptr, &v[4], 4), EDM_LIST_OK);
  EdmListNode* four = nullptr;
  ASSERT_EQ(edm_list_insert_after(l, three, &four, &v[3], 4), EDM_LIST_OK);
  // The last insertion was in the middle, so current follows the newest node and not the end of
  // the list.
  EXPECT_EQ(l->current, four);
  EXPECT_EQ(l->count, 5u);
  EXPECT_EQ(forward(l), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(backward(l), (std::vector<int>{5, 4, 3, 2, 1}));

  // An unlinked node goes back in with its own data.
  ASSERT_EQ(edm_list_unlink(l, four), EDM_LIST_OK);
  EXPECT_EQ(l->current, three) << "the backward neighbour becomes current";
  // Putting 4 before 3 gives an order different from the first one, which shows that the node was
  // relinked with its data and not just left in place.
  ASSERT_EQ(edm_list_reinsert_before(l, three, four), EDM_LIST_OK);
  EXPECT_EQ(forward(l), (std::vector<int>{1, 2, 4, 3, 5}));
  edm_list_destroy(l);
}

TEST(EdmList, WalksEndWith1008AndGoOnAcrossADeletedCurrentNode) {
  EdmList* l = nullptr;
  ASSERT_EQ(edm_list_create(&l, EDM_LIST_COPIES), EDM_LIST_OK);
  // The list copies each value, so passing the address of the loop variable is fine.
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(edm_list_append(l, nullptr, &i, sizeof i), EDM_LIST_OK);
  // Delete the even values while walking forward.
  std::vector<int> seen;
  EdmListNode* node = nullptr;
  void* data = nullptr;
  int32_t r = edm_list_get_forward(l, &node, &data, EDM_LIST_FIRST);
  while (r == EDM_LIST_OK) {
    const int value = *static_cast<int*>(data);
    seen.push_back(value);
    if (value % 2 == 0) {
      // Deleting 2 makes 1 current, so the next node is 3; deleting 4 makes 3 current, and its
      // forward link is null, which ends the walk. Each value is seen once.
      ASSERT_EQ(edm_list_delete(l, node), EDM_LIST_OK);
    }
    r = edm_list_get_forward(l, &node, &data, EDM_LIST_NEXT);
  }
  EXPECT_EQ(r, EDM_LIST_END);
  EXPECT_EQ(l->current, nullptr);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(forward(l), (std::vector<int>{1, 3}));
  // Backward from the end; a step past the first node ends the walk.
  ASSERT_EQ(edm_list_get_backward(l, &node, &data, EDM_LIST_FIRST), EDM_LIST_OK);
  EXPECT_EQ(*static_cast<int*>(data), 3);
  // A null node means the current one, which the call before set to 3.
  ASSERT_EQ(edm_list_step_backward(l, nullptr, &node, &data), EDM_LIST_OK);
  EXPECT_EQ(*static_cast<int*>(data), 1);
  // 1 is the first node, so there is no backward neighbour.
  EXPECT_EQ(edm_list_step_backward(l, nullptr, &node, &data), EDM_LIST_END);
  edm_list_destroy(l);
}

TEST(EdmList, DeletingTheOnlyNodeLeavesAnEmptyList) {
  const uint32_t before = edm_list_bytes();
  EdmList* l = nullptr;
  ASSERT_EQ(edm_list_create(&l, EDM_LIST_OWNS), EDM_LIST_OK);
  void* block = VyrCore_MemAlloc(12);
  EdmListNode* node = nullptr;
  // From here the block belongs to the list, and deleting the node frees it.
  ASSERT_EQ(edm_list_append(l, &node, block, 12), EDM_LIST_OK);
  ASSERT_EQ(edm_list_delete(l, node), EDM_LIST_OK);
  EXPECT_EQ(l->end[0], nullptr);
  EXPECT_EQ(l->end[1], nullptr);
  EXPECT_EQ(l->current, nullptr);
  EXPECT_EQ(l->count, 0u);
  // With no current node the walk starts at the end of the direction, which is null in an empty
  // list.
  EXPECT_EQ(edm_list_get_forward(l, &node, nullptr, EDM_LIST_NEXT), EDM_LIST_END);
  EXPECT_EQ(edm_list_bytes(), before + 20);
  edm_list_destroy(l);
  EXPECT_EQ(edm_list_bytes(), before);
}

TEST(EdmList, CurrentCanBeSetBesideANodeAndDataSwappedWithoutCounting) {
  EdmList* l = nullptr;
  // A list without flags, so the local ints it points at are never freed.
  ASSERT_EQ(edm_list_create(&l, 0), EDM_LIST_OK);
  int a = 1, b = 2, c = 3;
  EdmListNode *na = nullptr, *nb = nullptr;
  edm_list_append(l, &na, &a, 4);
  edm_list_append(l, &nb, &b, 4);
  // Each case gives the kind, the node passed and the node that must then be current. The last one
  // passes a node that is ignored.
  const struct {
    int32_t kind;
    EdmListNode* node;
    EdmListNode* current;
  } cases[] = {{EDM_LIST_SET_FORWARD, na, nb},
               {EDM_LIST_SET_BACKWARD, nb, na},
               {EDM_LIST_SET_NODE, nb, nb},
               {EDM_LIST_SET_NONE, na, nullptr}};
  for (const auto& k : cases) {
    ASSERT_EQ(edm_list_set_current(l, k.node, k.kind), EDM_LIST_OK);
    EXPECT_EQ(l->current, k.current) << k.kind;
  }
  const uint32_t bytes = edm_list_bytes();
  void* old = nullptr;
  uint32_t old_size = 0;
  // 0x10004 keeps its low 16 bits only, which leaves 4.
  ASSERT_EQ(edm_list_replace_data(l, na, &c, 0x10004, &old, &old_size), EDM_LIST_OK);
  EXPECT_EQ(old, &a);
  EXPECT_EQ(old_size, 4u);
  EXPECT_EQ(na->size, 4u) << "sizes are 16-bit";
  EXPECT_EQ(edm_list_bytes(), bytes);
  // The first node now points at c, so its value is 3, while its place in the list is unchanged.
  EXPECT_EQ(forward(l), (std::vector<int>{3, 2}));
  edm_list_destroy(l);
}

}  // namespace

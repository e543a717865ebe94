/*
 * Copies, counts, marks and clamps rows in small functions that share no state; only the weight
 * table is fixed data.
 */
#include "rows/rows.h"

int copy_rows(int* table, const int* from, int rows) {
  // A negative `rows` copies nothing and is returned as it is.
  const int n = rows < kTableRows ? rows : kTableRows;
  for (int i = 0; i < n; ++i) table[i] = from[i];
  return n;
}

int count_to(int limit) {
  int i = 0;
  while (i < limit) {
    ++i;
  }
  return i;
}

static void put(int* row, int value) { *row = value; }

void mark_first(int* table) { put(table, 7); }

void mark_spare(int* table) { put(table, 9); }

int fee(int rows) {
  if (rows > 200) return 200;
  return rows;
}

// The first rows' weights, four to a line.
static const int kWeights[][4] = {
    {3, 5, 7, 9},
    {11, 13, 17, 19},
};

int weight(int row) { return kWeights[row / 4][row % 4]; }

int spare_rows(int rows) {
  if (rows < 0) return 0;
  return rows;
}

int capped_rows(int rows) {
  if (rows > 10) return 10;
  return rows;
}

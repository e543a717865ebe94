// Rows copied into a table of 64: the code the mutation run's test mutates.
#pragma once

inline constexpr int kTableRows = 64;

// Copies `rows` rows, at most the table's, and answers how many it copied.
int copy_rows(int* table, const int* from, int rows);
// Counts up to `limit`, one at a time.
int count_to(int limit);
// Puts 7 into the first row.
void mark_first(int* table);
void mark_spare(int* table);  // never called: its swap does not compile
// The fee for `rows` rows: one a row, at most 200.
int fee(int rows);
// The weight of row 0 to 7: 3, 5, 7, 9, 11, 13, 17 and 19.
int weight(int row);
// Rows never below 0: nothing calls it.
int spare_rows(int rows);
// Rows, at most 10: the test calls it in a child that ends by _exit.
int capped_rows(int rows);

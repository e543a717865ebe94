// Asserts the rows' bound and count, and the weights' table; the fee's bound
// is left untested and the spare rows are never called, so that their
// mutants survive. The capped rows are asserted in a child that ends by
// _exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "rows/rows.h"

int main() {
  int from[100], table[100] = {};
  for (int i = 0; i < 100; ++i) from[i] = i + 1;
  int failures = 0;
  if (copy_rows(table, from, 100) != kTableRows || table[kTableRows] != 0) {
    std::printf("rows_tests: 100 rows were not cut to the table's %d\n", kTableRows);
    ++failures;
  }
  if (count_to(5) != 5) {
    std::printf("rows_tests: the count did not reach 5\n");
    ++failures;
  }
  mark_first(table);
  if (table[0] != 7 || fee(3) != 3) {
    std::printf("rows_tests: the first row or the fee is wrong\n");
    ++failures;
  }
  const int weights[] = {3, 5, 7, 9, 11, 13, 17, 19};
  for (int row = 0; row < 8; ++row) {
    if (weight(row) != weights[row]) {
      std::printf("rows_tests: row %d weighs %d, not %d\n", row, weight(row), weights[row]);
      ++failures;
    }
  }
  const pid_t child = fork();
  if (child == 0) _exit(capped_rows(11) == 10 && capped_rows(5) == 5 ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("rows_tests: the child's capped rows are wrong\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

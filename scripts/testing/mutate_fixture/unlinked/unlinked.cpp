// Code that no test links: its mutants survive.
int unlinked_bound(int x);
int unlinked_bound(int x) { return x < 10 ? x : 10; }

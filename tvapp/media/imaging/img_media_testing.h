// The USB media of the imaging tests: board control's answer whether a
// medium is mounted is replaced at link time (a stand-in,
// img_media_testing.cpp) by one in which every media id counts as mounted
// until a test pulls it. Pulling and putting back act on one id; reset puts every
// id back.
#pragma once

#include <cstdint>

void media_test_set_present(int32_t media_id, bool present);
void media_test_reset_present();
// Every presence query first counts itself and calls the hook (when one is
// set) with the medium's id and the count of queries so far, so that a test
// can pull a medium or act at a chosen access. Reset clears the hook and the
// count.
using MediaQueryHook = void (*)(int32_t media_id, int count, void* ctx);
void media_test_on_query(MediaQueryHook hook, void* ctx);
int media_test_queries();

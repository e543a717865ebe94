// The middleware's console lines: every line the middleware prints for the
// set's console goes through tmw_console, so that a reader tells a console
// line from the logic around it and a test can catch the middleware's lines.
#pragma once

// Prints the formatted text on the standard output exactly as printf does
// (the same stream and buffering); answers what printf answers.
int tmw_console(const char* format, ...) __attribute__((format(printf, 1, 2)));

/*
 * A pause of some milliseconds for the examples, on both platforms. On POSIX
 * systems the including file defines _POSIX_C_SOURCE (for nanosleep) before
 * its first system header.
 */
#ifndef EXAMPLE_SLEEP_H
#define EXAMPLE_SLEEP_H

#ifdef _WIN32
#include <windows.h>
static void SleepMs(int ms) { Sleep((DWORD)ms); }
#else
#include <time.h>
static void SleepMs(int ms) {
  struct timespec delay;
  delay.tv_sec = ms / 1000;
  delay.tv_nsec = (long)(ms % 1000) * 1000000L;
  nanosleep(&delay, NULL);
}
#endif

#endif /* EXAMPLE_SLEEP_H */

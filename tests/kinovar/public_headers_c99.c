/* The public headers must compile as plain C99. */
#include <stddef.h>

#include "kinovar/kinovar.h"

int kinovar_header_is_c99(void) {
  MotionData md = {0};
  ExportProgress progress = {0, 0.0f};
  return (int)(sizeof md.bodyRefPos + (size_t)progress.stage);
}

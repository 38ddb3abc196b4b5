/*
 * tessaline: one live instance, served over UDP and recorded while a host feeds
 * it frames of a person walking forward.
 *
 *   tessaline_example [port]      (default 7600; the next free one is taken)
 *
 * Writes walk.kraw in the current folder. Returns 0 when every step succeeded.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tessaline/tessaline.h>

#include "example_skeleton.h"
#include "example_sleep.h"

enum {
  kInstance = 0,
  kFrames = 30,
  kFrequency = 60,
  kCoordNorthWestUp = 0, /* metres, z up, the T-pose facing +y: the axes of example_skeleton.h */
  kPathIsUtf8 = 1,
  kPortsToTry = 32,
  kKrawHeaderBytes = 11892, /* the recording layout of docs/kraw_files.md */
  kKrawFrameBytes = 1036
};

static int Fail(const char* what) {
  fprintf(stderr, "tessaline_example: %s\n", what);
  CloseAll();
  return 1;
}

static long FileSize(const char* path) {
  long size = -1;
  FILE* file = fopen(path, "rb");
  if (file == NULL) return -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  fclose(file);
  return size;
}

/* The T-pose, shifted `forward` metres along +y, as the frames carry it. */
static void FillPositions(double pose[][3], int count, double forward, float out[][3]) {
  int j;
  for (j = 0; j < count; ++j) {
    out[j][0] = (float)pose[j][0];
    out[j][1] = (float)(pose[j][1] + forward);
    out[j][2] = (float)pose[j][2];
  }
}

static void SetIdentity(float quats[][4], int count) {
  int j;
  for (j = 0; j < count; ++j) {
    quats[j][0] = 1.0f;
    quats[j][1] = quats[j][2] = quats[j][3] = 0.0f;
  }
}

int main(int argc, char** argv) {
  const unsigned firstPort = argc > 1 ? (unsigned)strtoul(argv[1], NULL, 10) : 7600u;
  static double body[23][3], right[20][3], left[20][3];
  static float tposeBody[23][3], tposeRight[20][3], tposeLeft[20][3];
  static MocapFrame frame;
  unsigned port = 0, candidate;
  long size;
  int i;

  ExampleTPose(1.75, body, right, left);
  FillPositions(body, 23, 0.0, tposeBody);
  FillPositions(right, 20, 0.0, tposeRight);
  FillPositions(left, 20, 0.0, tposeLeft);
  /* C before C23 does not add const to a pointer to rows by itself: cast. */
  if (!Initial(kCoordNorthWestUp, (const float(*)[3])tposeBody, (const float(*)[3])tposeRight,
               (const float(*)[3])tposeLeft, kInstance)) {
    return Fail("Initial refused the T-pose");
  }

  /* Serve on the first port that is free. */
  for (candidate = firstPort; candidate < firstPort + kPortsToTry && port == 0; ++candidate) {
    if (candidate <= 65535u && UdpOpen((uint16_t)candidate, kInstance)) port = candidate;
  }
  if (port == 0) return Fail("no free UDP port");
  printf("serving on UDP port %u\n", port);

  if (!StartRecord(kPathIsUtf8, "walk", kInstance)) return Fail("StartRecord failed");
  for (i = 0; i < kFrames; ++i) {
    const double forward = 1.2 * i / kFrequency; /* metres: a steady 1.2 m/s */
    memset(&frame, 0, sizeof frame);
    frame.frameIndex = (uint32_t)i + 1u; /* a frame that repeats the last number is dropped */
    frame.frequency = kFrequency;
    FillPositions(body, 23, forward, frame.bodyPositions);
    FillPositions(right, 20, forward, frame.rightPositions);
    FillPositions(left, 20, forward, frame.leftPositions);
    SetIdentity(frame.bodyQuaternions, 23);
    SetIdentity(frame.rightQuaternions, 20);
    SetIdentity(frame.leftQuaternions, 20);
    InputMocapData(&frame, kInstance);
    SleepMs(1000 / kFrequency); /* the pace of a live source */
  }
  EndRecord(kInstance);

  size = FileSize("walk.kraw");
  if (size < kKrawHeaderBytes || (size - kKrawHeaderBytes) % kKrawFrameBytes != 0) {
    return Fail("walk.kraw is missing or incomplete");
  }
  printf("recorded %ld of %d frames to walk.kraw\n", (size - kKrawHeaderBytes) / kKrawFrameBytes,
         kFrames);
  if ((size - kKrawHeaderBytes) / kKrawFrameBytes != kFrames) return Fail("frames were lost");

  UdpClose(kInstance);
  CloseAll();
  return 0;
}

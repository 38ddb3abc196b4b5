/*
 * The main road through kinovar: a generated walk whose feet drift is streamed
 * into a motion-data file, loaded, labelled with foot contacts, rebuilt (while a
 * second thread shows the progress), retargeted onto a taller person and
 * exported as CSV, BVH and FBX.
 *
 *   demo [output folder]      (default: the current folder)
 *
 * Returns 0 when every step succeeded.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#endif

#include <kinovar/kinovar.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "example_skeleton.h"
#include "example_sleep.h"

/* ---- A thread, on both platforms ----------------------------------------- */
#ifdef _WIN32
#include <windows.h>
typedef HANDLE Thread;
static DWORD WINAPI ThreadEntry(LPVOID arg);
static int StartThread(Thread* thread) {
  *thread = CreateThread(NULL, 0, ThreadEntry, NULL, 0, NULL);
  return *thread != NULL;
}
static void JoinThread(Thread thread) {
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
#else
#include <pthread.h>
typedef pthread_t Thread;
static void* ThreadEntry(void* arg);
static int StartThread(Thread* thread) {
  return pthread_create(thread, NULL, ThreadEntry, NULL) == 0;
}
static void JoinThread(Thread thread) { pthread_join(thread, NULL); }
#endif

/* ---- The generated walk -------------------------------------------------- */
enum {
  kFrequency = 60, /* frames per second */
  kFrames = 480,   /* eight seconds */
  kProgressRebuild = 2,
  kProgressRetarget = 3,
  kSupportRight = 3, /* support codes of BodyFrame */
  kSupportLeft = 4,
  kBothFeet = 2 /* contact sub-code */
};
enum { kHips, kRightUpperLeg, kRightLowerLeg, kRightFoot, kLeftUpperLeg = 5, kLeftFoot = 7 };
enum { kRightUpperArm = 16, kLeftUpperArm = 20 };

static const double kPi = 3.14159265358979323846;
static const double kCycle = 1.1;       /* seconds for two steps */
static const double kStance = 0.6;      /* part of the cycle that a foot is down */
static const double kThighSwing = 0.4;  /* radians either side of vertical */
static const double kKneeLift = 1.1;    /* radians of knee bend in mid-swing */
static const double kArmDown = 1.3;     /* radians from the T-pose towards the sides */
static const double kRootOverrun = 1.3; /* the root moves this much faster than the feet allow */
static const double kSideDrift = 0.04;  /* metres per second towards +x */
static const double kSlideLeft = 0.1;   /* the rebuild must take away nine tenths of the slide */

static void AxisTurn(int axis, double angle, double q[4]) {
  q[0] = cos(0.5 * angle);
  q[1] = q[2] = q[3] = 0.0;
  q[1 + axis] = sin(0.5 * angle);
}

static void Multiply(const double a[4], const double b[4], double out[4]) {
  out[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  out[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  out[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
  out[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
}

/* One leg at gait phase 0..1: the thigh and shin angles about x (positive swings
   the foot forward) and whether the foot is down. */
static int Leg(double phase, double* thigh, double* shin) {
  double knee;
  if (phase < kStance) { /* planted: the thigh sweeps back at a steady rate */
    const double u = phase / kStance;
    *thigh = kThighSwing * (1.0 - 2.0 * u);
    knee = 0.0;
  } else { /* swinging forward with a bent knee */
    const double u = (phase - kStance) / (1.0 - kStance);
    *thigh = kThighSwing * (-cos(kPi * u));
    knee = kKneeLift * sin(kPi * u);
  }
  *shin = *thigh - knee;
  return phase < kStance;
}

/* Frame `i` of the walk: the absolute segment orientations, the root position
   and the contact of each foot. Every segment not set here keeps the T-pose. */
static void WalkFrame(int i, double ref[23][3], BodyFrame* frame) {
  const double t = (double)i / kFrequency;
  const double thighLength = ref[kRightUpperLeg][2] - ref[kRightLowerLeg][2];
  const double shinLength = ref[kRightLowerLeg][2] - ref[kRightFoot][2];
  /* How fast a planted foot passes backwards under the hips, on average. */
  const double feetSpeed = 2.0 * (thighLength + shinLength) * sin(kThighSwing) / (kStance * kCycle);
  const int upperLeg[2] = {kRightUpperLeg, kLeftUpperLeg};
  const int upperArm[2] = {kRightUpperArm, kLeftUpperArm};
  double reach = 0.0; /* how far the lower ankle hangs below the hip joints */
  int side, j;

  memset(frame, 0, sizeof *frame);
  for (j = 0; j < 23; ++j) frame->segmentQuat[j][0] = 1.0;
  for (side = 0; side < 2; ++side) {
    double thigh, shin, down[4], swing[4];
    const double phase = fmod(t / kCycle + 0.5 * side, 1.0);
    const int planted = Leg(phase, &thigh, &shin);
    const double drop = thighLength * cos(thigh) + shinLength * cos(shin);
    if (drop > reach) reach = drop;
    AxisTurn(0, thigh, frame->segmentQuat[upperLeg[side]]);
    AxisTurn(0, shin, frame->segmentQuat[upperLeg[side] + 1]);
    if (side == 0)
      frame->rightFootContact = planted;
    else
      frame->leftFootContact = planted;

    /* The arm hangs down and swings against the leg of its side. */
    AxisTurn(1, side == 0 ? kArmDown : -kArmDown, down);
    AxisTurn(0, -0.5 * thigh, swing);
    for (j = 0; j < 3; ++j) Multiply(swing, down, frame->segmentQuat[upperArm[side] + j]);
  }
  /* The root carries the body faster than the planted feet travel: they slide. */
  frame->jointPos[kHips][0] = 0.03 * sin(2.0 * kPi * t / kCycle) + kSideDrift * t;
  frame->jointPos[kHips][1] = 0.5 + kRootOverrun * feetSpeed * t;
  frame->jointPos[kHips][2] = ref[kHips][2] - (thighLength + shinLength - reach);
  /* Milliseconds, never 0: the append would stamp a 0 with the clock instead. */
  frame->timestamp = 1000u + (uint32_t)(i * 1000 / kFrequency);
}

/* ---- Measuring ----------------------------------------------------------- */

/* Mean horizontal speed (m/s) of the supporting ankle over the frames whose
   support code names the same foot as the frame before. */
static double FootSlide(const MotionData* md, int* frames) {
  double sum = 0.0;
  int i;
  *frames = 0;
  for (i = 1; i < md->frameCount; ++i) {
    const BodyFrame* before = &md->body[i - 1];
    const BodyFrame* now = &md->body[i];
    int ankle;
    if (now->supportCode != before->supportCode) continue;
    if (now->supportCode == kSupportRight)
      ankle = kRightFoot;
    else if (now->supportCode == kSupportLeft)
      ankle = kLeftFoot;
    else
      continue;
    sum += hypot(now->jointPos[ankle][0] - before->jointPos[ankle][0],
                 now->jointPos[ankle][1] - before->jointPos[ankle][1]);
    ++*frames;
  }
  return *frames > 0 ? sum * md->frequency / *frames : 0.0;
}

static int AllFinite(const MotionData* md) {
  int i, j, axis;
  for (i = 0; i < md->frameCount; ++i) {
    for (j = 0; j < 23; ++j) {
      for (axis = 0; axis < 3; ++axis) {
        if (!isfinite(md->body[i].jointPos[j][axis])) return 0;
      }
    }
  }
  return 1;
}

/* ---- The progress thread ------------------------------------------------- */
/* Prints each new value of the rebuild's progress until it reads 1.0; the slot
   reads 0 again once it has reported 1.0, so this thread is its only reader. */
static void PollProgress(void) {
  double last = -1.0;
  while (last < 1.0) {
    const double value = GetProgress(kProgressRebuild);
    if (value != last) printf("  rebuild %3.0f%%\n", 100.0 * value);
    last = value;
    SleepMs(1);
  }
}

#ifdef _WIN32
static DWORD WINAPI ThreadEntry(LPVOID unused) {
  (void)unused;
  PollProgress();
  return 0;
}
#else
static void* ThreadEntry(void* unused) {
  (void)unused;
  PollProgress();
  return NULL;
}
#endif

/* ---- The road ------------------------------------------------------------ */
static int Fail(const char* what) {
  fprintf(stderr, "demo: %s\n", what);
  return 1;
}

static void PathIn(char* out, size_t size, const char* folder, const char* name) {
  snprintf(out, size, "%s/%s", folder, name);
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : ".";
  static double ref[23][3], refRight[20][3], refLeft[20][3];
  static double target[23][3], targetRight[20][3], targetLeft[20][3];
  static BodyFrame frame;
  static HandFrame noHand;
  static FaceFrame noFace;
  MotionData md;
  char mdPath[1024], csvPath[1024], bvhPath[1024], fbxPath[1024];
  int parts[4] = {1, 0, 0, 0};         /* body, right hand, left hand, face */
  int quantities[5] = {1, 1, 1, 0, 0}; /* position, quaternion, velocity, acceleration, turn rate */
  ExportProgress progress;
  Thread thread;
  double slideBefore, slideAfter;
  int i, supportedBefore, supportedAfter;

  PathIn(mdPath, sizeof mdPath, folder, "walk.md");
  PathIn(csvPath, sizeof csvPath, folder, "walk.csv");
  PathIn(bvhPath, sizeof bvhPath, folder, "walk.bvh");
  PathIn(fbxPath, sizeof fbxPath, folder, "walk.fbx");
  ExampleTPose(1.70, ref, refRight, refLeft);
  ExampleTPose(1.85, target, targetRight, targetLeft);

  /* 1. Stream the walk into a file, one frame at a time, as a capture would. */
  WriteMDFileHead(mdPath, &ref[0][0], &refRight[0][0], &refLeft[0][0], kFrequency, 1, 0, 0, 0);
  for (i = 0; i < kFrames; ++i) {
    WalkFrame(i, ref, &frame);
    AppendFrameData(frame, noHand, noHand, noFace);
  }
  CloseMDFile();

  /* 2. Load it: the library allocates the frames and works out every joint. */
  memset(&md, 0, sizeof md);
  LoadMD(mdPath, &md);
  if (md.body == NULL || md.frameCount != kFrames) return Fail("the streamed take did not load");
  printf("streamed and loaded %d frames at %.0f Hz: %s\n", md.frameCount, md.frequency, mdPath);

  /* 3. Label the support: the foot that is down carries the body (in this walk
        one always is); while both are down the one that was down first keeps it. */
  for (i = 0; i < md.frameCount; ++i) {
    const BodyFrame* f = &md.body[i];
    const int right = f->rightFootContact == 1.0, left = f->leftFootContact == 1.0;
    uint32_t code = right ? kSupportRight : kSupportLeft;
    if (right && left && i > 0) code = md.body[i - 1].supportCode;
    Zuptdata_SemiAuto(&md, i, code, right && left ? kBothFeet : code, 0);
  }
  slideBefore = FootSlide(&md, &supportedBefore);

  /* 4. Rebuild, while a second thread shows how far it has come. */
  if (!StartThread(&thread)) return Fail("no progress thread");
  DataRebuild(&md);
  JoinThread(thread);
  if (!AllFinite(&md)) return Fail("the rebuild left joints that are not finite");
  slideAfter = FootSlide(&md, &supportedAfter);
  printf("foot slide before the rebuild: %.3f m/s over %d supported frames\n", slideBefore,
         supportedBefore);
  printf("foot slide after the rebuild:  %.3f m/s over %d supported frames\n", slideAfter,
         supportedAfter);
  if (supportedAfter == 0 || !(slideAfter < kSlideLeft * slideBefore)) {
    return Fail("the feet still slide");
  }

  /* 5. Retarget onto a taller person: same motion, other bone lengths. */
  DataRedirect(&md, target, targetRight, targetLeft);
  if (GetProgress(kProgressRetarget) != 1.0 || md.frameCount != kFrames ||
      md.bodyRefPos[kHips][2] != target[kHips][2] || !AllFinite(&md)) {
    return Fail("the retargeting did not finish");
  }
  printf("retargeted from 1.70 m to 1.85 m; hips now %.2f m above the floor in frame 0\n",
         md.body[0].jointPos[kHips][2]);

  /* 6. Export. Each export reports its outcome through its progress call. */
  ExportCSV(csvPath, md, parts, quantities);
  GetExportProgressCSV(&progress);
  if (progress.stage != 4) return Fail("CSV export failed");
  ExportBVH(bvhPath, md, 0 /* the system's joint names */, 0 /* Z Y X channels */);
  GetExportProgressBVH(&progress);
  if (progress.stage != 4) return Fail("BVH export failed");
  ExportFBX(fbxPath, &md, 0 /* binary writer */);
  GetExportProgressFBX(&progress);
  if (progress.stage != 4) return Fail("FBX export failed");
  printf("files:\n  %s\n  %s\n  %s\n  %s\n", mdPath, csvPath, bvhPath, fbxPath);

  DeleteMD(&md);
  return 0;
}

/*
 * orvanta: calibrate a VR set-up of two hand trackers and a headset, read live
 * poses in the calibrated frame, and correct a glove's fingers.
 *
 * The person stands at (1.0, 2.0) of the tracking space, turned 30 degrees
 * from its +y axis, arms out in a T-pose. After calibration every pose is
 * reported relative to that person: x to the right, y ahead, z up, the floor
 * below them at z = 0.
 *
 * Returns 0 when every result is as expected.
 */
#include <math.h>
#include <orvanta/orvanta.h>
#include <stdio.h>

static const double kPi = 3.14159265358979323846;
static const double kTolerance = 1e-9;

/* A turn about z (a heading), w x y z. */
static void Heading(double degrees, double q[4]) {
  const double half = 0.5 * degrees * kPi / 180.0;
  q[0] = cos(half);
  q[1] = q[2] = 0.0;
  q[3] = sin(half);
}

/* The tracking-space point `right`, `ahead` and `up` metres from the person's feet. */
static void PersonPoint(double degrees, double right, double ahead, double up, double out[3]) {
  const double a = degrees * kPi / 180.0;
  out[0] = 1.0 + right * cos(a) - ahead * sin(a);
  out[1] = 2.0 + right * sin(a) + ahead * cos(a);
  out[2] = up;
}

static int Near(const char* what, const double* got, const double* want, int n) {
  int i;
  for (i = 0; i < n; ++i) {
    if (fabs(got[i] - want[i]) > kTolerance) {
      fprintf(stderr, "orvanta_example: %s: value %d is %.6f, expected %.6f\n", what, i, got[i],
              want[i]);
      return 0;
    }
  }
  return 1;
}

int main(void) {
  const double turn = 30.0;
  double rPos[3], lPos[3], hPos[3], rQuat[4], lQuat[4], hQuat[4];
  double fingers[20][4];
  const double wantRight[3] = {0.8, 0.0, 1.4}, wantHead[3] = {0.0, 0.3, 1.7};
  const double identity[4] = {1.0, 0.0, 0.0, 0.0};
  double wantFinger[4];
  int ok = 1, k;

  /* 1. Calibrate: both trackers held out at the sides, the headset on. Passing
        a second orientation for the trackers lets them, not the headset, fix
        the frame: x from the left tracker to the right one. */
  PersonPoint(turn, 0.8, 0.0, 1.4, rPos);
  PersonPoint(turn, -0.8, 0.0, 1.4, lPos);
  PersonPoint(turn, 0.0, 0.0, 1.7, hPos);
  Heading(turn, rQuat);
  Heading(turn, lQuat);
  Heading(turn, hQuat);
  if (!InitialAllVRCalibration(true, rPos, NULL, rQuat, rQuat, true, lPos, NULL, lQuat, lQuat, true,
                               hPos, hQuat)) {
    fprintf(stderr, "orvanta_example: calibration refused\n");
    return 1;
  }

  /* 2. Live poses, in place: the right tracker where it was calibrated, the
        headset after the person leans 0.3 m forward. */
  GetAllRTracker(rPos, rQuat);
  ok &= Near("right tracker position", rPos, wantRight, 3);
  ok &= Near("right tracker orientation", rQuat, identity, 4);
  PersonPoint(turn, 0.0, 0.3, 1.7, hPos);
  Heading(turn, hQuat);
  GetAllVRGlasses(hPos, hQuat);
  ok &= Near("headset position", hPos, wantHead, 3);
  ok &= Near("headset orientation", hQuat, identity, 4);
  printf("right tracker at (%.3f, %.3f, %.3f), headset at (%.3f, %.3f, %.3f)\n", rPos[0], rPos[1],
         rPos[2], hPos[0], hPos[1], hPos[2]);

  /* 3. Glove: the right hand's correction from the glove's and the tracker's
        headings (both 30 degrees here) turns the fingers by 90 degrees about z. */
  Heading(turn, rQuat);
  InitialRHand(rQuat, rQuat);
  for (k = 0; k < 20; ++k) {
    fingers[k][0] = 1.0;
    fingers[k][1] = fingers[k][2] = fingers[k][3] = 0.0;
  }
  GetCalculationDataRHand(fingers);
  Heading(90.0, wantFinger);
  for (k = 0; k < 20 && ok; ++k) ok &= Near("corrected finger", fingers[k], wantFinger, 4);
  printf("finger turned to (%.4f, %.4f, %.4f, %.4f)\n", fingers[0][0], fingers[0][1], fingers[0][2],
         fingers[0][3]);

  Close();
  return ok ? 0 : 1;
}

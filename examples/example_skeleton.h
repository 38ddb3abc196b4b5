/*
 * A reference T-pose for the examples: metres, z up, the person facing +y with
 * the right side towards +x and the soles on z = 0. Joint orders are those of
 * the headers: 23 body joints, then 20 joints per hand (wrist, thumb 1-3, index,
 * middle, ring and pinky 1-4).
 */
#ifndef EXAMPLE_SKELETON_H
#define EXAMPLE_SKELETON_H

/* Proportions of a person 1.75 m tall; the left side mirrors x. */
static const double kExampleBody[23][3] = {
    {0.00, 0.00, 0.95},  /* Hips */
    {0.09, 0.00, 0.90},  /* RightUpperLeg */
    {0.09, 0.00, 0.48},  /* RightLowerLeg */
    {0.09, 0.00, 0.08},  /* RightFoot */
    {0.09, 0.14, 0.02},  /* RightToe */
    {-0.09, 0.00, 0.90}, /* LeftUpperLeg */
    {-0.09, 0.00, 0.48}, /* LeftLowerLeg */
    {-0.09, 0.00, 0.08}, /* LeftFoot */
    {-0.09, 0.14, 0.02}, /* LeftToe */
    {0.00, 0.00, 1.05},  /* Spine */
    {0.00, 0.00, 1.15},  /* Spine1 */
    {0.00, 0.00, 1.25},  /* Spine2 */
    {0.00, 0.00, 1.35},  /* Spine3 */
    {0.00, 0.00, 1.50},  /* Neck */
    {0.00, 0.00, 1.62},  /* Head */
    {0.04, 0.00, 1.45},  /* RightShoulder */
    {0.17, 0.00, 1.45},  /* RightUpperArm */
    {0.45, 0.00, 1.45},  /* RightLowerArm */
    {0.71, 0.00, 1.45},  /* RightHand */
    {-0.04, 0.00, 1.45}, /* LeftShoulder */
    {-0.17, 0.00, 1.45}, /* LeftUpperArm */
    {-0.45, 0.00, 1.45}, /* LeftLowerArm */
    {-0.71, 0.00, 1.45}, /* LeftHand */
};
static const double kExampleHeight = 1.75;

/* The hand of one side, flat and palm down, fingers pointing away from the body
   (outward = +1 for the right hand, -1 for the left). */
static void ExampleHand(const double wrist[3], double scale, double outward, double hand[20][3]) {
  int finger, k, axis;
  double offset[3];
  for (k = 0; k < 20; ++k) {
    if (k == 0) { /* the wrist */
      offset[0] = offset[1] = offset[2] = 0.0;
    } else if (k < 4) { /* thumb, towards the front */
      offset[0] = 0.025 * k;
      offset[1] = 0.015 + 0.015 * k;
      offset[2] = -0.01;
    } else { /* index (front) to pinky (back), four joints each */
      finger = (k - 4) / 4;
      offset[0] = 0.085 + 0.03 * ((k - 4) % 4);
      offset[1] = 0.03 - 0.02 * finger;
      offset[2] = 0.0;
    }
    offset[0] *= outward;
    for (axis = 0; axis < 3; ++axis) hand[k][axis] = wrist[axis] + scale * offset[axis];
  }
}

/* The T-pose of a person `height` metres tall, all bones in proportion. */
static void ExampleTPose(double height, double body[23][3], double right[20][3],
                         double left[20][3]) {
  const double scale = height / kExampleHeight;
  int j, axis;
  for (j = 0; j < 23; ++j) {
    for (axis = 0; axis < 3; ++axis) body[j][axis] = scale * kExampleBody[j][axis];
  }
  ExampleHand(body[18], scale, 1.0, right);
  ExampleHand(body[22], scale, -1.0, left);
}

#endif /* EXAMPLE_SKELETON_H */

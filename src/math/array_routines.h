#pragma once

// Vector and quaternion routines on plain arrays of doubles: vectors are
// x, y, z; quaternions w, x, y, z; matrices nine doubles row-major; Euler
// triples (about X, about Y, about Z) in radians composed Z-Y-X, i.e.
// q = qz (x) qy (x) qx. None allocates, keeps state, checks its arguments
// or reports anything.

namespace KSVodoRoviv {

// Sums run from the last element to the first; n < 1 gives 0.0.
double DotProduct(const double* a, const double* b, int n);
double SumOfSquares(const double* a, int n);

void SubtractVectors(double* out, const double* a, const double* b, unsigned n);  // out = a - b
void CopyVec3Array(double* dst, const double* src, unsigned n);                   // n vectors
void CopyVec4Array(double* dst, const double* src, unsigned n);                   // n quaternions
void CopyDoubleArray(double* dst, const double* src, unsigned n);

// In place to unit length; a zero quaternion is left as it is.
void NormalizeQuaternion(double* q);

// Index 0 .. 9 of the first smallest of ten values (a NaN is never chosen
// over an earlier value).
int IndexOfMinimum10(const double* a);

void QuaternionToMatrix(const double* q, double* m);            // R(q)
void QuaternionToMatrixTransposed(const double* q, double* m);  // R(q)'

// forward != 0: out = R(q) v; forward = 0: out = R(q)' v (turned back).
// q is used as it is; out must not overlap v.
void RotateVectorByQuaternion(double* out, const double* v, const double* q, int forward);

void EulerToQuaternion(double* q, const double* angles);

// Z-Y-X angles in degrees, out = (about Z, about Y, about X); q is normalised
// in place. Returns 1.
int QuaternionToEulerZyxDeg(double* q, double* out);

// The same angles of the rotation from q1 to q2 (conj(q1) (x) q2); both are
// normalised in place. Returns 1.
int RelativeRotationToEulerZyxDeg(double* q1, double* q2, double* out);

// Leg inverse kinematics helpers. DirectionToQuaternion aims the x axis along
// v (q), writes a reference vector u perpendicular to v and the roll r about
// x that brings u into the plane of y and z.
void DirectionToQuaternion(const double* v, double* q, double* u, double* r);

// Rebuilds a segment's orientation q (in and out) from the points p0 and p1;
// qa, qb and v are the q, r and u that DirectionToQuaternion gave for the
// segment's reference direction. The result stays in q's hemisphere.
void SegmentQuaternionFromPoints(const double* p0, const double* p1, const double* v, double* q,
                                 const double* qa, const double* qb);

// Lets q (in and out) move away from b by as much as c moved away from a,
// measured along b -> q, and beyond that by at most maxAngle (radians).
void RotateTowards(const double* a, const double* b, const double* c, double* q, double maxAngle);

}  // namespace KSVodoRoviv

/*
 * orvanta: data-glove and VR calibration.
 *
 * The library keeps its calibrations in process-wide state, built when it is
 * loaded and gone when it is unloaded: no device calibrated, no two-hand
 * calibration, both hand corrections the identity. There are no handles.
 *
 * Threading: the library has no threads and no locks. Calls may come from any
 * thread, one at a time: no two calls may overlap, getters included.
 *
 * Ownership: every array is the caller's. A call uses it only while it runs and
 * keeps no pointer to it.
 *
 * Axes and units: every position is three doubles x, y, z in the tracking
 * space of the VR system, in metres, z up, the floor at z = 0. Every quaternion
 * is four doubles w, x, y, z (Hamilton product), the orientation of a device or
 * finger segment in that same space. A heading is a turn about z alone.
 *
 * The calibrated frame: an origin P0 on the floor (its z is always 0) and a
 * heading Q0 about z. A calibrated position p is reported as Q0^-1 (p - P0); a
 * device's orientation q is reported as conj(Qd) * q, Qd being the heading the
 * device itself had when it was calibrated, so a device held as it was at
 * calibration reports a yaw of zero.
 *
 * A heading is taken from a quaternion's yaw in a Z-Y-X (yaw, pitch, roll)
 * decomposition; a zero quaternion (an orientation that was lost) has a yaw of
 * zero. A zero quaternion passed to a getter stays zero.
 *
 * Arrays: "read" arrays are only read; "in place" arrays are read and then
 * overwritten with the result. A call that does not change an array leaves
 * every value of it as it was.
 *
 * Failure: no call throws or aborts. A call that cannot do its work, because an
 * array it needs is null or its result would not be finite (or, rarely, memory
 * runs out), changes no state and none of the caller's arrays. The bool calls
 * then return false; the others print one line "Error(<call>): <reason>" on
 * standard output. A getter whose device or calibration is not set reads and
 * changes nothing, without a line; its arrays may then be null.
 */
#ifndef ORVANTA_ORVANTA_H
#define ORVANTA_ORVANTA_H

#include <stdbool.h>

#if defined(_WIN32)
#if defined(ORVANTA_BUILD)
#define ORVANTA_API __declspec(dllexport)
#else
#define ORVANTA_API __declspec(dllimport)
#endif
#else
#define ORVANTA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- All-VR calibration: two hand trackers and a headset ----------------- */

/*
 * Fixes the calibrated frame from the poses of up to two hand trackers (r right,
 * l left) and the headset (h). All arrays are read, none is changed. The arrays
 * of a device whose valid flag is false may be null. A valid tracker needs
 * PosA and QuatA, and PosB when it is the only valid tracker; a valid headset
 * needs both of its arrays.
 *
 *   PosA, QuatA  the tracker's pose now (metres; w x y z).
 *   PosB         used by a single-tracker calibration only: an earlier position
 *                of the same tracker; the direction from PosB to PosA becomes
 *                the frame's +y axis.
 *   QuatB        a second orientation; only whether it is given counts. It is
 *                absent when null or when all four values are below 1e-8 in
 *                magnitude.
 *   hPos, hQuat  the headset's pose.
 *
 * Every call first marks both trackers not calibrated and the headset calibrated
 * exactly when hValid is true (its heading then taken from hQuat). Then:
 *   - both trackers valid and more than 0.001 m apart in x or in y: the frame's
 *     x axis points from the left tracker to the right one, P0 is their midpoint
 *     on the floor, and both trackers become calibrated. Closer than that, both
 *     stay not calibrated and Q0 and P0 keep their values.
 *   - one tracker valid: the direction PosB -> PosA is the frame's +y axis and
 *     P0 lies 0.2 m beside the tracker on the floor (along the frame's -x axis
 *     for the right tracker, +x for the left one); that tracker becomes
 *     calibrated.
 *   - if neither QuatB is present and the headset is valid, the headset's
 *     heading is the frame's heading and P0 is the floor point 0.5 m ahead of
 *     the headset along the frame's +y axis, overriding the trackers' frame.
 *
 * InitialAllVRCalibration replaces the origin. InitialAllVRCalibrationV2 with
 * replaceOrigin false adds the new origin to the stored one instead (repeated
 * calls accumulate; z is still 0).
 *
 * Returns true, or false (nothing changed) when an array needed by a valid
 * device is null, when a number in such an array or in a valid tracker's QuatB
 * is NaN or infinite, which also prints one line, or when the calibration
 * would not be finite.
 */
ORVANTA_API bool InitialAllVRCalibration(bool rValid, const double rPosA[3], const double rPosB[3],
                                         const double rQuatA[4], const double rQuatB[4],
                                         bool lValid, const double lPosA[3], const double lPosB[3],
                                         const double lQuatA[4], const double lQuatB[4],
                                         bool hValid, const double hPos[3], const double hQuat[4]);
ORVANTA_API bool InitialAllVRCalibrationV2(bool rValid, const double rPosA[3],
                                           const double rPosB[3], const double rQuatA[4],
                                           const double rQuatB[4], bool lValid,
                                           const double lPosA[3], const double lPosB[3],
                                           const double lQuatA[4], const double lQuatB[4],
                                           bool hValid, const double hPos[3], const double hQuat[4],
                                           bool replaceOrigin);

/*
 * The three device transforms of the calls below, in one call and in this
 * order: right tracker (rPos, rQuat), left tracker (lPos, lQuat), headset (hPos,
 * hQuat), each in place while its device is calibrated and untouched otherwise.
 * An array passed for two calibrated devices is transformed by the first, and
 * the second then transforms that result. rUnused and lUnused are never read
 * and may be null. A device that is not calibrated may pass null arrays; a null
 * array of a calibrated device leaves all six arrays unchanged.
 */
ORVANTA_API void GetAllVRCalibrationData(double rPos[3], double rQuat[4], const void* rUnused,
                                         double lPos[3], double lQuat[4], const void* lUnused,
                                         double hPos[3], double hQuat[4]);

/*
 * One device's live pose, in place, into the calibrated frame: pos (metres,
 * tracking space) becomes Q0^-1 (pos - P0); quat becomes conj(Qd) * quat. While
 * the device is not calibrated neither array is read or changed.
 */
ORVANTA_API void GetAllRTracker(double pos[3], double quat[4]);
ORVANTA_API void GetAllLTracker(double pos[3], double quat[4]);
ORVANTA_API void GetAllVRGlasses(double pos[3], double quat[4]);

/*
 * These two calls do nothing at all. In particular ResetAllVRCalibration does
 * not reset the all-VR calibration: it lasts until the next
 * InitialAllVRCalibration(V2) or until the library is unloaded.
 */
ORVANTA_API void GetAllGlove(void);
ORVANTA_API void ResetAllVRCalibration(void);

/* ---- Per-hand finger correction ------------------------------------------ */

/*
 * Sets one hand's correction from two orientations (w x y z, read only); only
 * their headings (yaw of a Z-Y-X decomposition) count. With yaws A of qA and B
 * of qB the correction turns every finger quaternion of that hand about z by
 * B - A + 90 degrees for the right hand and B - A - 90 degrees for the left hand.
 * A null argument, or a correction that would not be finite, prints a line and
 * keeps the hand's former correction.
 */
ORVANTA_API void InitialRHand(const double qA[4], const double qB[4]);
ORVANTA_API void InitialLHand(const double qA[4], const double qB[4]);

/*
 * Applies the hand's correction to its 20 finger quaternions (one w x y z row
 * each), in place, turning each about z by the angle its Initial call set.
 * With no correction set (at load and after Close) they are returned
 * unchanged. A null array, or a result that would not be finite, prints a line.
 */
ORVANTA_API void GetCalculationDataRHand(double q[20][4]);
ORVANTA_API void GetCalculationDataLHand(double q[20][4]);

/* Resets both hand corrections to the identity. The VR and two-hand
   calibrations stay as they are. */
ORVANTA_API void Close(void);

/* ---- Two-hand calibration ------------------------------------------------ */

/*
 * Fixes a frame from two points a and b (metres, read only): origin their
 * midpoint (z included), x axis pointing from b to a. Returns false, and marks
 * the calibration not valid, when the points are less than 0.001 m apart in x
 * and in y (heading and origin then keep their values); false with nothing
 * changed when an argument is null or the frame would not be finite.
 */
ORVANTA_API bool InitialDoubleCalibration(const double a[3], const double b[3]);

/*
 * While the two-hand calibration is valid, rewrites all four arrays in place
 * into its frame: the positions p1 and p2 become heading^-1 (p - origin), and
 * each of the 20 finger quaternions of q1 and q2 becomes conj(heading) * q.
 * While it is not valid, nothing is read or changed.
 */
ORVANTA_API void GetDoubleHandCalibrationData(double q1[20][4], double q2[20][4], double p1[3],
                                              double p2[3]);

/* Makes the two-hand calibration not valid (heading identity, origin zero). */
ORVANTA_API void ResetDoubleHandCalibration(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVANTA_ORVANTA_H */

/*
 * kinovar: offline motion takes.
 *
 * Ownership. A take of one person is a MotionData record owned by the caller
 * (several persons: a contiguous array of records). The library allocates the
 * four frame arrays inside it and releases them in DeleteMD, DeleteMDMuti and
 * in the calls that replace a record's arrays (said at each call); release
 * them through the library only. Zero-fill a record before the library first
 * writes into it: those calls release any frame array they find there. Once a
 * call has replaced a record's arrays, pointers into the old ones are dangling.
 * A record passed by value is a shallow copy: the call reads the caller's
 * frame arrays through it and never changes or keeps them.
 *
 * Units and axes. Positions in metres, right-handed with z up; frequencies in
 * Hz (frames per second); timestamps in milliseconds. Quaternions are four
 * doubles w, x, y, z (Hamilton product). A segment's quaternion is its absolute
 * rotation away from the reference pose (identity for every segment is the
 * reference pose itself), not a rotation relative to its parent. BVH and FBX
 * files are written in centimetres with y up: a take's position (x, y, z)
 * becomes (-100 x, 100 z, 100 y) there.
 *
 * Threading. Every call runs to completion on the caller's thread; the library
 * starts no thread and takes no lock. While a long call runs, a second thread
 * may call GetProgress and the progress and cancel calls of the exports and the
 * FBX import, and nothing else. A second FBX export of one kind, or a second
 * FBX import call, started while one runs is refused as busy. All other calls
 * must not overlap a call on the same records, nor one that shares library
 * state with it: two motion-file loads or saves, a save and a CSV export,
 * anything between WriteMDFileHead and CloseMDFile, two pose edits, two CSV or
 * two BVH exports.
 * Let one thread poll each progress slot or FBX progress: the first poll that
 * reads a finished 1.0 clears it for everyone.
 *
 * Paths and names are NUL-terminated UTF-8; a missing extension is appended
 * (".md", ".mdm", ".csv", ".bvh", ".fbx", ".json"), the test ignoring case.
 *
 * Failure. No call throws or aborts. A null pointer argument or memory that
 * runs out leaves the caller's records and files as they were. A failure is
 * reported by the call's result where it has one, by progress stage 3 in the
 * exports and the FBX import, and by one line "Error(<call>): <reason>" on
 * standard output where the call says so and in every call without a result.
 * What a call describes as changing nothing (a frame outside the take, say) is
 * no failure. A take whose values are all finite gets none that is not: a
 * call that would leave one (from an orientation or a length so large that
 * its square overflows) changes nothing and prints "Error(<call>): the result
 * would not be finite; the take is unchanged". Lines on standard output are
 * GBK (code page 936) text on every platform.
 */
#ifndef KINOVAR_KINOVAR_H
#define KINOVAR_KINOVAR_H

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KINOVAR_BUILD)
#define KINOVAR_API __declspec(dllexport)
#else
#define KINOVAR_API __declspec(dllimport)
#endif
#else
#define KINOVAR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Body joints, in this order everywhere: 0 Hips, 1-4 right upper leg, lower leg,
   foot, toe, 5-8 the same on the left, 9-12 Spine to Spine3, 13 Neck, 14 Head,
   15-18 right shoulder, upper arm, lower arm, hand, 19-22 the same on the left.
   Hand joints: 0 wrist (the body's joint 18 or 22), 1-3 thumb, then four joints
   each of the index, middle, ring and pinky fingers, from the palm outwards.
   Face weights: 52 blend-shape channels in alphabetical order of their names,
   BrowDownLeft first, TongueOut last. */
enum {
  KINOVAR_BODY_JOINTS = 23,
  KINOVAR_HAND_JOINTS = 20,
  KINOVAR_CONTACT_POINTS = 18,
  KINOVAR_FACE_WEIGHTS = 52
};

/* One frame of the body. */
typedef struct BodyFrame {
  double segmentQuat[23][4]; /* absolute orientation of each body segment, w x y z */
  double storedBlockA[7][3]; /* carried along and stored, never interpreted */
  double storedBlockB[7][3]; /* carried along and stored, never interpreted */
  double jointPos[23][3];    /* metres, z up; joint 0 is the root (stored), 1..22 from kinematics */
  double contactPoints[18][3]; /* metres, z up, from kinematics; right toe 0-3, right ankle 4-8,
                                  left toe 9-12, left ankle 13-17 */
  double rootVelocity[3];      /* metres per second; the rebuild fills and uses it in flight */
  uint32_t supportCode;        /* 0 none, 1 held, 3 right foot, 4 left foot, 5 third and fourth
                                  contact, 6 fourth, 7 third, 8 take-off, 9 airborne */
  uint32_t supportSubCode;   /* contacts touching: 1 held, 2 both feet, 3 right, 4 left, 5 third and
                                fourth, 6 fourth, 7 third, 9 none */
  double rightFootContact;   /* 0.0 or 1.0; read by the support refinement */
  double leftFootContact;    /* 0.0 or 1.0; read by the support refinement */
  uint8_t airborne;          /* 1 with support codes 8 and 9, else 0 */
  uint8_t extraFlags[3];     /* stored only */
  double extraVectors[3][3]; /* stored only */
  double extraQuats[3][4];   /* stored only, w x y z */
  uint32_t timestamp;        /* milliseconds */
} BodyFrame;

/* One frame of one hand. */
typedef struct HandFrame {
  double storedVectorA[3]; /* stored only */
  double storedVectorB[3]; /* stored only */
  double wristPos[3];      /* metres; copied from body joint 18 (right) or 22 (left) */
  double jointQuat[20][4]; /* absolute orientation of each hand joint, w x y z; 0 is the wrist */
  uint8_t handFlag;        /* stored only */
  double extraVector[3];   /* stored only */
  double extraQuat[4];     /* stored only */
  uint32_t timestamp;      /* milliseconds */
} HandFrame;

/* One frame of the face. */
typedef struct FaceFrame {
  double weights[52];     /* blend-shape weights, channels in alphabetical order of their names */
  double extraQuat[4];    /* stored only */
  double extraValues[26]; /* stored only */
  uint32_t timestamp;     /* milliseconds */
} FaceFrame;

/* One person's take. The record is the caller's, the frame arrays the library's.
   Every present part holds frameCount frames; a part with a null pointer is absent. */
typedef struct MotionData {
  double bodyRefPos[23][3];      /* reference (T-pose) joint positions, metres, z up */
  double rightHandRefPos[20][3]; /* reference right-hand joint positions, metres */
  double leftHandRefPos[20][3];  /* reference left-hand joint positions, metres */
  double frequency;              /* frames per second */
  int32_t frameCount;            /* frames in every present part */
  BodyFrame* body;               /* frameCount frames, or NULL when absent */
  HandFrame* rightHand;          /* frameCount frames, or NULL */
  HandFrame* leftHand;           /* frameCount frames, or NULL */
  FaceFrame* face;               /* frameCount frames, or NULL */
} MotionData;

/* Step switches of DataRebuildWithParam (non-zero runs the step group), 48 bytes. */
typedef struct RebuildParam {
  uint8_t refineSupport;    /* support phases refined from the centre of mass */
  uint8_t airborneVelocity; /* vertical root velocity through flights */
  uint8_t flightPhase;      /* ballistic correction of flights */
  uint8_t footfallHeight;   /* heights at footfalls */
  uint8_t footLock;         /* planted feet held by leg inverse kinematics, ground and drift */
  uint8_t finalSmoothing;   /* a last smoothing of orientations and root */
  int32_t firstFrame;       /* negative: 0 */
  int32_t lastFrame;        /* 0 or negative: the last frame */
  uint8_t reserved[32];
} RebuildParam;

/* Range and part switches of DataRedirectWithParam, 48 bytes. */
typedef struct RedirectParam {
  uint8_t reserved0[8];
  int32_t firstFrame;      /* negative: 0 */
  int32_t lastFrame;       /* negative: the last frame; 0 keeps frame 0 only */
  double referenceRoot[3]; /* metres; x and y place the root at the start of the range */
  uint8_t legSwitch;       /* non-zero: legs retargeted */
  uint8_t armSwitch;       /* non-zero: arms retargeted */
  uint8_t handSwitch;      /* non-zero: hands retargeted */
  uint8_t reserved1[5];
} RedirectParam;

/* Progress of an export or import: stage 0 idle or just started, 1 preparing,
   2 frames being written or read, 3 failed, cancelled or refused as busy,
   4 finished (fraction 1.0). fraction runs from 0.0 to 1.0. */
typedef struct ExportProgress {
  int32_t stage;
  float fraction;
} ExportProgress;

/* ---- Records ---- */

/* Deep copy of src into *dst: dst's arrays are released, then dst gets src's fixed part and
   arrays of its own for every part src has. dst may be src itself or a copy of it. Out of
   memory: dst stays as it was. */
KINOVAR_API void CopyMD(MotionData* dst, MotionData src);
/* Releases and nulls the frame arrays of one record, or of records[0 .. count - 1]; the fixed
   part stays. DeleteMDMuti prints a line saying so when done, also for a count below 1. */
KINOVAR_API void DeleteMD(MotionData* md);
KINOVAR_API void DeleteMDMuti(MotionData* records, int count);
/* Passes every record of the take through the motion-file scrambler, or its inverse, in place:
   the record then holds the numeric reading of the scrambled bytes. Unscrambling a scrambled
   take gives it back at the file's resolution (see SaveMD). */
KINOVAR_API void MDEncrypt(MotionData* md);
KINOVAR_API void MDDecrypt(MotionData* md);

/* ---- Motion-data files ----
   A failure prints one line and leaves the records and any existing file as they were.
   Refused so, before anything is read or written: a path whose file name is empty, only the
   extension or a folder's "." or ".." ("", "takes/", "takes/.md", ".", "takes/.."), and one
   under which a folder, a FIFO or a device stands. Progress slots 4 (saving) and 5 (reading)
   end at 1.0 on every path. */

/* Saves one take as ".md", or persons[0 .. count - 1] as ".mdm". The file is written beside
   the target and takes its place only when complete. Every part the take has is saved; several
   persons are saved with person 0's parts and frame count, and a person lacking one of those
   refuses the save. Values are stored as scaled integers, truncated and held to each field's
   range (a value beyond it, infinity included, as its nearest bound; NaN as its lowest):
   positions to 0.01 mm (reference positions to 1 mm), quaternion components to 1e-4,
   frequency to 0.1 Hz, face weights to 0.01. Joint positions 1..22 and contact points are not
   stored; a load recomputes them. */
KINOVAR_API void SaveMD(MotionData md, const char* path);
KINOVAR_API void SaveMDMult(MotionData* persons, const char* path, uint32_t count);
/* *count := the persons a LoadMDMult of the file fills (1 for a single-person file), or 0 when
   it cannot be loaded. ".mdm" is appended when missing. */
KINOVAR_API void GetLoadMDCount(const char* path, uint32_t* count);
/* Loads a ".md" file into *md, or an ".mdm" file into persons[0 ..], an array of the length
   GetLoadMDCount gives; the records' old arrays are released. Joint positions are recomputed,
   and takes whose file holds frame times are put on an even grid of 1000 / frequency ms.
   A take from a versioned file always has a face part. */
KINOVAR_API void LoadMD(const char* path, MotionData* md);
KINOVAR_API void LoadMDMult(const char* path, MotionData* persons);

/* ---- Streaming a take into a file while it is captured ----
   One stream per process: a header call opens it (replacing an existing file), each append
   writes and flushes one frame, CloseMDFile ends it. The file loads at any moment with all
   the frames appended so far; unloading the library closes an open stream. A failing stream
   prints one line; appends without an open stream do nothing. A header call refuses the paths
   the motion-data files refuse, with one line, and leaves no stream open. */

/* Opens "path.md" for one person: body holds 23 x 3 and rightHand and leftHand 20 x 3
   reference positions (metres), row after row; the flags (non-zero) choose the parts that
   every frame writes. A reference joint at the origin, other than the body's root and the hand
   wrists, is written just off its parent. Values are stored as SaveMD stores them. */
KINOVAR_API void WriteMDFileHead(const char* path, double* body, double* rightHand,
                                 double* leftHand, double frequency, uint8_t bodyFlag,
                                 uint8_t rightFlag, uint8_t leftFlag, uint8_t faceFlag);
/* Opens "path.mdm" for persons[0 .. count - 1], their reference positions with one
   frequency for all. */
KINOVAR_API void WriteMDFileHeadMult(const char* path, MotionData* persons, double frequency,
                                     uint8_t bodyFlag, uint8_t rightFlag, uint8_t leftFlag,
                                     uint8_t faceFlag, int count);
/* Appends one frame of a single-person stream: the given frames, or frame 0 of each part of
   *md (zero frames for absent parts). A timestamp of 0 is replaced by the milliseconds since
   the library was loaded. */
KINOVAR_API void AppendFrameData(BodyFrame body, HandFrame right, HandFrame left, FaceFrame face);
KINOVAR_API void AppendFrameData_(MotionData* md);
/* Appends frame 0 of every person's parts; count must be the person count of the header. */
KINOVAR_API void AppendFrameData_Mult(MotionData* persons, int count);
KINOVAR_API void CloseMDFile(void);

/* The progress of the long calls, 0.0 to 1.0, by slot: 0 SetFrequency and ReshapeMDMulti,
   1 CutMD, 2 DataRebuild and DataRebuildWithParam, 3 DataRedirect and DataRedirectWithParam,
   4 saving, 5 reading a motion-data file, 6 LastAndFirstFrameConnect. A slot that has read
   1.0 once reads 0.0 until its call runs again. Other slots read 0.0. May be called from a
   second thread. */
KINOVAR_API double GetProgress(int slot);

/* ---- Take operations ----
   In place on the caller's record; a call that makes new frames replaces the record's arrays.
   Frame numbers count from 0. */

/* Resamples the take at frequency Hz (0 or below: 1 Hz): new frame j blends the two old frames
   around j * old / new frequency; timestamps become 0. A take whose own frequency is not
   positive stays as it was, with one line. */
KINOVAR_API void SetFrequency(MotionData* md, double frequency);
/* Keeps frames start_num .. end_num, both included; a negative end_num means the last frame.
   Numbers outside the take are clamped, each with one line; a take without frames stays. */
KINOVAR_API void CutMD(MotionData* md, int start_num, int end_num);
/* Resamples every take of persons[0 .. count - 1] whose frequency is not exactly frequency,
   then lengthens the shorter ones to the longest by repeating their last frame; a part another
   take has is added as zero frames. All or nothing: if one take cannot be resampled, every
   record stays as it was. */
KINOVAR_API void ReshapeMDMulti(MotionData* persons, uint32_t count, double frequency);
/* Fills the gap between two key frames: frames 0 and 1 of each part of src carry the frame
   numbers a and b of an 8-bit counter. *dst gets one frame for every number from a to b (a b
   below a is reached past 255: a = 250, b = 5 gives 12 frames; equal numbers give the two keys),
   keys copied whole, the frames between blended (rotations slerped, values linear, codes from
   the nearer key, stored-only fields and timestamps 0), and frameCount. Its fixed part stays;
   its old frame arrays are released, and a part src lacks is absent afterwards. dst may be the
   record src was copied from. An a more than 255 above b, or a part of src with fewer than two
   frames, leaves dst as it was, with one line. */
KINOVAR_API void InterpolationFrameData(MotionData src, MotionData* dst, uint32_t a, uint32_t b);
/* Makes the take loop: the last frame takes the first frame's local joint rotations (body and
   hands) and root position, ramped in over the last rotationFrames and translationFrames frames
   (clamped to the take). The face, contact points and stored-only fields stay. Prints one line
   for each part present. */
KINOVAR_API void LastAndFirstFrameConnect(MotionData* md, int rotationFrames,
                                          int translationFrames);

/* ---- Reconstruction and retargeting ----
   In place on the caller's record. Steps act on ranges of two frames or more. A take without a
   body part is left as it was, except that MotionFIKDrive still smooths its hands and face and
   the retargeting calls still replace its reference positions (and cut it to the range). */

/* Rebuilds the take into plausible full-body motion from its segment orientations and support
   codes: support phases, root translation, foot locking, flights, ground and drift, smoothing.
   The param block switches step groups and limits them to a frame range; the roots after the
   range move with it, and joint positions are refreshed from its first frame to the end. */
KINOVAR_API void DataRebuild(MotionData* md);
KINOVAR_API void DataRebuildWithParam(MotionData* md, RebuildParam param);
/* Retargets the take onto the target skeletons (joint positions in metres, the joint orders of
   MotionData), which become its reference positions, and corrects the root's path. The param
   version retargets the parts switched on over a frame range: the record keeps that range only,
   in new arrays, its root starting at referenceRoot's x and y; a range beyond the take is
   clamped as by CutMD, with its lines. A target skeleton, or the x and y of referenceRoot,
   holding a number that is not finite is refused with one line, and the take stays as it
   was. */
KINOVAR_API void DataRedirect(MotionData* md, double body[23][3], double rightHand[20][3],
                              double leftHand[20][3]);
KINOVAR_API void DataRedirectWithParam(MotionData* md, double body[23][3], double rightHand[20][3],
                                       double leftHand[20][3], RedirectParam param);
/* Root translation rebuilt from the support codes and flight velocities, and joint positions
   refreshed; nothing else. */
KINOVAR_API void MotionDrive(MotionData* md);
/* A rebuild centred on foot locking. */
KINOVAR_API void MotionFIKDrive(MotionData* md);
/* MotionDrive after a correction of the footfall heights. */
KINOVAR_API void FootFallRebuild(MotionData* md);
/* Contact flags of frames, five bytes each in this order: held, left foot, right foot, third
   contact, fourth contact (0 or 1). GetFlag_zupt writes the flags of one frame (a frame outside
   the take, or code 5 without both feet, leaves them as they were; an unlabelled frame reads
   as held). Zupt_SemiAuto labels frames start .. start + count - 1 from five arrays of count
   flags, element k for frame start + k: it sets each frame's support code, sub-code and
   airborne flag; frames outside the take are skipped. */
KINOVAR_API void GetFlag_zupt(MotionData* md, int frame, uint8_t flags[5]);
KINOVAR_API void Zupt_SemiAuto(MotionData* md, int start, uint8_t* flags0, uint8_t* flags1,
                               uint8_t* flags2, uint8_t* flags3, uint8_t* flags4, int count);
/* Sets one frame's supportCode, supportSubCode and airborne as given, unchecked; a frame
   outside the take changes nothing. */
KINOVAR_API void Zuptdata_SemiAuto(MotionData* md, int frame, uint32_t code, uint32_t subCode,
                                   uint8_t airborne);
/* Turns both arms of every frame for a model whose arms rest at another angle: the right arm by
   -angle and the left by +angle (radians) about the body's horizontal axis across the hips'
   heading, the less the further an upper arm has turned away from hanging. Joint positions are
   refreshed. An angle that is not finite is refused with one line, and the take stays as it
   was. */
KINOVAR_API void AdjustArmsQuatForModel(MotionData* md, double angle);

/* ---- Pose editing ----
   An edit moves the root of a frame by move (metres, added to jointPos[0]) and turns joint
   `joint` by turn (degrees about x, y and z, added to the segment's absolute Euler angles,
   composed z * y * x). Joints: 0-22 the body, 23-41 right-hand and 42-60 left-hand joints 1-19
   (the wrists turn through body joints 18 and 22). mode 0 turns the joint alone, 1 carries the
   joints that hang from it along, any other value moves and turns nothing. The edited frame's
   joint, contact and wrist positions are recomputed. Every quaternion of a source with a body
   part is normalised in place, whether a frame is edited or not. A frame outside the take, a
   joint of 61 and above or a source without a body part edits no frame; a move or turn that is
   not finite changes nothing at all. Two pose edits must not overlap. */

/* Edits frame `frame` of *md in place (its arrays are replaced). In mode 1 a joint that carries
   others keeps its angles between calls, process-wide, so that successive turns add up; a
   non-zero reseed first takes them afresh from the pose. */
KINOVAR_API void SingleframePose(MotionData* md, uint32_t mode, uint32_t frame, uint32_t joint,
                                 double move[3], double turn[3], uint8_t reseed);
/* *dst := a copy of *src (as it was on entry) with one frame edited, the angles taken from the
   pose; dst's old arrays are released. Nothing is written to dst when no frame is edited.
   src and dst may be one record. */
KINOVAR_API void SingleframeKeyPose(MotionData* src, MotionData* dst, uint32_t mode, uint32_t frame,
                                    uint32_t joint, double move[3], double turn[3]);
/* *dst := *src with one edit reached over a blend-in, held and released over a blend-out.
   keys: blend-in start, hold start, key frame, hold end, blend-out end (a negative entry is
   absent; the key frame must be present, the present entries must not decrease and must lie in
   the take, or dst gets a plain copy, as it does from a source without a body part). A non-zero
   carryRoot moves the roots of every later frame by the offset the edit leaves at its last frame.
   A turn is blended at unit length, and the key frame of each blend receives the whole edit,
   also where the joint stands still. option has no effect. dst's old arrays are released; dst
   may be src. */
KINOVAR_API void MultiframeKeyPose(MotionData* src, MotionData* dst, uint32_t mode, int keys[5],
                                   uint32_t joint, double move[3], double turn[3], uint8_t option,
                                   uint8_t carryRoot);

/* ---- CSV and BVH export ----
   The record is read, never changed. No claim protects these: two CSV exports, or two BVH
   exports, must not overlap. A cancel (from a second thread) ends the export like a finish: the
   file holds the lines written so far, stage 4, fraction 1.0. The file is written beside the
   target and takes its place when the export ends, a cancelled one too, so a failed export
   leaves an existing file as it was. Failure is stage 3 with fraction 1.0; a null argument, a
   refused path (as the motion-data files refuse it), a file that cannot be created or not written
   completely and (BVH) a frequency that is not positive also print one line. The progress calls
   copy stage and fraction as they stand and may be called from a second thread. */

/* One line of column titles, then one line per frame: the timestamp (ms), then for each part
   switched on in parts (body, right hand, left hand, face; non-zero selects) and present, the
   quantities switched on in quantities: position (m), quaternion (w x y z), and for the body
   velocity (m/s), acceleration (m/s^2) and angular velocity (rad/s); face parts give their
   weights. A take without frames writes no file. */
KINOVAR_API void ExportCSV(const char* path, MotionData md, int parts[4], int quantities[5]);
/* The title of every value column of the take's present parts, one a line. */
KINOVAR_API void ExportCSVTitle(const char* path, MotionData md);
KINOVAR_API void CancelExportCSV(void);
KINOVAR_API void GetExportProgressCSV(ExportProgress* out);
/* The joint tree from the reference positions (with the fingers when a hand part is present),
   a rest-pose line, then one line per frame: root position and each joint's Euler angles
   relative to its parent, in degrees; frame time 1 / frequency. namingScheme 1 gives the
   alternate bone names, any other value the default ones. rotationOrder 0-5 is ZYX, ZXY, YZX,
   YXZ, XYZ, XZY; any other value keeps the order of the previous BVH export (YXZ at first). A
   take without body or frames, or without a positive frequency, writes no file. */
KINOVAR_API void ExportBVH(const char* path, MotionData md, int namingScheme, int rotationOrder);
KINOVAR_API void CancelExportBVH(void);
KINOVAR_API void GetExportProgressBVH(ExportProgress* out);

/* ---- FBX export ----
   The records are read, never changed. writerFormat 0 writes binary FBX 7.4, 1 and any other
   value ASCII. The file is written beside the target and takes its place only when complete,
   so a failed export leaves an existing file as it was. A second export of the same kind while
   one runs is refused as busy (stage 3; the running export goes on). Null arguments fail with
   code 15 and one line, before any work; so do refused paths (a file name that is empty, only
   ".fbx", "." or "..", or a folder, a FIFO or a device under it), the output path and, for the
   model export, the model of each person.

   Progress calls (two names each, from any thread): {0, 0.0} until an export of the kind has
   started; then its stage and fraction, which stays below 1.0 until the file is saved. The
   first call that returns the finished {4, 1.0} clears it, and later calls return {0, 0.0}
   until the next export. A failure stays at stage 3 until the next export. Cancel calls (two
   names each) clear the running export's flag and nothing else. */

/* A skeleton-only file of persons[0 .. *count - 1] (a count of 0 or below: a file without
   persons): per person a reference root "KESTOR_Reference", "KESTOR_Reference(1)" and so on, a
   skeleton of the body and both hands from its reference positions, a rest pose, and one
   constant key per frame after a rest key at time 0, all in one stack. Keys lie at a person's
   own frequency, except that one within 1% of 60 Hz, or not a positive number, is keyed at 60
   frames a second. An absent hand keeps its rest pose on the wrist; a person without a body
   keeps the body in the rest pose while its hands move. A cancel is seen before each person: one
   that comes during the last person does not stop the export. Returns 0 written, 2 busy or
   cancelled, 11 no FBX context could be made, 13 the skeleton could not be built, 15 the file could
   not be written (its reason printed on one line). ExportFBX writes one person and reports only
   through its progress. Angle keys step by at most half a turn, except where a joint has
   wound up eight turns one way: there a key steps back whole turns, to keep its precision. */
KINOVAR_API int ExportFBXSkeleton(const char* path, MotionData* persons, int* count,
                                  int writerFormat);
KINOVAR_API void ExportFBX(const char* path, MotionData* md, int writerFormat);
KINOVAR_API void CancelExportFBX(void);
KINOVAR_API void CancelExportFBXSkeleton(void);
KINOVAR_API void GetExportProgressFBX(ExportProgress* out);
KINOVAR_API void GetExportProgressFBXSkeleton(ExportProgress* out);
/* Keys persons[0 .. *count - 1] onto the FBX models named in modelPaths, one path per person
   separated by ';' (".fbx" appended where missing), and saves them into one new file: each model
   below a node "Reference" with its meshes, skins, materials, textures and blend shapes as
   they are, its own animation left out. The file declares the axes of the first model, which
   stands as in its own file; a later model of other axes is turned into them. After a key of
   the model's own pose at time 0, the skeleton nodes found in a model get constant rotation
   keys, the Hips translation keys, and the face channels named in the settings the face
   weights unscaled; the settings also choose the frames between keys and the stack. A person
   without frames is placed but not keyed. A cancel is seen before each frame. Angle keys step
   by at most half a turn, except where a joint has wound up eight turns one way: there a key
   steps back whole turns, to keep its precision. Returns 0 written, 1 busy, 2 cancelled, 11 or 12
   no FBX context or scene could be made, 14 a model could not be read or the list is shorter than
   the count, 15 a person has frames but no positive frequency (nothing is written) or the file
   could not be written; codes other than 0, 1 and 2 print their reason on one line.
   ExportFBXWithBS keys one person onto one model, binary, and returns true when written. */
KINOVAR_API int ExportFBXSkin(const char* outPath, MotionData* persons, const char* modelPaths,
                              int* count, int writerFormat);
KINOVAR_API bool ExportFBXWithBS(const char* modelPath, MotionData* md, const char* outPath);
KINOVAR_API void CancelExportFBXSkin(void);
KINOVAR_API void CancelExportFBXWithBS(void);
KINOVAR_API void GetExportProgressFBXSkin(ExportProgress* out);
KINOVAR_API void GetExportProgressFBXWithBS(ExportProgress* out);
/* Loads the model export's settings from a JSON file (".json" appended where missing) for the
   exports that follow. A path that is blank or cannot be opened prints a line asking for a
   correct path and returns false with the settings as they were. A file that cannot
   be read as settings prints one line, shows a message box (on Windows it waits to be closed),
   resets the settings to their defaults and returns false. Refused, with one line and the
   settings as they were, while a model export runs, and for a path whose file name is empty,
   only ".json", "." or ".." ("takes/") or under which a folder, a FIFO or a device stands. The
   library writes a template with the defaults, "KSSampleSettingsForWriteAnimToFbx.json", beside
   the host program when it loads and finds none there, or an empty one; the template is written
   beside its name and put in place when whole, and one that cannot be written prints
   "Error invalid path!". */
KINOVAR_API bool LoadWriteMotionSettingsJsonWithBS(const char* path);

/* ---- FBX import ----
   One file at a time: GetMotionInfoFBX or GetModelCountFBX loads it in place of the last and
   keeps it for the calls that follow. A model is the parent of a skeleton node whose name holds
   "hip" in any case. Extracted records are in metres, z up: forward kinematics on a record gives
   the file's joint positions. Per frame a record gets each joint's rotation from the unanimated
   pose, the Hips' position and the face channels' weights as their curves hold them; its reference
   positions come from the unanimated pose, frequency is the file's frame rate truncated to a
   whole number. The four calls that load or extract share one claim: one started while another
   runs is refused as busy (code 1, stage 3). Failures are given by the result and stage 3; null
   arguments and refused paths (a file name that is empty, only ".fbx", "." or "..", or a folder,
   a FIFO or a device under it) also print one line, and the file loaded before stays loaded. */

/* Loads a file and lists its animation stacks and models: *stackNames and *modelNames point to
   ';'-separated, NUL-terminated text held by the library and valid until the next
   GetMotionInfoFBX, with its length in bytes (without the NUL) and the count. A name that
   repeats is listed with "(1)", "(2)"... The first stack and model are selected. Returns true
   when the file loaded and has a stack, a model and two frames or more; false also when busy.
   The outputs are written as far as the listing got. */
KINOVAR_API bool GetMotionInfoFBX(const char* path, char** stackNames, uint32_t* stackNamesLength,
                                  int* stackCount, char** modelNames, uint32_t* modelNamesLength,
                                  uint32_t* modelCount);
/* Selects the stack and model listed under these names; a name not listed selects none. The
   extraction takes every model whatever is selected. Refused, with one line, while an import
   call runs. */
KINOVAR_API void SelectMotionFBX(const char* stackName, const char* modelName);
/* Extracts the selected stack into out[0 .. modelCount - 1], one record per listed model.
   Waits one second once when an import call runs. Returns true when done; false when busy,
   cancelled, without a selected stack (GetModelCountFBX selects none), or when the span holds
   more than 2,000,000 frames, all models together. A span without keys gives one frame. It does
   not set up a progress report: GetExtractProgressFBX shows it only while the report of an
   earlier ExtractMotionFBXToMDMulti is still unread. */
KINOVAR_API bool ExtractMotionFBXToMD(MotionData* out);
/* Loads a file and sets *count to its models; prints one line per model. Returns 0 done,
   1 busy, 14 the file could not be read or its path is refused. */
KINOVAR_API int GetModelCountFBX(int* count, const char* path);
/* Extracts the only stack of the file loaded last into out[0 .. count - 1], one record per
   model; path is not used. Returns 0 done, 1 busy, 2 cancelled, 41 no stack, 43 fewer than two
   frames, or more than 2,000,000 all models together, 45 more than one stack. */
KINOVAR_API int ExtractMotionFBXToMDMulti(MotionData* out, const char* path);
/* Extraction records get new arrays; arrays they held before are not released, so pass records
   without them. A cancel stops before the next frame: records done keep their frames, the one
   in progress the frames done so far, later ones are not touched. Progress, from any thread,
   behaves as the FBX exports' does, set by ExtractMotionFBXToMDMulti. */
KINOVAR_API void CancelExtractMotionFBX(void);
KINOVAR_API void GetExtractProgressFBX(ExportProgress* out);

#ifdef __cplusplus
}
#endif

#endif /* KINOVAR_KINOVAR_H */

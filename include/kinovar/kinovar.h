/*
 * kinovar: offline motion takes.
 *
 * A take of one person is a MotionData record owned by the caller; the library
 * allocates and releases the four frame arrays inside it. Zero-fill a record
 * before the library first writes into it: the loaders and the copy release any
 * frame array they find in a destination.
 *
 * Units and axes: positions in metres with z up, frequencies in Hz, times in
 * milliseconds. Quaternions are four doubles w, x, y, z (Hamilton product), the
 * absolute (world) orientation of a segment unless a call says otherwise.
 *
 * Threading: every call runs to completion on the caller's thread. Only the
 * progress and cancel calls may be made from a second thread while a long call
 * runs. Calls that share library state must not overlap (two file loads or saves,
 * anything between WriteMDFileHead and CloseMDFile, two pose edits, two exports
 * of one kind, the FBX import calls).
 *
 * Paths are NUL-terminated UTF-8. A missing extension is appended.
 * No call throws or aborts; failures are reported by results, by progress
 * stage 3 and by one line on standard output.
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
  double contactPoints[18][3]; /* metres; right toe 0-3, right ankle 4-8, left toe 9-12, left ankle
                                  13-17 */
  double rootVelocity[3];      /* metres per second */
  uint32_t supportCode;    /* 0 none, 1 held, 3 right foot, 4 left foot, 5-7 further, 8 take-off, 9
                              airborne */
  uint32_t supportSubCode; /* 2 both feet, 3 right, 4 left, 5-7 further, 9 no contact, 1 held */
  double rightFootContact; /* 0.0 or 1.0 */
  double leftFootContact;  /* 0.0 or 1.0 */
  uint8_t airborne;        /* set with support codes 8 and 9 */
  uint8_t extraFlags[3];   /* stored only */
  double extraVectors[3][3]; /* stored only */
  double extraQuats[3][4];   /* stored only, w x y z */
  uint32_t timestamp;        /* milliseconds */
} BodyFrame;

/* One frame of one hand. */
typedef struct HandFrame {
  double storedVectorA[3]; /* stored only */
  double storedVectorB[3]; /* stored only */
  double wristPos[3];      /* metres; copied from body joint 18 (right) or 22 (left) */
  double jointQuat[20][4]; /* w x y z of each hand joint: wrist, thumb 1-3, index, middle, ring,
                              pinky 1-4 */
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

/* One person's take. The record is the caller's, the frame arrays the library's. */
typedef struct MotionData {
  double bodyRefPos[23][3];      /* reference (T-pose) joint positions, metres */
  double rightHandRefPos[20][3]; /* reference right-hand joint positions, metres */
  double leftHandRefPos[20][3];  /* reference left-hand joint positions, metres */
  double frequency;              /* frames per second */
  int32_t frameCount;            /* frames in every present part */
  BodyFrame* body;               /* frameCount frames, or NULL when absent */
  HandFrame* rightHand;          /* frameCount frames, or NULL */
  HandFrame* leftHand;           /* frameCount frames, or NULL */
  FaceFrame* face;               /* frameCount frames, or NULL */
} MotionData;

/* Step switches of DataRebuildWithParam. */
typedef struct RebuildParam {
  uint8_t refineSupport;
  uint8_t airborneVelocity;
  uint8_t flightPhase;
  uint8_t footfallHeight;
  uint8_t footLock;
  uint8_t finalSmoothing;
  int32_t firstFrame; /* negative: 0 */
  int32_t lastFrame;  /* 0 or negative: the last frame */
  uint8_t reserved[32];
} RebuildParam;

/* Range and part switches of DataRedirectWithParam. */
typedef struct RedirectParam {
  uint8_t reserved0[8];
  int32_t firstFrame;      /* negative: 0 */
  int32_t lastFrame;       /* negative: the last frame */
  double referenceRoot[3]; /* metres; x and y place the start of the range */
  uint8_t legSwitch;
  uint8_t armSwitch;
  uint8_t handSwitch;
  uint8_t reserved1[5];
} RedirectParam;

/* Progress of an export or import: stage 0 idle or just started, 1 preparing,
   2 frames being written or read, 3 failed, cancelled or refused as busy,
   4 finished (fraction 1.0). */
typedef struct ExportProgress {
  int32_t stage;
  float fraction;
} ExportProgress;

/* Records and motion-data files */
KINOVAR_API void CopyMD(MotionData* dst, MotionData src);
KINOVAR_API void DeleteMD(MotionData* md);
KINOVAR_API void DeleteMDMuti(MotionData* records, int count);
KINOVAR_API void MDEncrypt(MotionData* md);
KINOVAR_API void MDDecrypt(MotionData* md);
KINOVAR_API void SaveMD(MotionData md, const char* path);
KINOVAR_API void SaveMDMult(MotionData* persons, const char* path, uint32_t count);
KINOVAR_API void GetLoadMDCount(const char* path, uint32_t* count);
KINOVAR_API void LoadMD(const char* path, MotionData* md);
KINOVAR_API void LoadMDMult(const char* path, MotionData* persons);
KINOVAR_API void WriteMDFileHead(const char* path, double* body, double* rightHand,
                                 double* leftHand, double frequency, uint8_t bodyFlag,
                                 uint8_t rightFlag, uint8_t leftFlag, uint8_t faceFlag);
KINOVAR_API void WriteMDFileHeadMult(const char* path, MotionData* persons, double frequency,
                                     uint8_t bodyFlag, uint8_t rightFlag, uint8_t leftFlag,
                                     uint8_t faceFlag, int count);
KINOVAR_API void AppendFrameData(BodyFrame body, HandFrame right, HandFrame left, FaceFrame face);
KINOVAR_API void AppendFrameData_(MotionData* md);
KINOVAR_API void AppendFrameData_Mult(MotionData* persons, int count);
KINOVAR_API void CloseMDFile(void);
KINOVAR_API double GetProgress(int slot);

/* Take operations and reconstruction */
KINOVAR_API void SetFrequency(MotionData* md, double frequency);
KINOVAR_API void CutMD(MotionData* md, int start_num, int end_num);
KINOVAR_API void ReshapeMDMulti(MotionData* persons, uint32_t count, double frequency);
KINOVAR_API void InterpolationFrameData(MotionData src, MotionData* dst, uint32_t a, uint32_t b);
KINOVAR_API void LastAndFirstFrameConnect(MotionData* md, int rotationFrames,
                                          int translationFrames);
KINOVAR_API void DataRebuild(MotionData* md);
KINOVAR_API void DataRebuildWithParam(MotionData* md, RebuildParam param);
KINOVAR_API void DataRedirect(MotionData* md, double body[23][3], double rightHand[20][3],
                              double leftHand[20][3]);
KINOVAR_API void DataRedirectWithParam(MotionData* md, double body[23][3], double rightHand[20][3],
                                       double leftHand[20][3], RedirectParam param);
KINOVAR_API void MotionDrive(MotionData* md);
KINOVAR_API void MotionFIKDrive(MotionData* md);
KINOVAR_API void FootFallRebuild(MotionData* md);
KINOVAR_API void GetFlag_zupt(MotionData* md, int frame, uint8_t flags[5]);
KINOVAR_API void Zupt_SemiAuto(MotionData* md, int start, uint8_t* flags0, uint8_t* flags1,
                               uint8_t* flags2, uint8_t* flags3, uint8_t* flags4, int count);
KINOVAR_API void Zuptdata_SemiAuto(MotionData* md, int frame, uint32_t code, uint32_t subCode,
                                   uint8_t airborne);
KINOVAR_API void AdjustArmsQuatForModel(MotionData* md, double angle);

/* Pose editing */
KINOVAR_API void SingleframePose(MotionData* md, uint32_t mode, uint32_t frame, uint32_t joint,
                                 double move[3], double turn[3], uint8_t reseed);
KINOVAR_API void SingleframeKeyPose(MotionData* src, MotionData* dst, uint32_t mode, uint32_t frame,
                                    uint32_t joint, double move[3], double turn[3]);
KINOVAR_API void MultiframeKeyPose(MotionData* src, MotionData* dst, uint32_t mode, int keys[5],
                                   uint32_t joint, double move[3], double turn[3], uint8_t option,
                                   uint8_t carryRoot);

/* CSV and BVH export */
KINOVAR_API void ExportCSV(const char* path, MotionData md, int parts[4], int quantities[5]);
KINOVAR_API void ExportCSVTitle(const char* path, MotionData md);
KINOVAR_API void CancelExportCSV(void);
KINOVAR_API void GetExportProgressCSV(ExportProgress* out);
KINOVAR_API void ExportBVH(const char* path, MotionData md, int namingScheme, int rotationOrder);
KINOVAR_API void CancelExportBVH(void);
KINOVAR_API void GetExportProgressBVH(ExportProgress* out);

/* FBX export */
KINOVAR_API int ExportFBXSkeleton(const char* path, MotionData* persons, int* count,
                                  int writerFormat);
KINOVAR_API void ExportFBX(const char* path, MotionData* md, int writerFormat);
KINOVAR_API void CancelExportFBX(void);
KINOVAR_API void CancelExportFBXSkeleton(void);
KINOVAR_API void GetExportProgressFBX(ExportProgress* out);
KINOVAR_API void GetExportProgressFBXSkeleton(ExportProgress* out);
KINOVAR_API int ExportFBXSkin(const char* outPath, MotionData* persons, const char* modelPaths,
                              int* count, int writerFormat);
KINOVAR_API bool ExportFBXWithBS(const char* modelPath, MotionData* md, const char* outPath);
KINOVAR_API void CancelExportFBXSkin(void);
KINOVAR_API void CancelExportFBXWithBS(void);
KINOVAR_API void GetExportProgressFBXSkin(ExportProgress* out);
KINOVAR_API void GetExportProgressFBXWithBS(ExportProgress* out);
KINOVAR_API bool LoadWriteMotionSettingsJsonWithBS(const char* path);

/* FBX import */
KINOVAR_API bool GetMotionInfoFBX(const char* path, char** stackNames, uint32_t* stackNamesLength,
                                  int* stackCount, char** modelNames, uint32_t* modelNamesLength,
                                  uint32_t* modelCount);
KINOVAR_API void SelectMotionFBX(const char* stackName, const char* modelName);
KINOVAR_API bool ExtractMotionFBXToMD(MotionData* out);
KINOVAR_API int GetModelCountFBX(int* count, const char* path);
KINOVAR_API int ExtractMotionFBXToMDMulti(MotionData* out, const char* path);
KINOVAR_API void CancelExtractMotionFBX(void);
KINOVAR_API void GetExtractProgressFBX(ExportProgress* out);

#ifdef __cplusplus
}
#endif

#endif /* KINOVAR_KINOVAR_H */

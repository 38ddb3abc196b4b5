/*
 * tessaline: live motion sharing and recording.
 *
 * A host creates numbered instances (the index is the last argument of every
 * instance call), feeds each one skeleton frame at a time, serves the frames to
 * UDP clients that connect to the instance and records them to ".kraw" files.
 *
 * Units and axes: positions in metres, quaternions w, x, y, z (w first).
 * Inside the library every value is in North-West-Up axes (X north, Y west,
 * Z up, right-handed, T-pose facing west), converted from the caller's
 * coordinate mode: 0 those axes already, 1 left-handed with y up, 2 left-handed
 * with z up; the facing direction is read from the right foot and toe.
 *
 * Threading: calls that create or destroy instances (Initial, InitialPlus,
 * CloseAll) must not overlap any other call. One instance is fed from one
 * thread at a time; the other calls may come from any thread.
 *
 * Paths and IPv4 addresses are NUL-terminated byte strings in the system's
 * code page (a recording path may be UTF-8, see StartRecord).
 * No call throws or aborts; failures are reported by results and by lines on
 * standard output.
 *
 * Lifetime: unloading the library ends every recording and server. On Windows
 * a library that has started a thread stays mapped until the process ends (its
 * clean-up would run under the loader lock, where threads cannot be waited
 * for), so there CloseAll is what stops them. A process that ends while a
 * recording runs keeps every frame written so far.
 *
 * The UDP protocol neither authenticates nor encrypts: serve only on a trusted
 * network.
 */
#ifndef TESSALINE_TESSALINE_H
#define TESSALINE_TESSALINE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TESSALINE_BUILD)
#define TESSALINE_API __declspec(dllexport)
#else
#define TESSALINE_API __declspec(dllimport)
#endif
#else
#define TESSALINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TESSALINE_BODY_NODES = 23, /* Hips first, in the system's body joint order */
  TESSALINE_HAND_NODES = 20, /* wrist first, in the system's hand joint order */
  TESSALINE_FACE_WEIGHTS = 52,
  TESSALINE_FACE_EXTRA_VALUES = 26,
  TESSALINE_MAX_MODEL_IDS = 20
};

/* One value and one 3-vector carried with every single-actor frame. */
typedef struct HandExtraGroup {
  float value;
  float vector[3]; /* caller's axes */
} HandExtraGroup;

/* One single-actor frame, 2376 bytes. Positions in metres, caller's axes. */
typedef struct MocapFrame {
  uint32_t frameIndex;        /* a frame with the number of the previous frame is dropped */
  uint32_t frequency;         /* frames per second */
  uint32_t auxWord;           /* carried unchanged */
  uint32_t bodyNodeWords[23]; /* one per node; the least significant byte is used */
  float bodyPositions[23][3];
  float bodyQuaternions[23][4]; /* w x y z */
  uint32_t rightNodeWords[20];
  float rightPositions[20][3];
  float rightQuaternions[20][4];
  uint32_t leftNodeWords[20];
  float leftPositions[20][3];
  float leftQuaternions[20][4];
  uint8_t faceFlag0;
  uint8_t faceFlag1;
  uint8_t reserved[2];
  float faceWeights[52];     /* used as whole numbers (truncated) */
  float faceExtraValues[26]; /* used as whole numbers (truncated) */
  HandExtraGroup handExtra[2];
} MocapFrame;

/* Extra recording parameters of InputMocapDataWithPosiParams, 24 bytes. */
typedef struct PosiParams {
  uint32_t word0; /* recorded as body node word 0 */
  uint32_t word1; /* recorded as body node word 1 */
  int32_t enable; /* the record applies only when this is exactly 1 */
  uint8_t word3;  /* recorded as body node word 3 */
  uint8_t reserved[3];
  double value; /* recorded as the first raw value of body node 0 */
} PosiParams;

/* Second argument of InputMocapDataWithHandsAdditionalData, 32 bytes. */
typedef struct HandsAdditionalGroup {
  int32_t value;   /* stored as a float into the frame's handExtra value */
  float vector[3]; /* copied bit for bit into the frame's handExtra vector */
} HandsAdditionalGroup;

typedef struct HandsAdditionalData {
  HandsAdditionalGroup group[2];
} HandsAdditionalData;

/* One actor of a multi-actor frame, 3356 bytes. Positions in metres, caller's axes. */
typedef struct MocapFramePlus {
  uint8_t headByte;
  uint8_t reserved0[3];
  uint32_t modelId;    /* selects the actor; only ids set by SetBroadcastModelId are taken */
  uint32_t frameIndex; /* repeat test per model id */
  uint32_t headerWord3;
  uint32_t headerWord4;
  uint8_t sectionFlags[4]; /* body, right hand, left hand, face present */
  uint32_t bodyWord0;
  uint32_t bodyWord1;
  uint32_t bodyWord2;
  uint32_t bodyNodeWords[23];
  float bodyPositions[23][3]; /* also give the facing direction (right foot, right toe) */
  float bodySecondVectors[23][3];
  float bodyQuaternions[23][4];
  uint32_t auxPoseFlags[3]; /* non-zero: set */
  float auxPosePositions[3][3];
  float auxPoseQuaternions[3][4];
  uint8_t extraPoseFlag;
  uint8_t reserved1[3];
  float extraPosePosition[3];
  float extraPoseQuaternion[4];
  uint32_t rightNodeWords[20];
  float rightPositions[20][3];
  float rightSecondVectors[20][3];
  float rightQuaternions[20][4];
  uint8_t rightPoseFlag;
  uint8_t reserved2[3];
  float rightPosePosition[3];
  float rightPoseQuaternion[4];
  uint32_t rightWord;
  uint32_t leftNodeWords[20];
  float leftPositions[20][3];
  float leftSecondVectors[20][3];
  float leftQuaternions[20][4];
  uint8_t leftPoseFlag;
  uint8_t reserved3[3];
  float leftPosePosition[3];
  float leftPoseQuaternion[4];
  uint32_t leftWord;
  uint8_t faceFlag0;
  uint8_t faceFlag1;
  uint8_t reserved4[2];
  float faceWeights[52];
  float faceExtraValues[26];
  float faceQuaternion0[4];
  float faceQuaternion1[4];
} MocapFramePlus;

/* Filled by GetVersionInfo, 235 bytes. Texts are copied without a terminating
 * NUL: zero-fill the record first to get terminated texts. */
typedef struct VersionInfo {
  char name[26];
  char description[128];
  char url[26];
  char email[26];
  char version[26];
  uint8_t major;
  uint8_t minor;
  uint8_t patch;
} VersionInfo;

TESSALINE_API void GetVersionInfo(VersionInfo* info);

/* Creates or re-initialises instance `index` from T-pose node positions in the
 * caller's axes. A re-initialised instance keeps its recording and clients. */
TESSALINE_API bool Initial(int32_t coordMode, const float body[23][3], const float right[20][3],
                           const float left[20][3], int32_t index);
/* Creates or re-initialises instance `index` without positions. */
TESSALINE_API bool InitialPlus(int32_t coordMode, int32_t index);
TESSALINE_API void CloseAll(void);

/* 0: each new single-actor frame in the layout chosen by the last connect;
 * 1: multi-actor frames of the listed model ids, gathered per short window.
 * Applies to clients that connect afterwards. */
TESSALINE_API void SetBroadcastMode(int32_t mode, int32_t index);
/* The model ids (at most 20 are taken) of InputMocapDataPlus and of mode 1. */
TESSALINE_API void SetBroadcastModelId(int32_t count, const int32_t* ids, int32_t index);

TESSALINE_API void InputMocapData(const MocapFrame* frame, int32_t index);
TESSALINE_API void InputMocapDataWithPosiParams(const MocapFrame* frame, const PosiParams* params,
                                                int32_t index);
/* Writes `extra` into the caller's frame first, then takes the frame. */
TESSALINE_API void InputMocapDataWithHandsAdditionalData(MocapFrame* frame,
                                                         const HandsAdditionalData* extra,
                                                         int32_t index);
TESSALINE_API void InputMocapDataPlus(const MocapFramePlus* frame, int32_t index);

/* Records every frame fed from now until EndRecord to "<path>.kraw". The path
 * is in the system's code page, or UTF-8 when sourceType is 1. */
TESSALINE_API bool StartRecord(int32_t sourceType, const char* path, int32_t index);
TESSALINE_API void EndRecord(int32_t index);
/* Ends the recording and deletes the file of the latest recording. */
TESSALINE_API void CancelRecord(int32_t index);

/* Serves the instance on UDP `port` of every local IPv4 address. */
TESSALINE_API bool UdpOpen(uint16_t port, int32_t index);
/* Stops the server; its threads end by themselves shortly after. */
TESSALINE_API void UdpClose(int32_t index);
/* Asks one client to disconnect. */
TESSALINE_API bool UdpRemove(const char* ipv4, uint16_t port, int32_t index);
/* Sends the T-pose skeleton to one client of a running server. */
TESSALINE_API bool Udp_SendAcceptConnect(const char* ipv4, uint16_t port, int32_t index);

#ifdef __cplusplus
}
#endif

#endif /* TESSALINE_TESSALINE_H */

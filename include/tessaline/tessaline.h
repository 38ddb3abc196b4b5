/*
 * tessaline: live motion sharing and recording.
 *
 * A host creates numbered instances (the index, any int32_t, is the last
 * argument of every instance call), feeds each one skeleton frame at a time,
 * serves the frames to UDP clients that connect to the instance and records
 * them to ".kraw" files. The wire format and the file format are described in
 * docs/tessaline_live_protocol.md and docs/kraw_files.md.
 *
 * Units and axes. Positions in metres, quaternions w, x, y, z (w first), nodes
 * in the orders listed below. Inside the library, on the wire and in
 * recordings every position and quaternion is in North-West-Up axes (X north,
 * Y west, Z up, right-handed, T-pose facing west), converted from the caller's
 * coordinate mode: 0 those axes already, 1 left-handed with y up, 2
 * left-handed with z up; any other mode converts like 0. Under modes 1 and 2
 * the caller's facing direction, read from the right foot to the right toe of
 * a T-pose, becomes west.
 *
 * Ownership. Records, arrays and strings stay the caller's: a call reads them
 * while it runs and keeps no pointer to them. The library writes into caller
 * memory only where a call says so (GetVersionInfo, and the frame of
 * InputMocapDataWithHandsAdditionalData). The library owns the instances, their
 * sockets, threads and files; Initial and InitialPlus create them, CloseAll, a
 * failed Initial and unloading destroy them.
 *
 * Threading. Initial, InitialPlus and CloseAll create or destroy instances and
 * must not overlap any other call of the library. The four input calls of one
 * instance come from one thread at a time (its feeding thread); every other
 * call may come from any thread. The input calls never wait for the disk, the
 * network or the clients: a frame costs the feeding thread one wake-up of the
 * library's own, whether one client is served or 256. The library runs its own
 * threads: per open server one that receives requests, one that wakes the
 * senders when a frame arrives and one per connected client that sends
 * frames, per running recording one that writes the file. They never call into the host;
 * they only print lines. Calls that stop them (EndRecord, CancelRecord,
 * StartRecord, UdpOpen on an open server, CloseAll, a failed Initial of an
 * existing index) wait until they have ended: a server within about 0.1 s, a
 * recording once the frames it has taken are written.
 *
 * Failure. No call throws or aborts. Until the first successful Initial or
 * InitialPlus, and again once a failed Initial has left no instance, every
 * instance call does nothing and returns false (StartRecord and UdpOpen also
 * print "请先正确使用Initial()函数！"). An index without an instance, or a
 * null record, array or string, makes a call do nothing and return false,
 * without a line unless the call says otherwise; the caller's data stays as
 * it was. A failure inside a call, such as exhausted memory, prints
 * "Error(<call>): <reason>" and gives false or nothing. Lines go to standard output as GBK text,
 * one a line.
 *
 * Paths and IPv4 addresses are NUL-terminated byte strings in the system's
 * code page (a recording path may be UTF-8, see StartRecord); addresses are
 * dotted quads and ports are in host byte order.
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

/*
 * Body nodes: Hips, RightUpperLeg, RightLowerLeg, RightFoot, RightToe,
 * LeftUpperLeg, LeftLowerLeg, LeftFoot, LeftToe, Spine, Spine1, Spine2, Spine3,
 * Neck, Head, RightShoulder, RightUpperArm, RightLowerArm, RightHand,
 * LeftShoulder, LeftUpperArm, LeftLowerArm, LeftHand.
 * Hand nodes: the wrist, three thumb nodes, then four nodes each of the index,
 * middle, ring and pinky fingers, from the palm out.
 */
enum {
  TESSALINE_BODY_NODES = 23,
  TESSALINE_HAND_NODES = 20,
  TESSALINE_FACE_WEIGHTS = 52,
  TESSALINE_FACE_EXTRA_VALUES = 26,
  TESSALINE_MAX_MODEL_IDS = 20
};

/* One value and one 3-vector carried with every single-actor frame. */
typedef struct HandExtraGroup {
  float value;
  float vector[3]; /* converted like a position */
} HandExtraGroup;

/*
 * One single-actor frame, 2376 bytes, little-endian, in the caller's axes:
 * positions in metres, quaternions w x y z. Each node group (body, right hand,
 * left hand) is words, positions and quaternions of the same nodes.
 */
typedef struct MocapFrame {
  uint32_t frameIndex;        /* a frame with the number of the previous frame is dropped */
  uint32_t frequency;         /* frames per second; only the least significant byte is used */
  uint32_t auxWord;           /* carried unchanged */
  uint32_t bodyNodeWords[23]; /* one per node; only the least significant byte is used */
  float bodyPositions[23][3];
  float bodyQuaternions[23][4];
  uint32_t rightNodeWords[20];
  float rightPositions[20][3];
  float rightQuaternions[20][4];
  uint32_t leftNodeWords[20];
  float leftPositions[20][3];
  float leftQuaternions[20][4];
  uint8_t faceFlag0;
  uint8_t faceFlag1;
  uint8_t reserved[2];
  float faceWeights[52];     /* used as whole numbers, truncated toward zero */
  float faceExtraValues[26]; /* used as whole numbers, truncated toward zero */
  HandExtraGroup handExtra[2];
} MocapFrame;

/* Extra recording parameters of InputMocapDataWithPosiParams, 24 bytes. They
 * change the recorded body record only, never what clients receive. */
typedef struct PosiParams {
  uint32_t word0; /* recorded as body node word 0 */
  uint32_t word1; /* recorded as body node word 1 (word 2 becomes 1) */
  int32_t enable; /* the record applies only when this is exactly 1 */
  uint8_t word3;  /* recorded as body node word 3 */
  uint8_t reserved[3];
  double value; /* recorded as the first raw value of body node 0 */
} PosiParams;

/* Second argument of InputMocapDataWithHandsAdditionalData, 32 bytes: group k
 * goes into the frame's handExtra[k]. */
typedef struct HandsAdditionalGroup {
  int32_t value;   /* stored as the nearest float */
  float vector[3]; /* copied bit for bit */
} HandsAdditionalGroup;

typedef struct HandsAdditionalData {
  HandsAdditionalGroup group[2];
} HandsAdditionalData;

/*
 * One actor of a multi-actor frame, 3356 bytes, little-endian, in the caller's
 * axes: positions and second vectors in metres, converted like positions;
 * quaternions w x y z. Words and flags are carried unchanged (auxPoseFlags as
 * 1 when non-zero), face values truncated toward zero. Only the sections that
 * sectionFlags mark present are sent. The left-hand section has the same fields
 * as the right-hand one, in the same order.
 */
typedef struct MocapFramePlus {
  uint8_t headByte;
  uint8_t reserved0[3];
  uint32_t modelId;    /* selects the actor; only ids set by SetBroadcastModelId are taken */
  uint32_t frameIndex; /* a repeat of the same model id's previous number is dropped */
  uint32_t headerWord3;
  uint32_t headerWord4;
  uint8_t sectionFlags[4]; /* body, right hand, left hand, face present */
  uint32_t bodyWord0;
  uint32_t bodyWord1;
  uint32_t bodyWord2;
  uint32_t bodyNodeWords[23];
  float bodyPositions[23][3]; /* right foot to right toe also gives the facing direction */
  float bodySecondVectors[23][3];
  float bodyQuaternions[23][4];
  uint32_t auxPoseFlags[3];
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
  char description[128]; /* GBK text */
  char url[26];          /* left as it is */
  char email[26];        /* left as it is */
  char version[26];
  uint8_t major;
  uint8_t minor;
  uint8_t patch;
} VersionInfo;

/* ---- Library and instances ---------------------------------------------- */

/* Writes name "tessaline", a description, version "3.0.3" and the numbers 3,
 * 0, 3 into the caller's record; other bytes keep their values. Works at any
 * time, from any thread; a null record is ignored. */
TESSALINE_API void GetVersionInfo(VersionInfo* info);

/*
 * Creates instance `index`, or re-initialises the one it has, from a T-pose:
 * node positions in metres in the axes of coordMode (0, 1 or 2). body is
 * required; right or left may be null (their nodes are then at the origin).
 * Modes 1 and 2 detect the facing direction from the right foot and toe. A
 * re-initialised instance takes the new T-pose, mode and facing direction and
 * keeps its recording and its clients.
 *
 * Returns true, and the library is ready. Refused when body is null, a value is
 * not finite, the body's absolute coordinates add up to less than 1e-5 m, or
 * coordMode is not 0, 1 or 2: prints "请输入有效的Tpose骨架各节点在世界坐标系下的坐标！",
 * shows the message "Invalid initial positions!" (a modal box on Windows, which
 * waits for the user; a line on standard error elsewhere), destroys the
 * instance of that index (an existing one's recording is ended, its file kept,
 * and its server stopped) and returns false. Other instances stay.
 */
TESSALINE_API bool Initial(int32_t coordMode, const float body[23][3], const float right[20][3],
                           const float left[20][3], int32_t index);
/*
 * Creates instance `index`, or re-initialises the one it has, without a T-pose,
 * and makes the library ready; always true. Any coordMode is taken (other than
 * 1 and 2 it converts like 0). A new instance has a T-pose of zeros and
 * assumes a facing direction of +y (so mode 1 passes values unchanged and mode
 * 2 mirrors x); an existing one keeps its T-pose and facing direction, until a
 * multi-actor frame shows another.
 */
TESSALINE_API bool InitialPlus(int32_t coordMode, int32_t index);
/* Ends every recording (files kept), stops every server, waits for all their
 * threads and destroys every instance. The library stays ready. Does nothing
 * before the library is ready. */
TESSALINE_API void CloseAll(void);

/* ---- What the server sends ---------------------------------------------- */

/* 0: each new single-actor frame, in the layout chosen by the latest connect;
 * 1: multi-actor frames of the listed model ids, gathered per window of about
 * 8 ms. Applies to clients that connect afterwards; a client that connects in
 * any other mode is kept but sent nothing. Prints "广播模式<mode>". */
TESSALINE_API void SetBroadcastMode(int32_t mode, int32_t index);
/*
 * The model ids whose multi-actor frames InputMocapDataPlus takes and mode 1
 * sends: ids[0 .. count-1], read during the call; at most 20 are taken, a count
 * below 1 empties the list. Prints "modelIdCount is <n>" with the count taken.
 * Mode-1 clients get a packet at once when the count changes. A null ids with a
 * positive count prints "Error(SetBroadcastModelId): ids is null" and changes
 * nothing.
 */
TESSALINE_API void SetBroadcastModelId(int32_t count, const int32_t* ids, int32_t index);

/* ---- Feeding frames: the instance's feeding thread ---------------------- */

/*
 * Takes one single-actor frame: converted into the internal axes, recorded
 * while a recording runs and sent to mode-0 clients while the server is open.
 * Dropped when its frameIndex equals that of the instance's previous frame (so
 * also a first frame numbered 0xFFFFFFFF). A recording that falls more than
 * 16384 frames behind the disk drops frames and says so once, with the line
 * "Error(InputMocapData): the recording falls behind; frames were dropped from
 * "<file>"".
 */
TESSALINE_API void InputMocapData(const MocapFrame* frame, int32_t index);
/* InputMocapData, with params applied to the frame's recorded body record
 * when params->enable is 1. With either pointer null nothing is taken. */
TESSALINE_API void InputMocapDataWithPosiParams(const MocapFrame* frame, const PosiParams* params,
                                                int32_t index);
/* Writes `extra` into the caller's frame (its handExtra groups) whenever the
 * library is ready, even for an index without an instance, then takes the
 * frame as InputMocapData. With either pointer null nothing is written. */
TESSALINE_API void InputMocapDataWithHandsAdditionalData(MocapFrame* frame,
                                                         const HandsAdditionalData* extra,
                                                         int32_t index);
/*
 * Takes one actor's frame when its modelId is in the list of
 * SetBroadcastModelId, for mode-1 clients; multi-actor frames are never
 * recorded. Under modes 1 and 2 its right foot and toe set the instance's
 * facing direction anew, for every later frame of the instance.
 */
TESSALINE_API void InputMocapDataPlus(const MocapFramePlus* frame, int32_t index);

/* ---- Recording ---------------------------------------------------------- */

/*
 * Records every single-actor frame taken from now until EndRecord or
 * CancelRecord, in order and once each, to "<path>.kraw" (created, or
 * replaced). path has no extension and is in the system's code page, or UTF-8
 * when sourceType is 1. A recording of the instance that runs is ended first,
 * its file kept. The header holds the instance's T-pose. Frames reach the
 * system about every millisecond, so a process that dies keeps its take.
 *
 * Returns true, or false with no recording running: path null or empty (prints
 * "请输入有效的存储路径（包含文件名，且不加文件类型后缀）！"; a running recording then
 * goes on), the file cannot be created (prints "该文件被占用！"), or the T-pose is
 * too large for the header, memory is short or the header cannot be written
 * (prints "Error(StartRecord): <reason>"). A path whose file name is empty
 * ("takes/") or a folder's "." or "..", or under whose "<path>.kraw" a
 * folder, a FIFO or a device stands, is refused at once with
 * "Error(StartRecord): <reason>"; a running recording then goes on.
 */
TESSALINE_API bool StartRecord(int32_t sourceType, const char* path, int32_t index);
/* Stops taking frames, waits until every frame taken is written and closes the
 * file. A write that failed during the recording has printed "Error(EndRecord):
 * writing "<file>" failed; the recording is incomplete". Nothing to end: nothing
 * happens. */
TESSALINE_API void EndRecord(int32_t index);
/* EndRecord, then deletes the file of the instance's latest recording, also
 * one that has ended already. A file that cannot be deleted stays, silently. */
TESSALINE_API void CancelRecord(int32_t index);

/* ---- Serving ------------------------------------------------------------ */

/*
 * Prints "运行UdpOpen", then serves the instance on UDP `port` of every local
 * IPv4 address: starts the receiving thread, and a sending thread for each
 * client that connects (at most 256 clients; further connects are ignored).
 * A server of the instance that is open or still closing is first stopped
 * fully and its clients dropped. Takes about 0.15 s. Returns true, or false with
 * "WSAStartup failed with error <n>", "socket failed with error <n>", "bind
 * failed with error <n>" (such as a port in use) or "Error(UdpOpen): <reason>".
 * A receive error stops the server with "recvfrom failed with error: <n>"; a
 * failed send costs that packet only, with "sendto failed with error: <n>".
 */
TESSALINE_API bool UdpOpen(uint16_t port, int32_t index);
/* Stops the server and returns at once; its threads end by themselves within
 * about 0.1 s. The next UdpOpen starts with no clients. */
TESSALINE_API void UdpClose(int32_t index);
/* Asks the client at ipv4:port to disconnect; it is served until its own
 * disconnect arrives. True when the request was sent, and true without sending
 * while the server is not open; false when ipv4 is null or, on an open server,
 * not a dotted quad, or when the send failed. */
TESSALINE_API bool UdpRemove(const char* ipv4, uint16_t port, int32_t index);
/* Hands the instance's T-pose to its server (also while it is closed), then
 * sends the T-pose skeleton to the client at ipv4:port. False while the server
 * is not open, when ipv4 is null or not a dotted quad, or the send failed. */
TESSALINE_API bool Udp_SendAcceptConnect(const char* ipv4, uint16_t port, int32_t index);

#ifdef __cplusplus
}
#endif

#endif /* TESSALINE_TESSALINE_H */

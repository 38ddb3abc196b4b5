// Loads the library by path, leaves it serving a client and recording, and then
// either unloads it ("unload") or leaves the process at once ("exit"); "verify"
// checks the recording left behind. Neither may hang or crash, nor lose frames.
// A Windows process that ends has stopped the recording thread before the
// library hears of it, so there the take counts once the thread has handed it
// to the system; on Linux the library itself drains the queue as it unloads.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "api_fixtures.h"
#include "doc_client/kraw_reader.h"
#include "doc_client/live_protocol_client.h"
#include "doc_client/loopback_socket.h"

#if defined(_WIN32)
#include <windows.h>
using Module = HMODULE;
Module Load(const char* path) { return LoadLibraryA(path); }
void* Symbol(Module m, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(m, name));
}
bool Unload(Module m) { return FreeLibrary(m) != 0; }
#else
#include <dlfcn.h>
using Module = void*;
Module Load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* Symbol(Module m, const char* name) { return dlsym(m, name); }
bool Unload(Module m) { return dlclose(m) == 0; }
#endif

namespace {

constexpr int32_t kIndex = 1;
constexpr uint32_t kFrames = 200;

struct Api {
  bool (*initial)(int32_t, const float (*)[3], const float (*)[3], const float (*)[3], int32_t);
  bool (*udpOpen)(uint16_t, int32_t);
  bool (*startRecord)(int32_t, const char*, int32_t);
  void (*input)(const MocapFrame*, int32_t);
};

template <typename F>
bool Bind(Module m, const char* name, F& out) {
  out = reinterpret_cast<F>(Symbol(m, name));
  return out != nullptr;
}

int Fail(const char* what) {
  std::printf("unload_with_threads: %s\n", what);
  return 1;
}

// Waits up to ten seconds for the recording thread to hand every frame to the system.
void WaitForWholeTake(const std::string& take) {
  constexpr std::uintmax_t kHeaderBytes = 11892, kFrameBytes = 1036;
  const std::uintmax_t expected = kHeaderBytes + kFrameBytes * kFrames;
  const auto size = [&] {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(take, error);
    return error ? 0 : bytes;
  };
  for (int i = 0; i < 1000 && size() < expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Verify(const std::string& take) {
  WaitForWholeTake(take);
  const auto file = doc_client::ReadKraw(take);
  if (!file || file->trailingBytes || file->frames.size() != kFrames)
    return Fail("the recording lost frames");
  for (uint32_t i = 0; i < kFrames; ++i) {
    if (file->frames[i].frameIndexLow != static_cast<uint8_t>(i + 1))
      return Fail("frames out of order");
  }
  std::printf("unload_with_threads: %u frames recorded\n", kFrames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: unload|exit|verify <library> <recording without extension>");
  const std::string mode = argv[1];
  const std::string take = std::string(argv[3]) + ".kraw";
  if (mode == "verify") return Verify(take);
  std::filesystem::remove(take);

  Module library = Load(argv[2]);
  if (library == nullptr) return Fail("cannot load the library");
  Api api{};
  if (!Bind(library, "Initial", api.initial) || !Bind(library, "UdpOpen", api.udpOpen) ||
      !Bind(library, "StartRecord", api.startRecord) ||
      !Bind(library, "InputMocapData", api.input)) {
    return Fail("missing exports");
  }
  const TposeInput tpose;
  if (!api.initial(2, tpose.body, tpose.right, tpose.left, kIndex)) return Fail("Initial failed");
  uint16_t port = 0;
  for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
    const uint16_t candidate = doc_client::FreeLoopbackPort();
    if (api.udpOpen(candidate, kIndex)) port = candidate;
  }
  if (port == 0) return Fail("UdpOpen failed");
  doc_client::LoopbackSocket client;
  client.SendTo(port, doc_client::MakeConnect(3));
  // The server handles requests in order: once it has answered the skeleton
  // request, the client is served.
  client.SendTo(port, doc_client::MakeSkeletonRequest(1));
  if (client.Receive(10000).empty()) return Fail("the server did not answer");
  if (!api.startRecord(0, argv[3], kIndex)) return Fail("StartRecord failed");
  auto frame = MakeFrame(0);
  for (uint32_t i = 1; i <= kFrames; ++i) {
    frame->frameIndex = i;
    api.input(frame.get(), kIndex);
  }
  if (client.Receive(10000).empty()) return Fail("the client got no frame");

  if (mode == "exit") {
#if defined(_WIN32)
    WaitForWholeTake(take);
#endif
    std::printf("unload_with_threads: leaving with the library serving and recording\n");
    std::fflush(stdout);
    return 0;
  }
  if (!Unload(library)) return Fail("unloading failed");
  std::printf("unload_with_threads: unloaded\n");
  return Verify(take);
}

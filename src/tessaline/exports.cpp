// The C interface: check the library state and the arguments, find the
// instance, hand the work to it. No exception leaves these functions.
#include <cstring>
#include <exception>
#include <new>

#include "platform/console.h"
#include "tessaline/registry.h"
#include "tessaline/tessaline.h"
#include "tessaline/version_info.h"

using KSVodoRoviv::Library;
using KSVodoRoviv::VodoRovivInstance;

namespace {

constexpr const char* kNeedsInitial = "请先正确使用Initial()函数！";

bool Ready() { return Library().libraryReady.load(std::memory_order_acquire); }

VodoRovivInstance* Find(int32_t index) {
  return Ready() ? Library().registry.Find(index) : nullptr;
}

// Runs the work; anything thrown becomes one error line and the fallback.
template <typename Result, typename Work>
Result Guarded(const char* exportName, Result fallback, Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    KSVodoRoviv::platform::PrintError(exportName, "out of memory");
  } catch (const std::exception& e) {
    KSVodoRoviv::platform::PrintError(exportName, e.what());
  } catch (...) {
    KSVodoRoviv::platform::PrintError(exportName, "unexpected failure");
  }
  return fallback;
}

template <typename Work>
void GuardedVoid(const char* exportName, Work&& work) noexcept {
  Guarded(exportName, 0, [&] {
    work();
    return 0;
  });
}

// The instance of `index`, new or existing, ready for (re-)initialisation.
VodoRovivInstance& Claim(int32_t index) {
  return Library().registry.Add(index, std::make_unique<VodoRovivInstance>());
}

}  // namespace

extern "C" {

TESSALINE_API void GetVersionInfo(VersionInfo* info) {
  if (info == nullptr) return;
  GuardedVoid("GetVersionInfo", [&] { KSVodoRoviv::FillVersionInfo(*info); });
}

TESSALINE_API bool Initial(int32_t coordMode, const float body[23][3], const float right[20][3],
                           const float left[20][3], int32_t index) {
  return Guarded("Initial", false, [&] {
    if (Claim(index).InitialTpose(coordMode, body, right, left)) {
      Library().libraryReady.store(true, std::memory_order_release);
      return true;
    }
    // Only this index goes; the others stay reachable while any remain.
    Library().registry.Remove(index);
    if (Library().registry.IsEmpty())
      Library().libraryReady.store(false, std::memory_order_release);
    return false;
  });
}

TESSALINE_API bool InitialPlus(int32_t coordMode, int32_t index) {
  return Guarded("InitialPlus", false, [&] {
    Claim(index).InitialWithoutTpose(coordMode);
    Library().libraryReady.store(true, std::memory_order_release);
    return true;
  });
}

TESSALINE_API void SetBroadcastMode(int32_t mode, int32_t index) {
  GuardedVoid("SetBroadcastMode", [&] {
    VodoRovivInstance* instance = Find(index);
    if (instance == nullptr) return;
    KSVodoRoviv::platform::PrintLine("广播模式" + std::to_string(mode));
    instance->Server().SetBroadcastMode(mode);
  });
}

TESSALINE_API void SetBroadcastModelId(int32_t count, const int32_t* ids, int32_t index) {
  GuardedVoid("SetBroadcastModelId", [&] {
    VodoRovivInstance* instance = Find(index);
    if (instance == nullptr) return;
    if (ids == nullptr && count > 0) {
      KSVodoRoviv::platform::PrintError("SetBroadcastModelId", "ids is null");
      return;
    }
    instance->SetModelIds(count, ids);
  });
}

TESSALINE_API void InputMocapData(const MocapFrame* frame, int32_t index) {
  if (frame == nullptr) return;
  GuardedVoid("InputMocapData", [&] {
    if (VodoRovivInstance* instance = Find(index)) instance->InputFrame(*frame, nullptr);
  });
}

TESSALINE_API void InputMocapDataWithPosiParams(const MocapFrame* frame, const PosiParams* params,
                                                int32_t index) {
  if (frame == nullptr || params == nullptr) return;
  GuardedVoid("InputMocapDataWithPosiParams", [&] {
    if (VodoRovivInstance* instance = Find(index)) instance->InputFrame(*frame, params);
  });
}

TESSALINE_API void InputMocapDataWithHandsAdditionalData(MocapFrame* frame,
                                                         const HandsAdditionalData* extra,
                                                         int32_t index) {
  if (frame == nullptr || extra == nullptr || !Ready()) return;
  GuardedVoid("InputMocapDataWithHandsAdditionalData", [&] {
    for (int k = 0; k < 2; ++k) {
      frame->handExtra[k].value = static_cast<float>(extra->group[k].value);
      std::memcpy(frame->handExtra[k].vector, extra->group[k].vector,
                  sizeof(frame->handExtra[k].vector));
    }
    if (VodoRovivInstance* instance = Find(index)) instance->InputFrame(*frame, nullptr);
  });
}

TESSALINE_API void InputMocapDataPlus(const MocapFramePlus* frame, int32_t index) {
  if (frame == nullptr) return;
  GuardedVoid("InputMocapDataPlus", [&] {
    if (VodoRovivInstance* instance = Find(index)) instance->InputFramePlus(*frame);
  });
}

TESSALINE_API void CloseAll(void) {
  GuardedVoid("CloseAll", [&] {
    if (Ready()) Library().registry.CloseAll();
  });
}

TESSALINE_API bool StartRecord(int32_t sourceType, const char* path, int32_t index) {
  return Guarded("StartRecord", false, [&] {
    if (!Ready()) {
      KSVodoRoviv::platform::PrintLine(kNeedsInitial);
      return false;
    }
    VodoRovivInstance* instance = Find(index);
    return instance != nullptr && instance->StartRecording(sourceType, path);
  });
}

TESSALINE_API void EndRecord(int32_t index) {
  GuardedVoid("EndRecord", [&] {
    if (VodoRovivInstance* instance = Find(index)) instance->Recorder().EndRecording();
  });
}

TESSALINE_API void CancelRecord(int32_t index) {
  GuardedVoid("CancelRecord", [&] {
    if (VodoRovivInstance* instance = Find(index)) instance->Recorder().CancelRecording();
  });
}

TESSALINE_API bool UdpOpen(uint16_t port, int32_t index) {
  return Guarded("UdpOpen", false, [&] {
    if (!Ready()) {
      KSVodoRoviv::platform::PrintLine(kNeedsInitial);
      return false;
    }
    KSVodoRoviv::platform::PrintLine("运行UdpOpen");
    VodoRovivInstance* instance = Find(index);
    return instance != nullptr && instance->Server().OpenUdp(port);
  });
}

TESSALINE_API void UdpClose(int32_t index) {
  GuardedVoid("UdpClose", [&] {
    if (VodoRovivInstance* instance = Find(index)) instance->Server().RequestStop();
  });
}

TESSALINE_API bool UdpRemove(const char* ipv4, uint16_t port, int32_t index) {
  if (ipv4 == nullptr) return false;
  return Guarded("UdpRemove", false, [&] {
    VodoRovivInstance* instance = Find(index);
    return instance != nullptr && instance->Server().SendDisconnect(ipv4, port);
  });
}

TESSALINE_API bool Udp_SendAcceptConnect(const char* ipv4, uint16_t port, int32_t index) {
  return Guarded("Udp_SendAcceptConnect", false, [&] {
    VodoRovivInstance* instance = Find(index);
    return instance != nullptr && instance->SendAcceptConnect(ipv4, port);
  });
}

}  // extern "C"

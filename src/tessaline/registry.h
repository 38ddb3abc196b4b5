#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "tessaline/instance.h"

namespace KSVodoRoviv {

// The process's instances by the caller's index. Calls that change it come
// from one thread and overlap no other call.
class InstanceRegistry {
 public:
  InstanceRegistry() = default;
  ~InstanceRegistry();  // destroys every instance, unless the process is ending
  InstanceRegistry(const InstanceRegistry&) = delete;
  InstanceRegistry& operator=(const InstanceRegistry&) = delete;

  VodoRovivInstance* Find(int32_t index) const;
  // The instance of the index: the one given, or the one already there.
  VodoRovivInstance& Add(int32_t index, std::unique_ptr<VodoRovivInstance> instance);
  void Remove(int32_t index);
  void CloseAll();
  bool IsEmpty() const { return instances_.empty(); }

 private:
  static void Destroy(VodoRovivInstance& instance);

  std::map<int32_t, std::unique_ptr<VodoRovivInstance>> instances_;
};

struct LibraryState {
  InstanceRegistry registry;
  std::atomic<bool> libraryReady{false};  // set by a successful initialisation
};

// Built at load, destroyed at unload.
LibraryState& Library();

}  // namespace KSVodoRoviv

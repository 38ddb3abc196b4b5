#include "tessaline/registry.h"

#include "platform/module_lifetime.h"

namespace KSVodoRoviv {

namespace {
LibraryState gLibrary;
}  // namespace

LibraryState& Library() { return gLibrary; }

InstanceRegistry::~InstanceRegistry() {
  // A process that is ending has stopped our threads already, wherever they
  // were: joining them or taking their locks could only hang. Their files
  // hold every batch written so far.
  if (platform::ProcessIsExiting()) {
    for (auto& entry : instances_) static_cast<void>(entry.second.release());
    return;
  }
  CloseAll();
}

VodoRovivInstance* InstanceRegistry::Find(int32_t index) const {
  const auto found = instances_.find(index);
  return found == instances_.end() ? nullptr : found->second.get();
}

VodoRovivInstance& InstanceRegistry::Add(int32_t index,
                                         std::unique_ptr<VodoRovivInstance> instance) {
  const auto [at, inserted] = instances_.try_emplace(index, std::move(instance));
  if (!inserted && instance) Destroy(*instance);  // the existing one is used
  return *at->second;
}

void InstanceRegistry::Remove(int32_t index) {
  const auto found = instances_.find(index);
  if (found == instances_.end()) return;
  Destroy(*found->second);
  instances_.erase(found);
}

void InstanceRegistry::CloseAll() {
  for (auto& entry : instances_) Destroy(*entry.second);
  instances_.clear();
}

void InstanceRegistry::Destroy(VodoRovivInstance& instance) { instance.Shutdown(); }

}  // namespace KSVodoRoviv

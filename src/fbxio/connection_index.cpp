/*
 * Finds connections by child or parent id and returns their positions in the caller's list. A
 * query first brings the index up to date, by appending new positions to the recent lists or by
 * rebuilding both sides, then looks the id up in one side. No connection is copied, so every query
 * needs the same list, with Invalidate called first if entries were moved or removed.
 */
#include "fbxio/connection_index.h"

#include <algorithm>

namespace KSVodoRoviv::fbx {

namespace {

// Appended connections that are listed by id without sorting them in, at the
// least: small scenes are never sorted while being built.
constexpr std::size_t kFewRecentConnections = 256;

}  // namespace

ConnectionIndex::Range ConnectionIndex::Side::Of(ObjectId id) const {
  // ids and positions run parallel: with ids {5, 7, 7, 9}, id 7 gives offset 1 and length 2 in
  // both. An absent id gives an empty run.
  const auto run = std::equal_range(ids.begin(), ids.end(), id);
  const std::span<const std::uint32_t> sorted(positions.data() + (run.first - ids.begin()),
                                              static_cast<std::size_t>(run.second - run.first));
  const auto it = recent.find(id);
  return {sorted, it == recent.end() ? std::span<const std::uint32_t>() : std::span(it->second)};
}

void ConnectionIndex::Build(const std::vector<Connection>& connections) {
  const auto build = [&](Side& side, auto key) {
    // By id, and the positions of one id in list order: the pairs sort as
    // they stand, without reaching back into the connections.
    std::vector<std::pair<ObjectId, std::uint32_t>> entries(connections.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i] = {key(connections[i]), static_cast<std::uint32_t>(i)};
    }
    std::sort(entries.begin(), entries.end());
    side.ids.resize(entries.size());
    side.positions.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      side.ids[i] = entries[i].first;
      side.positions[i] = entries[i].second;
    }
    // These positions are in the arrays now; left here, they would be listed twice.
    side.recent.clear();
  };
  build(byChild_, [](const Connection& c) { return c.child; });
  build(byParent_, [](const Connection& c) { return c.parent; });
  sortedCount_ = indexedCount_ = connections.size();
  valid_ = true;
  ++builds_;
}

void ConnectionIndex::Update(const std::vector<Connection>& connections) {
  // With 300 sorted, 300 more go to the recent lists and the 601st connection causes a rebuild. A
  // list shorter than sortedCount_ wraps to a huge difference and is rebuilt too.
  const bool fewRecent =
      valid_ && connections.size() - sortedCount_ <= std::max(sortedCount_, kFewRecentConnections);
  if (!fewRecent) {
    Build(connections);
    return;
  }
  // Resumes where the last query stopped, so each position is added once and in ascending order.
  for (; indexedCount_ < connections.size(); ++indexedCount_) {
    const Connection& c = connections[indexedCount_];
    const auto position = static_cast<std::uint32_t>(indexedCount_);
    byChild_.recent[c.child].push_back(position);
    byParent_.recent[c.parent].push_back(position);
  }
}

ConnectionIndex::Range ConnectionIndex::ByChild(const std::vector<Connection>& connections,
                                                ObjectId id) {
  Update(connections);
  return byChild_.Of(id);
}

ConnectionIndex::Range ConnectionIndex::ByParent(const std::vector<Connection>& connections,
                                                 ObjectId id) {
  Update(connections);
  return byParent_.Of(id);
}

}  // namespace KSVodoRoviv::fbx

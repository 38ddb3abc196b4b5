#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// Object ids, the connections between objects, and the index that finds a
// connection by its child or its parent.
namespace KSVodoRoviv::fbx {

using ObjectId = std::int64_t;
inline constexpr ObjectId kRootNodeId = 0;

struct Connection {
  std::string kind;  // "OO", "OP", "PO", "PP"
  ObjectId child = 0;
  ObjectId parent = 0;
  std::string childProperty;   // "PO" and "PP"
  std::string parentProperty;  // "OP" and "PP"
};

// Positions in a list of connections by child and by parent, in list order.
// The positions up to the last build stand in arrays sorted by id; those
// appended since are listed by id, and folded into the arrays once they
// outnumber them. A list built one connection at a time, with queries in
// between, is so sorted only as often as it doubles.
class ConnectionIndex {
 public:
  // The positions of one id: the sorted arrays' run, then the recent list.
  class Range {
   public:
    Range(std::span<const std::uint32_t> sorted, std::span<const std::uint32_t> recent)
        : sorted_(sorted), recent_(recent) {}
    class Iterator {
     public:
      Iterator(const Range& range, std::size_t at) : range_(&range), at_(at) {}
      std::uint32_t operator*() const { return range_->At(at_); }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return at_ != other.at_; }

     private:
      const Range* range_;
      std::size_t at_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, sorted_.size() + recent_.size()}; }

   private:
    std::uint32_t At(std::size_t at) const {
      return at < sorted_.size() ? sorted_[at] : recent_[at - sorted_.size()];
    }
    std::span<const std::uint32_t> sorted_;
    std::span<const std::uint32_t> recent_;
  };

  // `connections` is the list as it stands now: connections appended since
  // the last query are picked up here. A range lasts until the next query.
  Range ByChild(const std::vector<Connection>& connections, ObjectId id);
  Range ByParent(const std::vector<Connection>& connections, ObjectId id);
  // After connections were removed or moved; appending needs no call.
  void Invalidate() { valid_ = false; }
  // How often the index has been built from scratch.
  std::size_t builds() const { return builds_; }

 private:
  struct Side {
    std::vector<ObjectId> ids;
    std::vector<std::uint32_t> positions;
    std::unordered_map<ObjectId, std::vector<std::uint32_t>> recent;
    Range Of(ObjectId id) const;
  };
  void Update(const std::vector<Connection>& connections);
  void Build(const std::vector<Connection>& connections);

  Side byChild_;
  Side byParent_;
  bool valid_ = false;
  std::size_t sortedCount_ = 0;   // connections in the sorted arrays
  std::size_t indexedCount_ = 0;  // and in the recent lists too
  std::size_t builds_ = 0;
};

}  // namespace KSVodoRoviv::fbx

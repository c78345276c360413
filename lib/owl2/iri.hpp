// IRIs as small shared handles, interned through an IriCache.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_set.hpp>

namespace owl2 {

// The shared text of an IRI and its count of handles. A parsed ontology holds a handle wherever it names an
// entity, so the count lives with the text and a handle is one pointer.
struct IriData {
  std::string text;
  std::size_t hash = 0;
  mutable std::atomic<std::uint64_t> handles{0};
  // Its place among the texts of the cache that interned it (0 for the default IRI).
  std::uint32_t id = 0;
};

// An IRI. Copies share one immutable text; equal texts compare equal whichever cache made them, and order is the
// byte-wise order of the texts.
class Iri {
 public:
  Iri();
  Iri(const Iri& other) noexcept : data_(other.data_) { retain(); }
  Iri(Iri&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  Iri& operator=(const Iri& other) noexcept {
    other.retain();
    release();
    data_ = other.data_;
    return *this;
  }
  Iri& operator=(Iri&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      other.data_ = nullptr;
    }
    return *this;
  }
  ~Iri() { release(); }

  std::string_view str() const { return data_->text; }
  const std::string& text() const { return data_->text; }
  std::size_t hash() const { return data_->hash; }
  // A number dense within the cache that made it, so that a table indexed by it can stand for a map keyed by IRI.
  // IRIs of different caches may share a number: a table checks that a slot is this IRI's (by text()'s address).
  std::uint32_t id() const { return data_->id; }

  friend bool operator==(const Iri& a, const Iri& b) {
    return a.data_ == b.data_ || (a.data_->hash == b.data_->hash && a.data_->text == b.data_->text);
  }
  friend std::strong_ordering operator<=>(const Iri& a, const Iri& b) {
    if (a.data_ == b.data_) return std::strong_ordering::equal;
    return a.data_->text.compare(b.data_->text) <=> 0;
  }

 private:
  friend class IriCache;
  // A new handle on `data`, which the caller has just made (its count is zero).
  explicit Iri(const IriData* data) : data_(data) { retain(); }

  // The text of the default IRI; it is never released.
  static const IriData* empty_data();
  // A moved-from handle holds nothing: it may be destroyed, assigned to or copied, not read.
  void retain() const {
    if (data_ != nullptr) data_->handles.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (data_ != nullptr && data_->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(data_);
  }
  static void destroy(const IriData* data);

  const IriData* data_;
};

std::size_t hash_iri_text(std::string_view text);

// Interns IRI texts so that repeated IRIs share one allocation. It only grows.
class IriCache {
 public:
  Iri intern(std::string_view text);
  std::size_t size() const { return set_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const Iri& i) const { return i.hash(); }
    std::size_t operator()(std::string_view s) const { return hash_iri_text(s); }
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(const Iri& a, const Iri& b) const { return a.str() == b.str(); }
    bool operator()(std::string_view a, const Iri& b) const { return a == b.str(); }
    bool operator()(const Iri& a, std::string_view b) const { return a.str() == b; }
  };
  boost::unordered_flat_set<Iri, Hash, Eq> set_;
};

// The IRI for `text`, interned in `cache`.
Iri make_iri(IriCache& cache, std::string_view text);

}  // namespace owl2

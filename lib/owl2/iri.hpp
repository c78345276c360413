// IRIs as small shared handles, interned through an IriCache.
#pragma once

#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_set.hpp>

namespace owl2 {

struct IriData {
  std::string text;
  std::size_t hash = 0;
};

// An IRI. Copies share one immutable text; equal texts compare equal whichever cache made them, and order is the
// byte-wise order of the texts.
class Iri {
 public:
  Iri();
  explicit Iri(std::shared_ptr<const IriData> data) : data_(std::move(data)) {}

  std::string_view str() const { return data_->text; }
  const std::string& text() const { return data_->text; }
  std::size_t hash() const { return data_->hash; }

  friend bool operator==(const Iri& a, const Iri& b) {
    return a.data_ == b.data_ || (a.data_->hash == b.data_->hash && a.data_->text == b.data_->text);
  }
  friend std::strong_ordering operator<=>(const Iri& a, const Iri& b) {
    if (a.data_ == b.data_) return std::strong_ordering::equal;
    return a.data_->text.compare(b.data_->text) <=> 0;
  }

 private:
  std::shared_ptr<const IriData> data_;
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
    std::size_t operator()(const std::shared_ptr<const IriData>& d) const { return d->hash; }
    std::size_t operator()(std::string_view s) const { return hash_iri_text(s); }
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(const std::shared_ptr<const IriData>& a, const std::shared_ptr<const IriData>& b) const {
      return a->text == b->text;
    }
    bool operator()(std::string_view a, const std::shared_ptr<const IriData>& b) const { return a == b->text; }
    bool operator()(const std::shared_ptr<const IriData>& a, std::string_view b) const { return a->text == b; }
  };
  boost::unordered_flat_set<std::shared_ptr<const IriData>, Hash, Eq> set_;
};

// The IRI for `text`, interned in `cache`.
Iri make_iri(IriCache& cache, std::string_view text);

}  // namespace owl2

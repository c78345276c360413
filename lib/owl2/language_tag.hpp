// LanguageTag: the language tag of a literal, as one pointer.
//
// Most literals have none, and a literal sits inside the largest class expressions and axioms: every component of
// a parsed ontology is as large as the largest kind, so a tag held as a whole std::string would add its 24 bytes
// more to each of them. A tag reads as a std::string_view and compares byte-wise, as a std::string does.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace owl2 {

class LanguageTag {
 public:
  LanguageTag() = default;
  template <class S>
    requires(std::convertible_to<const S&, std::string_view> && !std::same_as<std::remove_cvref_t<S>, LanguageTag>)
  LanguageTag(const S& text) {  // NOLINT: implicit, as from a std::string
    assign(text);
  }
  LanguageTag(const LanguageTag& other) { assign(other.str()); }
  LanguageTag(LanguageTag&& other) noexcept = default;
  LanguageTag& operator=(const LanguageTag& other) {
    if (this != &other) assign(other.str());
    return *this;
  }
  LanguageTag& operator=(LanguageTag&& other) noexcept = default;
  template <class S>
    requires(std::convertible_to<const S&, std::string_view> && !std::same_as<std::remove_cvref_t<S>, LanguageTag>)
  LanguageTag& operator=(const S& text) {
    assign(text);
    return *this;
  }

  std::string_view str() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return str(); }  // NOLINT: implicit on purpose
  bool empty() const { return !text_; }
  std::size_t size() const { return str().size(); }
  const char* data() const { return str().data(); }

  friend bool operator==(const LanguageTag& a, const LanguageTag& b) { return a.str() == b.str(); }
  friend std::strong_ordering operator<=>(const LanguageTag& a, const LanguageTag& b) { return a.str() <=> b.str(); }
  template <class S>
    requires(std::convertible_to<const S&, std::string_view> && !std::same_as<std::remove_cvref_t<S>, LanguageTag>)
  friend bool operator==(const LanguageTag& a, const S& b) {
    return a.str() == std::string_view(b);
  }
  friend std::string operator+(std::string a, const LanguageTag& b) { return a.append(b.str()); }
  friend std::string operator+(const char* a, const LanguageTag& b) { return std::string(a).append(b.str()); }
  friend std::string operator+(const LanguageTag& a, std::string_view b) { return std::string(a.str()).append(b); }

 private:
  void assign(std::string_view text) {
    text_ = text.empty() ? nullptr : std::make_unique<std::string>(text);
  }

  std::unique_ptr<std::string> text_;  // null for no tag
};

}  // namespace owl2

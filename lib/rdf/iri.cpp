/*
 * Resolves IRI references against a base, following RFC 3986. split cuts a string into views of
 * its scheme, authority, path, query and fragment. resolve_iri_into rebuilds the target from the
 * parts of the reference and the base, and remove_dot_segments_into normalises the path as it
 * appends it. A cheap scan for dot segments lets most paths be copied unchanged.
 */
#include "rdf/iri.hpp"

#include <array>

namespace rdf {
namespace {

struct IriParts {
  std::string_view scheme;  // without ':'
  std::string_view authority;
  std::string_view path;
  std::string_view query;     // without '?'
  std::string_view fragment;  // without '#'
  bool has_scheme = false;
  bool has_authority = false;
  bool has_query = false;
  bool has_fragment = false;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t scheme_length(std::string_view s) {
  if (s.empty() || !is_alpha(s[0])) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i;
    if (!(is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return 0;
  }
  return 0;
}

IriParts split(std::string_view s) {
  IriParts p;
  if (std::size_t n = scheme_length(s); n > 0) {
    p.has_scheme = true;
    p.scheme = s.substr(0, n);
    s.remove_prefix(n + 1);
  }
  // The fragment is cut before the query is sought, so "p?q#f?g" gives query "q" and fragment
  // "f?g".
  if (std::size_t h = s.find('#'); h != std::string_view::npos) {
    p.has_fragment = true;
    p.fragment = s.substr(h + 1);
    s = s.substr(0, h);
  }
  if (std::size_t q = s.find('?'); q != std::string_view::npos) {
    p.has_query = true;
    p.query = s.substr(q + 1);
    s = s.substr(0, q);
  }
  if (s.starts_with("//")) {
    p.has_authority = true;
    s.remove_prefix(2);
    std::size_t slash = s.find('/');
    p.authority = s.substr(0, slash);
    s = slash == std::string_view::npos ? std::string_view{} : s.substr(slash);
  }
  p.path = s;
  return p;
}

// Whether remove_dot_segments could change the path; most IRIs in real documents have no dot segment at all.
bool may_have_dot_segments(std::string_view path) {
  // Errs on the side of true: any path starting with '.' counts, even ".foo", but "/a/.b" does
  // not.
  if (path.starts_with('.')) return true;
  for (std::size_t i = path.find("/."); i != std::string_view::npos; i = path.find("/.", i + 1)) {
    std::size_t j = i + 2;
    if (j == path.size() || path[j] == '/') return true;
    if (path[j] == '.' && (j + 1 == path.size() || path[j + 1] == '/')) return true;
  }
  return false;
}

void append_path(std::string_view path, std::string& out) {
  if (may_have_dot_segments(path)) {
    remove_dot_segments_into(path, out);
  } else {
    out.append(path);
  }
}

// The query is passed in separately because a reference with an empty path may inherit the base's
// query; the fragment always comes from the reference.
void append_tail(const IriParts& r, bool has_query, std::string_view query, std::string& out) {
  if (has_query) {
    out.push_back('?');
    out.append(query);
  }
  if (r.has_fragment) {
    out.push_back('#');
    out.append(r.fragment);
  }
}

}  // namespace

bool has_scheme(std::string_view ref) { return scheme_length(ref) > 0; }

std::string_view strip_fragment(std::string_view iri) {
  std::size_t h = iri.find('#');
  return h == std::string_view::npos ? iri : iri.substr(0, h);
}

void remove_dot_segments_into(std::string_view in, std::string& out) {
  const std::size_t start = out.size();
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      if (in.size() == 3) {
        in = "/";
      } else {
        in.remove_prefix(3);
      }
      std::size_t last = out.rfind('/');
      if (last == std::string::npos || last < start) last = start;
      out.resize(last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      std::size_t next = in.find('/', in.front() == '/' ? 1 : 0);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
}

void resolve_iri_into(std::string_view base, std::string_view ref, std::string& out) {
  // Because out is cleared first, base and ref must not view into out.
  out.clear();
  const IriParts r = split(ref);
  if (r.has_scheme) {
    if (!may_have_dot_segments(r.path)) {
      out.assign(ref);
      return;
    }
    out.append(r.scheme);
    out.push_back(':');
    if (r.has_authority) {
      out.append("//");
      out.append(r.authority);
    }
    remove_dot_segments_into(r.path, out);
    append_tail(r, r.has_query, r.query, out);
    return;
  }
  const IriParts b = split(base);
  if (!b.has_scheme) {
    out.assign(ref);
    return;
  }
  out.append(b.scheme);
  out.push_back(':');
  if (r.has_authority) {
    out.append("//");
    out.append(r.authority);
    append_path(r.path, out);
    append_tail(r, r.has_query, r.query, out);
    return;
  }
  if (b.has_authority) {
    out.append("//");
    out.append(b.authority);
  }
  if (r.path.empty()) {
    out.append(b.path);
    append_tail(r, r.has_query || b.has_query, r.has_query ? r.query : b.query, out);
    return;
  }
  if (r.path.front() == '/') {
    append_path(r.path, out);
    append_tail(r, r.has_query, r.query, out);
    return;
  }
  // Merge the reference's path with the base's directory, then remove dot segments over the whole result.
  std::string merged;
  if (b.has_authority && b.path.empty()) {
    merged.push_back('/');
  } else if (std::size_t slash = b.path.rfind('/'); slash != std::string_view::npos) {
    merged.append(b.path.substr(0, slash + 1));
  }
  merged.append(r.path);
  append_path(merged, out);
  append_tail(r, r.has_query, r.query, out);
}

std::string resolve_iri(std::string_view base, std::string_view ref) {
  std::string out;
  resolve_iri_into(base, ref, out);
  return out;
}

bool is_valid_iri_text(std::string_view iri) {
  // Refuses control bytes through space, DEL and the listed punctuation. Bytes from 0x80 up pass,
  // so UTF-8 text is accepted, and an empty string is valid.
  static constexpr auto forbidden = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c <= 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    t[0x7f] = true;
    for (unsigned char c : std::string_view("<>\"{}|^`\\")) t[c] = true;
    return t;
  }();
  for (unsigned char c : iri) {
    if (forbidden[c]) return false;
  }
  return true;
}

}  // namespace rdf

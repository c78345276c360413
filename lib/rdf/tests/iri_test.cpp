#include "rdf/iri.hpp"

#include <gtest/gtest.h>

namespace {

struct ResolveCase {
  const char* base;
  const char* ref;
  const char* expected;
};

// RFC 3986 section 5.4 (normal and abnormal examples), plus the cases RDF/XML documents meet: a base carrying a
// fragment, an empty reference, a base without a path, and no base at all.
const ResolveCase kResolveCases[] = {
    {"http://a/b/c/d;p?q", "g:h", "g:h"},
    {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
    {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
    {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
    {"http://a/b/c/d;p?q", "/g", "http://a/g"},
    {"http://a/b/c/d;p?q", "//g", "http://g"},
    {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
    {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
    {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
    {"http://a/b/c/d;p?q", "g#s", "http://a/b/c/g#s"},
    {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
    {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
    {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
    {"http://a/b/c/d;p?q", "./", "http://a/b/c/"},
    {"http://a/b/c/d;p?q", "..", "http://a/b/"},
    {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
    {"http://a/b/c/d;p?q", "../..", "http://a/"},
    {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
    {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
    {"http://a/b/c/d;p?q", "../../../../g", "http://a/g"},
    {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
    {"http://a/b/c/d;p?q", "/../g", "http://a/g"},
    {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
    {"http://a/b/c/d;p?q", ".g", "http://a/b/c/.g"},
    {"http://a/b/c/d;p?q", "g..", "http://a/b/c/g.."},
    {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
    {"http://a/b/c/d;p?q", "./../g", "http://a/b/g"},
    {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
    {"http://a/b/c/d;p?q", "g/./h", "http://a/b/c/g/h"},
    {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
    {"http://a/b/c/d;p?q", "g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
    {"http://a/b/c/d;p?q", "g?y/./x", "http://a/b/c/g?y/./x"},
    {"http://a/b/c/d;p?q", "g#s/../x", "http://a/b/c/g#s/../x"},
    {"http://a/b/c/d;p?q", "http:g", "http:g"},
    {"http://a/b/c/d;p?q", "http://x/a/../b", "http://x/b"},
    {"http://example.org/dir/file#frag", "", "http://example.org/dir/file"},
    {"http://example.org/dir/file#frag", "#other", "http://example.org/dir/file#other"},
    {"http://example.org", "x", "http://example.org/x"},
    {"http://example.org", "#x", "http://example.org#x"},
    {"", "relative/x", "relative/x"},
    {"", "http://a/./b", "http://a/b"},
};

TEST(IriResolution, Rfc3986Examples) {
  for (const auto& c : kResolveCases) {
    EXPECT_EQ(rdf::resolve_iri(c.base, c.ref), c.expected) << "base " << c.base << " ref " << c.ref;
  }
}

TEST(IriResolution, RejectsCharactersNoIriMayHold) {
  EXPECT_TRUE(rdf::is_valid_iri_text("http://example.org/caf\xC3\xA9?a=1&b=%20#f"));
  for (const char* bad : {"http://a/b c", "http://a/<b>", "http://a/\"", "http://a/{x}", "http://a/x|y",
                          "http://a/x^y", "http://a/`", "http://a/x\\y", "http://a/\n"}) {
    EXPECT_FALSE(rdf::is_valid_iri_text(bad)) << bad;
  }
}

}  // namespace

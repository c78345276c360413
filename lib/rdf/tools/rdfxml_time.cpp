// rdfxml-time FILE [BASE]: parses an RDF/XML file a few times and prints the triple count and the best time.
#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "rdf/rdfxml_parser.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: rdfxml-time FILE [BASE]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const std::string base = argc > 2 ? argv[2] : "";
  double best = 1e9;
  std::size_t count = 0;
  for (int run = 0; run < 5; ++run) {
    count = 0;
    auto t0 = std::chrono::steady_clock::now();
    auto r = rdf::parse_rdf_xml(text, base, [&](const rdf::RdfTriple&) { ++count; });
    auto t1 = std::chrono::steady_clock::now();
    if (!r) {
      fmt::print(stderr, "{}\n", r.error().display());
      return 1;
    }
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  fmt::print("{} triples, best of 5: {:.3f} s\n", count, best);
  return 0;
}

// Writes the galen scale series: galen-xN.ofn and galen-xN.rdf for N in 2, 4, 8 (by default), each N copies of
// galen-el with every galen IRI renamed per copy, neighbouring copies linked by a thousand SubClassOf axioms.
//
//   make-scale-series [--out DIR] [--sizes 2,4,8] [--links chained|alternating] [--force]
//
// DIR defaults to the build folder's scale/. Files that exist already are kept unless --force is given. Copy 1
// keeps galen's own namespace http://www.co-ode.org/ontologies/galen#; copy k > 1 uses
// http://www.co-ode.org/ontologies/galen/copyK#. The links say SubClassOf(copy k+1's C, copy k's C) for every
// 23rd declared class C of galen-el in IRI order (1,000 classes). x8 holds 8 x 60,633 + 7 x 1,000 = 492,064 axioms
// and 8 x 23,136 = 185,088 classes.
//
// The links chain: copy 8's C lies below C in every earlier copy, so what is derived grows faster than the input.
// `--links alternating` writes galen-xN-alternating.ofn and .rdf instead, where the odd copy of each neighbouring
// pair is the sub class (SubClassOf(copy 1's C, copy 2's C), SubClassOf(copy 3's C, copy 2's C), ...): every odd
// copy sits below its even neighbours and no path of links is longer than one. Same axiom and class counts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corpus.hpp"
#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"

namespace {

constexpr std::string_view galen_namespace = "http://www.co-ode.org/ontologies/galen#";
constexpr std::size_t links_per_pair = 1000;

// How neighbouring copies are linked (see the top of the file).
enum class Links { chained, alternating };

std::string copy_namespace(int copy) {
  if (copy == 1) return std::string(galen_namespace);
  return "http://www.co-ode.org/ontologies/galen/copy" + std::to_string(copy) + "#";
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out.append(to);
  }
  out.append(text, at);
  text = std::move(out);
}

class FileSink final : public owl2::ByteSink {
 public:
  explicit FileSink(std::FILE* f) : f_(f) {}
  bool write(std::string_view bytes) override { return std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size(); }

 private:
  std::FILE* f_;
};

bool write_file(const std::filesystem::path& path, auto&& write) {
  const auto part = std::filesystem::path(path.string() + ".part");
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = write(f);
  if (std::fclose(f) != 0 || !ok) {
    std::filesystem::remove(part);
    return false;
  }
  std::filesystem::rename(part, path);
  return true;
}

// galen-el's components as full-IRI functional-syntax lines (without the header), and its class IRIs in order.
struct Source {
  std::vector<std::string> lines;
  std::vector<std::string> classes;
};

std::expected<Source, std::string> load_source(const std::string& path) {
  const std::string text = bench::read_gzip(path);
  if (text.empty()) return std::unexpected("cannot read " + path);
  owl2::IriCache cache;
  auto doc = owl2::read_functional_syntax(text, cache);
  if (!doc) return std::unexpected(path + ": " + doc.error().display());
  const owl2::ComponentIndex index = owl2::index_components_by_kind(doc->components);
  Source source;
  for (const auto& c : index.of(owl2::ComponentKind::DeclareClass)) {
    const auto& iri = std::get<owl2::DeclareClass>(c.component).entity.iri;
    if (iri.str().starts_with(galen_namespace)) source.classes.push_back(std::string(iri.str()));
  }
  for (std::size_t k = 0; k < owl2::component_kind_count; ++k) {
    const auto kind = static_cast<owl2::ComponentKind>(k);
    if (kind == owl2::ComponentKind::OntologyID) continue;
    for (const auto& c : index.of(kind)) source.lines.push_back(owl2::render_component(c, owl2::PrefixMapping{}));
  }
  return source;
}

std::string series_text(const Source& source, int copies, Links links) {
  std::string text = "Ontology(<http://www.co-ode.org/ontologies/galen/x" + std::to_string(copies) + ">\n";
  for (int copy = 1; copy <= copies; ++copy) {
    std::string body;
    for (const auto& line : source.lines) (body += line) += '\n';
    if (copy > 1) replace_all(body, "<" + std::string(galen_namespace), "<" + copy_namespace(copy));
    text += body;
  }
  const std::size_t step = source.classes.size() / links_per_pair;
  for (int copy = 1; copy < copies; ++copy) {
    // The copy whose classes are the sub classes of this pair's links.
    const bool upwards = links == Links::alternating && copy % 2 == 1;
    const std::string sub = copy_namespace(upwards ? copy : copy + 1);
    const std::string super = copy_namespace(upwards ? copy + 1 : copy);
    for (std::size_t i = 0; i < links_per_pair; ++i) {
      const std::string local(std::string_view(source.classes[i * step]).substr(galen_namespace.size()));
      text += "SubClassOf(<" + sub + local + "> <" + super + local + ">)\n";
    }
  }
  text += ")\n";
  return text;
}

bool make(const Source& source, int copies, Links links, const std::filesystem::path& dir, bool force) {
  const std::string stem = "galen-x" + std::to_string(copies) + (links == Links::alternating ? "-alternating" : "");
  const auto ofn = dir / (stem + ".ofn");
  const auto rdf = dir / (stem + ".rdf");
  if (!force && std::filesystem::exists(ofn) && std::filesystem::exists(rdf)) {
    std::printf("%s: kept\n", stem.c_str());
    return true;
  }
  const auto t0 = std::chrono::steady_clock::now();
  owl2::IriCache cache;
  auto doc = owl2::read_functional_syntax(series_text(source, copies, links), cache);
  if (!doc) {
    std::fprintf(stderr, "%s: %s\n", stem.c_str(), doc.error().display().c_str());
    return false;
  }
  for (int copy = 1; copy <= copies; ++copy) {
    const std::string name = copy == 1 ? "" : "c" + std::to_string(copy);
    if (!owl2::add_named_prefix(doc->prefixes, name, copy_namespace(copy))) return false;
  }
  const owl2::ComponentIndex index = owl2::index_components_by_kind(doc->components);
  const bool ok = write_file(ofn,
                             [&](std::FILE* f) {
                               std::string out;
                               if (!owl2::write_functional_syntax(index, doc->prefixes, out)) return false;
                               return std::fwrite(out.data(), 1, out.size(), f) == out.size();
                             }) &&
                  write_file(rdf, [&](std::FILE* f) {
                    FileSink sink(f);
                    return owl2::write_rdf_xml(index, sink).has_value();
                  });
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write into %s\n", stem.c_str(), dir.c_str());
    return false;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s: %zu axioms, %zu classes, %.1f s -> %s, %s\n", stem.c_str(), doc->components.size() - 1,
              index.of(owl2::ComponentKind::DeclareClass).size(), seconds, ofn.c_str(), rdf.c_str());
  return true;
}

std::vector<int> parse_sizes(std::string_view list) {
  std::vector<int> sizes;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const int n = std::atoi(std::string(list.substr(0, comma)).c_str());
    if (n < 1) return {};
    sizes.push_back(n);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = TAVORO_SCALE_DIR;
  std::vector<int> sizes = {2, 4, 8};
  bool force = false;
  Links links = Links::chained;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--sizes" && i + 1 < argc) {
      sizes = parse_sizes(argv[++i]);
    } else if (arg == "--links" && i + 1 < argc && (argv[i + 1] == std::string_view("chained") ||
                                                      argv[i + 1] == std::string_view("alternating"))) {
      links = argv[++i] == std::string_view("chained") ? Links::chained : Links::alternating;
    } else if (arg == "--force") {
      force = true;
    } else {
      std::fprintf(stderr, "usage: make-scale-series [--out DIR] [--sizes 2,4,8] [--links chained|alternating] [--force]\n");
      return 2;
    }
  }
  if (sizes.empty()) {
    std::fprintf(stderr, "--sizes takes a comma-separated list of copy counts\n");
    return 2;
  }
  std::filesystem::create_directories(dir);
  auto source = load_source(std::string(TAVORO_CORPUS_DIR) + "/ontologies/galen-el.ofn.gz");
  if (!source) {
    std::fprintf(stderr, "%s\n", source.error().c_str());
    return 1;
  }
  if (source->classes.size() < links_per_pair) {
    std::fprintf(stderr, "galen-el has fewer than %zu classes\n", links_per_pair);
    return 1;
  }
  bool ok = true;
  for (int n : sizes) ok = make(*source, n, links, dir, force) && ok;
  return ok ? 0 : 1;
}

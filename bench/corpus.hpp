// Corpus documents for the benchmarks: read whole, gzip files unpacked in memory or once into ./bench-tmp.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace bench {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unpacked text of a gzip file (through gzip -dc); empty when it cannot be read whole.
inline std::string read_gzip(const std::string& path) {
  std::string out;
  const std::string command = "gzip -dc '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  if (pclose(pipe) != 0) out.clear();
  return out;
}

// The path of ontologies/NAME, unpacking NAME.gz into ./bench-tmp when only the packed file exists.
inline std::string corpus_path(const std::string& name) {
  const std::string corpus = std::string(TAVORO_CORPUS_DIR) + "/ontologies/";
  if (std::filesystem::exists(corpus + name)) return corpus + name;
  std::filesystem::create_directories("bench-tmp");
  const std::string out = "bench-tmp/" + name;
  if (!std::filesystem::exists(out)) {
    const std::string cmd = "gzip -dc '" + corpus + name + ".gz' > '" + out + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot unpack %s\n", name.c_str());
  }
  return out;
}

// The path of the scale-series file NAME (e.g. "galen-x8.rdf") in the build folder's scale/, running
// make-scale-series once when the file is missing.
inline std::string scale_path(const std::string& name) {
  const std::filesystem::path dir = TAVORO_SCALE_DIR;
  const std::filesystem::path file = dir / name;
  if (!std::filesystem::exists(file)) {
    const std::string maker = (dir.parent_path() / "bench" / "make-scale-series").string();
    const std::string cmd = "'" + maker + "' --out '" + dir.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot make the scale series into %s\n", dir.c_str());
  }
  return file.string();
}

// The text of ontologies/NAME, read once per process.
inline const std::string& document(const std::string& name) {
  static std::map<std::string, std::string> texts;
  auto it = texts.find(name);
  if (it != texts.end()) return it->second;
  return texts.emplace(name, slurp(corpus_path(name))).first->second;
}

}  // namespace bench

// Corpus documents for the benchmarks: read whole, gzip files unpacked once into ./bench-tmp.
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

// The text of ontologies/NAME, read once per process.
inline const std::string& document(const std::string& name) {
  static std::map<std::string, std::string> texts;
  auto it = texts.find(name);
  if (it != texts.end()) return it->second;
  return texts.emplace(name, slurp(corpus_path(name))).first->second;
}

}  // namespace bench

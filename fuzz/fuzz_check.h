#pragma once
// What the fuzz targets share: a broken rule stops the run as a crash, with the rule's text, so
// that libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace lxa::fuzz {

inline void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "rule broken: %s\n", rule);
  std::abort();
}

}  // namespace lxa::fuzz

#pragma once
// Helpers of the neural tests: where the installed networks are, hand-made ncnn files, random tensors.
#include "neural/runtime/Network.h"
#include "neural/runtime/reference/Tensor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ntest {

// bin/models of the build, where the build installs the fetched networks.
std::string ModelsDir();
// True when the named network file is installed; otherwise the caller skips.
bool HaveModel(const std::string& file);

// A fresh private folder for files a test writes.
std::string TempDir();
void WriteFile(const std::string& path, const std::string& bytes);

// f32 weights in the .bin encoding: the tagged form (zero tag) or raw.
std::string TaggedF32(const std::vector<float>& v);
std::string RawF32(const std::vector<float>& v);

std::vector<float> Random(std::size_t n, uint32_t seed, float lo = -1.0f, float hi = 1.0f);
CTensor RandomTensor(CShape s, uint32_t seed);

// Largest absolute difference of two tensors of one shape (infinity when the shapes differ).
float MaxDiff(const CTensor& a, const CTensor& b);

} // namespace ntest

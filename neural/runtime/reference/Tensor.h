#pragma once
// A plain channels x height x width f32 tensor: the data of the reference operators and of the
// network's edges.
#include "neural/runtime/Network.h"

#include <vector>

struct CTensor {
    CShape shape;
    std::vector<float> data;

    CTensor() = default;
    explicit CTensor(CShape s) : shape(s), data((size_t)s.count(), 0.0f) {}
    float& at(int c, int y, int x) { return data[((size_t)c * shape.h + y) * shape.w + x]; }
    float at(int c, int y, int x) const { return data[((size_t)c * shape.h + y) * shape.w + x]; }
};

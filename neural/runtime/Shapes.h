#pragma once
// Shape inference: the size of every blob for a given input size, with the checks that make a network
// safe to run (channel counts that match the weights, sizes that stay positive and bounded).
#include "imaging/Status.h"
#include "neural/runtime/Network.h"

#include <vector>

// Fills `shapes` (indexed by blob id) for a picture of `input` size.
CStatus InferShapes(const CNetwork& net, const CShape& input, std::vector<CShape>& shapes);

#pragma once
// Plain reference operators: straightforward loops with the exact meaning of each layer. They are the
// oracle the fast operators are tested against, and they run the cheap layers of the fast executor.
#include "imaging/Status.h"
#include "neural/runtime/Network.h"
#include "neural/runtime/reference/Tensor.h"

#include <vector>

// Applies one activation in place (PReLU uses `L.slopes`).
void RefActivate(const CLayer& L, Activation act, CTensor& t);

// Computes one layer; `out` has the shape shape inference gave.
void RefForward(const CLayer& L, const std::vector<const CTensor*>& in, CTensor& out);

// Runs a whole network on one input (shapes are inferred and checked first).
CStatus RefRun(const CNetwork& net, const CTensor& input, CTensor& output);

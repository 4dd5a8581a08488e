#pragma once
// Rewrites of a loaded network into the shapes the executor runs fastest, whatever file format the
// network came from. Each rewrite keeps the network's result (up to float rounding).
#include "neural/runtime/Network.h"

// Concatenations of concatenations become one concatenation of their parts, so the dense blocks of a
// TensorFlow.js network (concat(concat(x, a), b)) read like those of an ncnn one (concat(x, a, b)) and
// share one buffer. The inner concatenations stay for their other readers.
void FlattenConcats(CNetwork& net);

// A product with a constant read only by a sum becomes that sum's coefficient (x + 0.2 * y as one
// weighted sum), so no plain-layout step sits between a convolution and its residual sum.
void FoldScalesIntoSums(CNetwork& net);

// Both of the above; the loaders call it on every network they produce.
void SimplifyGraph(CNetwork& net);

#pragma once
// Reads networks stored in the TensorFlow.js layers format: model.json (a Keras functional model and a
// weights manifest) and its binary weight shards beside it. Untrusted like every model file: names,
// counts and sizes are checked, unknown layers refused, messages name the file and the layer.
#include "imaging/Status.h"
#include "neural/runtime/Network.h"

#include <string>

CStatus LoadTfjs(const std::string& modelJsonPath, CNetwork& out);

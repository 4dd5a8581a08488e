// The neural process reaching into the engine: refused.
#include "engine/runner/BridgeRunner.h"

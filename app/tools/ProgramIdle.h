#pragma once
// Whether the desktop program is idle: no neural process, preview, full run or batch under way, no
// picture work on a worker, and no modal window open. Work that must not run inside another (the batch
// a Start asked for, the first-run device test) waits for this.
struct CJobState;

namespace ProgramIdle {

bool Now(const CJobState& state);

// How often a waiting piece of work asks again.
inline constexpr int kPollMs = 50;

} // namespace ProgramIdle

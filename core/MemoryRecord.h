// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a pair after a run: what is in step at its end. What the plan found in step is
// taken as it was found; each item of the plan is looked at on the disk again, and is
// remembered where its two sides are now in step, forgotten where both are gone, and keeps what
// the memory before held of it where the run left it apart (a conflict, a skipped file, a
// guarded deletion). What lies outside the plan's part of the pair, or where the plan could
// not look, keeps what the memory before held.
#pragma once

#include "core/PairMemory.h"
#include "core/PairPlan.h"
#include "platform/Platform.h"

namespace tandrel {

// `plan` worked out with PlanRequest::CollectInStep; `before` the memory the plan was judged by
// (or an empty one), its places those of the pair. `scope` as MemoryJudging::Scope.
PairMemory MemoryAfterRun(Platform& platform, const PairPlan& plan, const PairMemory& before,
                          const std::string& scope, FileTime localOffset);

}  // namespace tandrel

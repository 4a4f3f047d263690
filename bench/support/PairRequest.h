// SPDX-License-Identifier: GPL-3.0-or-later
// The plan request of a pair named by two host folders, made as the program makes it.
#pragma once

#include <optional>
#include <string>

#include "core/PairPlan.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// The request of the pair UPPER LOWER with the local offset the marking uses; none (after saying
// so on standard error) when either folder is not on a drive.
std::optional<PlanRequest> PairRequest(PosixPlatform& platform, const char* upperHost,
                                       const char* lowerHost);

}  // namespace tandrel

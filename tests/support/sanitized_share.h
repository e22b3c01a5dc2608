// Loops whose every case starts a whole program, or reads a dump of many
// megabytes, cost several times more under the sanitizers than in the
// plain build, which runs every case.
// There they take every third case: enough to run each code path the cases
// reach under the sanitizers' eyes, at a third of the cost.
#pragma once

#include <cstddef>

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr size_t kSanitizedStride = 3;
#else
inline constexpr size_t kSanitizedStride = 1;
#endif

// Whether the case at index runs in this build.
inline bool in_sanitized_share(size_t index) { return index % kSanitizedStride == 0; }

}  // namespace test_support

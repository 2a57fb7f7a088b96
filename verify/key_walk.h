// The one walk of every comparison of two files' events: two lists, each
// sorted by one key, walked at once, key by key.
#ifndef VELMORA_VERIFY_KEY_WALK_H
#define VELMORA_VERIFY_KEY_WALK_H

#include <algorithm>
#include <cstddef>

namespace velmora::verify {

// Calls `group(i0, i1, j0, j1)` for each key of either list, in key order,
// with the items [i0, i1) of the source's list and [j0, j1) of the result's
// that have it (one of the two may be empty). `sourceKey(i)` and
// `resultKey(j)` give keys of one type, ordered by <.
template <typename SourceKey, typename ResultKey, typename Group>
void WalkByKey(std::size_t sourceSize, std::size_t resultSize, SourceKey sourceKey, ResultKey resultKey,
               Group group) {
  for (std::size_t i = 0, j = 0; i < sourceSize || j < resultSize;) {
    const auto key = (j == resultSize || (i < sourceSize && !(resultKey(j) < sourceKey(i)))) ? sourceKey(i)
                                                                                               : resultKey(j);
    const std::size_t i0 = i, j0 = j;
    while (i < sourceSize && !(key < sourceKey(i))) ++i;
    while (j < resultSize && !(key < resultKey(j))) ++j;
    group(i0, i, j0, j);
  }
}

// The same walk, pairing the items of one key in order: `both(i, j)` for
// each pair, then `sourceOnly(i)` or `resultOnly(j)` for those of the
// longer list left over.
template <typename SourceKey, typename ResultKey, typename Both, typename SourceOnly, typename ResultOnly>
void PairByKey(std::size_t sourceSize, std::size_t resultSize, SourceKey sourceKey, ResultKey resultKey, Both both,
               SourceOnly sourceOnly, ResultOnly resultOnly) {
  WalkByKey(sourceSize, resultSize, sourceKey, resultKey,
            [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
              const std::size_t paired = std::min(i1 - i0, j1 - j0);
              for (std::size_t k = 0; k < paired; ++k) both(i0 + k, j0 + k);
              for (std::size_t i = i0 + paired; i < i1; ++i) sourceOnly(i);
              for (std::size_t j = j0 + paired; j < j1; ++j) resultOnly(j);
            });
}

}  // namespace velmora::verify

#endif

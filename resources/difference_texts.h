// What a player would hear otherwise, worded for the user: the differences
// the full comparison finds, in the column of texts.h the front end shows.
#ifndef VELMORA_RESOURCES_DIFFERENCE_TEXTS_H
#define VELMORA_RESOURCES_DIFFERENCE_TEXTS_H

#include <string>
#include <vector>

#include "resources/texts.h"
#include "verify/verify.h"

namespace velmora {

// One difference as a line: where it is heard, then what differs.
std::string DifferenceLine(const VerifyDifference& difference, TextColumn language);
// The lines of `differences`, one a line.
std::string DifferenceLines(const std::vector<VerifyDifference>& differences, TextColumn language);

}  // namespace velmora

#endif

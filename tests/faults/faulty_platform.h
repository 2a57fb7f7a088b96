// A platform layer for tests that forwards every call of platform/platform.h
// to the real POSIX one (compiled under the namespace real_platform) unless
// a switch makes that call fail. Linked only into the fault tests, chosen in
// cmake/tests.cmake; the product never sees it.
#ifndef VELMORA_TESTS_FAULTS_FAULTY_PLATFORM_H
#define VELMORA_TESTS_FAULTS_FAULTY_PLATFORM_H

#include <set>
#include <string>

#include "verify/note_count.h"

namespace velmora::faulty {

// Which calls of one platform function fail, counted from 1 since Reset().
struct Switch {
  std::set<int> failing;  // numbers of the calls that fail
  bool always = false;
  std::string onlyPath;   // when set, only calls naming this path count
  std::string onlyDir;    // when set, only calls naming a path in this folder count
  int calls = 0;
};

struct Faults {
  Switch makeTempFile;    // a failing call returns `tempFileInstead`
  std::string tempFileInstead;
  Switch moveFile;
  Switch makeBackup;             // counts the backup's path
  Switch copyFile;               // counts the target of the copy
  bool copyLeavesPart = false;   // a failing copy leaves a cut-off file (a full disk)
  Switch moveReplacing;          // counts the target of the move
  Switch deleteFile;
  Switch startProgram;
  // What the check of a converted file finds lost (tests/faults/notes_lost_stub.cpp
  // stands for the real check); empty: nothing.
  NotesFound notesLost;
  // The one difference the full comparison finds (notes_lost_stub.cpp too);
  // empty: none.
  std::string musicChanged;
};

// The switches in force; Reset() turns them all off.
Faults& Injected();
void Reset();

}  // namespace velmora::faulty

#endif

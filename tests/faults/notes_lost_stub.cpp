// Stands for the job's check of a converted file in the fault tests: it
// finds what the test says it finds.
#include "tests/faults/faulty_platform.h"
#include "verify/note_count.h"

namespace velmora {

std::string NotesLost(const std::string&, const std::string&) { return faulty::Injected().notesLost; }

NoteCheck::NoteCheck(const std::string&) {}
NoteCheck::~NoteCheck() = default;
std::string NoteCheck::NotesLost(const std::string&) { return faulty::Injected().notesLost; }

}  // namespace velmora

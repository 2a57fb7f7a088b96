// The system exclusive messages the check knows: those that reset a whole
// synthesizer, and the master volume in its GS, XG and Universal forms.
#ifndef VELMORA_VERIFY_EXCLUSIVE_MESSAGES_H
#define VELMORA_VERIFY_EXCLUSIVE_MESSAGES_H

#include <string_view>

namespace velmora::verify {

// The master volume of a GS (41 10 42 12 40 00 04 vv cs F7) or XG
// (43 10 4C 00 00 04 vv F7) message, or -1.
int MasterVolume(std::string_view d);

// Whether exclusive data (the bytes after the length) reset the whole
// synthesizer, for any device number: GM or GM2 System On (7E dd 09 01/03
// F7), the GS reset (41 dd 42 12 40 00 7F 00 cs F7), XG System On
// (43 1n 4C 00 00 7E 00 F7).
bool IsSystemReset(std::string_view d);

// The volume of a Universal master volume message (7F 7F 04 01 00 vv F7), or -1.
int UniversalVolume(std::string_view d);

}  // namespace velmora::verify

#endif

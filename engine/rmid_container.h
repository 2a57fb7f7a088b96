// RIFF RMID containers: a Standard MIDI File in the `data` chunk of a RIFF
// form of type RMID, beside other chunks (LIST/INFO, DISP, a sound bank).
// The scan and the passes read the SMF in the data chunk as a file of its
// own; the result is written as the same container around the new SMF.
#ifndef VELMORA_ENGINE_RMID_CONTAINER_H
#define VELMORA_ENGINE_RMID_CONTAINER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/byte_stream.h"

namespace velmora {

// A chunk of the form, as it stands in the file.
struct RiffChunk {
  std::string type;  // its four characters
  int64_t start;     // where its header stands
  uint32_t length;   // of its data, without the pad byte
};

struct RmidContainer {
  std::vector<RiffChunk> chunks;  // in file order, the data chunk among them
  int dataChunk = -1;             // index of the data chunk
  int64_t smfStart = 0;           // the SMF: the data chunk's data
  int64_t smfSize = 0;
  int64_t afterSmf = 0;  // the first byte behind the data chunk and its pad byte
};

// True when `source` is a RIFF RMID form whose data chunk holds an SMF
// ("MThd" at its start) and fits in the file. Any other file, RIFF or not,
// is read as the engine reads a file without a container.
bool FindRmid(ByteSource& source, RmidContainer* container);

// The SMF of the container in `whole`.
std::shared_ptr<ByteSource> SmfOf(std::shared_ptr<ByteSource> whole, const RmidContainer& container);

// A sink that takes an SMF and writes `whole`'s container around it into
// `sink`: every byte before the data chunk's data and every byte behind it
// as in `whole`, the data chunk's length the SMF's size with a pad byte
// behind an odd one, and the RIFF length the size of all that follows it.
std::unique_ptr<ByteSink> RmidSink(std::unique_ptr<ByteSink> sink, std::shared_ptr<ByteSource> whole,
                                   const RmidContainer& container);

}  // namespace velmora

#endif

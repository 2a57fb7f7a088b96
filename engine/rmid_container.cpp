/*
 * Finds the SMF inside a RIFF file of type RMID and puts a converted SMF back in its place.
 * FindRmid walks the chunks and records where the SMF begins and ends; SmfOf and RmidSink take
 * those offsets, so they need a container from a successful FindRmid on the same bytes. Writes to
 * the sink are shifted behind the bytes that precede the SMF. Those bytes and the ones after it
 * are copied from the source only in Finish, when the new length is known, so the source must stay
 * unchanged until then.
 */
#include "engine/rmid_container.h"

#include <algorithm>
#include <cstring>

#include "engine/track_store.h"

namespace velmora {

namespace {

uint32_t Little32(const unsigned char* p) {
  // The top byte is cast before its shift because 0x80 or more would not fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLittle32(unsigned char* p, uint64_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool Printable(const unsigned char* type) {
  for (int i = 0; i < 4; ++i)
    if (type[i] < 0x20 || type[i] >= 0x7F) return false;
  return true;
}

// Whether `count` bytes stand at `pos`, read into `to`.
bool ReadFully(ByteSource& source, int64_t pos, unsigned char* to, std::size_t count) {
  return pos >= 0 && pos + static_cast<int64_t>(count) <= source.Size() && source.ReadAt(pos, to, count) == count;
}

bool CopyRange(ByteSource& from, int64_t pos, int64_t count, ByteSink& to, int64_t at) {
  unsigned char buffer[kStreamBuffer];
  while (count > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>(count, sizeof buffer));
    if (from.ReadAt(pos, buffer, want) != want || !to.WriteAt(at, buffer, want)) return false;
    pos += want;
    at += want;
    count -= want;
  }
  return true;
}

class RmidSinkBytes : public ByteSink {
 public:
  RmidSinkBytes(std::unique_ptr<ByteSink> sink, std::shared_ptr<ByteSource> whole, const RmidContainer& container)
      : sink_(std::move(sink)), whole_(std::move(whole)), c_(container) {}

  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override {
    return sink_->WriteAt(c_.smfStart + pos, from, count);
  }

  bool Finish(int64_t end) override {
    // RIFF chunks are padded to even length. With smfStart 20, end 101 and no tail, pad is 1,
    // total 122 and the RIFF length 114, while the data chunk's own length stays 101.
    const int64_t pad = end & 1;
    const int64_t tail = whole_->Size() - c_.afterSmf;
    const int64_t total = c_.smfStart + end + pad + tail;
    unsigned char field[4];
    // Brings the old length fields along, so it must come before the two writes that replace them.
    bool ok = CopyRange(*whole_, 0, c_.smfStart, *sink_, 0);
    PutLittle32(field, static_cast<uint64_t>(total - 8));
    ok = ok && sink_->WriteAt(4, field, 4);
    PutLittle32(field, static_cast<uint64_t>(end));
    ok = ok && sink_->WriteAt(c_.chunks[c_.dataChunk].start + 4, field, 4);
    const unsigned char zero = 0;
    if (pad) ok = ok && sink_->WriteAt(c_.smfStart + end, &zero, 1);
    ok = ok && CopyRange(*whole_, c_.afterSmf, tail, *sink_, c_.smfStart + end + pad);
    // Finish stands first so that the inner sink is finished even when an earlier write failed.
    return sink_->Finish(total) && ok;
  }

 private:
  std::unique_ptr<ByteSink> sink_;
  std::shared_ptr<ByteSource> whole_;
  RmidContainer c_;
};

}  // namespace

bool FindRmid(ByteSource& source, RmidContainer* container) {
  *container = RmidContainer();
  unsigned char head[12];
  if (!ReadFully(source, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "RMID", 4) != 0)
    return false;
  // The chunks up to the end of the file, whatever the RIFF length says; a
  // chunk cut off by the end, or anything that is no chunk, ends the list
  // (and stays in the file as it is).
  int64_t pos = 12;
  unsigned char h[8];
  while (ReadFully(source, pos, h, sizeof h) && Printable(h)) {
    const uint32_t length = Little32(h + 4);
    // Computed in 64 bits, so a length near 4 GB cannot wrap round.
    const int64_t end = pos + 8 + length;
    container->chunks.push_back({std::string(reinterpret_cast<char*>(h), 4), pos, length});
    // The cut-off chunk is already listed, but a data chunk cut off this way is not taken as the
    // SMF.
    if (end > source.Size()) break;
    int64_t next = end + (length & 1);
    // Only the first data chunk counts; later ones are merely listed.
    if (std::memcmp(h, "data", 4) == 0 && container->dataChunk < 0) {
      unsigned char smf[4];
      if (!ReadFully(source, pos + 8, smf, 4) || std::memcmp(smf, "MThd", 4) != 0) return false;
      container->dataChunk = static_cast<int>(container->chunks.size()) - 1;
      container->smfStart = pos + 8;
      container->smfSize = length;
      // A writer that left out the pad byte has the next chunk right there.
      unsigned char type[4];
      // With pos 12 and length 101, end is 121: a printable type there makes 121 the next chunk, a
      // zero pad byte leaves it at 122.
      if ((length & 1) && ReadFully(source, end, type, 4) && Printable(type)) next = end;
      // The pad byte may be missing at the end of the file, and the tail's size must not become
      // negative.
      container->afterSmf = std::min(next, source.Size());
    }
    pos = next;
  }
  return container->dataChunk >= 0;
}

std::shared_ptr<ByteSource> SmfOf(std::shared_ptr<ByteSource> whole, const RmidContainer& container) {
  return std::make_shared<RangeSource>(std::move(whole), container.smfStart, container.smfSize);
}

std::unique_ptr<ByteSink> RmidSink(std::unique_ptr<ByteSink> sink, std::shared_ptr<ByteSource> whole,
                                   const RmidContainer& container) {
  return std::make_unique<RmidSinkBytes>(std::move(sink), std::move(whole), container);
}

}  // namespace velmora

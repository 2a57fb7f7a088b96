/*
 * Turns hex text into SMF bytes and runs the engine on them in memory. Track bodies are wrapped in
 * chunks, and Convert sends the result through one engine and track table, keeping the output of
 * both passes with the report. The file helpers work in binary mode, so line ends stay as written,
 * and ScratchDir owns the directory such files can go in.
 */
#include "tests/test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora::test {

// `high` holds the first digit of a pair, or -1 between pairs. Any character that is not a hex
// digit is skipped, even inside a pair: "4 D" gives 4 * 16 + 13 = 0x4D.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<unsigned char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd hex digit count: " + hex);
  return bytes;
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Four bytes hold the longest piece: a blank, two digits and the terminating zero.
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    out += b;
  }
  return out;
}

Bytes SmfBytes(int format, const std::vector<Bytes>& trackBodies) {
  // SMF numbers are big-endian: 300 tracks are stored as 01 2C. The last two bytes set 480 ticks
  // per quarter note.
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<unsigned char>(format),
               static_cast<unsigned char>(trackBodies.size() >> 8), static_cast<unsigned char>(trackBodies.size()),
               0x01, 0xE0};
  for (const Bytes& body : trackBodies) {
    std::size_t n = body.size();
    // The length covers the body alone, without these eight bytes. Nothing is added to the body,
    // so it must bring its own end-of-track event.
    Bytes head = {'M', 'T', 'r', 'k', static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

Bytes MacBinaryHeader() {
  Bytes header(128);
  // The filler differs from byte to byte and wraps at 256: index 37 gives 260, stored as 4.
  for (int i = 0; i < 128; ++i) header[i] = static_cast<unsigned char>(i * 7 + 1);
  header[0] = 0x00;
  return header;
}

Bytes WithMacBinaryHeader(const Bytes& smf) {
  Bytes file = MacBinaryHeader();
  file.resize(128 + smf.size());
  std::copy(smf.begin(), smf.end(), file.begin() + 128);
  return file;
}

Bytes Smf(int format, const std::vector<std::string>& trackBodies) {
  std::vector<Bytes> bodies;
  for (const std::string& hex : trackBodies) bodies.push_back(FromHex(hex));
  return SmfBytes(format, bodies);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty result, the same as an empty file.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const std::string& path) {
  Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the six X in place, so it needs a writable string.
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/velmora-test-XXXXXX";
  if (!mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error code overload reports a failed removal through `ec` instead of throwing from the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

RuleSet AllRules() { return RuleSet::All(); }

RuleSet NoRules() { return RuleSet(); }

Conversion Convert(const Bytes& input, const RuleSet& settings, std::size_t window) {
  TrackTable table;
  Engine engine(settings, table);
  Conversion c;
  engine.SetReport(&c.report);
  InStream scan;
  scan.OpenMemory(input, window);
  engine.ScanTracks(scan);
  InStream source;
  OutStream mid;
  source.OpenMemory(input, window);
  mid.OpenMemory(&c.intermediate, window);
  c.pass1 = engine.FilterPass(source, mid);
  // When pass 1 fails, pass 2 is skipped: `final` stays empty and `pass2` keeps its initial
  // kPassOk, so look at `pass1` first.
  if (c.pass1 == kPassOk) {
    InStream intermediate;
    OutStream fin;
    intermediate.OpenMemory(c.intermediate, window);
    fin.OpenMemory(&c.final, window);
    c.pass2 = engine.CompactPass(intermediate, fin);
  }
  return c;
}

}  // namespace velmora::test

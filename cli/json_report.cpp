/*
 * Builds the --json output by joining strings, with no JSON library and no state kept between
 * calls. Small helpers render strings, numbers, counts and container chunks, and the public
 * functions wrap these pieces into objects. A scan is built in two steps: each file becomes a
 * finished object first, then the list function joins those objects. The conversion report nests
 * the same comparison object that a comparison alone prints. Each function returns its text
 * without a line end, which the caller adds.
 */
#include "cli/json_report.h"

#include <cstdio>

#include "cli/stats_report.h"
#include "platform/code_page.h"

namespace velmora {

namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Number(long long value) { return std::to_string(value); }

// Returns members without outer braces, for VerifyJson to place inside its object. Each entry ends
// in a comma: the last one in `counts` separates it from "allowed".
std::string CountsJson(const VerifyCounts& c) {
  std::string counts, allowed;
  for (std::size_t i = 0; i < kVerifyCountFieldCount; ++i) {
    const VerifyCountField& f = kVerifyCountFields[i];
    (f.allowed ? allowed : counts) += Quote(f.name) + ":" + Number(c.*f.count) + ",";
  }
  // Turns the last comma into the closing brace, which relies on the field table having at least
  // one allowed entry.
  allowed.back() = '}';
  return counts + "\"allowed\":{" + allowed;
}

// ,"container":{"type":"RMID","chunks":[...]}
std::string ContainerJson(const RmidContainer& rmid) {
  std::string out = ",\"container\":{\"type\":\"RMID\",\"chunks\":[";
  for (std::size_t i = 0; i < rmid.chunks.size(); ++i) {
    const RiffChunk& c = rmid.chunks[i];
    // The std::string makes this a string addition; two plain literals cannot be added.
    out += std::string(i ? "," : "") + "{\"type\":" + Quote(c.type) + ",\"offset\":" + Number(c.start) +
           ",\"size\":" + Number(c.length) + "}";
  }
  return out + "]}";
}

}  // namespace

std::string ScanJson(const std::string& file, const TrackTable& table, const RmidContainer* rmid) {
  std::string out = "{\"file\":" + Quote(file);
  if (rmid) out += ContainerJson(*rmid);
  out += ",\"firstTrack\":" + Number(table.firstTrack) +
                    ",\"trackCount\":" + Number(table.trackCount) +
                    ",\"title\":" + Quote(MidiTextToUtf8(table.NameOf(0))) + ",\"tracks\":[";
  for (int t = table.firstTrack; t < table.trackCount; ++t) {
    // The list may start at a track other than 0, so the first entry is told by firstTrack.
    if (t > table.firstTrack) out += ',';
    out += "{\"index\":" + Number(t) + ",\"name\":" + Quote(MidiTextToUtf8(table.NameOf(t))) +
           ",\"size\":" + Number(table.LengthBeforeOf(t)) + "}";
  }
  return out + "]}";
}

std::string ScanFailedJson(const std::string& file, const std::string& code, const std::string& message) {
  return "{\"file\":" + Quote(file) + ",\"code\":" + Quote(code) + ",\"messages\":[" + Quote(message) + "]}";
}

// The entries are finished JSON objects, so they are joined unquoted.
std::string ScanListJson(const std::vector<std::string>& scans) {
  std::string out = "{\"files\":[";
  for (std::size_t i = 0; i < scans.size(); ++i) out += (i ? "," : "") + scans[i];
  return out + "]}";
}

std::string RefusalJson(const std::string& code, const std::string& message) {
  return "{\"code\":" + Quote(code) + ",\"messages\":[" + Quote(message) + "]}";
}

std::string ConvertJson(const std::vector<std::string>& rules, const std::vector<FileReport>& reports,
                        const Interrupted* stop) {
  std::string out = "{\"rules\":[";
  for (std::size_t i = 0; i < rules.size(); ++i) out += (i ? "," : "") + Quote(rules[i]);
  out += "],\"files\":[";
  bool first = true;
  for (const FileReport& r : reports) {
    if (!first) out += ',';
    first = false;
    // The order decides: a failed file stays "failed" whatever its newSize. The default newSize of
    // -1 means no result, hence "skipped", while 0 counts as converted.
    const char* status = !r.matched ? "nomatch" : r.failed ? "failed" : r.newSize >= 0 ? "converted" : "skipped";
    out += "{\"source\":" + Quote(r.source) + ",\"status\":\"" + status + "\"";
    // Written without Quote, so a code must hold no character that needs escaping.
    if (!r.code.empty()) out += ",\"code\":\"" + r.code + "\"";
    if (r.newSize >= 0) {
      // "saved" goes negative when the result grew: 1000 before and 1200 after give -200.
      // "fellBack" is the shared channels not decided in time order: masks 0110 and 0010 leave
      // 0100.
      out += ",\"output\":" + Quote(r.output) + ",\"before\":" + Number(r.sourceSize) + ",\"after\":" +
             Number(r.newSize) + ",\"saved\":" + Number(r.sourceSize - r.newSize) + ",\"sharedChannels\":[" +
             ChannelNumbers(r.sharedChannels, ",") + "],\"inTimeOrder\":[" + ChannelNumbers(r.inTimeOrder, ",") +
             "],\"fellBack\":[" +
             ChannelNumbers(r.sharedChannels & static_cast<uint16_t>(~r.inTimeOrder), ",") + "]";
      if (r.container) out += ContainerJson(*r.container);
    }
    // A comparison that found faults leaves "status" at "converted"; its own "ok" tells.
    if (r.verify) out += ",\"verify\":" + VerifyJson(*r.verify);
    if (r.savings) {
      out += ",\"stats\":" + StatsJson(*r.savings, r.sourceSize, r.newSize) +
             ",\"delmultiInTimeOrder\":" + Number(r.savings->inTimeOrder);
    }
    out += ",\"tracks\":[";
    for (std::size_t i = 0; i < r.tracks.size(); ++i) {
      const TrackReport& t = r.tracks[i];
      if (i) out += ',';
      out += "{\"index\":" + Number(t.index) + ",\"name\":" + Quote(MidiTextToUtf8(t.name)) +
             ",\"before\":" + Number(t.lengthBefore) + ",\"after\":" + Number(t.newLength) +
             ",\"percent\":" + (t.percent ? Number(*t.percent) : "null") + "}";
    }
    out += "],\"messages\":[";
    for (std::size_t i = 0; i < r.messages.size(); ++i) {
      if (i) out += ',';
      out += Quote(r.messages[i]);
    }
    out += "]}";
  }
  out += "]";
  if (stop) {
    out += ",\"interrupted\":{\"signal\":" + Number(stop->signal) + ",\"name\":" + Quote(InterruptName(stop->signal)) +
           ",\"message\":" + Quote(stop->text) + "}";
  }
  return out + "}";
}

std::string VerifyJson(const VerifyResult& v) {
  std::string out = "{\"source\":" + Quote(v.source) + ",\"result\":" + Quote(v.result) +
                    ",\"ok\":" + (v.Failed() ? "false" : "true") +
                    ",\"error\":" + (v.error.empty() ? "null" : Quote(v.error)) + "," + CountsJson(v.counts) +
                    ",\"differences\":[";
  for (std::size_t i = 0; i < v.differences.size(); ++i) {
    const VerifyDifference& d = v.differences[i];
    out += std::string(i ? "," : "") + "{\"tick\":" + Number(static_cast<long long>(d.tick));
    // Channel 0 and a negative key mean the difference has none, so the member is left out. Key 0
    // is a real key and is written.
    if (d.channel) out += ",\"channel\":" + Number(d.channel);
    if (d.key >= 0) out += ",\"key\":" + Number(d.key);
    out += ",\"text\":" + Quote(d.text) + "}";
  }
  return out + "]}";
}

}  // namespace velmora

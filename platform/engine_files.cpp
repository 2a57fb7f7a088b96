#include "platform/engine_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>  // close, ftruncate, pread: both glibc and mingw-w64 have the first two

#ifndef O_BINARY
#define O_BINARY 0
#endif

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/open_file.h"
#include "platform/platform.h"

namespace velmora {

namespace {

#ifdef _WIN32
// No positional read on this C library: each read seeks under a lock.
class FileBytes : public ByteSource {
 public:
  FileBytes(std::FILE* file, int64_t size) : file_(file), size_(size) {}
  ~FileBytes() override { std::fclose(file_); }
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (_fseeki64(file_, pos, SEEK_SET) != 0) return 0;
    return std::fread(to, 1, count, file_);
  }
  int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  int64_t size_;
  std::mutex mutex_;
};
#else
class FileBytes : public ByteSource {
 public:
  FileBytes(std::FILE* file, int64_t size) : file_(file), size_(size) {}
  ~FileBytes() override { std::fclose(file_); }
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override {
    std::size_t got = 0;
    while (got < count) {
      ssize_t n = pread(fileno(file_), to + got, count - got, static_cast<off_t>(pos + got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }
  int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  int64_t size_;
};
#endif

class FileSinkBytes : public ByteSink {
 public:
  explicit FileSinkBytes(std::FILE* file) : file_(file) {}
  ~FileSinkBytes() override {
    if (file_) std::fclose(file_);
  }
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override {
    if (pos != position_ && std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) return false;
    bool written = std::fwrite(from, 1, count, file_) == count;
    position_ = written ? pos + static_cast<int64_t>(count) : -1;
    furthest_ = std::max(furthest_, position_);
    return written;
  }
  bool Finish(int64_t end) override {
    bool ok = std::fflush(file_) == 0;
    if (end < furthest_ && ftruncate(fileno(file_), static_cast<off_t>(end)) != 0) ok = false;
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_;
  int64_t position_ = 0;
  int64_t furthest_ = 0;
};

class ScratchOnDisk : public ScratchFile {
 public:
  ScratchOnDisk(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  ~ScratchOnDisk() override {
    std::fclose(file_);
    platform::DeleteFile(path_);
  }
  bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override {
    return Move(pos, true) && std::fwrite(from, 1, count, file_) == count && Moved(pos, count);
  }
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override {
    if (!Move(pos, false)) return 0;
    std::size_t got = std::fread(to, 1, count, file_);
    Moved(pos, got);
    return got;
  }

 private:
  // A stream switching between reading and writing must seek in between.
  bool Move(int64_t pos, bool writing) {
    if (pos == position_ && writing == writing_) return true;
    writing_ = writing;
    position_ = -1;
    return std::fseek(file_, static_cast<long>(pos), SEEK_SET) == 0;
  }
  bool Moved(int64_t pos, std::size_t count) {
    position_ = pos + static_cast<int64_t>(count);
    return true;
  }

  std::string path_;
  std::FILE* file_;
  int64_t position_ = -1;
  bool writing_ = true;
};

}  // namespace

std::unique_ptr<ScratchFile> ScratchFilesIn::Make() {
  std::string path = platform::MakeTempFile(dir_, "velm");
  if (path.empty()) return nullptr;
  // Made empty: not opened with truncation (see FileSink).
  std::FILE* file = OpenFile(path, "r+b");
  if (!file) {
    platform::DeleteFile(path);
    return nullptr;
  }
  return std::make_unique<ScratchOnDisk>(path, file);
}

std::shared_ptr<ByteSource> FileSource(const std::string& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (!file) return nullptr;
  std::setvbuf(file, nullptr, _IONBF, 0);
  int64_t size = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return std::make_shared<FileBytes>(file, size < 0 ? 0 : size);
}

std::unique_ptr<ByteSink> FileSink(const std::string& path) {
  // Not opened with truncation: some file systems (ext4) take a file cut to
  // nothing on opening for one being replaced, and start writing it to disk
  // as soon as it is closed, which costs more than the pass. A file already
  // holding bytes is cut to nothing here instead; an empty one, as a fresh
  // temporary file is, is left alone.
  int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_BINARY, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "r+b");
  if (!file) {
    close(fd);
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || (status.st_size > 0 && ftruncate(fd, 0) != 0)) {
    std::fclose(file);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::make_unique<FileSinkBytes>(file);
}

namespace {

// The file at `path` and, in an RMID container, where its SMF stands.
struct SourceFile {
  std::shared_ptr<ByteSource> whole;
  RmidContainer rmid;
  bool isRmid = false;

  explicit SourceFile(const std::string& path) : whole(FileSource(path)) {
    isRmid = whole && FindRmid(*whole, &rmid);
  }
  std::shared_ptr<ByteSource> Smf() const { return isRmid ? SmfOf(whole, rmid) : whole; }
  // Where a pass writes what it makes of this file: an RMID container
  // comes out as the same container.
  std::unique_ptr<ByteSink> SinkFor(const std::string& path) const {
    std::unique_ptr<ByteSink> sink = FileSink(path);
    if (sink && isRmid) return RmidSink(std::move(sink), whole, rmid);
    return sink;
  }
};

}  // namespace

bool FindRmidFile(const std::string& path, RmidContainer* container) {
  std::shared_ptr<ByteSource> whole = FileSource(path);
  return whole && FindRmid(*whole, container);
}

bool OpenIn(InStream* in, const std::string& path) {
  in->Open(SourceFile(path).Smf(), path);
  return in->IsOpen();
}

bool OpenOut(OutStream* out, const std::string& path) {
  out->Open(FileSink(path), path);
  return out->IsOpen();
}

PassResult ScanFile(Engine& engine, const std::string& path, int workers) {
  InStream file;
  OpenIn(&file, path);
  return engine.ScanTracks(file, workers);
}

namespace {

PassResult PassOnFiles(Engine& engine, const std::string& inputPath, const std::string& outputPath,
                       PassResult (Engine::*pass)(InStream&, OutStream&)) {
  InStream in;
  OutStream out;
  const SourceFile source(inputPath);
  in.Open(source.Smf(), inputPath);
  if (in.IsOpen()) out.Open(source.SinkFor(outputPath), outputPath);
  return (engine.*pass)(in, out);
}

}  // namespace

PassResult FilterFile(Engine& engine, const std::string& inputPath, const std::string& outputPath) {
  return PassOnFiles(engine, inputPath, outputPath, &Engine::FilterPass);
}

PassResult CompactFile(Engine& engine, const std::string& inputPath, const std::string& outputPath) {
  return PassOnFiles(engine, inputPath, outputPath, &Engine::CompactPass);
}

PassResult ConvertFile(Engine& engine, const std::string& inputPath, const std::string& outputPath,
                       const ConvertOptions& options) {
  InStream in;
  OutStream out;
  const SourceFile source(inputPath);
  in.Open(source.Smf(), inputPath);
  if (in.IsOpen()) out.Open(source.SinkFor(outputPath), outputPath);
  return engine.Convert(in, out, options);
}

}  // namespace velmora

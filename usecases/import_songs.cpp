#include "usecases/import_songs.h"

#include <memory>

#include "interchange/song_reader.h"
#include "songfile/header_or_mark.h"
#include "songfile/record_walk.h"
#include "songfile/song_record.h"
#include "usecases/change_summaries.h"
#include "usecases/staging_file.h"

namespace quav {
namespace {

ImportProblemCode CodeOf(const InputProblem& problem) {
  switch (problem.kind) {
    case InputProblemKind::kInvalidUtf8: return ImportProblemCode::kNotUtf8;
    case InputProblemKind::kNoCp437Form: return ImportProblemCode::kNoCp437Form;
    case InputProblemKind::kUnknownColumn: return ImportProblemCode::kUnknownColumn;
    case InputProblemKind::kOther: break;
  }
  return problem.field ? ImportProblemCode::kField : ImportProblemCode::kForm;
}

// The new file: the header (the old one byte for byte, or the standard one
// for the mark), the old songs unless they are replaced, then the staged
// songs numbered by position. Where the staged songs already stand in the
// prepared new file at those positions, only the header and the old songs
// are written under the lock.
class SongImport final : public SongFileChange {
 public:
  SongImport(FileSystem& files, const ImportRequest& request, StagingFile& staged,
             std::int64_t songsBefore, ChangeDescription& description)
      : files_(files),
        request_(request),
        staged_(staged),
        songsBefore_(songsBefore),
        description_(description) {}

  bool ShouldCreate() override {
    if (request_.expectedFileTag && *request_.expectedFileTag != kNoFileTag) {
      stop_ = ImportStop::kFileChanged;
      return false;
    }
    return true;
  }

  bool ShouldChange(RecordFile& old) override {
    if (request_.expectedFileTag &&
        FileTagAt(files_, old.NameOnDisk(), request_.locations.data) != *request_.expectedFileTag) {
      stop_ = ImportStop::kFileChanged;
      return false;
    }
    if (old.Size() == 0) {
      stop_ = ImportStop::kNoHeader;
      sizeBytes_ = old.SizeBytes();
      return false;
    }
    const std::int64_t kept = request_.replace ? 0 : old.Size() - 1;
    if (kept + staged_.Count() > kMaxSongs) {
      // Songs were added since the input was checked.
      stop_ = ImportStop::kNoRoomNow;
      songsNow_ = kept;
      return false;
    }
    return true;
  }

  bool CompletePrepared(RecordFile* old, RecordFile& prepared) override {
    // Songs added meanwhile would have to stand where the staged ones are.
    if (old && !request_.replace && old->Size() - 1 != songsBefore_) return false;
    prepared.Seek(0);
    Finish(WriteKept(old, prepared) - 1 + staged_.Count());
    return true;
  }

  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    std::int64_t position = WriteKept(old, fresh);
    staged_.Rewind();
    RecordBytes record;
    for (std::int64_t i = 0; i < staged_.Count(); ++i, ++position) {
      staged_.Read(record);
      NumberByPosition(record, position);
      fresh.Write(record);
    }
    Finish(position - 1);
  }

  ImportStop Stop() const { return stop_; }
  long long SizeBytes() const { return sizeBytes_; }
  std::int64_t SongsNow() const { return songsNow_; }
  // The songs of the old file a replace put the imported ones in place of.
  std::int64_t Replaced() const { return replaced_; }

 private:
  // The header and, for an append, the old songs; the position after them.
  std::int64_t WriteKept(RecordFile* old, RecordFile& fresh) {
    std::int64_t position = 1;
    songsThere_ = 0;
    if (old) {
      RecordBytes header;
      old->Seek(0);
      old->Read(header);
      fresh.Write(header);
      songsThere_ = old->Size() - 1;
      replaced_ = request_.replace ? songsThere_ : 0;
      if (!request_.replace) {
        ForEachRecord(*old, old->Size(), [&](StoredRecord record, std::int64_t) {
          fresh.Write(record);
          ++position;
        });
      }
    } else {
      fresh.Write(EncodeHeaderRecord(*request_.headerMark));
    }
    return position;
  }

  void Finish(std::int64_t songsNow) {
    songsNow_ = songsNow;
    description_.summary = ImportSummary(request_.replace, songsThere_, songsNow);
  }

  FileSystem& files_;
  const ImportRequest& request_;
  StagingFile& staged_;
  std::int64_t songsBefore_;
  ChangeDescription& description_;
  ImportStop stop_ = ImportStop::kImported;
  long long sizeBytes_ = 0;
  std::int64_t songsThere_ = 0;
  std::int64_t replaced_ = 0;
  std::int64_t songsNow_ = 0;
};

// Keeps the first problems and counts them all.
void Keep(ImportOutcome& outcome, ImportProblem problem) {
  if (outcome.problems.size() < kImportProblemsKept) outcome.problems.push_back(std::move(problem));
  ++outcome.problemCount;
}

}  // namespace

// Reads every song of the input, keeping its problems, and stages the songs
// while none is found: all of the input is read, so that every problem is
// told at once.
void StageSongs(SongReader& reader, StagingFile& staged, const ImportRequest& request,
                std::int64_t room, ImportOutcome& outcome) {
  std::vector<InputProblem> found;
  EncodedSong song;
  for (;;) {
    found.clear();
    const bool more = reader.Next(song, found);
    for (InputProblem& problem : found) {
      Keep(outcome, {problem.line, problem.field, std::move(problem.text), CodeOf(problem),
                     std::move(problem.column)});
    }
    if (!more) break;
    if (!found.empty()) continue;
    if (++outcome.accepted == room + 1) {
      Keep(outcome,
           {song.line, std::nullopt,
            "more songs than SONGS.DAT can hold (" + std::to_string(kMaxSongs) + " in all" +
                (room < kMaxSongs ? ", " + std::to_string(outcome.songsBefore) + " there already"
                                  : std::string()) +
                ")",
            ImportProblemCode::kTooManySongs});
    }
    outcome.standIns += song.standIns;
    // Once the input is rejected the songs need not be kept.
    if (outcome.problemCount == 0) staged.Append(song.record);
  }
  if (outcome.problemCount == 0 && outcome.accepted == 0 && request.replace &&
      !request.allowEmpty) {
    // An empty input is most often a step of a pipeline that failed.
    Keep(outcome,
         {0, std::nullopt, "no songs to import, and a replace would leave SONGS.DAT with none",
          ImportProblemCode::kNoSongs});
  }
}

ImportOutcome ImportSongsFrom(FileSystem& files, const ImportRequest& request) {
  ImportOutcome outcome;
  HeaderOrMark before = CheckHeaderOrMark(files, request.locations.data, request.headerMark);
  std::optional<OpenedSongFile>& old = before.file;
  outcome.songFileFound = old.has_value();
  if (old) outcome.sizeBytes = old->sizeBytes;
  switch (before.state) {
    case HeaderOrMark::State::kHeader:
    case HeaderOrMark::State::kNewWithMark: break;
    case HeaderOrMark::State::kNoHeader: outcome.stop = ImportStop::kNoHeader; return outcome;
    case HeaderOrMark::State::kNoFileNoMark: outcome.stop = ImportStop::kNoSongFile; return outcome;
  }
  const std::int64_t songsBefore = outcome.songsBefore = before.Songs();
  const std::int64_t room = kMaxSongs - (request.replace ? 0 : songsBefore);

  ByteSource& input = request.openInput();
  std::optional<Utf8FromEncoding> decoded;
  if (request.encoding != TextEncoding::kUtf8) decoded.emplace(input, request.encoding);
  std::unique_ptr<SongReader> reader =
      MakeSongReader(request.format, decoded ? static_cast<ByteSource&>(*decoded) : input,
                     {.lossy = request.lossy,
                      .delimiter = request.delimiter,
                      .origin = TextOrigin::kNoAdvice,
                      .ignoredColumns = request.ignoredColumns});
  // Made before the input is read: the songs are written as they come.
  StagingFile staged(files, old ? &*old : nullptr, request.replace ? 1 : songsBefore + 1);

  StageSongs(*reader, staged, request, room, outcome);
  if (outcome.problemCount > 0) {
    outcome.stop = ImportStop::kProblems;
    return outcome;
  }

  ChangeDescription description{request.by, {}};
  SongImport change(files, request, staged, songsBefore, description);
  const bool backup = request.replace && old && request.keepBackup;
  const ChangeResult result = ChangeSongFile(files, change,
                                             {.locations = request.locations,
                                              .createIfMissing = request.headerMark.has_value(),
                                              .backup = backup ? Backup::kKeepOld : Backup::kNone,
                                              .prepared = staged.Prepared(),
                                              .description = &description,
                                              .tellFileTag = request.tellFileTag});
  if (!result.written) {
    outcome.stop = change.Stop();
    if (outcome.stop == ImportStop::kNoHeader) outcome.sizeBytes = change.SizeBytes();
    if (outcome.stop == ImportStop::kNoRoomNow) outcome.songsNow = change.SongsNow();
    return outcome;
  }
  outcome.droppedTailBytes = old ? PartialRecordBytes(old->sizeBytes) : 0;
  outcome.replaced = change.Replaced();
  outcome.songsNow = change.SongsNow();
  outcome.backup = result.backup;
  outcome.change = std::move(description);
  outcome.entry = result.entry;
  outcome.fileTag = result.fileTag;
  return outcome;
}

}  // namespace quav
